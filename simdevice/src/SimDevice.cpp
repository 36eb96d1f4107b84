#include "SimDevice.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "DeviceNetSdk.h"

namespace simdevice {
namespace {

const char* const kGetConfig = "configManager.getConfig";
const char* const kSetConfig = "configManager.setConfig";
const char* const kGetCaps = "encode.getConfigCaps";

std::string Compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

bool ParseJson(const char* begin, const char* end, Json::Value& out, std::string* errors) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    return reader->parse(begin, end, &out, errors);
}

// Copies `written` keeping only the members that `known` has, at every level
// of objects; arrays are matched element by element.
Json::Value KeepKnown(const Json::Value& written, const Json::Value& known) {
    if (written.isObject() && known.isObject()) {
        Json::Value kept(Json::objectValue);
        for (const auto& name : written.getMemberNames()) {
            if (known.isMember(name)) kept[name] = KeepKnown(written[name], known[name]);
        }
        return kept;
    }
    if (written.isArray() && known.isArray()) {
        Json::Value kept(Json::arrayValue);
        for (Json::ArrayIndex i = 0; i < written.size(); ++i) {
            kept.append(i < known.size() ? KeepKnown(written[i], known[i]) : written[i]);
        }
        return kept;
    }
    return written;
}

// Looks members up through const access, so that only numbers that are
// there change and nothing is added to the written table.
void Clamp(Json::Value& video, const char* member, const Json::Value& low, const Json::Value& high) {
    const Json::Value& current = static_cast<const Json::Value&>(video)[member];
    if (!current.isNumeric()) return;
    const double v = current.asDouble();
    if (low.isNumeric() && v < low.asDouble()) video[member] = low;
    if (high.isNumeric() && high.asDouble() > 0 && v > high.asDouble()) video[member] = high;
}

}  // namespace

CSimDevice::CSimDevice(const Json::Value& profile) {
    if (!profile.isObject()) throw std::invalid_argument("device profile is not a JSON object");
    const Json::Value& channels = profile["channels"];
    if (!channels.isArray() || channels.empty())
        throw std::invalid_argument("device profile has no \"channels\" array");
    for (const Json::Value& c : channels) {
        if (!c.isObject() || !c["channel"].isInt() || !c["table"].isObject())
            throw std::invalid_argument("each channel needs an integer \"channel\" and an object \"table\"");
        Channel channel;
        channel.table = c["table"];
        channel.caps = c.isMember("caps") ? c["caps"] : Json::Value(Json::objectValue);
        m_channels[c["channel"].asInt()] = channel;
    }
    m_model = profile["model"].isString() ? profile["model"].asString() : std::string("simulated device");
    const Json::Value& methods = profile["methods"];
    if (methods.isArray()) {
        m_supported[kGetConfig] = m_supported[kSetConfig] = m_supported[kGetCaps] = false;
        for (const Json::Value& m : methods) {
            if (m.isString()) m_supported[m.asString()] = true;
        }
    } else {
        m_supported[kGetConfig] = m_supported[kSetConfig] = m_supported[kGetCaps] = true;
    }
    const Json::Value& behaviour = profile["behaviour"];
    if (behaviour.isObject()) {
        m_behaviour.adaptOutOfRange = behaviour["adaptOutOfRange"].isBool() && behaviour["adaptOutOfRange"].asBool();
        m_behaviour.ignoreUnknownMembers =
            behaviour["ignoreUnknownMembers"].isBool() && behaviour["ignoreUnknownMembers"].asBool();
    }
}

Json::Value CSimDevice::BuiltInProfile() { return ParseProfile(BuiltInProfileText()); }

Json::Value CSimDevice::ParseProfile(const std::string& text) {
    Json::Value profile;
    std::string errors;
    if (!ParseJson(text.data(), text.data() + text.size(), profile, &errors))
        throw std::invalid_argument("device profile is not valid JSON: " + errors);
    return profile;
}

