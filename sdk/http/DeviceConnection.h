// The HTTP side of a network login: one libcurl easy handle, kept for the
// whole login, that POSTs to the device (the SDK's /jsonrpc, an ONVIF
// device's services) with HTTP Digest credentials. The handle keeps the connection open between calls (and opens
// a new one when the device closed it) and keeps the digest nonce, so that a
// call after the first costs one exchange until the device calls the nonce
// stale.
#ifndef DEVICENETSDK_DEVICECONNECTION_H
#define DEVICENETSDK_DEVICECONNECTION_H

#include <cstddef>
#include <string>
#include <vector>

#include <curl/curl.h>

namespace devicenetsdk {

// Where the device is and how its certificate is checked.
struct DeviceAddress {
    std::string host;
    int port = 0;
    bool tls = false;
    std::string caFile;     // "" for the system's authorities
    std::string pinnedKey;  // "" for none; else checked by IsPinList
    bool insecure = false;
};

// Where one POST goes and what it says of its body.
struct PostRequest {
    std::string path;                  // "/jsonrpc"
    std::string contentType;           // the Content-Type header's value
    std::vector<std::string> headers;  // more header lines, "Name: value"
    // A status other than 200 leaves the reply's body in `reply` (a SOAP
    // fault comes with 400 or 500); the error is the status's all the same.
    bool keepErrorBody = false;
};

// What one POST may take.
struct PostLimits {
    int timeoutMs = 0;           // the whole exchange, connecting included
    std::size_t maxBody = 0;     // a larger reply body ends the exchange
    std::size_t maxHeaders = 0;  // all header bytes of the exchange's responses
};

// When the connection sends HTTP Digest credentials.
enum class HttpAuth {
    Digest,             // from the first request (a device that always asks)
    DigestOnChallenge,  // once the device answers a request with 401, which is then sent again
};

class CDeviceConnection {
public:
    // The password goes to libcurl alone, which needs it for every digest
    // answer (kept here until then with DigestOnChallenge). Connects to
    // nothing yet.
    CDeviceConnection(const DeviceAddress& address, const std::string& user, const std::string& password,
                      HttpAuth auth = HttpAuth::Digest);
    ~CDeviceConnection();
    CDeviceConnection(const CDeviceConnection&) = delete;
    CDeviceConnection& operator=(const CDeviceConnection&) = delete;

    // POSTs `body` and returns SDK_OK with the reply body of a 200, or an
    // SDK error code; `reply` is empty on failure unless the request keeps
    // error bodies. Not for two threads at once.
    int Post(const PostRequest& request, const std::string& body, const PostLimits& limits, std::string& reply);

private:
    // One exchange within `timeoutMs`.
    int Perform(const PostRequest& request, const std::string& body, const PostLimits& limits, int timeoutMs,
                std::string& reply);

    std::string m_host;                        // for the message of a name that does not resolve
    std::string m_origin;                      // "http://host:port", before each request's path
    CURL* m_curl;                              // null when libcurl could not make a handle
    curl_socket_t m_socket = CURL_SOCKET_BAD;  // the connection's, while it is open
    bool m_digestOn = false;                   // credentials go with each request
    bool m_challenged = false;                 // the last response asked for HTTP Digest
    std::string m_laterUser;                   // DigestOnChallenge, until the device asks
    std::string m_laterPassword;
};

}  // namespace devicenetsdk

#endif
