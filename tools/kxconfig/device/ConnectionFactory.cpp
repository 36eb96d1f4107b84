#include "device/ConnectionFactory.h"

#include "device/NetworkConnection.h"
#include "device/OnvifConnection.h"
#include "device/Password.h"
#include "device/SimulatedConnection.h"

namespace kxconfig {

std::unique_ptr<DeviceConnection> ConnectTo(const DeviceAddress& address, const std::string& user,
                                            const std::string& password, const NetworkSettings& settings) {
    if (address.protocol == DeviceProtocol::Onvif) {
        return std::make_unique<OnvifConnection>(address, user, password, settings);
    }
    return std::make_unique<NetworkConnection>(address, user, password, settings);
}

std::unique_ptr<DeviceConnection> OpenConnection(const RunOptions& options, bool commits) {
    if (!options.device.empty()) {
        return ConnectTo(options.address, options.user, ReadPassword(options.passwordFile), options.network);
    }
    return std::make_unique<SimulatedConnection>(options, commits);
}

}  // namespace kxconfig
