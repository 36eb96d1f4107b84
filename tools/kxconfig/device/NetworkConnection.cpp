#include "device/NetworkConnection.h"

#include "DeviceNetSdk.h"
#include "core/Errors.h"
#include "core/SdkFailure.h"

namespace kxconfig {

NetworkConnection::NetworkConnection(const DeviceAddress& address, const std::string& user, const std::string& password,
                                     int capTimeoutMs)
    : m_address(address), m_user(user), m_password(password), m_capTimeoutMs(capTimeoutMs) {}

NetworkConnection::~NetworkConnection() { Logout(); }

long NetworkConnection::Login() {
    if (m_login != 0) return m_login;
    m_login =
        SdkLoginNetwork(m_address.host.c_str(), m_address.port, m_user.c_str(), m_password.c_str(), m_capTimeoutMs);
    if (m_login == 0) {
        const int code = SdkGetLastError();
        const std::string reason = Explain(code);
        throw DeviceError(reason.empty() ? "cannot log into " + m_address.url + ": " + SdkErrorText(code) : reason);
    }
    return m_login;
}

void NetworkConnection::Logout() {
    if (m_login != 0) SdkLogout(m_login);
    m_login = 0;
}

void NetworkConnection::SaveState() {}

std::string NetworkConnection::Name() const { return "device at " + m_address.url; }

std::string NetworkConnection::Explain(int sdkError) const {
    const std::string& url = m_address.url;
    switch (sdkError) {
        case SDK_ERR_LOGIN_REFUSED: return "login refused by " + url + " (wrong user name or password)";
        case SDK_ERR_CONNECTION_REFUSED: return "cannot reach " + url + ": connection refused";
        case SDK_ERR_TIMEOUT:
            // Without a cap the time-out is the library's, which differs
            // from call to call.
            if (m_capTimeoutMs > 0) return url + " did not answer within " + std::to_string(m_capTimeoutMs) + " ms";
            return url + " did not answer in time";
        case SDK_ERR_CONNECTION_LOST: return url + " closed the connection before the whole reply came";
        case SDK_ERR_DEVICE_ERROR:
            return url + " answered with an error reply (no such channel, or the request refused)";
        case SDK_ERR_REPLY_TOO_LARGE: return "the reply of " + url + " is larger than the buffer for it";
        case SDK_ERR_BAD_REPLY: return url + " sent a reply that cannot be read";
        default: return "";
    }
}

}  // namespace kxconfig
