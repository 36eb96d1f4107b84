// Shared test support: a simulated device behind a fault wrapper and a
// request log, logged in through the stand-in SDK, and small JSON helpers.
#ifndef TESTS_SUPPORT_SIMFIXTURE_H
#define TESTS_SUPPORT_SIMFIXTURE_H

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <json/json.h>

#include "ConfigDevice.h"
#include "DeviceNetSdkSim.h"
#include "SimDevice.h"

namespace testsupport {

Json::Value ParseJson(const std::string& text);
std::string Compact(const Json::Value& value);

// A device profile with one channel holding `table` and `caps`.
Json::Value OneChannelProfile(int channel, const Json::Value& table,
                              const Json::Value& caps = Json::Value(Json::objectValue));

// Arguments of a QueryConfig or SetConfig call, with the defaults a test
// usually wants.
struct Call {
    int channel = 0;
    int mainFormat = 0;
    int extraFormat = 0;
    int videoStandard = 0;
    int allFormats = 0;
    std::string mainMode = "H.264";
    std::string extraMode = "H.264";
};

class DeviceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the device by one built from `profile`.
    void UseProfile(const Json::Value& profile);
    // Replaces the device by a one-channel device (channel 0).
    void UseTable(const Json::Value& table, const Json::Value& caps = Json::Value(Json::objectValue));

    Json::Value Query(CKXConfigDevice& config, const std::string& name, const Call& call = Call());
    void Set(CKXConfigDevice& config, const std::string& name, const Json::Value& item, const Call& call = Call());
    // The requests of one method that the device received.
    std::vector<simdevice::LoggedRequest> Requests(const std::string& method) const;

    // The login leads to `log`, which passes every request to `faults`,
    // which passes what it does not fault to the model `device`: the log
    // sees faulted calls too.
    std::shared_ptr<simdevice::CSimDevice> device;
    std::shared_ptr<simdevice::CFaultyDevice> faults;
    std::shared_ptr<simdevice::CLoggedDevice> log;
    long handle = 0;
};

}  // namespace testsupport

#endif
