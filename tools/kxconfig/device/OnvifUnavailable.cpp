// A build without the ONVIF login (where its libraries are not built):
// onvif:// devices are refused at login, saying so.
#include "DeviceNetSdkEndpoint.h"
#include "device/OnvifConnection.h"

namespace kxconfig {

long OnvifConnection::LoginWith(const DeviceAddress&, const std::string&, const std::string&,
                                const SdkNetworkOptions&) const {
    return devicenetsdk::FailLogin(SDK_ERR_NOT_SUPPORTED);
}

std::string OnvifConnection::Explain(int sdkError) const {
    if (sdkError == SDK_ERR_NOT_SUPPORTED) return "this build of kxconfig has no ONVIF logins (" + Address().url + ")";
    return NetworkConnection::Explain(sdkError);
}

std::vector<std::string> OnvifConnection::Services() const { return {}; }

std::vector<std::string> OnvifConnection::TakeNotices() { return {}; }

}  // namespace kxconfig
