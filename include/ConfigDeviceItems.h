// ConfigDeviceItems: the catalogue of every item that
// CKXConfigDevice::QueryConfig reads and SetConfig writes, one row each, for
// programs that list, show or edit items without writing down their names
// and the shapes of their item objects themselves.
//
// The catalogue is constant data defined in this header alone: including it
// adds nothing to link against and no symbol to the library, and every
// lookup below may run at compile time. The rows describe the library that
// the header was installed with; a name that is in no row is one the library
// does not know (QueryConfig leaves the item object as it was and SetConfig
// changes nothing).
//
// Every row, and the lookups, are safe to read from any number of threads at
// once.
//
//   for (const configdevice::ItemDescriptor& item : configdevice::g_itemCatalogue)
//       if (configdevice::CanQuery(item)) device.QueryConfig(..., item.name, object);
#ifndef CONFIGDEVICE_CONFIGDEVICEITEMS_H
#define CONFIGDEVICE_CONFIGDEVICEITEMS_H

#include <cstddef>
#include <iterator>
#include <string_view>

namespace configdevice {

// Which of the two calls take an item's name.
enum class ItemDirection {
    Query,  // QueryConfig only
    Set,    // SetConfig only
    Both,
};

// The stream whose settings an item holds. Each format entry of a channel
// has a main-stream part and an extra-stream part ("Sub1" items).
enum class ItemStream {
    Main,
    Extra,
    Both,  // one setting of each stream at once
};

// How the item object carries an item's value. Every kind but Frequency
// keeps it under one top-level member, ItemDescriptor::parent.
enum class ItemKind {
    // parent.Select is the current choice, {"key": number, "value": text};
    // the choices offered are the members "0", "1", ... of parent, each
    // {"key", "value"}, and parent.Size is their number. A write reads
    // Select alone: its key, or its value where ItemDescriptor::sizeText
    // says so.
    Choice,
    // parent[valueMember] is a whole number, with the device's limits beside
    // it where minMember and maxMember name them.
    Number,
    // parent[valueMember] is 0 for a constant bit rate (CBR), 1 for a
    // variable one (VBR).
    Control,
    // parent[valueMember] is a JSON boolean.
    Flag,
    // parent[valueMember] is a constant that the library answers without
    // asking the device; query only.
    Ability,
    // The audio sampling frequency of both streams at once. The object has
    // no parent: it holds the frequencyMember of each stream's audio-encode
    // item, {"Select": {"value": hertz}}. Set only; the frequencies are read
    // with those audio-encode items.
    Frequency,
};

// The arguments of QueryConfig and SetConfig that an item uses, as bits of
// ItemDescriptor::queryArgs and setArgs. Every item also uses its name and
// its item object; no item uses the reserved arguments. An argument that an
// item does not use may hold any value.
inline constexpr unsigned kArgChannel = 1u << 0;          // nChannel
inline constexpr unsigned kArgMainFormat = 1u << 1;       // nMainFormat
inline constexpr unsigned kArgExtraFormat = 1u << 2;      // nExtraFormat
inline constexpr unsigned kArgMainEncodeMode = 1u << 3;   // strMainEncodeMode (QueryConfig only)
inline constexpr unsigned kArgExtraEncodeMode = 1u << 4;  // strExtraEncodeMode (QueryConfig only)
inline constexpr unsigned kArgVideoStandard = 1u << 5;    // nVideoStandard
inline constexpr unsigned kArgAllFormats = 1u << 6;       // nAllFormats (SetConfig only)

// One item. A member name that the item does not have is null.
struct ItemDescriptor {
    // The name that QueryConfig and SetConfig take, byte for byte.
    const char* name;
    ItemDirection direction;
    ItemStream stream;
    ItemKind kind;

    // The top-level member of the item object that holds the value (null
    // for Frequency), and the value's member inside it (null for Choice,
    // whose value is parent.Select).
    const char* parent;
    const char* valueMember;

    // Number: the members of parent that hold the lowest and the highest
    // value the device accepts. A highest value of 0 means that the device
    // named no limits, and then the lowest one means nothing either.
    const char* minMember;
    const char* maxMember;

    // Number and Frequency: the lowest value worth sending when the device
    // names no higher lowest value.
    int lowest;

    // True when every query fetches the channel from the device again. That
    // drops the channel's uncommitted edits in the CKXConfigDevice that
    // queries, so a program that keeps edits should read such an item
    // before its first SetConfig. The other queries answer from the cached
    // channel and show its edits.
    bool refetches;

