// Telling which SDK call of a step failed, and why, in words.
#ifndef KXCONFIG_SDKFAILURE_H
#define KXCONFIG_SDKFAILURE_H

#include <string>

namespace kxconfig {

// Watches the SDK calls that this thread makes from its construction on.
// The SDK sets a thread's last error only when a call fails, so a code read
// after a step may be that of an older call: the watch first marks the last
// error with a call that fails at once and touches no login (a logout of
// handle 0, which the SDK never hands out).
class SdkFailureWatch {
public:
    SdkFailureWatch();
    // The SDK's error code of the latest call since construction that
    // failed, or 0 when none did. A call that failed for an unknown handle
    // reads as none: that is the mark's own code.
    int Code() const;
};

// True for the failures of the way to the device (no connection, no answer
// in time, a lost connection, refused credentials, an untrusted TLS peer):
// every later call would meet them too, and a reading that met one is
// incomplete.
bool IsTransportFailure(int sdkError);

// The SDK error code in words ("no such channel"); "error code N" for
// codes without words.
std::string SdkErrorText(int sdkError);

}  // namespace kxconfig

#endif
