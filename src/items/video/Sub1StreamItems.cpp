// "Sub1Ability" and "Sub1VideoEnable": the extra stream's ability flag and
// whether its video is switched on.
#include "ConfigDeviceItems.h"
#include "worker/EncodeConfigConvert.h"

using configdevice::FindItemDescriptor;
using configdevice::FormatEntry;
using configdevice::ItemDescriptor;
using configdevice::WritableFormatEntry;

namespace {

constexpr const ItemDescriptor& kAbility = *FindItemDescriptor("Sub1Ability");
constexpr const ItemDescriptor& kVideoEnable = *FindItemDescriptor("Sub1VideoEnable");

}  // namespace

bool CEncodeConfigConvert::QuerySub1Ability(Json::Value& item) {
    // The extra stream is always available. The caller's other members stay;
    // an item that is not an object has none to keep.
    if (!item.isObject()) item = Json::Value(Json::objectValue);
    Json::Value& parent = item[kAbility.parent];
    if (!parent.isObject()) parent = Json::Value(Json::objectValue);
    parent[kAbility.valueMember] = 1;
    return true;
}

bool CEncodeConfigConvert::QuerySub1VideoEnable(int nChannel, int nFormat, Json::Value& item) {
    return ReadConfig(nChannel, Source::Cache, item, [&](const Json::Value& doc) {
        const bool bEnable = FormatEntry(doc, "ExtraFormat", nFormat)["VideoEnable"].asBool();
        item[kVideoEnable.parent][kVideoEnable.valueMember] = bEnable;
        return true;
    });
}

bool CEncodeConfigConvert::SetSub1VideoEnable(int nChannel, int nFormat, const Json::Value& item) {
    return EditCachedDocument(nChannel, [&](Json::Value& doc) {
        Json::Value* pEntry = WritableFormatEntry(doc, "ExtraFormat", nFormat);
        if (pEntry == nullptr) return false;
        const bool bEnable = item[kVideoEnable.parent][kVideoEnable.valueMember].asBool();
        (*pEntry)["VideoEnable"] = bEnable;
        return true;
    });
}
