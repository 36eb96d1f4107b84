#include "BuiltInDevice.h"

#include "common/JsonText.h"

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

const std::vector<ChannelDocuments>& CameraDocuments(Camera camera) {
    static const std::vector<ChannelDocuments> compact = [] {
        std::vector<ChannelDocuments> list = BuiltInDocuments();
        for (ChannelDocuments& c : list) {
            for (const char* stream : {"MainFormat", "ExtraFormat"}) {
                c.table[stream].resize(1);
                c.caps[stream].resize(1);
            }
        }
        return list;
    }();
    return camera == Camera::Compact ? compact : BuiltInDocuments();
}

std::string CompactJson(const Json::Value& value) { return kxcommon::CompactJson(value); }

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

namespace {

struct Replies {
    int channel;
    std::string config;
    std::string caps;
};

std::vector<Replies> RepliesOf(Camera camera) {
    std::vector<Replies> list;
    for (const ChannelDocuments& c : CameraDocuments(camera))
        list.push_back({c.channel, ConfigReplyText(c.table), CapsReplyText(c.caps)});
    return list;
}

}  // namespace

void UseBuiltInDevice(Camera camera) {
    // The replies are written once: every run of a target starts here.
    static const std::vector<Replies> whole = RepliesOf(Camera::Whole);
    static const std::vector<Replies> compact = RepliesOf(Camera::Compact);
    CFakeDevice& device = FakeDevice();
    device.Reset();
    for (const Replies& r : camera == Camera::Compact ? compact : whole) {
        device.SetConfigReply(r.channel, r.config);
        device.SetCapsReply(r.channel, r.caps);
    }
}

}  // namespace fuzzsupport
