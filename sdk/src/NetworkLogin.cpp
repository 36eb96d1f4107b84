// SdkLoginNetwork and SdkLoginNetworkWith: a login onto a device on the
// network.
#include <cctype>
#include <memory>
#include <string>

#include "DeviceNetSdk.h"
#include "DeviceNetSdkEndpoint.h"
#include "LastError.h"
#include "NetworkEndpoint.h"
#include "PinnedKeys.h"

namespace {

using devicenetsdk::Fail;

// How long the login's own check may take when the login sets no cap.
const int kLoginTimeoutMs = 5000;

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

// The address of the login, or false when the options do not make one: a
// pin of the wrong form, or a pin or authorities for a login without TLS,
// whose credentials would then go in the clear.
bool AddressOf(const char* host, int port, const SdkNetworkOptions& options, devicenetsdk::DeviceAddress& address) {
    if (!IsHost(host) || port <= 0 || port > 65535) return false;
    address.host = host;
    address.port = port;
    address.tls = options.tls != 0;
    address.caFile = TextOr(options.caFile);
    address.pinnedKey = TextOr(options.pinnedKey);
    address.insecure = options.insecure != 0;
    if (!address.pinnedKey.empty() && !devicenetsdk::IsPinList(address.pinnedKey)) return false;
    return address.tls || (address.pinnedKey.empty() && address.caFile.empty());
}

}  // namespace

extern "C" long SdkLoginNetworkWith(const char* host, int port, const char* user, const char* password,
                                    const SdkNetworkOptions* options) {
    const auto start = devicenetsdk::CCallLimits::Clock::now();
    devicenetsdk::RecordErrorDetail("");
    SdkNetworkOptions way{};
    if (options != nullptr) way = *options;
    devicenetsdk::DeviceAddress address;
    if (!AddressOf(host, port, way, address) || user == nullptr || password == nullptr) {
        return Fail(SDK_ERR_INVALID_ARGUMENT);
    }
    const devicenetsdk::CCallLimits limits(way.capTimeoutMs, way.deadlineMs, start);
    auto endpoint =
        std::make_shared<devicenetsdk::CNetworkEndpoint>(address, user, password, limits, way.objectReplies != 0);
    // One support query proves the address, the certificate and the
    // credentials: which answer it gets does not matter.
    const int error = endpoint->CheckLogin(kLoginTimeoutMs);
    if (error != SDK_OK) return Fail(error);
    return SdkLoginEndpoint(std::move(endpoint));
}

extern "C" long SdkLoginNetwork(const char* host, int port, const char* user, const char* password, int capTimeoutMs) {
    SdkNetworkOptions options{};
    options.capTimeoutMs = capTimeoutMs;
    return SdkLoginNetworkWith(host, port, user, password, &options);
}
