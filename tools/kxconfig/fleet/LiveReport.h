// The report of a fleet run as the run goes: replaced on disk (atomically)
// when it starts, before any device's commit is sent and as each device
// finishes, so that a run ended outright (kill -9, a crash, a power cut)
// leaves a report that names every device whose commit may have reached it,
// from which --resume finishes the run. Thread-safe: the devices' jobs
// report from their own threads, and one write carries every change made
// while the one before it was being written.
#ifndef KXCONFIG_FLEET_LIVEREPORT_H
#define KXCONFIG_FLEET_LIVEREPORT_H

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "fleet/Report.h"

namespace kxconfig {

class LiveReport {
public:
    // `path` "" writes nothing. `start` holds every device of the run in
    // inventory order: the carried ones, and a placeholder (NotStarted) for
    // each that is to run.
    LiveReport(std::string path, RunRecord start);
    LiveReport(const LiveReport&) = delete;
    LiveReport& operator=(const LiveReport&) = delete;

    // Writes the report as the run starts. Throws DeviceError when it cannot.
    void Start();
    // Marks the device as sending its commit, with the changes about to be
    // sent, and returns once that is on disk. Throws DeviceError when it
    // cannot be written: then the commit must not be sent.
    void Sending(const DeviceOutcome& running);
    // Takes the device's outcome. A failure to write is kept for End, which
    // writes everything again.
    void Finished(const DeviceOutcome& outcome);
    // Writes the final report. Throws DeviceError when it cannot.
    void End(RunRecord final);

private:
    void Take(const DeviceOutcome& outcome);
    bool Save(std::string& reason);

    const std::string m_path;
    std::mutex m_stateMutex;  // guards m_record and m_version
    RunRecord m_record;
    std::map<std::string, std::size_t> m_index;  // the outcome of each device name
    std::uint64_t m_version = 1;                 // counts the changes to m_record, the start its first
    std::mutex m_writeMutex;                     // one write at a time; guards m_written
    std::uint64_t m_written = 0;                 // the last version on disk
};

// The entry of a device that has not finished: "interrupted", as the run was
// when a report holds it.
DeviceOutcome NotStarted(const FleetDevice& device);

}  // namespace kxconfig

#endif
