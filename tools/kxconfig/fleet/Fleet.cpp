#include "fleet/Fleet.h"

#include <chrono>
#include <iostream>
#include <map>
#include <memory>

#include "core/DisplayText.h"
#include "core/Errors.h"
#include "core/FileAccess.h"
#include "device/Password.h"
#include "device/TransportWarnings.h"
#include "fleet/Backup.h"
#include "fleet/FleetPrinter.h"
#include "fleet/FleetRunner.h"
#include "fleet/Interrupt.h"
#include "fleet/Inventory.h"
#include "fleet/LiveReport.h"
#include "fleet/Plan.h"
#include "fleet/Progress.h"
#include "fleet/Report.h"
#include "fleet/ReportLock.h"
#include "fleet/Resume.h"

namespace kxconfig {

namespace {

// The devices to work on, with their passwords: every password file is read
// (once each) before any device is contacted.
std::vector<FleetEntry> WithPasswords(const std::vector<FleetDevice>& devices, const std::string& inventory) {
    std::map<std::string, std::string> passwords;  // by password file, "" for the environment
    std::vector<FleetEntry> entries;
    for (const FleetDevice& device : devices) {
        auto found = passwords.find(device.passwordFile);
        if (found == passwords.end()) {
            try {
                const std::string password =
                    ReadPassword(device.passwordFile, std::string("no password: set ") + kPasswordVariable +
                                                          " or name a file in the inventory's password_file column");
                found = passwords.emplace(device.passwordFile, password).first;
            } catch (const UsageError& error) {
                throw UsageError("inventory " + inventory + " line " + std::to_string(device.line) + " (" +
                                 device.name + "): " + error.what());
            }
        }
        entries.push_back(FleetEntry{device, found->second});
    }
    return entries;
}

std::string BackupDirOf(const RunOptions& options, const FleetPlan& plan, const EarlierReport& earlier) {
    if (plan.work == FleetWork::Restore) return plan.restoreDir;
    if (plan.work == FleetWork::Audit) return "";
    if (!options.fleet.backup.empty()) return options.fleet.backup;
    // A resumed run keeps to the earlier backup, which holds the values from
    // before the first change.
    if (!earlier.backupDir.empty()) return earlier.backupDir;
    return DefaultBackupDir(options.fleet.report, PlanHash(plan));
}

// The JSON of an audit: the summary and each device's items or error.
Json::Value AuditResult(const RunRecord& record) {
    Json::Value result;
    result["summary"] = Json::Value(Json::objectValue);
    for (const auto& count : CountStatuses(record.outcomes)) result["summary"][count.first] = count.second;
    result["devices"] = AuditJson(record.outcomes);
    return result;
}

// The results for people, or the JSON for a program. A closed output
// (SIGPIPE is ignored) ends the printing and nothing else.
void PrintRecord(const RunOptions& options, const FleetPlan& plan, const RunRecord& record, StdoutGuard& output,
                 Printer& printer) {
    std::ostream& out = output.Out();
    if (WritesJson(options, output.IsTerminal())) {
        printer.Fleet(WorkName(plan.work), plan.work == FleetWork::Audit ? AuditResult(record) : ReportJson(record));
    } else if (plan.work == FleetWork::Audit) {
        PrintAudit(out, plan.columns, record.outcomes);
    } else {
        PrintResults(out, record);
    }
    out.flush();
}

// The outcomes of the run and the carried ones, in inventory order.
std::vector<DeviceOutcome> InInventoryOrder(const std::vector<FleetDevice>& devices, std::vector<DeviceOutcome> ran,
                                            std::vector<DeviceOutcome> carried) {
    std::map<std::string, DeviceOutcome> byName;
    for (DeviceOutcome& outcome : ran) byName[outcome.device.name] = std::move(outcome);
    for (DeviceOutcome& outcome : carried) byName[outcome.device.name] = std::move(outcome);
    std::vector<DeviceOutcome> ordered;
    for (const FleetDevice& device : devices) ordered.push_back(std::move(byName[device.name]));
    return ordered;
}

}  // namespace

int RunFleet(const RunOptions& options, StdoutGuard& output, Printer& printer) {
    const FleetOptions& fleet = options.fleet;
    const FleetPlan plan = MakePlan(options.words, std::cin);
    const std::vector<FleetDevice> devices = SelectDevices(ReadInventory(fleet.inventory), fleet.only);
    EarlierReport earlier;
    ResumeSplit split{devices, {}};
    if (!fleet.resume.empty()) {
        if (plan.work == FleetWork::Audit) throw UsageError("--resume finishes a change or a restore, not an audit");
        earlier = ReadReport(fleet.resume);
        CheckResumable(earlier, plan, devices);
        split = SplitResumed(devices, earlier);
    }
    // Before any device is contacted: a run that cannot keep its record
    // must not change anything.
    const ReportLock reportLock(fleet.report);
    const std::vector<FleetEntry> entries = WithPasswords(split.toRun, fleet.inventory);
    std::vector<DeviceAddress> addresses;
    for (const FleetDevice& device : split.toRun) addresses.push_back(device.address);
    for (const std::string& warning : TransportWarnings(addresses, options.network)) {
        std::cerr << "kxconfig: " << warning << "\n";
    }
    const std::string backupDir = BackupDirOf(options, plan, earlier);
    std::unique_ptr<BackupFolder> backup;
    if (!backupDir.empty()) {
        backup = std::make_unique<BackupFolder>(backupDir);
        if (plan.work == FleetWork::Restore) {
            if (!FileExists(backupDir)) throw UsageError("no backup folder " + backupDir);
        } else {
            backup->Create(plan);
        }
    }

    RunRecord record;
    record.work = plan.work;
    record.planHash = PlanHash(plan);
    record.planLines = PlanLines(plan);
    record.inventory = fleet.inventory;
    record.backupDir = plan.work == FleetWork::Change ? backupDir : "";
    record.resumed = fleet.resume;
    record.jobs = fleet.jobs;
    record.started = NowText();
    std::vector<DeviceOutcome> waiting;
    for (const FleetDevice& device : split.toRun) waiting.push_back(NotStarted(device));
    record.outcomes = InInventoryOrder(devices, std::move(waiting), split.carried);
    LiveReport live(fleet.report, record);
    live.Start();
    const auto start = std::chrono::steady_clock::now();
    std::vector<DeviceOutcome> ran;
    {
        // Before any thread of the run starts, so that all of them leave
        // the stop signals to it.
        Interrupt interrupt(std::cerr);
        Progress progress(output.IsTerminal() ? &output.Out() : nullptr, static_cast<int>(entries.size()),
                          &interrupt.Flag());
        JobSettings settings;
        settings.options = &options;
        settings.plan = &plan;
        settings.backup = backup.get();
        settings.report = &live;
        FleetRunner runner(settings, fleet.jobs, RetryPolicy{fleet.retry, fleet.retryDelayMs}, interrupt, progress);
        ran = runner.Run(entries);
        progress.Finish();
        record.interrupted = interrupt.Flag().load();
    }
    record.finished = NowText();
    record.elapsedMs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
    record.complete = true;
    record.outcomes = InInventoryOrder(devices, std::move(ran), std::move(split.carried));

    // The record first: the printing may meet a closed output.
    std::string reportError;
    try {
        live.End(record);
    } catch (const DeviceError& error) {
        reportError = error.what();
    }
    PrintRecord(options, plan, record, output, printer);
    if (!reportError.empty()) throw DeviceError(reportError);
    if (!WritesJson(options, output.IsTerminal())) {
        if (!fleet.report.empty()) std::cerr << "kxconfig: report written to " << fleet.report << "\n";
        if (!record.backupDir.empty()) std::cerr << "kxconfig: backups in " << record.backupDir << "\n";
    }
    const int status = AllDone(record.outcomes) ? kExitOk : kExitDevice;
    printer.End(status == kExitOk ? "" : SummaryLine(record.outcomes), status);
    return status;
}

}  // namespace kxconfig
