#include "RelayConnection.h"

#include <algorithm>
#include <cerrno>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace netbench {

namespace {

// A direction holding this much stops reading until it has delivered some.
const std::size_t kMaxQueued = 4 * 1024 * 1024;

bool WouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

}  // namespace

RelayConnection::RelayConnection(int client, int device, Clock::time_point opened, const LinkSettings& link)
    : m_client(client), m_device(device), m_opened(opened), m_link(link) {
    m_up.from = client;
    m_up.to = device;
    m_down.from = device;
    m_down.to = client;
}

RelayConnection::~RelayConnection() {
    close(m_client);
    close(m_device);
}

short RelayConnection::Events(const Direction& reading, const Direction& writing) {
    short events = 0;
    if (!reading.readEnded && reading.queued < kMaxQueued) events |= POLLIN;
    if (writing.blocked) events |= POLLOUT;
    return events;
}

void RelayConnection::OnClient(short revents, Clock::time_point now) {
    if (revents & (POLLIN | POLLHUP | POLLERR)) Read(m_up, UpDue(now), nullptr);
    if (revents & POLLOUT) m_down.blocked = false;
}

void RelayConnection::OnDevice(short revents, Clock::time_point now) {
    std::string bytes;
    if (revents & (POLLIN | POLLHUP | POLLERR)) {
        const bool ended = Read(m_down, now + m_link.OneWay(), &bytes);
        if (!bytes.empty() && !m_replies.Feed(bytes.data(), bytes.size())) m_repliesBroken = true;
        if (ended) m_replies.End();
    }
    if (revents & POLLOUT) m_up.blocked = false;
}

// Bytes from the client leave one way later; during a new connection's first
// round trip they wait as if the handshake were still under way.
Clock::time_point RelayConnection::UpDue(Clock::time_point now) const {
    const Clock::time_point start = m_link.handshake ? std::max(now, m_opened + m_link.Rtt()) : now;
    return start + m_link.OneWay();
}

// Reads once; true when the direction ended (or failed) with this read.
bool RelayConnection::Read(Direction& direction, Clock::time_point due, std::string* copy) {
    if (direction.readEnded) return false;
    char buffer[65536];
    const ssize_t n = recv(direction.from, buffer, sizeof(buffer), MSG_DONTWAIT);
    if (n < 0 && WouldBlock()) return false;
    due = std::max(due, direction.lastDue);
    direction.lastDue = due;
    if (n <= 0) {
        if (n < 0) m_failed = true;
        direction.readEnded = true;
        direction.chunks.push_back({due, std::string()});
        return true;
    }
    direction.chunks.push_back({due, std::string(buffer, static_cast<std::size_t>(n))});
    direction.queued += static_cast<std::size_t>(n);
    if (copy != nullptr) copy->assign(buffer, static_cast<std::size_t>(n));
    return false;
}

void RelayConnection::Deliver(Clock::time_point now) {
    Write(m_up, now);
    Write(m_down, now);
}

void RelayConnection::Write(Direction& direction, Clock::time_point now) {
    while (!m_failed && !direction.blocked && !direction.chunks.empty() && direction.chunks.front().due <= now) {
        Chunk& chunk = direction.chunks.front();
        if (chunk.bytes.empty()) {
            shutdown(direction.to, SHUT_WR);
            direction.writeEnded = true;
            direction.chunks.pop_front();
            continue;
        }
        const ssize_t n = send(direction.to, chunk.bytes.data() + direction.sent, chunk.bytes.size() - direction.sent,
                               MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0) {
            if (WouldBlock()) {
                direction.blocked = true;
            } else {
                m_failed = true;
            }
            return;
        }
        direction.sent += static_cast<std::size_t>(n);
        if (direction.sent < chunk.bytes.size()) continue;
        direction.queued -= chunk.bytes.size();
        direction.sent = 0;
        direction.chunks.pop_front();
    }
}

Clock::time_point RelayConnection::NextDue() const {
    Clock::time_point next = Clock::time_point::max();
    for (const Direction* direction : {&m_up, &m_down}) {
        if (!direction->chunks.empty() && !direction->blocked) next = std::min(next, direction->chunks.front().due);
    }
    return next;
}

bool RelayConnection::Finished() const { return m_failed || (m_up.writeEnded && m_down.writeEnded); }

}  // namespace netbench
