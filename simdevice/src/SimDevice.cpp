#include "SimDevice.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "RequestText.h"

namespace simdevice {
namespace {

const char* const kGetConfig = "configManager.getConfig";
const char* const kSetConfig = "configManager.setConfig";
const char* const kGetCaps = "encode.getConfigCaps";
const char* const kListMethod = "system.listMethod";

// The member of a sent table that carries its revision.
const char* const kRevision = "Revision";

Reply Refusal(Status status) {
    Reply reply;
    reply.status = status;
    return reply;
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

IDevice::~IDevice() = default;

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
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value profile;
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &profile, &errors);
    } catch (const Json::Exception&) {
        // The reader throws, instead of failing, past its depth limit.
        throw std::invalid_argument("device profile is not valid JSON: nested too deeply");
    }
    if (!parsed) throw std::invalid_argument("device profile is not valid JSON: " + errors);
    return profile;
}

Reply CSimDevice::Answer(const Request& request) {
    Json::Value parsed;
    if (!ParseRequest(request.text, parsed)) return Refusal(Status::BadRequest);
    const std::string method = parsed["method"].asString();
    const Json::Value& params = parsed["params"];
    std::lock_guard<std::mutex> lock(m_mutex);
    if (method == kListMethod) return AnswerListMethod(params);
    auto supported = m_supported.find(method);
    if (supported == m_supported.end() || !supported->second) return Refusal(Status::UnknownMethod);
    if (!params.isObject() || !params["channel"].isInt()) return Refusal(Status::BadRequest);
    if (m_channels.count(params["channel"].asInt()) == 0) return Refusal(Status::BadChannel);
    if (method == kGetConfig) return AnswerGetConfig(params);
    if (method == kGetCaps) return AnswerGetCaps(params);
    if (method == kSetConfig) return AnswerSetConfig(params, request.adaptOutOfRange);
    return Refusal(Status::UnknownMethod);
}

Reply CSimDevice::AnswerListMethod(const Json::Value& params) {
    if (!params.isObject() || !params["name"].isString()) return Refusal(Status::BadRequest);
    auto it = m_supported.find(params["name"].asString());
    Json::Value answer;
    answer["supported"] = it != m_supported.end() && it->second;
    return Answered(answer);
}

Reply CSimDevice::AnswerGetConfig(const Json::Value& params) {
    if (params["name"] != "Encode") return Refusal(Status::Refused);
    Channel& channel = m_channels[params["channel"].asInt()];
    if (channel.tableText.empty()) {
        Json::Value table = channel.table;
        if (m_behaviour.revisions) table[kRevision] = channel.revision;
        channel.tableText = CompactJson(table);
    }
    return AnsweredWith("table", channel.tableText, "", "");
}

Reply CSimDevice::AnswerGetCaps(const Json::Value& params) {
    Channel& channel = m_channels[params["channel"].asInt()];
    if (channel.capsText.empty()) channel.capsText = CompactJson(channel.caps);
    return AnsweredWith("caps", channel.capsText, "[", "]");
}

Reply CSimDevice::AnswerSetConfig(const Json::Value& params, bool adapt) {
    if (params["name"] != "Encode" || !params["table"].isObject()) return Refusal(Status::Refused);
    const int channel = params["channel"].asInt();
    Channel& current = m_channels[channel];
    Json::Value table = params["table"];
    if (m_behaviour.revisions) {
        const Json::Value& sent = table[kRevision];
        if (!sent.isIntegral() || sent.asInt64() != current.revision) {
            Reply refused = Refusal(Status::Conflict);
            refused.refusal = "the table changed since it was read: revision " +
                              (sent.isNull() ? std::string("none") : CompactJson(sent)) + " is not the current " +
                              std::to_string(current.revision);
            return refused;
        }
        table.removeMember(kRevision);
        ++current.revision;
    }
    current.table = Adapted(channel, table, adapt || m_behaviour.adaptOutOfRange);
    current.tableText.clear();
    return Answered(Json::Value(Json::nullValue));
}

// The reply of Answered for params {member: before + text + after}, put
// together from the member's compact text in the writer's own layout.
Reply CSimDevice::AnsweredWith(const char* member, const std::string& text, const char* before, const char* after) {
    Reply reply;
    reply.text = "{\"id\":" + std::to_string(m_nextId++) + ",\"params\":{\"" + member + "\":" + before + text + after +
                 "},\"result\":true}";
    return reply;
}

Reply CSimDevice::Answered(Json::Value params) {
    Json::Value answer;
    answer["id"] = static_cast<Json::Int64>(m_nextId++);
    answer["params"] = std::move(params);
    answer["result"] = true;
    Reply reply;
    reply.text = CompactJson(answer);
    return reply;
}

Json::Value CSimDevice::Adapted(int channel, const Json::Value& written, bool adapt) const {
    const Channel& current = m_channels.at(channel);
    Json::Value table = m_behaviour.ignoreUnknownMembers ? KeepKnown(written, current.table) : written;
    if (!adapt) return table;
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

void CSimDevice::SetMethodSupported(const std::string& method, bool supported) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_supported[method] = supported;
}

void CSimDevice::SetBehaviour(const Behaviour& behaviour) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_behaviour = behaviour;
    for (auto& channel : m_channels) channel.second.tableText.clear();  // the revision comes or goes
}

Behaviour CSimDevice::GetBehaviour() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_behaviour;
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
    m_channels[channel].tableText.clear();
}

Json::Value CSimDevice::Caps(int channel) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_channels.find(channel);
    return it == m_channels.end() ? Json::Value() : it->second.caps;
}

void CSimDevice::SetCaps(int channel, const Json::Value& caps) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_channels[channel].caps = caps;
    m_channels[channel].capsText.clear();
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
