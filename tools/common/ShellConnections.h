// The open connections of a server: how many there are, overall and from
// each peer address, and the time each may take for its next request. A
// connection over its time is shut down, which its owner sees as the peer
// gone; the descriptor stays the owner's.
#ifndef KXCOMMON_SHELLCONNECTIONS_H
#define KXCOMMON_SHELLCONNECTIONS_H

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/TimerQueue.h"

namespace kxcommon {

struct ShellConnection {
    using Clock = TimerQueue::Clock;

    int fd = -1;
    std::string peer;        // numeric address
    bool overLimit = false;  // opened past the limits: its request is answered 503
    // When its time for the next request ends, in the clock's ticks; the
    // largest value while a request is answered. Set without a lock: a
    // request's start and end touch nothing that others share.
    std::atomic<Clock::rep> due{0};
};

struct ConnectionLimits {
    int total = 0;
    int perPeer = 0;
    std::chrono::milliseconds requestTime{0};
};

class ShellConnections {
public:
    ShellConnections(const ConnectionLimits& limits, TimerQueue& timers);

    // Looks for connections over their time from now on, a few times in
    // each request's time, until the timers stop.
    void StartSweeping();

    // A connection has come: counted, and given its time for a request.
    ShellConnection* Opened(int fd, const std::string& peer);
    void Closed(ShellConnection* connection);
    // Its request has come whole: no time runs while it is answered.
    void RequestIn(ShellConnection* connection);
    // Its reply has gone: the next request's time starts.
    void ReplyOut(ShellConnection* connection);

private:
    void Arm(ShellConnection* connection);
    void Sweep();

    ConnectionLimits m_limits;
    TimerQueue& m_timers;
    std::chrono::milliseconds m_sweepEvery;
    std::mutex m_mutex;
    std::unordered_set<ShellConnection*> m_open;
    std::unordered_map<std::string, int> m_perPeer;
};

}  // namespace kxcommon

#endif
