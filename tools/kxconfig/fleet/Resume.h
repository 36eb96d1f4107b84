// --resume REPORT: the devices that an earlier run of the same plan left
// undone are run again, the done ones carried over. A resume with another
// plan, or of a device that the inventory now puts at another URL, would
// report as done what was never done to the fleet as it is: refused.
#ifndef KXCONFIG_FLEET_RESUME_H
#define KXCONFIG_FLEET_RESUME_H

#include <vector>

#include "fleet/Outcome.h"
#include "fleet/Plan.h"
#include "fleet/Report.h"

namespace kxconfig {

// Throws UsageError naming both plans when the earlier report was made by
// another plan (or names none), and naming every device with both URLs when
// the report has it at another URL than the inventory.
void CheckResumable(const EarlierReport& earlier, const FleetPlan& plan, const std::vector<FleetDevice>& devices);

struct ResumeSplit {
    std::vector<FleetDevice> toRun;      // in inventory order
    std::vector<DeviceOutcome> carried;  // the devices done in the earlier report, with its entries
};

// The devices that the earlier report has done (IsDone) are carried, the
// rest (and those it lacks) run.
ResumeSplit SplitResumed(const std::vector<FleetDevice>& devices, const EarlierReport& earlier);

}  // namespace kxconfig

#endif
