// kxconfig --inventory FILE ...: one plan run on every device of a fleet,
// with per-device results, a summary, a report and backups.
#ifndef KXCONFIG_FLEET_FLEET_H
#define KXCONFIG_FLEET_FLEET_H

#include "settings/RunOptions.h"
#include "output/Printer.h"
#include "platform/StdoutGuard.h"

namespace kxconfig {

// Reads and checks the plan, the inventory, the earlier report and every
// password before any device is contacted (UsageError), then runs. Returns
// 0 when every device was read or applied, 1 otherwise, after ending the
// printer's output (its JSON document has the run as its one result);
// throws DeviceError when the report cannot be written, after giving the
// printer the results but not ending it.
int RunFleet(const RunOptions& options, StdoutGuard& output, Printer& printer);

}  // namespace kxconfig

#endif
