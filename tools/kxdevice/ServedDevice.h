// One simulated device of a kxdevice process with everything it serves
// from: its device model behind its own faults (the device stack of a login
// in process), its account, the request handler and an HTTP server on its
// own port. A process serves one or many of them;
// they share nothing but the request log and the control token.
#ifndef KXDEVICE_SERVEDDEVICE_H
#define KXDEVICE_SERVEDDEVICE_H

#include <memory>
#include <string>
#include <vector>

#include "DigestAuth.h"
#include "HttpServer.h"
#include "LoginThrottle.h"
#include "OnvifService.h"
#include "RequestHandler.h"
#include "SimDevice.h"
#include "StateFile.h"

namespace kxdevice {

class RequestLog;

struct DeviceSettings {
    std::shared_ptr<simdevice::CSimDevice> model;
    std::vector<simdevice::Fault> faults;
    std::string user;
    std::string password;  // "" with noAuth
    bool noAuth = false;
    int nonceLifetime = 300;
    std::string statePath;  // "" to keep nothing
    bool onvif = false;     // the ONVIF face in place of the JSON one
    OnvifSettings onvifSettings;
    HandlerSettings handler;
    ServerSettings server;
};

class ServedDevice {
public:
    // Sets the device up; binds nothing yet. Throws std::runtime_error when
    // the server cannot be made (an unusable certificate).
    ServedDevice(DeviceSettings settings, RequestLog& log);
    ServedDevice(const ServedDevice&) = delete;
    ServedDevice& operator=(const ServedDevice&) = delete;

    // Binds the listening socket and returns its port. Throws
    // std::runtime_error when the address cannot be bound.
    int Bind() { return m_server.Bind(); }
    // Serves until Stop; returns false when serving failed.
    bool Run() { return m_server.Run(); }
    // Ends Run; callable from any thread.
    void Stop() { m_server.Stop(); }

private:
    void SaveState();

    std::shared_ptr<simdevice::CSimDevice> m_model;
    std::shared_ptr<simdevice::CFaultyDevice> m_faults;
    // Before the Digest check, which wipes the password it is given.
    std::unique_ptr<OnvifService> m_onvif;
    std::unique_ptr<DigestAuth> m_auth;
    LoginThrottle m_throttle;
    std::unique_ptr<StateFile> m_state;
    RequestHandler m_handler;
    HttpServer m_server;
};

}  // namespace kxdevice

#endif
