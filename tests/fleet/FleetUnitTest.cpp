// The parts of a fleet run that need no device: the inventory's CSV and
// device names, the plan read from the commands and its hash, the report as
// the run writes it, the progress line and the retry waits.
#include <atomic>
#include <sstream>

#include <gtest/gtest.h>

#include "core/Errors.h"
#include "FleetHarness.h"
#include "fleet/DeviceFileName.h"
#include "fleet/FleetRunner.h"
#include "fleet/Inventory.h"
#include "fleet/LiveReport.h"
#include "fleet/Plan.h"
#include "fleet/Progress.h"

namespace kxconfig {
namespace {

// Feeds small literal inputs to the helpers behind a fleet run and compares their results word for
// word, so a changed message or status text has to be changed here too. Inventory text goes
// through ReadInventory into FleetDevice records, which SelectDevices then narrows by name.
// Command words, or a script stream, go through MakePlan into a FleetPlan, which PlanHash
// condenses for comparison. Outcomes made by NotStarted fill a RunRecord that LiveReport writes
// out, in the order Start, Sending, Finished, End. Tests that need files make their own TempDir,
// so none depends on another having run.
TEST(InventoryCsv, SplitsQuotedAndPlainFields) {
    struct Case {
        std::string line;
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases{
        {"a,b,c", {"a", "b", "c"}},
        {" a , b ,", {"a", "b", ""}},
        {"\"x, y\",z", {"x, y", "z"}},
        {"\"say \"\"hi\"\"\",", {"say \"hi\"", ""}},
        {"", {""}},
    };
    // Blanks around plain fields go, while a comma inside quotes stays and a doubled quote becomes
    // one. A trailing comma yields a last empty field, so " a , b ," has three fields, and an
    // empty line yields one empty field rather than none.
    for (const Case& c : cases) EXPECT_EQ(SplitCsvLine(c.line), c.fields) << c.line;
    // The three refusals are a quote left open, text after a closing quote, and a quote inside a
    // plain field.
    for (const std::string bad : {"\"open", "\"a\"b,c", "a\"b"}) {
        EXPECT_THROW(SplitCsvLine(bad), UsageError) << bad;
    }
}

TEST(InventoryCsv, KeepsFurtherColumnsAndSkipsCommentsInAnyColumnOrder) {
    fleettest::TempDir dir;
    // The second row ends in a carriage return and has the password path last, so a reader that
    // split on the newline alone would leave the return on the path checked below.
    fleettest::WriteFile(dir.Path("inv.csv"),
                         "# cameras of the north site\n"
                         "site,name,user,url,password_file\n"
                         "\n"
                         "\"North, gate\",cam1,admin,http://127.0.0.1:8080,\n"
                         "North,cam2,ops,http://[::1]:81,/etc/kx/pw\r\n");
    const std::vector<FleetDevice> devices = ReadInventory(dir.Path("inv.csv"));
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].name, "cam1");
    EXPECT_EQ(devices[0].address.port, 8080);
    EXPECT_EQ(devices[0].passwordFile, "");
    // The number is the line in the file, with comments and blanks counted: comment 1, header 2,
    // blank 3, cam1 4.
    EXPECT_EQ(devices[0].line, 4);
    // Four of the five headers fill fields of the device; site is not one of them and is kept as a
    // pair of header and value.
    ASSERT_EQ(devices[0].columns.size(), 1u);
    EXPECT_EQ(devices[0].columns[0].second, "North, gate");
    // The brackets belong to the URL's way of writing IPv6 and are not part of the host.
    EXPECT_EQ(devices[1].address.host, "::1");
    EXPECT_EQ(devices[1].user, "ops");
    EXPECT_EQ(devices[1].passwordFile, "/etc/kx/pw");
    EXPECT_EQ(SelectDevices(devices, {"cam2"}).size(), 1u);
    EXPECT_THROW(SelectDevices(devices, {"cam3"}), UsageError);
}

// An inventory written by a spreadsheet: a byte-order mark, header names
// in capitals, and password files named from the inventory's folder.
TEST(InventoryCsv, TakesSpreadsheetHeadersAndRelativePasswordFiles) {
    fleettest::TempDir dir;
    // The mark's bytes run straight into the first header, and a reader that kept them would not
    // recognise Name. The literal works because N is no hex digit; a header starting with A to F
    // here would be swallowed by the last escape.
    fleettest::WriteFile(dir.Path("inv.csv"),
                         "\xEF\xBB\xBFName,URL,User,Password_File,Site\r\n"
                         "cam1,http://127.0.0.1:8080,admin,pw/cam1,North\r\n"
                         "cam2,http://127.0.0.1:8081,admin,/etc/kx/pw,South\r\n"
                         "cam3,http://127.0.0.1:8082,admin,,South\r\n");
    const std::vector<FleetDevice> devices = ReadInventory(dir.Path("inv.csv"));
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0].name, "cam1");
    // A relative path is joined to the inventory's folder. The absolute path of cam2 is left
    // alone, and the empty one of cam3 stays empty instead of turning into the folder itself.
    EXPECT_EQ(devices[0].passwordFile, dir.Path("pw/cam1"));
    EXPECT_EQ(devices[1].passwordFile, "/etc/kx/pw");
    EXPECT_EQ(devices[2].passwordFile, "");
    ASSERT_EQ(devices[0].columns.size(), 1u);
    // Known headers match in any case, but a further column keeps the spelling it had in the file.
    EXPECT_EQ(devices[0].columns[0], std::make_pair(std::string("Site"), std::string("North")));
}

