// The whole of serving one HTTP request, without a socket: the request's
// method, target, headers and body in; status, headers, body and the way to
// deliver them out. The HTTP server, the tests and the fuzz target all drive
// this one function.
#ifndef KXDEVICE_REQUESTHANDLER_H
#define KXDEVICE_REQUESTHANDLER_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "DigestAuth.h"
#include "LoginThrottle.h"
#include "SimDevice.h"

namespace kxdevice {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method;  // "POST", "GET", ...
    std::string target;  // as sent, query included ("/jsonrpc")
    std::string path;    // the target without its query
    HeaderList headers;
    std::string body;
    std::string remoteAddr;  // the peer's numeric address

    // The first value of a header, names compared without case; "" when absent.
    std::string Header(const std::string& name) const;
};

enum class Delivery {
    Send,          // status, headers and body
    CloseHalfway,  // announce the whole body, send half of it, close
    Drop,          // close the connection without an answer
};

struct HttpResponse {
    int status = 200;
    HeaderList headers;
    std::string contentType = "application/json";
    std::string body;
    Delivery delivery = Delivery::Send;
    int holdMs = 0;  // how long to wait before delivering

    // For the request log: never credentials.
    std::string logMethod = "-";
    std::string logChannel = "-";
    std::string logDevice = "-";
};

struct HandlerSettings {
    std::size_t maxBody = 1 << 20;
    std::string controlToken;
};

// Whether `address` (numeric, IPv4 or IPv6) is a loopback address.
bool IsLoopback(const std::string& address);

class OnvifService;

class RequestHandler {
public:
    // Answers from `device`, the top of the device's stack, which `faults`
    // is part of; the control API scripts `faults`. `auth` null serves
    // without authentication. `onCommit` runs after each accepted setConfig
    // that the device stored. `throttle`, when given, slows down and locks
    // out the peers whose logins are wrong.
    RequestHandler(simdevice::IDevice& device, simdevice::CFaultyDevice& faults, DigestAuth* auth,
                   HandlerSettings settings, std::function<void()> onCommit, LoginThrottle* throttle = nullptr);

    // Serves one request; never throws.
    HttpResponse Handle(const HttpRequest& request);

    // Serves the ONVIF face through `onvif` in place of POST /jsonrpc; the
    // control API stays. Null serves the JSON face.
    void ServeOnvif(OnvifService* onvif) { m_onvif = onvif; }

private:
    std::unique_ptr<HttpResponse> RefuseLogin(const HttpRequest& request);
    HttpResponse HandleJsonRpc(const HttpRequest& request);
    HttpResponse HandleControl(const HttpRequest& request);

    simdevice::IDevice& m_device;
    simdevice::CFaultyDevice& m_faults;
    DigestAuth* m_auth;
    HandlerSettings m_settings;
    std::function<void()> m_onCommit;
    LoginThrottle* m_throttle;
    OnvifService* m_onvif = nullptr;
};

}  // namespace kxdevice

#endif