int CSimDevice::Transmit(long loginHandle, const char* request, int requestLength, char* reply, int replySize,
                         int timeoutMs) {
    if (request == nullptr || requestLength < 0 || reply == nullptr || replySize <= 0)
        return SDK_ERR_INVALID_ARGUMENT;
    std::lock_guard<std::mutex> lock(m_mutex);
    LoggedRequest logged;
    logged.timeoutMs = timeoutMs;
    logged.replySize = replySize;
    logged.loginHandle = loginHandle;
    Json::Value parsed;
    bool ok = ParseJson(request, request + requestLength, parsed, nullptr) && parsed.isObject() &&
              parsed["method"].isString();
    if (ok) {
        logged.method = parsed["method"].asString();
        logged.request = parsed;
    }
    m_log.push_back(logged);
    if (!ok) return SDK_ERR_BAD_REQUEST;

    std::string replyText;
    int error = TakeFault(logged.method, timeoutMs, replyText);
    if (error != 0) return error;
    if (replyText.empty()) {
        error = Answer(parsed, replyText);
        if (error != 0) return error;
    }
    if (replyText.size() + 1 > static_cast<std::size_t>(replySize)) return SDK_ERR_REPLY_TOO_LARGE;
    std::memcpy(reply, replyText.c_str(), replyText.size() + 1);
    return 0;
}

int CSimDevice::IsMethodSupported(long loginHandle, const std::string& method, int timeoutMs, bool& supported) {
    std::lock_guard<std::mutex> lock(m_mutex);
    LoggedRequest logged;
    logged.method = "system.listMethod";
    logged.request["method"] = "system.listMethod";
    logged.request["params"]["name"] = method;
    logged.timeoutMs = timeoutMs;
    logged.loginHandle = loginHandle;
    m_log.push_back(logged);
    std::string ignored;
    int error = TakeFault("system.listMethod", timeoutMs, ignored);
    if (error != 0) return error;
    auto it = m_supported.find(method);
    supported = it != m_supported.end() && it->second;
    return 0;
}

int CSimDevice::TakeFault(const std::string& method, int timeoutMs, std::string& replacement) {
    auto it = m_faults.find(method);
    if (it == m_faults.end()) return 0;
    Fault& fault = it->second;
    if (fault.delayMs > timeoutMs) return SDK_ERR_TIMEOUT;
    if (fault.failCount != 0) {
        if (fault.failCount > 0) --fault.failCount;
        return fault.errorCode;
    }
    if (fault.replaceCount != 0) {
        if (fault.replaceCount > 0) --fault.replaceCount;
        replacement = fault.replyText;
        // An empty replacement still has to reach the caller as an empty reply.
        if (replacement.empty()) replacement.assign(1, '\0');
    }
    return 0;
}

int CSimDevice::Answer(const Json::Value& request, std::string& replyText) {
    const std::string method = request["method"].asString();
    auto supported = m_supported.find(method);
    if (supported == m_supported.end() || !supported->second) return SDK_ERR_UNKNOWN_METHOD;
    const Json::Value& params = request["params"];
    if (!params.isObject() || !params["channel"].isInt()) return SDK_ERR_BAD_REQUEST;
    if (m_channels.count(params["channel"].asInt()) == 0) return SDK_ERR_BAD_CHANNEL;
    if (method == kGetConfig) return AnswerGetConfig(params, replyText);
    if (method == kGetCaps) return AnswerGetCaps(params, replyText);
    if (method == kSetConfig) return AnswerSetConfig(params, replyText);
    return SDK_ERR_UNKNOWN_METHOD;
}

int CSimDevice::AnswerGetConfig(const Json::Value& params, std::string& replyText) {
    if (params["name"] != "Encode") return SDK_ERR_REFUSED;
    Json::Value reply;
    reply["id"] = static_cast<Json::Int64>(m_nextId++);
    reply["params"]["table"] = m_channels[params["channel"].asInt()].table;
    reply["result"] = true;
    replyText = Compact(reply);
    return 0;
}

int CSimDevice::AnswerGetCaps(const Json::Value& params, std::string& replyText) {
    Json::Value reply;
    reply["id"] = static_cast<Json::Int64>(m_nextId++);
    reply["params"]["caps"].append(m_channels[params["channel"].asInt()].caps);
    reply["result"] = true;
    replyText = Compact(reply);
    return 0;
}

