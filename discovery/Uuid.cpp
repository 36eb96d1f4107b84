#include "discovery/Uuid.h"

#include <openssl/sha.h>

#include "common/RandomToken.h"

namespace discovery {

namespace {

// The version in the high nibble of byte 6, the RFC 4122 variant in byte 8.
std::string Formatted(unsigned char bytes[16], int version) {
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | (version << 4));
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    static const char kHex[] = "0123456789abcdef";
    std::string text = "urn:uuid:";
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
    }
    return text;
}

// The name space of the endpoints this system names (itself a random UUID
// drawn once).
const unsigned char kNameSpace[16] = {0x5d, 0x2b, 0x8e, 0x41, 0x93, 0x0c, 0x4f, 0x6a,
                                      0xa1, 0x37, 0x6e, 0xc4, 0x19, 0xd2, 0x58, 0x7b};

}  // namespace

std::string RandomUrnUuid() {
    unsigned char bytes[16];
    kxcommon::RandomBytes(bytes, sizeof bytes);
    return Formatted(bytes, 4);
}

std::string NamedUrnUuid(const std::string& name) {
    std::string input(reinterpret_cast<const char*>(kNameSpace), sizeof kNameSpace);
    input += name;
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(input.data()), input.size(), digest);
    return Formatted(digest, 5);
}

}  // namespace discovery
