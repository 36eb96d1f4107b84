// kxconfig --inventory FILE ...: one plan run on every device of a fleet,
// with per-device results, a summary, a report and backups.
#ifndef KXCONFIG_FLEET_FLEET_H
#define KXCONFIG_FLEET_FLEET_H

#include "settings/RunOptions.h"
#include "platform/StdoutGuard.h"

namespace kxconfig {

// Reads and checks the plan, the inventory, the earlier report and every
// password before any device is contacted (UsageError), then runs. Returns
// 0 when every device was read or applied, 1 otherwise; throws DeviceError
// when the report cannot be written (after printing the results).
int RunFleet(const RunOptions& options, StdoutGuard& output);

}  // namespace kxconfig

#endif
