// The one place that picks the kind of connection a run uses: a device on
// the network by its URL, or the simulated device of the options.
#ifndef KXCONFIG_CONNECTIONFACTORY_H
#define KXCONFIG_CONNECTIONFACTORY_H

#include <memory>
#include <string>

#include "session/DeviceConnection.h"
#include "settings/DeviceAddress.h"
#include "settings/RunOptions.h"

namespace kxconfig {

// The connection to the device at `address`, through the transport its
// URL names, within the settings' limits. Connects to nothing until Login.
std::unique_ptr<DeviceConnection> ConnectTo(const DeviceAddress& address, const std::string& user,
                                            const std::string& password, const NetworkSettings& settings);

// The device the options name: --device's, its password read now, or the
// simulated device (which holds the state file when `commits`).
std::unique_ptr<DeviceConnection> OpenConnection(const RunOptions& options, bool commits);

}  // namespace kxconfig

#endif
