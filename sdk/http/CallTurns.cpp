#include "CallTurns.h"

namespace devicenetsdk {

bool CCallTurns::Take(Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_free.wait_until(lock, deadline, [this] { return !m_busy; })) return false;
    m_busy = true;
    return true;
}

void CCallTurns::End() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_busy = false;
    }
    m_free.notify_one();
}

}  // namespace devicenetsdk
