// The scalar video items of both streams, described once each: which
// document member a reader copies into which item member, which capability
// members add limits, and which item member a writer takes back.
#ifndef CONFIGDEVICE_ITEMS_VIDEO_SCALARVIDEOITEMS_H
#define CONFIGDEVICE_ITEMS_VIDEO_SCALARVIDEOITEMS_H

#include <cstddef>

namespace configdevice {

enum class ScalarVideo {
    Frame, Sub1Frame,
    BitRate, Sub1BitRate,
    BitRateControl, Sub1BitRateControl,
    ImageQuality, Sub1ImageQuality,
    GOP, Sub1GOP,
    SVCTLayer, Sub1SVCTLayer,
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
    FrameRate,    // "FPS" = v and "GOP" = 2 * v, v truncated toward zero
    Integer,      // member = v as it comes
    Control,      // "CBR" for 0, "VBR" otherwise
    NonNegative,  // member = v, nothing changes for v < 0
};

struct ScalarField {
    const char* source;  // member of the format entry's "Video" (or capability) object
    int element;         // element of an array member, or -1 for the member itself
    ReadRule rule;
    const char* target;  // member of the item's parent object
};

struct ScalarVideoItem {
    ScalarVideo id;
    const char* array;   // "MainFormat" or "ExtraFormat"
    const char* parent;  // parent member of the item object
    ScalarField fields[2];      // document members; unused slots have a null source
    const char* flag;           // "ab" flag written with the value, or null
    ScalarField capsFields[2];  // capability members; unused slots have a null source
    const char* writeChild;     // child of the parent member that a writer reads
    const char* writeMember;    // document member that a writer sets
    WriteRule writeRule;
};

const ScalarVideoItem& ScalarVideoItemOf(ScalarVideo id);

}  // namespace configdevice

#endif
