// The names and numbers of WS-Discovery as ONVIF devices speak it: the two
// versions of the protocol (2005/04, which ONVIF names, and 1.1), each with
// its own WS-Addressing, and the multicast group and port.
#ifndef DISCOVERY_WSD_H
#define DISCOVERY_WSD_H

#include <string>

namespace discovery {

enum class WsdVersion { April2005, Oasis11 };

// What differs between the two versions, one row each.
struct WsdNames {
    WsdVersion version;
    const char* discovery;    // the discovery namespace; its actions are this + "/Probe", ...
    const char* addressing;   // the WS-Addressing namespace it goes with
    const char* multicastTo;  // the To of a multicast message
    const char* anonymous;    // the To of a reply to an anonymous ReplyTo
};

inline constexpr WsdVersion kVersions[] = {WsdVersion::April2005, WsdVersion::Oasis11};

const WsdNames& NamesOf(WsdVersion version);
// The row whose discovery namespace is `uri`, or nullptr.
const WsdNames* VersionOfNamespace(const std::string& uri);

namespace ns {
inline constexpr const char* kSoap12 = "http://www.w3.org/2003/05/soap-envelope";
inline constexpr const char* kSoap11 = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr const char* kNetwork = "http://www.onvif.org/ver10/network/wsdl";  // dn:NetworkVideoTransmitter
inline constexpr const char* kDevice = "http://www.onvif.org/ver10/device/wsdl";    // tds:Device
}  // namespace ns

inline constexpr const char* kGroup4 = "239.255.255.250";
inline constexpr const char* kGroup6 = "ff02::c";
inline constexpr int kPort = 3702;

// SOAP-over-UDP's retransmission: a multicast message goes out this many
// more times, a unicast one this many, the first wait drawn between the two
// delays and doubled each time up to the upper one.
inline constexpr int kMulticastRepeat = 2;
inline constexpr int kUnicastRepeat = 1;
inline constexpr int kMinDelayMs = 50;
inline constexpr int kMaxDelayMs = 250;
inline constexpr int kUpperDelayMs = 500;
// A device answers a multicast Probe after a random wait up to this, so
// that the answers of many devices do not come at once.
inline constexpr int kAppMaxDelayMs = 500;

}  // namespace discovery

#endif
