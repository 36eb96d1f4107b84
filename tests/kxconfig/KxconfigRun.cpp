#include "KxconfigRun.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

extern char** environ;

namespace kxtest {

TempDir::TempDir() {
    char pattern[] = "/tmp/kxconfig-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = made;
}

TempDir::~TempDir() {
    const std::string command = "rm -rf '" + m_path + "'";
    if (std::system(command.c_str()) != 0) {
        // Nothing more to do: the directory stays behind in /tmp.
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

Outcome Kxconfig(const std::vector<std::string>& args, const std::string& input) {
    TempDir io;
    WriteFile(io.Path("in"), input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, io.Path("in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, io.Path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, io.Path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words{KXCONFIG_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    Outcome outcome;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, KXCONFIG_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << KXCONFIG_PATH;
        return outcome;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = ReadFile(io.Path("out"));
    outcome.err = ReadFile(io.Path("err"));
    return outcome;
}

Json::Value ParseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
        ADD_FAILURE() << "not one JSON document: " << errors << "\n" << text;
    }
    return value;
}

Json::Value ResultOf(const Json::Value& document, const std::string& command) {
    const Json::Value& results = document["results"];
    for (Json::ArrayIndex i = results.size(); i > 0; --i) {
        if (results[i - 1]["command"] == command) return results[i - 1];
    }
    ADD_FAILURE() << "no result of " << command << " in\n" << document.toStyledString();
    return Json::Value();
}

Json::Value At(const Json::Value& value, const std::string& path) {
    Json::Value node = value;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t dot = std::min(path.find('.', start), path.size());
        node = node.get(path.substr(start, dot - start), Json::Value());
        start = dot + 1;
    }
    return node;
}

std::string CameraProfilePath() { return std::string(KXCONFIG_TEST_DIR) + "/camera.json"; }

}  // namespace kxtest
