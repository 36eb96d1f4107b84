#include "core/SdkFailure.h"

#include "DeviceNetSdk.h"

namespace kxconfig {

SdkFailureWatch::SdkFailureWatch() { SdkLogout(0); }

int SdkFailureWatch::Code() const {
    const int code = SdkGetLastError();
    return code == SDK_ERR_INVALID_HANDLE ? 0 : code;
}

bool IsTransportFailure(int sdkError) {
    switch (sdkError) {
        case SDK_ERR_TIMEOUT:
        case SDK_ERR_CONNECTION_REFUSED:
        case SDK_ERR_UNRESOLVED:
        case SDK_ERR_CONNECTION_LOST:
        case SDK_ERR_LOGIN_REFUSED:
        case SDK_ERR_UNTRUSTED_CERTIFICATE:
        case SDK_ERR_PIN_MISMATCH:
        case SDK_ERR_TLS: return true;
        default: return false;
    }
}

std::string SdkErrorText(int sdkError) {
    switch (sdkError) {
        case SDK_ERR_INVALID_HANDLE: return "not logged in";
        case SDK_ERR_BAD_REQUEST: return "the device took the request for a malformed one";
        case SDK_ERR_UNKNOWN_METHOD: return "the device does not support the request";
        case SDK_ERR_BAD_CHANNEL: return "no such channel";
        case SDK_ERR_REPLY_TOO_LARGE: return "the reply is larger than the buffer for it";
        case SDK_ERR_TIMEOUT: return "the device did not answer in time";
        case SDK_ERR_REFUSED: return "the device refused the request";
        case SDK_ERR_CONNECTION_REFUSED: return "connection refused";
        case SDK_ERR_CONNECTION_LOST: return "the connection closed before the whole reply came";
        case SDK_ERR_LOGIN_REFUSED: return "wrong user name or password";
        case SDK_ERR_DEVICE_ERROR:
            return "the device answered with an error reply: no such channel, or the request refused";
        case SDK_ERR_BAD_REPLY: return "the device's reply cannot be read";
        case SDK_ERR_CONFLICT: return "another client changed the channel since it was read";
        case SDK_ERR_HTTP_STATUS: return "the device answered with an HTTP error";
        case SDK_ERR_UNRESOLVED: return "the device's host name does not resolve";
        case SDK_ERR_UNTRUSTED_CERTIFICATE: return "the device's certificate is not trusted";
        case SDK_ERR_PIN_MISMATCH: return "the device's public key is not the pinned one";
        case SDK_ERR_TLS: return "no TLS connection came about";
        default: return "error code " + std::to_string(sdkError);
    }
}

}  // namespace kxconfig
