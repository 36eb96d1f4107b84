#include <string>

#include <gtest/gtest.h>

#include "vocabulary/ResolutionNames.h"

namespace {

const int kRows = 44;

// A few rows as devices know them, one of each kind: PAL and NTSC sizes
// that differ, sizes that do not, the last row, which shares its size with
// an earlier one.
const struct Known {
    int row;
    const char* name;
    const char* pal;
    const char* ntsc;
    // clang-format off
} kKnownRows[] = {
    {0, "D1", "704x576", "704x480"},          {5, "NHD", "640x360", "640x360"},
    {21, "SXGA+", "1400x1050", "1400x1050"},  {27, "1080P", "1920x1080", "1920x1080"},
    {29, "QFHD", "3840x2160", "3840x2160"},   {39, "960H", "960x576", "960x480"},
    {43, "HVGAW", "640x360", "640x360"},
};
// clang-format on

// The width and height of a size text "WxH".
void ParseSize(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    ASSERT_NE(std::string::npos, x) << text;
    width = std::stoi(text.substr(0, x));
    height = std::stoi(text.substr(x + 1));
}

static_assert(sizeof(g_szResolutionPAL) / sizeof(g_szResolutionPAL[0]) == 2 * kRows, "88 texts");
static_assert(sizeof(g_szResolutionNTSC) / sizeof(g_szResolutionNTSC[0]) == 2 * kRows, "88 texts");

TEST(ResolutionNames, KnownRowsAndTheTableOfEachStandard) {
    for (const Known& known : kKnownRows) {
        SCOPED_TRACE(known.name);
        EXPECT_STREQ(known.name, g_szResolutionPAL[known.row]);
        EXPECT_STREQ(known.name, g_szResolutionNTSC[known.row]);
        EXPECT_STREQ(known.pal, g_szResolutionPAL[kRows + known.row]);
        EXPECT_STREQ(known.ntsc, g_szResolutionNTSC[kRows + known.row]);
    }
    for (int row = 0; row < kRows; ++row) EXPECT_STREQ(g_szResolutionPAL[row], g_szResolutionNTSC[row]) << row;
    EXPECT_EQ(g_szResolutionPAL, ResolutionTable(0));
    for (int flag : {1, 2, -1}) EXPECT_EQ(g_szResolutionNTSC, ResolutionTable(flag));
}

// Every row's size text and the two look-ups agree, in both directions:
// a size names the lowest row that has it, and "HVGAW", the last row,
// shares 640x360 with "NHD" and is never looked up.
TEST(ResolutionNames, SizeLookUpsAgreeWithTheSizeTexts) {
    // Any non-zero flag selects the NTSC sizes.
    for (int flag : {0, 1, 2, -1}) {
        const char* const* table = ResolutionTable(flag);
        for (int row = 0; row < kRows; ++row) {
            SCOPED_TRACE("flag " + std::to_string(flag) + " row " + std::to_string(row));
            int width = 0;
            int height = 0;
            ParseSize(table[kRows + row], width, height);
            int lowest = 0;
            while (std::string(table[kRows + lowest]) != table[kRows + row]) ++lowest;
            EXPECT_EQ(lowest, ResolutionIndexFromSize(width, height, flag));
            int w = -7;
            int h = -9;
            ResolutionSizeFromIndex(row, w, h, flag);
            EXPECT_EQ(row < kRows - 1 ? width : -7, w);
            EXPECT_EQ(row < kRows - 1 ? height : -9, h);
        }
    }
}

TEST(ResolutionNames, SizesOutsideTheSelectedColumnMatchNothing) {
    struct Case {
        int width, height, flag, row;
        // clang-format off
    } const cases[] = {
        {704, 576, 0, 0},   {704, 576, 1, -1},  {704, 480, 1, 0},   {704, 480, 0, -1}, {960, 480, 0, -1},
        {960, 576, 1, -1},  {1920, 1088, 0, -1}, {720, 1280, 1, -1}, {0, 0, 0, -1},    {-704, -576, 0, -1},
        {800, 592, 0, 10},  {800, 600, 1, 11},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(c.row, ResolutionIndexFromSize(c.width, c.height, c.flag))
            << c.width << "x" << c.height << " flag " << c.flag;
    }
}

TEST(ResolutionNames, RowsWithoutSizeLeaveTheOutputsAsTheCallerSetThem) {
    for (int row : {-1, -1000, 43, 44, 1000}) {
        int w = 11;
        int h = 22;
        ResolutionSizeFromIndex(row, w, h, 0);
        ResolutionSizeFromIndex(row, w, h, 1);
        EXPECT_EQ(11, w) << row;
        EXPECT_EQ(22, h) << row;
    }
}

}  // namespace
