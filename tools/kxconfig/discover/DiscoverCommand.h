// `kxconfig discover`: the ONVIF cameras that answer a WS-Discovery Probe,
// shown, and written as an inventory for --inventory.
#ifndef KXCONFIG_DISCOVER_DISCOVERCOMMAND_H
#define KXCONFIG_DISCOVER_DISCOVERCOMMAND_H

#include "commands/CommandFeed.h"
#include "output/Printer.h"
#include "platform/StdoutGuard.h"
#include "settings/RunOptions.h"

namespace kxconfig {

// True when the run discovers. Throws UsageError when discover comes with
// other commands.
bool IsDiscoverRun(const CommandFeed& commands);

// Probes, prints what answered (the table on `output`, or the result through
// `printer`) and writes --inventory-out. Throws UsageError for an inventory
// that cannot be written, DeviceError when nothing can be probed or nothing
// answered.
void Discover(const RunOptions& options, Printer& printer, StdoutGuard& output);

}  // namespace kxconfig

#endif
