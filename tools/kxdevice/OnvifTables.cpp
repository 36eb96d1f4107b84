#include "OnvifTables.h"

#include "OnvifSoap.h"
#include "common/JsonText.h"

namespace kxdevice {

namespace {

const char* const kGetConfig = "configManager.getConfig";
const char* const kGetCaps = "encode.getConfigCaps";
const char* const kSetConfig = "configManager.setConfig";

// The device's refusal of a call as the SOAP fault an ONVIF client reads.
SoapFault FaultOf(const simdevice::Reply& reply, const std::string& method) {
    using simdevice::Status;
    const std::string words = reply.refusal.empty() ? method + " failed" : reply.refusal;
    switch (reply.status) {
        case Status::Conflict: return ConfigModify(words);
        case Status::Refused:
        case Status::BadRequest: return method == kSetConfig ? ConfigModify(words) : DeviceFailed(words);
        case Status::BadChannel:
            return InvalidArg("no such video source", method == kSetConfig ? "ter:NoConfig" : "ter:NoSource");
        case Status::UnknownMethod: return ActionNotSupported("the device does not support " + method);
        default: return DeviceFailed(words);
    }
}

}  // namespace

OnvifTables::OnvifTables(simdevice::IDevice& device, std::vector<int> channels, std::function<void()> onCommit)
    : m_device(device), m_channels(std::move(channels)), m_onCommit(std::move(onCommit)) {}

Json::Value OnvifTables::Table(int channel) { return Call(kGetConfig, channel, nullptr, "table"); }

Json::Value OnvifTables::Caps(int channel) {
    const Json::Value caps = Call(kGetCaps, channel, nullptr, "caps");
    return caps.isArray() && !caps.empty() ? caps[0] : Json::Value(Json::objectValue);
}

void OnvifTables::Write(int channel, const Json::Value& table) { Call(kSetConfig, channel, &table, nullptr); }

Json::Value OnvifTables::Call(const std::string& method, int channel, const Json::Value* table, const char* member) {
    if (channel < 0 || channel >= ChannelCount()) throw SoapError(InvalidArg("no such video source", "ter:NoSource"));
    Json::Value request;
    request["id"] = 1;
    request["method"] = method;
    request["params"]["channel"] = m_channels[static_cast<std::size_t>(channel)];
    request["params"]["name"] = "Encode";
    if (table != nullptr) request["params"]["table"] = *table;
    const Json::Value params = Send(request, method, table != nullptr);
    return member == nullptr ? Json::Value() : params[member];
}

void OnvifTables::Probe() {
    Json::Value request;
    request["id"] = 1;
    request["method"] = "system.listMethod";
    request["params"]["name"] = kGetConfig;
    Send(request, "system.listMethod", false);
}

Json::Value OnvifTables::Send(const Json::Value& request, const std::string& method, bool write) {
    ++m_calls;
    simdevice::Request call;
    call.text = kxcommon::CompactJson(request);
    const simdevice::Reply reply = m_device.Answer(call);
    m_delayMs += reply.delayMs;
    m_carried.insert(m_carried.end(), reply.carried.begin(), reply.carried.end());
    if (!reply.faultNote.empty()) m_notes += (m_notes.empty() ? "" : ",") + reply.faultNote;
    if (reply.status == simdevice::Status::Unanswered) throw DeviceUnanswered();
    if (reply.faultNote == "replaced") throw DeviceReplaced(reply.text);
    if (reply.status != simdevice::Status::Ok) throw SoapError(FaultOf(reply, method));
    Json::Value parsed;
    if (!kxcommon::ReadJsonObject(reply.text, parsed)) throw SoapError(DeviceFailed(method + " gave no JSON reply"));
    if (write && reply.faultNote.empty() && m_onCommit) m_onCommit();
    return parsed["params"];
}

}  // namespace kxdevice
