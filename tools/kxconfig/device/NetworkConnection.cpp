#include "device/NetworkConnection.h"

#include "DeviceNetSdk.h"
#include "core/Errors.h"
#include "core/SdkFailure.h"

namespace kxconfig {

namespace {

const char* OrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// What the SDK adds to this thread's last failure, or `otherwise`.
std::string LastDetail(const std::string& otherwise) {
    char detail[256] = "";
    return SdkGetLastErrorDetail(detail, sizeof detail) > 0 ? std::string(detail) : otherwise;
}

}  // namespace

NetworkConnection::NetworkConnection(const DeviceAddress& address, const std::string& user, const std::string& password,
                                     const NetworkSettings& settings)
    : m_address(address), m_user(user), m_password(password), m_settings(settings) {}

NetworkConnection::~NetworkConnection() { Logout(); }

long NetworkConnection::Login() {
    if (m_login != 0) return m_login;
    // The JSON-RPC login would talk past an ONVIF device.
    if (m_address.scheme == "onvif" || m_address.scheme == "onvifs")
        throw DeviceError("cannot log into " + m_address.url + ": this kxconfig has no ONVIF login");
    SdkNetworkOptions options{};
    options.tls = m_address.tls ? 1 : 0;
    options.caFile = OrNull(m_settings.caFile);
    options.pinnedKey = OrNull(m_settings.pin);
    options.insecure = m_settings.insecure ? 1 : 0;
    options.capTimeoutMs = m_settings.callTimeoutMs;
    options.deadlineMs = m_settings.timeoutMs;
    // A garbled reply is reported as one, never read as what the device did.
    options.objectReplies = 1;
    m_started = std::chrono::steady_clock::now();
    m_login = SdkLoginNetworkWith(m_address.host.c_str(), m_address.port, m_user.c_str(), m_password.c_str(), &options);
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

// Which limit ended a call: the run's, the cap on each call, or the
// library's own for that call, which differs from call to call.
std::string NetworkConnection::TimeoutReason() const {
    int limitMs = 0;
    const int limit = SdkGetLastTimeoutLimit(&limitMs);
    const std::string within = m_address.url + " did not answer within " + std::to_string(limitMs) + " ms";
    switch (limit) {
        case SDK_LIMIT_DEADLINE: {
            const auto taken =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_started);
            return within + ", the run's --timeout (the run had taken " + std::to_string(taken.count()) + " ms)";
        }
        case SDK_LIMIT_CAP: return within + ", the --call-timeout";
        case SDK_LIMIT_CALL: return within + ", the library's own time-out for this call";
        default: return m_address.url + " did not answer in time";
    }
}

std::string NetworkConnection::Explain(int sdkError) const {
    const std::string& url = m_address.url;
    switch (sdkError) {
        case SDK_ERR_LOGIN_REFUSED: return "login refused by " + url + " (wrong user name or password)";
        case SDK_ERR_CONNECTION_REFUSED: return "cannot reach " + url + ": connection refused";
        case SDK_ERR_TIMEOUT: return TimeoutReason();
        case SDK_ERR_CONNECTION_LOST: return url + " closed the connection before the whole reply came";
        case SDK_ERR_DEVICE_ERROR:
            return url + " answered with an error reply (no such channel, or the request refused)";
        case SDK_ERR_REPLY_TOO_LARGE: return "the reply of " + url + " is larger than the buffer for it";
        case SDK_ERR_BAD_REPLY: return url + " sent a reply that cannot be read";
        case SDK_ERR_HTTP_STATUS: return url + " answered " + LastDetail("with an HTTP error") + ", not with a reply";
        case SDK_ERR_UNRESOLVED: return "cannot resolve " + m_address.host + " (of " + url + ")";
        case SDK_ERR_CONFLICT: return url + " refused the write: another client changed the channel since it was read";
        case SDK_ERR_UNTRUSTED_CERTIFICATE:
            return "the certificate of " + url +
                   " is not trusted: no authority vouches for it (a self-signed one?). Trust it with --cacert FILE "
                   "(the authority's certificate) or --pin sha256//BASE64 (its public key's digest: openssl "
                   "s_client -connect HOST:PORT </dev/null | openssl x509 -pubkey -noout | openssl pkey -pubin "
                   "-outform der | openssl dgst -sha256 -binary | base64)";
        case SDK_ERR_PIN_MISMATCH:
            return "the public key of " + url + " is not the one --pin names: another device, or someone in between";
        case SDK_ERR_TLS: return "no TLS connection to " + url + " came about (does it serve https on that port?)";
        default: return "";
    }
}

}  // namespace kxconfig
