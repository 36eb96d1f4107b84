// kxconfig over fleets of simulated devices served by one kxdevice process
// on loopback: every device's final configuration is checked against what
// the report says of it, across faults, a resume, an interruption and a
// restore.
#include <algorithm>
#include <csignal>
#include <cstring>
#include <set>
#include <sstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "FleetHarness.h"

namespace fleettest {
namespace {

// The inventory with `passwordFile` in the rows of the devices named.
std::string WithPasswordFile(const std::string& inventory, const std::set<std::string>& names,
                             const std::string& passwordFile, const std::string& path) {
    // Copies the inventory row by row and appends `passwordFile` to the rows whose first field is
    // in `names`. This fills in the password_file column because that column comes last and is
    // still empty; a row that already named a file would end up with both paths run together. The
    // header starts with a column title instead of a device name, so it passes through unchanged.
    std::string text;
    std::istringstream lines(ReadFile(inventory));
    std::string line;
    while (std::getline(lines, line)) {
        const std::string name = line.substr(0, line.find(','));
        text += line + (names.count(name) != 0 ? passwordFile : "") + "\n";
    }
    WriteFile(path, text);
    return path;
}

void ExpectNoPassword(const std::vector<std::string>& texts) {
    // The check compares positions, so a failure prints the offset at which the password was found
    // instead of the text around it.
    for (const std::string& text : texts) EXPECT_EQ(text.find(kPassword), std::string::npos);
}

// 200 devices, a few of them dead, slow, locked, adapting or ignoring; then
// the faults lifted and the run resumed; then everything restored.
TEST(FleetRun, TwoHundredDevicesFaultsResumeAndRestore) {
    TempDir dir;
    // 1024..1536 leaves out the script's BitRate 2048, so device 80 cannot simply take the change.
    // The file has to exist before the fleet starts, because the fleet's arguments name it.
    WriteFile(dir.Path("adapting.json"), NarrowProfile(1024, 1536, false));
    // Each fault leads to one status checked below: offline to "unreachable", a delay of 5000
    // against the call timeout of 800 to "timed out", adapt to "adapted", ignore to "not applied".
    // The delay of 20 on a quarter of the devices is short enough that they still count as
    // applied.
    const std::vector<std::string> faults{"--fault",          "25%:*=delay:20",
                                          "--fault",          "10,20,30:*=offline:600",
                                          "--fault",          "40,50:*=delay:5000",
                                          "--fault",          "80:configManager.setConfig=adapt",
                                          "--fault",          "90:configManager.setConfig=ignore",
                                          "--device-profile", "80:" + dir.Path("adapting.json")};
    DeviceFleet fleet(200, faults);
    ASSERT_TRUE(fleet.Started());
    // Devices 60 and 70 read their password from this file. It is rewritten with the right
    // password before the resume, so the inventory itself stays the same for both runs.
    WriteFile(dir.Path("wrong"), "not-the-password\n");
    const std::string inventory =
        WithPasswordFile(fleet.Inventory(), {DeviceName(60), DeviceName(70)}, dir.Path("wrong"), dir.Path("inv.csv"));
    const std::string script = ChangeScript(dir);
    // The run, the resume and the restore share these options, above all the inventory and the
    // backup directory. --force matters for device 80: with the same profile and no --force,
    // RefusesValuesOutsideADevicesOwnLimitsAndShowsProgressOnATerminal gets "refused", and nothing
    // would be left to adapt.
    const std::vector<std::string> common{"--inventory", inventory,  "--jobs",          "32", "--call-timeout", "800",
                                          "--force",     "--backup", dir.Path("backup")};

    std::vector<std::string> first = common;
    first.insert(first.end(), {"--report", dir.Path("r1.json"), "run", script});
    const Outcome run = Kxconfig(first);
    // Nine devices that did not end as applied are enough for status 1, although the other 191
    // did. Status 2 is what the usage errors in FleetUsage give.
    EXPECT_EQ(run.status, 1) << run.err;
    const Json::Value report = ParseJson(ReadFile(dir.Path("r1.json")));
    // FleetResult takes out "command" after checking it, so what remains can be compared with the
    // report file as a whole.
    EXPECT_EQ(FleetResult(run.out, "change"), report) << "the JSON output's result is the report";
    EXPECT_EQ(ParseJson(run.out)["error"]["status"].asInt(), 1) << run.out;
    std::map<std::string, std::string> statuses;
    for (const Json::Value& entry : report["devices"]) statuses[entry["name"].asString()] = entry["status"].asString();
    // The devices expected to end as anything but "applied". There are nine, which gives the 191
    // applied below (200 - 9) and the nine that the resume has to run again.
    const std::map<std::string, std::string> odd{
        {DeviceName(10), "unreachable"},   {DeviceName(20), "unreachable"}, {DeviceName(30), "unreachable"},
        {DeviceName(40), "timed out"},     {DeviceName(50), "timed out"},   {DeviceName(60), "login refused"},
        {DeviceName(70), "login refused"}, {DeviceName(80), "adapted"},     {DeviceName(90), "not applied"}};
    for (int number = 1; number <= 200; ++number) {
        const std::string name = DeviceName(number);
        const auto found = odd.find(name);
        // A device missing from the report yields an empty status here and fails the comparison,
        // so the loop also proves that all 200 are listed.
        EXPECT_EQ(statuses[name], found == odd.end() ? "applied" : found->second) << name;
    }
    EXPECT_EQ(report["summary"]["applied"].asInt(), 191);
    // BitRate is the third change of the entry although the script sets just two items, so
    // positions in this list do not follow the script. Its "after" is what the device holds, not
    // what was asked: 2048 was cut to the profile's upper limit, 1536.
    const Json::Value adapted = ByName(report)[DeviceName(80)]["changes"];
    EXPECT_EQ(adapted[2]["item"].asString(), "BitRate");
    EXPECT_EQ(adapted[2]["before"].asInt(), kBitRateBefore);
    EXPECT_EQ(adapted[2]["after"].asInt(), 1536);
    // This call also lifts every fault, and the resume below relies on that: without it devices 10
    // to 50 would fail again and 80 and 90 would still adapt or ignore the commit.
    ExpectDevicesMatchReport(fleet, report);

    // A device that the first run finished is changed by hand: a resume
    // that touched it again would set it back.
    const Outcome byHand = Kxconfig({"--device", "http://127.0.0.1:" + std::to_string(fleet.Port(1)), "--user", "admin",
                                     "set", "BitRate", "3000", "commit"});
    ASSERT_EQ(byHand.status, 0) << byHand.err;
    // Same path, now with the right password, so devices 60 and 70 can log in when the resume
    // reads the unchanged inventory.
    WriteFile(dir.Path("wrong"), std::string(kPassword) + "\n");
    std::vector<std::string> resume = common;
    // The resume reads r1.json and writes r2.json, which leaves the first report as it was.
    resume.insert(resume.end(), {"--resume", dir.Path("r1.json"), "--report", dir.Path("r2.json"), "run", script});
    const Outcome resumed = Kxconfig(resume);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    const Json::Value second = ParseJson(ReadFile(dir.Path("r2.json")));
    // The summary counts the carried entries too: 191 taken over and 9 run again make 200.
    EXPECT_EQ(second["summary"]["applied"].asInt(), 200);
    int ranAgain = 0;
    for (const Json::Value& entry : second["devices"]) {
        const bool carried = entry.isMember("carried");
        // An entry is "carried" exactly when the first run had applied the device. Both directions
        // matter: a finished device must not run again, and an unfinished one must not be passed
        // over.
        EXPECT_EQ(carried, odd.count(entry["name"].asString()) == 0) << entry["name"];
        ranAgain += carried ? 0 : 1;
    }
    EXPECT_EQ(ranAgain, 9);
    ExpectDevicesMatchReport(fleet, second);
    // 3000 is neither the script's 2048 nor the value from before, so it can only still be there
    // if the resume left device 1 alone.
    EXPECT_EQ(Audit(fleet, {"BitRate"})[DeviceName(1)]["BitRate"].asInt(), 3000) << "the resume touched a done device";

    std::vector<std::string> restore = common;
    // The backups date from before the first run, so the restore also replaces the 3000 set by
    // hand on device 1.
    restore.insert(restore.end(), {"--report", dir.Path("r3.json"), "restore", dir.Path("backup")});
    const Outcome restored = Kxconfig(restore);
    EXPECT_EQ(restored.status, 0) << restored.err;
    const std::map<std::string, Json::Value> after = Audit(fleet, {"Frame", "BitRate", "GOP"});
    // Audit leaves out devices it could not read, so without this count the loop below would pass
    // over them in silence.
    ASSERT_EQ(after.size(), 200u);
    for (const auto& device : after) {
        EXPECT_EQ(device.second["Frame"].asInt(), kFrameBefore) << device.first;
        EXPECT_EQ(device.second["BitRate"].asInt(), kBitRateBefore) << device.first;
        EXPECT_EQ(device.second["GOP"].asInt(), 50) << device.first;
    }
    // The password reaches kxconfig through the environment and, for devices 60 and 70, through a
    // file; it must not turn up in what the runs print, in the reports or in the backup looked at
    // here.
    ExpectNoPassword({run.out, run.err, resumed.out, resumed.err, restored.out, restored.err,
                      ReadFile(dir.Path("r1.json")), ReadFile(dir.Path("r2.json")),
                      ReadFile(dir.Path("backup/" + DeviceName(1) + ".json"))});
}

// Ctrl-C half-way, or the terminal closed (SIGHUP): the report accounts
// for every device, and each one holds what its entry says; a resume
// finishes the rest.
TEST(FleetRun, InterruptedRunLeavesAMatchingReportAndResumes) {
    // Each signal gets its own directory and fleet, so the second round starts with unchanged
    // devices and no earlier report or backup.
    for (const int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TempDir dir;
        // The delay on every request stretches the run, so that the signal arrives while most of
        // the 40 devices are still waiting.
        DeviceFleet fleet(40, {"--fault", "*=delay:20"});
        ASSERT_TRUE(fleet.Started());
        const std::string script = ChangeScript(dir);
        // Interrupted once the first commits reached their devices: the ones
        // running then finish, the rest never start.
        RunSettings settings;
        // Waiting for two commits ensures that some device ends as applied; with 4 jobs for 40
        // devices, plenty are then left to be interrupted.
        settings.interruptWhen = [&fleet] { return fleet.Requests("configManager.setConfig") >= 2; };
        settings.signal = signal;
        const Outcome run = Kxconfig({"--inventory", fleet.Inventory(), "--jobs", "4", "--report", dir.Path("r1.json"),
                                      "--backup", dir.Path("backup"), "run", script},
                                     settings);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("interrupted"), std::string::npos) << run.err;
        const Json::Value report = ParseJson(ReadFile(dir.Path("r1.json")));
        EXPECT_TRUE(report["interrupted"].asBool());
        // "complete" means that the report was finished, not that every device was changed: it is
        // true here, but false after the SIGKILL in FleetRecordTest.cpp, where nothing could close
        // the report.
        EXPECT_TRUE(report["complete"].asBool());
        EXPECT_GT(report["summary"]["applied"].asInt(), 0);
        EXPECT_GT(report["summary"]["interrupted"].asInt(), 0);
        // The two counts must add up to the whole fleet, so no device may be left in another state
        // such as "sending" or failed.
        EXPECT_EQ(report["summary"]["applied"].asInt() + report["summary"]["interrupted"].asInt(), 40);
        ExpectDevicesMatchReport(fleet, report);

        const Outcome resumed = Kxconfig({"--inventory", fleet.Inventory(), "--jobs", "16", "--resume",
                                          dir.Path("r1.json"), "--report", dir.Path("r2.json"), "run", script});
        EXPECT_EQ(resumed.status, 0) << resumed.err;
        const Json::Value second = ParseJson(ReadFile(dir.Path("r2.json")));
        EXPECT_EQ(second["summary"]["applied"].asInt(), 40);
        ExpectDevicesMatchReport(fleet, second);
    }
}

// A device that is back after a short outage is applied by a retry; one
// that stays away is tried as often as asked and reported unreachable.
TEST(FleetRun, RetriesUnreachableDevicesWithBackOff) {
    TempDir dir;
    // Device 1 is meant to be away for the first attempt and back before the last; device 2 stays
    // away longer than all the attempts take.
    DeviceFleet fleet(2, {"--fault", "1:*=offline:2", "--fault", "2:*=offline:600"});
    ASSERT_TRUE(fleet.Started());
    const Outcome run = Kxconfig({"--inventory", fleet.Inventory(), "--retry", "2", "--retry-delay", "800", "--report",
                                  dir.Path("r.json"), "--backup", dir.Path("backup"), "run", ChangeScript(dir)});
    EXPECT_EQ(run.status, 1);
    const std::map<std::string, Json::Value> entries = ByName(ParseJson(ReadFile(dir.Path("r.json"))));
    const Json::Value& back = entries.at(DeviceName(1));
    EXPECT_EQ(back["status"].asString(), "applied");
    // How many attempts device 1 needs depends on timing, so just the lower bound is fixed: one
    // failure and one success.
    EXPECT_GE(back["attempts"].asInt(), 2);
    const Json::Value& away = entries.at(DeviceName(2));
    EXPECT_EQ(away["status"].asString(), "unreachable");
    // --retry counts the tries after the first: 1 + 2 = 3.
    EXPECT_EQ(away["attempts"].asInt(), 3);
}

// Devices differ: one whose limits do not take the value is refused and
// left alone. On a terminal the run shows its progress line and a table;
// on a pipe nothing but the JSON report.
TEST(FleetRun, RefusesValuesOutsideADevicesOwnLimitsAndShowsProgressOnATerminal) {
    TempDir dir;
    WriteFile(dir.Path("narrow.json"), NarrowProfile(1024, 1536, false));
    DeviceFleet fleet(3, {"--device-profile", "2:" + dir.Path("narrow.json")});
    ASSERT_TRUE(fleet.Started());
    // Standard output becomes a pseudo-terminal, and that alone switches kxconfig to the progress
    // line and the table; the second run has the same arguments on a pipe and gives JSON.
    RunSettings terminal;
    terminal.terminal = true;
    const Outcome run =
        Kxconfig({"--inventory", fleet.Inventory(), "--backup", dir.Path("backup"), "set", "BitRate", "2048", "commit"},
                 terminal);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("devices/s"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\r"), std::string::npos);
    EXPECT_NE(run.out.find("refused"), std::string::npos);
    EXPECT_NE(run.out.find("outside the allowed range 1024..1536"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("3 devices: 2 applied, 1 refused"), std::string::npos) << run.out;

    const Outcome piped = Kxconfig(
        {"--inventory", fleet.Inventory(), "--backup", dir.Path("backup"), "set", "BitRate", "2048", "commit"});
    EXPECT_EQ(piped.out.find("devices/s"), std::string::npos);
    const Json::Value report = FleetResult(piped.out, "change");
    EXPECT_EQ(report["summary"]["refused"].asInt(), 1);
    EXPECT_EQ(ByName(report)[DeviceName(2)]["status"].asString(), "refused");
    const std::map<std::string, Json::Value> devices = Audit(fleet, {"BitRate"});
    EXPECT_EQ(devices.at(DeviceName(1))["BitRate"].asInt(), 2048);
    // Refused means that nothing was sent: the device keeps its old value after both runs.
    EXPECT_EQ(devices.at(DeviceName(2))["BitRate"].asInt(), kBitRateBefore);
}

// An audit: devices as rows, items as columns, the odd value marked; as JSON
// one object per device with its items or its error.
TEST(FleetAudit, TableMarksValuesThatDifferAndJsonNamesErrors) {
    DeviceFleet fleet(4, {"--fault", "4:*=offline:600"});
    ASSERT_TRUE(fleet.Started());
    // dev002 is set apart from the rest first, so that the table has one odd value, 12 among 25s,
    // to mark.
    ASSERT_EQ(Kxconfig({"--device", "http://127.0.0.1:" + std::to_string(fleet.Port(2)), "--user", "admin", "set",
                        "Frame", "12", "commit"})
                  .status,
              0);
    // The output is a pipe here, so the table has to be asked for with --table.
    const Outcome table =
        Kxconfig({"--inventory", fleet.Inventory(), "--table", "--timeout", "1000", "get", "Frame", "BitRate"});
    EXPECT_EQ(table.status, 1);
    EXPECT_NE(table.out.find("DEVICE  Frame  BitRate  ERROR"), std::string::npos) << table.out;
    // The spacing is part of the check. Frame is 5 wide plus a gap of 2, so "12 *" is followed by
    // 3 spaces and the "25" of dev001 by 5.
    EXPECT_NE(table.out.find("dev002  12 *   4096"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("dev001  25     4096"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("dev004  -      -        unreachable"), std::string::npos) << table.out;

    const Outcome json =
        Kxconfig({"--inventory", fleet.Inventory(), "--only", "dev002,dev004", "--timeout", "1000", "get", "Frame"});
    const Json::Value audit = FleetResult(json.out, "audit");
    EXPECT_EQ(audit["summary"]["unreachable"].asInt(), 1) << json.out;
    const Json::Value& devices = audit["devices"];
    ASSERT_EQ(devices.size(), 2u);
    // The entries are read by index, so this also fixes their order: dev002 before dev004.
    EXPECT_EQ(devices[0]["name"].asString(), "dev002");
    EXPECT_EQ(devices[0]["items"]["Frame"].asInt(), 12);
    EXPECT_EQ(devices[1]["status"].asString(), "unreachable");
    EXPECT_FALSE(devices[1]["error"].asString().empty());
}

// Usage errors end the run with status 2 before any device is contacted.
TEST(FleetUsage, RefusedBeforeAnyDeviceIsContacted) {
    TempDir dir;
    DeviceFleet fleet(2, {});
    ASSERT_TRUE(fleet.Started());
    const std::string rows = ReadFile(fleet.Inventory());
    const std::string good = fleet.Inventory();
    WriteFile(dir.Path("short.csv"), rows + "dev003,http://127.0.0.1:1\n");
    WriteFile(dir.Path("twice.csv"), rows + rows.substr(rows.find('\n') + 1));
    WriteFile(dir.Path("url.csv"), rows + "dev003,ftp://127.0.0.1:1,admin,\n");
    WriteFile(dir.Path("nofile.csv"), rows + "dev003,http://127.0.0.1:1,admin," + dir.Path("missing") + "\n");
    WriteFile(dir.Path("header.csv"), "name,url,user\ndev001,http://127.0.0.1:1,admin\n");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    std::vector<Case> cases;
    // A name is the name of the device's backup file. (The error stream
    // shows a control character escaped.)
    const std::vector<std::pair<std::string, std::string>> names{
        {"../../escaped", "line 4: the device name ../../escaped starts with a dot"},
        {"site/cam", "line 4: the device name site/cam holds a path separator"},
        {"site\\cam", "line 4: the device name site\\cam holds a path separator"},
        {".hidden", "line 4: the device name .hidden starts with a dot"},
        {"cam..1", "line 4: the device name cam..1 holds .."},
        {"cam\x01", "holds a control character"},
    };
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string path = dir.Path("name" + std::to_string(i) + ".csv");
        WriteFile(path, rows + names[i].first + ",http://127.0.0.1:1,admin,\n");
        // Reading one item is enough, since the inventory must be refused before the command
        // matters.
        cases.push_back({{"--inventory", path, "get", "Frame"}, names[i].second});
    }
    // One device twice, however its URL is written.
    const std::string first = "http://127.0.0.1:" + std::to_string(fleet.Port(1));
    // A trailing slash and a scheme in capitals do not make another device. The message is
    // expected to show the plain form in all three cases.
    for (const std::string& url : {first, first + "/", "HTTP://127.0.0.1:" + std::to_string(fleet.Port(1))}) {
        // Every round adds one case, so the number of cases so far gives each file a name of its
        // own.
        const std::string path = dir.Path("same" + std::to_string(cases.size()) + ".csv");
        WriteFile(path, rows + "dev003," + url + ",admin,\n");
        cases.push_back({{"--inventory", path, "get", "Frame"},
                         "line 4: device dev003 has the URL " + first + " of device dev001 on line 2"});
    }
    WriteFile(dir.Path("host.csv"),
              "name,url,user,password_file\na,http://cam.example:80,admin,\n"
              "b,http://CAM.Example:80/,admin,\n");
    // Hosts are compared without regard to case, yet the message keeps the capitals as written and
    // drops just the trailing slash.
    cases.push_back({{"--inventory", dir.Path("host.csv"), "get", "Frame"},
                     "line 3: device b has the URL http://CAM.Example:80 of device a on line 2"});
    // A report that could not be written would be found out only after the
    // devices were changed.
    mkdir(dir.Path("folder.json").c_str(), 0700);
    WriteFile(dir.Path("readonly.json"), "{}", 0444);
    // Three ways for a report to be unwritable: its directory is missing, the path is itself a
    // directory, or the file is read-only.
    for (const std::string& report : {dir.Path("missing/r.json"), dir.Path("folder.json"), dir.Path("readonly.json")}) {
        cases.push_back({{"--inventory", good, "--report", report, "set", "Frame", "20", "commit"},
                         "cannot write report " + report});
    }
    const std::vector<Case> fixed{
        {{"--inventory", dir.Path("short.csv"), "get", "Frame"}, "line 4: 2 fields where the header has 4"},
        {{"--inventory", dir.Path("twice.csv"), "get", "Frame"}, "line 4: device dev001 is named twice"},
        {{"--inventory", dir.Path("url.csv"), "get", "Frame"}, "line 4:"},
        {{"--inventory", dir.Path("nofile.csv"), "get", "Frame"}, "line 4 (dev003): password file"},
        {{"--inventory", dir.Path("header.csv"), "get", "Frame"}, "lacks the column password_file"},
        {{"--inventory", good, "--only", "dev009", "get", "Frame"}, "--only names dev009"},
        {{"--inventory", good, "get", "Frame", "set", "Frame", "20", "commit"}, "either reads"},
        {{"--inventory", good, "set", "Frame", "20"}, "end with commit"},
        {{"--inventory", good, "diff"}, "the commands are get and dump"},
        {{"--inventory", good, "--dry-run", "set", "Frame", "20", "commit"}, "--dry-run"},
        {{"--inventory", good, "--device", "http://127.0.0.1:1", "get", "Frame"}, "--device"},
        {{"--inventory", good, "--resume", dir.Path("none.json"), "set", "Frame", "20", "commit"}, "report"},
        {{"--report", dir.Path("r.json"), "get", "Frame"}, "go with --inventory"},
    };
    cases.insert(cases.end(), fixed.begin(), fixed.end());
    for (const Case& c : cases) {
        const Outcome outcome = Kxconfig(c.args);
        // The expected message is printed on failure because it is what tells the cases apart;
        // they share one loop and have no names.
        EXPECT_EQ(outcome.status, 2) << c.message << "\n" << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    }
    // kxdevice logs one line per request, so a single look at the end covers all the cases. It
    // needs the fleet to be really running: with no device listening, the log would be empty
    // whatever kxconfig did.
    EXPECT_EQ(fleet.Err().find("POST"), std::string::npos) << fleet.Err();
}

}  // namespace
}  // namespace fleettest
