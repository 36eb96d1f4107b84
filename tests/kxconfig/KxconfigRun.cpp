#include "KxconfigRun.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

namespace kxtest {

namespace {

// How long one run of the program may take before the test gives up on it.
constexpr int kRunSeconds = 60;

}  // namespace

bool Exists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

Outcome Kxconfig(const std::vector<std::string>& args, const std::string& input) {
    TempDir io;
    WriteFile(io.Path("in"), input);
    Outcome outcome;
    outcome.status =
        testsupport::RunProgram(KXCONFIG_PATH, args, io.Path("in"), io.Path("out"), io.Path("err"), kRunSeconds);
    if (outcome.status < 0) {
        ADD_FAILURE() << "cannot start " << KXCONFIG_PATH << ", or it did not end within " << kRunSeconds << " s";
        return outcome;
    }
    outcome.out = TextOutput(ReadFile(io.Path("out")));
    outcome.err = TextOutput(ReadFile(io.Path("err")));
    return outcome;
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
