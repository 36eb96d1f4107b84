// kxconfig's command line and scripts, through the built program: words
// reach the tool as typed, and script text that is not plain ASCII lines
// is read or refused with the line it is on.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KxconfigRun.h"

namespace {

using kxtest::Kxconfig;
using kxtest::Outcome;
using Args = std::vector<std::string>;

// Square brackets and commas are no lists: the value or item name is
// refused whole, under the name it was given.
TEST(KxconfigCommandLine, WordsReachTheToolAsTyped) {
    struct Row {
        Args args;
        const char* message;
    };
    const Row rows[] = {
        {{"set", "BitRate", "[1,2]"}, "BitRate takes a whole number, not \"[1,2]\""},
        {{"set", "Resolution", "[720P]"}, "[720P] is not among the choices of Resolution"},
        {{"get", "[BitRate,Frame]"}, "unknown item [BitRate,Frame]"},
        {{"get", "BitRate", "[Frame]"}, "unknown item [Frame]"},
        {{"run", "[a,b].kx"}, "cannot read script [a,b].kx"},
    };
    for (const Row& row : rows) {
        const Outcome outcome = Kxconfig(row.args);
        EXPECT_EQ(2, outcome.status) << row.message;
        EXPECT_NE(std::string::npos, outcome.err.find(row.message)) << outcome.err;
        EXPECT_EQ(1, std::count(outcome.err.begin(), outcome.err.end(), '\n')) << outcome.err;
    }
}

}  // namespace
