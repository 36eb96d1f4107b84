#include "PinnedKeys.h"

#include <cctype>
#include <cstddef>

namespace devicenetsdk {

namespace {

const std::string kPrefix = "sha256//";
// 32 bytes in Base64: 43 characters and one '=' of padding.
const std::size_t kHashChars = 43;

bool IsBase64Char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/'; }

bool IsPin(const std::string& pin) {
    if (pin.compare(0, kPrefix.size(), kPrefix) != 0) return false;
    const std::string hash = pin.substr(kPrefix.size());
    if (hash.size() != kHashChars + 1 || hash.back() != '=') return false;
    for (std::size_t i = 0; i < kHashChars; ++i) {
        if (!IsBase64Char(hash[i])) return false;
    }
    return true;
}

}  // namespace

bool IsPinList(const std::string& pins) {
    std::size_t from = 0;
    for (;;) {
        const std::size_t end = pins.find(';', from);
        if (!IsPin(pins.substr(from, end == std::string::npos ? std::string::npos : end - from))) return false;
        if (end == std::string::npos) return true;
        from = end + 1;
    }
}

}  // namespace devicenetsdk
