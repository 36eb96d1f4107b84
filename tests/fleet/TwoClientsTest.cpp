// Two kxconfig runs on one device that counts its writes, at once, each
// setting its own item and committing: the device keeps both, and neither
// run says it applied what the device did not keep. (A device that takes
// any write narrows the window to the moment between a run's reading and
// its commit, which no client can close.)
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FleetHarness.h"

namespace fleettest {
namespace {

TEST(TwoClients, ConcurrentCommitsOfDifferentItemsBothStay) {
    DeviceFleet fleet(1, {});
    ASSERT_TRUE(fleet.Started());
    const std::string url = "http://127.0.0.1:" + std::to_string(fleet.Port(1));
    for (int round = 0; round < 8; ++round) {
        const std::string bitRate = std::to_string(2048 + 64 * round);
        const std::string frame = std::to_string(10 + round);
        Outcome first;
        Outcome second;
        std::thread one([&] {
            first = Kxconfig({"--device", url, "--user", "admin", "--json", "set", "BitRate", bitRate, "commit"});
        });
        std::thread two([&] {
            second = Kxconfig({"--device", url, "--user", "admin", "--json", "set", "Frame", frame, "commit"});
        });
        one.join();
        two.join();
        EXPECT_EQ(0, first.status) << first.err;
        EXPECT_EQ(0, second.status) << second.err;
        for (const Outcome* run : {&first, &second}) {
            EXPECT_EQ(std::string::npos, run->out.find("adapted")) << run->out;
        }
        const Outcome now = Kxconfig({"--device", url, "--user", "admin", "--table", "get", "BitRate", "Frame"});
        EXPECT_NE(std::string::npos, now.out.find(bitRate)) << "round " << round << "\n" << now.out;
        EXPECT_NE(std::string::npos, now.out.find(frame)) << "round " << round << "\n" << now.out;
    }
}

// Sixty-four runs at once on one device: each is answered, none dropped.
TEST(TwoClients, SixtyFourRunsAtOnceAreAllAnswered) {
    DeviceFleet fleet(1, {});
    ASSERT_TRUE(fleet.Started());
    const std::string url = "http://127.0.0.1:" + std::to_string(fleet.Port(1));
    std::vector<Outcome> outcomes(64);
    std::vector<std::thread> runs;
    for (Outcome& outcome : outcomes) {
        runs.emplace_back([&] { outcome = Kxconfig({"--device", url, "--user", "admin", "--json", "dump"}); });
    }
    for (std::thread& run : runs) run.join();
    for (const Outcome& outcome : outcomes) EXPECT_EQ(0, outcome.status) << outcome.err;
}

}  // namespace
}  // namespace fleettest
