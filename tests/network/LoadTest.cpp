// 64 sessions on 8 threads against one kxdevice: each session its own
// network login and its own channel, committing a different bit rate in
// each cycle. Every committed value arrives, and each channel ends with its
// session's last configuration. Every call is bounded by the login's cap
// and the cycles by a deadline, so the test fails rather than hangs.
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceNetSdk.h"
#include "NetworkDevice.h"

namespace {

using namespace nettest;
using Clock = std::chrono::steady_clock;

const int kSessions = 64;
const int kThreads = 8;
const int kCycles = 5;
const int kCapMs = 5000;
const std::chrono::seconds kDeadline(60);

// The built-in camera's channel 0 as channels 0 .. kSessions-1.
Json::Value ManyChannelProfile() {
    Json::Value profile = simdevice::CSimDevice::BuiltInProfile();
    const Json::Value channel = profile["channels"][0];
    profile["channels"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < kSessions; ++i) {
        Json::Value copy = channel;
        copy["channel"] = i;
        profile["channels"].append(copy);
    }
    return profile;
}

// A bit rate of its own for each session and cycle, inside the built-in
// range (1024 .. 8192).
int BitRateOf(int session, int cycle) { return 1100 + cycle * kSessions + session; }

struct Session {
    int channel = 0;
    long handle = 0;
    int committed = 0;  // the last bit rate committed, 0 before any
};

// One cycle: query, set, commit, read back on a fresh object. "" when all
// went through, else what did not.
std::string RunCycle(Session& session, int cycle) {
    Call call;
    call.channel = session.channel;
    const std::string where = "channel " + std::to_string(session.channel) + " cycle " + std::to_string(cycle);
    CKXConfigDevice config(session.handle);
    Json::Value item;
    config.QueryConfig(call.channel, 0, call.mainMode, 0, 0, 0, call.extraMode, 0, "BitRate", item);
    if (item.empty()) return where + ": query failed with " + std::to_string(SdkGetLastError());
    item["BitRate"]["nBitRate"] = BitRateOf(session.channel, cycle);
    config.SetConfig(call.channel, 0, 0, 0, 0, "BitRate", item);
    if (!config.CommitConfig()) return where + ": commit failed with " + std::to_string(SdkGetLastError());
    session.committed = BitRateOf(session.channel, cycle);
    CKXConfigDevice fresh(session.handle);
    Json::Value back;
    fresh.QueryConfig(call.channel, 0, call.mainMode, 0, 0, 0, call.extraMode, 0, "BitRate", back);
    if (back["BitRate"]["nBitRate"] != session.committed)
        return where + ": read back " + testsupport::Compact(back) + " after committing " +
               std::to_string(session.committed);
    return "";
}

TEST(Load, SixtyFourSessionsOnEightThreadsEachCommitTheirOwnChannel) {
    const Json::Value profile = ManyChannelProfile();
    const kxtest::TempDir dir;
    std::ofstream(dir.Path("profile.json")) << testsupport::Compact(profile);
    // Every login keeps its connection open between calls, and the server
    // gives each open connection a worker of its own: one for each session,
    // and a few for the checking login.
    ServedDevice served({"--profile", dir.Path("profile.json"), "--threads", std::to_string(kSessions + 8)});
    ASSERT_TRUE(served.Started());

    std::vector<Session> sessions(kSessions);
    std::mutex failuresMutex;
    std::vector<std::string> failures;
    const auto fail = [&](const std::string& failure) {
        std::lock_guard<std::mutex> lock(failuresMutex);
        failures.push_back(failure);
    };
    const Clock::time_point deadline = Clock::now() + kDeadline;
    // Each thread logs its sessions in, then runs their cycles in turn, so
    // that all 64 logins are open at once.
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<Session*> mine;
            for (int s = t; s < kSessions; s += kThreads) {
                Session& session = sessions[s];
                session.channel = s;
                session.handle = SdkLoginNetwork("127.0.0.1", served.Port(), kUser, kxtest::kPassword, kCapMs);
                if (session.handle == 0)
                    fail("channel " + std::to_string(s) + ": login failed with " + std::to_string(SdkGetLastError()));
                else
                    mine.push_back(&session);
            }
            for (int cycle = 0; cycle < kCycles; ++cycle) {
                for (Session* session : mine) {
                    if (Clock::now() > deadline) {
                        fail("the cycles ran past the deadline");
                        return;
                    }
                    const std::string failure = RunCycle(*session, cycle);
                    if (!failure.empty()) fail(failure);
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const Session& session : sessions)
        if (session.handle != 0) SdkLogout(session.handle);
    for (const std::string& failure : failures) ADD_FAILURE() << failure;

    // A fresh login sees each channel with its session's last table.
    const Login check(served.Login(kCapMs));
    ASSERT_NE(check.Handle(), 0);
    for (const Session& session : sessions) {
        Json::Value expected = profile["channels"][session.channel]["table"];
        expected["MainFormat"][0]["Video"]["BitRate"] = BitRateOf(session.channel, kCycles - 1);
        EXPECT_EQ(DeviceTable(check.Handle(), session.channel), expected) << "channel " << session.channel;
    }
}

}  // namespace
