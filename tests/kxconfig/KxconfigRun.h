// Runs the built kxconfig program with arguments and standard input, and
// collects what it printed and its exit status.
#ifndef TESTS_KXCONFIG_KXCONFIGRUN_H
#define TESTS_KXCONFIG_KXCONFIGRUN_H

#include <string>
#include <vector>

#include <json/json.h>

namespace kxtest {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs kxconfig (the path that CMake passes in) with `args`; `input` is its
// standard input.
Outcome Kxconfig(const std::vector<std::string>& args, const std::string& input = "");

// A fresh empty directory, removed with the process's other temporary files
// by the test that made it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string ReadFile(const std::string& path);  // "" when it cannot be read
void WriteFile(const std::string& path, const std::string& text);
bool Exists(const std::string& path);

// Parses one JSON document; a parse failure fails the test.
Json::Value ParseJson(const std::string& text);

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
