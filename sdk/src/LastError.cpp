#include "LastError.h"

#include "DeviceNetSdk.h"
#include "SdkLastError.h"

namespace devicenetsdk {

namespace {
thread_local int t_lastError = SDK_OK;
}  // namespace

int Fail(int code) {
    t_lastError = code;
    return 0;
}

void SetLastError(int code) { t_lastError = code; }

}  // namespace devicenetsdk

extern "C" int SdkGetLastError(void) { return devicenetsdk::t_lastError; }
