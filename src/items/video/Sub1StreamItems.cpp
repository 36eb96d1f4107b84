// "Sub1Ability" and "Sub1VideoEnable": the extra stream's ability flag and
// whether its video is switched on.
#include "worker/EncodeConfigConvert.h"

using configdevice::FormatEntry;
using configdevice::WritableFormatEntry;

bool CEncodeConfigConvert::QuerySub1Ability(Json::Value& item) {
    // The extra stream is always available. The caller's other members stay;
    // an item that is not an object has none to keep.
    if (!item.isObject()) item = Json::Value(Json::objectValue);
    if (!item["Sub1Ability"].isObject()) item["Sub1Ability"] = Json::Value(Json::objectValue);
    item["Sub1Ability"]["ability"] = 1;
    return true;
}

bool CEncodeConfigConvert::QuerySub1VideoEnable(int nChannel, int nFormat, Json::Value& item) {
    return ReadConfig(nChannel, Source::Cache, item, [&](const Json::Value& doc) {
        const bool bEnable = FormatEntry(doc, "ExtraFormat", nFormat)["VideoEnable"].asBool();
        item["Sub1Stream"]["bVideoEnable"] = bEnable;
        return true;
    });
}

bool CEncodeConfigConvert::SetSub1VideoEnable(int nChannel, int nFormat, const Json::Value& item) {
    return EditCachedDocument(nChannel, [&](Json::Value& doc) {
        Json::Value* pEntry = WritableFormatEntry(doc, "ExtraFormat", nFormat);
        if (pEntry == nullptr) return false;
        const bool bEnable = item["Sub1Stream"]["bVideoEnable"].asBool();
        (*pEntry)["VideoEnable"] = bEnable;
        return true;
    });
}
