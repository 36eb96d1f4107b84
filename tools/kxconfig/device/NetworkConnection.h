// The connection to a device on the network, through the SDK's network
// login (HTTP or HTTPS with digest credentials). The device keeps its own
// state.
#ifndef KXCONFIG_NETWORKCONNECTION_H
#define KXCONFIG_NETWORKCONNECTION_H

#include <chrono>
#include <string>

#include "DeviceNetSdk.h"
#include "settings/DeviceAddress.h"
#include "settings/NetworkSettings.h"
#include "session/DeviceConnection.h"

namespace kxconfig {

class NetworkConnection : public DeviceConnection {
public:
    // Connects to nothing yet. The settings' time limits count from Login.
    NetworkConnection(const DeviceAddress& address, const std::string& user, const std::string& password,
                      const NetworkSettings& settings);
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
    // reply's size or shape, and for the device's error replies; a time-out
    // names the limit that ended the call (read from the SDK, so Explain
    // comes before this thread's next SDK call).
    std::string Explain(int sdkError) const override;

protected:
    // The SDK's login into the device at `address` with `options`; 0 with
    // the SDK's last error when it fails.
    virtual long LoginWith(const DeviceAddress& address, const std::string& user, const std::string& password,
                           const SdkNetworkOptions& options) const;
    const DeviceAddress& Address() const { return m_address; }
    long Handle() const { return m_login; }

private:
    std::string TimeoutReason() const;

    DeviceAddress m_address;
    std::string m_user;
    std::string m_password;
    NetworkSettings m_settings;
    std::chrono::steady_clock::time_point m_started;
    long m_login = 0;
};

}  // namespace kxconfig

#endif
