// The limits on a network login's calls: the caller's time-out, the login's
// cap on every call, and the login's deadline. A call gets the shortest.
#ifndef DEVICENETSDK_CALLLIMITS_H
#define DEVICENETSDK_CALLLIMITS_H

#include <chrono>

namespace devicenetsdk {

// The time a call may take, and the limit that set it.
struct CallBudget {
    int timeoutMs = 0;  // <= 0: no time left
    int limit = 0;      // SDK_LIMIT_CALL, _CAP or _DEADLINE
    int limitMs = 0;    // that limit's whole length
};

class CCallLimits {
public:
    using Clock = std::chrono::steady_clock;

    // capTimeoutMs > 0 caps every call; deadlineMs > 0 ends every call that
    // long after `start` at the latest.
    CCallLimits(int capTimeoutMs, int deadlineMs, Clock::time_point start);

    // The budget of a call whose caller gave `timeoutMs`, a limit of kind
    // `callLimit`. On a tie the caller's own limit is named, then the cap.
    CallBudget For(int timeoutMs, int callLimit) const;

    int CapMs() const { return m_capMs; }

private:
    int m_capMs;
    int m_deadlineMs;
    Clock::time_point m_deadline;
};

}  // namespace devicenetsdk

#endif
