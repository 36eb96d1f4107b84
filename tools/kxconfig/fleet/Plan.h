// What a fleet run does on every device, read and checked from the commands
// before any device is contacted: an audit (get, dump), a change (set and
// commit, on the command line or in scripts) or a restore of a backup.
#ifndef KXCONFIG_FLEET_PLAN_H
#define KXCONFIG_FLEET_PLAN_H

#include <istream>
#include <string>
#include <vector>

#include "commands/CommandList.h"
#include "session/ItemTable.h"

namespace kxconfig {

enum class FleetWork { Audit, Change, Restore };

struct FleetPlan {
    FleetWork work = FleetWork::Audit;
    std::vector<Command> commands;         // Change: the sets and commits, in order
    std::vector<const ItemInfo*> columns;  // Audit: the items read, in order, each once
    std::string restoreDir;                // Restore: the backup folder
};

// "Audit", "change", "restore", for reports.
const char* WorkName(FleetWork work);

// The plan as text, one line per command with its values ("set Frame 20",
// "commit", "restore DIR", "get Frame"), item names as the item table
// spells them: what reports and backups name the plan by.
std::vector<std::string> PlanLines(const FleetPlan& plan);

// A hash of the plan's work and lines (64-bit FNV-1a, 16 hex digits), so
// that a resume or a backup folder can tell whether an earlier run had the
// same plan.
std::string PlanHash(const FleetPlan& plan);

// Reads the commands as one device's run would (scripts from "run", "-"
// from `input`) and sorts them into a plan. Throws UsageError for commands
// that a fleet does not run (items, diff, capture), for reading mixed with
// changing, and for sets after the last commit, which would be dropped.
FleetPlan MakePlan(const std::vector<std::string>& words, std::istream& input);

}  // namespace kxconfig

#endif
