// The certificate and key a server presents, read from their PEM files and
// checked to make a usable pair before anything is served.
#ifndef KXCOMMON_TLSFILES_H
#define KXCOMMON_TLSFILES_H

#include <string>

namespace kxcommon {

struct TlsPem {
    std::string cert;
    std::string key;
};

// Throws std::runtime_error ("cannot use the TLS certificate or key: ...").
TlsPem ReadTlsFiles(const std::string& certPath, const std::string& keyPath);

}  // namespace kxcommon

#endif
