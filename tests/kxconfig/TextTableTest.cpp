// The tables of kxconfig's text output: columns line up by the width that a
// terminal draws, whatever the bytes, and a cell never breaks its row.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/DisplayText.h"
#include "output/TextTable.h"

namespace {

// Each cell sits in a column of width 6 before "|": the padding follows
// the cell's columns on a terminal, not its bytes.
TEST(TextTable, ColumnsFollowTheDisplayWidth) {
    struct Row {
        const char* cell;
        const char* shown;  // the cell padded to the column
    };
    // clang-format off
    const Row rows[] = {
        {"abc", "abc   "},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9   "},                     // two-byte letters, one column each
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC  "},         // two wide characters, two columns each
        {"e\xCC\x81", "e\xCC\x81     "},                                      // a combining accent takes no column
        {"a\nb", "a\\nb  "},                                                  // a line feed does not break the row
        {"\t\x1b", "\\t\\x1b"},
        {"\xFF" "a", "\\xffa "},                                              // a byte that is no UTF-8
    };
    // clang-format on
    for (const Row& row : rows) {
        kxconfig::TextTable table({"NAME  ", "END"});
        table.Add({row.cell, "|"});
        std::ostringstream out;
        table.Print(out);
        EXPECT_EQ(std::string("NAME    END\n") + row.shown + "  |\n", out.str()) << row.cell;
    }
}

TEST(DisplayText, PrintableEscapesControlsAndKeepsUtf8) {
    struct Row {
        std::string text;
        std::string shown;
        std::size_t width;
    };
    // clang-format off
    const Row rows[] = {
        {"H.265", "H.265", 5},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC", 4},
        {"a\r\nb", "a\\r\\nb", 6},
        {std::string("a\0b", 3), "a\\x00b", 6},
        {"\x7f\xC2\x85", "\\x7f\\u0085", 10},        // DEL and a C1 control
        {"\xE2\x80\xA8", "\\u2028", 6},              // the line separator
        {"\xC0\xAF", "\\xc0\\xaf", 8},               // an overlong form
        {"\xED\xA0\x80", "\\xed\\xa0\\x80", 12},     // a surrogate
        {"\xE6\x97", "\\xe6\\x97", 8},               // a cut sequence
    };
    // clang-format on
    for (const Row& row : rows) {
        EXPECT_EQ(row.shown, kxconfig::Printable(row.text)) << row.shown;
        EXPECT_EQ(row.width, kxconfig::DisplayWidth(kxconfig::Printable(row.text))) << row.shown;
    }
}

}  // namespace