TEST(InventoryCsv, OnlyTakesNamesWithBlanksAndPatterns) {
    std::vector<FleetDevice> devices(4);
    const char* const names[] = {"dev001", "dev002", "dev010", "gate"};
    for (std::size_t i = 0; i < devices.size(); ++i) devices[i].name = names[i];
    // A star stands for any run of characters and a question mark for one, so dev0?0 takes dev010
    // but not dev001. A name without a pattern must match in full: dev01 is refused although
    // dev010 begins with it. Blanks around a name are dropped.
    const struct {
        std::vector<std::string> only;
        std::vector<std::string> chosen;  // empty: refused
    } rows[] = {
        {{"dev001", " dev002"}, {"dev001", "dev002"}},
        {{"dev00*"}, {"dev001", "dev002"}},
        {{"dev0?0", "gate "}, {"dev010", "gate"}},
        {{"*"}, {"dev001", "dev002", "dev010", "gate"}},
        {{"*1*"}, {"dev001", "dev010"}},
        {{"dev01"}, {}},
        {{"cam*"}, {}},
    };
    for (const auto& row : rows) {
        if (row.chosen.empty()) {
            EXPECT_THROW(SelectDevices(devices, row.only), UsageError) << row.only[0];
            continue;
        }
        std::vector<std::string> chosen;
        for (const FleetDevice& device : SelectDevices(devices, row.only)) chosen.push_back(device.name);
        EXPECT_EQ(chosen, row.chosen) << row.only[0];
    }
}

TEST(FleetPlan, SortsCommandsIntoAuditChangeOrRestore) {
    std::istringstream none;
    const FleetPlan audit = MakePlan({"get", "Frame", "BitRate", "get", "Frame"}, none);
    EXPECT_EQ(audit.work, FleetWork::Audit);
    // Frame is asked for twice and BitRate once, which leaves two columns.
    ASSERT_EQ(audit.columns.size(), 2u) << "each item once";
    std::istringstream script("set Frame 20\ncommit\nset BitRate 2048\ncommit\n");
    const FleetPlan change = MakePlan({"run", "-"}, script);
    EXPECT_EQ(change.work, FleetWork::Change);
    // Commits count as commands of their own: two sets and two commits make four.
    EXPECT_EQ(change.commands.size(), 4u);
    const FleetPlan restore = MakePlan({"restore", "/tmp/b"}, none);
    EXPECT_EQ(restore.work, FleetWork::Restore);
    EXPECT_EQ(restore.restoreDir, "/tmp/b");
    // Refused are a restore without a folder, an item set twice even with a commit in between, and
    // a command that is neither audit, change nor restore.
    EXPECT_THROW(MakePlan({"restore"}, none), UsageError);
    EXPECT_THROW(MakePlan({"set", "Frame", "20", "commit", "set", "Frame", "21"}, none), UsageError);
    EXPECT_THROW(MakePlan({"items"}, none), UsageError);
}

