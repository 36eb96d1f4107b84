// Unpredictable values (nonces, the control token) from OpenSSL's generator.
#ifndef KXDEVICE_RANDOM_H
#define KXDEVICE_RANDOM_H

#include <string>

namespace kxdevice {

// `bytes` random bytes as lower-case hex. Throws std::runtime_error when the
// generator fails.
std::string RandomHex(int bytes);

}  // namespace kxdevice

#endif
