// The in-process login of the stand-in SDK, a library of its own beside it:
// log into a device in this process, such as a simulated device that the
// caller built and keeps, so that tests and tools can script the device and
// read its log. Programs that reach devices on the network alone need
// neither this library nor the simulated device.
#ifndef DEVICENETSDKSIM_H
#define DEVICENETSDKSIM_H

#include <memory>
#include <string>

#include "DeviceNetSdkEndpoint.h"
#include "SimDevice.h"

#if defined(_WIN32)
#if defined(DEVICENETSDKSIM_BUILDING)
#define DEVICENETSDKSIM_API __declspec(dllexport)
#else
#define DEVICENETSDKSIM_API __declspec(dllimport)
#endif
#else
#define DEVICENETSDKSIM_API __attribute__((visibility("default")))
#endif

namespace devicenetsdk {

// An endpoint that answers from a device in this process. Maps Status to
// SDK codes (BadRequest->SDK_ERR_BAD_REQUEST, UnknownMethod->SDK_ERR_UNKNOWN_METHOD,
// BadChannel->SDK_ERR_BAD_CHANNEL, Refused->SDK_ERR_REFUSED, Failed->errorCode,
// Unanswered->SDK_ERR_TIMEOUT); a delay longer than the time-out is
// SDK_ERR_TIMEOUT (simulated, not slept). It has no connection: the faults
// a reply carries for one (Reply::carried) do not apply here.
class DEVICENETSDKSIM_API CDeviceEndpoint : public devicenetsdk::IEndpoint {
public:
    // Throws std::invalid_argument when `device` is null.
    explicit CDeviceEndpoint(std::shared_ptr<simdevice::IDevice> device);

    // Hands the request and the call's facts to the device.
    int Transmit(const SdkCall& call, const std::string& request, std::string& reply) override;
    // Asks the device with a "system.listMethod" request; an answer without
    // a boolean "params.supported" is SDK_ERR_BAD_REPLY.
    int IsMethodSupported(const SdkCall& call, const std::string& method, bool& supported) override;

private:
    std::shared_ptr<simdevice::IDevice> m_device;
};

}  // namespace devicenetsdk

// Logs into `device` through a CDeviceEndpoint; the SDK shares ownership
// until SdkLogout. Returns a nonzero login handle, or 0 for a null device.
DEVICENETSDKSIM_API long SdkLoginDevice(std::shared_ptr<simdevice::IDevice> device);

// Logs into a simulated device described by a JSON device profile (NULL
// selects the built-in two-channel camera). Returns a nonzero login handle,
// or 0 with SDK_ERR_BAD_PROFILE when the profile is unusable.
extern "C" DEVICENETSDKSIM_API long SdkLoginSimulated(const char* profileJson);

#endif
