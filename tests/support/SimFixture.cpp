#include "SimFixture.h"

#include "common/JsonText.h"

#include <memory>
#include <stdexcept>

namespace testsupport {

Json::Value ParseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        throw std::invalid_argument("test JSON does not parse: " + errors + "\n" + text);
    return value;
}

std::string Compact(const Json::Value& value) { return kxcommon::CompactJson(value); }

Json::Value OneChannelProfile(int channel, const Json::Value& table, const Json::Value& caps) {
    Json::Value profile;
    profile["channels"][0]["channel"] = channel;
    profile["channels"][0]["table"] = table;
    profile["channels"][0]["caps"] = caps;
    return profile;
}

void DeviceFixture::SetUp() { UseProfile(simdevice::CSimDevice::BuiltInProfile()); }

void DeviceFixture::TearDown() {
    if (handle != 0) SdkLogout(handle);
}

void DeviceFixture::UseProfile(const Json::Value& profile) {
    if (handle != 0) SdkLogout(handle);
    device = std::make_shared<simdevice::CSimDevice>(profile);
    faults = std::make_shared<simdevice::CFaultyDevice>(device);
    log = std::make_shared<simdevice::CLoggedDevice>(faults);
    handle = SdkLoginDevice(log);
}

void DeviceFixture::UseTable(const Json::Value& table, const Json::Value& caps) {
    UseProfile(OneChannelProfile(0, table, caps));
}

Json::Value DeviceFixture::Query(CKXConfigDevice& config, const std::string& name, const Call& call) {
    Json::Value item;
    EXPECT_TRUE(config.QueryConfig(call.channel, call.mainFormat, call.mainMode, call.videoStandard, 0,
                                   call.extraFormat, call.extraMode, 0, name, item));
    return item;
}

void DeviceFixture::Set(CKXConfigDevice& config, const std::string& name, const Json::Value& item, const Call& call) {
    EXPECT_TRUE(config.SetConfig(call.channel, call.mainFormat, call.videoStandard, call.extraFormat, call.allFormats,
                                 name, item));
}

std::vector<simdevice::LoggedRequest> DeviceFixture::Requests(const std::string& method) const {
    std::vector<simdevice::LoggedRequest> found;
    for (const auto& r : log->Log()) {
        if (r.method == method) found.push_back(r);
    }
    return found;
}

}  // namespace testsupport
