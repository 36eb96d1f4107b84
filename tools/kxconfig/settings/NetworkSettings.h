// How a run reaches devices on the network: its time limits and what it
// trusts of a device's TLS certificate. One set for every device of a run.
#ifndef KXCONFIG_NETWORKSETTINGS_H
#define KXCONFIG_NETWORKSETTINGS_H

#include <string>

namespace kxconfig {

struct NetworkSettings {
    int timeoutMs = 0;      // --timeout: the whole run's limit for one device, or 0 for none
    int callTimeoutMs = 0;  // --call-timeout: cap on each call's time-out, or 0 for the library's own
    std::string caFile;     // --cacert: the authorities to trust in place of the system's
    std::string pin;        // --pin: "sha256//BASE64" (several joined by ';'), the keys a device may have
    bool insecure = false;  // --insecure: no check of certificates at all

    bool Given() const { return timeoutMs != 0 || callTimeoutMs != 0 || TlsGiven(); }
    bool TlsGiven() const { return !caFile.empty() || !pin.empty() || insecure; }
};

// Throws UsageError unless `pin` is one or more "sha256//" and the Base64
// of a SHA-256 digest (44 characters), joined by ';'.
void CheckPin(const std::string& pin);

}  // namespace kxconfig

#endif
