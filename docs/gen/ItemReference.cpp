#include "ItemReference.h"

#include <iterator>
#include <string_view>

namespace itemsdoc {

using configdevice::FindItemDescriptor;
using configdevice::g_itemCatalogue;
using configdevice::ItemDescriptor;

namespace {

// In the order of the reference.
// clang-format off
constexpr ItemEntry kEntries[] = {
    {"EncodeMode",
     "Video compression of a main-stream entry, with the H.264 profile folded into the name "
     "(\"H.264H\", \"H.264B\"), as a choice list of the offered modes. A query always fetches the "
     "channel again, dropping its uncommitted edits. A write reads `Select.key` only; with `nAllFormats` 1 "
     "and `nMainFormat` 0 it changes the first three main-stream entries.",
     R"({"EncodeMode": {"Select": {"key": 10}}})"},
    {"Resolution",
     "Frame size of a main-stream entry as a choice list of resolution keys (rows of the PAL or NTSC table "
     "that `nVideoStandard` selects); the offered sizes follow `strMainEncodeMode`. A write reads "
     "`Select.key`, or for key -1 the size text in `Select.value` (\"1920x1088\"); with `nAllFormats` 1 "
     "and `nMainFormat` 0 it changes the first three main-stream entries.",
     R"({"Resolution": {"Select": {"key": 26, "value": "720P"}}})"},
    {"Frame",
     "Frame rate of a main-stream entry with the device's highest rate (`Max`). A write also sets the "
     "I-frame interval to twice the new frame rate.",
     R"({"Frame": {"nFrameRate": 15}})"},
    {"BitRate", "Bit rate of a main-stream entry in kbit/s, with the lowest and highest rate the device accepts.",
     R"({"BitRate": {"nBitRate": 2048}})"},
    {"BitRateControl", "Bit-rate control of a main-stream entry: 0 constant (CBR), 1 variable (VBR).",
     R"({"BitRateControl": {"emBitRateControl": 1}})"},
    {"ImageQuality",
     "Image quality level of a main-stream entry and the number of levels. A negative level written "
     "changes nothing.",
     R"({"ImageQuality": {"emImageQuality": 5}})"},
    {"GOP",
     "I-frame interval of a main-stream entry, in frames; the item object names it `IFrameInterval`. "
     "A negative interval written changes nothing.",
     R"({"IFrameInterval": {"nIFrameInterval": 25}})"},
    {"SVCTLayer",
     "Number of SVC temporal layers of a main-stream entry. A negative count written changes nothing.",
     R"({"SVCTLayer": {"nSVCTLayer": 2}})"},
    {"Sub1Ability",
     "Whether the device has an extra stream: always 1. The only query that keeps the members the caller "
     "left in the item object, and that asks the device nothing.",
     nullptr},
    {"Sub1VideoEnable", "Whether video is on in an extra-stream entry (a JSON boolean).",
     R"({"Sub1Stream": {"bVideoEnable": false}})"},
    {"Sub1EncodeMode",
     "Video compression of an extra-stream entry, as for `EncodeMode`; the query answers from the cached "
     "channel, so it shows uncommitted edits.",
     R"({"Sub1EncodeMode": {"Select": {"key": 5}}})"},
    {"Sub1Resolution",
     "Frame size of an extra-stream entry, as for `Resolution`; the offered sizes follow "
     "`strExtraEncodeMode`. A write also stores `Select.value` as the entry's resolution name.",
     R"({"Sub1Resolution": {"Select": {"key": 3, "value": "CIF"}}})"},
    {"Sub1Frame", "Frame rate of an extra-stream entry, as for `Frame` (member names without \"Sub1\").",
     R"({"Sub1Frame": {"nFrameRate": 10}})"},
    {"Sub1BitRate", "Bit rate of an extra-stream entry, as for `BitRate`.",
     R"({"Sub1BitRate": {"nBitRate": 512}})"},
    {"Sub1BitRateControl", "Bit-rate control of an extra-stream entry, as for `BitRateControl`.",
     R"({"Sub1BitRateControl": {"emBitRateControl": 0}})"},
    {"Sub1ImageQuality", "Image quality of an extra-stream entry, as for `ImageQuality`.",
     R"({"Sub1ImageQuality": {"emImageQuality": 3}})"},
    {"Sub1GOP",
     "I-frame interval of an extra-stream entry; parent `Sub1IFrameInterval`, member `nSub1IFrameInterval`.",
     R"({"Sub1IFrameInterval": {"nSub1IFrameInterval": 15}})"},
    {"Sub1SVCTLayer", "SVC temporal layers of an extra-stream entry; member `nSub1SVCTLayer`.",
     R"({"Sub1SVCTLayer": {"nSub1SVCTLayer": 2}})"},
    {"AudioEnable",
     "Whether a main-stream entry carries audio (a JSON boolean). A write changes every main-stream "
     "entry and takes no format index.",
     R"({"MainStream": {"AudioEnable": false}})"},
    {"Sub1AudioEnable",
     "Whether an extra-stream entry carries audio; shares the parent `Sub1Stream` with `Sub1VideoEnable`.",
     R"({"Sub1Stream": {"Sub1AudioEnable": true}})"},
    {"AudioEncode",
     "Audio compression of a main-stream entry as a choice list (no `Enable`), with the sampling "
     "frequency under `AudioFrequency`. A query always fetches the channel again, dropping its uncommitted "
     "edits. A write reads `Select.key` and changes every main-stream entry.",
     R"({"AudioEncode": {"Select": {"key": 8}}})"},
    {"Sub1AudioEncode",
     "Audio compression and sampling frequency of an extra-stream entry, as for `AudioEncode`. A query "
     "always fetches the channel again, dropping its uncommitted edits; a write changes the one entry "
     "`nExtraFormat` names.",
     R"({"Sub1AudioEncode": {"Select": {"key": 8}}})"},
    {"AudioSF",
     "Audio sampling frequency of both streams, write only: every main-stream entry gets "
     "`AudioFrequency.Select.value`, the extra-stream entry `Sub1AudioFrequency.Select.value`. The "
     "frequencies are read with `AudioEncode` and `Sub1AudioEncode`.",
     R"({"AudioFrequency": {"Select": {"value": 16000}}, "Sub1AudioFrequency": {"Select": {"value": 16000}}})"},
};
// clang-format on

// Every catalogue item has one entry, and every entry names one; the
// entries of the items that can be set, and only those, show a write.
constexpr bool EntriesNameTheCatalogue() {
    // By name, not by address: a sanitizer's null checks make address
    // comparisons no constant expression.
    for (const ItemEntry& entry : kEntries) {
        bool found = false;
        for (const ItemDescriptor& item : g_itemCatalogue) {
            if (std::string_view(entry.name) != item.name) continue;
            if (configdevice::CanSet(item) != (entry.writeExample != nullptr)) return false;
            found = true;
        }
        if (!found) return false;
    }
    for (const ItemDescriptor& item : g_itemCatalogue) {
        std::size_t entries = 0;
        for (const ItemEntry& entry : kEntries) entries += std::string_view(entry.name) == item.name ? 1 : 0;
        if (entries != 1) return false;
    }
    return true;
}
static_assert(EntriesNameTheCatalogue(), "the reference's entries and the catalogue's items differ");

// The parameters behind the catalogue's argument bits, in the order the
// reference lists them, with their positions in QueryConfig and SetConfig
// (0: not a parameter of that call).
struct Parameter {
    unsigned bit;
    int queryPosition;
    int setPosition;
};
// clang-format off
constexpr Parameter kParameters[] = {
    {configdevice::kArgChannel, 1, 1},
    {configdevice::kArgMainFormat, 2, 2},
    {configdevice::kArgExtraFormat, 6, 4},
    {configdevice::kArgMainEncodeMode, 3, 0},
    {configdevice::kArgExtraEncodeMode, 7, 0},
    {configdevice::kArgVideoStandard, 4, 3},
    {configdevice::kArgAllFormats, 0, 5},
};
// clang-format on
constexpr int kQueryItemPosition = 10;
constexpr int kSetItemPosition = 7;

const char* const kQueryArgNames[] = {
    "",           "nChannel",     "nMainFormat",        "strMainEncodeMode", "nVideoStandard",
    "nReserved1", "nExtraFormat", "strExtraEncodeMode", "nReserved2",        "strItemName",
    "item"};
const char* const kSetArgNames[] = {
    "", "nChannel", "nMainFormat", "nVideoStandard", "nExtraFormat", "nAllFormats", "strItemName", "item"};

template <std::size_t N>
const char* NameAt(const char* const (&names)[N], int position) {
    return position > 0 && static_cast<std::size_t>(position) < N ? names[position] : "?";
}

std::vector<int> Positions(unsigned bits, int Parameter::*position, int itemPosition) {
    std::vector<int> positions;
    for (const Parameter& parameter : kParameters)
        if ((bits & parameter.bit) != 0) positions.push_back(parameter.*position);
    positions.push_back(itemPosition);
    return positions;
}

bool Same(const char* a, const char* b) { return a != nullptr && b != nullptr && std::string_view(a) == b; }

}  // namespace

const std::vector<ItemEntry> g_items(std::begin(kEntries), std::end(kEntries));

const char* QueryArgName(int position) { return NameAt(kQueryArgNames, position); }
const char* SetArgName(int position) { return NameAt(kSetArgNames, position); }

std::vector<int> QueryPositions(const ItemDescriptor& item) {
    if (!configdevice::CanQuery(item)) return {};
    return Positions(item.queryArgs, &Parameter::queryPosition, kQueryItemPosition);
}

std::vector<int> SetPositions(const ItemDescriptor& item) {
    if (!configdevice::CanSet(item)) return {};
    return Positions(item.setArgs, &Parameter::setPosition, kSetItemPosition);
}

std::vector<std::string> ReadBackItems(const ItemDescriptor& item) {
    std::vector<std::string> names;
    if (item.kind == configdevice::ItemKind::Frequency) {
        for (const ItemDescriptor& other : g_itemCatalogue)
            if (other.frequencyMember != nullptr) names.push_back(other.name);
        return names;
    }
    names.push_back(item.name);
    for (const ItemDescriptor& other : g_itemCatalogue)
        if (Same(other.follows, item.name)) names.push_back(other.name);
    return names;
}

const ItemEntry* FindItem(const std::string& name) {
    for (const ItemEntry& entry : g_items) {
        if (name == entry.name) return &entry;
    }
    return nullptr;
}

}  // namespace itemsdoc
