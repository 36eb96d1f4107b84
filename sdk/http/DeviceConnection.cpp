#include "DeviceConnection.h"

#include <cctype>
#include <chrono>
#include <mutex>

#if defined(__linux__)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif
#if defined(_WIN32)
#include <winsock2.h>
#else
#include <unistd.h>
#endif

#include "DeviceNetSdk.h"
#include "TransferErrors.h"
#include "DeviceNetSdkEndpoint.h"

namespace devicenetsdk {

namespace {

// libcurl's global set-up is not safe to race with the first handle.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string OriginOf(const DeviceAddress& address) {
    const bool ipv6 = address.host.find(':') != std::string::npos && address.host.front() != '[';
    const std::string host = ipv6 ? "[" + address.host + "]" : address.host;
    return std::string(address.tls ? "https" : "http") + "://" + host + ":" + std::to_string(address.port);
}

// What the callbacks of one exchange share.
struct Receiving {
    curl_socket_t socket = CURL_SOCKET_BAD;
    std::string* body = nullptr;
    std::size_t maxBody = 0;
    std::size_t maxHeaders = 0;
    std::size_t headerBytes = 0;
    bool bodyTooLarge = false;
    bool headersTooLarge = false;
    std::string statusLine;        // the last response's, without its line end
    bool digestChallenge = false;  // the last response asks for HTTP Digest
};

// Whether a header line is "WWW-Authenticate: Digest ...", in any case.
bool IsDigestChallenge(const char* data, std::size_t bytes) {
    std::string line(data, bytes);
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return line.rfind("www-authenticate:", 0) == 0 && line.find("digest") != std::string::npos;
}

// Acknowledges what came at once. A device that writes its headers and its
// body apart, with Nagle's algorithm on, holds the body back until the
// headers are acknowledged; on a kept connection the acknowledgement would
// wait for the delayed-ACK timer (40 ms on Linux) on every call.
void AcknowledgeNow(curl_socket_t socket) {
#if defined(__linux__) && defined(TCP_QUICKACK)
    if (socket == CURL_SOCKET_BAD) return;
    const int on = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
    (void)socket;
#endif
}

// Returning less than it was given ends the transfer at once, so neither
// an endless header block nor an endless body is ever held.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    Receiving& receiving = *static_cast<Receiving*>(user);
    const std::size_t bytes = size * count;
    if (bytes > receiving.maxHeaders - receiving.headerBytes) {
        receiving.headersTooLarge = true;
        return 0;
    }
    receiving.headerBytes += bytes;
    // A status line starts a response (a digest challenge, then the
    // answer): only the last one's body is the reply.
    if (bytes >= 5 && std::string(data, 5) == "HTTP/") {
        receiving.body->clear();
        receiving.digestChallenge = false;
        receiving.statusLine.assign(data, bytes);
        while (!receiving.statusLine.empty() &&
               (receiving.statusLine.back() == '\n' || receiving.statusLine.back() == '\r'))
            receiving.statusLine.pop_back();
    }
    if (IsDigestChallenge(data, bytes)) receiving.digestChallenge = true;
    // The blank line ends the headers: the body comes next.
    if (bytes == 2 && data[0] == '\r') AcknowledgeNow(receiving.socket);
    return bytes;
}

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    Receiving& receiving = *static_cast<Receiving*>(user);
    const std::size_t bytes = size * count;
    if (bytes > receiving.maxBody - receiving.body->size()) {
        receiving.bodyTooLarge = true;
        return 0;
    }
    receiving.body->append(data, bytes);
    return bytes;
}

// The handle's socket, known from its creation to its closing (libcurl
// tells the socket of a transfer in progress only after the transfer).
int OnSocketOpened(void* user, curl_socket_t socket, curlsocktype purpose) {
    if (purpose == CURLSOCKTYPE_IPCXN) *static_cast<curl_socket_t*>(user) = socket;
    return CURL_SOCKOPT_OK;
}

int OnSocketClosing(void* user, curl_socket_t socket) {
    curl_socket_t& known = *static_cast<curl_socket_t*>(user);
    if (known == socket) known = CURL_SOCKET_BAD;
#if defined(_WIN32)
    return closesocket(socket);
#else
    return close(socket);
#endif
}

// How the device's certificate is checked. A pin names the device's key
// itself: with one, no authority needs to vouch for the certificate, and
// the host name it carries does not matter (devices reached by address
// rarely carry theirs).
void SetTls(CURL* curl, const DeviceAddress& address) {
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    const bool pinned = !address.pinnedKey.empty();
    const bool verify = !pinned && !address.insecure;
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, verify ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, verify ? 2L : 0L);
    if (!address.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, address.caFile.c_str());
    if (pinned) curl_easy_setopt(curl, CURLOPT_PINNEDPUBLICKEY, address.pinnedKey.c_str());
}

