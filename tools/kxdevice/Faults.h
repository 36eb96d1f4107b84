// Scripted misbehaviour of the served device, per method: what a client of a
// real device meets on a bad day (slow answers, error replies, broken
// bodies, dropped connections, devices that ignore or clamp what is written).
#ifndef KXDEVICE_FAULTS_H
#define KXDEVICE_FAULTS_H

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <json/json.h>

namespace kxdevice {

enum class FaultKind { Delay, Error, Garbage, Truncate, Close, Unsupported, Huge, Drop, Ignore, Adapt, Offline };

struct Fault {
    std::string method;  // a method name, or "*" for every method
    FaultKind kind = FaultKind::Delay;
    long arg = 0;        // milliseconds, error code, bytes, percent or seconds, by kind
    std::string text;    // the fault as written, for listings
    std::chrono::steady_clock::time_point until{};  // Offline: the end of the outage
};

// Bounds of the arguments, so that a script cannot stall or exhaust the server.
const long kMaxDelayMs = 60000;
const long kMaxHugeBytes = 64L << 20;
const long kMaxOfflineSeconds = 3600;

// Parses "METHOD=KIND[:ARG]". Throws std::invalid_argument with the reason.
// An Offline fault's outage starts at `now`.
Fault ParseFault(const std::string& text,
                 std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

// The faults in force; thread-safe.
class FaultTable {
public:
    // Adds a fault; one of the same method and kind is replaced.
    void Add(const Fault& fault);
    void Clear();
    // The faults that apply to `method`, one per kind: the method's own in
    // preference to those of "*". Offline faults whose outage is over are
    // left out.
    std::vector<Fault> For(const std::string& method, std::chrono::steady_clock::time_point now) const;
    // Whether any fault of `kind` is in force, for any method.
    bool Has(FaultKind kind) const;
    // [{"fault": "METHOD=KIND[:ARG]"}, ...] in the order they were added.
    Json::Value List() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Fault> m_faults;
};

// The fault of `kind` in `faults`, or null.
const Fault* Find(const std::vector<Fault>& faults, FaultKind kind);

}  // namespace kxdevice

#endif