    // The item whose SetConfig also sets this one, or null: a frame rate
    // written sets the I-frame interval of its stream to twice the new rate.
    // A program that wants another interval sets it after the frame rate.
    const char* follows;

    // The item whose offered choices depend on this item's value, or null:
    // the resolutions offered follow the encode mode, which QueryConfig
    // takes as the encode-mode argument of the stream. A program that sets
    // both sets the mode first and picks the resolution among the choices
    // offered under the new mode.
    const char* choicesFollower;

    // Choice: a write with Select.key -1 takes Select.value as a frame size,
    // "WIDTHxHEIGHT" ("1920x1088"), and stores the choice of that size.
    bool sizeText;

    // An audio-encode item's member beside parent that holds its stream's
    // sampling frequency, {"Select": {"value": hertz}}; null for the others.
    const char* frequencyMember;

    // The kArg bits of the arguments that QueryConfig (0 when the item
    // cannot be queried, or uses none) and SetConfig use.
    unsigned queryArgs;
    unsigned setArgs;
};

// Every item, the main stream's first, then the extra stream's, then the
// one of both streams. An item comes after the item it follows and before
// the item whose choices follow it, so that items set in the order of the
// table keep the values given to them.
// clang-format off
inline constexpr ItemDescriptor g_itemCatalogue[] = {
    // name, direction, stream, kind,
    // parent, valueMember, minMember, maxMember, lowest,
    // refetches, follows, choicesFollower, sizeText, frequencyMember,
    // queryArgs, setArgs
    {"EncodeMode", ItemDirection::Both, ItemStream::Main, ItemKind::Choice,
     "EncodeMode", nullptr, nullptr, nullptr, 0,
     true, nullptr, "Resolution", false, nullptr,
     kArgChannel | kArgMainFormat, kArgChannel | kArgMainFormat | kArgAllFormats},
    {"Resolution", ItemDirection::Both, ItemStream::Main, ItemKind::Choice,
     "Resolution", nullptr, nullptr, nullptr, 0,
     false, nullptr, nullptr, true, nullptr,
     kArgChannel | kArgMainFormat | kArgMainEncodeMode | kArgVideoStandard,
     kArgChannel | kArgMainFormat | kArgVideoStandard | kArgAllFormats},
    {"Frame", ItemDirection::Both, ItemStream::Main, ItemKind::Number,
     "Frame", "nFrameRate", nullptr, "Max", 1,
     false, nullptr, nullptr, false, nullptr,
     kArgChannel | kArgMainFormat, kArgChannel | kArgMainFormat},
    {"BitRate", ItemDirection::Both, ItemStream::Main, ItemKind::Number,
     "BitRate", "nBitRate", "nMinBitRate", "nMaxBitRate", 1,
     false, nullptr, nullptr, false, nullptr,
     kArgChannel | kArgMainFormat, kArgChannel | kArgMainFormat},
    {"BitRateControl", ItemDirection::Both, ItemStream::Main, ItemKind::Control,
     "BitRateControl", "emBitRateControl", nullptr, nullptr, 0,
     false, nullptr, nullptr, false, nullptr,
     kArgChannel | kArgMainFormat, kArgChannel | kArgMainFormat},
    {"ImageQuality", ItemDirection::Both, ItemStream::Main, ItemKind::Number,
     "ImageQuality", "emImageQuality", nullptr, "nQualityRange", 1,
     false, nullptr, nullptr, false, nullptr,
     kArgChannel | kArgMainFormat, kArgChannel | kArgMainFormat},
    {"GOP", ItemDirection::Both, ItemStream::Main, ItemKind::Number,
     "IFrameInterval", "nIFrameInterval", nullptr, nullptr, 0,
     false, "Frame", nullptr, false, nullptr,
     kArgChannel | kArgMainFormat, kArgChannel | kArgMainFormat},
    {"SVCTLayer", ItemDirection::Both, ItemStream::Main, ItemKind::Number,
     "SVCTLayer", "nSVCTLayer", nullptr, nullptr, 0,
     false, nullptr, nullptr, false, nullptr,
     kArgChannel | kArgMainFormat, kArgChannel | kArgMainFormat},
    {"AudioEnable", ItemDirection::Both, ItemStream::Main, ItemKind::Flag,
     "MainStream", "AudioEnable", nullptr, nullptr, 0,
     false, nullptr, nullptr, false, nullptr,
     kArgChannel | kArgMainFormat, kArgChannel},
    {"AudioEncode", ItemDirection::Both, ItemStream::Main, ItemKind::Choice,
     "AudioEncode", nullptr, nullptr, nullptr, 0,
     true, nullptr, nullptr, false, "AudioFrequency",
     kArgChannel | kArgMainFormat, kArgChannel},
    {"Sub1Ability", ItemDirection::Query, ItemStream::Extra, ItemKind::Ability,
     "Sub1Ability", "ability", nullptr, nullptr, 0,
     false, nullptr, nullptr, false, nullptr,
     0, 0},
    {"Sub1VideoEnable", ItemDirection::Both, ItemStream::Extra, ItemKind::Flag,
     "Sub1Stream", "bVideoEnable", nullptr, nullptr, 0,
     false, nullptr, nullptr, false, nullptr,
     kArgChannel | kArgExtraFormat, kArgChannel | kArgExtraFormat},
    {"Sub1EncodeMode", ItemDirection::Both, ItemStream::Extra, ItemKind::Choice,
     "Sub1EncodeMode", nullptr, nullptr, nullptr, 0,
     false, nullptr, "Sub1Resolution", false, nullptr,
     kArgChannel | kArgExtraFormat, kArgChannel | kArgExtraFormat},
    {"Sub1Resolution", ItemDirection::Both, ItemStream::Extra, ItemKind::Choice,
     "Sub1Resolution", nullptr, nullptr, nullptr, 0,
     false, nullptr, nullptr, true, nullptr,
     kArgChannel | kArgExtraFormat | kArgExtraEncodeMode | kArgVideoStandard,
     kArgChannel | kArgExtraFormat | kArgVideoStandard},
    {"Sub1Frame", ItemDirection::Both, ItemStream::Extra, ItemKind::Number,
     "Sub1Frame", "nFrameRate", nullptr, "Max", 1,
     false, nullptr, nullptr, false, nullptr,
     kArgChannel | kArgExtraFormat, kArgChannel | kArgExtraFormat},
    {"Sub1BitRate", ItemDirection::Both, ItemStream::Extra, ItemKind::Number,
     "Sub1BitRate", "nBitRate", "nMinBitRate", "nMaxBitRate", 1,
     false, nullptr, nullptr, false, nullptr,
     kArgChannel | kArgExtraFormat, kArgChannel | kArgExtraFormat},
    {"Sub1BitRateControl", ItemDirection::Both, ItemStream::Extra, ItemKind::Control,
     "Sub1BitRateControl", "emBitRateControl", nullptr, nullptr, 0,
     false, nullptr, nullptr, false, nullptr,
     kArgChannel | kArgExtraFormat, kArgChannel | kArgExtraFormat},
    {"Sub1ImageQuality", ItemDirection::Both, ItemStream::Extra, ItemKind::Number,
     "Sub1ImageQuality", "emImageQuality", nullptr, "nQualityRange", 1,
     false, nullptr, nullptr, false, nullptr,
     kArgChannel | kArgExtraFormat, kArgChannel | kArgExtraFormat},
    {"Sub1GOP", ItemDirection::Both, ItemStream::Extra, ItemKind::Number,
     "Sub1IFrameInterval", "nSub1IFrameInterval", nullptr, nullptr, 0,
     false, "Sub1Frame", nullptr, false, nullptr,
     kArgChannel | kArgExtraFormat, kArgChannel | kArgExtraFormat},
    {"Sub1SVCTLayer", ItemDirection::Both, ItemStream::Extra, ItemKind::Number,
     "Sub1SVCTLayer", "nSub1SVCTLayer", nullptr, nullptr, 0,
     false, nullptr, nullptr, false, nullptr,
     kArgChannel | kArgExtraFormat, kArgChannel | kArgExtraFormat},
    {"Sub1AudioEnable", ItemDirection::Both, ItemStream::Extra, ItemKind::Flag,
     "Sub1Stream", "Sub1AudioEnable", nullptr, nullptr, 0,
     false, nullptr, nullptr, false, nullptr,
     kArgChannel | kArgExtraFormat, kArgChannel | kArgExtraFormat},
    {"Sub1AudioEncode", ItemDirection::Both, ItemStream::Extra, ItemKind::Choice,
     "Sub1AudioEncode", nullptr, nullptr, nullptr, 0,
     true, nullptr, nullptr, false, "Sub1AudioFrequency",
     kArgChannel | kArgExtraFormat, kArgChannel | kArgExtraFormat},
    {"AudioSF", ItemDirection::Set, ItemStream::Both, ItemKind::Frequency,
     nullptr, nullptr, nullptr, nullptr, 1,
     false, nullptr, nullptr, false, nullptr,
     0, kArgChannel | kArgExtraFormat},
};
// clang-format on

constexpr bool CanQuery(const ItemDescriptor& item) { return item.direction != ItemDirection::Set; }
constexpr bool CanSet(const ItemDescriptor& item) { return item.direction != ItemDirection::Query; }

// The row whose name is `name` byte for byte, as the library compares
// names, or null.
constexpr const ItemDescriptor* FindItemDescriptor(std::string_view name) {
    for (const ItemDescriptor& item : g_itemCatalogue) {
        if (name == item.name) return &item;
    }
    return nullptr;
}

// What the rows promise one another, checked wherever the header is
// included, so that a row that breaks a promise does not compile.
namespace item_catalogue_checks {

constexpr bool Same(const char* a, const char* b) { return a != nullptr && b != nullptr && std::string_view(a) == b; }

constexpr std::size_t IndexOf(const char* name) {
    std::size_t i = 0;
    for (const ItemDescriptor& item : g_itemCatalogue) {
        if (Same(item.name, name)) return i;
        ++i;
    }
    return i;
}

constexpr bool NamesAreUnique() {
    std::size_t i = 0;
    for (const ItemDescriptor& item : g_itemCatalogue) {
        if (IndexOf(item.name) != i++) return false;
    }
    return true;
}

// An item follows one listed before it, and the item whose choices follow
// it is listed after it, each of its own stream.
constexpr bool LinksPointAlongTheTable() {
    std::size_t i = 0;
    for (const ItemDescriptor& item : g_itemCatalogue) {
        if (item.follows != nullptr &&
            (IndexOf(item.follows) >= i || FindItemDescriptor(item.follows)->stream != item.stream))
            return false;
        if (item.choicesFollower != nullptr &&
            (IndexOf(item.choicesFollower) == std::size(g_itemCatalogue) || IndexOf(item.choicesFollower) <= i ||
             FindItemDescriptor(item.choicesFollower)->stream != item.stream))
            return false;
        ++i;
    }
    return true;
}

// A row names the members that its kind has, and no others.
constexpr bool MembersFitTheKind() {
    for (const ItemDescriptor& item : g_itemCatalogue) {
        const bool choice = item.kind == ItemKind::Choice;
        const bool frequency = item.kind == ItemKind::Frequency;
        if ((item.parent == nullptr) != frequency) return false;
        if ((item.valueMember == nullptr) != (choice || frequency)) return false;
        if ((item.minMember != nullptr || item.maxMember != nullptr) && item.kind != ItemKind::Number) return false;
        if ((item.sizeText || item.frequencyMember != nullptr) && !choice) return false;
    }
    return true;
}

// Arguments are named for the calls that take the item: the encode modes
// are QueryConfig's, nAllFormats is SetConfig's.
constexpr bool ArgumentsFitTheDirection() {
    constexpr unsigned queryOnly = kArgMainEncodeMode | kArgExtraEncodeMode;
    for (const ItemDescriptor& item : g_itemCatalogue) {
        if ((!CanQuery(item) && item.queryArgs != 0) || (!CanSet(item) && item.setArgs != 0)) return false;
        if ((item.queryArgs & kArgAllFormats) != 0 || (item.setArgs & queryOnly) != 0) return false;
    }
    return true;
}

// The items whose query takes an encode mode are the ones whose choices
// follow another item.
constexpr bool ModeArgumentsMarkChoiceFollowers() {
    for (const ItemDescriptor& item : g_itemCatalogue) {
        bool followsChoices = false;
        for (const ItemDescriptor& other : g_itemCatalogue)
            followsChoices = followsChoices || Same(other.choicesFollower, item.name);
        const bool takesMode = (item.queryArgs & (kArgMainEncodeMode | kArgExtraEncodeMode)) != 0;
        if (followsChoices != takesMode) return false;
    }
    return true;
}

static_assert(NamesAreUnique(), "two catalogue rows have one name");
static_assert(LinksPointAlongTheTable(), "follows and choicesFollower name rows of the same stream, in table order");
static_assert(MembersFitTheKind(), "a row's members do not fit its kind");
static_assert(ArgumentsFitTheDirection(), "a row names arguments of a call that does not take the item");
static_assert(ModeArgumentsMarkChoiceFollowers(), "an encode mode is taken by the items whose choices follow another");

}  // namespace item_catalogue_checks

}  // namespace configdevice

#endif
