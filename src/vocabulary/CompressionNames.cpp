#include "vocabulary/CompressionNames.h"

const char* const g_szVideoCompression[kVideoCompressionCount] = {
    "MPEG4", "MS_MPEG4", "MPEG2",  "MPEG1", "H.263", "MJPG",  "FCC_MPEG4",
    "H.264", "H.264H",   "H.264B", "H.265", "SVAC",  "SVAC2",
};

const char* const g_szAudioCompression[kAudioCompressionCount] = {
    "PCM", "ADPCM", "G.711A",       "G.711Mu", "G.726", "G.729",   "MPEG2",
    "AMR", "AAC",   "MPEG2-Layer2", "OGG",     "MP3",   "G.722.1", "G.723",
};

namespace {

int IndexIn(const char* const* table, int count, const std::string& strName) {
    for (int key = 0; key < count; ++key) {
        if (strName == table[key]) return key;
    }
    return -1;
}

}  // namespace

int VideoCompressionIndex(const std::string& strName) {
    return IndexIn(g_szVideoCompression, kVideoCompressionCount, strName);
}

int AudioCompressionIndex(const std::string& strName) {
    return IndexIn(g_szAudioCompression, kAudioCompressionCount, strName);
}

std::string EncodeModeOfProfile(const std::string& strProfile) {
    if (strProfile == "Baseline") return "H.264B";
    if (strProfile == "High") return "H.264H";
    if (strProfile == "Main") return "H.264";
    return std::string();
}

std::string EncodeModeFromCompression(const std::string& strCompression, const std::string& strProfile) {
    if (strCompression != "H.264") return strCompression;
    const std::string mode = EncodeModeOfProfile(strProfile);
    return mode.empty() ? std::string("H.264") : mode;
}

void CompressionFromEncodeMode(const std::string& strName, std::string& strCompression, std::string& strProfile,
                               bool& bHasProfile) {
    bHasProfile = true;
    if (strName == "H.264") {
        strCompression = "H.264";
        strProfile = "Main";
    } else if (strName == "H.264B") {
        strCompression = "H.264";
        strProfile = "Baseline";
    } else if (strName == "H.264H") {
        strCompression = "H.264";
        strProfile = "High";
    } else {
        strCompression = strName;
        strProfile.clear();
        bHasProfile = false;
    }
}
