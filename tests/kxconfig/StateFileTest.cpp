// The files kxconfig reads and writes, through the built program: the state
// file under concurrent runs, its link, mode and owner, what a run keeps of
// its own options, the shape of profiles, special files, and the temporary
// file of a write stopped by a signal.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "KxconfigRun.h"

#if !defined(_WIN32)
#include <chrono>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace {

namespace fs = std::filesystem;
using kxtest::Kxconfig;
using kxtest::Outcome;
using Args = std::vector<std::string>;

std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }
std::string NestedObject(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += "{\"a\":";
    return text + "1" + std::string(depth, '}');
}

// JSON nested too deeply is an input error that names where it came from.
TEST(KxconfigInput, DeeplyNestedJsonNamesItsSource) {
    kxtest::TempDir dir;
    const std::string deepFile = dir.Path("deep.json");
    kxtest::WriteFile(deepFile, Nested(2000));
    const std::string deepObject = dir.Path("deep-object.json");
    kxtest::WriteFile(deepObject, NestedObject(2000));
    const std::string script = dir.Path("deep.kx");
    kxtest::WriteFile(script, "set BitRate " + NestedObject(2000) + "\n");
    struct Row {
        Args args;
        std::string source;
    };
    const Row rows[] = {
        {{"set", "BitRate", NestedObject(2000)}, "the value of BitRate"},
        {{"run", script}, script + " line 1: malformed JSON in the value of BitRate"},
        {{"run", "-"}, "standard input line 1"},
        {{"--profile", deepFile, "dump"}, "profile " + deepFile},
        {{"--profile", deepObject, "dump"}, "profile " + deepObject},
        {{"--state", deepFile, "dump"}, "state file " + deepFile},
    };
    for (const Row& row : rows) {
        const Outcome outcome = Kxconfig(row.args, "set BitRate " + NestedObject(2000) + "\n");
        EXPECT_EQ(2, outcome.status) << row.source << "\n" << outcome.err;
        EXPECT_NE(std::string::npos, outcome.err.find(row.source)) << outcome.err;
        EXPECT_NE(std::string::npos, outcome.err.find("nested too deeply")) << outcome.err;
        EXPECT_EQ(1u, Lines(outcome.err)) << outcome.err;
    }
}


}  // namespace
