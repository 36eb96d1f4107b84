#include "NetworkDevice.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include "DeviceNetSdk.h"

namespace nettest {

const char* const kUser = "admin";

namespace {
// Control requests are answered at once; this only bounds a broken server.
const int kControlTimeoutSeconds = 5;
const int kTableTimeoutMs = 5000;
}  // namespace

namespace {

// The library's calls against a device that takes any write, as most
// devices do: one that counts its writes refuses the library's retry of a
// commit it took, which is kxconfig's to handle.
std::vector<std::string> WithoutRevisions(std::vector<std::string> args) {
    args.insert(args.begin(), "--no-revisions");
    return args;
}

}  // namespace

ServedDevice::ServedDevice(const std::vector<std::string>& args) : m_process(WithoutRevisions(args)) {}

void ServedDevice::Control(const std::string& method, const std::string& body) {
    httplib::Client client("127.0.0.1", Port());
    client.set_connection_timeout(kControlTimeoutSeconds);
    client.set_read_timeout(kControlTimeoutSeconds);
    const httplib::Headers headers{{"X-Control-Token", m_process.Token()}};
    const httplib::Result result = method == "DELETE" ? client.Delete("/control/faults", headers)
                                                      : client.Post("/control/faults", headers, body, "text/plain");
    if (!result)
        ADD_FAILURE() << "control " << method << " " << body << ": no answer";
    else if (result->status != 200)
        ADD_FAILURE() << "control " << method << " " << body << ": " << result->status << " " << result->body;
}

void ServedDevice::AddFault(const std::string& fault) { Control("POST", fault); }

void ServedDevice::ClearFaults() { Control("DELETE", ""); }

long ServedDevice::Login(int capTimeoutMs) const {
    const long handle = SdkLoginNetwork("127.0.0.1", Port(), kUser, kxtest::kPassword, capTimeoutMs);
    if (handle == 0) ADD_FAILURE() << "login refused with " << SdkGetLastError();
    return handle;
}

Login::~Login() {
    if (m_handle != 0) SdkLogout(m_handle);
}

Json::Value Query(CKXConfigDevice& config, const std::string& name, const Call& call) {
    Json::Value item;
    EXPECT_TRUE(config.QueryConfig(call.channel, call.mainFormat, call.mainMode, call.videoStandard, 0,
                                   call.extraFormat, call.extraMode, 0, name, item))
        << name;
    return item;
}

void Set(CKXConfigDevice& config, const std::string& name, const Json::Value& item, const Call& call) {
    EXPECT_TRUE(config.SetConfig(call.channel, call.mainFormat, call.videoStandard, call.extraFormat, call.allFormats,
                                 name, item))
        << name;
}

Json::Value DeviceTable(long handle, int channel) {
    Json::Value request;
    request["method"] = "configManager.getConfig";
    request["params"]["channel"] = channel;
    request["params"]["name"] = "Encode";
    const std::string text = testsupport::Compact(request);
    std::vector<char> reply(1 << 16);
    if (SdkTransmitJson(handle, text.c_str(), static_cast<int>(text.size()), reply.data(),
                        static_cast<int>(reply.size()), nullptr, kTableTimeoutMs) == 0)
        return Json::Value();
    return testsupport::ParseJson(reply.data())["params"]["table"];
}

void MarkLastError() { SdkLogout(0); }

}  // namespace nettest
