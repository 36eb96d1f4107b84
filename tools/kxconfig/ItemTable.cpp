#include "ItemTable.h"

#include <cctype>

namespace kxconfig {

namespace {
constexpr Direction Q = Direction::Query;
constexpr Direction S = Direction::Set;
constexpr Direction B = Direction::Both;
constexpr Stream M = Stream::Main;
constexpr Stream X = Stream::Extra;

bool SameLetters(const std::string& a, const char* b) {
    const std::size_t size = a.size();
    if (std::char_traits<char>::length(b) != size) return false;
    for (std::size_t i = 0; i < size; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}
}  // namespace

// Queryable items first, in the order dump shows them.
const ItemInfo g_items[] = {
    {"EncodeMode", B, M, ValueKind::Choice, "EncodeMode", nullptr, nullptr, nullptr, 0, true, false},
    {"Resolution", B, M, ValueKind::Choice, "Resolution", nullptr, nullptr, nullptr, 0, false, true},
    {"Frame", B, M, ValueKind::Number, "Frame", "nFrameRate", nullptr, "Max", 1, false, false},
    {"BitRate", B, M, ValueKind::Number, "BitRate", "nBitRate", "nMinBitRate", "nMaxBitRate", 1, false, false},
    {"BitRateControl", B, M, ValueKind::Control, "BitRateControl", "emBitRateControl", nullptr, nullptr, 0, false,
     false},
    {"ImageQuality", B, M, ValueKind::Number, "ImageQuality", "emImageQuality", nullptr, "nQualityRange", 1, false,
     false},
    {"GOP", B, M, ValueKind::Number, "IFrameInterval", "nIFrameInterval", nullptr, nullptr, 0, false, false},
    {"SVCTLayer", B, M, ValueKind::Number, "SVCTLayer", "nSVCTLayer", nullptr, nullptr, 0, false, false},
    {"AudioEnable", B, M, ValueKind::Flag, "MainStream", "AudioEnable", nullptr, nullptr, 0, false, false},
    {"AudioEncode", B, M, ValueKind::Choice, "AudioEncode", nullptr, nullptr, nullptr, 0, true, false},
    {"Sub1Ability", Q, X, ValueKind::Ability, "Sub1Ability", "ability", nullptr, nullptr, 0, false, false},
    {"Sub1VideoEnable", B, X, ValueKind::Flag, "Sub1Stream", "bVideoEnable", nullptr, nullptr, 0, false, false},
    {"Sub1EncodeMode", B, X, ValueKind::Choice, "Sub1EncodeMode", nullptr, nullptr, nullptr, 0, false, false},
    {"Sub1Resolution", B, X, ValueKind::Choice, "Sub1Resolution", nullptr, nullptr, nullptr, 0, false, true},
    {"Sub1Frame", B, X, ValueKind::Number, "Sub1Frame", "nFrameRate", nullptr, "Max", 1, false, false},
    {"Sub1BitRate", B, X, ValueKind::Number, "Sub1BitRate", "nBitRate", "nMinBitRate", "nMaxBitRate", 1, false,
     false},
    {"Sub1BitRateControl", B, X, ValueKind::Control, "Sub1BitRateControl", "emBitRateControl", nullptr, nullptr, 0,
     false, false},
    {"Sub1ImageQuality", B, X, ValueKind::Number, "Sub1ImageQuality", "emImageQuality", nullptr, "nQualityRange", 1,
     false, false},
    {"Sub1GOP", B, X, ValueKind::Number, "Sub1IFrameInterval", "nSub1IFrameInterval", nullptr, nullptr, 0, false,
     false},
    {"Sub1SVCTLayer", B, X, ValueKind::Number, "Sub1SVCTLayer", "nSub1SVCTLayer", nullptr, nullptr, 0, false, false},
    {"Sub1AudioEnable", B, X, ValueKind::Flag, "Sub1Stream", "Sub1AudioEnable", nullptr, nullptr, 0, false, false},
    {"Sub1AudioEncode", B, X, ValueKind::Choice, "Sub1AudioEncode", nullptr, nullptr, nullptr, 0, true, false},
    {"AudioSF", S, Stream::Both, ValueKind::Frequency, nullptr, nullptr, nullptr, nullptr, 1, false, false},
};
const AudioFrequency g_audioFrequencies[2] = {{"AudioEncode", "AudioFrequency"},
                                              {"Sub1AudioEncode", "Sub1AudioFrequency"}};

const std::size_t g_itemCount = sizeof(g_items) / sizeof(g_items[0]);

const ItemInfo* FindItem(const std::string& name) {
    for (std::size_t i = 0; i < g_itemCount; ++i) {
        if (name == g_items[i].name) return &g_items[i];
    }
    // No two items differ in letter case alone.
    for (std::size_t i = 0; i < g_itemCount; ++i) {
        if (SameLetters(name, g_items[i].name)) return &g_items[i];
    }
    return nullptr;
}

bool CanQuery(const ItemInfo& info) { return info.direction != Direction::Set; }
bool CanSet(const ItemInfo& info) { return info.direction != Direction::Query; }

const char* DirectionName(Direction direction) {
    switch (direction) {
        case Direction::Query: return "query";
        case Direction::Set: return "set";
        case Direction::Both: return "both";
    }
    return "";
}

const char* StreamName(Stream stream) {
    switch (stream) {
        case Stream::Main: return "main";
        case Stream::Extra: return "extra";
        case Stream::Both: return "both";
    }
    return "";
}

}  // namespace kxconfig
