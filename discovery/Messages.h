// The WS-Discovery messages this system sends, built as SOAP 1.2 envelopes
// of either version: a client's Probe, a device's ProbeMatch, Hello and Bye.
#ifndef DISCOVERY_MESSAGES_H
#define DISCOVERY_MESSAGES_H

#include <cstdint>
#include <string>
#include <vector>

#include "discovery/Wsd.h"

namespace discovery {

// A type of a Probe or a target: its namespace and local name, whatever
// prefix a message writes for it.
struct QName {
    std::string ns;
    std::string local;
    bool operator==(const QName& other) const { return ns == other.ns && local == other.local; }
};

// dn:NetworkVideoTransmitter, the type of an ONVIF camera, and tds:Device.
QName VideoTransmitterType();
QName DeviceType();

// A target service as it describes itself.
struct Target {
    std::string address;  // the EndpointReference Address, urn:uuid:...
    std::vector<QName> types;
    std::vector<std::string> scopes;
    std::vector<std::string> xaddrs;
    unsigned metadataVersion = 1;
};

// The AppSequence header a device puts on what it sends, so that a client
// can order its messages.
struct Sequence {
    std::uint32_t instanceId = 1;
    std::uint32_t messageNumber = 1;
};

std::string ProbeMessage(WsdVersion version, const std::string& messageId, const std::vector<QName>& types);
std::string ProbeMatchMessage(WsdVersion version, const std::string& messageId, const std::string& relatesTo,
                              const Target& target, const Sequence& sequence);
std::string HelloMessage(WsdVersion version, const std::string& messageId, const Target& target,
                         const Sequence& sequence);
std::string ByeMessage(WsdVersion version, const std::string& messageId, const Target& target,
                       const Sequence& sequence);

}  // namespace discovery

#endif
