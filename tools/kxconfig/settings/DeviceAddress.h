// Where a device on the network is: the URL of --device, read strictly, so
// that nothing in it steers the tool but its host and port.
#ifndef KXCONFIG_DEVICEADDRESS_H
#define KXCONFIG_DEVICEADDRESS_H

#include <string>

namespace kxconfig {

struct DeviceAddress {
    std::string host;    // a host name, an IPv4 address, or an IPv6 address without its brackets
    int port = 0;        // 1..65535
    bool tls = false;    // https or onvifs
    std::string scheme;  // "http", "https", or "onvif" and "onvifs" for an ONVIF device
    std::string url;     // "SCHEME://HOST:PORT", for messages
};

// Reads "http://HOST:PORT" or "https://HOST:PORT" (or an ONVIF device's
// "onvif://HOST:PORT", "onvifs://HOST:PORT"), with at most a "/" after the
// port. The scheme's letter case does not matter. Throws
// UsageError, saying what is wrong, for another scheme, a user name or password in the URL, a path,
// query or fragment, a host that is not a host name or address, or a port
// that is missing or outside 1..65535. A URL with an "@" is refused without
// being repeated, since it may hold a password.
DeviceAddress ParseDeviceUrl(const std::string& url);

}  // namespace kxconfig

#endif
