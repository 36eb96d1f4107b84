// SIGHUP, which a closed terminal sends, as a request to stop a fleet run
// like SIGINT and SIGTERM: blocked on every thread and taken by a thread of
// its own, so that it never ends the run before its report is written.
#ifndef KXCONFIG_FLEET_HANGUPSIGNAL_H
#define KXCONFIG_FLEET_HANGUPSIGNAL_H

#include <atomic>
#include <functional>
#include <thread>

namespace kxconfig {

class HangupSignal {
public:
    // Blocks SIGHUP on the calling thread, so on every thread it starts
    // later. Made before any other thread of the process starts.
    HangupSignal();
    // Stops watching; the signal stays blocked.
    ~HangupSignal();
    HangupSignal(const HangupSignal&) = delete;
    HangupSignal& operator=(const HangupSignal&) = delete;

    // From now on runs `onHangup` at the first SIGHUP, one that came since
    // the constructor included. Called once.
    void Watch(std::function<void()> onHangup);

private:
    void Take();

    std::function<void()> m_onHangup;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

}  // namespace kxconfig

#endif
