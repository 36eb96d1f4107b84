#include "LoginThrottle.h"

#include <algorithm>
#include <utility>

namespace kxdevice {

LoginThrottle::LoginThrottle(ThrottleSettings settings, Now now) : m_settings(settings), m_now(std::move(now)) {}

int LoginThrottle::LockedSeconds(const std::string& peer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_peers.find(peer);
    const Clock::time_point now = m_now();
    if (found == m_peers.end() || found->second.lockedUntil <= now) return 0;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(found->second.lockedUntil - now);
    return static_cast<int>((left.count() + 999) / 1000);
}

int LoginThrottle::Wrong(const std::string& peer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Clock::time_point now = m_now();
    if (m_peers.count(peer) == 0) MakeRoom(now);
    Peer& entry = m_peers[peer];
    if (entry.wrong > 0 && now - entry.last > m_settings.forgetAfter) entry.wrong = 0;
    entry.last = now;
    ++entry.wrong;
    const int held = entry.wrong - m_settings.unheld;
    const auto hold = held <= 0 ? std::chrono::milliseconds(0)
                                : std::min(m_settings.firstHold * (1L << std::min(held - 1, 16)), m_settings.maxHold);
    if (entry.wrong >= m_settings.lockAfter) {
        entry.lockedUntil = now + m_settings.lockout;
        entry.wrong = 0;
    }
    return static_cast<int>(hold.count());
}

void LoginThrottle::Right(const std::string& peer) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_peers.erase(peer);
}

// Before a new address is followed in a full table: the quiet ones go, and
// when none is quiet, one at random, so that the table stays bounded.
void LoginThrottle::MakeRoom(Clock::time_point now) {
    if (m_peers.size() < m_settings.maxPeers) return;
    for (auto it = m_peers.begin(); it != m_peers.end();) {
        const bool quiet = now - it->second.last > m_settings.forgetAfter && it->second.lockedUntil <= now;
        it = quiet ? m_peers.erase(it) : std::next(it);
    }
    if (m_peers.size() >= m_settings.maxPeers) m_peers.erase(m_peers.begin());
}

}  // namespace kxdevice
