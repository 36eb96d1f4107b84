#include "FleetHarness.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <set>
#include <sstream>
#include <thread>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "ChildProcess.h"
#include "SimDevice.h"
#include "Elapsed.h"

namespace fleettest {

using testsupport::ChildStreams;
using testsupport::kControlPrefix;
using testsupport::ListeningPorts;
using testsupport::ReadThrough;
using testsupport::SignalAndWait;
using testsupport::SpawnChild;
using testsupport::SpawnReadingOutput;
using testsupport::WaitFor;

const char* const kPassword = "fleet-Pa55-word";
const int kFrameBefore = 25;
const int kBitRateBefore = 4096;

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::MsSince;

// This process's environment with both programs' passwords set to the tests'.
std::vector<std::string> Environment() {
    return testsupport::Environment({{"KXDEVICE_PASSWORD", kPassword}, {"KXCONFIG_PASSWORD", kPassword}});
}

// Reads `fd` until it ends or the child `pid` is gone and nothing more comes.
std::string Drain(int fd, int timeoutMs) {
    std::string text;
    const Clock::time_point start = Clock::now();
    while (MsSince(start) < timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) break;
        char buffer[4096];
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace

void WriteFile(const std::string& path, const std::string& text, int mode) {
    testsupport::WriteFile(path, text);
    chmod(path.c_str(), static_cast<mode_t>(mode));
}

DeviceFleet::DeviceFleet(int devices, const std::vector<std::string>& args) {
    m_inventory = m_dir.Path("fleet.csv");
    std::vector<std::string> words{KXDEVICE_PATH,     "--devices", std::to_string(devices), "--port", "0",
                                   "--inventory-out", m_inventory};
    words.insert(words.end(), args.begin(), args.end());
    int out = -1;
    m_pid = SpawnReadingOutput(words, Environment(), m_dir.Path("err"), out);
    if (m_pid < 0) {
        ADD_FAILURE() << "cannot start " << KXDEVICE_PATH;
        return;
    }
    // One "listening on" line per device, then the control token.
    const std::string control = kControlPrefix;
    const std::string text = ReadThrough(out, control, 20000);
    close(out);
    const std::vector<int> ports = ListeningPorts(text);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.compare(0, control.size(), control) == 0) m_token = line.substr(control.size());
    }
    if (static_cast<int>(ports.size()) != devices || m_token.empty()) {
        ADD_FAILURE() << "kxdevice did not start " << devices << " devices:\n" << text << Err();
        return;
    }
    m_ports = ports;
}

DeviceFleet::~DeviceFleet() {
    if (m_pid <= 0) return;
    if (SignalAndWait(m_pid, SIGTERM, 10000) < 0) {
        ADD_FAILURE() << "kxdevice did not stop on SIGTERM";
        SignalAndWait(m_pid, SIGKILL, 10000);
    }
}

std::string DeviceFleet::Err() const { return ReadFile(m_dir.Path("err")); }

