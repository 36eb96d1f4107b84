// C++ side of the stand-in SDK: log into a simulated device that the caller
// owns, so that tests and tools can script the device and read its log.
#ifndef DEVICENETSDKSIM_H
#define DEVICENETSDKSIM_H

#include <memory>

#include "DeviceNetSdk.h"
#include "SimDevice.h"

// Logs into `device`; the SDK shares ownership until SdkLogout. Returns a
// nonzero login handle.
DEVICENETSDK_API long SdkLoginDevice(std::shared_ptr<simdevice::CSimDevice> device);

// The device behind a login handle, or null.
DEVICENETSDK_API std::shared_ptr<simdevice::CSimDevice> SdkDeviceOf(long loginHandle);

#endif
