#include "fleet/Outcome.h"

namespace kxconfig {

namespace {

struct StatusEntry {
    DeviceStatus status;
    const char* name;
};

// Every status with its name, in the order a summary lists them.
const StatusEntry kStatuses[] = {
    {DeviceStatus::Read, "read"},
    {DeviceStatus::Applied, "applied"},
    {DeviceStatus::Unchanged, "unchanged"},
    {DeviceStatus::Adapted, "adapted"},
    {DeviceStatus::NotApplied, "not applied"},
    {DeviceStatus::Refused, "refused"},
    {DeviceStatus::Unreachable, "unreachable"},
    {DeviceStatus::LoginRefused, "login refused"},
    {DeviceStatus::TimedOut, "timed out"},
    {DeviceStatus::Failed, "failed"},
    {DeviceStatus::Sending, "sending"},
    {DeviceStatus::Interrupted, "interrupted"},
};

}  // namespace

const char* StatusName(DeviceStatus status) {
    for (const StatusEntry& entry : kStatuses) {
        if (entry.status == status) return entry.name;
    }
    return "failed";
}

bool StatusOfName(const std::string& name, DeviceStatus& status) {
    for (const StatusEntry& entry : kStatuses) {
        if (name == entry.name) {
            status = entry.status;
            return true;
        }
    }
    return false;
}

std::vector<DeviceStatus> AllStatuses() {
    std::vector<DeviceStatus> all;
    for (const StatusEntry& entry : kStatuses) all.push_back(entry.status);
    return all;
}

bool IsRetryable(DeviceStatus status) {
    return status == DeviceStatus::Unreachable || status == DeviceStatus::TimedOut;
}

bool IsDone(DeviceStatus status) {
    return status == DeviceStatus::Read || status == DeviceStatus::Applied || status == DeviceStatus::Unchanged;
}

}  // namespace kxconfig
