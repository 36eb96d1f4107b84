// WS-Security UsernameToken with PasswordDigest, as ONVIF devices check it:
// Digest = Base64(SHA-1(nonce + created + password)), Created within the
// window around the device's clock, and no nonce taken twice within it.
// The nonces seen are bounded in number, the oldest going first.
#ifndef KXDEVICE_ONVIFSECURITY_H
#define KXDEVICE_ONVIFSECURITY_H

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include <pugixml.hpp>

namespace kxdevice {

enum class TokenResult {
    Ok,
    Missing,  // no Security header with a UsernameToken
    Wrong,    // another user, no PasswordDigest, a wrong digest, a malformed token
    Stale,    // Created outside the window around the device's clock
    Replay,   // a nonce taken before within the window
};

// A word for the log and the fault's reason.
const char* TokenResultText(TokenResult result);

// Seconds from 1970 of an xs:dateTime ("2024-05-01T12:00:00.123Z",
// "...+02:00"); false for anything else.
bool ParseDateTime(const std::string& text, long long& seconds);

class UsernameTokenCheck {
public:
    using Clock = std::chrono::system_clock;

    // Keeps the password: the digest is made from it with each nonce.
    UsernameTokenCheck(std::string user, std::string password, std::chrono::seconds window = std::chrono::minutes(5),
                       std::size_t maxNonces = 4096);
    ~UsernameTokenCheck();
    UsernameTokenCheck(const UsernameTokenCheck&) = delete;
    UsernameTokenCheck& operator=(const UsernameTokenCheck&) = delete;

    // Checks the token in a SOAP header against the device's clock `now`.
    TokenResult Check(pugi::xml_node header, Clock::time_point now);

private:
    // Records the nonce seen at `created`; false when it was seen before.
    bool FirstUse(const std::string& nonce, long long created);

    std::string m_user;
    std::string m_password;
    std::chrono::seconds m_window;
    std::size_t m_maxNonces;
    std::mutex m_mutex;
    std::deque<std::pair<long long, std::string>> m_order;  // by arrival: created, nonce
    std::set<std::string> m_seen;
};

}  // namespace kxdevice

#endif
