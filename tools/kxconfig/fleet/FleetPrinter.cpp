#include "fleet/FleetPrinter.h"

#include <map>

#include "core/DisplayText.h"
#include "session/ItemValues.h"
#include "output/TextTable.h"

namespace kxconfig {

namespace {

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return text;
}

// The column names of the inventory's further columns, from the first device.
std::vector<std::string> ExtraColumns(const std::vector<DeviceOutcome>& outcomes) {
    std::vector<std::string> names;
    if (outcomes.empty()) return names;
    for (const auto& column : outcomes.front().device.columns) names.push_back(column.first);
    return names;
}

std::vector<std::string> LeadingCells(const DeviceOutcome& outcome, std::size_t extras) {
    std::vector<std::string> cells{outcome.device.name};
    for (std::size_t i = 0; i < extras; ++i) {
        cells.push_back(i < outcome.device.columns.size() ? outcome.device.columns[i].second : "");
    }
    return cells;
}

// The value most devices that answered hold, per column: the first of the
// most frequent when several are as frequent.
std::vector<std::string> CommonValues(std::size_t columns, const std::vector<DeviceOutcome>& outcomes) {
    std::vector<std::string> common(columns);
    for (std::size_t c = 0; c < columns; ++c) {
        std::map<std::string, int> counts;
        int best = 0;
        for (const DeviceOutcome& outcome : outcomes) {
            if (outcome.status != DeviceStatus::Read || c >= outcome.items.size()) continue;
            const std::string value = DisplayValue(outcome.items[c].second);
            if (++counts[value] > best) {
                best = counts[value];
                common[c] = value;
            }
        }
    }
    return common;
}

std::string ChangeText(const ItemChange& change) {
    // Without a reading back, the value that was meant, and why it was not read.
    const bool unverified = change.after.isNull();
    return change.item + " " + DisplayValue(change.before) + " -> " +
           DisplayValue(unverified ? change.sent : change.after) + (unverified ? " (" + change.result + ")" : "");
}

}  // namespace

void PrintAudit(std::ostream& out, const std::vector<const ItemInfo*>& columns,
                const std::vector<DeviceOutcome>& outcomes) {
    const std::vector<std::string> extras = ExtraColumns(outcomes);
    std::vector<std::string> header{"DEVICE"};
    for (const std::string& name : extras) header.push_back(Upper(name));
    for (const ItemInfo* info : columns) header.push_back(info->name);
    bool anyFailed = false;
    for (const DeviceOutcome& outcome : outcomes) anyFailed = anyFailed || outcome.status != DeviceStatus::Read;
    if (anyFailed) header.push_back("ERROR");
    TextTable table(header);
    const std::vector<std::string> common = CommonValues(columns.size(), outcomes);
    bool marked = false;
    for (const DeviceOutcome& outcome : outcomes) {
        std::vector<std::string> row = LeadingCells(outcome, extras.size());
        const bool read = outcome.status == DeviceStatus::Read;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (!read || c >= outcome.items.size()) {
                row.push_back("-");
                continue;
            }
            const std::string value = DisplayValue(outcome.items[c].second);
            const bool differs = value != common[c];
            marked = marked || differs;
            row.push_back(value + (differs ? " *" : ""));
        }
        if (anyFailed) row.push_back(read ? "" : std::string(StatusName(outcome.status)) + ": " + outcome.reason);
        table.Add(row);
    }
    table.Print(out);
    if (marked) out << "* differs from the value most devices hold\n";
    out << SummaryLine(outcomes) << "\n";
}

void PrintResults(std::ostream& out, const RunRecord& record) {
    const std::vector<std::string> extras = ExtraColumns(record.outcomes);
    std::vector<std::string> header{"DEVICE"};
    for (const std::string& name : extras) header.push_back(Upper(name));
    for (const char* name : {"STATUS", "CHANGES", "REASON"}) header.push_back(name);
    TextTable table(header);
    for (const DeviceOutcome& outcome : record.outcomes) {
        std::vector<std::string> row = LeadingCells(outcome, extras.size());
        row.push_back(StatusText(outcome));
        std::string changes;
        for (const ItemChange& change : outcome.changes) changes += (changes.empty() ? "" : ", ") + ChangeText(change);
        if (!outcome.carried.isNull()) changes = "(done in " + record.resumed + ")";
        row.push_back(changes.empty() ? "-" : changes);
        row.push_back(outcome.reason);
        table.Add(row);
    }
    table.Print(out);
    for (const DeviceOutcome& outcome : record.outcomes) {
        for (const std::string& warning : outcome.warnings)
            out << "warning: " << outcome.device.name << ": " << Printable(warning) << "\n";
    }
    out << SummaryLine(record.outcomes) << (record.interrupted ? " (interrupted)" : "") << "\n";
}

std::string SummaryLine(const std::vector<DeviceOutcome>& outcomes) {
    std::string line = std::to_string(outcomes.size()) + (outcomes.size() == 1 ? " device" : " devices");
    const std::map<std::string, int> counts = CountStatuses(outcomes);
    std::string parts;
    for (DeviceStatus status : AllStatuses()) {
        const auto found = counts.find(StatusName(status));
        if (found == counts.end()) continue;
        parts += (parts.empty() ? "" : ", ") + std::to_string(found->second) + " " + found->first;
    }
    return line + ": " + parts;
}

Json::Value AuditJson(const std::vector<DeviceOutcome>& outcomes) {
    Json::Value devices(Json::arrayValue);
    for (const DeviceOutcome& outcome : outcomes) {
        Json::Value entry;
        entry["name"] = outcome.device.name;
        entry["url"] = outcome.device.address.url;
        for (const auto& column : outcome.device.columns) entry["columns"][column.first] = column.second;
        if (outcome.status == DeviceStatus::Read) {
            entry["items"] = Json::Value(Json::objectValue);
            for (const auto& item : outcome.items) entry["items"][item.first] = item.second;
        } else {
            entry["status"] = StatusName(outcome.status);
            entry["error"] = outcome.reason;
        }
        devices.append(entry);
    }
    return devices;
}

}  // namespace kxconfig
