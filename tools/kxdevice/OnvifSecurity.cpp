#include "OnvifSecurity.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "XmlNames.h"

namespace kxdevice {

namespace {

const char* const kPasswordDigest =
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest";

// The largest nonce and digest texts taken; real ones are a few dozen bytes.
const std::size_t kMaxFieldBytes = 256;

bool Base64Decode(const std::string& text, std::string& bytes) {
    if (text.empty() || text.size() % 4 != 0 || text.size() > kMaxFieldBytes) return false;
    std::vector<unsigned char> out(text.size() / 4 * 3);
    const int length =
        EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0) return false;
    std::size_t padding = 0;
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) ++padding;
    bytes.assign(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length) - padding);
    return true;
}

std::string Base64Encode(const unsigned char* data, std::size_t size) {
    std::vector<unsigned char> out((size + 2) / 3 * 4 + 1);
    const int length = EVP_EncodeBlock(out.data(), data, static_cast<int>(size));
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(length));
}

std::string Sha1Base64(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr) != 1) return std::string();
    return Base64Encode(digest, length);
}

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

// Created may name its element in the utility namespace, as the standard
// has it, or in the Security namespace, as some clients write it.
pugi::xml_node CreatedOf(pugi::xml_node token) {
    pugi::xml_node created = onvif::Child(token, onvif::ns::kUtility, "Created");
    return created ? created : onvif::Child(token, onvif::ns::kSecurity, "Created");
}

}  // namespace

const char* TokenResultText(TokenResult result) {
    switch (result) {
        case TokenResult::Ok: return "ok";
        case TokenResult::Missing: return "no UsernameToken";
        case TokenResult::Wrong: return "wrong UsernameToken";
        case TokenResult::Stale: return "UsernameToken created outside the device's time window";
        case TokenResult::Replay: return "UsernameToken nonce used before";
    }
    return "?";
}

bool ParseDateTime(const std::string& text, long long& seconds) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, consumed = 0;
    if (text.size() > 64 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                    &consumed) != 6 ||
        consumed != 19)
        return false;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return false;
    std::size_t at = 19;
    if (at < text.size() && text[at] == '.') {
        ++at;
        const std::size_t digits = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == digits) return false;
    }
    long long offset = 0;
    const std::string zone = text.substr(at);
    if (zone == "Z" || zone.empty()) {
        offset = 0;
    } else {
        int zh = 0, zm = 0, used = 0;
        if ((zone[0] != '+' && zone[0] != '-') || std::sscanf(zone.c_str() + 1, "%2d:%2d%n", &zh, &zm, &used) != 2 ||
            used != 5 || zone.size() != 6 || zh > 14 || zm > 59)
            return false;
        offset = (zone[0] == '+' ? 1 : -1) * (zh * 3600LL + zm * 60LL);
    }
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    seconds = static_cast<long long>(timegm(&parts)) - offset;
    return true;
}

UsernameTokenCheck::UsernameTokenCheck(std::string user, std::string password, std::chrono::seconds window,
                                       std::size_t maxNonces)
    : m_user(std::move(user)), m_password(std::move(password)), m_window(window), m_maxNonces(maxNonces) {}

UsernameTokenCheck::~UsernameTokenCheck() { OPENSSL_cleanse(&m_password[0], m_password.size()); }

TokenResult UsernameTokenCheck::Check(pugi::xml_node header, Clock::time_point now) {
    const pugi::xml_node security = onvif::Child(header, onvif::ns::kSecurity, "Security");
    const pugi::xml_node token = onvif::Child(security, onvif::ns::kSecurity, "UsernameToken");
    if (!token) return TokenResult::Missing;
    const pugi::xml_node password = onvif::Child(token, onvif::ns::kSecurity, "Password");
    const std::string type = onvif::Attribute(password, "Type").value();
    const std::string user = onvif::Text(onvif::Child(token, onvif::ns::kSecurity, "Username"));
    const std::string digest = onvif::Text(password);
    const std::string created = onvif::Text(CreatedOf(token));
    std::string nonce;
    long long createdSeconds = 0;
    if (type != kPasswordDigest || !SameText(user, m_user) || digest.size() > kMaxFieldBytes ||
        !Base64Decode(onvif::Text(onvif::Child(token, onvif::ns::kSecurity, "Nonce")), nonce) ||
        !ParseDateTime(created, createdSeconds) || !SameText(Sha1Base64(nonce + created + m_password), digest))
        return TokenResult::Wrong;
    const long long nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    const long long window = m_window.count();
    if (createdSeconds < nowSeconds - window || createdSeconds > nowSeconds + window) return TokenResult::Stale;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Nonces of tokens that have left the window can no longer pass it.
    while (!m_order.empty() && (m_order.front().first < nowSeconds - window || m_order.size() >= m_maxNonces)) {
        m_seen.erase(m_order.front().second);
        m_order.pop_front();
    }
    return FirstUse(nonce, createdSeconds) ? TokenResult::Ok : TokenResult::Replay;
}

bool UsernameTokenCheck::FirstUse(const std::string& nonce, long long created) {
    if (!m_seen.insert(nonce).second) return false;
    m_order.emplace_back(created, nonce);
    return true;
}

}  // namespace kxdevice
