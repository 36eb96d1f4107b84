// Ctrl-C during a fleet run: SIGINT and SIGTERM do not end the process but
// set a flag that the run reads, so that no new device starts, the running
// ones finish their commit or stop before it, and the report is written.
#ifndef KXCONFIG_FLEET_INTERRUPT_H
#define KXCONFIG_FLEET_INTERRUPT_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>

namespace kxconfig {

class Interrupt {
public:
    // Blocks SIGINT and SIGTERM on the calling thread, so on every thread it
    // starts later, and watches for them on a thread of its own. Made before
    // any other thread of the process starts. `notices` hears of the first
    // signal.
    explicit Interrupt(std::ostream& notices);
    // Stops watching. The signals stay blocked: one that comes while the
    // process ends is dropped with it.
    ~Interrupt();
    Interrupt(const Interrupt&) = delete;
    Interrupt& operator=(const Interrupt&) = delete;

    // Set once a signal came.
    const std::atomic<bool>& Flag() const { return m_stop; }
    // Waits `wait`, or less when a signal comes; true when one came.
    bool WaitFor(std::chrono::milliseconds wait);

private:
    void Watch();

    std::ostream& m_notices;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    std::mutex m_mutex;
    std::condition_variable m_signalled;
    std::thread m_thread;
};

}  // namespace kxconfig

#endif
