#include "common/RandomToken.h"

#include <climits>
#include <stdexcept>
#include <vector>

#include <openssl/rand.h>

namespace kxcommon {

void RandomBytes(unsigned char* out, std::size_t size) {
    if (size > INT_MAX || RAND_bytes(out, static_cast<int>(size)) != 1) {
        throw std::runtime_error("random number generator failed");
    }
}

std::string RandomHex(std::size_t bytes) {
    std::vector<unsigned char> raw(bytes);
    RandomBytes(raw.data(), raw.size());
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * bytes);
    for (unsigned char b : raw) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

}  // namespace kxcommon
