// Ctrl-C during a fleet run: SIGINT, SIGTERM and SIGHUP (a closed terminal)
// do not end the process but set a flag that the run reads, so that no new
// device starts, the running ones finish their commit or stop before it,
// and the report is written. SIGPIPE is ignored: a closed output (| head)
// ends the printing, not the run.
#ifndef KXCONFIG_FLEET_INTERRUPT_H
#define KXCONFIG_FLEET_INTERRUPT_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>

#include "common/StopSignals.h"
#include "fleet/HangupSignal.h"

namespace kxconfig {

class Interrupt {
public:
    // Takes SIGINT and SIGTERM (kxcommon::StopSignals) and SIGHUP, so made
    // before any other thread of the process starts. `notices` hears of the first
    // signal.
    explicit Interrupt(std::ostream& notices);
    Interrupt(const Interrupt&) = delete;
    Interrupt& operator=(const Interrupt&) = delete;

    // Set once a signal came.
    const std::atomic<bool>& Flag() const { return m_stop; }
    // Waits `wait`, or less when a signal comes; true when one came.
    bool WaitFor(std::chrono::milliseconds wait);

private:
    void Stop();

    std::ostream& m_notices;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_signalled;
    // Last, so that they stop watching before the rest goes.
    HangupSignal m_hangup;
    kxcommon::StopSignals m_signals;
};

}  // namespace kxconfig

#endif
