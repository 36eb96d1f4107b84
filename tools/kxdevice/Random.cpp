#include "Random.h"

#include <stdexcept>
#include <vector>

#include <openssl/rand.h>

namespace kxdevice {

std::string RandomHex(int bytes) {
    std::vector<unsigned char> raw(static_cast<std::size_t>(bytes));
    if (RAND_bytes(raw.data(), bytes) != 1) throw std::runtime_error("random number generator failed");
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : raw) {
        hex += kHex[b >> 4];
        hex += kHex[b & 15];
    }
    return hex;
}

}  // namespace kxdevice
