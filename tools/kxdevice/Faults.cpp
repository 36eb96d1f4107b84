#include "Faults.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace kxdevice {

namespace {

const char* const kSetConfig = "configManager.setConfig";

struct KindInfo {
    const char* name;
    FaultKind kind;
    bool takesArg;
    long low;
    long high;
};

const KindInfo kKinds[] = {
    {"delay", FaultKind::Delay, true, 0, kMaxDelayMs},
    {"error", FaultKind::Error, true, -2147483647L - 1, 2147483647L},
    {"garbage", FaultKind::Garbage, false, 0, 0},
    {"truncate", FaultKind::Truncate, false, 0, 0},
    {"close", FaultKind::Close, false, 0, 0},
    {"unsupported", FaultKind::Unsupported, false, 0, 0},
    {"huge", FaultKind::Huge, true, 1, kMaxHugeBytes},
    {"drop", FaultKind::Drop, true, 0, 100},
    {"ignore", FaultKind::Ignore, false, 0, 0},
    {"adapt", FaultKind::Adapt, false, 0, 0},
    {"offline", FaultKind::Offline, true, 1, kMaxOfflineSeconds},
};

long ParseArg(const std::string& arg, const KindInfo& info) {
    if (arg.empty()) throw std::invalid_argument(std::string(info.name) + " needs a number after ':'");
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(arg.c_str(), &end, 10);
    if (errno != 0 || end == arg.c_str() || *end != '\0')
        throw std::invalid_argument("'" + arg + "' is not a whole number");
    if (value < info.low || value > info.high)
        throw std::invalid_argument(std::string(info.name) + " takes " + std::to_string(info.low) + " to " +
                                    std::to_string(info.high));
    return value;
}

}  // namespace

Fault ParseFault(const std::string& text, std::chrono::steady_clock::time_point now) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0)
        throw std::invalid_argument("expected METHOD=KIND[:ARG]");
    Fault fault;
    fault.method = text.substr(0, equals);
    fault.text = text;
    const std::string rest = text.substr(equals + 1);
    const std::size_t colon = rest.find(':');
    const std::string kind = rest.substr(0, colon);
    for (const KindInfo& info : kKinds) {
        if (kind != info.name) continue;
        fault.kind = info.kind;
        if (info.takesArg) {
            if (colon == std::string::npos) throw std::invalid_argument(kind + " needs an argument (" + kind + ":N)");
            fault.arg = ParseArg(rest.substr(colon + 1), info);
        } else if (colon != std::string::npos) {
            throw std::invalid_argument(kind + " takes no argument");
        }
        // Only a write can be ignored or clamped.
        if ((info.kind == FaultKind::Ignore || info.kind == FaultKind::Adapt) && fault.method != kSetConfig &&
            fault.method != "*")
            throw std::invalid_argument(kind + " applies to " + std::string(kSetConfig) + " (or *) only");
        if (info.kind == FaultKind::Offline) fault.until = now + std::chrono::seconds(fault.arg);
        return fault;
    }
    throw std::invalid_argument("unknown fault kind '" + kind +
                                "' (delay, error, garbage, truncate, close, unsupported, huge, drop, ignore, "
                                "adapt, offline)");
}

void FaultTable::Add(const Fault& fault) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (Fault& existing : m_faults) {
        if (existing.method == fault.method && existing.kind == fault.kind) {
            existing = fault;
            return;
        }
    }
    m_faults.push_back(fault);
}

void FaultTable::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

std::vector<Fault> FaultTable::For(const std::string& method, std::chrono::steady_clock::time_point now) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Fault> found;
    for (const Fault& fault : m_faults) {
        if (fault.method != method) continue;
        if (fault.kind == FaultKind::Offline && now >= fault.until) continue;
        found.push_back(fault);
    }
    for (const Fault& fault : m_faults) {
        if (fault.method != "*" || Find(found, fault.kind) != nullptr) continue;
        if (fault.kind == FaultKind::Offline && now >= fault.until) continue;
        found.push_back(fault);
    }
    return found;
}

bool FaultTable::Has(FaultKind kind) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Fault& fault : m_faults) {
        if (fault.kind == kind) return true;
    }
    return false;
}

Json::Value FaultTable::List() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    Json::Value list(Json::arrayValue);
    for (const Fault& fault : m_faults) {
        Json::Value entry;
        entry["fault"] = fault.text;
        list.append(entry);
    }
    return list;
}

const Fault* Find(const std::vector<Fault>& faults, FaultKind kind) {
    for (const Fault& fault : faults) {
        if (fault.kind == kind) return &fault;
    }
    return nullptr;
}

}  // namespace kxdevice
