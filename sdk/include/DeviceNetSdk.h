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
    SDK_ERR_INVALID_HANDLE = 1001,         // no device is logged in on the handle
    SDK_ERR_INVALID_ARGUMENT = 1002,       // missing buffer, negative length, ...
    SDK_ERR_BAD_REQUEST = 1003,            // request text is not a JSON request
    SDK_ERR_UNKNOWN_METHOD = 1004,         // the device does not know the method
    SDK_ERR_BAD_CHANNEL = 1005,            // the device has no such channel
    SDK_ERR_REPLY_TOO_LARGE = 1006,        // reply and its zero byte do not fit
    SDK_ERR_TIMEOUT = 1007,                // the device did not answer in time
    SDK_ERR_BAD_PROFILE = 1008,            // login: the device profile is unusable
    SDK_ERR_REFUSED = 1009,                // the device refused the request
    SDK_ERR_CONNECTION_REFUSED = 1010,     // nothing listens at the device's address
    SDK_ERR_CONNECTION_LOST = 1011,        // the connection closed before the whole reply came
    SDK_ERR_LOGIN_REFUSED = 1012,          // the device refused the user name or password
    SDK_ERR_DEVICE_ERROR = 1013,           // the device answered with an error reply
    SDK_ERR_BAD_REPLY = 1014,              // the device's answer is not one the SDK can read
    SDK_ERR_NOT_SUPPORTED = 1015,          // this build of the SDK has no network logins
    SDK_ERR_UNTRUSTED_CERTIFICATE = 1016,  // TLS: no trusted authority vouches for the device's certificate
    SDK_ERR_PIN_MISMATCH = 1017,           // TLS: the device's public key is none of the pinned ones
    SDK_ERR_TLS = 1018,          // TLS: no secure connection came about (no TLS there, no common version, ...)
    SDK_ERR_CONFLICT = 1019,     // the device refused a write based on a reading that another write made stale
    SDK_ERR_HTTP_STATUS = 1020,  // the device answered with an HTTP status other than 200 (and 401)
    SDK_ERR_UNRESOLVED = 1021    // the device's host name does not resolve to an address
};

// Which limit ended the last call of a thread that failed with
// SDK_ERR_TIMEOUT (SdkGetLastTimeoutLimit).
enum {
    SDK_LIMIT_NONE = 0,     // the last failure was no time-out
    SDK_LIMIT_CALL = 1,     // the time-out that the caller passed to the call
    SDK_LIMIT_CAP = 2,      // the login's cap on every call (capTimeoutMs)
    SDK_LIMIT_DEADLINE = 3  // the login's deadline (deadlineMs)
};

// How a network login reaches its device, beyond host and port. Zero (or
// NULL) in a member leaves its default.
typedef struct SdkNetworkOptions {
    int tls;                // nonzero: HTTPS, the device's certificate verified (against the system's
                            // authorities, or caFile's) unless `insecure`
    const char* caFile;     // PEM file of the authorities to trust in place of the system's
    const char* pinnedKey;  // "sha256//BASE64", several joined by ';': the device's public key must be one of
                            // them; with a pin, no authority needs to vouch for the certificate
    int insecure;           // nonzero: no authority or host name check (a pin, when given, still holds)
    int capTimeoutMs;       // > 0: cap on every call's time-out, the login's own check included
    int deadlineMs;         // > 0: every call on the login ends this long after the login began, at the latest
    int objectReplies;      // nonzero: a reply that is no JSON object (garbled, cut short, another
                            // program's) fails the call with SDK_ERR_BAD_REPLY instead of reaching the caller
} SdkNetworkOptions;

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

// SdkLoginNetwork with the way to the device given by `options` (NULL: plain
// HTTP, no cap, no deadline). Fails also with SDK_ERR_UNTRUSTED_CERTIFICATE,
// SDK_ERR_PIN_MISMATCH or SDK_ERR_TLS, and with SDK_ERR_INVALID_ARGUMENT for
// a pin that is not "sha256//" and Base64, or a pin or caFile without tls.
// The login keeps one connection and the digest nonce for its calls.
DEVICENETSDK_API long SdkLoginNetworkWith(const char* host, int port, const char* user, const char* password,
                                          const SdkNetworkOptions* options);

// For the last call of this thread that failed: SDK_LIMIT_CALL, _CAP or
// _DEADLINE when it failed with SDK_ERR_TIMEOUT, with that limit in
// *limitMs (its whole length, not what was left of it); SDK_LIMIT_NONE
// otherwise. limitMs may be NULL.
DEVICENETSDK_API int SdkGetLastTimeoutLimit(int* limitMs);

// What the device or the way to it said of the last failed call of this
// thread, where the code alone does not ("HTTP/1.1 302 Found", the host
// name that does not resolve), copied into `text` (size bytes, ended by a
// zero byte, cut to fit) and its length returned; 0 and "" when there is
// nothing to add. Bytes outside printable ASCII are replaced by '?'.
DEVICENETSDK_API int SdkGetLastErrorDetail(char* text, int size);

// Ends a login. Returns nonzero when the handle was logged in.
DEVICENETSDK_API int SdkLogout(long loginHandle);

#ifdef __cplusplus
}
#endif

#endif
