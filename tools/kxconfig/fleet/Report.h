// The report of a fleet run as JSON: what was done, when, and every
// device's outcome with its values before and after; and the reading of an
// earlier report for --resume. Reports never hold a password.
#ifndef KXCONFIG_FLEET_REPORT_H
#define KXCONFIG_FLEET_REPORT_H

#include <map>
#include <string>
#include <vector>

#include <json/json.h>

#include "fleet/Outcome.h"
#include "fleet/Plan.h"

namespace kxconfig {

struct RunRecord {
    FleetWork work = FleetWork::Audit;
    std::string planHash;                // PlanHash
    std::vector<std::string> planLines;  // PlanLines
    std::string inventory;
    std::string backupDir;  // "" for an audit
    std::string resumed;    // the earlier report, or ""
    std::string started;    // local time, ISO 8601
    std::string finished;   // "" until the run ends
    long elapsedMs = 0;
    int jobs = 0;
    bool interrupted = false;
    bool complete = false;                // false while the run goes on, and in the report of a run that was killed
    std::vector<DeviceOutcome> outcomes;  // in inventory order
};

// The current local time as "2024-05-01T12:00:00+0200".
std::string NowText();

// One device's entry: {"name", "url", "user", "columns" (when the inventory
// has further columns), "status", "reason" (when not done), "attempts",
// "elapsedMs", "backup", "items" (an audit), "changes": [{"item",
// "before", "sent", "after", "result"}]}. A carried device's entry is its
// earlier one with "carried": true.
Json::Value OutcomeJson(const DeviceOutcome& outcome);

// {"work", "plan": {"hash", "commands"}, "inventory", "started",
// "finished", "elapsedMs", "jobs", "complete", "interrupted", "backup",
// "resumed", "summary": {status: count}, "devices": [entry, ...]}.
Json::Value ReportJson(const RunRecord& record);

// How many devices ended in each status, carried ones by their earlier status.
std::map<std::string, int> CountStatuses(const std::vector<DeviceOutcome>& outcomes);

// True when every device is done (IsDone).
bool AllDone(const std::vector<DeviceOutcome>& outcomes);

// The status of an outcome, carried ones by their earlier entry.
std::string StatusText(const DeviceOutcome& outcome);

// Writes the report atomically. Throws DeviceError when it cannot.
void WriteReport(const std::string& path, const RunRecord& record);

struct EarlierReport {
    std::string path;
    std::map<std::string, Json::Value> devices;  // entry by device name
    std::string backupDir;
    std::string planHash;                // "" when the report names no plan
    std::vector<std::string> planLines;  // its commands
};

// Reads a report that WriteReport wrote. Throws UsageError when it cannot
// be read or is no report.
EarlierReport ReadReport(const std::string& path);

}  // namespace kxconfig

#endif
