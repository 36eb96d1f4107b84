// The open connections of a server: how many there are, overall and from
// each peer address, and the time each may take for its next request. A
// connection over its time is shut down, which its owner sees as the peer
// gone; the descriptor stays the owner's.
#ifndef KXCOMMON_SHELLCONNECTIONS_H
#define KXCOMMON_SHELLCONNECTIONS_H

#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/TimerQueue.h"

namespace kxcommon {

struct ShellConnection {
    int fd = -1;
    std::string peer;              // numeric address
    bool overLimit = false;        // opened past the limits: its request is answered 503
    TimerQueue::Id deadline = 0;   // 0 while none runs
    unsigned long long armed = 0;  // which arming the deadline belongs to
};

struct ConnectionLimits {
    int total = 0;
    int perPeer = 0;
    std::chrono::milliseconds requestTime{0};
};

class ShellConnections {
public:
    ShellConnections(const ConnectionLimits& limits, TimerQueue& timers);

    // A connection has come: counted, and given its time for a request.
    ShellConnection* Opened(int fd, const std::string& peer);
    void Closed(ShellConnection* connection);
    // Its request has come whole: no time runs while it is answered.
    void RequestIn(ShellConnection* connection);
    // Its reply has gone: the next request's time starts.
    void ReplyOut(ShellConnection* connection);

private:
    void Arm(ShellConnection* connection);
    void Expire(ShellConnection* connection, unsigned long long armed);

    ConnectionLimits m_limits;
    TimerQueue& m_timers;
    std::mutex m_mutex;
    std::unordered_set<ShellConnection*> m_open;
    std::unordered_map<std::string, int> m_perPeer;
    unsigned long long m_armings = 0;
};

}  // namespace kxcommon

#endif
