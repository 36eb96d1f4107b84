// The fleet benchmark: kxconfig changing a fleet of simulated devices that
// each answer every request after a delay, served by one kxdevice process
// on loopback. It measures one device's run; the wall time of the fleet
// with --jobs 32 against the ideal, ceil(N / jobs) times one device's run;
// the fleet one device at a time; the peak memory per running device; and
// how the wall time grows with the fleet. With --rtt the delay is a link's
// instead: a relay in this process in front of each device holds every byte
// half the round trip each way, and the figures are set against the ideal of
// one round trip per JSON-RPC call. Figures only, nothing is judged.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <json/json.h>

#include "ChildProcess.h"
#include "DelayRelay.h"
#include "TestFiles.h"

namespace {

using testsupport::ChildStreams;
using testsupport::kControlPrefix;
using testsupport::ReadFile;
using testsupport::ReadThrough;
using testsupport::SignalAndWait;
using testsupport::SpawnChild;
using testsupport::SpawnReadingOutput;
using testsupport::TempDir;

using Clock = std::chrono::steady_clock;
const char* const kPassword = "bench-Pa55";

struct Settings {
    int devices = 200;  // the fleet of the main figures
    int jobs = 32;
    int delayMs = -1;        // every answer of every device comes this late (default 50, 0 with --rtt)
    int rttMs = 0;           // the round trip of a link in front of each device; 0: no link
    int serialDevices = 25;  // devices of the --jobs 1 run (the whole fleet takes minutes)
    std::vector<int> scaling{50, 100, 200, 400};
    int repeats = 3;  // runs of each figure; the median is shown
    bool smoke = false;
};

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

std::vector<std::string> Environment() {
    return testsupport::Environment({{"KXDEVICE_PASSWORD", kPassword}, {"KXCONFIG_PASSWORD", kPassword}});
}

// Starts `words` with standard output nowhere and standard error in a file.
pid_t Spawn(const std::vector<std::string>& words, const std::string& errPath) {
    ChildStreams streams;
    streams.err = errPath;
    const pid_t pid = SpawnChild(words, Environment(), streams);
    if (pid < 0) throw std::runtime_error("cannot start " + words[0]);
    return pid;
}

// kxdevice serving the whole fleet, every answer late by the delay.
class Devices {
public:
    Devices(int count, int delayMs, const TempDir& dir) : m_inventory(dir.Path("all.csv")) {
        int out = -1;
        std::vector<std::string> words{KXDEVICE_PATH, "--devices", std::to_string(count), "--inventory-out",
                                       m_inventory};
        if (delayMs > 0) words.insert(words.end(), {"--fault", "*=delay:" + std::to_string(delayMs)});
        m_pid = SpawnReadingOutput(words, Environment(), dir.Path("kxdevice.err"), out);
        if (m_pid < 0) throw std::runtime_error("cannot start " KXDEVICE_PATH);
        const std::string text = ReadThrough(out, kControlPrefix, 30000);
        close(out);
        if (text.find(kControlPrefix) == std::string::npos) throw std::runtime_error("kxdevice did not start");
        m_ports = testsupport::ListeningPorts(text);
        std::istringstream rows(ReadFile(m_inventory));
        std::string row;
        while (std::getline(rows, row)) m_rows.push_back(row);
    }
    ~Devices() {
        if (SignalAndWait(m_pid, SIGTERM, 10000) < 0) SignalAndWait(m_pid, SIGKILL, 10000);
    }
    const std::vector<int>& Ports() const { return m_ports; }
    // Each device reached through the relay's port in `through` instead.
    void RouteThrough(const std::vector<int>& through) {
        for (std::size_t i = 0; i < through.size() && i + 1 < m_rows.size(); ++i) {
            const std::string direct = "http://127.0.0.1:" + std::to_string(m_ports.at(i)) + ",";
            const std::size_t at = m_rows[i + 1].find(direct);
            if (at == std::string::npos) throw std::runtime_error("no device URL in " + m_rows[i + 1]);
            m_rows[i + 1].replace(at, direct.size(), "http://127.0.0.1:" + std::to_string(through[i]) + ",");
        }
    }
    // An inventory of the first `count` devices.
    std::string Inventory(int count, const TempDir& dir) const {
        const std::string path = dir.Path("fleet" + std::to_string(count) + ".csv");
        std::ofstream file(path);
        for (int i = 0; i <= count && i < static_cast<int>(m_rows.size()); ++i) file << m_rows[i] << "\n";
        return path;
    }

private:
    pid_t m_pid;
    std::string m_inventory;
    std::vector<int> m_ports;         // one per device, in order
    std::vector<std::string> m_rows;  // the header, then one row per device
};

struct RunFigures {
    double wallSeconds = 0;
    long peakRssKb = 0;
    std::vector<long> deviceMs;  // each device's run, from the report
    int applied = 0;
};

RunFigures RunFleet(const std::string& inventory, int jobs, const TempDir& dir) {
    static int run = 0;
    const std::string tag = std::to_string(++run);
    const std::string report = dir.Path("report" + tag + ".json");
    const Clock::time_point start = Clock::now();
    const pid_t pid = Spawn(
        {KXCONFIG_PATH, "--inventory", inventory, "--jobs", std::to_string(jobs), "--timeout", "10000", "--report",
         report, "--backup", dir.Path("backup" + tag), "set", "Frame", "20", "set", "BitRate", "2048", "commit"},
        dir.Path("kxconfig.err"));
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    RunFigures figures;
    figures.wallSeconds = Seconds(Clock::now() - start);
    figures.peakRssKb = usage.ru_maxrss;
    Json::Value document;
    std::istringstream text(ReadFile(report));
    std::string errors;
    if (!Json::parseFromStream(Json::CharReaderBuilder(), text, &document, &errors))
        throw std::runtime_error("no report: " + ReadFile(dir.Path("kxconfig.err")));
    for (const Json::Value& device : document["devices"]) {
        figures.deviceMs.push_back(device["elapsedMs"].asInt64());
        if (device["status"].asString() == "applied") ++figures.applied;
    }
    return figures;
}

template <typename T>
T Median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The run of median wall time among `repeats`.
RunFigures MedianRun(const std::string& inventory, int jobs, int repeats, const TempDir& dir) {
    std::vector<RunFigures> runs;
    for (int i = 0; i < repeats; ++i) runs.push_back(RunFleet(inventory, jobs, dir));
    std::sort(runs.begin(), runs.end(),
              [](const RunFigures& a, const RunFigures& b) { return a.wallSeconds < b.wallSeconds; });
    return runs[runs.size() / 2];
}

Settings ParseArgs(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto next = [&] {
            if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
            return std::atoi(argv[++i]);
        };
        if (arg == "--smoke") {
            settings = Settings();
            settings.smoke = true;
            settings.devices = 8;
            settings.jobs = 4;
            settings.serialDevices = 2;
            settings.scaling = {4, 8};
            settings.repeats = 1;
        } else if (arg == "--devices") {
            settings.devices = next();
        } else if (arg == "--jobs") {
            settings.jobs = next();
        } else if (arg == "--delay") {
            settings.delayMs = next();
        } else if (arg == "--serial-devices") {
            settings.serialDevices = next();
        } else if (arg == "--rtt") {
            settings.rttMs = next();
        } else if (arg == "--repeats") {
            settings.repeats = std::max(1, next());
        } else {
            throw std::runtime_error("unknown argument " + arg +
                                     " (--smoke, --devices N, --jobs N, --delay MS, --serial-devices N, --rtt MS, "
                                     "--repeats N)");
        }
    }
    if (settings.delayMs < 0) settings.delayMs = settings.rttMs > 0 ? 0 : settings.smoke ? 2 : 50;
    return settings;
}

