// The ONVIF login of the stand-in SDK, a library of its own beside it: log
// into a camera of any maker that speaks ONVIF (the Device service, and the
// Media service ver10 or Media2 ver20). The login's endpoint answers the
// three JSON calls a configuration library makes by translating them into
// ONVIF operations and back, so that the library reads and writes the
// camera's encode settings as it does a device's own JSON.
#ifndef DEVICENETSDKONVIF_H
#define DEVICENETSDKONVIF_H

#include "DeviceNetSdk.h"

#if defined(_WIN32)
#if defined(DEVICENETSDKONVIF_BUILDING)
#define DEVICENETSDKONVIF_API __declspec(dllexport)
#else
#define DEVICENETSDKONVIF_API __declspec(dllimport)
#endif
#else
#define DEVICENETSDKONVIF_API __attribute__((visibility("default")))
#endif

// Error codes that ONVIF adds to the SDK's (SdkGetLastError).
enum {
    SDK_ERR_SOAP_FAULT = 1101  // the device answered with a SOAP fault; its code and reason are the
                               // error's detail (SdkGetLastErrorDetail)
};

#ifdef __cplusplus
extern "C" {
#endif

// Logs into the ONVIF device whose Device service is at
// http://host:port/onvif/device_service. The login learns the device's
// clock offset (GetSystemDateAndTime, unauthenticated), then its services
// (GetServices, or GetCapabilities on old devices) with the credentials, and
// keeps both for the handle. Every later call is bounded by the caller's
// time-out and by capTimeoutMs when it is > 0. Returns a nonzero handle, or
// 0 with the reason in SdkGetLastError: the SDK's codes
// (SDK_ERR_CONNECTION_REFUSED, SDK_ERR_TIMEOUT, SDK_ERR_LOGIN_REFUSED for
// ter:NotAuthorized or a refused digest, ...), SDK_ERR_SOAP_FAULT, or
// SDK_ERR_NOT_SUPPORTED when the device has no Media service at all.
DEVICENETSDKONVIF_API long SdkLoginOnvif(const char* host, int port, const char* user, const char* password,
                                         int capTimeoutMs);

// SdkLoginOnvif with the way to the device given by `options` (NULL: plain
// HTTP, no cap, no deadline): TLS, its authorities and pins, the cap and the
// deadline, as for SdkLoginNetworkWith. `objectReplies` has no meaning here.
DEVICENETSDKONVIF_API long SdkLoginOnvifWith(const char* host, int port, const char* user, const char* password,
                                             const SdkNetworkOptions* options);

// Which ONVIF services the device of an ONVIF login offers, as a JSON
// array of objects {"service": "Device"|"Media"|"Media2"|..., "namespace":
// URI, "address": URL, "version": "MAJOR.MINOR"} copied into `text` (size
// bytes, ended by a zero byte). Returns the text's length, or 0 when the
// handle is no ONVIF login or the text does not fit (with
// SDK_ERR_INVALID_HANDLE or SDK_ERR_REPLY_TOO_LARGE). Asks the device
// nothing: the services are the login's.
DEVICENETSDKONVIF_API int SdkOnvifServices(long loginHandle, char* text, int size);

// What the last commits on an ONVIF login changed beyond what was asked,
// one sentence a line ("the video encoder configuration VEC_1 is shared with
// the profiles Profile_2, Profile_3: they change too"), copied as
// SdkOnvifServices copies; the sentences are forgotten once taken. Returns
// the text's length, 0 when there is none.
DEVICENETSDKONVIF_API int SdkOnvifTakeWarnings(long loginHandle, char* text, int size);

#ifdef __cplusplus
}
#endif

#endif
