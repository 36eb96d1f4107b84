#include "fleet/Resume.h"

#include "core/Errors.h"

namespace kxconfig {

namespace {

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "; ") + line;
    return text;
}

// Whether `url`, as a report holds it, names the device at `address`.
bool SameDevice(const std::string& url, const DeviceAddress& address) {
    try {
        return DeviceKey(ParseDeviceUrl(url)) == DeviceKey(address);
    } catch (const UsageError&) {
        return false;
    }
}

}  // namespace

void CheckResumable(const EarlierReport& earlier, const FleetPlan& plan, const std::vector<FleetDevice>& devices) {
    const std::string& path = earlier.path;
    if (earlier.planHash.empty()) throw UsageError("--resume: the report " + path + " names no plan to resume");
    if (earlier.planHash != PlanHash(plan)) {
        throw UsageError("--resume: the report " + path + " is of another plan (" + Joined(earlier.planLines) +
                         "), not of this one (" + Joined(PlanLines(plan)) + ")");
    }
    std::string moved;
    for (const FleetDevice& device : devices) {
        const auto found = earlier.devices.find(device.name);
        if (found == earlier.devices.end()) continue;
        const std::string url = found->second["url"].asString();
        if (SameDevice(url, device.address)) continue;
        moved += (moved.empty() ? "" : ", ") + device.name + " (" + url + " in the report, " + device.address.url +
                 " in the inventory)";
    }
    if (!moved.empty()) {
        throw UsageError("--resume: the inventory puts devices at other URLs than the report " + path + ": " + moved);
    }
}

ResumeSplit SplitResumed(const std::vector<FleetDevice>& devices, const EarlierReport& earlier) {
    ResumeSplit split;
    for (const FleetDevice& device : devices) {
        const auto found = earlier.devices.find(device.name);
        DeviceStatus status = DeviceStatus::Interrupted;
        if (found != earlier.devices.end() && StatusOfName(found->second["status"].asString(), status) &&
            IsDone(status)) {
            DeviceOutcome outcome;
            outcome.device = device;
            outcome.status = status;
            outcome.carried = found->second;
            split.carried.push_back(outcome);
        } else {
            split.toRun.push_back(device);
        }
    }
    return split;
}

}  // namespace kxconfig
