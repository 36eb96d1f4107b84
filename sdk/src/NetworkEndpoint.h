// An endpoint that carries requests to a device on the network: each request
// is an HTTP POST to /jsonrpc, with HTTP Digest credentials.
#ifndef DEVICENETSDK_NETWORKENDPOINT_H
#define DEVICENETSDK_NETWORKENDPOINT_H

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "DeviceNetSdkEndpoint.h"

namespace httplib {
class Client;
}

namespace devicenetsdk {

class CCallWatchdog;

class CNetworkEndpoint : public IEndpoint {
public:
    // An endpoint for the device at host:port. The password goes to the HTTP
    // client alone, which needs it for every digest answer; the endpoint
    // keeps no copy. capTimeoutMs > 0 shortens every call's time-out to it.
    // Connects to nothing yet.
    CNetworkEndpoint(const std::string& host, int port, const std::string& user, const std::string& password,
                     int capTimeoutMs);
    ~CNetworkEndpoint() override;

    // Sends `request` and returns the device's reply text, whatever it is, or
    // an SDK error code: SDK_ERR_TIMEOUT (the call's time-out passed, or is
    // not positive), SDK_ERR_CONNECTION_REFUSED, SDK_ERR_CONNECTION_LOST,
    // SDK_ERR_LOGIN_REFUSED (401), SDK_ERR_DEVICE_ERROR (an error reply, or
    // an HTTP status other than 200), SDK_ERR_REPLY_TOO_LARGE (the body
    // passes call.replySize; reading stops there). Returns within the
    // time-out plus a few milliseconds. Calls on one endpoint take turns.
    int Transmit(const SdkCall& call, const std::string& request, std::string& reply) override;
    // Asks with a system.listMethod request; the errors are Transmit's, and
    // a reply that does not say supported true or false is
    // SDK_ERR_DEVICE_ERROR.
    int IsMethodSupported(const SdkCall& call, const std::string& method, bool& supported) override;

private:
    // The call's time-out after the login's cap.
    int EffectiveTimeoutMs(int timeoutMs) const;
    // One POST within timeoutMs, reading at most maxBody bytes of body.
    int Post(const std::string& body, int timeoutMs, std::size_t maxBody, std::string& reply);
    // Waits until no other call uses the client; false when the deadline
    // passes first. EndTurn gives the client to the next call.
    bool TakeTurn(std::chrono::steady_clock::time_point deadline);
    void EndTurn();

    const int m_capTimeoutMs;
    // One call at a time on the client. A flag under a plain mutex rather
    // than a timed mutex, whose timed lock thread checkers do not follow.
    std::mutex m_turnMutex;
    std::condition_variable m_turnFree;
    bool m_busy = false;
    std::unique_ptr<httplib::Client> m_client;
    std::unique_ptr<CCallWatchdog> m_watchdog;
};

}  // namespace devicenetsdk

#endif
