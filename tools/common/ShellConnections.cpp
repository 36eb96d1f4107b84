#include "common/ShellConnections.h"

#include <algorithm>
#include <limits>

#include <sys/socket.h>

namespace kxcommon {

namespace {

using Clock = ShellConnection::Clock;

const Clock::rep kNoDeadline = std::numeric_limits<Clock::rep>::max();

}  // namespace

// A connection is shut down at most a quarter of its time late.
ShellConnections::ShellConnections(const ConnectionLimits& limits, TimerQueue& timers)
    : m_limits(limits),
      m_timers(timers),
      m_sweepEvery(std::clamp(limits.requestTime / 4, std::chrono::milliseconds(20), std::chrono::milliseconds(1000))) {
}

void ShellConnections::StartSweeping() {
    m_timers.At(Clock::now() + m_sweepEvery, [this] { Sweep(); });
}

ShellConnection* ShellConnections::Opened(int fd, const std::string& peer) {
    auto* connection = new ShellConnection;
    connection->fd = fd;
    connection->peer = peer;
    Arm(connection);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open.insert(connection);
    const int fromPeer = ++m_perPeer[peer];
    connection->overLimit = static_cast<int>(m_open.size()) > m_limits.total || fromPeer > m_limits.perPeer;
    return connection;
}

void ShellConnections::Closed(ShellConnection* connection) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open.erase(connection);
        const auto peer = m_perPeer.find(connection->peer);
        if (peer != m_perPeer.end() && --peer->second <= 0) m_perPeer.erase(peer);
    }
    delete connection;
}

void ShellConnections::RequestIn(ShellConnection* connection) { connection->due = kNoDeadline; }

void ShellConnections::ReplyOut(ShellConnection* connection) { Arm(connection); }

void ShellConnections::Arm(ShellConnection* connection) {
    connection->due = (Clock::now() + m_limits.requestTime).time_since_epoch().count();
}

// Shuts down the connections over their time; the descriptors are closed by
// their owner, after Closed, so none is shut down once it is another's.
void ShellConnections::Sweep() {
    const Clock::rep now = Clock::now().time_since_epoch().count();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (ShellConnection* connection : m_open) {
            if (connection->due.load() <= now) {
                connection->due = kNoDeadline;
                shutdown(connection->fd, SHUT_RDWR);
            }
        }
    }
    StartSweeping();
}

}  // namespace kxcommon
