#include "KxconfigRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "ProcessRun.h"

namespace kxtest {

namespace {

// How long one run of the program may take before the test gives up on it.
constexpr int kRunSeconds = 60;

}  // namespace

TempDir::TempDir() {
    namespace fs = std::filesystem;
    static std::atomic<unsigned> made{0};
    std::random_device seed;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path path = base / ("kxconfig-test-" + std::to_string(seed()) + "-" + std::to_string(made++));
        if (fs::create_directory(path)) {
            m_path = path.generic_string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory in " + base.string());
}

TempDir::~TempDir() {
    std::error_code error;
    // When it cannot be removed the directory stays behind; nothing more to do.
    std::filesystem::remove_all(m_path, error);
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
    std::error_code error;
    return std::filesystem::exists(path, error);
}

Outcome Kxconfig(const std::vector<std::string>& args, const std::string& input) {
    TempDir io;
    WriteFile(io.Path("in"), input);
    Outcome outcome;
    outcome.status = RunProgram(KXCONFIG_PATH, args, io.Path("in"), io.Path("out"), io.Path("err"), kRunSeconds);
    if (outcome.status < 0) {
        ADD_FAILURE() << "cannot start " << KXCONFIG_PATH << ", or it did not end within " << kRunSeconds << " s";
        return outcome;
    }
    outcome.out = TextOutput(ReadFile(io.Path("out")));
    outcome.err = TextOutput(ReadFile(io.Path("err")));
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
