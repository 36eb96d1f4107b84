// SdkLoginNetwork and SdkLoginNetworkWith in an SDK built without network logins (no HTTP library
// for the target): every network login fails, with a code that says why.
#include "DeviceNetSdk.h"
#include "LastError.h"

extern "C" long SdkLoginNetwork(const char*, int, const char*, const char*, int) {
    return devicenetsdk::Fail(SDK_ERR_NOT_SUPPORTED);
}

extern "C" long SdkLoginNetworkWith(const char*, int, const char*, const char*, const SdkNetworkOptions*) {
    return devicenetsdk::Fail(SDK_ERR_NOT_SUPPORTED);
}