TEST(InventoryNames, OnlyNamesThatStayOneFileInTheFolder) {
    for (const std::string good : {"cam1", "North gate 2", "cam.1", "cam-1_b", "c\xc3\xa2mera"}) {
        EXPECT_EQ(FileNameFault(good), "") << good;
    }
    // The list holds std::string so that the last name can carry its length of 3; as a plain
    // literal it would end at the zero byte and test the harmless name "a".
    for (const std::string& bad :
         std::vector<std::string>{"../x", "a/b", "a\\b", "..", ".cam", "a..b", "a\tb", std::string("a\0b", 3)}) {
        EXPECT_NE(FileNameFault(bad), "") << bad;
    }
}

TEST(FleetPlan, HashNamesTheCommandsAndValuesNotHowTheyWereWritten) {
    std::istringstream none;
    // The script differs from the command words below in its comment, blank line, spacing and the
    // case of frame, none of which may reach the hash.
    std::istringstream script("# spelled another way\nset frame 20\n\nset BitRate   2048\ncommit\n");
    const std::string hash = PlanHash(MakePlan({"set", "Frame", "20", "set", "BitRate", "2048", "commit"}, none));
    EXPECT_EQ(PlanHash(MakePlan({"run", "-"}, script)), hash);
    // These vary the value, the order of the sets, the number of commits and the kind of work.
    // Order and commits count because they decide what is sent together.
    for (const std::vector<std::string>& other :
         std::vector<std::vector<std::string>>{{"set", "Frame", "21", "set", "BitRate", "2048", "commit"},
                                               {"set", "BitRate", "2048", "set", "Frame", "20", "commit"},
                                               {"set", "Frame", "20", "commit", "set", "BitRate", "2048", "commit"},
                                               {"restore", "/tmp/b"}}) {
        std::istringstream empty;
        EXPECT_NE(PlanHash(MakePlan(other, empty)), hash) << other[0] << " " << other[1] << " " << other[2];
    }
}

// The report on disk as the run goes: a device's commit is marked before
// Sending returns, and the devices not yet done stay marked as such.
TEST(FleetLiveReport, MarksCommitsBeforeTheyAreSentAndEndsComplete) {
    fleettest::TempDir dir;
    const std::string path = dir.Path("r.json");
    std::vector<FleetDevice> devices(2);
    devices[0].name = "cam1";
    devices[1].name = "cam2";
    RunRecord record;
    record.work = FleetWork::Change;
    record.outcomes = {NotStarted(devices[0]), NotStarted(devices[1])};
    LiveReport live(path, record);
    live.Start();
    // Reads the file anew on every call, so the checks see what is on disk and not what LiveReport
    // holds in memory.
    const auto statuses = [&path] {
        const Json::Value report = fleettest::ParseJson(fleettest::ReadFile(path));
        return std::make_pair(report["devices"][0]["status"].asString(), report["devices"][1]["status"].asString());
    };
    // Devices not yet done are written as interrupted from the start, so a run that dies here
    // leaves a report that is already right.
    EXPECT_EQ(statuses(), std::make_pair(std::string("interrupted"), std::string("interrupted")));

    DeviceOutcome running = NotStarted(devices[0]);
    running.changes.push_back(ItemChange{"Frame", 25, 20, Json::Value(), "not sent"});
    live.Sending(running);
    EXPECT_EQ(statuses().first, "sending");
    const Json::Value marked = fleettest::ParseJson(fleettest::ReadFile(path));
    // The outcome handed over still said "not sent". On disk it becomes "unconfirmed", because a
    // run that ends between sending and Finished cannot tell whether the device took the value.
    EXPECT_EQ(marked["devices"][0]["changes"][0]["result"].asString(), "unconfirmed");
    EXPECT_FALSE(marked["complete"].asBool());

    running.status = DeviceStatus::Applied;
    running.changes[0] = ItemChange{"Frame", 25, 20, 20, "applied"};
    live.Finished(running);
    EXPECT_EQ(statuses(), std::make_pair(std::string("applied"), std::string("interrupted")));
    record.outcomes[0] = running;
    // The file said complete false while sending; the finished outcome and this flag go into the
    // record before End writes it.
    record.complete = true;
    live.End(record);
    EXPECT_TRUE(fleettest::ParseJson(fleettest::ReadFile(path))["complete"].asBool());
}

