#include "DigestAuth.h"

#include <utility>

#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "common/RandomToken.h"

namespace kxdevice {

namespace {

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void SkipBlanks(const std::string& text, std::size_t& at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == ',')) ++at;
}

bool ParseValue(const std::string& text, std::size_t& at, std::string& value) {
    if (at < text.size() && text[at] == '"') {
        for (++at; at < text.size() && text[at] != '"'; ++at) {
            if (text[at] == '\\' && at + 1 < text.size()) ++at;
            value += text[at];
        }
        if (at >= text.size()) return false;
        ++at;
        return true;
    }
    while (at < text.size() && text[at] != ',' && text[at] != ' ' && text[at] != '\t') value += text[at++];
    return true;
}

// Clients that read only the first WWW-Authenticate header and know MD5
// and SHA-1 alone, by the start of their User-Agent.
const char* const kMd5OnlyClients[] = {
    "Python-urllib/",
};

bool IsHexCount(const std::string& nc) {
    if (nc.size() != 8) return false;
    for (char c : nc) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

}  // namespace

std::string DigestHex(const std::string& algorithm, const std::string& text) {
    const EVP_MD* md = algorithm == "SHA-256" ? EVP_sha256() : algorithm == "MD5" ? EVP_md5() : nullptr;
    if (md == nullptr) throw std::invalid_argument("unknown digest algorithm " + algorithm);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, md, nullptr) != 1)
        throw std::runtime_error("digest failed");
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

bool ParseDigestHeader(const std::string& header, std::map<std::string, std::string>& fields) {
    std::size_t at = 0;
    SkipBlanks(header, at);
    if (header.compare(at, 6, "Digest") != 0 || (header.size() > at + 6 && header[at + 6] != ' ')) return false;
    at += 6;
    for (SkipBlanks(header, at); at < header.size(); SkipBlanks(header, at)) {
        const std::size_t equals = header.find('=', at);
        if (equals == std::string::npos) return false;
        std::string name = header.substr(at, equals - at);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        at = equals + 1;
        while (at < header.size() && header[at] == ' ') ++at;
        std::string value;
        if (name.empty() || !ParseValue(header, at, value)) return false;
        fields[name] = value;
    }
    return true;
}

ChallengeOrder ChallengeOrderFor(const std::string& userAgent) {
    for (const char* client : kMd5OnlyClients) {
        if (userAgent.compare(0, std::char_traits<char>::length(client), client) == 0) return ChallengeOrder::Md5First;
    }
    return ChallengeOrder::Sha256First;
}

DigestAuth::DigestAuth(const std::string& user, const std::string& realm, std::string& password,
                       std::chrono::seconds nonceLifetime, Now now)
    : m_user(user),
      m_realm(realm),
      m_opaque(kxcommon::RandomHex(16)),
      m_lifetime(nonceLifetime),
      m_now(std::move(now)) {
    std::string secret = user + ":" + realm + ":" + password;
    m_ha1Sha256 = DigestHex("SHA-256", secret);
    m_ha1Md5 = DigestHex("MD5", secret);
    OPENSSL_cleanse(&secret[0], secret.size());
    if (!password.empty()) OPENSSL_cleanse(&password[0], password.size());
    password.clear();
}

AuthResult DigestAuth::Check(const std::string& method, const std::string& uri, const std::string& header) {
    std::map<std::string, std::string> f;
    if (header.empty()) return AuthResult::Missing;
    if (!ParseDigestHeader(header, f)) return AuthResult::Wrong;
    const std::string algorithm = f.count("algorithm") != 0 ? f["algorithm"] : "MD5";
    if (algorithm != "SHA-256" && algorithm != "MD5") return AuthResult::Wrong;
    if (f["qop"] != "auth" || !IsHexCount(f["nc"]) || f["cnonce"].empty() || f["nonce"].empty())
        return AuthResult::Wrong;
    if (f["username"] != m_user || f["realm"] != m_realm || f["uri"] != uri) return AuthResult::Wrong;
    const std::string& ha1 = algorithm == "SHA-256" ? m_ha1Sha256 : m_ha1Md5;
    const std::string ha2 = DigestHex(algorithm, method + ":" + uri);
    const std::string expected =
        DigestHex(algorithm, ha1 + ":" + f["nonce"] + ":" + f["nc"] + ":" + f["cnonce"] + ":auth:" + ha2);
    if (!SameText(expected, f["response"])) return AuthResult::Wrong;

    const unsigned long count = std::strtoul(f["nc"].c_str(), nullptr, 16);
    const Clock::time_point now = m_now();
    std::lock_guard<std::mutex> lock(m_mutex);
    Forget(now);
    auto nonce = m_nonces.find(f["nonce"]);
    if (nonce == m_nonces.end() || now - nonce->second.issued > m_lifetime) return AuthResult::Stale;
    if (count <= nonce->second.lastCount) return AuthResult::Replay;
    nonce->second.lastCount = count;
    return AuthResult::Ok;
}

std::vector<std::string> DigestAuth::Challenges(bool stale, ChallengeOrder order) {
    const std::string nonce = kxcommon::RandomHex(16);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const Clock::time_point now = m_now();
        Forget(now);
        m_nonces[nonce].issued = now;
        m_issued.push_back(nonce);
    }
    std::vector<std::string> values;
    const bool sha256First = order == ChallengeOrder::Sha256First;
    for (const char* algorithm : {sha256First ? "SHA-256" : "MD5", sha256First ? "MD5" : "SHA-256"}) {
        values.push_back("Digest realm=\"" + m_realm + "\", qop=\"auth\", algorithm=" + algorithm + ", nonce=\"" +
                         nonce + "\", opaque=\"" + m_opaque + "\"" + (stale ? ", stale=true" : ""));
    }
    return values;
}

std::size_t DigestAuth::NonceCount() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nonces.size();
}

// Drops expired nonces (they would only be answered "stale", as unknown ones
// are) and, past the bound, the oldest: both from the front of the queue,
// which stops at the first nonce that stays.
void DigestAuth::Forget(Clock::time_point now) {
    while (!m_issued.empty()) {
        const auto oldest = m_nonces.find(m_issued.front());
        const bool expired = oldest == m_nonces.end() || now - oldest->second.issued > m_lifetime;
        if (!expired && m_nonces.size() < kMaxNonces) break;
        if (oldest != m_nonces.end()) m_nonces.erase(oldest);
        m_issued.pop_front();
    }
}

}  // namespace kxdevice
