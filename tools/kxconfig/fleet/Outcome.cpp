#include "fleet/Outcome.h"

namespace kxconfig {

namespace {

const DeviceStatus kAll[] = {DeviceStatus::Read,         DeviceStatus::Applied,  DeviceStatus::Adapted,
                             DeviceStatus::NotApplied,   DeviceStatus::Refused,  DeviceStatus::Unreachable,
                             DeviceStatus::LoginRefused, DeviceStatus::TimedOut, DeviceStatus::Failed,
                             DeviceStatus::Interrupted};

}  // namespace

const char* StatusName(DeviceStatus status) {
    switch (status) {
        case DeviceStatus::Read: return "read";
        case DeviceStatus::Applied: return "applied";
        case DeviceStatus::Adapted: return "adapted";
        case DeviceStatus::NotApplied: return "not applied";
        case DeviceStatus::Refused: return "refused";
        case DeviceStatus::Unreachable: return "unreachable";
        case DeviceStatus::LoginRefused: return "login refused";
        case DeviceStatus::TimedOut: return "timed out";
        case DeviceStatus::Failed: return "failed";
        case DeviceStatus::Interrupted: return "interrupted";
    }
    return "failed";
}

bool StatusOfName(const std::string& name, DeviceStatus& status) {
    for (DeviceStatus candidate : kAll) {
        if (name == StatusName(candidate)) {
            status = candidate;
            return true;
        }
    }
    return false;
}

bool IsRetryable(DeviceStatus status) {
    return status == DeviceStatus::Unreachable || status == DeviceStatus::TimedOut;
}

bool IsDone(DeviceStatus status) { return status == DeviceStatus::Read || status == DeviceStatus::Applied; }

}  // namespace kxconfig
