#include "fleet/FleetRunner.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace kxconfig {

namespace {

using Clock = std::chrono::steady_clock;

const long kMaxRetryDelayMs = 60000;

}  // namespace

long RetryDelayMs(const RetryPolicy& policy, int retry) {
    long delay = policy.firstDelayMs;
    for (int i = 1; i < retry && delay < kMaxRetryDelayMs; ++i) delay *= 2;
    return std::min(delay, kMaxRetryDelayMs);
}

FleetRunner::FleetRunner(JobSettings settings, int jobs, RetryPolicy retry, Interrupt& interrupt, Progress& progress)
    : m_settings(settings), m_jobs(jobs), m_retry(retry), m_interrupt(interrupt), m_progress(progress) {
    m_settings.stop = &interrupt.Flag();
}

DeviceOutcome FleetRunner::RunDevice(const FleetEntry& entry) {
    const Clock::time_point start = Clock::now();
    DeviceOutcome outcome;
    for (int attempt = 1;; ++attempt) {
        outcome = RunDeviceOnce(entry.device, entry.password, m_settings);
        outcome.attempts = attempt;
        if (!IsRetryable(outcome.status) || attempt > m_retry.retries) break;
        if (m_interrupt.WaitFor(std::chrono::milliseconds(RetryDelayMs(m_retry, attempt)))) break;
    }
    outcome.elapsedMs =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
    return outcome;
}

std::vector<DeviceOutcome> FleetRunner::Run(const std::vector<FleetEntry>& entries) {
    std::vector<DeviceOutcome> outcomes(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        outcomes[i].device = entries[i].device;
        outcomes[i].status = DeviceStatus::Interrupted;
        outcomes[i].reason = "not started: the run was interrupted";
    }
    // Each worker takes the next device; each outcome slot is written by
    // the one worker that took its device, and read after all are joined.
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        while (!m_interrupt.Flag().load()) {
            const std::size_t i = next.fetch_add(1);
            if (i >= entries.size()) return;
            m_progress.DeviceStarted();
            outcomes[i] = RunDevice(entries[i]);
            if (m_settings.report != nullptr) m_settings.report->Finished(outcomes[i]);
            m_progress.DeviceFinished(IsDone(outcomes[i].status));
        }
    };
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(m_jobs), entries.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < workers; ++i) threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();
    return outcomes;
}

}  // namespace kxconfig
