#include <algorithm>
#include <stdexcept>
#include <utility>

#include "RequestText.h"
#include "SimDevice.h"

namespace simdevice {

namespace {

const char* const kListMethod = "system.listMethod";
const char* const kSetConfig = "configManager.setConfig";

Json::Value IdOf(const Json::Value& request) {
    const Json::Value& id = request["id"];
    return id.isIntegral() ? id : Json::Value(0);
}

// A successful reply to `request` with `params`, as the device would send it.
std::string Success(const Json::Value& request, const Json::Value& params) {
    Json::Value reply;
    reply["id"] = IdOf(request);
    reply["params"] = params;
    reply["result"] = true;
    return CompactJson(reply);
}

// The method a support query asks about, or "".
std::string AskedMethod(const Json::Value& request) {
    const Json::Value& params = request["params"];
    if (request["method"] != kListMethod || !params.isObject() || !params["name"].isString()) return "";
    return params["name"].asString();
}

}  // namespace

// What the faults do to one call.
struct CFaultyDevice::Plan {
    Reply reply;  // where a fault answers
    bool adapt = false;
    int delayMs = 0;
    std::vector<Fault> carried;  // the connection's, whoever answers
};

CFaultyDevice::CFaultyDevice(std::shared_ptr<IDevice> device, std::shared_ptr<IFaultEnv> env)
    : m_device(std::move(device)), m_env(std::move(env)) {
    if (!m_device) throw std::invalid_argument("CFaultyDevice needs a device to wrap");
    if (!m_env) throw std::invalid_argument("CFaultyDevice needs a clock and a draw");
}

Reply CFaultyDevice::Answer(const Request& request) {
    Json::Value parsed;
    if (!ParseRequest(request.text, parsed)) return m_device->Answer(request);
    Plan plan;
    Reply reply;
    // The device behind is asked without this wrapper's lock held: it may be
    // slow, and calls for other methods need not wait for it.
    if (Decide(parsed, plan)) {
        reply = std::move(plan.reply);
    } else {
        Request passed = request;
        passed.adaptOutOfRange = passed.adaptOutOfRange || plan.adapt;
        reply = m_device->Answer(passed);
    }
    reply.delayMs += plan.delayMs;
    reply.carried.insert(reply.carried.end(), plan.carried.begin(), plan.carried.end());
    return reply;
}

bool CFaultyDevice::Decide(const Json::Value& request, Plan& plan) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto now = m_env->Now();
    const std::string method = request["method"].asString();
    const std::vector<std::size_t> faults = InForce(method, now);
    bool answered = true;
    if (!Unanswered(faults, plan)) {
        Accompany(faults, plan);
        answered = AnsweredByFault(request, faults, now, plan.reply);
        if (!answered) plan.adapt = method == kSetConfig && Use(faults, FaultKind::Adapt) != nullptr;
    }
    // Faults whose last use this was go.
    m_faults.erase(std::remove_if(m_faults.begin(), m_faults.end(), [](const Entry& e) { return e.fault.count == 0; }),
                   m_faults.end());
    return answered;
}

bool CFaultyDevice::Unanswered(const std::vector<std::size_t>& faults, Plan& plan) {
    const Entry* fault = Use(faults, FaultKind::Offline);
    if (fault != nullptr) {
        plan.reply.faultNote = "offline";
    } else {
        const Entry* drop = Find(faults, FaultKind::Drop);
        if (drop == nullptr || m_env->Percent() >= drop->fault.arg) return false;
        fault = Use(faults, FaultKind::Drop);
        plan.reply.faultNote = "dropped";
    }
    plan.reply.status = Status::Unanswered;
    plan.carried.push_back(fault->fault);
    return true;
}

void CFaultyDevice::Accompany(const std::vector<std::size_t>& faults, Plan& plan) {
    if (const Entry* delay = Use(faults, FaultKind::Delay)) plan.delayMs = static_cast<int>(delay->fault.arg);
    // Whether the call is answered at all was weighed before; the
    // connection's other kinds go along with every answer.
    for (const FaultKindInfo& info : FaultKinds()) {
        if (info.carrier != FaultCarrier::Connection || info.kind == FaultKind::Offline || info.kind == FaultKind::Drop)
            continue;
        if (const Entry* carried = Use(faults, info.kind)) plan.carried.push_back(carried->fault);
    }
}

