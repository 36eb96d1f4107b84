// The parts of a fleet run that need no device: the inventory's CSV, the
// plan read from the commands, the progress line and the retry waits.
#include <sstream>

#include <gtest/gtest.h>

#include "core/Errors.h"
#include "FleetHarness.h"
#include "fleet/FleetRunner.h"
#include "fleet/Inventory.h"
#include "fleet/Plan.h"
#include "fleet/Progress.h"

namespace kxconfig {
namespace {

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
    for (const Case& c : cases) EXPECT_EQ(SplitCsvLine(c.line), c.fields) << c.line;
    for (const std::string bad : {"\"open", "\"a\"b,c", "a\"b"}) {
        EXPECT_THROW(SplitCsvLine(bad), UsageError) << bad;
    }
}

TEST(InventoryCsv, KeepsFurtherColumnsAndSkipsCommentsInAnyColumnOrder) {
    fleettest::TempDir dir;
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
    EXPECT_EQ(devices[0].line, 4);
    ASSERT_EQ(devices[0].columns.size(), 1u);
    EXPECT_EQ(devices[0].columns[0].second, "North, gate");
    EXPECT_EQ(devices[1].address.host, "::1");
    EXPECT_EQ(devices[1].user, "ops");
    EXPECT_EQ(devices[1].passwordFile, "/etc/kx/pw");
    EXPECT_EQ(SelectDevices(devices, {"cam2"}).size(), 1u);
    EXPECT_THROW(SelectDevices(devices, {"cam3"}), UsageError);
}

TEST(FleetPlan, SortsCommandsIntoAuditChangeOrRestore) {
    std::istringstream none;
    const FleetPlan audit = MakePlan({"get", "Frame", "BitRate", "get", "Frame"}, none);
    EXPECT_EQ(audit.work, FleetWork::Audit);
    ASSERT_EQ(audit.columns.size(), 2u) << "each item once";
    std::istringstream script("set Frame 20\ncommit\nset BitRate 2048\ncommit\n");
    const FleetPlan change = MakePlan({"run", "-"}, script);
    EXPECT_EQ(change.work, FleetWork::Change);
    EXPECT_EQ(change.commands.size(), 4u);
    const FleetPlan restore = MakePlan({"restore", "/tmp/b"}, none);
    EXPECT_EQ(restore.work, FleetWork::Restore);
    EXPECT_EQ(restore.restoreDir, "/tmp/b");
    EXPECT_THROW(MakePlan({"restore"}, none), UsageError);
    EXPECT_THROW(MakePlan({"set", "Frame", "20", "commit", "set", "Frame", "21"}, none), UsageError);
    EXPECT_THROW(MakePlan({"items"}, none), UsageError);
}

TEST(FleetProgress, LineCountsDevicesAndEstimatesTheTimeLeft) {
    ProgressCounts counts;
    counts.done = 18;
    counts.failed = 2;
    counts.running = 10;
    counts.remaining = 30;
    EXPECT_EQ(ProgressText(counts, 10.0),
              "done 18, failed 2, running 10, remaining 30 | 2.0 devices/s | about 20 s left");
    EXPECT_EQ(ProgressText(ProgressCounts{0, 0, 4, 6}, 1.0),
              "done 0, failed 0, running 4, remaining 6 | -- devices/s | time left unknown");
}

TEST(FleetRetry, WaitDoublesUpToAMinute) {
    const RetryPolicy policy{10, 500};
    EXPECT_EQ(RetryDelayMs(policy, 1), 500);
    EXPECT_EQ(RetryDelayMs(policy, 2), 1000);
    EXPECT_EQ(RetryDelayMs(policy, 4), 4000);
    EXPECT_EQ(RetryDelayMs(policy, 10), 60000);
}

}  // namespace
}  // namespace kxconfig
