// The client's reading of one datagram that came back to its Probe: the
// ProbeMatches of either version, checked against the Probe's MessageID
// and held within limits, whatever the sender wrote.
#ifndef DISCOVERY_REPLYPARSER_H
#define DISCOVERY_REPLYPARSER_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace discovery {

struct ReplyLimits {
    std::size_t maxBytes = 32768;  // a longer datagram is not read at all
    std::size_t maxMatches = 16;   // ProbeMatch elements read of one datagram
    std::size_t maxScopes = 32;    // per device
    std::size_t maxXAddrs = 8;     // per device
    std::size_t maxText = 1024;    // one scope, XAddr, type or address
};

// One device as a ProbeMatch describes it.
struct ProbeMatch {
    std::string address;  // EndpointReference Address
    std::vector<std::string> types;
    std::vector<std::string> scopes;
    std::vector<std::string> xaddrs;
};

enum class ReplyStatus {
    Matches,          // `matches` holds what the datagram described
    TooLarge,         // longer than maxBytes
    NotDiscovery,     // no XML, no envelope, or no discovery message
    NotProbeMatches,  // another discovery message (a Hello, a Probe)
    OtherProbe,       // RelatesTo names another Probe
};

struct ParsedReply {
    ReplyStatus status = ReplyStatus::NotDiscovery;
    std::vector<ProbeMatch> matches;  // without those that lack an address
};

// Reads `datagram` as the answer to the Probe whose MessageID is `probeId`.
ParsedReply ParseProbeMatches(std::string_view datagram, const std::string& probeId,
                              const ReplyLimits& limits = ReplyLimits());

}  // namespace discovery

#endif
