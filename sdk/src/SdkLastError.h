// The SDK's thread-local last error, for the SDK's own sources that report
// failures outside sdk/src/DeviceNetSdk.cpp.
#ifndef DEVICENETSDK_SDKLASTERROR_H
#define DEVICENETSDK_SDKLASTERROR_H

namespace devicenetsdk {

// Sets what SdkGetLastError returns on this thread.
void SetLastError(int code);

}  // namespace devicenetsdk

#endif
