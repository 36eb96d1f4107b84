// The stand-in SDK's calls: each login handle leads to an endpoint. The SDK
// checks the caller's arguments, hands the call to the endpoint and owns the
// caller's reply buffer: a reply lands there whole with its zero byte, or
// not at all.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "DeviceNetSdk.h"
#include "DeviceNetSdkEndpoint.h"
#include "LastError.h"

using devicenetsdk::Fail;

namespace devicenetsdk {
IEndpoint::~IEndpoint() = default;
}  // namespace devicenetsdk

namespace {

struct Logins {
    std::mutex mutex;
    std::map<long, std::shared_ptr<devicenetsdk::IEndpoint>> endpoints;
    long next = 1;
};

Logins& TheLogins() {
    static Logins logins;
    return logins;
}

// The endpoint of a login, or null. The caller keeps it alive for the call,
// so that a logout on another thread does not pull it away mid-call.
std::shared_ptr<devicenetsdk::IEndpoint> EndpointOf(long loginHandle) {
    Logins& logins = TheLogins();
    std::lock_guard<std::mutex> lock(logins.mutex);
    auto it = logins.endpoints.find(loginHandle);
    return it == logins.endpoints.end() ? nullptr : it->second;
}

}  // namespace

long SdkLoginEndpoint(std::shared_ptr<devicenetsdk::IEndpoint> endpoint) {
    if (!endpoint) return Fail(SDK_ERR_INVALID_ARGUMENT);
    Logins& logins = TheLogins();
    std::lock_guard<std::mutex> lock(logins.mutex);
    const long handle = logins.next++;
    logins.endpoints[handle] = std::move(endpoint);
    return handle;
}

extern "C" {

int SdkLogout(long loginHandle) {
    Logins& logins = TheLogins();
    std::lock_guard<std::mutex> lock(logins.mutex);
    if (logins.endpoints.erase(loginHandle) == 0) return Fail(SDK_ERR_INVALID_HANDLE);
    return 1;
}

int SdkTransmitJson(long loginHandle, const char* request, int requestLength, char* reply, int replySize,
                    void* /*reserved*/, int timeoutMs) {
    if (request == nullptr || requestLength < 0 || reply == nullptr || replySize <= 0)
        return Fail(SDK_ERR_INVALID_ARGUMENT);
    std::shared_ptr<devicenetsdk::IEndpoint> endpoint = EndpointOf(loginHandle);
    if (!endpoint) return Fail(SDK_ERR_INVALID_HANDLE);
    devicenetsdk::SdkCall call;
    call.loginHandle = loginHandle;
    call.timeoutMs = timeoutMs;
    call.replySize = replySize;
    std::string answer;
    devicenetsdk::RecordTimeoutLimit(SDK_LIMIT_CALL, timeoutMs);
    devicenetsdk::RecordErrorDetail("");
    const int error = endpoint->Transmit(call, std::string(request, static_cast<std::size_t>(requestLength)), answer);
    if (error != SDK_OK) return Fail(error);
    // A reply cut short would read as a different document: refuse it whole.
    if (answer.size() >= static_cast<std::size_t>(replySize)) return Fail(SDK_ERR_REPLY_TOO_LARGE);
    std::memcpy(reply, answer.c_str(), answer.size() + 1);
    return 1;
}

int SdkIsMethodSupported(long loginHandle, const char* method, int* supported, int timeoutMs) {
    if (method == nullptr || supported == nullptr) return Fail(SDK_ERR_INVALID_ARGUMENT);
    std::shared_ptr<devicenetsdk::IEndpoint> endpoint = EndpointOf(loginHandle);
    if (!endpoint) return Fail(SDK_ERR_INVALID_HANDLE);
    devicenetsdk::SdkCall call;
    call.loginHandle = loginHandle;
    call.timeoutMs = timeoutMs;
    bool answer = false;
    devicenetsdk::RecordTimeoutLimit(SDK_LIMIT_CALL, timeoutMs);
    devicenetsdk::RecordErrorDetail("");
    const int error = endpoint->IsMethodSupported(call, method, answer);
    if (error != SDK_OK) return Fail(error);
    *supported = answer ? 1 : 0;
    return 1;
}

}  // extern "C"
