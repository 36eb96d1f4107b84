#include "ItemExamples.h"

#include <stdexcept>

#include "ConfigDevice.h"
#include "DeviceNetSdk.h"
#include "DeviceNetSdkSim.h"

namespace itemsdoc {

namespace {

// One login to a new built-in device, ended when the object goes.
class BuiltInLogin {
public:
    BuiltInLogin() : m_handle(SdkLoginSimulated(nullptr)) {
        if (m_handle == 0)
            throw std::runtime_error("cannot log into the built-in device, SDK error " +
                                     std::to_string(SdkGetLastError()));
    }
    ~BuiltInLogin() { SdkLogout(m_handle); }
    BuiltInLogin(const BuiltInLogin&) = delete;
    BuiltInLogin& operator=(const BuiltInLogin&) = delete;

    long Handle() const { return m_handle; }

private:
    long m_handle;
};

Json::Value Query(CKXConfigDevice& device, const std::string& item, const ExampleCall& call) {
    Json::Value value;
    device.QueryConfig(call.channel, call.mainFormat, call.mainMode, call.videoStandard, 0, call.extraFormat,
                       call.extraMode, 0, item, value);
    return value;
}

std::vector<Json::Value> QueryAll(CKXConfigDevice& device, const std::vector<std::string>& items,
                                  const ExampleCall& call) {
    std::vector<Json::Value> values;
    for (const std::string& item : items) values.push_back(Query(device, item, call));
    return values;
}

}  // namespace

Json::Value QueryExample(const std::string& item, const ExampleCall& call) {
    BuiltInLogin login;
    CKXConfigDevice device(login.Handle());
    return Query(device, item, call);
}

WriteExample WriteAndReadBack(const std::string& item, const Json::Value& written,
                              const std::vector<std::string>& readBack, const ExampleCall& call) {
    BuiltInLogin login;
    WriteExample example;
    {
        // The queries also bring the channel into the cache, which a write needs.
        CKXConfigDevice device(login.Handle());
        example.before = QueryAll(device, readBack, call);
        device.SetConfig(call.channel, call.mainFormat, call.videoStandard, call.extraFormat, call.allFormats, item,
                         written);
        if (!device.CommitConfig()) throw std::runtime_error("the device refused the write of " + item);
    }
    CKXConfigDevice fresh(login.Handle());
    example.after = QueryAll(fresh, readBack, call);
    return example;
}

}  // namespace itemsdoc
