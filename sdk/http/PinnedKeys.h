// The form of a login's pinned public keys.
#ifndef DEVICENETSDK_PINNEDKEYS_H
#define DEVICENETSDK_PINNEDKEYS_H

#include <string>

namespace devicenetsdk {

// True when `pins` is one or more "sha256//BASE64" joined by ';', each
// BASE64 the 44 characters of a SHA-256 hash. Anything else is refused
// rather than handed on: the HTTP library reads other texts as the name of
// a key file.
bool IsPinList(const std::string& pins);

}  // namespace devicenetsdk

#endif
