#include "fleet/Interrupt.h"

namespace kxconfig {

Interrupt::Interrupt(std::ostream& notices) : m_notices(notices) {
    m_signals.Watch([this] { Stop(); });
}

void Interrupt::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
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
