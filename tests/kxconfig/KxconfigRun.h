// Runs the built kxconfig program with arguments and standard input, and
// collects what it printed and its exit status.
#ifndef TESTS_KXCONFIG_KXCONFIGRUN_H
#define TESTS_KXCONFIG_KXCONFIGRUN_H

#include <string>
#include <vector>

#include <json/json.h>

#include "JsonDocument.h"
#include "ProcessRun.h"
#include "TestFiles.h"

namespace kxtest {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs kxconfig (the path that CMake passes in) with `args`; `input` is its
// standard input.
Outcome Kxconfig(const std::vector<std::string>& args, const std::string& input = "");

// The shared temporary directories and file helpers, as the tests name them.
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::TextOutput;
using testsupport::WriteFile;

bool Exists(const std::string& path);

// Parses one JSON document; a parse failure fails the test.
inline Json::Value ParseJson(const std::string& text) { return testsupport::ParseJsonDocument(text); }

// The last of the document's results that names `command` (--json prints
// {"results": [{"command", ...}, ...]}); null, failing the test, when there
// is none.
Json::Value ResultOf(const Json::Value& document, const std::string& command);

// The member at a dotted path ("Resolution.Select.value"); null when
// missing.
Json::Value At(const Json::Value& value, const std::string& path);

// The profile file of the tests' one-channel camera.
std::string CameraProfilePath();

}  // namespace kxtest

#endif
