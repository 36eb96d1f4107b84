// The items kxconfig knows: for each, whether it can be queried, set or
// both, which stream it belongs to, and how its value sits in the item
// object that the library reads and writes.
#ifndef KXCONFIG_ITEMTABLE_H
#define KXCONFIG_ITEMTABLE_H

#include <cstddef>
#include <string>

namespace kxconfig {

enum class Direction { Query, Set, Both };
enum class Stream { Main, Extra, Both };

// How a value is carried inside the item object.
enum class ValueKind {
    Choice,     // choice list: parent.Select {key, value}, entries "0".."Size-1"
    Number,     // parent.child integer, with optional limits
    Control,    // parent.child 0 (CBR) or 1 (VBR)
    Flag,       // parent.child JSON boolean
    Ability,    // parent.child constant, query only
    Frequency   // "AudioSF": both streams' audio sampling frequency
};

struct ItemInfo {
    const char* name;
    Direction direction;
    Stream stream;
    ValueKind kind;
    const char* parent;     // parent member of the item object
    const char* child;      // value member inside the parent (not for Choice)
    const char* minMember;  // member holding the lowest allowed value, or null
    const char* maxMember;  // member holding the highest allowed value, or null
    int floor;              // lowest value accepted when the device names no minimum
    bool refetches;         // a query reloads the channel and drops its edits
    bool sizeText;          // Choice: a size such as 1920x1088 may stand for a choice
};

// The audio-compression item of each stream and the frequency member it
// carries beside its choice list; "AudioSF" writes both frequencies.
struct AudioFrequency {
    const char* encodeItem;
    const char* member;
};
extern const AudioFrequency g_audioFrequencies[2];  // the main stream's, then the extra stream's

extern const ItemInfo g_items[];
extern const std::size_t g_itemCount;

// The item named `name`, in any letter case, or null.
const ItemInfo* FindItem(const std::string& name);

bool CanQuery(const ItemInfo& info);
bool CanSet(const ItemInfo& info);
const char* DirectionName(Direction direction);
const char* StreamName(Stream stream);

}  // namespace kxconfig

#endif
