#include "device/DeviceInfo.h"

#include "device/ProfileCapture.h"

namespace kxconfig {

namespace {

int Entries(const Json::Value& table, const char* stream) {
    const Json::Value& entries = table.isObject() ? table[stream] : Json::Value::nullSingleton();
    return entries.isArray() ? static_cast<int>(entries.size()) : 0;
}

}  // namespace

InfoResult ReadDeviceInfo(long loginHandle, const std::string& model) {
    const CapturedProfile captured = CaptureProfile(loginHandle, model);
    InfoResult info;
    info.model = model;
    for (const Json::Value& channel : captured.profile["channels"]) {
        const Json::Value& table = channel["table"];
        info.channels.push_back(InfoResult::Channel{channel["channel"].asInt(), Entries(table, "MainFormat"),
                                                    Entries(table, "ExtraFormat")});
    }
    return info;
}

}  // namespace kxconfig
