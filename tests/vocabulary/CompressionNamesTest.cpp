#include <string>

#include <gtest/gtest.h>

#include "vocabulary/CompressionNames.h"

namespace {

struct VideoRow {
    const char* name;
    const char* compression;  // device "Compression" text
    const char* profile;      // device "Profile" text, null when it stays as it is
};

// The video names by key, with the device texts each one stands for.
// clang-format off
const VideoRow kVideo[13] = {
    {"MPEG4", "MPEG4", nullptr}, {"MS_MPEG4", "MS_MPEG4", nullptr}, {"MPEG2", "MPEG2", nullptr},
    {"MPEG1", "MPEG1", nullptr}, {"H.263", "H.263", nullptr},       {"MJPG", "MJPG", nullptr},
    {"FCC_MPEG4", "FCC_MPEG4", nullptr}, {"H.264", "H.264", "Main"}, {"H.264H", "H.264", "High"},
    {"H.264B", "H.264", "Baseline"}, {"H.265", "H.265", nullptr},     {"SVAC", "SVAC", nullptr},
    {"SVAC2", "SVAC2", nullptr},
};
// clang-format on

const char* const kAudio[14] = {"PCM", "ADPCM", "G.711A",       "G.711Mu", "G.726", "G.729",   "MPEG2",
                                "AMR", "AAC",   "MPEG2-Layer2", "OGG",     "MP3",   "G.722.1", "G.723"};

static_assert(sizeof(g_szVideoCompression) / sizeof(g_szVideoCompression[0]) == 13, "13 video names");
static_assert(sizeof(g_szAudioCompression) / sizeof(g_szAudioCompression[0]) == 14, "14 audio names");

TEST(CompressionNames, EveryVideoKeyNamesItsCompressionBothWays) {
    for (int key = 0; key < 13; ++key) {
        SCOPED_TRACE(key);
        const VideoRow& row = kVideo[key];
        EXPECT_STREQ(row.name, g_szVideoCompression[key]);
        EXPECT_EQ(key, VideoCompressionIndex(row.name));

        std::string compression = "old";
        std::string profile = "old";
        bool bHasProfile = false;
        CompressionFromEncodeMode(row.name, compression, profile, bHasProfile);
        EXPECT_EQ(row.compression, compression);
        EXPECT_EQ(row.profile != nullptr, bHasProfile);
        EXPECT_EQ(row.profile != nullptr ? row.profile : "", profile);
        // Folding the device texts back gives the name again.
        EXPECT_EQ(row.name, EncodeModeFromCompression(compression, bHasProfile ? profile : std::string("High")));
    }
}

TEST(CompressionNames, EveryAudioKeyNamesItsCompression) {
    for (int key = 0; key < 14; ++key) {
        EXPECT_STREQ(kAudio[key], g_szAudioCompression[key]) << key;
        EXPECT_EQ(key, AudioCompressionIndex(kAudio[key])) << key;
    }
}

TEST(CompressionNames, NamesMatchOnlyWholeAndByteForByte) {
    for (const char* text : {"", "h.264", "H.264 ", " H.264", "H264", "mjpg", "G.711A", "AAC"})
        EXPECT_EQ(-1, VideoCompressionIndex(text)) << '"' << text << '"';
    for (const char* text : {"", "G.711", "G.711MU", "AAC ", "AACx", "mpeg2", "H.264"})
        EXPECT_EQ(-1, AudioCompressionIndex(text)) << '"' << text << '"';
    // "MPEG2" stands in both tables with different keys.
    EXPECT_EQ(2, VideoCompressionIndex("MPEG2"));
    EXPECT_EQ(6, AudioCompressionIndex("MPEG2"));
}

TEST(CompressionNames, ProfileFoldsIntoH264NamesOnly) {
    struct Case {
        const char* compression;
        const char* profile;
        const char* name;
        // clang-format off
    } const cases[] = {
        {"H.264", "Baseline", "H.264B"}, {"H.264", "High", "H.264H"}, {"H.264", "Main", "H.264"},
        {"H.264", "", "H.264"},          {"H.264", "high", "H.264"},  {"H.264", "Extended", "H.264"},
        {"H.265", "High", "H.265"},      {"MJPG", "Baseline", "MJPG"}, {"h.264", "High", "h.264"},
        {"VP8", "Baseline", "VP8"},      {"", "High", ""},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(c.name, EncodeModeFromCompression(c.compression, c.profile)) << c.compression << " / " << c.profile;
    }
}

// An offered profile names an encode mode only when it is one of the three.
TEST(CompressionNames, OnlyTheThreeProfilesNameAnEncodeMode) {
    const struct {
        const char* profile;
        const char* name;
    } cases[] = {{"Baseline", "H.264B"}, {"High", "H.264H"}, {"Main", "H.264"}, {"", ""},
                 {"main", ""},           {"Extended", ""}};
    for (const auto& c : cases) EXPECT_EQ(c.name, EncodeModeOfProfile(c.profile)) << c.profile;
}

TEST(CompressionNames, NamesOutsideTheTableSplitIntoThemselves) {
    std::string compression;
    std::string profile = "kept";
    bool bHasProfile = true;
    CompressionFromEncodeMode("VP9", compression, profile, bHasProfile);
    EXPECT_EQ("VP9", compression);
    EXPECT_FALSE(bHasProfile);
}

}  // namespace
