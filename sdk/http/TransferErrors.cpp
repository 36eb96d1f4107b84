#include "TransferErrors.h"

#include "DeviceNetSdk.h"

namespace devicenetsdk {

namespace {

struct TransferErrorRow {
    CURLcode result;
    int error;
};

// clang-format off
const TransferErrorRow kTransferErrors[] = {
    {CURLE_OPERATION_TIMEDOUT,        SDK_ERR_TIMEOUT},
    {CURLE_COULDNT_CONNECT,           SDK_ERR_CONNECTION_REFUSED},
    {CURLE_COULDNT_RESOLVE_HOST,      SDK_ERR_UNRESOLVED},
    // Closed early, a body shorter than its Content-Length, a reset: the
    // reply did not come whole.
    {CURLE_GOT_NOTHING,               SDK_ERR_CONNECTION_LOST},
    {CURLE_PARTIAL_FILE,              SDK_ERR_CONNECTION_LOST},
    {CURLE_RECV_ERROR,                SDK_ERR_CONNECTION_LOST},
    {CURLE_SEND_ERROR,                SDK_ERR_CONNECTION_LOST},
    // Bytes that are no HTTP reply (HTTP/0.9 is refused), a header line
    // past libcurl's own limit (reported as out of memory), a broken chunk.
    {CURLE_UNSUPPORTED_PROTOCOL,      SDK_ERR_BAD_REPLY},
    {CURLE_WEIRD_SERVER_REPLY,        SDK_ERR_BAD_REPLY},
    {CURLE_OUT_OF_MEMORY,             SDK_ERR_BAD_REPLY},
    {CURLE_BAD_CONTENT_ENCODING,      SDK_ERR_BAD_REPLY},
    // A challenge that libcurl cannot answer.
    {CURLE_AUTH_ERROR,                SDK_ERR_LOGIN_REFUSED},
    // TLS: CURLE_SSL_CACERT is the same code as a failed verification,
    // which covers a certificate for another host name as well.
    {CURLE_PEER_FAILED_VERIFICATION,  SDK_ERR_UNTRUSTED_CERTIFICATE},
    {CURLE_SSL_PINNEDPUBKEYNOTMATCH,  SDK_ERR_PIN_MISMATCH},
    {CURLE_SSL_CACERT_BADFILE,        SDK_ERR_INVALID_ARGUMENT},
    {CURLE_SSL_CONNECT_ERROR,         SDK_ERR_TLS},
    {CURLE_SSL_CERTPROBLEM,           SDK_ERR_TLS},
    {CURLE_SSL_CIPHER,                SDK_ERR_TLS},
    {CURLE_SSL_ENGINE_NOTFOUND,       SDK_ERR_TLS},
    {CURLE_SSL_ENGINE_SETFAILED,      SDK_ERR_TLS},
    {CURLE_SSL_ENGINE_INITFAILED,     SDK_ERR_TLS},
    {CURLE_USE_SSL_FAILED,            SDK_ERR_TLS},
    {CURLE_SSL_SHUTDOWN_FAILED,       SDK_ERR_TLS},
    {CURLE_SSL_CRL_BADFILE,           SDK_ERR_TLS},
    {CURLE_SSL_ISSUER_ERROR,          SDK_ERR_TLS},
    {CURLE_SSL_INVALIDCERTSTATUS,     SDK_ERR_TLS},
    {CURLE_SSL_CLIENTCERT,            SDK_ERR_TLS},
};
// clang-format on

}  // namespace

int TransferError(CURLcode result) {
    for (const TransferErrorRow& row : kTransferErrors) {
        if (row.result == result) return row.error;
    }
    return SDK_ERR_CONNECTION_LOST;
}

}  // namespace devicenetsdk
