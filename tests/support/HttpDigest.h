// HTTP Digest as the tests' servers check it: the answer in an
// Authorization header, and the 401 challenge (qop auth, SHA-256 offered
// before MD5).
#ifndef TESTS_SUPPORT_HTTPDIGEST_H
#define TESTS_SUPPORT_HTTPDIGEST_H

#include <set>
#include <string>

namespace httplib {
struct Request;
struct Response;
}  // namespace httplib

namespace testsupport {

// Lower-case hex digest of `text` with the digest algorithm named
// ("SHA-256", else MD5).
std::string DigestHash(const std::string& algorithm, const std::string& text);

// Whether `request` carries a valid digest answer for user/password in
// `realm` to one of `nonces`.
bool DigestAnswered(const httplib::Request& request, const std::string& user, const std::string& password,
                    const std::string& realm, const std::set<std::string>& nonces);

// A 401 that asks for a digest answer to `nonce`.
void DigestChallenge(httplib::Response& response, const std::string& realm, const std::string& nonce);

}  // namespace testsupport

#endif