TEST(FleetProgress, LineCountsDevicesAndEstimatesTheTimeLeft) {
    ProgressCounts counts;
    counts.done = 18;
    counts.failed = 2;
    counts.running = 10;
    counts.remaining = 30;
    // 18 done and 2 failed make 20 devices in 10 s, or 2.0 per second. The 10 running count as
    // work left along with the 30 remaining, and 40 at that rate take 20 s.
    EXPECT_EQ(ProgressText(counts, 10.0),
              "done 18, failed 2, running 10, remaining 30 | 2.0 devices/s | about 20 s left");
    // With nothing finished there is no rate to divide by, so dashes and "unknown" stand in for
    // the numbers.
    EXPECT_EQ(ProgressText(ProgressCounts{0, 0, 4, 6}, 1.0),
              "done 0, failed 0, running 4, remaining 6 | -- devices/s | time left unknown");
}

// After Ctrl-C no device starts any more: the line counts what was done and
// what never started, with no time left, and stays on the terminal.
TEST(FleetProgress, AnInterruptedRunEndsTheLineWithWhatWasDone) {
    EXPECT_EQ(InterruptedText(ProgressCounts{5, 1, 2, 12}), "interrupted: done 5, failed 1, running 2, not started 12");
    EXPECT_EQ(InterruptedText(ProgressCounts{7, 1, 0, 12}), "interrupted: done 7, failed 1, not started 12");

    std::ostringstream out;
    std::atomic<bool> interrupted{false};
    {
        Progress progress(&out, 20, &interrupted);
        for (int i = 0; i < 8; ++i) progress.DeviceStarted();
        // The result is false for i of 0 alone, giving one failure and seven done; 12 of the 20
        // never start.
        for (int i = 0; i < 8; ++i) progress.DeviceFinished(i != 0);
        // The flag has to be set before Finish, which picks the closing text by it.
        interrupted = true;
        progress.Finish();
    }
    const std::string text = out.str();
    // The text from the last carriage return on is what remains visible. The escape after it
    // clears the line, so a shorter text leaves no tail of a longer one.
    const std::string last = text.substr(text.rfind('\r'));
    EXPECT_EQ(last, "\r\033[Kinterrupted: done 7, failed 1, not started 12\n");
}

TEST(FleetRetry, WaitDoublesUpToAMinute) {
    const RetryPolicy policy{10, 500};
    EXPECT_EQ(RetryDelayMs(policy, 1), 500);
    EXPECT_EQ(RetryDelayMs(policy, 2), 1000);
    EXPECT_EQ(RetryDelayMs(policy, 4), 4000);
    // The wait is 500 ms doubled for each further attempt: the fourth gives 4000, and the tenth
    // would give 256000 but is held at 60000.
    EXPECT_EQ(RetryDelayMs(policy, 10), 60000);
}

}  // namespace
}  // namespace kxconfig
