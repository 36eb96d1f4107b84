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

// A script may start with a byte-order mark; a NUL byte is refused with
// its line. Every error is one line, and a long value is named by a short
// prefix with its length.
TEST(KxconfigScript, TextThatIsNotPlainLines) {
    const std::string longValue(10 * 1024 * 1024, 'x');
    const std::string excerpt = std::string(24, 'x') + "... (10485760 bytes)";
    struct Row {
        std::string script;
        Args args;  // after "run -"
        int status;
        std::string message;  // on standard error, or in the output when status is 0
    };
    const Row rows[] = {
        {"\xEF\xBB\xBFset BitRate 2048\ndiff\n", {}, 0, "BitRate  4096 -> 2048"},
        {"get BitRate\nset BitRate 20" + std::string(1, '\0') + "48\ncommit\n", {}, 2,
         "standard input line 2: NUL byte in the line"},
        {"set BitRate " + longValue + "\n", {}, 2, "takes a whole number, not \"" + excerpt + "\""},
        {"set Resolution " + longValue + "\n", {}, 2, excerpt + " is not among the choices"},
        {longValue + "\n", {}, 2, "standard input line 1: unknown command " + excerpt},
        {"get " + longValue + "\n", {}, 2, "unknown item " + excerpt},
        {"set BitRate 20\x1b[2J48\n", {}, 2, "takes a whole number, not \"20\\x1b[2J48\""},
        {"", {"set", "BitRate", "20\n48"}, 2, "takes a whole number, not \"20\\n48\""},
        {"", {"get", "Bit\rRate"}, 2, "unknown item Bit\\rRate"},
    };
    for (const Row& row : rows) {
        Args args = {"--table", "run", "-"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        const Outcome outcome = Kxconfig(args, row.script);
        EXPECT_EQ(row.status, outcome.status) << row.message << "\n" << outcome.err.substr(0, 300);
        const std::string& shown = row.status == 0 ? outcome.out : outcome.err;
        EXPECT_NE(std::string::npos, shown.find(row.message)) << shown.substr(0, 300);
        if (row.status != 0) {
            EXPECT_EQ(1, std::count(outcome.err.begin(), outcome.err.end(), '\n')) << outcome.err.substr(0, 300);
            EXPECT_LT(outcome.err.size(), 200u) << row.message;
        }
    }
}

}  // namespace
