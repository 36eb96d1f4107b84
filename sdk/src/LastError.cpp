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
thread_local std::string t_detail;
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
    t_detail.clear();
    for (char c : detail.substr(0, 200)) t_detail += c >= 0x20 && c < 0x7f ? c : '?';
}

}  // namespace devicenetsdk

extern "C" int SdkGetLastError(void) { return devicenetsdk::t_lastError; }

extern "C" int SdkGetLastTimeoutLimit(int* limitMs) {
    const bool timedOut = devicenetsdk::t_lastError == SDK_ERR_TIMEOUT;
    if (limitMs != nullptr) *limitMs = timedOut ? devicenetsdk::t_timeoutLimitMs : 0;
    return timedOut ? devicenetsdk::t_timeoutLimit : SDK_LIMIT_NONE;
}

extern "C" int SdkGetLastErrorDetail(char* text, int size) {
    const std::string& detail = devicenetsdk::t_lastError == SDK_OK ? std::string() : devicenetsdk::t_detail;
    if (text == nullptr || size <= 0) return static_cast<int>(detail.size());
    const std::size_t n = std::min(detail.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(text, detail.data(), n);
    text[n] = '\0';
    return static_cast<int>(n);
}
