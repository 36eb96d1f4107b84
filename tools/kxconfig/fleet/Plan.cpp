#include "fleet/Plan.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "commands/CommandFeed.h"
#include "core/Errors.h"

namespace kxconfig {

namespace {

void AddColumn(std::vector<const ItemInfo*>& columns, const ItemInfo* info) {
    if (std::find(columns.begin(), columns.end(), info) == columns.end()) columns.push_back(info);
}

// "set Frame 20": the command's name and its arguments, the item by its
// table name.
std::string CommandLine(const Command& command) {
    if (command.kind == CommandKind::Commit) return "commit";
    const ItemInfo* info = FindItem(command.args[0]);
    std::string line = "set " + (info != nullptr ? std::string(info->name) : command.args[0]);
    for (std::size_t i = 1; i < command.args.size(); ++i) line += " " + command.args[i];
    return line;
}

}  // namespace

std::vector<std::string> PlanLines(const FleetPlan& plan) {
    std::vector<std::string> lines;
    switch (plan.work) {
        case FleetWork::Restore: lines.push_back("restore " + plan.restoreDir); break;
        case FleetWork::Change:
            for (const Command& command : plan.commands) lines.push_back(CommandLine(command));
            break;
        case FleetWork::Audit:
            for (const ItemInfo* info : plan.columns) lines.push_back(std::string("get ") + info->name);
            break;
    }
    return lines;
}

std::string PlanHash(const FleetPlan& plan) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    const auto add = [&hash](const std::string& text) {
        for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ULL;
        hash = (hash ^ '\n') * 0x100000001b3ULL;
    };
    add(WorkName(plan.work));
    for (const std::string& line : PlanLines(plan)) add(line);
    char text[17];
    std::snprintf(text, sizeof(text), "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

const char* WorkName(FleetWork work) {
    switch (work) {
        case FleetWork::Audit: return "audit";
        case FleetWork::Change: return "change";
        case FleetWork::Restore: return "restore";
    }
    return "audit";
}

FleetPlan MakePlan(const std::vector<std::string>& words, std::istream& input) {
    FleetPlan plan;
    if (!words.empty() && words[0] == "restore") {
        if (words.size() != 2) throw UsageError("restore takes one argument, the backup folder (restore DIR)");
        plan.work = FleetWork::Restore;
        plan.restoreDir = words[1];
        return plan;
    }
    bool reads = false;
    bool changes = false;
    // Each device runs the same commands: the plan keeps its sets and commits.
    CommandFeed(words, input).ForEach([&](const Command& command) {
        switch (command.kind) {
            case CommandKind::Get:
                reads = true;
                for (const std::string& name : command.args) AddColumn(plan.columns, FindItem(name));
                break;
            case CommandKind::Dump:
                reads = true;
                for (const ItemInfo& info : g_items) {
                    if (CanQuery(info)) AddColumn(plan.columns, &info);
                }
                break;
            case CommandKind::Set:
            case CommandKind::Commit:
                changes = true;
                plan.commands.push_back(command);
                break;
            case CommandKind::Run: break;  // its commands follow it
            case CommandKind::Items:
            case CommandKind::Info:
            case CommandKind::Diff:
            case CommandKind::Channel:
            case CommandKind::Capture:
            case CommandKind::Help:
            case CommandKind::Serve:
            case CommandKind::Restore:
            case CommandKind::Discover:
                throw UsageError(
                    "with --inventory the commands are get and dump (an audit), set and commit (a "
                    "change), or restore DIR");
        }
    });
    if (reads && changes) {
        throw UsageError("a run over an --inventory either reads (get, dump) or changes (set, commit), not both");
    }
    plan.work = changes ? FleetWork::Change : FleetWork::Audit;
    if (changes && plan.commands.back().kind != CommandKind::Commit) {
        throw UsageError("the sets after the last commit would be dropped on every device: end with commit");
    }
    return plan;
}

}  // namespace kxconfig
