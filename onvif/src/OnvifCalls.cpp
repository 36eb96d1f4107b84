// SdkOnvifServices and SdkOnvifTakeWarnings: what an ONVIF login keeps,
// copied out by handle.
#include <cstring>
#include <string>

#include "DeviceNetSdkEndpoint.h"
#include "DeviceNetSdkOnvif.h"
#include "OnvifLogins.h"

namespace {

// Copies `text` with its zero byte; 0 with SDK_ERR_REPLY_TOO_LARGE when it
// does not fit.
int CopyOut(const std::string& text, char* out, int size) {
    if (out == nullptr || size <= 0) return static_cast<int>(devicenetsdk::FailLogin(SDK_ERR_INVALID_ARGUMENT));
    if (text.size() >= static_cast<std::size_t>(size)) {
        return static_cast<int>(devicenetsdk::FailLogin(SDK_ERR_REPLY_TOO_LARGE));
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

}  // namespace

extern "C" int SdkOnvifServices(long loginHandle, char* text, int size) {
    const auto endpoint = onvif::LoginOf(loginHandle);
    if (!endpoint) return static_cast<int>(devicenetsdk::FailLogin(SDK_ERR_INVALID_HANDLE));
    return CopyOut(onvif::ServicesJson(endpoint->Services()), text, size);
}

extern "C" int SdkOnvifTakeWarnings(long loginHandle, char* text, int size) {
    const auto endpoint = onvif::LoginOf(loginHandle);
    if (!endpoint) return static_cast<int>(devicenetsdk::FailLogin(SDK_ERR_INVALID_HANDLE));
    if (text == nullptr || size <= 0) return static_cast<int>(devicenetsdk::FailLogin(SDK_ERR_INVALID_ARGUMENT));
    bool fits = false;
    const std::string warnings = endpoint->TakeWarnings(static_cast<std::size_t>(size), fits);
    if (!fits) return static_cast<int>(devicenetsdk::FailLogin(SDK_ERR_REPLY_TOO_LARGE));
    return CopyOut(warnings, text, size);
}