int DeviceFleet::Requests(const std::string& method) const {
    const std::string log = Err();
    const std::string needle = "method=" + method + " ";
    int count = 0;
    for (std::size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++count;
    return count;
}

void DeviceFleet::ClearFaults(int number) const {
    httplib::Client client("127.0.0.1", Port(number));
    const auto result = client.Delete("/control/faults", {{"X-Control-Token", m_token}});
    EXPECT_TRUE(result && result->status == 200) << "clearing the faults of device " << number;
}

void DeviceFleet::AddFault(int number, const std::string& fault) const {
    httplib::Client client("127.0.0.1", Port(number));
    const auto result = client.Post("/control/faults", {{"X-Control-Token", m_token}}, fault, "text/plain");
    EXPECT_TRUE(result && result->status == 200) << "adding " << fault << " to device " << number;
}

std::string DeviceName(int number) {
    std::string digits = std::to_string(number);
    return "dev" + std::string(digits.size() < 3 ? 3 - digits.size() : 0, '0') + digits;
}

Outcome Kxconfig(const std::vector<std::string>& args, const RunSettings& settings) {
    TempDir io;
    std::vector<std::string> words{KXCONFIG_PATH};
    words.insert(words.end(), args.begin(), args.end());
    Outcome outcome;
    ChildStreams streams;
    streams.out = io.Path("out");
    streams.err = io.Path("err");
    // On a terminal, standard input and output are a pseudo-terminal's
    // other end, as they are for a person at one.
    int terminal = -1;
    int other = -1;
    winsize size{40, 200, 0, 0};
    if (settings.terminal && openpty(&terminal, &other, nullptr, nullptr, &size) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return outcome;
    }
    if (settings.terminal) {
        streams.inFd = other;
        streams.outFd = other;
        streams.closeFd = terminal;
    }
    int closedPipe[2] = {-1, -1};
    if (settings.closedOutput) {
        if (pipe(closedPipe) != 0) {
            ADD_FAILURE() << "no pipe";
            return outcome;
        }
        close(closedPipe[0]);
        streams.outFd = closedPipe[1];
    }
    const pid_t pid = SpawnChild(words, Environment(), streams);
    if (other >= 0) close(other);
    if (closedPipe[1] >= 0) close(closedPipe[1]);
    if (pid < 0) {
        if (terminal >= 0) close(terminal);
        ADD_FAILURE() << "cannot start " << KXCONFIG_PATH;
        return outcome;
    }
    const Clock::time_point start = Clock::now();
    bool interrupted = false;
    while (true) {
        if (terminal >= 0) outcome.out += Drain(terminal, 50);
        outcome.status = WaitFor(pid, 0);
        if (outcome.status >= 0) break;
        if (settings.interruptWhen && !interrupted && settings.interruptWhen()) {
            kill(pid, settings.signal);
            interrupted = true;
        }
        if (MsSince(start) > settings.timeoutMs) {
            ADD_FAILURE() << "kxconfig did not end within " << settings.timeoutMs << " ms";
            SignalAndWait(pid, SIGKILL, 10000);
            break;
        }
        if (terminal < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (terminal >= 0) {
        outcome.out += Drain(terminal, 500);
        close(terminal);
    } else {
        outcome.out = ReadFile(io.Path("out"));
    }
    outcome.err = ReadFile(io.Path("err"));
    return outcome;
}

Json::Value FleetResult(const std::string& out, const char* work) {
    const Json::Value document = ParseJson(out);
    const Json::Value& results = document["results"];
    if (!results.isArray() || results.size() != 1 || results[0]["command"] != work) {
        ADD_FAILURE() << "not one " << work << " result: " << out.substr(0, 500);
        return Json::Value();
    }
    Json::Value result = results[0];
    result.removeMember("command");
    return result;
}

std::map<std::string, Json::Value> Audit(const DeviceFleet& fleet, const std::vector<std::string>& items) {
    std::vector<std::string> args{"--inventory", fleet.Inventory(), "--json", "--timeout", "5000", "get"};
    args.insert(args.end(), items.begin(), items.end());
    const Outcome outcome = Kxconfig(args);
    std::map<std::string, Json::Value> found;
    const Json::Value audit = FleetResult(outcome.out, "audit");
    for (const Json::Value& device : audit["devices"]) {
        if (device.isMember("items")) found[device["name"].asString()] = device["items"];
    }
    return found;
}

Json::Value ReportNow(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return Json::Value();
    return ParseJson(ReadFile(path));
}

std::map<std::string, Json::Value> ByName(const Json::Value& report) {
    std::map<std::string, Json::Value> entries;
    for (const Json::Value& entry : report["devices"]) entries[entry["name"].asString()] = entry;
    return entries;
}

int CountWithStatus(const Json::Value& report, const std::string& status) {
    int count = 0;
    for (const Json::Value& entry : report["devices"]) count += entry["status"].asString() == status ? 1 : 0;
    return count;
}

std::string ChangeScript(const TempDir& dir) {
    const std::string path = dir.Path("change.kx");
    WriteFile(path, "# the fleet's new stream\nset Frame 20\nset BitRate 2048\ncommit\n");
    return path;
}

void ExpectDevicesMatchReport(const DeviceFleet& fleet, const Json::Value& report) {
    for (int number = 1; number <= fleet.Count(); ++number) fleet.ClearFaults(number);
    const std::map<std::string, Json::Value> devices = Audit(fleet, {"Frame", "GOP", "BitRate"});
    ASSERT_EQ(static_cast<int>(devices.size()), fleet.Count());
    const std::map<std::string, Json::Value> entries = ByName(report);
    ASSERT_EQ(static_cast<int>(entries.size()), fleet.Count());
    for (const auto& device : devices) {
        SCOPED_TRACE(device.first);
        const auto entry = entries.find(device.first);
        ASSERT_NE(entry, entries.end());
        if (entry->second.isMember("carried")) continue;  // checked where it was done
        const std::string status = entry->second["status"].asString();
        const bool committed = status == "applied" || status == "adapted" || status == "not applied";
        const Json::Value& changes = entry->second["changes"];
        if (committed) {
            // Frame and BitRate, and the GOP that follows Frame where the
            // frame rate changed it.
            std::set<std::string> items;
            for (const Json::Value& change : changes) {
                items.insert(change["item"].asString());
                EXPECT_EQ(device.second[change["item"].asString()], change["after"]) << change["item"];
            }
            items.erase("GOP");
            EXPECT_EQ(items, (std::set<std::string>{"Frame", "BitRate"}));
            EXPECT_LE(changes.size(), 3u);
        } else if (std::any_of(changes.begin(), changes.end(),
                               [](const Json::Value& change) { return change["result"] == "unverified"; })) {
            // Taken, then lost before it was read back: it holds what was sent.
            for (const Json::Value& change : changes) {
                EXPECT_EQ(device.second[change["item"].asString()], change["sent"]) << change["item"];
            }
        } else {
            EXPECT_EQ(device.second["Frame"].asInt(), kFrameBefore) << status;
            EXPECT_EQ(device.second["BitRate"].asInt(), kBitRateBefore) << status;
            for (const Json::Value& change : changes) EXPECT_EQ(change["result"].asString(), "not sent");
        }
    }
}

void ExpectDevicesAsBefore(const DeviceFleet& fleet) {
    const std::map<std::string, Json::Value> devices = Audit(fleet, {"Frame", "BitRate"});
    ASSERT_EQ(static_cast<int>(devices.size()), fleet.Count());
    for (const auto& device : devices) {
        EXPECT_EQ(device.second["Frame"].asInt(), kFrameBefore) << device.first;
        EXPECT_EQ(device.second["BitRate"].asInt(), kBitRateBefore) << device.first;
    }
}

std::string NarrowProfile(int min, int max, bool adapts) {
    Json::Value profile = simdevice::CSimDevice::BuiltInProfile();
    for (Json::Value& channel : profile["channels"]) {
        Json::Value& options = channel["caps"]["MainFormat"][0]["Video"]["BitRateOptions"];
        options[0] = min;
        options[1] = max;
    }
    profile["behaviour"]["adaptOutOfRange"] = adapts;
    return profile.toStyledString();
}

}  // namespace fleettest
