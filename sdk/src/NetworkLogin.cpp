// SdkLoginNetwork and SdkLoginNetworkWith: a login onto a device on the
// network.
#include <memory>
#include <string>

#include "DeviceNetSdk.h"
#include "DeviceNetSdkEndpoint.h"
#include "LastError.h"
#include "NetworkEndpoint.h"
#include "LoginAddress.h"

namespace {

using devicenetsdk::Fail;

// How long the login's own check may take when the login sets no cap.
const int kLoginTimeoutMs = 5000;

}  // namespace

extern "C" long SdkLoginNetworkWith(const char* host, int port, const char* user, const char* password,
                                    const SdkNetworkOptions* options) {
    const auto start = devicenetsdk::CCallLimits::Clock::now();
    devicenetsdk::RecordErrorDetail("");
    SdkNetworkOptions way{};
    if (options != nullptr) way = *options;
    devicenetsdk::DeviceAddress address;
    if (!devicenetsdk::LoginAddressOf(host, port, way, address) || user == nullptr || password == nullptr) {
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
