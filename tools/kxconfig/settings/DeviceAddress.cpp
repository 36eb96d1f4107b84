#include "settings/DeviceAddress.h"

#include <algorithm>
#include <cctype>

#include "core/Errors.h"

namespace kxconfig {

namespace {

bool IsDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// Host names and IPv4 addresses: dot-separated labels of letters, digits
// and inner hyphens.
bool IsHostName(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    std::size_t start = 0;
    while (start <= host.size()) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string label = host.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        for (char c : label) {
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
        }
        start = dot + 1;
    }
    return true;
}

// The inside of "[...]": hex digits and colons, with a dotted IPv4 tail.
// Zone identifiers ("%eth0") name an interface of this machine and are
// refused with everything else.
bool IsIpv6(const std::string& host) {
    if (host.size() < 2 || host.find(':') == std::string::npos) return false;
    for (char c : host) {
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    }
    return true;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

DeviceAddress ParseDeviceUrl(const std::string& url) {
    // Not echoed: what comes before an @ may be a password.
    if (url.find('@') != std::string::npos) {
        throw UsageError(
            "--device: the URL may not hold a user or password; the user goes in --user, the password "
            "in KXCONFIG_PASSWORD or --password-file");
    }
    const std::string bad = "--device " + url + ": ";
    // Without a scheme, HOST:PORT is an http URL.
    const std::size_t schemeEnd = url.find("://");
    const std::string scheme = schemeEnd == std::string::npos ? "http" : Lower(url.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https" && scheme != "onvif" && scheme != "onvifs")
        throw UsageError(bad + "not an http or https URL (http://HOST:PORT), nor an onvif one (onvif://HOST:PORT)");
    std::string rest = schemeEnd == std::string::npos ? url : url.substr(schemeEnd + 3);
    if (!rest.empty() && rest.back() == '/') rest.pop_back();
    if (rest.find_first_of("/?#") != std::string::npos) {
        throw UsageError(bad + "nothing may follow the port (http://HOST:PORT)");
    }
    DeviceAddress address;
    address.tls = scheme == "https" || scheme == "onvifs";
    address.scheme = scheme;
    std::string port;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string::npos) throw UsageError(bad + "the IPv6 address has no closing ]");
        address.host = rest.substr(1, close - 1);
        if (!IsIpv6(address.host)) throw UsageError(bad + "not an IPv6 address: " + address.host);
        if (close + 1 >= rest.size()) throw UsageError(bad + "no port (http://HOST:PORT)");
        if (rest[close + 1] != ':') throw UsageError(bad + "a port must follow the ]");
        port = rest.substr(close + 2);
    } else {
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string::npos) throw UsageError(bad + "no port (http://HOST:PORT)");
        address.host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
        if (!IsHostName(address.host)) throw UsageError(bad + "not a host name or address: " + address.host);
    }
    // Digits only, and few enough that the number cannot overflow.
    if (!IsDigits(port) || port.size() > 5 || std::stoi(port) < 1 || std::stoi(port) > 65535) {
        throw UsageError(bad + "the port must be a number from 1 to 65535");
    }
    address.port = std::stoi(port);
    const bool brackets = address.host.find(':') != std::string::npos;
    address.url =
        scheme + "://" + (brackets ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
    return address;
}

}  // namespace kxconfig
