// Actions due at a time, run in time order on the thread that runs the
// queue; adding and cancelling take O(log n).
#ifndef KXCOMMON_TIMERQUEUE_H
#define KXCOMMON_TIMERQUEUE_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace kxcommon {

class TimerQueue {
public:
    using Clock = std::chrono::steady_clock;
    using Id = std::uint64_t;  // 0 is no timer

    // `action` runs at `when` (at once when that has passed), unless cancelled.
    Id At(Clock::time_point when, std::function<void()> action);
    // Forgets a timer that has not run; an unknown or spent id is no error.
    void Cancel(Id id);
    // Runs the actions as they fall due, outside the queue's lock, until Stop.
    void Run();
    // Ends Run; actions not yet due never run.
    void Stop();

private:
    using Key = std::pair<Clock::time_point, Id>;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<Key, std::function<void()>> m_due;
    std::unordered_map<Id, Clock::time_point> m_times;
    Id m_next = 1;
    bool m_stopped = false;
};

}  // namespace kxcommon

#endif
