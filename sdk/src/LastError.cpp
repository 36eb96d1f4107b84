#include "LastError.h"

#include "DeviceNetSdk.h"

namespace devicenetsdk {

namespace {
thread_local int t_lastError = SDK_OK;
}  // namespace

int Fail(int code) {
    t_lastError = code;
    return 0;
}

}  // namespace devicenetsdk

extern "C" int SdkGetLastError(void) { return devicenetsdk::t_lastError; }
