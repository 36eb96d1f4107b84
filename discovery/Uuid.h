// The urn:uuid names of messages and endpoints.
#ifndef DISCOVERY_UUID_H
#define DISCOVERY_UUID_H

#include <string>

namespace discovery {

// A fresh random (version 4) urn:uuid from OpenSSL's generator, for each
// message. Throws std::runtime_error when the generator fails.
std::string RandomUrnUuid();

// The name-based (version 5, SHA-1) urn:uuid of `name`: the same name gives
// the same endpoint across restarts.
std::string NamedUrnUuid(const std::string& name);

}  // namespace discovery

#endif
