// Device network SDK: JSON pass-through to a logged-in device.
//
// This is a stand-in for the device maker's SDK. It carries the same three
// calls that a configuration library relies on, and logs into simulated
// devices in this process or into devices on the network over HTTP. C++
// programs can log into any endpoint (DeviceNetSdkEndpoint.h) or any device
// in the process (DeviceNetSdkSim.h).
#ifndef DEVICENETSDK_H
#define DEVICENETSDK_H

#if defined(_WIN32)
#if defined(DEVICENETSDK_BUILDING)
#define DEVICENETSDK_API __declspec(dllexport)
#else
#define DEVICENETSDK_API __declspec(dllimport)
#endif
#else
#define DEVICENETSDK_API __attribute__((visibility("default")))
#endif

// Error codes reported by SdkGetLastError.
enum {
    SDK_OK = 0,
    SDK_ERR_INVALID_HANDLE = 1001,      // no device is logged in on the handle
    SDK_ERR_INVALID_ARGUMENT = 1002,    // missing buffer, negative length, ...
    SDK_ERR_BAD_REQUEST = 1003,         // request text is not a JSON request
    SDK_ERR_UNKNOWN_METHOD = 1004,      // the device does not know the method
    SDK_ERR_BAD_CHANNEL = 1005,         // the device has no such channel
    SDK_ERR_REPLY_TOO_LARGE = 1006,     // reply and its zero byte do not fit
    SDK_ERR_TIMEOUT = 1007,             // the device did not answer in time
    SDK_ERR_BAD_PROFILE = 1008,         // login: the device profile is unusable
    SDK_ERR_REFUSED = 1009,             // the device refused the request
    SDK_ERR_CONNECTION_REFUSED = 1010,  // nothing listens at the device's address
    SDK_ERR_CONNECTION_LOST = 1011,     // the connection closed before the whole reply came
    SDK_ERR_LOGIN_REFUSED = 1012,       // the device refused the user name or password
    SDK_ERR_DEVICE_ERROR = 1013,        // the device answered with an error reply
    SDK_ERR_BAD_REPLY = 1014,           // the device's answer is not one the SDK can read
    SDK_ERR_NOT_SUPPORTED = 1015        // this build of the SDK has no network logins
};

#ifdef __cplusplus
extern "C" {
#endif

// Sends a JSON request and waits for the reply. Returns nonzero when the
// device answered; the reply, ended by a zero byte, is then in `reply`.
// Returns 0 on failure (see SdkGetLastError). Never writes more than
// replySize bytes.
DEVICENETSDK_API int SdkTransmitJson(long loginHandle, const char* request, int requestLength, char* reply,
                                     int replySize, void* reserved, int timeoutMs);

// Sets *supported nonzero when the device supports the named method.
// Returns nonzero when the device answered.
DEVICENETSDK_API int SdkIsMethodSupported(long loginHandle, const char* method, int* supported, int timeoutMs);

// Error code of the last failed call on this thread.
DEVICENETSDK_API int SdkGetLastError(void);

// Logins into devices of this process (SdkLoginSimulated) come with the
// in-process login library, DeviceNetSdkSim.h, so that a program that only
// reaches devices on the network never loads the simulated device.

// Logs into a device on the network at host:port over HTTP with a user name and
// password. Every later call on the handle is bounded by the time-out the caller passes, and by
// capTimeoutMs when it is > 0 (a tool may give up on a dead device sooner). The login itself sends
// one support query to check the address and the credentials. Returns a nonzero handle, or 0 with
// the reason in SdkGetLastError (SDK_ERR_CONNECTION_REFUSED, SDK_ERR_TIMEOUT, SDK_ERR_LOGIN_REFUSED, ...);
// an SDK built without network logins (CONFIGDEVICE_NETWORK off) always fails with SDK_ERR_NOT_SUPPORTED.
DEVICENETSDK_API long SdkLoginNetwork(const char* host, int port, const char* user, const char* password,
                                      int capTimeoutMs);

// Ends a login. Returns nonzero when the handle was logged in.
DEVICENETSDK_API int SdkLogout(long loginHandle);

#ifdef __cplusplus
}
#endif

#endif
