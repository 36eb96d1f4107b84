// Cuts calls that overrun their deadline. A socket read or write time-out
// bounds one wait only, so a device that trickles bytes can keep a call going
// for ever; the watchdog bounds the whole call.
#ifndef DEVICENETSDK_CALLWATCHDOG_H
#define DEVICENETSDK_CALLWATCHDOG_H

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace devicenetsdk {

class CCallWatchdog {
public:
    using Clock = std::chrono::steady_clock;

    // Starts the watchdog's thread. `onExpiry` must be safe to run while the
    // call it cuts runs on another thread.
    explicit CCallWatchdog(std::function<void()> onExpiry);
    // Stops and joins the thread.
    ~CCallWatchdog();
    CCallWatchdog(const CCallWatchdog&) = delete;
    CCallWatchdog& operator=(const CCallWatchdog&) = delete;

    // Runs onExpiry once `deadline` passes, and again every few milliseconds
    // until Disarm, so that a connection the call opens after the deadline
    // is cut too.
    void Arm(Clock::time_point deadline);
    // Stops the expiry runs; once it returns, onExpiry is not running and
    // does not run before the next Arm. Returns true when it ran since Arm.
    bool Disarm();

private:
    void Run();

    std::function<void()> m_onExpiry;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    Clock::time_point m_deadline;
    bool m_armed = false;
    bool m_expiring = false;  // onExpiry runs now
    bool m_fired = false;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace devicenetsdk

#endif
