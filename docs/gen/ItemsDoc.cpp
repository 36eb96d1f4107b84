// Prints the item reference, docs/items.md, to standard output. Fails when
// the reference's item list and the library's dispatch tables disagree, so
// that a new or renamed item cannot go undocumented.
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

#include "device/ItemDispatch.h"
#include "ItemReference.h"
#include "MarkdownReference.h"

namespace {

// Every name of the dispatch tables has an entry whose arguments say it is
// readable or writable, and the other way round.
bool TablesAgree() {
    using namespace configdevice;
    using itemsdoc::FindItem;
    bool agree = true;
    for (std::size_t i = 0; i < g_queryItemCount; ++i) {
        const itemsdoc::ItemEntry* entry = FindItem(g_queryItems[i].name);
        if (entry == nullptr || entry->queryArgs.empty()) {
            std::cerr << "QueryConfig item without reference: " << g_queryItems[i].name << "\n";
            agree = false;
        }
    }
    for (std::size_t i = 0; i < g_setItemCount; ++i) {
        const itemsdoc::ItemEntry* entry = FindItem(g_setItems[i].name);
        if (entry == nullptr || entry->setArgs.empty()) {
            std::cerr << "SetConfig item without reference: " << g_setItems[i].name << "\n";
            agree = false;
        }
    }
    for (const itemsdoc::ItemEntry& entry : itemsdoc::g_items) {
        const std::string name = entry.name;
        bool queried = false;
        bool set = false;
        for (std::size_t i = 0; i < g_queryItemCount; ++i) queried = queried || name == g_queryItems[i].name;
        for (std::size_t i = 0; i < g_setItemCount; ++i) set = set || name == g_setItems[i].name;
        if (queried != !entry.queryArgs.empty() || set != !entry.setArgs.empty()) {
            std::cerr << "reference of " << name << " does not match the dispatch tables\n";
            agree = false;
        }
    }
    return agree;
}

}  // namespace

int main() {
    if (!TablesAgree()) return 1;
    try {
        // Written only when complete, so a failure leaves no half reference.
        std::ostringstream text;
        itemsdoc::WriteReference(text);
        std::string markdown = text.str();
        while (markdown.size() > 1 && markdown[markdown.size() - 2] == '\n') markdown.pop_back();
        std::cout << markdown;
    } catch (const std::exception& e) {
        std::cerr << "itemsdoc: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
