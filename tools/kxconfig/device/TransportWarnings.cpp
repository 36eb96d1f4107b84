#include "device/TransportWarnings.h"

namespace kxconfig {

bool IsLoopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host.compare(0, 4, "127.") == 0;
}

std::vector<std::string> TransportWarnings(const std::vector<DeviceAddress>& devices, const NetworkSettings& settings) {
    std::vector<std::string> warnings;
    bool tls = false;
    std::string clear;   // the first device reached in the clear beyond loopback
    std::string secure;  // the scheme that would protect it
    int clearCount = 0;
    for (const DeviceAddress& device : devices) {
        tls = tls || device.tls;
        if (device.tls || IsLoopback(device.host)) continue;
        if (clearCount++ == 0) {
            clear = device.url;
            secure = device.protocol == DeviceProtocol::Onvif ? "onvifs://" : "https://";
        }
    }
    if (settings.insecure && tls) {
        warnings.push_back(
            "warning: --insecure: certificates are not checked; anyone on the way can read and change what is sent");
    }
    if (clearCount > 0) {
        warnings.push_back("warning: " + clear +
                           (clearCount > 1 ? " and " + std::to_string(clearCount - 1) + " more devices" : "") +
                           " reached over plain HTTP: the settings go in the clear (" + secure + " protects them)");
    }
    return warnings;
}

}  // namespace kxconfig
