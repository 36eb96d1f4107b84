#include "CallWatchdog.h"

#include <utility>

namespace devicenetsdk {

namespace {
// How often an expired call is cut again until it returns.
const std::chrono::milliseconds kRepeat(20);
}  // namespace

CCallWatchdog::CCallWatchdog(std::function<void()> onExpiry)
    : m_onExpiry(std::move(onExpiry)), m_thread([this] { Run(); }) {}

CCallWatchdog::~CCallWatchdog() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CCallWatchdog::Arm(Clock::time_point deadline) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deadline = deadline;
        m_armed = true;
        m_fired = false;
    }
    m_wake.notify_all();
}

bool CCallWatchdog::Disarm() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_armed = false;
    m_idle.wait(lock, [this] { return !m_expiring; });
    return m_fired;
}

void CCallWatchdog::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        if (!m_armed) {
            m_wake.wait(lock);
        } else if (Clock::now() < m_deadline) {
            m_wake.wait_until(lock, m_deadline);
        } else {
            m_fired = true;
            m_expiring = true;
            lock.unlock();
            m_onExpiry();
            lock.lock();
            m_expiring = false;
            m_idle.notify_all();
            if (m_armed && !m_stopping) m_wake.wait_for(lock, kRepeat);
        }
    }
}

}  // namespace devicenetsdk
