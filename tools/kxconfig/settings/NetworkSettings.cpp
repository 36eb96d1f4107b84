#include "settings/NetworkSettings.h"

#include <cctype>

#include "core/Errors.h"

namespace kxconfig {

namespace {

// A SHA-256 digest in Base64: 43 characters and one '='.
bool IsDigestBase64(const std::string& text) {
    if (text.size() != 44 || text.back() != '=') return false;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!std::isalnum(c) && c != '+' && c != '/') return false;
    }
    return true;
}

}  // namespace

void CheckPin(const std::string& pin) {
    const std::string prefix = "sha256//";
    std::size_t start = 0;
    while (true) {
        const std::size_t end = pin.find(';', start);
        const std::string one = pin.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (one.compare(0, prefix.size(), prefix) != 0 || !IsDigestBase64(one.substr(prefix.size()))) {
            throw UsageError("--pin " + pin +
                             ": not sha256//BASE64 (the Base64 of the SHA-256 digest of the device's public key)");
        }
        if (end == std::string::npos) return;
        start = end + 1;
    }
}

}  // namespace kxconfig
