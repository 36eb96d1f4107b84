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
    {"Frame", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QueryFrame(a.nChannel, a.nMainFormat, a.item); }},
    {"BitRate", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QueryBitRate(a.nChannel, a.nMainFormat, a.item); }},
    {"BitRateControl", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QueryBitRateControl(a.nChannel, a.nMainFormat, a.item); }},
    {"ImageQuality", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QueryImageQuality(a.nChannel, a.nMainFormat, a.item); }},
    {"GOP", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QueryGOP(a.nChannel, a.nMainFormat, a.item); }},
    {"SVCTLayer", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QuerySVCTLayer(a.nChannel, a.nMainFormat, a.item); }},
    {"Sub1Frame", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QuerySub1Frame(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1BitRate", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QuerySub1BitRate(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1BitRateControl", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QuerySub1BitRateControl(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1ImageQuality", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QuerySub1ImageQuality(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1GOP", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QuerySub1GOP(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1SVCTLayer", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QuerySub1SVCTLayer(a.nChannel, a.nExtraFormat, a.item); }},
};
const std::size_t g_queryItemCount = sizeof(g_queryItems) / sizeof(g_queryItems[0]);

const SetRow g_setItems[] = {
    {"Sub1VideoEnable",
     [](CEncodeConfigConvert& w, const SetCall& a) {
         return w.SetSub1VideoEnable(a.nChannel, a.nExtraFormat, a.item);
     }},
    {"Frame", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetFrame(a.nChannel, a.nMainFormat, a.item); }},
    {"BitRate", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetBitRate(a.nChannel, a.nMainFormat, a.item); }},
    {"BitRateControl", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetBitRateControl(a.nChannel, a.nMainFormat, a.item); }},
    {"ImageQuality", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetImageQuality(a.nChannel, a.nMainFormat, a.item); }},
    {"GOP", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetGOP(a.nChannel, a.nMainFormat, a.item); }},
    {"SVCTLayer", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetSVCTLayer(a.nChannel, a.nMainFormat, a.item); }},
    {"Sub1Frame", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetSub1Frame(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1BitRate", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetSub1BitRate(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1BitRateControl", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetSub1BitRateControl(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1ImageQuality", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetSub1ImageQuality(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1GOP", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetSub1GOP(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1SVCTLayer", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetSub1SVCTLayer(a.nChannel, a.nExtraFormat, a.item); }},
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
