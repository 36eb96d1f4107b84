#include "fleet/LiveReport.h"

#include "core/Errors.h"
#include "core/FileAccess.h"
#include "common/JsonText.h"

namespace kxconfig {

LiveReport::LiveReport(std::string path, RunRecord start) : m_path(std::move(path)), m_record(std::move(start)) {
    for (std::size_t i = 0; i < m_record.outcomes.size(); ++i) m_index[m_record.outcomes[i].device.name] = i;
}

void LiveReport::Start() {
    std::string reason;
    if (!Save(reason)) throw DeviceError(reason);
}

void LiveReport::Sending(const DeviceOutcome& running) {
    DeviceOutcome sending = running;
    sending.status = DeviceStatus::Sending;
    sending.reason = "the run ended while its commit was being sent: the device may hold the values sent";
    for (ItemChange& change : sending.changes) {
        if (change.result == "not sent") change.result = "unconfirmed";
    }
    Take(sending);
    std::string reason;
    if (!Save(reason)) throw DeviceError(reason);
}

void LiveReport::Finished(const DeviceOutcome& outcome) {
    Take(outcome);
    std::string ignored;
    Save(ignored);
}

void LiveReport::End(RunRecord final) {
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        m_record = std::move(final);
        ++m_version;
    }
    std::string reason;
    if (!Save(reason)) throw DeviceError(reason);
}

void LiveReport::Take(const DeviceOutcome& outcome) {
    std::lock_guard<std::mutex> lock(m_stateMutex);
    const auto found = m_index.find(outcome.device.name);
    if (found == m_index.end()) return;
    m_record.outcomes[found->second] = outcome;
    ++m_version;
}

// Writes the record as it is now, unless a write that began after the
// caller's change has already carried it.
bool LiveReport::Save(std::string& reason) {
    if (m_path.empty()) return true;
    std::uint64_t wanted = 0;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        wanted = m_version;
    }
    std::lock_guard<std::mutex> writing(m_writeMutex);
    if (m_written >= wanted) return true;
    std::string text;
    std::uint64_t version = 0;
    {
        std::lock_guard<std::mutex> lock(m_stateMutex);
        text = kxcommon::StyledJson(ReportJson(m_record));
        version = m_version;
    }
    try {
        WriteFileAtomically(m_path, text, "report");
    } catch (const DeviceError& error) {
        reason = error.what();
        return false;
    }
    m_written = version;
    return true;
}

DeviceOutcome NotStarted(const FleetDevice& device) {
    DeviceOutcome outcome;
    outcome.device = device;
    outcome.status = DeviceStatus::Interrupted;
    outcome.reason = "the run ended before this device was done; nothing was sent to it";
    return outcome;
}

}  // namespace kxconfig
