// The scalar video items of both streams, described once each: which
// document member a reader copies into the item's value and limit members,
// where the limits come from, and which document member a writer sets.
#ifndef CONFIGDEVICE_ITEMS_VIDEO_SCALARVIDEOITEMS_H
#define CONFIGDEVICE_ITEMS_VIDEO_SCALARVIDEOITEMS_H

#include <cstddef>

#include "ConfigDeviceItems.h"

namespace configdevice {

enum class ScalarVideo {
    Frame,
    Sub1Frame,
    BitRate,
    Sub1BitRate,
    BitRateControl,
    Sub1BitRateControl,
    ImageQuality,
    Sub1ImageQuality,
    GOP,
    Sub1GOP,
    SVCTLayer,
    Sub1SVCTLayer,
};

// How a document or capability member becomes an item member.
enum class ReadRule {
    Integer,         // asInt; missing reads as 0
    IntegerOnly,     // asInt when it holds an integer, else 0
    FrameRateMain,   // integer, or a real truncated toward zero, else asInt
    FrameRateExtra,  // integer, or a real truncated toward zero, else 0
    Control,         // 0 for the text "CBR", 1 for anything else
};

// How a writer turns the item member back into document members.
enum class WriteRule {
    FrameRate,    // member = v and the follower's member ("GOP") = 2 * v, v truncated toward zero
    Integer,      // member = v as it comes
    Control,      // "CBR" for 0, "VBR" otherwise
    NonNegative,  // member = v, nothing changes for v < 0
};

struct ScalarSource {
    const char* member;  // member of the format entry's "Video" (or capability) object, or null: none
    int element;         // element of an array member, or -1 for the member itself
    ReadRule rule;
};

// Where the limits of an item are read from.
enum class LimitSource {
    None,
    Document,      // the format entry itself
    Capabilities,  // the channel's capabilities, fetched for each query
};

// The item object's members (parent, value, limits) are those of the item's
// catalogue row.
struct ScalarVideoItem {
    ScalarVideo id;
    const ItemDescriptor* item;  // the item's row of the catalogue
    const char* array;           // "MainFormat" or "ExtraFormat"
    ScalarSource value;          // read into the value member
    const char* flag;            // "ab" flag written with the value, or null
    LimitSource limits;
    ScalarSource min;         // read into the minimum member
    ScalarSource max;         // read into the maximum member
    const char* writeMember;  // document member that a writer sets
    WriteRule writeRule;
};

const ScalarVideoItem& ScalarVideoItemOf(ScalarVideo id);

// The row of the item that follows `row` in the catalogue (the I-frame
// interval of a frame rate), which its writer sets too; null when none does.
const ScalarVideoItem* ScalarVideoFollowerOf(const ScalarVideoItem& row);

}  // namespace configdevice

#endif
