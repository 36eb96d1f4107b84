#include "fleet/Interrupt.h"

#include <csignal>

namespace kxconfig {

Interrupt::Interrupt(std::ostream& notices) : m_notices(notices) {
#ifdef SIGPIPE
    // Writes to a closed pipe fail with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    m_hangup.Watch([this] { Stop(); });
    m_signals.Watch([this] { Stop(); });
}

void Interrupt::Stop() {
    {
        // SIGINT after SIGHUP, say: the run is stopping already.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop) return;
        m_stop = true;
    }
    m_signalled.notify_all();
    m_notices << "\nkxconfig: interrupted: no further device starts; the running ones finish their commit "
                 "or stop before it, and the report is written"
              << std::endl;
}

bool Interrupt::WaitFor(std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_signalled.wait_for(lock, wait, [this] { return m_stop.load(); });
}

}  // namespace kxconfig
