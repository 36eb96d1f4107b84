#include <stdexcept>

#include "SimFaults.h"

namespace simdevice {

namespace {

const char* const kSetConfig = "configManager.setConfig";
const long kIntMin = -2147483647L - 1;
const long kIntMax = 2147483647L;

using A = FaultArgument;
using C = FaultCarrier;

}  // namespace

const std::vector<FaultKindInfo>& FaultKinds() {
    static const std::vector<FaultKindInfo> kinds = {
        {FaultKind::Delay, "delay", A::Number, 0, kMaxDelayMs, C::Device, false, false},
        {FaultKind::Error, "error", A::Number, kIntMin, kIntMax, C::Device, false, false},
        {FaultKind::Garbage, "garbage", A::None, 0, 0, C::Connection, false, false},
        {FaultKind::Truncate, "truncate", A::None, 0, 0, C::Connection, false, false},
        {FaultKind::Close, "close", A::None, 0, 0, C::Connection, false, false},
        {FaultKind::Unsupported, "unsupported", A::None, 0, 0, C::Device, false, false},
        {FaultKind::Huge, "huge", A::Number, 1, kMaxHugeBytes, C::Connection, false, false},
        {FaultKind::Drop, "drop", A::Number, 0, 100, C::Connection, false, false},
        {FaultKind::Ignore, "ignore", A::None, 0, 0, C::Device, true, false},
        {FaultKind::Adapt, "adapt", A::None, 0, 0, C::Device, true, false},
        {FaultKind::Offline, "offline", A::Number, 1, kMaxOfflineSeconds, C::Connection, false, false},
        {FaultKind::Replace, "replace", A::Text, 0, 0, C::Device, false, false},
        {FaultKind::ClockSkew, "clock-skew", A::Number, -kMaxClockSkewSeconds, kMaxClockSkewSeconds, C::Onvif, false,
         true},
        {FaultKind::SoapFault, "soap-fault", A::Text, 0, 0, C::Onvif, false, true},
        {FaultKind::NoMedia2, "no-media2", A::None, 0, 0, C::Onvif, false, true},
    };
    return kinds;
}

const FaultKindInfo& KindInfo(FaultKind kind) {
    for (const FaultKindInfo& info : FaultKinds()) {
        if (info.kind == kind) return info;
    }
    throw std::logic_error("a fault kind without its entry in the table");
}

void CheckFault(const Fault& fault) {
    const FaultKindInfo& info = KindInfo(fault.kind);
    if (info.argument == FaultArgument::Number && (fault.arg < info.low || fault.arg > info.high))
        throw std::invalid_argument(std::string(info.name) + " takes " + std::to_string(info.low) + " to " +
                                    std::to_string(info.high));
    // Only a write can be ignored or clamped.
    if (info.writesOnly && fault.method != kSetConfig && fault.method != "*")
        throw std::invalid_argument(std::string(info.name) + " applies to " + kSetConfig + " (or *) only");
    if (info.wholeDevice && fault.method != "*")
        throw std::invalid_argument(std::string(info.name) + " is for the whole device: " + info.name +
                                    (info.argument == FaultArgument::None ? "" : ":ARG") + " without METHOD=");
}

}  // namespace simdevice
