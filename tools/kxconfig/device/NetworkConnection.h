// The connection to a device on the network, through the SDK's network
// login (HTTP with digest credentials). The device keeps its own state.
#ifndef KXCONFIG_NETWORKCONNECTION_H
#define KXCONFIG_NETWORKCONNECTION_H

#include <string>

#include "settings/DeviceAddress.h"
#include "session/DeviceConnection.h"

namespace kxconfig {

class NetworkConnection : public DeviceConnection {
public:
    // Connects to nothing yet. capTimeoutMs > 0 caps the time-out of every
    // call on the login, the login's own included; 0 leaves the library's.
    NetworkConnection(const DeviceAddress& address, const std::string& user, const std::string& password,
                      int capTimeoutMs);
    ~NetworkConnection() override;
    NetworkConnection(const NetworkConnection&) = delete;
    NetworkConnection& operator=(const NetworkConnection&) = delete;

    // Throws DeviceError with Explain's line when the login fails (wrong
    // credentials, nothing listening, no answer in time).
    long Login() override;
    void Logout() override;
    // Does nothing: the device keeps its own state.
    void SaveState() override;
    // "device at http://HOST:PORT".
    std::string Name() const override;
    // Names the device's URL for the failures of the way to it, of the
    // reply's size or shape, and for the device's error replies.
    std::string Explain(int sdkError) const override;

private:
    DeviceAddress m_address;
    std::string m_user;
    std::string m_password;
    int m_capTimeoutMs;
    long m_login = 0;
};

}  // namespace kxconfig

#endif
