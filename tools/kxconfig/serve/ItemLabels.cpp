#include "serve/ItemLabels.h"

#include <cstring>

namespace kxconfig {

namespace {

struct NamedLabel {
    const char* name;
    ItemLabel label;
};

// clang-format off
const NamedLabel kLabels[] = {
    {"EncodeMode",         {"main",  "Video compression", ""}},
    {"Resolution",         {"main",  "Resolution", ""}},
    {"Frame",              {"main",  "Frame rate", "fps"}},
    {"BitRate",            {"main",  "Bit rate", "kbit/s"}},
    {"BitRateControl",     {"main",  "Bit rate control", ""}},
    {"ImageQuality",       {"main",  "Image quality", "level"}},
    {"GOP",                {"main",  "I-frame interval", "frames"}},
    {"SVCTLayer",          {"main",  "SVC temporal layers", ""}},
    {"Sub1Ability",        {"extra", "Extra stream available", ""}},
    {"Sub1VideoEnable",    {"extra", "Video on", ""}},
    {"Sub1EncodeMode",     {"extra", "Video compression", ""}},
    {"Sub1Resolution",     {"extra", "Resolution", ""}},
    {"Sub1Frame",          {"extra", "Frame rate", "fps"}},
    {"Sub1BitRate",        {"extra", "Bit rate", "kbit/s"}},
    {"Sub1BitRateControl", {"extra", "Bit rate control", ""}},
    {"Sub1ImageQuality",   {"extra", "Image quality", "level"}},
    {"Sub1GOP",            {"extra", "I-frame interval", "frames"}},
    {"Sub1SVCTLayer",      {"extra", "SVC temporal layers", ""}},
    {"AudioEnable",        {"audio", "Audio in the main stream", ""}},
    {"AudioEncode",        {"audio", "Audio compression, main stream", ""}},
    {"Sub1AudioEnable",    {"audio", "Audio in the extra stream", ""}},
    {"Sub1AudioEncode",    {"audio", "Audio compression, extra stream", ""}},
    {"AudioSF",            {"audio", "Sampling frequency, main and extra", "Hz"}},
};

// Frame sizes by resolution name; the NTSC height where it differs from
// the PAL one (the names of the 576-line and 480-line frames are the same).
struct ResolutionRow {
    const char* name;
    int width;
    int height;
    int ntscHeight;  // 0: as PAL
};

const ResolutionRow kResolutions[] = {
    {"D1", 704, 576, 480},       {"HD1", 352, 576, 480},      {"BCIF", 704, 288, 240},
    {"CIF", 352, 288, 240},      {"QCIF", 176, 144, 120},     {"NHD", 640, 360, 0},
    {"VGA", 640, 480, 0},        {"QVGA", 320, 240, 0},       {"SVCD", 480, 480, 0},
    {"QQVGA", 160, 128, 0},      {"SVGA", 800, 592, 0},       {"SVGA1", 800, 600, 0},
    {"WVGA", 800, 480, 0},       {"FWVGA", 854, 480, 0},      {"DVGA", 960, 640, 0},
    {"XVGA", 1024, 768, 0},      {"WXGA", 1280, 800, 0},      {"WXGA2", 1280, 768, 0},
    {"WXGA3", 1280, 854, 0},     {"WXGA4", 1366, 768, 0},     {"SXGA", 1280, 1024, 0},
    {"SXGA+", 1400, 1050, 0},    {"WSXGA", 1600, 1024, 0},    {"UXGA", 1600, 1200, 0},
    {"WUXGA", 1920, 1200, 0},    {"ND1", 240, 192, 0},        {"720P", 1280, 720, 0},
    {"1080P", 1920, 1080, 0},    {"1080N", 960, 1080, 0},     {"QFHD", 3840, 2160, 0},
    {"1_3M", 1280, 960, 0},      {"2_5M", 1872, 1408, 0},     {"5M", 3744, 1408, 0},
    {"3M", 2048, 1536, 0},       {"5_0M", 2432, 2048, 0},     {"1_2M", 1216, 1024, 0},
    {"5_1M", 2560, 1920, 0},     {"960H", 960, 576, 480},     {"DV720P", 960, 720, 0},
    {"HVGAW", 640, 360, 0},
};
// clang-format on

}  // namespace

ItemLabel LabelOf(const char* name, const std::string& stream) {
    for (const NamedLabel& entry : kLabels) {
        if (std::strcmp(entry.name, name) == 0) return entry.label;
    }
    return ItemLabel{stream == "extra" ? "extra" : "main", name, ""};
}

std::string ResolutionSize(const std::string& name, int videoStandard) {
    for (const ResolutionRow& row : kResolutions) {
        if (name != row.name) continue;
        const int height = videoStandard == 1 && row.ntscHeight != 0 ? row.ntscHeight : row.height;
        return std::to_string(row.width) + "\u00d7" + std::to_string(height);
    }
    return "";
}

}  // namespace kxconfig
