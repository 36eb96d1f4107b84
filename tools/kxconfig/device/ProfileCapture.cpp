#include "device/ProfileCapture.h"

#include <memory>
#include <vector>

#include "DeviceNetSdk.h"
#include "core/Errors.h"
#include "core/SdkFailure.h"
#include "common/JsonText.h"

namespace kxconfig {

const int kMaxCapturedChannels = 64;

namespace {

const char* const kGetConfig = "configManager.getConfig";
const char* const kSetConfig = "configManager.setConfig";
const char* const kGetCaps = "encode.getConfigCaps";

// The library's own time-outs for the same requests.
const int kSupportTimeoutMs = 10000;
const int kFetchTimeoutMs = 3000;
const int kCapsTimeoutMs = 5000;

// Far above any table or capability document; a device may hold more than
// the library's own buffers take, and the capture should show it.
const std::size_t kReplySize = 1024 * 1024;

DeviceError Failed(const std::string& doing, int sdkError) {
    return DeviceError("cannot capture the device: " + doing + ": " + SdkErrorText(sdkError), sdkError, doing);
}

class Capture {
public:
    explicit Capture(long loginHandle) : m_login(loginHandle), m_buffer(kReplySize) {}

    bool Supported(const char* method) {
        int supported = 0;
        if (SdkIsMethodSupported(m_login, method, &supported, kSupportTimeoutMs) == 0) {
            throw Failed(std::string("asking whether it supports ") + method, SdkGetLastError());
        }
        return supported != 0;
    }

    // Sends `request` and parses the reply into `reply`. Returns 0, or the
    // SDK's code of the failed call.
    int Transmit(const Json::Value& request, int timeoutMs, const std::string& doing, Json::Value& reply) {
        const std::string text = kxcommon::CompactJson(request);
        if (SdkTransmitJson(m_login, text.c_str(), static_cast<int>(text.size()), m_buffer.data(),
                            static_cast<int>(m_buffer.size()), nullptr, timeoutMs) == 0) {
            return SdkGetLastError();
        }
        if (!kxcommon::ReadJsonObject(m_buffer.data(), reply)) {
            throw DeviceError("cannot capture the device: " + doing + ": the reply is not a JSON object");
        }
        return 0;
    }

    // The channel's table, or false when the device has no such channel.
    bool Table(int channel, Json::Value& table) {
        Json::Value request;
        request["method"] = kGetConfig;
        request["params"]["channel"] = channel;
        request["params"]["name"] = "Encode";
        request["params"]["onlyLocal"] = true;
        const std::string doing = "reading the table of channel " + std::to_string(channel);
        Json::Value reply;
        const int code = Transmit(request, kFetchTimeoutMs, doing, reply);
        // Over the network the SDK reports every error reply alike, a
        // missing channel among them.
        if (code == SDK_ERR_BAD_CHANNEL || code == SDK_ERR_DEVICE_ERROR) return false;
        if (code != 0) throw Failed(doing, code);
        const Json::Value& params = reply["params"];
        if (!params.isObject() || !params["table"].isObject()) {
            throw DeviceError("cannot capture the device: " + doing + ": the reply has no params.table object");
        }
        table = params["table"];
        return true;
    }

    // Asked as the library asks: for the main stream, with the table.
    Json::Value Caps(int channel, const Json::Value& table) {
        Json::Value request;
        request["method"] = kGetCaps;
        request["params"]["channel"] = channel;
        request["params"]["stream"] = "Main";
        request["params"]["config"][0] = table;
        const std::string doing = "reading the capabilities of channel " + std::to_string(channel);
        Json::Value reply;
        const int code = Transmit(request, kCapsTimeoutMs, doing, reply);
        if (code != 0) throw Failed(doing, code);
        const Json::Value& caps = reply["params"].isObject() ? reply["params"]["caps"] : Json::Value::nullSingleton();
        if (!caps.isArray() || caps.empty()) {
            throw DeviceError("cannot capture the device: " + doing + ": the reply has no params.caps array");
        }
        return caps[0];
    }

private:
    long m_login;
    std::vector<char> m_buffer;
};

}  // namespace

CapturedProfile CaptureProfile(long loginHandle, const std::string& model) {
    Capture capture(loginHandle);
    CapturedProfile captured;
    Json::Value& profile = captured.profile;
    profile["model"] = model;
    profile["methods"] = Json::Value(Json::arrayValue);
    if (!capture.Supported(kGetConfig)) {
        throw DeviceError(std::string("cannot capture the device: it does not support ") + kGetConfig);
    }
    profile["methods"].append(kGetConfig);
    if (capture.Supported(kSetConfig)) profile["methods"].append(kSetConfig);
    const bool hasCaps = capture.Supported(kGetCaps);
    if (hasCaps) profile["methods"].append(kGetCaps);
    profile["channels"] = Json::Value(Json::arrayValue);
    for (int channel = 0; channel < kMaxCapturedChannels; ++channel) {
        Json::Value table;
        if (!capture.Table(channel, table)) {
            if (captured.channels.empty()) continue;
            break;
        }
        Json::Value entry;
        entry["channel"] = channel;
        entry["table"] = table;
        // A device that does not answer the capability request has none to
        // record, and the profile format lets a channel go without.
        if (hasCaps) entry["caps"] = capture.Caps(channel, table);
        profile["channels"].append(entry);
        captured.channels.push_back(channel);
    }
    if (captured.channels.empty()) {
        throw DeviceError("cannot capture the device: it has none of the channels 0 to " +
                          std::to_string(kMaxCapturedChannels - 1));
    }
    return captured;
}

}  // namespace kxconfig
