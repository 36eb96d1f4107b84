// The checks that keep other sites away from the configuration server.
//
// A page on another site can make the browser send requests here: a form
// post or a fetch to 127.0.0.1. Three checks stop it:
// - Host must name the address the server bound (and for the loopback
//   address also "localhost"), so that a name of the attacker's that
//   resolves to 127.0.0.1 (DNS rebinding) does not reach the API;
// - Origin, when the browser sends one, must be the page's own;
// - every request that changes anything (none of them is a GET) carries
//   the per-run token in the X-Session-Token header. Only the page served
//   here learns it; another site can neither read the page nor set a custom
//   header without a preflight, which this server never grants.
// Who may use the server at all (the browser that opened the address serve
// printed, by its cookie) is PageAccess's part.
#ifndef KXCONFIG_SERVE_WEBSECURITY_H
#define KXCONFIG_SERVE_WEBSECURITY_H

#include <string>
#include <vector>

namespace kxconfig {

extern const char* const kTokenHeader;  // "X-Session-Token"

// What a request brings for the checks; a header that is absent is "".
struct RequestOrigin {
    std::string method;
    std::string host;
    std::string origin;
    std::string token;
};

class WebSecurity {
public:
    // `address` and `port` as bound; `token` the run's token.
    WebSecurity(const std::string& address, int port, const std::string& token);

    // "" when the request may go on, else why it is refused, in words.
    std::string Refusal(const RequestOrigin& request) const;

    // The Host values accepted: "127.0.0.1:PORT" and "localhost:PORT" for
    // the loopback address, "ADDRESS:PORT" ("[ADDRESS]:PORT" for IPv6)
    // otherwise.
    const std::vector<std::string>& Hosts() const { return m_hosts; }
    const std::string& Token() const { return m_token; }

private:
    bool KnownHost(const std::string& host) const;
    bool OwnOrigin(const std::string& origin) const;

    std::vector<std::string> m_hosts;
    std::string m_token;
};

// A new token: 32 hex digits of 16 random bytes (kxcommon::RandomHex).
// Throws std::runtime_error when the generator fails.
std::string NewToken();

// True when the texts are the same, in time that does not depend on where
// they differ, so that timing does not give a secret away digit by digit.
bool SameSecret(const std::string& a, const std::string& b);

// True for the methods that only read.
bool IsReadOnlyMethod(const std::string& method);

}  // namespace kxconfig

#endif
