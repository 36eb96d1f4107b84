#include "common/ShellConnections.h"

#include <sys/socket.h>

namespace kxcommon {

ShellConnections::ShellConnections(const ConnectionLimits& limits, TimerQueue& timers)
    : m_limits(limits), m_timers(timers) {}

ShellConnection* ShellConnections::Opened(int fd, const std::string& peer) {
    auto* connection = new ShellConnection;
    connection->fd = fd;
    connection->peer = peer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open.insert(connection);
        const int fromPeer = ++m_perPeer[peer];
        connection->overLimit = static_cast<int>(m_open.size()) > m_limits.total || fromPeer > m_limits.perPeer;
    }
    Arm(connection);
    return connection;
}

void ShellConnections::Closed(ShellConnection* connection) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open.erase(connection);
        const auto peer = m_perPeer.find(connection->peer);
        if (peer != m_perPeer.end() && --peer->second <= 0) m_perPeer.erase(peer);
    }
    m_timers.Cancel(connection->deadline);
    delete connection;
}

void ShellConnections::RequestIn(ShellConnection* connection) {
    TimerQueue::Id deadline = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        deadline = connection->deadline;
        connection->deadline = 0;
    }
    m_timers.Cancel(deadline);
}

void ShellConnections::ReplyOut(ShellConnection* connection) { Arm(connection); }

void ShellConnections::Arm(ShellConnection* connection) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_timers.Cancel(connection->deadline);
    const unsigned long long armed = ++m_armings;
    connection->armed = armed;
    connection->deadline = m_timers.At(TimerQueue::Clock::now() + m_limits.requestTime,
                                       [this, connection, armed] { Expire(connection, armed); });
}

// Shuts the socket down only while the connection is open and this arming
// is still its deadline (a closed connection's memory may hold a new one);
// the descriptor is not closed before Closed has run.
void ShellConnections::Expire(ShellConnection* connection, unsigned long long armed) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_open.count(connection) == 0 || connection->deadline == 0 || connection->armed != armed) return;
    shutdown(connection->fd, SHUT_RDWR);
}

}  // namespace kxcommon
