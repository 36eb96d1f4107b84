// Where a device on the network is: the URL of --device, read strictly, so
// that nothing in it steers the tool but its host and port.
#ifndef KXCONFIG_DEVICEADDRESS_H
#define KXCONFIG_DEVICEADDRESS_H

#include <string>

namespace kxconfig {

// What a device on the network speaks: the devices' own JSON calls, or
// ONVIF, which cameras of every maker speak.
enum class DeviceProtocol { Json, Onvif };

struct DeviceAddress {
    std::string host;  // a host name, an IPv4 address, or an IPv6 address without its brackets
    int port = 0;      // 1..65535
    bool tls = false;  // https or onvifs
    DeviceProtocol protocol = DeviceProtocol::Json;
    std::string url;  // "SCHEME://HOST:PORT", the scheme in lower case, for messages
};

// "http", "https", "onvif" or "onvifs".
const char* SchemeOf(const DeviceAddress& address);

// Reads "http://HOST:PORT" or "https://HOST:PORT" (a device's JSON calls),
// or "onvif://HOST[:PORT]" or "onvifs://HOST[:PORT]" (ONVIF over HTTP or
// HTTPS, port 80 or 443 when absent), with at most a "/" after the port.
// "HOST:PORT" alone is http. The scheme's letter case does not matter. Throws
// UsageError, saying what is wrong, for another scheme, a user name or password in the URL, a path,
// query or fragment, a host that is not a host name or address, or a port
// that is missing or outside 1..65535. A URL with an "@" is refused without
// being repeated, since it may hold a password.
DeviceAddress ParseDeviceUrl(const std::string& url);

}  // namespace kxconfig

#endif
