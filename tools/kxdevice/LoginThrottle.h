// Wrong logins slow their peer address down: past the first few in a row
// (a client may try its wrong password several times over: cpp-httplib's
// client tries five) the refusal of each is held longer than the one
// before, and a few more lock the peer out for a while, every login of it
// refused without being checked. A right login ends the run. Other
// addresses are not affected.
#ifndef KXDEVICE_LOGINTHROTTLE_H
#define KXDEVICE_LOGINTHROTTLE_H

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace kxdevice {

struct ThrottleSettings {
    int unheld = 5;                            // wrong logins in a row refused at once
    int lockAfter = 10;                        // wrong logins in a row that start a lock-out
    std::chrono::milliseconds firstHold{250};  // the hold of the first held refusal, doubled for each next one
    std::chrono::milliseconds maxHold{2000};
    std::chrono::seconds lockout{30};
    std::chrono::minutes forgetAfter{10};  // a peer quiet this long starts afresh
    std::size_t maxPeers = 4096;           // addresses followed at once
};

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    explicit LoginThrottle(ThrottleSettings settings = {}, Now now = Clock::now);

    // The whole seconds left of `peer`'s lock-out; 0 when it may log in.
    int LockedSeconds(const std::string& peer);
    // A wrong login of `peer`: how long to hold its refusal, in ms.
    int Wrong(const std::string& peer);
    void Right(const std::string& peer);

private:
    struct Peer {
        int wrong = 0;  // in a row
        Clock::time_point last;
        Clock::time_point lockedUntil;
    };

    void MakeRoom(Clock::time_point now);

    ThrottleSettings m_settings;
    Now m_now;
    std::mutex m_mutex;
    std::unordered_map<std::string, Peer> m_peers;
};

}  // namespace kxdevice

#endif
