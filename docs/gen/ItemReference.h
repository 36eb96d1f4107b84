// What the reference says about each item beyond what the device shows:
// which call arguments the item uses, a one-line summary, and the item
// object of an example write with the items that show its effect.
#ifndef CONFIGDEVICE_DOCS_ITEMREFERENCE_H
#define CONFIGDEVICE_DOCS_ITEMREFERENCE_H

#include <cstddef>
#include <string>
#include <vector>

namespace itemsdoc {

struct ItemEntry {
    const char* name;
    const char* summary;
    std::vector<int> queryArgs;  // QueryConfig argument positions; empty: not readable
    std::vector<int> setArgs;    // SetConfig argument positions; empty: not writable
    const char* writeExample;    // item object of an example write (JSON), or nullptr
    std::vector<std::string> readBack;  // items whose query shows the write
};

extern const std::vector<ItemEntry> g_items;

// Parameter name of a QueryConfig or SetConfig argument position, as the
// public header names it.
const char* QueryArgName(int position);
const char* SetArgName(int position);

// The entry of an item name, or nullptr.
const ItemEntry* FindItem(const std::string& name);

}  // namespace itemsdoc

#endif
