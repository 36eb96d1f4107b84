#include "discovery/Scopes.h"

#include <cctype>

namespace discovery {

namespace {

const char* const kScopeBase = "onvif://www.onvif.org/";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool Unreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

}  // namespace

std::string PercentDecoded(const std::string& text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            const int value = HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]);
            if (value >= 0x20 && value != 0x7f) {
                decoded += static_cast<char>(value);
                i += 2;
                continue;
            }
        }
        decoded += text[i];
    }
    return decoded;
}

std::string ScopeValue(const std::vector<std::string>& scopes, const std::string& kind) {
    const std::string prefix = kScopeBase + kind + "/";
    for (const std::string& scope : scopes) {
        if (scope.size() > prefix.size() && scope.compare(0, prefix.size(), prefix) == 0) {
            return PercentDecoded(scope.substr(prefix.size()));
        }
    }
    return std::string();
}

std::string MakeScope(const std::string& kind, const std::string& value) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string scope = kScopeBase + kind + "/";
    for (unsigned char c : value) {
        if (Unreserved(c)) {
            scope += static_cast<char>(c);
        } else {
            scope += '%';
            scope += kHex[c >> 4];
            scope += kHex[c & 15];
        }
    }
    return scope;
}

}  // namespace discovery
