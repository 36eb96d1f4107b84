#include "NetworkDevice.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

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

namespace {

std::size_t Append(char* data, std::size_t size, std::size_t count, void* text) {
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

}  // namespace

// Through libcurl, which the Windows build has as well.
void ServedDevice::Control(const std::string& method, const std::string& body) {
    CURL* curl = curl_easy_init();
    ASSERT_NE(curl, nullptr);
    const std::string url = "http://127.0.0.1:" + std::to_string(Port()) + "/control/faults";
    curl_slist* headers = curl_slist_append(nullptr, ("X-Control-Token: " + m_process.Token()).c_str());
    headers = curl_slist_append(headers, "Content-Type: text/plain");
    std::string reply;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(kControlTimeoutSeconds));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    if (method == "DELETE")
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE");
    else
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK)
        ADD_FAILURE() << "control " << method << " " << body << ": no answer (" << curl_easy_strerror(result) << ")";
    else if (status != 200)
        ADD_FAILURE() << "control " << method << " " << body << ": " << status << " " << reply;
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
