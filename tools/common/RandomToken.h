// Unpredictable values, from OpenSSL's generator: kxdevice's nonces and
// control token, the session token of kxconfig serve.
#ifndef KXCOMMON_RANDOMTOKEN_H
#define KXCOMMON_RANDOMTOKEN_H

#include <cstddef>
#include <string>

namespace kxcommon {

// Fills `out` with `size` random bytes. Throws std::runtime_error when the
// generator fails.
void RandomBytes(unsigned char* out, std::size_t size);

// `bytes` random bytes as lower-case hex. Throws std::runtime_error when the
// generator fails.
std::string RandomHex(std::size_t bytes);

}  // namespace kxcommon

#endif
