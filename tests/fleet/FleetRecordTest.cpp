// What a fleet run keeps of what it did: a report on disk from the start
// that names every device whose commit may have reached it, even after
// kill -9 or with a closed output; backups that keep the values from
// before a plan's first change; resumes only of the same plan on the same
// devices; restores that leave devices the run never changed alone.
#include <chrono>
#include <csignal>
#include <dirent.h>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "Elapsed.h"
#include "FleetHarness.h"

namespace fleettest {
namespace {

using Clock = std::chrono::steady_clock;
using testsupport::MsSince;

// Commits that the devices hold back a while, so that a run can be caught
// with commits in flight.
const std::vector<std::string> kSlowCommits{"--fault", "configManager.setConfig=delay:1500"};

// Once the report at `path` has held at least `count` devices in `status`
// for `afterMs`: time for the commits marked to reach their devices, which
// hold back their answers far longer.
std::function<bool()> WhenReportHolds(const std::string& path, const std::string& status, int count,
                                      int afterMs = 300) {
    auto seen = std::make_shared<Clock::time_point>();
    return [path, status, count, afterMs, seen] {
        if (*seen == Clock::time_point()) {
            if (CountWithStatus(ReportNow(path), status) >= count) *seen = Clock::now();
            return false;
        }
        return MsSince(*seen) >= afterMs;
    };
}

// The entries of `dir` whose names start with `prefix`.
std::vector<std::string> EntriesStartingWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> names;
    DIR* folder = opendir(dir.c_str());
    if (folder == nullptr) return names;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    }
    closedir(folder);
    return names;
}

// kill -9 with commits in flight: the report on disk names every device that
// holds the change, and a resume of it finishes the fleet; the backups hold
// the values from before, so a restore puts every device back.
TEST(FleetRecord, ReportOfAKilledRunNamesEveryDeviceItChangedAndResumes) {
    TempDir dir;
    DeviceFleet fleet(8, kSlowCommits);
    ASSERT_TRUE(fleet.Started());
    const std::string script = ChangeScript(dir);
    RunSettings killed;
    killed.interruptWhen = WhenReportHolds(dir.Path("r1.json"), "sending", 2);
    killed.signal = SIGKILL;
    const Outcome run = Kxconfig({"--inventory", fleet.Inventory(), "--jobs", "4", "--timeout", "5000", "--report",
                                  dir.Path("r1.json"), "--backup", dir.Path("backup"), "run", script},
                                 killed);
    ASSERT_EQ(run.status, 128 + SIGKILL) << run.err;

    const Json::Value report = ParseJson(ReadFile(dir.Path("r1.json")));
    EXPECT_FALSE(report["complete"].asBool());
    const std::map<std::string, Json::Value> entries = ByName(report);
    ASSERT_EQ(entries.size(), 8u);
    int changed = 0;
    for (const auto& device : Audit(fleet, {"Frame", "BitRate"})) {
        if (device.second["Frame"].asInt() == kFrameBefore) continue;
        ++changed;
        const std::string status = entries.at(device.first)["status"].asString();
        EXPECT_TRUE(status == "sending" || status == "applied") << device.first << " holds the change: " << status;
    }
    EXPECT_GT(changed, 0);
    for (const auto& entry : entries) {
        if (entry.second["status"] != "sending") continue;
        for (const Json::Value& change : entry.second["changes"]) {
            EXPECT_EQ(change["result"].asString(), "unconfirmed") << entry.first;
        }
    }

    const Outcome resumed = Kxconfig({"--inventory", fleet.Inventory(), "--jobs", "8", "--timeout", "5000", "--resume",
                                      dir.Path("r1.json"), "--report", dir.Path("r2.json"), "run", script});
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    const Json::Value second = ParseJson(ReadFile(dir.Path("r2.json")));
    EXPECT_EQ(second["summary"]["applied"].asInt(), 8) << second.toStyledString();
    ExpectDevicesMatchReport(fleet, second);

    const Outcome restored =
        Kxconfig({"--inventory", fleet.Inventory(), "--jobs", "8", "--timeout", "5000", "restore", dir.Path("backup")});
    EXPECT_EQ(restored.status, 0) << restored.err;
    ExpectDevicesAsBefore(fleet);
}

