#include "LoginAddress.h"

#include <cctype>
#include <string>

#include "PinnedKeys.h"

namespace devicenetsdk {

namespace {

// A host name or a numeric address (IPv6 with or without brackets): nothing
// that would make the URL name another place.
bool IsHost(const char* host) {
    if (host == nullptr || *host == '\0') return false;
    for (const char* c = host; *c != '\0'; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (!std::isalnum(u) && std::string(".-_:[]").find(*c) == std::string::npos) return false;
    }
    return true;
}

std::string TextOr(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

bool LoginAddressOf(const char* host, int port, const SdkNetworkOptions& options, DeviceAddress& address) {
    if (!IsHost(host) || port <= 0 || port > 65535) return false;
    address.host = host;
    address.port = port;
    address.tls = options.tls != 0;
    address.caFile = TextOr(options.caFile);
    address.pinnedKey = TextOr(options.pinnedKey);
    address.insecure = options.insecure != 0;
    if (!address.pinnedKey.empty() && !IsPinList(address.pinnedKey)) return false;
    return address.tls || (address.pinnedKey.empty() && address.caFile.empty());
}

}  // namespace devicenetsdk