bool CFaultyDevice::AnsweredByFault(const Json::Value& request, const std::vector<std::size_t>& faults,
                                    std::chrono::steady_clock::time_point now, Reply& reply) {
    const std::string asked = AskedMethod(request);
    if (Use(faults, FaultKind::Unsupported) != nullptr) {
        reply.status = Status::UnknownMethod;
        reply.refusal = "unknown method";
        reply.faultNote = "unsupported";
    } else if (const Entry* error = Use(faults, FaultKind::Error)) {
        reply.status = Status::Failed;
        reply.errorCode = static_cast<int>(error->fault.arg);
        reply.refusal = "scripted failure";
        reply.faultNote = "error:" + std::to_string(error->fault.arg);
    } else if (const Entry* replace = Use(faults, FaultKind::Replace)) {
        reply.text = replace->fault.text;
        reply.faultNote = "replaced";
    } else if (!asked.empty() && Use(InForce(asked, now), FaultKind::Unsupported) != nullptr) {
        Json::Value params;
        params["supported"] = false;
        reply.text = Success(request, params);
    } else if (request["method"] == kSetConfig && Use(faults, FaultKind::Ignore) != nullptr) {
        // Real devices that cannot take a table often say yes and keep theirs.
        reply.text = Success(request, Json::Value(Json::nullValue));
        reply.faultNote = "ignored";
    } else {
        return false;
    }
    return true;
}

std::vector<std::size_t> CFaultyDevice::InForce(const std::string& method,
                                                std::chrono::steady_clock::time_point now) const {
    std::vector<std::size_t> found;
    const auto active = [now](const Entry& e) {
        return e.fault.count != 0 && (e.fault.kind != FaultKind::Offline || now < e.ends);
    };
    for (const std::string& name : {method, std::string("*")}) {
        for (std::size_t i = 0; i < m_faults.size(); ++i) {
            const Entry& entry = m_faults[i];
            if (entry.fault.method != name || !active(entry) || Find(found, entry.fault.kind) != nullptr) continue;
            found.push_back(i);
        }
    }
    return found;
}

const CFaultyDevice::Entry* CFaultyDevice::Find(const std::vector<std::size_t>& faults, FaultKind kind) const {
    for (std::size_t i : faults) {
        if (m_faults[i].fault.kind == kind) return &m_faults[i];
    }
    return nullptr;
}

const CFaultyDevice::Entry* CFaultyDevice::Use(const std::vector<std::size_t>& faults, FaultKind kind) {
    for (std::size_t i : faults) {
        Entry& entry = m_faults[i];
        if (entry.fault.kind != kind) continue;
        if (entry.fault.count > 0) --entry.fault.count;
        return &entry;
    }
    return nullptr;
}

void CFaultyDevice::AddFault(const Fault& fault) {
    CheckFault(fault);
    Entry entry{fault, {}};
    if (fault.kind == FaultKind::Offline) entry.ends = m_env->Now() + std::chrono::seconds(fault.arg);
    std::lock_guard<std::mutex> lock(m_mutex);
    auto same = std::find_if(m_faults.begin(), m_faults.end(), [&](const Entry& e) {
        return e.fault.method == fault.method && e.fault.kind == fault.kind;
    });
    if (fault.count == 0) {
        if (same != m_faults.end()) m_faults.erase(same);
    } else if (same != m_faults.end()) {
        *same = entry;
    } else {
        m_faults.push_back(entry);
    }
}

std::vector<Fault> CFaultyDevice::Faults() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Fault> faults;
    for (const Entry& entry : m_faults) faults.push_back(entry.fault);
    return faults;
}

void CFaultyDevice::ClearFaults() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

void CFaultyDevice::FailCalls(const std::string& method, int errorCode, int count) {
    Fault fault;
    fault.method = method;
    fault.kind = FaultKind::Error;
    fault.arg = errorCode;
    fault.count = count;
    AddFault(fault);
}

void CFaultyDevice::ReplaceReplies(const std::string& method, const std::string& replyText, int count) {
    Fault fault;
    fault.method = method;
    fault.kind = FaultKind::Replace;
    fault.text = replyText;
    fault.count = count;
    AddFault(fault);
}

void CFaultyDevice::SetDelay(const std::string& method, int delayMs) {
    Fault fault;
    fault.method = method;
    fault.kind = FaultKind::Delay;
    fault.arg = delayMs;
    AddFault(fault);
}

}  // namespace simdevice