// A plain rerun after a killed run finds the killed run's backup of the
// same plan beside the report and keeps it: its restore puts back the
// values from before either run.
TEST(FleetRecord, RerunAfterAKilledRunKeepsTheFirstBackup) {
    TempDir dir;
    DeviceFleet fleet(4, kSlowCommits);
    ASSERT_TRUE(fleet.Started());
    const std::vector<std::string> run{"--inventory", fleet.Inventory(),  "--timeout", "5000",
                                       "--report",    dir.Path("r.json"), "run",       ChangeScript(dir)};
    RunSettings killed;
    killed.interruptWhen = WhenReportHolds(dir.Path("r.json"), "sending", 1);
    killed.signal = SIGKILL;
    const Outcome first = Kxconfig(run, killed);
    ASSERT_EQ(first.status, 128 + SIGKILL) << first.err;
    const std::string firstBackup = ReportNow(dir.Path("r.json"))["backup"].asString();
    ASSERT_FALSE(firstBackup.empty());

    const Outcome rerun = Kxconfig(run);
    EXPECT_EQ(rerun.status, 0) << rerun.err;
    const Json::Value report = ParseJson(ReadFile(dir.Path("r.json")));
    EXPECT_EQ(report["backup"].asString(), firstBackup);
    EXPECT_EQ(EntriesStartingWith(dir.Path(""), "kxconfig-backup-").size(), 1u);

    const Outcome restored =
        Kxconfig({"--inventory", fleet.Inventory(), "--timeout", "5000", "restore", report["backup"].asString()});
    EXPECT_EQ(restored.status, 0) << restored.err;
    ExpectDevicesAsBefore(fleet);
}

// Standard output closed before the run ends (| head): the run goes on and
// its report is written.
TEST(FleetRecord, ClosedOutputEndsThePrintingNotTheRun) {
    TempDir dir;
    DeviceFleet fleet(2, {});
    ASSERT_TRUE(fleet.Started());
    RunSettings closed;
    closed.closedOutput = true;
    const Outcome run = Kxconfig({"--inventory", fleet.Inventory(), "--report", dir.Path("r.json"), "--backup",
                                  dir.Path("backup"), "run", ChangeScript(dir)},
                                 closed);
    EXPECT_EQ(run.status, 0) << run.err;
    const Json::Value report = ReportNow(dir.Path("r.json"));
    EXPECT_TRUE(report["complete"].asBool());
    EXPECT_EQ(report["summary"]["applied"].asInt(), 2);
}

