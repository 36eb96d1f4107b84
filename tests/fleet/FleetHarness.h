// What the fleet tests need around the built programs: a kxdevice process
// serving many devices with its inventory, the control API of each device,
// and kxconfig runs with a password in the environment, on a pipe or on a
// terminal, optionally interrupted half-way.
#ifndef TESTS_FLEET_FLEETHARNESS_H
#define TESTS_FLEET_FLEETHARNESS_H

#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

#include <json/json.h>

#include "JsonDocument.h"
#include "TestFiles.h"

namespace fleettest {

extern const char* const kPassword;

using testsupport::ReadFile;
using testsupport::TempDir;
// Writes `text` to `path` and gives the file `mode`.
void WriteFile(const std::string& path, const std::string& text, int mode = 0600);
// Parses one JSON document; a failure fails the test and gives null.
inline Json::Value ParseJson(const std::string& text) { return testsupport::ParseJsonDocument(text); }
// The one result of a fleet run's JSON document ({"results": [result],
// "error"?}) without its "command", which must be `work`; a document of
// another shape fails the test and gives null.
Json::Value FleetResult(const std::string& out, const char* work);

// kxdevice --devices N --inventory-out, started on free ports with the
// tests' password; stopped (or killed) when the test is done.
class DeviceFleet {
public:
    DeviceFleet(int devices, const std::vector<std::string>& args);
    ~DeviceFleet();
    DeviceFleet(const DeviceFleet&) = delete;
    DeviceFleet& operator=(const DeviceFleet&) = delete;

    bool Started() const { return !m_ports.empty(); }
    const std::string& Inventory() const { return m_inventory; }
    int Port(int number) const { return m_ports.at(static_cast<std::size_t>(number - 1)); }
    int Count() const { return static_cast<int>(m_ports.size()); }
    // What kxdevice wrote on standard error: one line per request.
    std::string Err() const;
    // How many requests of `method` the devices have answered so far.
    int Requests(const std::string& method) const;
    // Removes every fault of device `number` (from 1), or adds one.
    void ClearFaults(int number) const;
    void AddFault(int number, const std::string& fault) const;

private:
    TempDir m_dir;
    pid_t m_pid = -1;
    std::vector<int> m_ports;
    std::string m_token;
    std::string m_inventory;
};

// The name kxdevice gives device `number`.
std::string DeviceName(int number);

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

struct RunSettings {
    bool terminal = false;                // standard output on a terminal (a pseudo-terminal)
    bool closedOutput = false;            // standard output a pipe whose reading end is closed (| head)
    std::function<bool()> interruptWhen;  // `signal` once this holds (polled), when set
    int signal = SIGINT;
    int timeoutMs = 120000;  // killed (and the test failed) after this long
};

// Runs kxconfig with `args`, KXCONFIG_PASSWORD set to the tests' password.
Outcome Kxconfig(const std::vector<std::string>& args, const RunSettings& settings = RunSettings());

// The items of each device as a JSON audit of the fleet reads them: name
// to {"Frame": 25, ...}; a device that could not be read is missing.
std::map<std::string, Json::Value> Audit(const DeviceFleet& fleet, const std::vector<std::string>& items);

// A report as it is on disk now, or null when there is none yet. Reports
// are replaced whole, so one that is there is complete.
Json::Value ReportNow(const std::string& path);

// A report's entries by device name.
std::map<std::string, Json::Value> ByName(const Json::Value& report);

// The entries of `report` whose status is `status`.
int CountWithStatus(const Json::Value& report, const std::string& status);

// The tests' change: Frame 20 and BitRate 2048 in one commit, as a script
// in `dir`.
std::string ChangeScript(const TempDir& dir);
extern const int kFrameBefore;  // what every device holds before the change
extern const int kBitRateBefore;

// Every device of the fleet has one entry in the report, and holds what the
// entry says: the values read back after a commit, or, where nothing was
// committed, the values it had before. Lifts every fault first, so that
// every device can be read.
void ExpectDevicesMatchReport(const DeviceFleet& fleet, const Json::Value& report);

// Every device holds the values from before the change.
void ExpectDevicesAsBefore(const DeviceFleet& fleet);

// The built-in camera's profile with the main stream's bit rate limited to
// min..max, adapting out-of-range values when `adapts`.
std::string NarrowProfile(int min, int max, bool adapts);

}  // namespace fleettest

#endif
