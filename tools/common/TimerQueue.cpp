#include "common/TimerQueue.h"

namespace kxcommon {

TimerQueue::Id TimerQueue::At(Clock::time_point when, std::function<void()> action) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Id id = m_next++;
    const bool earliest = m_due.empty() || when < m_due.begin()->first.first;
    m_due.emplace(Key(when, id), std::move(action));
    m_times.emplace(id, when);
    if (earliest) m_changed.notify_all();
    return id;
}

void TimerQueue::Cancel(Id id) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto time = m_times.find(id);
    if (time == m_times.end()) return;
    m_due.erase(Key(time->second, id));
    m_times.erase(time);
}

void TimerQueue::Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopped) {
        if (m_due.empty()) {
            m_changed.wait(lock);
            continue;
        }
        const auto first = m_due.begin();
        // A copy: while this waits, Stop or Cancel may free the entry.
        const Clock::time_point when = first->first.first;
        if (Clock::now() < when) {
            m_changed.wait_until(lock, when);
            continue;
        }
        std::function<void()> action = std::move(first->second);
        m_times.erase(first->first.second);
        m_due.erase(first);
        lock.unlock();
        action();
        lock.lock();
    }
}

void TimerQueue::Stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    m_due.clear();
    m_times.clear();
    m_changed.notify_all();
}

}  // namespace kxcommon
