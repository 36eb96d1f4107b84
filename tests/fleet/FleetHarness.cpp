#include "FleetHarness.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include "SimDevice.h"

extern char** environ;

namespace fleettest {

const char* const kPassword = "fleet-Pa55-word";

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// This process's environment with both programs' passwords set to the tests'.
std::vector<std::string> Environment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "KXDEVICE_PASSWORD=", 18) != 0 && std::strncmp(*e, "KXCONFIG_PASSWORD=", 18) != 0)
            env.emplace_back(*e);
    }
    env.push_back(std::string("KXDEVICE_PASSWORD=") + kPassword);
    env.push_back(std::string("KXCONFIG_PASSWORD=") + kPassword);
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(&word[0]);
    pointers.push_back(nullptr);
    return pointers;
}

// Waits for a child at most `timeoutMs`; -1 when it still runs.
int WaitFor(pid_t pid, int timeoutMs) {
    const Clock::time_point start = Clock::now();
    while (true) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 || MsSince(start) > timeoutMs) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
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

TempDir::TempDir() {
    char pattern[] = "/tmp/fleet-test-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = made;
}

TempDir::~TempDir() {
    const std::string command = "rm -rf '" + m_path + "'";
    if (std::system(command.c_str()) != 0) {
        // The directory stays behind in /tmp.
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text, int mode) {
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << text;
    }
    chmod(path.c_str(), static_cast<mode_t>(mode));
}

Json::Value ParseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
        ADD_FAILURE() << "not one JSON document: " << errors << "\n" << text.substr(0, 2000);
        return Json::Value();
    }
    return value;
}

DeviceFleet::DeviceFleet(int devices, const std::vector<std::string>& args) {
    m_inventory = m_dir.Path("fleet.csv");
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string errPath = m_dir.Path("err");
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words{KXDEVICE_PATH, "--devices", std::to_string(devices), "--port", "0",
                                   "--inventory-out", m_inventory};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<std::string> env = Environment();
    std::vector<char*> argv = Pointers(words);
    std::vector<char*> envp = Pointers(env);
    const int spawned = posix_spawn(&m_pid, KXDEVICE_PATH, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        m_pid = -1;
        ADD_FAILURE() << "cannot start " << KXDEVICE_PATH;
        return;
    }
    // One "listening on" line per device, then the control token.
    std::string text;
    const Clock::time_point start = Clock::now();
    const std::string control = "control token ";
    while (text.find(control) == std::string::npos || text.back() != '\n') {
        const long left = 20000 - MsSince(start);
        pollfd p{pipeFds[0], POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buffer[4096];
        const ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    std::istringstream lines(text);
    std::string line;
    const std::string listening = "listening on http://127.0.0.1:";
    std::vector<int> ports;
    while (std::getline(lines, line)) {
        if (line.compare(0, listening.size(), listening) == 0) ports.push_back(std::atoi(line.c_str() + listening.size()));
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
    kill(m_pid, SIGTERM);
    if (WaitFor(m_pid, 10000) < 0) {
        ADD_FAILURE() << "kxdevice did not stop on SIGTERM";
        kill(m_pid, SIGKILL);
        WaitFor(m_pid, 10000);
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
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid, KXCONFIG_PATH, &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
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
            kill(pid, SIGKILL);
            WaitFor(pid, 10000);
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
