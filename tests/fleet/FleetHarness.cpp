#include "FleetHarness.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "ChildProcess.h"
#include "SimDevice.h"
#include "Elapsed.h"

extern char** environ;

namespace fleettest {

using testsupport::ChildStreams;
using testsupport::kControlPrefix;
using testsupport::ListeningPorts;
using testsupport::ReadThrough;
using testsupport::SignalAndWait;
using testsupport::SpawnChild;

const char* const kPassword = "fleet-Pa55-word";

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::MsSince;

// This process's environment with both programs' passwords set to the tests'.
std::vector<std::string> Environment() {
    return testsupport::Environment({{"KXDEVICE_PASSWORD", kPassword}, {"KXCONFIG_PASSWORD", kPassword}});
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(&word[0]);
    pointers.push_back(nullptr);
    return pointers;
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
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    ChildStreams streams;
    streams.outFd = pipeFds[1];
    streams.closeFd = pipeFds[0];
    streams.err = m_dir.Path("err");
    std::vector<std::string> words{KXDEVICE_PATH, "--devices", std::to_string(devices), "--port", "0",
                                   "--inventory-out", m_inventory};
    words.insert(words.end(), args.begin(), args.end());
    m_pid = SpawnChild(words, Environment(), streams);
    close(pipeFds[1]);
    if (m_pid < 0) {
        close(pipeFds[0]);
        ADD_FAILURE() << "cannot start " << KXDEVICE_PATH;
        return;
    }
    // One "listening on" line per device, then the control token.
    const std::string control = kControlPrefix;
    const std::string text = ReadThrough(pipeFds[0], control, 20000);
    close(pipeFds[0]);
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
    std::vector<std::string> env = Environment();
    std::vector<char*> argv = Pointers(words);
    std::vector<char*> envp = Pointers(env);
    Outcome outcome;
    int terminal = -1;
    pid_t pid = -1;
    const std::string errPath = io.Path("err");
    const std::string outPath = io.Path("out");
    if (settings.terminal) {
        winsize size{40, 200, 0, 0};
        pid = forkpty(&terminal, nullptr, nullptr, &size);
        if (pid == 0) {
            const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(err, 2);
            execve(KXCONFIG_PATH, argv.data(), envp.data());
            _exit(127);
        }
    } else {
        ChildStreams streams;
        streams.out = outPath;
        streams.err = errPath;
        pid = SpawnChild(words, env, streams);
    }
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << KXCONFIG_PATH;
        return outcome;
    }
    const Clock::time_point start = Clock::now();
    bool interrupted = false;
    while (true) {
        if (terminal >= 0) outcome.out += Drain(terminal, 50);
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (settings.interruptWhen && !interrupted && settings.interruptWhen()) {
            kill(pid, SIGINT);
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
        outcome.out = ReadFile(outPath);
    }
    outcome.err = ReadFile(errPath);
    return outcome;
}

std::map<std::string, Json::Value> Audit(const DeviceFleet& fleet, const std::vector<std::string>& items) {
    std::vector<std::string> args{"--inventory", fleet.Inventory(), "--json", "--timeout", "5000", "get"};
    args.insert(args.end(), items.begin(), items.end());
    const Outcome outcome = Kxconfig(args);
    std::map<std::string, Json::Value> found;
    const Json::Value devices = ParseJson(outcome.out);
    for (const Json::Value& device : devices) {
        if (device.isMember("items")) found[device["name"].asString()] = device["items"];
    }
    return found;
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
