// Replies that cannot be read are reported as such, never as what the
// device did: a commit whose answer is garbled, cut short or too large has
// an unknown outcome and is read back; a table or limits that cannot be
// read say so, and no value goes past limits that were not read.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FleetHarness.h"

namespace fleettest {
namespace {

TEST(UnreadableReplies, NamedForWhatTheyAreAndCommitsOfUnknownOutcomeReadBack) {
    struct Row {
        const char* fault;
        std::vector<std::string> command;
        int status;
        std::vector<std::string> said;  // parts of standard error
        const char* holds;              // the BitRate the device holds afterwards
    };
    // clang-format off
    const Row rows[] = {
        {"configManager.setConfig=garbage", {"set", "BitRate", "2048", "commit"}, 1,
         {"sent a reply that cannot be read", "whether the device took the edits is unknown"}, "2048"},
        {"configManager.setConfig=truncate", {"set", "BitRate", "2048", "commit"}, 1,
         {"cannot be read", "whether the device took the edits is unknown"}, "2048"},
        {"configManager.setConfig=huge:70000", {"set", "BitRate", "2048", "commit"}, 1,
         {"larger than the buffer", "whether the device took the edits is unknown"}, "2048"},
        {"configManager.getConfig=garbage", {"get", "BitRate"}, 1, {"sent a reply that cannot be read"}, ""},
        {"encode.getConfigCaps=garbage", {"set", "BitRate", "99999", "commit"}, 1,
         {"the device's limits of BitRate could not be read (the device's reply cannot be read); --force"}, "4096"},
        {"encode.getConfigCaps=garbage", {"--force", "set", "BitRate", "5000", "commit"}, 0, {}, "5000"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        DeviceFleet fleet(1, {"--fault", row.fault});
        ASSERT_TRUE(fleet.Started());
        const std::string url = "http://127.0.0.1:" + std::to_string(fleet.Port(1));
        std::vector<std::string> args{"--device", url, "--user", "admin", "--table"};
        args.insert(args.end(), row.command.begin(), row.command.end());
        const Outcome run = Kxconfig(args);
        EXPECT_EQ(row.status, run.status) << run.out << run.err;
        for (const std::string& part : row.said) EXPECT_NE(std::string::npos, run.err.find(part)) << run.err;
        if (row.status != 0) {
            EXPECT_EQ(std::string::npos, run.out.find("accepted")) << run.out;
        }
        if (row.holds[0] == '\0') continue;
        fleet.ClearFaults(1);
        const Outcome now = Kxconfig({"--device", url, "--user", "admin", "--table", "get", "BitRate"});
        EXPECT_NE(std::string::npos, now.out.find(std::string("BitRate  ") + row.holds)) << now.out;
    }
}

}  // namespace
}  // namespace fleettest
