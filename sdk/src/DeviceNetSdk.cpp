// The stand-in SDK routes each login handle to a simulated device or to an
// endpoint.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "DeviceNetSdk.h"
#include "DeviceNetSdkEndpoint.h"
#include "DeviceNetSdkSim.h"
#include "SdkLastError.h"

namespace {

struct Logins {
    std::mutex mutex;
    std::map<long, std::shared_ptr<simdevice::CSimDevice>> devices;
    std::map<long, std::shared_ptr<devicenetsdk::IEndpoint>> endpoints;
    long next = 1;
};

Logins& TheLogins() {
    static Logins logins;
    return logins;
}

thread_local int t_lastError = SDK_OK;

int Fail(int code) {
    t_lastError = code;
    return 0;
}

std::shared_ptr<devicenetsdk::IEndpoint> EndpointOf(long loginHandle) {
    Logins& logins = TheLogins();
    std::lock_guard<std::mutex> lock(logins.mutex);
    auto it = logins.endpoints.find(loginHandle);
    return it == logins.endpoints.end() ? nullptr : it->second;
}

// The SDK's side of a call to an endpoint: arguments, buffer size, copy.
int TransmitToEndpoint(devicenetsdk::IEndpoint& endpoint, long loginHandle, const char* request, int requestLength,
                       char* reply, int replySize, int timeoutMs) {
    if (request == nullptr || requestLength < 0 || reply == nullptr || replySize <= 0) {
        return Fail(SDK_ERR_INVALID_ARGUMENT);
    }
    devicenetsdk::SdkCall call;
    call.loginHandle = loginHandle;
    call.timeoutMs = timeoutMs;
    call.replySize = replySize;
    std::string text;
    const int error = endpoint.Transmit(call, std::string(request, static_cast<std::size_t>(requestLength)), text);
    if (error != SDK_OK) return Fail(error);
    if (text.size() >= static_cast<std::size_t>(replySize)) return Fail(SDK_ERR_REPLY_TOO_LARGE);
    std::memcpy(reply, text.c_str(), text.size() + 1);
    return 1;
}

int IsSupportedByEndpoint(devicenetsdk::IEndpoint& endpoint, long loginHandle, const char* method, int* supported,
                          int timeoutMs) {
    devicenetsdk::SdkCall call;
    call.loginHandle = loginHandle;
    call.timeoutMs = timeoutMs;
    bool answer = false;
    const int error = endpoint.IsMethodSupported(call, method, answer);
    if (error != SDK_OK) return Fail(error);
    *supported = answer ? 1 : 0;
    return 1;
}

}  // namespace

devicenetsdk::IEndpoint::~IEndpoint() = default;

long SdkLoginEndpoint(std::shared_ptr<devicenetsdk::IEndpoint> endpoint) {
    if (!endpoint) return 0;
    Logins& logins = TheLogins();
    std::lock_guard<std::mutex> lock(logins.mutex);
    const long handle = logins.next++;
    logins.endpoints[handle] = std::move(endpoint);
    return handle;
}

void devicenetsdk::SetLastError(int code) { t_lastError = code; }

long SdkLoginDevice(std::shared_ptr<simdevice::CSimDevice> device) {
    if (!device) return 0;
    Logins& logins = TheLogins();
    std::lock_guard<std::mutex> lock(logins.mutex);
    const long handle = logins.next++;
    logins.devices[handle] = std::move(device);
    return handle;
}

std::shared_ptr<simdevice::CSimDevice> SdkDeviceOf(long loginHandle) {
    Logins& logins = TheLogins();
    std::lock_guard<std::mutex> lock(logins.mutex);
    auto it = logins.devices.find(loginHandle);
    return it == logins.devices.end() ? nullptr : it->second;
}

extern "C" {

long SdkLoginSimulated(const char* profileJson) {
    try {
        Json::Value profile = profileJson == nullptr ? simdevice::CSimDevice::BuiltInProfile()
                                                     : simdevice::CSimDevice::ParseProfile(profileJson);
        return SdkLoginDevice(std::make_shared<simdevice::CSimDevice>(profile));
    } catch (const std::exception&) {
        Fail(SDK_ERR_BAD_PROFILE);
        return 0;
    }
}

int SdkLogout(long loginHandle) {
    Logins& logins = TheLogins();
    std::lock_guard<std::mutex> lock(logins.mutex);
    if (logins.devices.erase(loginHandle) == 0 && logins.endpoints.erase(loginHandle) == 0) {
        return Fail(SDK_ERR_INVALID_HANDLE);
    }
    return 1;
}

int SdkTransmitJson(long loginHandle, const char* request, int requestLength, char* reply, int replySize,
                    void* /*reserved*/, int timeoutMs) {
    if (auto endpoint = EndpointOf(loginHandle)) {
        return TransmitToEndpoint(*endpoint, loginHandle, request, requestLength, reply, replySize, timeoutMs);
    }
    std::shared_ptr<simdevice::CSimDevice> device = SdkDeviceOf(loginHandle);
    if (!device) return Fail(SDK_ERR_INVALID_HANDLE);
    const int error = device->Transmit(loginHandle, request, requestLength, reply, replySize, timeoutMs);
    return error == 0 ? 1 : Fail(error);
}

int SdkIsMethodSupported(long loginHandle, const char* method, int* supported, int timeoutMs) {
    if (method == nullptr || supported == nullptr) return Fail(SDK_ERR_INVALID_ARGUMENT);
    if (auto endpoint = EndpointOf(loginHandle)) {
        return IsSupportedByEndpoint(*endpoint, loginHandle, method, supported, timeoutMs);
    }
    std::shared_ptr<simdevice::CSimDevice> device = SdkDeviceOf(loginHandle);
    if (!device) return Fail(SDK_ERR_INVALID_HANDLE);
    bool answer = false;
    const int error = device->IsMethodSupported(loginHandle, method, timeoutMs, answer);
    if (error != 0) return Fail(error);
    *supported = answer ? 1 : 0;
    return 1;
}

int SdkGetLastError(void) { return t_lastError; }

}  // extern "C"
