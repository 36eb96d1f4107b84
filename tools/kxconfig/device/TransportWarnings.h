// What a run warns about before it reaches devices on the network: a check
// of certificates turned off, and passwords' digests and settings sent in
// the clear beyond this machine.
#ifndef KXCONFIG_TRANSPORTWARNINGS_H
#define KXCONFIG_TRANSPORTWARNINGS_H

#include <string>
#include <vector>

#include "settings/DeviceAddress.h"
#include "settings/NetworkSettings.h"

namespace kxconfig {

// One line for each warning that applies to the run as a whole (a run over
// 100 plain-HTTP devices gets one line, not 100), without "kxconfig: ".
std::vector<std::string> TransportWarnings(const std::vector<DeviceAddress>& devices, const NetworkSettings& settings);

// True for localhost and the addresses of loopback (127.0.0.0/8, ::1).
bool IsLoopback(const std::string& host);

}  // namespace kxconfig

#endif
