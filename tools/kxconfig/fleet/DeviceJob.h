// One try of a fleet run's plan on one device, on its own login, connection
// and session: nothing in it is shared with the other devices' jobs, which
// run on other threads at the same time.
#ifndef KXCONFIG_FLEET_DEVICEJOB_H
#define KXCONFIG_FLEET_DEVICEJOB_H

#include <atomic>
#include <string>

#include "settings/RunOptions.h"
#include "fleet/Backup.h"
#include "fleet/LiveReport.h"
#include "fleet/Outcome.h"
#include "fleet/Plan.h"

namespace kxconfig {

struct JobSettings {
    const RunOptions* options = nullptr;
    const FleetPlan* plan = nullptr;
    const BackupFolder* backup = nullptr;     // where a change saves and a restore reads; null for an audit
    const std::atomic<bool>* stop = nullptr;  // set when the run is interrupted
    LiveReport* report = nullptr;             // hears of each commit before it is sent; null: none
};

// Runs the plan once on `device` and says how it went; never throws. A
// change saves the device's values first, checks every set against the
// device's own choices and limits (unless --force), and verifies each
// commit by reading back. Each commit is marked in the report before it is
// sent, and is not sent when the mark cannot be written. A restore of a
// device that the backup lacks leaves it Unchanged: the run that took the
// backup never changed it. Once `stop` is set, a job that has not yet sent
// its commit stops before it; one that has finishes the commit and its
// verification.
DeviceOutcome RunDeviceOnce(const FleetDevice& device, const std::string& password, const JobSettings& settings);

// The status that an SDK error code stands for: unreachable, login refused,
// timed out, else `otherwise`.
DeviceStatus StatusOfSdkError(int sdkError, DeviceStatus otherwise);

}  // namespace kxconfig

#endif
