#include "ItemDispatch.h"

#include "EncodeConfigConvert.h"

namespace configdevice {

// Argument choices follow the item's stream: main-stream items take the
// main format index, "Sub1" items the extra one.
const QueryRow g_queryItems[] = {
    {"Sub1Ability", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QuerySub1Ability(a.item); }},
    {"Sub1VideoEnable",
     [](CEncodeConfigConvert& w, const QueryCall& a) {
         return w.QuerySub1VideoEnable(a.nChannel, a.nExtraFormat, a.item);
     }},
};
const std::size_t g_queryItemCount = sizeof(g_queryItems) / sizeof(g_queryItems[0]);

const SetRow g_setItems[] = {
    {"Sub1VideoEnable",
     [](CEncodeConfigConvert& w, const SetCall& a) {
         return w.SetSub1VideoEnable(a.nChannel, a.nExtraFormat, a.item);
     }},
};
const std::size_t g_setItemCount = sizeof(g_setItems) / sizeof(g_setItems[0]);

bool DispatchQuery(CEncodeConfigConvert& worker, const std::string& name, const QueryCall& args) {
    for (std::size_t i = 0; i < g_queryItemCount; ++i) {
        if (name == g_queryItems[i].name) {
            g_queryItems[i].call(worker, args);
            return true;
        }
    }
    return false;
}

bool DispatchSet(CEncodeConfigConvert& worker, const std::string& name, const SetCall& args) {
    for (std::size_t i = 0; i < g_setItemCount; ++i) {
        if (name == g_setItems[i].name) {
            g_setItems[i].call(worker, args);
            return true;
        }
    }
    return false;
}

}  // namespace configdevice
