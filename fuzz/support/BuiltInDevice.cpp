#include "BuiltInDevice.h"

#include "FakeSdk.h"
#include "SimDevice.h"

namespace fuzzsupport {

const std::vector<ChannelDocuments>& BuiltInDocuments() {
    static const std::vector<ChannelDocuments> documents = [] {
        std::vector<ChannelDocuments> list;
        const Json::Value profile = simdevice::CSimDevice::BuiltInProfile();
        for (const Json::Value& c : profile["channels"]) list.push_back({c["channel"].asInt(), c["table"], c["caps"]});
        return list;
    }();
    return documents;
}

std::string CompactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

std::string ConfigReplyText(const Json::Value& table) {
    Json::Value reply;
    reply["id"] = 1;
    reply["params"]["table"] = table;
    reply["result"] = true;
    return CompactJson(reply);
}

std::string CapsReplyText(const Json::Value& caps) {
    Json::Value reply;
    reply["id"] = 2;
    reply["params"]["caps"].append(caps);
    reply["result"] = true;
    return CompactJson(reply);
}

void UseBuiltInDevice() {
    CFakeDevice& device = FakeDevice();
    device.Reset();
    for (const ChannelDocuments& c : BuiltInDocuments()) {
        device.SetConfigReply(c.channel, ConfigReplyText(c.table));
        device.SetCapsReply(c.channel, CapsReplyText(c.caps));
    }
}

}  // namespace fuzzsupport
