// C++ side of the stand-in SDK: where a login's requests go.
#ifndef DEVICENETSDKENDPOINT_H
#define DEVICENETSDKENDPOINT_H

#include <memory>
#include <string>

#include "DeviceNetSdk.h"

namespace devicenetsdk {

// What the SDK knows of one call, handed to the endpoint.
struct SdkCall {
    long loginHandle = 0;
    int timeoutMs = 0;
    int replySize = 0;   // 0 for support queries
};

// Where a login's requests go: a device in this process now, a device on
// the network next. Calls on different endpoints may run on different
// threads at once.
class DEVICENETSDK_API IEndpoint {
public:
    virtual ~IEndpoint();
    // Returns SDK_OK with the reply text, or an SDK error code. Returns
    // within call.timeoutMs (plus a small margin).
    virtual int Transmit(const SdkCall& call, const std::string& request, std::string& reply) = 0;
    virtual int IsMethodSupported(const SdkCall& call, const std::string& method, bool& supported) = 0;
};

}  // namespace devicenetsdk

// Logs into an endpoint; the SDK shares ownership until SdkLogout.
DEVICENETSDK_API long SdkLoginEndpoint(std::shared_ptr<devicenetsdk::IEndpoint> endpoint);

#endif
