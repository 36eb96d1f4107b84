#include "LastError.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "DeviceNetSdk.h"
#include "DeviceNetSdkEndpoint.h"

namespace devicenetsdk {

namespace {
thread_local int t_lastError = SDK_OK;
// The limit that a time-out of the call in progress, or of the last one,
// comes from.
thread_local int t_timeoutLimit = SDK_LIMIT_CALL;
thread_local int t_timeoutLimitMs = 0;
// Plain characters, not a std::string: MinGW's emulated thread-local
// storage frees a thread's variables before it runs their destructors, so
// a string's destructor at thread exit would free a pointer read from freed
// memory. Nothing thread_local here may have a destructor.
const std::size_t kMaxDetail = 200;
thread_local char t_detail[kMaxDetail];
thread_local std::size_t t_detailLength = 0;
}  // namespace

int Fail(int code) {
    t_lastError = code;
    return 0;
}

void RecordTimeoutLimit(int limit, int limitMs) {
    t_timeoutLimit = limit;
    t_timeoutLimitMs = limitMs;
}

void RecordErrorDetail(const std::string& detail) {
    t_detailLength = std::min(detail.size(), kMaxDetail);
    for (std::size_t i = 0; i < t_detailLength; ++i) {
        const char c = detail[i];
        t_detail[i] = c >= 0x20 && c < 0x7f ? c : '?';
    }
}

}  // namespace devicenetsdk

extern "C" int SdkGetLastError(void) { return devicenetsdk::t_lastError; }

extern "C" int SdkGetLastTimeoutLimit(int* limitMs) {
    const bool timedOut = devicenetsdk::t_lastError == SDK_ERR_TIMEOUT;
    if (limitMs != nullptr) *limitMs = timedOut ? devicenetsdk::t_timeoutLimitMs : 0;
    return timedOut ? devicenetsdk::t_timeoutLimit : SDK_LIMIT_NONE;
}

extern "C" int SdkGetLastErrorDetail(char* text, int size) {
    const std::size_t length = devicenetsdk::t_lastError == SDK_OK ? 0 : devicenetsdk::t_detailLength;
    if (text == nullptr || size <= 0) return static_cast<int>(length);
    const std::size_t n = std::min(length, static_cast<std::size_t>(size - 1));
    std::memcpy(text, devicenetsdk::t_detail, n);
    text[n] = '\0';
    return static_cast<int>(n);
}
