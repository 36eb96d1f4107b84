// One call at a time on a login's connection: a call waits for its turn
// until its deadline.
#ifndef DEVICENETSDK_CALLTURNS_H
#define DEVICENETSDK_CALLTURNS_H

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace devicenetsdk {

class CCallTurns {
public:
    using Clock = std::chrono::steady_clock;

    // Waits until no other call holds the turn; false when the deadline
    // passes first. End gives the turn to the next call.
    bool Take(Clock::time_point deadline);
    void End();

private:
    // A flag under a plain mutex rather than a timed mutex, whose timed lock
    // thread checkers do not follow.
    std::mutex m_mutex;
    std::condition_variable m_free;
    bool m_busy = false;
};

// The turn of one call, ended when it goes out of scope.
class CCallTurn {
public:
    CCallTurn(CCallTurns& turns, CCallTurns::Clock::time_point deadline)
        : m_turns(turns), m_held(turns.Take(deadline)) {}
    ~CCallTurn() {
        if (m_held) m_turns.End();
    }
    CCallTurn(const CCallTurn&) = delete;
    CCallTurn& operator=(const CCallTurn&) = delete;
    // False when the deadline passed before the turn came.
    bool Held() const { return m_held; }

private:
    CCallTurns& m_turns;
    const bool m_held;
};

}  // namespace devicenetsdk

#endif
