// HTTP Digest access authentication (qop=auth; SHA-256 and MD5) for one
// account. Only the digests of "user:realm:password" are kept, never the
// password. Nonces are random, expire, and carry the highest nonce count
// seen, so that a request sent again is refused. The table of nonces is
// bounded and kept in the order they were issued, so that expired ones go
// from its front: no check walks the whole table.
#ifndef KXDEVICE_DIGESTAUTH_H
#define KXDEVICE_DIGESTAUTH_H

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace kxdevice {

enum class AuthResult {
    Ok,
    Missing,  // no Digest credentials
    Wrong,    // malformed, other user or realm, wrong response
    Stale,    // right response over an expired or unknown nonce
    Replay,   // right response, but a nonce count not above the last one
};

// Unauthenticated clients get a nonce with every 401; the table of issued
// nonces holds this many at most, the oldest going first.
constexpr std::size_t kMaxNonces = 4096;

// Hex digest of `text` with "SHA-256" or "MD5" (the names of RFC 7616).
std::string DigestHex(const std::string& algorithm, const std::string& text);

// The name="value" pairs of a Digest Authorization header; false when it is
// no Digest header or does not parse.
bool ParseDigestHeader(const std::string& header, std::map<std::string, std::string>& fields);

// Which challenge a 401 names first. Clients take the first (libcurl, and
// so the SDK, takes SHA-256 from there); a few read only the first and know
// no SHA-256, and are offered MD5 first.
enum class ChallengeOrder { Sha256First, Md5First };
ChallengeOrder ChallengeOrderFor(const std::string& userAgent);

class DigestAuth {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // Takes the password and wipes the caller's copy after hashing it.
    // Nonces age by `now` (tests pass a clock of their own).
    DigestAuth(const std::string& user, const std::string& realm, std::string& password,
               std::chrono::seconds nonceLifetime, Now now = Clock::now);

    // Checks an Authorization header for a request of `method` on `uri`
    // (the request target as sent).
    AuthResult Check(const std::string& method, const std::string& uri, const std::string& header);

    // The WWW-Authenticate values for a 401, one for SHA-256 and one for MD5
    // with the same new nonce; stale=true when the refused request was only
    // stale.
    std::vector<std::string> Challenges(bool stale, ChallengeOrder order = ChallengeOrder::Sha256First);

    // Nonces issued and not yet forgotten.
    std::size_t NonceCount();

private:
    struct Nonce {
        Clock::time_point issued;
        unsigned long lastCount = 0;
    };

    void Forget(Clock::time_point now);

    std::string m_user;
    std::string m_realm;
    std::string m_ha1Sha256;
    std::string m_ha1Md5;
    std::string m_opaque;
    std::chrono::seconds m_lifetime;
    Now m_now;
    std::mutex m_mutex;
    std::unordered_map<std::string, Nonce> m_nonces;
    std::deque<std::string> m_issued;  // the nonces of m_nonces, oldest first
};

}  // namespace kxdevice

#endif
