#include "session/ItemTable.h"

#include <cctype>
#include <cstring>

namespace kxconfig {

namespace {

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

bool Follows(const ItemInfo& item, const ItemInfo& info) {
    return item.follows != nullptr && std::strcmp(item.follows, info.name) == 0;
}

constexpr bool IsModeItem(const ItemInfo& info) { return info.choicesFollower != nullptr; }
constexpr bool CarriesFrequency(const ItemInfo& info) { return info.frequencyMember != nullptr; }

constexpr std::size_t CountOfStream(Stream stream, bool (*pick)(const ItemInfo&)) {
    std::size_t count = 0;
    for (const ItemInfo& info : g_items) count += info.stream == stream && pick(info) ? 1 : 0;
    return count;
}

constexpr bool OneInEachStream(bool (*pick)(const ItemInfo&)) {
    return CountOfStream(Stream::Main, pick) == 1 && CountOfStream(Stream::Extra, pick) == 1;
}

// The session reads the resolutions of each stream under its encode mode,
// and the frequencies of both streams from their audio-encode items.
static_assert(OneInEachStream(IsModeItem), "each stream needs one item whose choices another follows");
static_assert(OneInEachStream(CarriesFrequency), "each stream needs one item that carries its sampling frequency");

// The item of `stream` (Main or Extra) that `pick` accepts, which the checks
// above make one.
const ItemInfo& OneOfStream(Stream stream, bool (*pick)(const ItemInfo&)) {
    for (const ItemInfo& info : g_items) {
        if (info.stream == stream && pick(info)) return info;
    }
    return g_items[0];  // Stream::Both, which has none
}

}  // namespace

const ItemInfo* FindItem(const std::string& name) {
    for (const ItemInfo& info : g_items) {
        if (name == info.name) return &info;
    }
    // No two items differ in letter case alone.
    for (const ItemInfo& info : g_items) {
        if (SameLetters(name, info.name)) return &info;
    }
    return nullptr;
}

std::vector<const ItemInfo*> FollowersOf(const ItemInfo& info) {
    std::vector<const ItemInfo*> followers;
    for (const ItemInfo& item : g_items) {
        if (Follows(item, info)) followers.push_back(&item);
    }
    return followers;
}

const ItemInfo* ChoicesFollowerOf(const ItemInfo& info) {
    return info.choicesFollower != nullptr ? configdevice::FindItemDescriptor(info.choicesFollower) : nullptr;
}

const ItemInfo& ModeItemOf(Stream stream) { return OneOfStream(stream, IsModeItem); }

const ItemInfo& FrequencyItemOf(Stream stream) { return OneOfStream(stream, CarriesFrequency); }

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
