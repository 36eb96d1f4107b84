#include "fleet/Interrupt.h"

#include <csignal>
#include <ctime>

#include <pthread.h>

namespace kxconfig {

namespace {

sigset_t StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

}  // namespace

Interrupt::Interrupt(std::ostream& notices) : m_notices(notices) {
    const sigset_t signals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    m_thread = std::thread([this] { Watch(); });
}

Interrupt::~Interrupt() {
    m_done = true;
    m_thread.join();
}

void Interrupt::Watch() {
    const sigset_t signals = StopSignals();
    // Woken every tenth of a second to see whether the run is over.
    const timespec tick{0, 100 * 1000 * 1000};
    while (!m_done) {
        if (sigtimedwait(&signals, nullptr, &tick) < 0) continue;
        if (m_stop.exchange(true)) continue;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
        }
        m_signalled.notify_all();
        m_notices << "\nkxconfig: interrupted: no further device starts; the running ones finish their commit "
                     "or stop before it, and the report is written"
                  << std::endl;
    }
}

bool Interrupt::WaitFor(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_signalled.wait_for(lock, wait, [this] { return m_stop.load(); });
}

}  // namespace kxconfig
