// SdkLoginNetwork: a login onto a device on the network.
#include <memory>
#include <string>

#include "DeviceNetSdk.h"
#include "DeviceNetSdkEndpoint.h"
#include "NetworkEndpoint.h"
#include "LastError.h"

namespace {

// How long the login's own check may take when the login sets no cap.
const int kLoginTimeoutMs = 5000;

long FailLogin(int code) { return devicenetsdk::Fail(code); }

}  // namespace

extern "C" long SdkLoginNetworkWith(const char* host, int port, const char* user, const char* password,
                                    const SdkNetworkOptions* options) {
    SdkNetworkOptions way{};
    if (options != nullptr) way = *options;
    // Not carried out by this endpoint yet: TLS; a deadline bounds each call.
    if (way.tls != 0) return FailLogin(SDK_ERR_NOT_SUPPORTED);
    int capTimeoutMs = way.capTimeoutMs;
    if (way.deadlineMs > 0 && (capTimeoutMs <= 0 || way.deadlineMs < capTimeoutMs)) capTimeoutMs = way.deadlineMs;
    if (host == nullptr || *host == '\0' || port <= 0 || port > 65535 || user == nullptr || password == nullptr) {
        return FailLogin(SDK_ERR_INVALID_ARGUMENT);
    }
    auto endpoint = std::make_shared<devicenetsdk::CNetworkEndpoint>(host, port, user, password, capTimeoutMs);
    // One support query proves the address and the credentials: which
    // answer it gets does not matter.
    devicenetsdk::SdkCall call;
    call.timeoutMs = capTimeoutMs > 0 ? capTimeoutMs : kLoginTimeoutMs;
    bool supported = false;
    const int error = endpoint->IsMethodSupported(call, "system.listMethod", supported);
    if (error != SDK_OK) return FailLogin(error);
    return SdkLoginEndpoint(std::move(endpoint));
}

extern "C" long SdkLoginNetwork(const char* host, int port, const char* user, const char* password, int capTimeoutMs) {
    SdkNetworkOptions options{};
    options.capTimeoutMs = capTimeoutMs;
    return SdkLoginNetworkWith(host, port, user, password, &options);
}
