// What a device is, for "kxconfig info": its model, its channels and the
// format entries of each stream, read from its configuration as capture
// reads it.
#ifndef KXCONFIG_DEVICEINFO_H
#define KXCONFIG_DEVICEINFO_H

#include <string>

#include "session/Results.h"

namespace kxconfig {

// Reads every channel of the device on `loginHandle`; `model` is the name
// the connection knows it by. Throws DeviceError as CaptureProfile does.
InfoResult ReadDeviceInfo(long loginHandle, const std::string& model);

}  // namespace kxconfig

#endif
