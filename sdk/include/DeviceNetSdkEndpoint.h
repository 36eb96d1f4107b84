// C++ side of the stand-in SDK: where a login's requests go.
//
// The SDK owns the caller's side of a call (arguments, reply buffer and its
// size, the thread's last error); an endpoint owns the way to the device and
// back. Logging into an endpoint of one's own lets a program or a test put
// anything behind a login handle.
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
    // Returns SDK_OK with `supported` set to whether the device supports
    // `method`, or an SDK error code. Returns within call.timeoutMs (plus a
    // small margin).
    virtual int IsMethodSupported(const SdkCall& call, const std::string& method, bool& supported) = 0;
};

}  // namespace devicenetsdk

// Logs into an endpoint; the SDK shares ownership until SdkLogout. Returns a
// nonzero login handle, or 0 (SDK_ERR_INVALID_ARGUMENT) for a null endpoint.
DEVICENETSDK_API long SdkLoginEndpoint(std::shared_ptr<devicenetsdk::IEndpoint> endpoint);

#endif
