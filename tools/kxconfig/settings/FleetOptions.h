// The options of a run over a fleet of devices (--inventory and what goes
// with it), added to kxconfig's command line.
#ifndef KXCONFIG_FLEET_FLEETOPTIONS_H
#define KXCONFIG_FLEET_FLEETOPTIONS_H

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace kxconfig {

struct RunOptions;

struct FleetOptions {
    std::string inventory;          // the inventory file, or "" for one device
    std::vector<std::string> only;  // the names of the devices to work on, or empty for all
    int jobs = 16;                  // devices worked on at once
    std::string report;             // the report file, or ""
    int retry = 0;                  // further tries of an unreachable or timed-out device
    int retryDelayMs = 1000;        // the wait before the first retry; each next one waits twice as long
    std::string resume;             // an earlier report whose unfinished devices this run finishes
    std::string backup;             // the backup folder, or "" for a dated one
};

// Adds --inventory, --only, --jobs, --report, --retry, --retry-delay,
// --resume and --backup to `app`.
void AddFleetOptions(CLI::App& app, FleetOptions& fleet);

// Checks the options of a fleet run against the rest of the line. Throws
// UsageError.
void CheckFleetOptions(const RunOptions& options);

}  // namespace kxconfig

#endif
