// What the reference says about each item beyond the catalogue
// (ConfigDeviceItems.h) and what the device shows: a one-line summary and
// the item object of an example write; and how it shows the catalogue's
// facts: the argument positions an item uses, and the items whose query
// shows a write.
#ifndef CONFIGDEVICE_DOCS_ITEMREFERENCE_H
#define CONFIGDEVICE_DOCS_ITEMREFERENCE_H

#include <string>
#include <vector>

#include "ConfigDeviceItems.h"

namespace itemsdoc {

struct ItemEntry {
    const char* name;
    const char* summary;
    const char* writeExample;  // item object of an example write (JSON), or nullptr
};

// One entry for each item of the catalogue, in the order of the reference.
extern const std::vector<ItemEntry> g_items;

// Parameter name of a QueryConfig or SetConfig argument position, as the
// public header names it.
const char* QueryArgName(int position);
const char* SetArgName(int position);

// The QueryConfig (SetConfig) argument positions that `item` uses, the
// item object's last; empty when the call does not take the item.
std::vector<int> QueryPositions(const configdevice::ItemDescriptor& item);
std::vector<int> SetPositions(const configdevice::ItemDescriptor& item);

// The items whose query shows a write of `item`: the item and the items
// that follow it, or for the sampling frequencies the audio-encode items
// that carry them.
std::vector<std::string> ReadBackItems(const configdevice::ItemDescriptor& item);

// The entry of an item name, or nullptr.
const ItemEntry* FindItem(const std::string& name);

}  // namespace itemsdoc

#endif