// The delay of the device's own fault (the classic figures).
void FaultRun(const Settings& s, const TempDir& dir) {
    const int largest = std::max(s.devices, *std::max_element(s.scaling.begin(), s.scaling.end()));
    const Devices devices(largest, s.delayMs, dir);
    std::printf("fleet benchmark: devices answering after %d ms, kxconfig set Frame, BitRate, commit\n", s.delayMs);
    const RunFigures one = MedianRun(devices.Inventory(1, dir), 1, s.repeats * 2 - 1, dir);
    const double deviceSeconds = one.deviceMs.at(0) / 1000.0;
    std::printf("one device's run: %.2f s (the process: %.2f s wall, %ld KiB peak)\n", deviceSeconds, one.wallSeconds,
                one.peakRssKb);

    const RunFigures fleet = MedianRun(devices.Inventory(s.devices, dir), s.jobs, s.repeats, dir);
    const double rounds = std::ceil(static_cast<double>(s.devices) / s.jobs);
    const double ideal = rounds * deviceSeconds;
    std::printf(
        "N = %d, --jobs %d: %.2f s wall, ideal %.0f x %.2f = %.2f s, ratio %.3f; %d applied; "
        "device runs median %.2f s, slowest %.2f s\n",
        s.devices, s.jobs, fleet.wallSeconds, rounds, deviceSeconds, ideal, fleet.wallSeconds / ideal, fleet.applied,
        Median(fleet.deviceMs) / 1000.0, *std::max_element(fleet.deviceMs.begin(), fleet.deviceMs.end()) / 1000.0);
    std::printf("peak memory: %ld KiB with %d running, %ld KiB with one: %.0f KiB per running device\n",
                fleet.peakRssKb, s.jobs, one.peakRssKb,
                static_cast<double>(fleet.peakRssKb - one.peakRssKb) / (s.jobs - 1 > 0 ? s.jobs - 1 : 1));

    const RunFigures serial = RunFleet(devices.Inventory(s.serialDevices, dir), 1, dir);
    std::printf(
        "--jobs 1 on %d devices: %.2f s wall, %.2f s per device; the %d devices: about %.0f s, "
        "%.1f x the --jobs %d run\n",
        s.serialDevices, serial.wallSeconds, serial.wallSeconds / s.serialDevices, s.devices,
        serial.wallSeconds / s.serialDevices * s.devices,
        serial.wallSeconds / s.serialDevices * s.devices / fleet.wallSeconds, s.jobs);

    std::printf("growth, --jobs %d:\n", s.jobs);
    for (int count : s.scaling) {
        const RunFigures run = MedianRun(devices.Inventory(count, dir), s.jobs, 1, dir);
        const double best = std::ceil(static_cast<double>(count) / s.jobs) * deviceSeconds;
        std::printf("  N = %3d: %6.2f s wall, %.1f ms per device, %.3f x ideal; %d applied\n", count, run.wallSeconds,
                    run.wallSeconds * 1000 / count, run.wallSeconds / best, run.applied);
    }
}

