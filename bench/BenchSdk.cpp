/*
 * Answers the SDK calls from two tables indexed by login handle, which ServeDevice fills and the
 * calls only read. A request is matched to its device, then to a method by searching the start of
 * its text, then counted and answered with a copy of the prepared reply. Request counts and the
 * last error are kept per thread, so threads neither share nor disturb them.
 */
#include "BenchSdk.h"

#include <cstring>
#include <string_view>

#include "DeviceNetSdk.h"

namespace bench {
namespace {

DeviceReplies g_devices[kMaxLoginID];
bool g_served[kMaxLoginID];

thread_local RequestCounts t_requests;
thread_local int t_lastError;

// Valid handles run from 1 to kMaxLoginID - 1 and must have been served; others give null, which
// the SDK calls turn into an invalid-handle error.
const DeviceReplies* DeviceOf(long loginID) {
    if (loginID <= 0 || loginID >= kMaxLoginID || !g_served[loginID]) return nullptr;
    return &g_devices[loginID];
}

// Returns 0, the failure result of the SDK calls, so that they can record the code and return in
// one statement.
int Fail(int code) {
    t_lastError = code;
    return 0;
}

int Reply(const std::string& text, char* reply, int replySize) {
    // The terminating zero is copied too: a text of 10 characters needs a buffer of at least 11.
    if (reply == nullptr || text.size() + 1 > static_cast<std::size_t>(replySize)) return Fail(SDK_ERR_REPLY_TOO_LARGE);
    std::memcpy(reply, text.c_str(), text.size() + 1);
    return 1;
}

// The method of a request text. Members are written in name order, so
// "method" comes first and its value lies in the first bytes.
std::string_view MethodArea(const char* request, int length) {
    const std::size_t n = length < 0 ? 0 : static_cast<std::size_t>(length);
    return std::string_view(request, n < 96 ? n : 96);
}

}  // namespace

void ServeDevice(long loginID, const DeviceReplies& replies) {
    g_devices[loginID] = replies;
    g_served[loginID] = true;
}

RequestCounts ThreadRequestCounts() { return t_requests; }

}  // namespace bench

extern "C" {

int SdkTransmitJson(long loginHandle, const char* request, int requestLength, char* reply, int replySize,
                    void* /*reserved*/, int /*timeoutMs*/) {
    using namespace bench;
    const DeviceReplies* device = DeviceOf(loginHandle);
    if (device == nullptr) return Fail(SDK_ERR_INVALID_HANDLE);
    if (request == nullptr) return Fail(SDK_ERR_INVALID_ARGUMENT);
    const std::string_view method = MethodArea(request, requestLength);
    // The quotes belong to the search, so a longer method name that merely contains this one does
    // not match.
    if (method.find("\"encode.getConfigCaps\"") != std::string_view::npos) {
        // Counted before the copy, so a request whose reply does not fit the buffer still counts
        // as sent.
        ++t_requests.caps;
        return Reply(device->caps, reply, replySize);
    }
    if (method.find("\"configManager.getConfig\"") != std::string_view::npos) {
        ++t_requests.fetches;
        return Reply(device->config, reply, replySize);
    }
    if (method.find("\"configManager.setConfig\"") != std::string_view::npos) {
        ++t_requests.commits;
        static const std::string kAccepted = "{\"id\":3,\"params\":null,\"result\":true}";
        return Reply(kAccepted, reply, replySize);
    }
    return Fail(SDK_ERR_UNKNOWN_METHOD);
}

int SdkIsMethodSupported(long loginHandle, const char* /*method*/, int* supported, int /*timeoutMs*/) {
    if (bench::DeviceOf(loginHandle) == nullptr) return bench::Fail(SDK_ERR_INVALID_HANDLE);
    if (supported != nullptr) *supported = 1;
    return 1;
}

int SdkGetLastError(void) { return bench::t_lastError; }

}  // extern "C"
