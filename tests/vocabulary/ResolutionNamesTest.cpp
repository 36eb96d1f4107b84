#include <string>

#include <gtest/gtest.h>

#include "vocabulary/ResolutionNames.h"

namespace {

struct Row {
    const char* name;
    int palWidth, palHeight;
    int ntscWidth, ntscHeight;
};

// Every row of both tables, written out independently of the library.
const Row kRows[44] = {
    {"D1", 704, 576, 704, 480},          {"HD1", 352, 576, 352, 480},        {"BCIF", 704, 288, 704, 240},
    {"CIF", 352, 288, 352, 240},         {"QCIF", 176, 144, 176, 120},       {"NHD", 640, 360, 640, 360},
    {"VGA", 640, 480, 640, 480},         {"QVGA", 320, 240, 320, 240},       {"SVCD", 480, 480, 480, 480},
    {"QQVGA", 160, 128, 160, 128},       {"SVGA", 800, 592, 800, 592},       {"SVGA1", 800, 600, 800, 600},
    {"WVGA", 800, 480, 800, 480},        {"FWVGA", 854, 480, 854, 480},      {"DVGA", 960, 640, 960, 640},
    {"XVGA", 1024, 768, 1024, 768},      {"WXGA", 1280, 800, 1280, 800},     {"WXGA2", 1280, 768, 1280, 768},
    {"WXGA3", 1280, 854, 1280, 854},     {"WXGA4", 1366, 768, 1366, 768},    {"SXGA", 1280, 1024, 1280, 1024},
    {"SXGA+", 1400, 1050, 1400, 1050},   {"WSXGA", 1600, 1024, 1600, 1024},  {"UXGA", 1600, 1200, 1600, 1200},
    {"WUXGA", 1920, 1200, 1920, 1200},   {"ND1", 240, 192, 240, 192},        {"720P", 1280, 720, 1280, 720},
    {"1080P", 1920, 1080, 1920, 1080},   {"1080N", 960, 1080, 960, 1080},    {"QFHD", 3840, 2160, 3840, 2160},
    {"1_3M", 1280, 960, 1280, 960},      {"2_5M", 1872, 1408, 1872, 1408},   {"5M", 3744, 1408, 3744, 1408},
    {"3M", 2048, 1536, 2048, 1536},      {"5_0M", 2432, 2048, 2432, 2048},   {"1_2M", 1216, 1024, 1216, 1024},
    {"1408x1024", 1408, 1024, 1408, 1024}, {"3296x2472", 3296, 2472, 3296, 2472}, {"5_1M", 2560, 1920, 2560, 1920},
    {"960H", 960, 576, 960, 480},        {"DV720P", 960, 720, 960, 720},     {"2560x1600", 2560, 1600, 2560, 1600},
    {"2336x1752", 2336, 1752, 2336, 1752}, {"HVGAW", 640, 360, 640, 360},
};

std::string SizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

static_assert(sizeof(g_szResolutionPAL) / sizeof(g_szResolutionPAL[0]) == 88, "88 texts");
static_assert(sizeof(g_szResolutionNTSC) / sizeof(g_szResolutionNTSC[0]) == 88, "88 texts");

TEST(ResolutionNames, EveryRowHoldsItsNameAndSizeText) {
    for (int row = 0; row < 44; ++row) {
        SCOPED_TRACE(row);
        const Row& r = kRows[row];
        EXPECT_STREQ(r.name, g_szResolutionPAL[row]);
        EXPECT_STREQ(r.name, g_szResolutionNTSC[row]);
        EXPECT_EQ(SizeText(r.palWidth, r.palHeight), g_szResolutionPAL[44 + row]);
        EXPECT_EQ(SizeText(r.ntscWidth, r.ntscHeight), g_szResolutionNTSC[44 + row]);
    }
    EXPECT_EQ(g_szResolutionPAL, ResolutionTable(0));
    for (int flag : {1, 2, -1}) EXPECT_EQ(g_szResolutionNTSC, ResolutionTable(flag));
}

TEST(ResolutionNames, SizeLookUpsCoverRowsZeroTo42InBothDirections) {
    // Any non-zero flag selects the NTSC sizes.
    for (int flag : {0, 1, 2, -1}) {
        for (int row = 0; row < 44; ++row) {
            SCOPED_TRACE("flag " + std::to_string(flag) + " row " + std::to_string(row));
            const Row& r = kRows[row];
            const int width = flag == 0 ? r.palWidth : r.ntscWidth;
            const int height = flag == 0 ? r.palHeight : r.ntscHeight;
            int w = -7;
            int h = -9;
            ResolutionSizeFromIndex(row, w, h, flag);
            if (row < 43) {
                EXPECT_EQ(row, ResolutionIndexFromSize(width, height, flag));
                EXPECT_EQ(width, w);
                EXPECT_EQ(height, h);
            } else {
                // "HVGAW" shares 640x360 with "NHD" and is never looked up.
                EXPECT_EQ(5, ResolutionIndexFromSize(width, height, flag));
                EXPECT_EQ(-7, w);
                EXPECT_EQ(-9, h);
            }
        }
    }
}

TEST(ResolutionNames, SizesOutsideTheSelectedColumnMatchNothing) {
    struct Case {
        int width, height, flag, row;
    } const cases[] = {
        {704, 576, 0, 0},   {704, 576, 1, -1},  {704, 480, 1, 0},   {704, 480, 0, -1}, {960, 480, 0, -1},
        {960, 576, 1, -1},  {1920, 1088, 0, -1}, {720, 1280, 1, -1}, {0, 0, 0, -1},    {-704, -576, 0, -1},
        {800, 592, 0, 10},  {800, 600, 1, 11},
    };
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
