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
    int replySize = 0;  // 0 for support queries
};

// Where a login's requests go: a device in this process, or a device on
// the network. Calls on different endpoints may run on different threads at
// once.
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

// The support query that endpoints send for IsMethodSupported: a
// "system.listMethod" request naming `method`.
DEVICENETSDK_API std::string SupportQueryText(const std::string& method);

// Reads the answer to a support query: true, with `supported`, when `text`
// is a JSON object with a boolean "params.supported"; false for anything
// else (the endpoint says which SDK error that is).
DEVICENETSDK_API bool ReadSupportReply(const std::string& text, bool& supported);

// Says which limit a call that the endpoint is carrying out on this thread
// would end by if it timed out (SDK_LIMIT_CALL, _CAP or _DEADLINE), and
// that limit's length; SdkGetLastTimeoutLimit reports it. Before each call
// the SDK records the caller's own time-out, so an endpoint with no limits
// of its own records nothing.
DEVICENETSDK_API void RecordTimeoutLimit(int limit, int limitMs);

// Says what the device or the way to it said of a call failing on this
// thread (SdkGetLastErrorDetail); "" says nothing. The SDK clears it
// before each call.
DEVICENETSDK_API void RecordErrorDetail(const std::string& detail);

// Records `error` as the calling thread's last error and returns 0, for an
// endpoint's own login call that fails before it reaches SdkLoginEndpoint.
DEVICENETSDK_API long FailLogin(int error);

}  // namespace devicenetsdk

// Logs into an endpoint; the SDK shares ownership until SdkLogout. Returns a
// nonzero login handle, or 0 (SDK_ERR_INVALID_ARGUMENT) for a null endpoint.
DEVICENETSDK_API long SdkLoginEndpoint(std::shared_ptr<devicenetsdk::IEndpoint> endpoint);

#endif
