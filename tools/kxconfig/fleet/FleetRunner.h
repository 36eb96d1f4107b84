// Runs a plan on many devices at once: up to --jobs devices in parallel,
// each on its own thread with its own login and session, retrying the
// unreachable and timed-out ones with a growing wait, and starting no new
// device once the run is interrupted.
#ifndef KXCONFIG_FLEET_FLEETRUNNER_H
#define KXCONFIG_FLEET_FLEETRUNNER_H

#include <string>
#include <vector>

#include "fleet/DeviceJob.h"
#include "fleet/Interrupt.h"
#include "fleet/Outcome.h"
#include "fleet/Progress.h"

namespace kxconfig {

struct FleetEntry {
    FleetDevice device;
    std::string password;
};

struct RetryPolicy {
    int retries = 0;       // further tries after the first
    int firstDelayMs = 0;  // doubles for each next try
};

// The wait before retry `retry` (1 for the first): firstDelayMs doubled
// retry - 1 times, at most a minute.
long RetryDelayMs(const RetryPolicy& policy, int retry);

class FleetRunner {
public:
    // `settings.stop` is taken from `interrupt`.
    FleetRunner(JobSettings settings, int jobs, RetryPolicy retry, Interrupt& interrupt, Progress& progress);

    // One outcome per entry, in the entries' order, each handed to the
    // settings' report as it comes. Devices that an interruption kept from
    // starting are Interrupted.
    std::vector<DeviceOutcome> Run(const std::vector<FleetEntry>& entries);

private:
    DeviceOutcome RunDevice(const FleetEntry& entry);

    JobSettings m_settings;
    int m_jobs;
    RetryPolicy m_retry;
    Interrupt& m_interrupt;
    Progress& m_progress;
};

}  // namespace kxconfig

#endif
