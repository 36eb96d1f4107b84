/*
 * Drives the exported configuration calls over the library's own lists of query and set items, so
 * the benchmark follows those lists without naming items itself. WrittenItems reads every query
 * item once to get realistic input for the writers, and CallEveryItem then uses that input for
 * full rounds of calls.
 */
#include "DeviceCalls.h"

#include <vector>

#include "device/ItemDispatch.h"

using configdevice::g_queryItemCount;
using configdevice::g_queryItems;
using configdevice::g_setItemCount;
using configdevice::g_setItems;

namespace bench {
namespace {

std::vector<std::string> QueryNames() {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < g_queryItemCount; ++i) names.push_back(g_queryItems[i].name);
    return names;
}

}  // namespace

std::map<std::string, Json::Value> WrittenItems(long loginID) {
    CKXConfigDevice device(loginID);
    std::map<std::string, Json::Value> read;
    // What readers return beside their own item (the sampling frequencies
    // come with the audio compressions), all together.
    Json::Value besides(Json::objectValue);
    for (std::size_t i = 0; i < g_queryItemCount; ++i) {
        Json::Value item;
        QueryItem(device, g_queryItems[i].name, item);
        read[g_queryItems[i].name] = item;
        // An object with several members adds all of them, its own item included; a member seen
        // again replaces the earlier value.
        if (item.size() > 1)
            for (const std::string& member : item.getMemberNames()) besides[member] = item[member];
    }
    std::map<std::string, Json::Value> written;
    for (std::size_t i = 0; i < g_setItemCount; ++i) {
        auto it = read.find(g_setItems[i].name);
        written[g_setItems[i].name] = it != read.end() ? it->second : besides;
    }
    return written;
}

void CallEveryItem(CKXConfigDevice& device, const std::map<std::string, Json::Value>& written) {
    // Built on the first call only, so later rounds do not allocate the list again.
    static const std::vector<std::string> names(QueryNames());
    Json::Value item;
    for (const std::string& name : names) QueryItem(device, name, item);
    // Writers run in the map's name order, not in the order of g_setItems.
    for (const auto& entry : written) SetItem(device, entry.first, entry.second);
}

std::size_t CallsPerRound() { return g_queryItemCount + g_setItemCount; }

}  // namespace bench
