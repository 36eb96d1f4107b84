#include "ItemReference.h"

namespace itemsdoc {

// Argument positions: QueryConfig 1 channel, 2 main format, 3 main encode
// mode, 4 video standard, 6 extra format, 7 extra encode mode, 10 item;
// SetConfig 1 channel, 2 main format, 3 video standard, 4 extra format,
// 5 all formats, 7 item.
const std::vector<ItemEntry> g_items = {
    {"EncodeMode",
     "Video compression of a main-stream entry, with the H.264 profile folded into the name "
     "(\"H.264H\", \"H.264B\"), as a choice list of the offered modes. A query always fetches the "
     "channel again, dropping its uncommitted edits. A write reads `Select.key` only; with `nAllFormats` 1 "
     "and `nMainFormat` 0 it changes the first three main-stream entries.",
     {1, 2, 10}, {1, 2, 5, 7}, R"({"EncodeMode": {"Select": {"key": 10}}})", {"EncodeMode"}},
    {"Resolution",
     "Frame size of a main-stream entry as a choice list of resolution keys (rows of the PAL or NTSC table "
     "that `nVideoStandard` selects); the offered sizes follow `strMainEncodeMode`. A write reads "
     "`Select.key`, or for key -1 the size text in `Select.value` (\"1920x1088\"); with `nAllFormats` 1 "
     "and `nMainFormat` 0 it changes the first three main-stream entries.",
     {1, 2, 3, 4, 10}, {1, 2, 3, 5, 7}, R"({"Resolution": {"Select": {"key": 26, "value": "720P"}}})",
     {"Resolution"}},
    {"Frame",
     "Frame rate of a main-stream entry with the device's highest rate (`Max`). A write also sets the "
     "I-frame interval to twice the new frame rate.",
     {1, 2, 10}, {1, 2, 7}, R"({"Frame": {"nFrameRate": 15}})", {"Frame", "GOP"}},
    {"BitRate", "Bit rate of a main-stream entry in kbit/s, with the lowest and highest rate the device accepts.",
     {1, 2, 10}, {1, 2, 7}, R"({"BitRate": {"nBitRate": 2048}})", {"BitRate"}},
    {"BitRateControl", "Bit-rate control of a main-stream entry: 0 constant (CBR), 1 variable (VBR).",
     {1, 2, 10}, {1, 2, 7}, R"({"BitRateControl": {"emBitRateControl": 1}})", {"BitRateControl"}},
    {"ImageQuality",
     "Image quality level of a main-stream entry and the number of levels. A negative level written "
     "changes nothing.",
     {1, 2, 10}, {1, 2, 7}, R"({"ImageQuality": {"emImageQuality": 5}})", {"ImageQuality"}},
    {"GOP",
     "I-frame interval of a main-stream entry, in frames; the item object names it `IFrameInterval`. "
     "A negative interval written changes nothing.",
     {1, 2, 10}, {1, 2, 7}, R"({"IFrameInterval": {"nIFrameInterval": 25}})", {"GOP"}},
    {"SVCTLayer",
     "Number of SVC temporal layers of a main-stream entry. A negative count written changes nothing.",
     {1, 2, 10}, {1, 2, 7}, R"({"SVCTLayer": {"nSVCTLayer": 2}})", {"SVCTLayer"}},
    {"Sub1Ability",
     "Whether the device has an extra stream: always 1. The only query that keeps the members the caller "
     "left in the item object, and that asks the device nothing.",
     {10}, {}, nullptr, {}},
    {"Sub1VideoEnable", "Whether video is on in an extra-stream entry (a JSON boolean).",
     {1, 6, 10}, {1, 4, 7}, R"({"Sub1Stream": {"bVideoEnable": false}})", {"Sub1VideoEnable"}},
    {"Sub1EncodeMode",
     "Video compression of an extra-stream entry, as for `EncodeMode`; the query answers from the cached "
     "channel, so it shows uncommitted edits.",
     {1, 6, 10}, {1, 4, 7}, R"({"Sub1EncodeMode": {"Select": {"key": 5}}})", {"Sub1EncodeMode"}},
    {"Sub1Resolution",
     "Frame size of an extra-stream entry, as for `Resolution`; the offered sizes follow "
     "`strExtraEncodeMode`. A write also stores `Select.value` as the entry's resolution name.",
     {1, 6, 7, 4, 10}, {1, 4, 3, 7}, R"({"Sub1Resolution": {"Select": {"key": 3, "value": "CIF"}}})",
     {"Sub1Resolution"}},
    {"Sub1Frame", "Frame rate of an extra-stream entry, as for `Frame` (member names without \"Sub1\").",
     {1, 6, 10}, {1, 4, 7}, R"({"Sub1Frame": {"nFrameRate": 10}})", {"Sub1Frame", "Sub1GOP"}},
    {"Sub1BitRate", "Bit rate of an extra-stream entry, as for `BitRate`.",
     {1, 6, 10}, {1, 4, 7}, R"({"Sub1BitRate": {"nBitRate": 512}})", {"Sub1BitRate"}},
    {"Sub1BitRateControl", "Bit-rate control of an extra-stream entry, as for `BitRateControl`.",
     {1, 6, 10}, {1, 4, 7}, R"({"Sub1BitRateControl": {"emBitRateControl": 0}})", {"Sub1BitRateControl"}},
    {"Sub1ImageQuality", "Image quality of an extra-stream entry, as for `ImageQuality`.",
     {1, 6, 10}, {1, 4, 7}, R"({"Sub1ImageQuality": {"emImageQuality": 3}})", {"Sub1ImageQuality"}},
    {"Sub1GOP",
     "I-frame interval of an extra-stream entry; parent `Sub1IFrameInterval`, member `nSub1IFrameInterval`.",
     {1, 6, 10}, {1, 4, 7}, R"({"Sub1IFrameInterval": {"nSub1IFrameInterval": 15}})", {"Sub1GOP"}},
    {"Sub1SVCTLayer", "SVC temporal layers of an extra-stream entry; member `nSub1SVCTLayer`.",
     {1, 6, 10}, {1, 4, 7}, R"({"Sub1SVCTLayer": {"nSub1SVCTLayer": 2}})", {"Sub1SVCTLayer"}},
    {"AudioEnable",
     "Whether a main-stream entry carries audio (a JSON boolean). A write changes every main-stream "
     "entry and takes no format index.",
     {1, 2, 10}, {1, 7}, R"({"MainStream": {"AudioEnable": false}})", {"AudioEnable"}},
    {"Sub1AudioEnable", "Whether an extra-stream entry carries audio; shares the parent `Sub1Stream` with "
                        "`Sub1VideoEnable`.",
     {1, 6, 10}, {1, 4, 7}, R"({"Sub1Stream": {"Sub1AudioEnable": true}})", {"Sub1AudioEnable"}},
    {"AudioEncode",
     "Audio compression of a main-stream entry as a choice list (no `Enable`), with the sampling "
     "frequency under `AudioFrequency`. A query always fetches the channel again, dropping its uncommitted "
     "edits. A write reads `Select.key` and changes every main-stream entry.",
     {1, 2, 10}, {1, 7}, R"({"AudioEncode": {"Select": {"key": 8}}})", {"AudioEncode"}},
    {"Sub1AudioEncode",
     "Audio compression and sampling frequency of an extra-stream entry, as for `AudioEncode`. A query "
     "always fetches the channel again, dropping its uncommitted edits; a write changes the one entry "
     "`nExtraFormat` names.",
     {1, 6, 10}, {1, 4, 7}, R"({"Sub1AudioEncode": {"Select": {"key": 8}}})", {"Sub1AudioEncode"}},
    {"AudioSF",
     "Audio sampling frequency of both streams, write only: every main-stream entry gets "
     "`AudioFrequency.Select.value`, the extra-stream entry `Sub1AudioFrequency.Select.value`. The "
     "frequencies are read with `AudioEncode` and `Sub1AudioEncode`.",
     {}, {1, 4, 7},
     R"({"AudioFrequency": {"Select": {"value": 16000}}, "Sub1AudioFrequency": {"Select": {"value": 16000}}})",
     {"AudioEncode", "Sub1AudioEncode"}},
};

namespace {

const char* const kQueryArgNames[] = {"",
                                      "nChannel",
                                      "nMainFormat",
                                      "strMainEncodeMode",
                                      "nVideoStandard",
                                      "nReserved1",
                                      "nExtraFormat",
                                      "strExtraEncodeMode",
                                      "nReserved2",
                                      "strItemName",
                                      "item"};
const char* const kSetArgNames[] = {"",           "nChannel",    "nMainFormat", "nVideoStandard",
                                    "nExtraFormat", "nAllFormats", "strItemName", "item"};

template <std::size_t N>
const char* NameAt(const char* const (&names)[N], int position) {
    return position > 0 && static_cast<std::size_t>(position) < N ? names[position] : "?";
}

}  // namespace

const char* QueryArgName(int position) { return NameAt(kQueryArgNames, position); }
const char* SetArgName(int position) { return NameAt(kSetArgNames, position); }

const ItemEntry* FindItem(const std::string& name) {
    for (const ItemEntry& entry : g_items) {
        if (name == entry.name) return &entry;
    }
    return nullptr;
}

}  // namespace itemsdoc
