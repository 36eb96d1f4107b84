// The connection to an ONVIF camera, through the ONVIF login: the same
// items as on any device, translated into the camera's media profiles and
// encoder configurations. The camera keeps its own state.
#ifndef KXCONFIG_ONVIFCONNECTION_H
#define KXCONFIG_ONVIFCONNECTION_H

#include <string>
#include <vector>

#include "device/NetworkConnection.h"

namespace kxconfig {

class OnvifConnection : public NetworkConnection {
public:
    using NetworkConnection::NetworkConnection;

    // NetworkConnection's, and what ONVIF adds: a SOAP fault with the
    // camera's own reason, a setting that ONVIF cannot express, a camera
    // without the Media service.
    std::string Explain(int sdkError) const override;
    // The camera's ONVIF services, as the login found them.
    std::vector<std::string> Services() const override;
    // The sentences of the ONVIF login about the last commits.
    std::vector<std::string> TakeNotices() override;

protected:
    long LoginWith(const DeviceAddress& address, const std::string& user, const std::string& password,
                   const SdkNetworkOptions& options) const override;
};

}  // namespace kxconfig

#endif
