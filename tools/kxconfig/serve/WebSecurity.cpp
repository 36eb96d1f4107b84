/*
 * Decides whether a request may go on, from its Host, Origin, method and token. The constructor
 * fixes the accepted Host values once; Refusal then tests host, origin and token in that order and
 * returns the first reason found, or an empty text. Reading methods skip the token test.
 */
#include "serve/WebSecurity.h"

#include "session/ValueInput.h"
#include "common/RandomToken.h"

namespace kxconfig {

const char* const kTokenHeader = "X-Session-Token";

bool SameSecret(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    // Collects the differing bits of every position instead of stopping at the first; equal sizes,
    // checked above, keep the index valid in both texts.
    for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

WebSecurity::WebSecurity(const std::string& address, int port, const std::string& token) : m_token(token) {
    const std::string suffix = ":" + std::to_string(port);
    const bool ipv6 = address.find(':') != std::string::npos;
    m_hosts.push_back((ipv6 ? "[" + address + "]" : address) + suffix);
    if (address == "127.0.0.1" || address == "::1") m_hosts.push_back("localhost" + suffix);
}

bool WebSecurity::KnownHost(const std::string& host) const {
    for (const std::string& known : m_hosts) {
        // Host names ignore case, so "LocalHost:8080" matches "localhost:8080"; the port must
        // match too.
        if (Lower(host) == known) return true;
    }
    return false;
}

bool WebSecurity::OwnOrigin(const std::string& origin) const {
    const std::string scheme = "http://";
    return origin.compare(0, scheme.size(), scheme) == 0 && KnownHost(origin.substr(scheme.size()));
}

std::string WebSecurity::Refusal(const RequestOrigin& request) const {
    if (!KnownHost(request.host)) {
        return "refused: the request names the host \"" + request.host + "\"; this server answers to " + m_hosts[0] +
               " only";
    }
    if (!request.origin.empty() && !OwnOrigin(request.origin)) {
        return "refused: requests from the page at " + request.origin + " are not accepted";
    }
    if (IsReadOnlyMethod(request.method)) return "";
    if (request.token.empty()) return std::string("refused: the request has no ") + kTokenHeader + " header";
    if (!SameSecret(request.token, m_token)) return "refused: the session token is not this server's";
    return "";
}

std::string NewToken() { return kxcommon::RandomHex(16); }

bool IsReadOnlyMethod(const std::string& method) { return method == "GET" || method == "HEAD"; }

}  // namespace kxconfig