// A second run on a report that a first run is writing is refused before it
// contacts any device; the first goes on.
TEST(FleetRecord, SecondRunOnOneReportIsRefused) {
    TempDir dir;
    DeviceFleet fleet(2, kSlowCommits);
    ASSERT_TRUE(fleet.Started());
    const std::string script = ChangeScript(dir);
    Outcome first;
    std::thread running([&] {
        first = Kxconfig({"--inventory", fleet.Inventory(), "--timeout", "5000", "--report", dir.Path("r.json"),
                          "--backup", dir.Path("b1"), "run", script});
    });
    const Clock::time_point start = Clock::now();
    while (ReportNow(dir.Path("r.json")).isNull() && MsSince(start) < 30000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const Outcome second = Kxconfig(
        {"--inventory", fleet.Inventory(), "--report", dir.Path("r.json"), "--backup", dir.Path("b2"), "run", script});
    running.join();
    EXPECT_EQ(second.status, 2) << second.err;
    EXPECT_NE(second.err.find("another run is writing the report " + dir.Path("r.json")), std::string::npos)
        << second.err;
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(ParseJson(ReadFile(dir.Path("r.json")))["summary"]["applied"].asInt(), 2);
    EXPECT_EQ(fleet.Requests("configManager.setConfig"), 2) << "the second run reached a device";
}

// A resume finishes the earlier run's plan on the earlier run's devices: the
// same commands from another file are that plan, other values or a device
// moved to another URL are not.
TEST(FleetRecord, ResumeOnlyOfTheSamePlanOnTheSameDevices) {
    TempDir dir;
    DeviceFleet fleet(3, {"--fault", "2:*=offline:600"});
    ASSERT_TRUE(fleet.Started());
    const std::string rows = ReadFile(fleet.Inventory());
    const std::string inventory = dir.Path("two.csv");
    WriteFile(inventory, rows.substr(0, rows.find("\ndev003")) + "\n");
    const Outcome run = Kxconfig({"--inventory", inventory, "--timeout", "1000", "--report", dir.Path("r1.json"),
                                  "--backup", dir.Path("backup"), "run", ChangeScript(dir)});
    ASSERT_EQ(run.status, 1) << run.err;
    fleet.ClearFaults(2);

    // dev002 at dev003's address.
    const std::string port2 = std::to_string(fleet.Port(2));
    const std::string port3 = std::to_string(fleet.Port(3));
    std::string movedRows = ReadFile(inventory);
    movedRows.replace(movedRows.find(":" + port2), port2.size() + 1, ":" + port3);
    WriteFile(dir.Path("moved.csv"), movedRows);
    WriteFile(dir.Path("other.kx"), "set Frame 21\nset BitRate 2048\ncommit\n");
    WriteFile(dir.Path("same.kx"), "# the same change, written again\nset frame 20\n\nset BitRate 2048\ncommit\n");
    struct Case {
        std::string inventory;
        std::string script;
        int status;
        std::string message;
    };
    const std::vector<Case> cases{
        {inventory, dir.Path("other.kx"), 2,
         "is of another plan (set Frame 20; set BitRate 2048; commit), not of this one (set Frame 21; set BitRate "
         "2048; commit)"},
        {dir.Path("moved.csv"), ChangeScript(dir), 2,
         "dev002 (http://127.0.0.1:" + port2 + " in the report, http://127.0.0.1:" + port3 + " in the inventory)"},
        {inventory, dir.Path("same.kx"), 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script + " " + c.inventory);
        const int commits = fleet.Requests("configManager.setConfig");
        const Outcome resumed = Kxconfig({"--inventory", c.inventory, "--timeout", "5000", "--resume",
                                          dir.Path("r1.json"), "--report", dir.Path("r2.json"), "run", c.script});
        EXPECT_EQ(resumed.status, c.status) << resumed.err;
        EXPECT_NE(resumed.err.find(c.message), std::string::npos) << resumed.err;
        if (c.status == 2) {
            EXPECT_EQ(fleet.Requests("configManager.setConfig"), commits);
        }
    }
    const std::map<std::string, Json::Value> devices = Audit(fleet, {"Frame"});
    EXPECT_EQ(devices.at(DeviceName(2))["Frame"].asInt(), 20);
    EXPECT_EQ(devices.at(DeviceName(3))["Frame"].asInt(), kFrameBefore);
}

// A device that took its commit and stopped answering before it was read
// back holds the change: the report says it was sent.
TEST(FleetRecord, DeviceLostAfterItsCommitIsReportedSent) {
    TempDir dir;
    DeviceFleet fleet(2, {"--fault", "1:configManager.setConfig=delay:4000"});
    ASSERT_TRUE(fleet.Started());
    const std::string report = dir.Path("r.json");
    // dev001 goes away while its commit's answer is held back: well after
    // the commit was marked, and the few reads before it sent, and well
    // before the answer comes.
    std::thread cut([&] {
        const Clock::time_point start = Clock::now();
        while (ByName(ReportNow(report))[DeviceName(1)]["status"] != "sending" && MsSince(start) < 30000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        fleet.AddFault(1, "*=offline:600");
    });
    const Outcome run = Kxconfig({"--inventory", fleet.Inventory(), "--timeout", "5000", "--report", report, "--backup",
                                  dir.Path("backup"), "run", ChangeScript(dir)});
    cut.join();
    EXPECT_EQ(run.status, 1) << run.err;
    const Json::Value result = ParseJson(ReadFile(report));
    const Json::Value lost = ByName(result)[DeviceName(1)];
    EXPECT_EQ(lost["status"].asString(), "unreachable");
    EXPECT_EQ(lost["reason"].asString().find("sent; verification failed (the device stopped answering)"), 0u)
        << lost["reason"];
    ASSERT_GE(lost["changes"].size(), 2u);
    for (const Json::Value& change : lost["changes"]) EXPECT_EQ(change["result"].asString(), "unverified");
    ExpectDevicesMatchReport(fleet, result);
}

// A restore after a change that reached only some devices: the others have
// no backup, were never changed, and are left alone without failing it.
TEST(FleetRecord, RestoreLeavesDevicesWithoutABackupUnchanged) {
    TempDir dir;
    DeviceFleet fleet(3, {"--fault", "3:*=offline:600"});
    ASSERT_TRUE(fleet.Started());
    const Outcome run = Kxconfig({"--inventory", fleet.Inventory(), "--timeout", "1000", "--backup", dir.Path("backup"),
                                  "run", ChangeScript(dir)});
    ASSERT_EQ(run.status, 1) << run.err;
    fleet.ClearFaults(3);
    const Outcome restored =
        Kxconfig({"--inventory", fleet.Inventory(), "--report", dir.Path("r.json"), "restore", dir.Path("backup")});
    EXPECT_EQ(restored.status, 0) << restored.err;
    const std::map<std::string, Json::Value> entries = ByName(ParseJson(ReadFile(dir.Path("r.json"))));
    EXPECT_EQ(entries.at(DeviceName(1))["status"].asString(), "applied");
    EXPECT_EQ(entries.at(DeviceName(3))["status"].asString(), "unchanged");
    EXPECT_EQ(entries.at(DeviceName(3))["reason"].asString().find("nothing to restore"), 0u);
    ExpectDevicesAsBefore(fleet);
}

}  // namespace
}  // namespace fleettest