int CSimDevice::AnswerSetConfig(const Json::Value& params, std::string& replyText) {
    if (params["name"] != "Encode" || !params["table"].isObject()) return SDK_ERR_REFUSED;
    const int channel = params["channel"].asInt();
    m_channels[channel].table = Adapted(channel, params["table"]);
    Json::Value reply;
    reply["id"] = static_cast<Json::Int64>(m_nextId++);
    reply["params"] = Json::Value(Json::nullValue);
    reply["result"] = true;
    replyText = Compact(reply);
    return 0;
}

Json::Value CSimDevice::Adapted(int channel, const Json::Value& written) const {
    const Channel& current = m_channels.at(channel);
    Json::Value table = m_behaviour.ignoreUnknownMembers ? KeepKnown(written, current.table) : written;
    if (!m_behaviour.adaptOutOfRange) return table;
    // The written table is an object (AnswerSetConfig refuses others); the
    // profile's capabilities may be of any shape.
    for (const char* stream : {"MainFormat", "ExtraFormat"}) {
        const Json::Value& caps = current.caps.isObject() ? current.caps[stream] : Json::Value::nullSingleton();
        if (!table.isMember(stream) || !table[stream].isArray() || !caps.isArray()) continue;
        Json::Value& entries = table[stream];
        for (Json::ArrayIndex i = 0; i < entries.size() && i < caps.size(); ++i) {
            if (!caps[i].isObject() || !entries[i].isObject() || !entries[i].isMember("Video")) continue;
            const Json::Value& limits = caps[i]["Video"];
            Json::Value& video = entries[i]["Video"];
            if (!limits.isObject() || !video.isObject()) continue;
            Clamp(video, "FPS", Json::Value(1), limits["FPSMax"]);
            const Json::Value& options = limits["BitRateOptions"];
            if (options.isArray() && options.size() == 2) Clamp(video, "BitRate", options[0], options[1]);
        }
    }
    return table;
}

void CSimDevice::FailCalls(const std::string& method, int errorCode, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults[method].errorCode = errorCode;
    m_faults[method].failCount = count;
}

void CSimDevice::ReplaceReplies(const std::string& method, const std::string& replyText, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults[method].replyText = replyText;
    m_faults[method].replaceCount = count;
}

void CSimDevice::SetDelay(const std::string& method, int delayMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults[method].delayMs = delayMs;
}

void CSimDevice::SetMethodSupported(const std::string& method, bool supported) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_supported[method] = supported;
}

void CSimDevice::ClearFaults() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

void CSimDevice::SetBehaviour(const Behaviour& behaviour) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_behaviour = behaviour;
}

Behaviour CSimDevice::GetBehaviour() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_behaviour;
}

std::vector<LoggedRequest> CSimDevice::Log() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

std::size_t CSimDevice::CountOf(const std::string& method) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<std::size_t>(std::count_if(m_log.begin(), m_log.end(),
                                                  [&](const LoggedRequest& r) { return r.method == method; }));
}

void CSimDevice::ClearLog() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.clear();
}

std::vector<int> CSimDevice::Channels() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<int> channels;
    for (const auto& entry : m_channels) channels.push_back(entry.first);
    return channels;
}

Json::Value CSimDevice::Table(int channel) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_channels.find(channel);
    return it == m_channels.end() ? Json::Value() : it->second.table;
}

void CSimDevice::SetTable(int channel, const Json::Value& table) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channels[channel].table = table;
}

Json::Value CSimDevice::Caps(int channel) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_channels.find(channel);
    return it == m_channels.end() ? Json::Value() : it->second.caps;
}

void CSimDevice::SetCaps(int channel, const Json::Value& caps) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channels[channel].caps = caps;
}

Json::Value CSimDevice::ToProfile() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value profile;
    profile["model"] = m_model;
    profile["methods"] = Json::Value(Json::arrayValue);
    for (const auto& m : m_supported) {
        if (m.second) profile["methods"].append(m.first);
    }
    profile["behaviour"]["adaptOutOfRange"] = m_behaviour.adaptOutOfRange;
    profile["behaviour"]["ignoreUnknownMembers"] = m_behaviour.ignoreUnknownMembers;
    profile["channels"] = Json::Value(Json::arrayValue);
    for (const auto& entry : m_channels) {
        Json::Value c;
        c["channel"] = entry.first;
        c["table"] = entry.second.table;
        c["caps"] = entry.second.caps;
        profile["channels"].append(c);
    }
    return profile;
}

}  // namespace simdevice
