#include "fleet/Report.h"

#include <ctime>
#include <memory>

#include "core/Errors.h"
#include "core/FileAccess.h"
#include "common/JsonText.h"
#include "platform/Platform.h"

namespace kxconfig {

std::string NowText() {
    const std::time_t now = std::time(nullptr);
    const std::tm local = platform::LocalTime(now);
    char text[40];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S%z", &local);
    return text;
}

Json::Value OutcomeJson(const DeviceOutcome& outcome) {
    if (!outcome.carried.isNull()) {
        Json::Value entry = outcome.carried;
        entry["carried"] = true;
        return entry;
    }
    const FleetDevice& device = outcome.device;
    Json::Value entry;
    entry["name"] = device.name;
    entry["url"] = device.address.url;
    entry["user"] = device.user;
    if (!device.columns.empty()) {
        for (const auto& column : device.columns) entry["columns"][column.first] = column.second;
    }
    entry["status"] = StatusName(outcome.status);
    if (!outcome.reason.empty()) entry["reason"] = outcome.reason;
    entry["attempts"] = outcome.attempts;
    entry["elapsedMs"] = static_cast<Json::Int64>(outcome.elapsedMs);
    if (!outcome.backupFile.empty()) entry["backup"] = outcome.backupFile;
    for (const std::string& warning : outcome.warnings) entry["warnings"].append(warning);
    if (outcome.status == DeviceStatus::Read) {
        entry["items"] = Json::Value(Json::objectValue);
        for (const auto& item : outcome.items) entry["items"][item.first] = item.second;
    }
    entry["changes"] = Json::Value(Json::arrayValue);
    for (const ItemChange& change : outcome.changes) {
        Json::Value line;
        line["item"] = change.item;
        line["before"] = change.before;
        line["sent"] = change.sent;
        line["after"] = change.after;
        line["result"] = change.result;
        entry["changes"].append(line);
    }
    return entry;
}

std::string StatusText(const DeviceOutcome& outcome) {
    if (!outcome.carried.isNull()) return outcome.carried["status"].asString();
    return StatusName(outcome.status);
}

std::map<std::string, int> CountStatuses(const std::vector<DeviceOutcome>& outcomes) {
    std::map<std::string, int> counts;
    for (const DeviceOutcome& outcome : outcomes) ++counts[StatusText(outcome)];
    return counts;
}

bool AllDone(const std::vector<DeviceOutcome>& outcomes) {
    for (const DeviceOutcome& outcome : outcomes) {
        DeviceStatus status;
        if (!StatusOfName(StatusText(outcome), status) || !IsDone(status)) return false;
    }
    return true;
}

Json::Value ReportJson(const RunRecord& record) {
    Json::Value report;
    report["work"] = WorkName(record.work);
    report["plan"]["hash"] = record.planHash;
    report["plan"]["commands"] = Json::Value(Json::arrayValue);
    for (const std::string& line : record.planLines) report["plan"]["commands"].append(line);
    report["inventory"] = record.inventory;
    report["started"] = record.started;
    report["finished"] = record.finished;
    report["elapsedMs"] = static_cast<Json::Int64>(record.elapsedMs);
    report["jobs"] = record.jobs;
    report["complete"] = record.complete;
    report["interrupted"] = record.interrupted;
    if (!record.backupDir.empty()) report["backup"] = record.backupDir;
    if (!record.resumed.empty()) report["resumed"] = record.resumed;
    report["summary"] = Json::Value(Json::objectValue);
    for (const auto& count : CountStatuses(record.outcomes)) report["summary"][count.first] = count.second;
    report["devices"] = Json::Value(Json::arrayValue);
    for (const DeviceOutcome& outcome : record.outcomes) report["devices"].append(OutcomeJson(outcome));
    return report;
}

void WriteReport(const std::string& path, const RunRecord& record) {
    WriteFileAtomically(path, kxcommon::StyledJson(ReportJson(record)), "report");
}

EarlierReport ReadReport(const std::string& path) {
    const std::string text = ReadTextFile(path, "report");
    Json::Value report;
    if (!kxcommon::ReadJsonObject(text, report) || !report["devices"].isArray()) {
        throw UsageError("the report " + path + " is no kxconfig report");
    }
    EarlierReport earlier;
    earlier.path = path;
    if (report["backup"].isString()) earlier.backupDir = report["backup"].asString();
    const Json::Value& plan = report["plan"];
    if (plan["hash"].isString()) earlier.planHash = plan["hash"].asString();
    for (const Json::Value& line : plan["commands"]) {
        if (line.isString()) earlier.planLines.push_back(line.asString());
    }
    for (const Json::Value& entry : report["devices"]) {
        DeviceStatus status;
        if (!entry["name"].isString() || !entry["status"].isString() ||
            !StatusOfName(entry["status"].asString(), status)) {
            throw UsageError("the report " + path + " holds a device entry without a name or status");
        }
        earlier.devices[entry["name"].asString()] = entry;
    }
    return earlier;
}

}  // namespace kxconfig
