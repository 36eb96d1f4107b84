#include "HttpDigest.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <cstdio>
#include <map>

namespace testsupport {

namespace {

// The fields of an "Authorization: Digest k=v, k="v", ..." header; empty
// when it is not a digest answer.
std::map<std::string, std::string> DigestFields(const std::string& header) {
    std::map<std::string, std::string> fields;
    const std::string prefix = "Digest ";
    if (header.compare(0, prefix.size(), prefix) != 0) return fields;
    std::size_t at = prefix.size();
    while (at < header.size()) {
        while (at < header.size() && (header[at] == ' ' || header[at] == ',')) ++at;
        const std::size_t equals = header.find('=', at);
        if (equals == std::string::npos) break;
        const std::string key = header.substr(at, equals - at);
        std::size_t end;
        std::string value;
        if (equals + 1 < header.size() && header[equals + 1] == '"') {
            end = header.find('"', equals + 2);
            if (end == std::string::npos) break;
            value = header.substr(equals + 2, end - equals - 2);
            ++end;
        } else {
            end = header.find(',', equals + 1);
            if (end == std::string::npos) end = header.size();
            value = header.substr(equals + 1, end - equals - 1);
        }
        fields[key] = value;
        at = end;
    }
    return fields;
}

}  // namespace

std::string DigestHash(const std::string& algorithm, const std::string& text) {
    const EVP_MD* md = algorithm == "SHA-256" ? EVP_sha256() : EVP_md5();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, md, nullptr) != 1) return "";
    std::string hex;
    char byte[3];
    for (unsigned int i = 0; i < size; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", digest[i]);
        hex += byte;
    }
    return hex;
}

bool DigestAnswered(const httplib::Request& request, const std::string& user, const std::string& password,
                    const std::string& realm, const std::set<std::string>& nonces) {
    std::map<std::string, std::string> fields = DigestFields(request.get_header_value("Authorization"));
    if (fields["username"] != user || fields["realm"] != realm || nonces.count(fields["nonce"]) == 0) return false;
    const std::string& algorithm = fields["algorithm"];
    const std::string ha1 = DigestHash(algorithm, user + ":" + realm + ":" + password);
    const std::string ha2 = DigestHash(algorithm, request.method + ":" + fields["uri"]);
    const std::string expected = DigestHash(algorithm, ha1 + ":" + fields["nonce"] + ":" + fields["nc"] + ":" +
                                                           fields["cnonce"] + ":" + fields["qop"] + ":" + ha2);
    return fields["qop"] == "auth" && fields["response"] == expected;
}

void DigestChallenge(httplib::Response& response, const std::string& realm, const std::string& nonce) {
    for (const char* algorithm : {"SHA-256", "MD5"}) {
        response.set_header("WWW-Authenticate", "Digest realm=\"" + realm + "\", qop=\"auth\", algorithm=" + algorithm +
                                                    ", nonce=\"" + nonce + "\"");
    }
    response.status = 401;
    response.set_content("unauthorized", "text/plain");
}

}  // namespace testsupport
