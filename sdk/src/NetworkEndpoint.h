// An endpoint that carries requests to a device on the network: each request
// is an HTTP POST to /jsonrpc (over TLS when the login asks for it), with
// HTTP Digest credentials, on one connection kept for the login.
#ifndef DEVICENETSDK_NETWORKENDPOINT_H
#define DEVICENETSDK_NETWORKENDPOINT_H

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "CallLimits.h"
#include "CallTurns.h"
#include "DeviceConnection.h"
#include "DeviceNetSdkEndpoint.h"

namespace devicenetsdk {

class CNetworkEndpoint : public IEndpoint {
public:
    // An endpoint for the device at `address`. The password goes to the
    // connection alone; the endpoint keeps no copy. `limits` bound every
    // call. Connects to nothing yet.
    // `objectReplies`: a reply that is no JSON object is SDK_ERR_BAD_REPLY.
    CNetworkEndpoint(const DeviceAddress& address, const std::string& user, const std::string& password,
                     const CCallLimits& limits, bool objectReplies = false);

    // The login's own check: one support query, within the cap, or within
    // `timeoutMs` when the login has none; the errors are
    // IsMethodSupported's.
    int CheckLogin(int timeoutMs);

    // Sends `request` and returns the device's reply text, whatever it is, or
    // an SDK error code: SDK_ERR_TIMEOUT (the call's time-out, the cap or the
    // deadline passed, or no time was left), SDK_ERR_CONNECTION_REFUSED,
    // SDK_ERR_CONNECTION_LOST, SDK_ERR_LOGIN_REFUSED (401),
    // SDK_ERR_DEVICE_ERROR (an error reply), SDK_ERR_HTTP_STATUS (a status
    // other than 200, its line in the error's detail), SDK_ERR_UNRESOLVED,
    // SDK_ERR_REPLY_TOO_LARGE (the body passes call.replySize - 1;
    // reading stops there), SDK_ERR_BAD_REPLY (headers past 64 KiB, bytes
    // that are no HTTP reply) and the TLS codes. Returns within the time-out
    // plus a few milliseconds. Calls on one endpoint take turns.
    int Transmit(const SdkCall& call, const std::string& request, std::string& reply) override;
    // Asks with a system.listMethod request the first time a method is
    // named, and answers from that answer afterwards: the device's methods
    // do not change while it is logged in. The errors are Transmit's, and a
    // reply that does not say supported true or false is
    // SDK_ERR_DEVICE_ERROR; a failed question is asked again next time.
    int IsMethodSupported(const SdkCall& call, const std::string& method, bool& supported) override;

private:
    using Clock = std::chrono::steady_clock;

    int AskSupport(const std::string& method, int timeoutMs, int callLimit, bool& supported);
    bool CachedSupport(const std::string& method, bool& supported);
    // One POST within the budget that timeoutMs leaves, reading at most
    // maxBody bytes of body.
    int Exchange(const std::string& body, int timeoutMs, int callLimit, std::size_t maxBody, std::string& reply);

    const CCallLimits m_limits;
    const bool m_objectReplies;
    CCallTurns m_turns;              // one call at a time on the connection
    CDeviceConnection m_connection;  // used by the call holding the turn
    std::mutex m_supportMutex;
    std::map<std::string, bool> m_supported;
};

}  // namespace devicenetsdk

#endif