// Per run, the relay's counts over `runs` runs.
double PerRun(long count, int runs) { return static_cast<double>(count) / runs; }

// The delay of a link in front of every device: one device's run and the
// fleet's, with the relay's counts, against one round trip per call.
void LinkRun(const Settings& s, const TempDir& dir) {
    Devices devices(s.devices, s.delayMs, dir);
    netbench::LinkSettings link;
    link.rttMs = s.rttMs;
    netbench::DelayRelay relay(link);
    std::vector<int> through;
    for (int port : devices.Ports()) through.push_back(relay.AddRoute(port));
    devices.RouteThrough(through);
    relay.Start();
    std::printf(
        "fleet benchmark: a link of %d ms RTT in front of each device (a new connection's first bytes one RTT later: "
        "its handshake), device delay %d ms, kxconfig set Frame, BitRate, commit\n\n",
        s.rttMs, s.delayMs);

    netbench::RouteCounts before = relay.Total();
    const RunFigures one = MedianRun(devices.Inventory(1, dir), 1, s.repeats, dir);
    const netbench::RouteCounts oneCounts = relay.Total() - before;
    const double calls = PerRun(oneCounts.ok, s.repeats);
    const double oneIdeal = calls * s.rttMs / 1000.0;

    const int fleetRuns = std::max(1, s.repeats / 3);
    before = relay.Total();
    const RunFigures fleet = MedianRun(devices.Inventory(s.devices, dir), s.jobs, fleetRuns, dir);
    const netbench::RouteCounts fleetCounts = relay.Total() - before;
    const double rounds = std::ceil(static_cast<double>(s.devices) / s.jobs);
    const double fleetIdeal = rounds * oneIdeal;
    const int perDevice = s.devices * fleetRuns;

    std::printf(
        "| | wall | JSON-RPC calls per device | HTTP exchanges per device | TCP connections per device | "
        "ideal | wall / ideal |\n|---|---|---|---|---|---|---|\n");
    std::printf("| one device (median of %d) | %.2f s | %.0f | %.0f | %.0f | %.0f calls × %d ms = %.2f s | %.2f × |\n",
                s.repeats, one.wallSeconds, calls, PerRun(oneCounts.replies, s.repeats),
                PerRun(oneCounts.connections, s.repeats), calls, s.rttMs, oneIdeal, one.wallSeconds / oneIdeal);
    std::printf("| N = %d, `--jobs %d` | %.2f s | %.0f | %.0f | %.0f | ceil(%d / %d) × %.2f s = %.2f s | %.2f × |\n\n",
                s.devices, s.jobs, fleet.wallSeconds, PerRun(fleetCounts.ok, perDevice),
                PerRun(fleetCounts.replies, perDevice), PerRun(fleetCounts.connections, perDevice), s.devices, s.jobs,
                oneIdeal, fleetIdeal, fleet.wallSeconds / fleetIdeal);
    std::printf(
        "%d of %d applied; device runs median %.2f s, slowest %.2f s; peak memory %ld KiB (one device: %ld KiB)\n",
        fleet.applied, s.devices, Median(fleet.deviceMs) / 1000.0,
        *std::max_element(fleet.deviceMs.begin(), fleet.deviceMs.end()) / 1000.0, fleet.peakRssKb, one.peakRssKb);
    if (s.smoke && (one.applied != 1 || fleet.applied != s.devices || calls <= 0))
        throw std::runtime_error("not every device applied through the link");
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is measured
        const Settings s = ParseArgs(argc, argv);
        TempDir dir("fleet-bench");
        if (s.rttMs > 0) {
            LinkRun(s, dir);
        } else {
            FaultRun(s, dir);
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fleet_bench: %s\n", error.what());
        return 1;
    }
}
