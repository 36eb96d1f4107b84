// The device's reading of a datagram that came to its discovery port: a
// Probe of either version, and whether a target matches it.
#ifndef DISCOVERY_PROBEPARSER_H
#define DISCOVERY_PROBEPARSER_H

#include <string>
#include <string_view>
#include <vector>

#include "discovery/Messages.h"
#include "discovery/Wsd.h"

namespace discovery {

struct ReceivedProbe {
    WsdVersion version = WsdVersion::April2005;
    std::string messageId;
    std::vector<QName> types;         // none: any type
    std::vector<std::string> scopes;  // none: any scope
    std::string matchBy;              // "" for RFC 3986 prefixes
};

// Reads `datagram` as a Probe. False for anything else, a Probe without a
// MessageID included, or one longer than `maxBytes`.
bool ParseProbe(std::string_view datagram, ReceivedProbe& probe, std::size_t maxBytes = 32768);

// Whether `target` answers `probe`: it has every type the Probe names, and
// every scope of the Probe matches one of its own (by the Probe's rule;
// a rule this system does not know matches nothing).
bool Matches(const ReceivedProbe& probe, const Target& target);

}  // namespace discovery

#endif
