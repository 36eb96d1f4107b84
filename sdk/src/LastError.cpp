#include "LastError.h"

#include "DeviceNetSdk.h"
#include "DeviceNetSdkEndpoint.h"

namespace devicenetsdk {

namespace {
thread_local int t_lastError = SDK_OK;
// The limit that a time-out of the call in progress, or of the last one,
// comes from.
thread_local int t_timeoutLimit = SDK_LIMIT_CALL;
thread_local int t_timeoutLimitMs = 0;
}  // namespace

int Fail(int code) {
    t_lastError = code;
    return 0;
}

void RecordTimeoutLimit(int limit, int limitMs) {
    t_timeoutLimit = limit;
    t_timeoutLimitMs = limitMs;
}

}  // namespace devicenetsdk

extern "C" int SdkGetLastError(void) { return devicenetsdk::t_lastError; }

extern "C" int SdkGetLastTimeoutLimit(int* limitMs) {
    const bool timedOut = devicenetsdk::t_lastError == SDK_ERR_TIMEOUT;
    if (limitMs != nullptr) *limitMs = timedOut ? devicenetsdk::t_timeoutLimitMs : 0;
    return timedOut ? devicenetsdk::t_timeoutLimit : SDK_LIMIT_NONE;
}
