#include "common/TlsFiles.h"

#include <stdexcept>

#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include "common/Files.h"

namespace kxcommon {

namespace {

const std::size_t kMaxPemBytes = 1 << 20;

std::runtime_error Unusable(const std::string& reason) {
    return std::runtime_error("cannot use the TLS certificate or key: " + reason);
}

std::string ReadPem(const std::string& path) {
    std::string text;
    std::string reason;
    if (!ReadRegularFile(path, kMaxPemBytes, text, reason)) throw Unusable(path + ": " + reason);
    return text;
}

}  // namespace

TlsPem ReadTlsFiles(const std::string& certPath, const std::string& keyPath) {
    TlsPem pem{ReadPem(certPath), ReadPem(keyPath)};
    gnutls_certificate_credentials_t credentials = nullptr;
    if (gnutls_certificate_allocate_credentials(&credentials) != GNUTLS_E_SUCCESS) throw Unusable("no memory");
    gnutls_datum_t cert{reinterpret_cast<unsigned char*>(&pem.cert[0]), static_cast<unsigned int>(pem.cert.size())};
    gnutls_datum_t key{reinterpret_cast<unsigned char*>(&pem.key[0]), static_cast<unsigned int>(pem.key.size())};
    const int loaded = gnutls_certificate_set_x509_key_mem(credentials, &cert, &key, GNUTLS_X509_FMT_PEM);
    gnutls_certificate_free_credentials(credentials);
    if (loaded < 0) throw Unusable(gnutls_strerror(loaded));
    return pem;
}

}  // namespace kxcommon
