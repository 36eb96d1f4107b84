// kxconfig's view of the library's item catalogue (ConfigDeviceItems.h):
// its rows under the tool's names, found by a name in any letter case, and
// the words the tool prints for them.
#ifndef KXCONFIG_ITEMTABLE_H
#define KXCONFIG_ITEMTABLE_H

#include <string>
#include <vector>

#include "ConfigDeviceItems.h"

namespace kxconfig {

using ItemInfo = configdevice::ItemDescriptor;
using Direction = configdevice::ItemDirection;
using Stream = configdevice::ItemStream;
using ValueKind = configdevice::ItemKind;
using configdevice::CanQuery;
using configdevice::CanSet;

// Every item, in the order dump shows them and a restore sets them.
inline constexpr const auto& g_items = configdevice::g_itemCatalogue;

// The item named `name`, in any letter case, or null.
const ItemInfo* FindItem(const std::string& name);

// The items that a set of `info` changes with it (the interval of a frame
// rate).
std::vector<const ItemInfo*> FollowersOf(const ItemInfo& info);

// The item whose choices follow the value of `info` (the resolution of an
// encode mode), or null.
const ItemInfo* ChoicesFollowerOf(const ItemInfo& info);

// The item of `stream` (Main or Extra) that the choices of another follow:
// its encode mode, whose name the resolution readers take.
const ItemInfo& ModeItemOf(Stream stream);

// The audio-encode item of `stream` (Main or Extra), which carries the
// stream's sampling frequency in its frequencyMember.
const ItemInfo& FrequencyItemOf(Stream stream);

const char* DirectionName(Direction direction);
const char* StreamName(Stream stream);

}  // namespace kxconfig

#endif
