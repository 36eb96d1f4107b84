#include "UsernameToken.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "XmlNames.h"

namespace onvif {

namespace {

const int kNonceBytes = 16;
const char* const kDigestType =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";
const char* const kBase64Type =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary";

}  // namespace

std::string Base64(const std::string& bytes) {
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    const int length = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length));
}

std::string PasswordDigest(const std::string& nonce, const std::string& created, const std::string& password) {
    const std::string joined = nonce + created + password;
    unsigned char hash[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), hash);
    return Base64(std::string(reinterpret_cast<const char*>(hash), sizeof hash));
}

std::string XsDateTime(std::chrono::system_clock::time_point when) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
    return text;
}

std::string XmlEscape(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            case '\'': escaped += "&apos;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

std::string SecurityHeader(const std::string& user, const std::string& password,
                           std::chrono::system_clock::time_point deviceNow) {
    unsigned char nonce[kNonceBytes];
    if (RAND_bytes(nonce, kNonceBytes) != 1) return std::string();
    const std::string rawNonce(reinterpret_cast<const char*>(nonce), kNonceBytes);
    const std::string created = XsDateTime(deviceNow);
    return std::string("<wsse:Security s:mustUnderstand=\"1\" xmlns:wsse=\"") + ns::kSecurity + "\" xmlns:wsu=\"" +
           ns::kUtility + "\"><wsse:UsernameToken><wsse:Username>" + XmlEscape(user) +
           "</wsse:Username><wsse:Password Type=\"" + kDigestType + "\">" +
           PasswordDigest(rawNonce, created, password) + "</wsse:Password><wsse:Nonce EncodingType=\"" + kBase64Type +
           "\">" + Base64(rawNonce) + "</wsse:Nonce><wsu:Created>" + created +
           "</wsu:Created></wsse:UsernameToken></wsse:Security>";
}

}  // namespace onvif
