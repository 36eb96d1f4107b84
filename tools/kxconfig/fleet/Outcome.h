// What a fleet run found or did on each device, as plain data: the report
// (Report.h) writes it as JSON, the printers show it, the exit status is
// judged by it.
#ifndef KXCONFIG_FLEET_OUTCOME_H
#define KXCONFIG_FLEET_OUTCOME_H

#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "fleet/Inventory.h"

namespace kxconfig {

enum class DeviceStatus {
    Read,          // an audit read every item asked for
    Applied,       // every item committed and read back as sent
    Unchanged,     // a restore found no backup of it: the run that took the backup never changed it
    Adapted,       // the device stored another value for some item, none left as it was
    NotApplied,    // the device kept its old value of some item, or did not take the commit
    Refused,       // a value outside this device's choices or limits: nothing sent
    Unreachable,   // nothing listens, or the connection broke
    LoginRefused,  // wrong user name or password
    TimedOut,      // the device did not answer in time
    Failed,        // any other failure (error replies, unreadable replies, a missing backup)
    Sending,       // its commit was being sent when the run ended outright: it may hold the values sent
    Interrupted,   // the run was stopped before this device was committed (or started)
};

// "read", "applied", "unchanged", "adapted", "not applied", "refused",
// "unreachable", "login refused", "timed out", "failed", "sending",
// "interrupted".
const char* StatusName(DeviceStatus status);
// The status of a name that StatusName gives; false for other text.
bool StatusOfName(const std::string& name, DeviceStatus& status);
// Every status, in the order a summary lists them.
std::vector<DeviceStatus> AllStatuses();
// The failures of the way to the device, which a later try may not meet.
bool IsRetryable(DeviceStatus status);
// Read for an audit, Applied for a change, Applied or Unchanged for a
// restore: the outcome the run is for.
bool IsDone(DeviceStatus status);

// One item of a commit: the device's value before, the value sent, the
// value read back, and the verdict: "applied", "adapted", "not applied";
// "not sent" when no commit sent it, "refused" when the device refused the
// commit, "unconfirmed" when the commit's answer never came, "unverified"
// when the device took the commit and then stopped answering before it was
// read back.
struct ItemChange {
    std::string item;
    Json::Value before;
    Json::Value sent;
    Json::Value after;
    std::string result;
};

struct DeviceOutcome {
    FleetDevice device;  // holds no password
    DeviceStatus status = DeviceStatus::Interrupted;
    std::string reason;  // why, when not done; "" otherwise
    int attempts = 0;
    long elapsedMs = 0;
    std::vector<std::pair<std::string, Json::Value>> items;  // an audit's values, in column order
    std::vector<ItemChange> changes;
    std::vector<std::string> warnings;  // what the commits changed beyond what was asked
    std::string backupFile;             // "" when no backup was taken
    Json::Value carried;  // the earlier report's entry of a device that a resumed run left alone, else null
};

}  // namespace kxconfig

#endif