// Digest alone: libcurl then answers a challenge with the first Digest
// header of the 401 (the device offers SHA-256 first) and keeps its nonce
// for the next calls, counting nc up. CURLAUTH_ANY would first send each
// request without credentials. Until it has a nonce, libcurl sends a POST
// with an empty body, for the challenge.
void SetDigest(CURL* curl, const std::string& user, const std::string& password) {
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_DIGEST));
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
}

void SetUp(CURL* curl, const DeviceAddress& address, curl_socket_t* socket) {
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // The device is reached straight, whatever proxy the environment names.
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    // Calls run on any thread of the program: no signals for time-outs.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_MAXCONNECTS, 1L);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, OnSocketOpened);
    curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, socket);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, OnSocketClosing);
    curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, socket);
    if (address.tls) SetTls(curl, address);
}

// The request's own headers; "Expect:" keeps libcurl from waiting for a
// 100 Continue before a larger body.
curl_slist* RequestHeaders(const PostRequest& request) {
    curl_slist* headers = curl_slist_append(nullptr, ("Content-Type: " + request.contentType).c_str());
    for (const std::string& header : request.headers) headers = curl_slist_append(headers, header.c_str());
    return curl_slist_append(headers, "Expect:");
}

int StatusError(long status) {
    if (status == 200) return SDK_OK;
    return status == 401 ? SDK_ERR_LOGIN_REFUSED : SDK_ERR_HTTP_STATUS;
}

}  // namespace

CDeviceConnection::CDeviceConnection(const DeviceAddress& address, const std::string& user, const std::string& password,
                                     HttpAuth auth) {
    InitCurlOnce();
    m_host = address.host;
    m_origin = OriginOf(address);
    m_curl = curl_easy_init();
    if (m_curl == nullptr) return;
    SetUp(m_curl, address, &m_socket);
    m_digestOn = auth == HttpAuth::Digest;
    if (m_digestOn) {
        SetDigest(m_curl, user, password);
    } else {
        m_laterUser = user;
        m_laterPassword = password;
    }
}

CDeviceConnection::~CDeviceConnection() {
    if (m_curl != nullptr) curl_easy_cleanup(m_curl);
}

int CDeviceConnection::Post(const PostRequest& request, const std::string& body, const PostLimits& limits,
                            std::string& reply) {
    reply.clear();
    if (m_curl == nullptr) return SDK_ERR_NOT_SUPPORTED;
    if (limits.timeoutMs <= 0) return SDK_ERR_TIMEOUT;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.timeoutMs);
    int error = Perform(request, body, limits, limits.timeoutMs, reply);
    if (error == SDK_ERR_LOGIN_REFUSED && m_challenged && !m_digestOn) {
        // The device asks for credentials: digest from now on.
        m_digestOn = true;
        SetDigest(m_curl, m_laterUser, m_laterPassword);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        error =
            left.count() > 0 ? Perform(request, body, limits, static_cast<int>(left.count()), reply) : SDK_ERR_TIMEOUT;
    }
    const bool keep = request.keepErrorBody && (error == SDK_ERR_HTTP_STATUS || error == SDK_ERR_LOGIN_REFUSED);
    if (error != SDK_OK && !keep) reply.clear();
    return error;
}

int CDeviceConnection::Perform(const PostRequest& request, const std::string& body, const PostLimits& limits,
                               int timeoutMs, std::string& reply) {
    reply.clear();
    Receiving receiving;
    receiving.socket = m_socket;
    receiving.body = &reply;
    receiving.maxBody = limits.maxBody;
    receiving.maxHeaders = limits.maxHeaders;
    curl_slist* headers = RequestHeaders(request);
    curl_easy_setopt(m_curl, CURLOPT_URL, (m_origin + request.path).c_str());
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(m_curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeoutMs));
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, &receiving);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &receiving);
    const CURLcode result = curl_easy_perform(m_curl);
    long status = 0;
    curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
    // Nothing of this call stays pointed at by the handle.
    curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, nullptr);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, nullptr);
    curl_slist_free_all(headers);
    m_challenged = receiving.digestChallenge;

    int error = SDK_OK;
    if (receiving.bodyTooLarge) {
        error = SDK_ERR_REPLY_TOO_LARGE;
    } else if (receiving.headersTooLarge) {
        error = SDK_ERR_BAD_REPLY;
    } else if (result != CURLE_OK) {
        error = TransferError(result);
        if (error == SDK_ERR_UNRESOLVED) RecordErrorDetail(m_host);
    } else {
        error = StatusError(status);
        if (error == SDK_ERR_HTTP_STATUS) RecordErrorDetail(receiving.statusLine);
    }
    return error;
}

}  // namespace devicenetsdk
