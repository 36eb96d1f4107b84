// A client's discovery: the Probe sent to the group on each interface (or
// to one host), repeated as SOAP-over-UDP says, and the devices that
// answered it within the wait, each once.
#ifndef DISCOVERY_PROBER_H
#define DISCOVERY_PROBER_H

#include <cstddef>
#include <string>
#include <vector>

#include "discovery/ReplyParser.h"

namespace discovery {

struct ProbeSettings {
    int waitMs = 3000;          // from the first Probe to the end of collecting
    std::string interfaceName;  // "" for every interface that takes multicast
    std::string host;           // one host to probe by unicast in place of the group, or ""
    int port = 3702;            // the host's discovery port
    bool anyType = false;       // no type in the Probe: every target answers
    std::size_t maxDevices = 256;
    ReplyLimits limits;
};

// One device, however many of its answers came.
struct FoundDevice {
    std::string endpoint;                // its EndpointReference Address
    std::vector<std::string> types;      // of its first answer
    std::vector<std::string> scopes;     // of its first answer
    std::vector<std::string> xaddrs;     // of all its answers, each once
    std::vector<std::string> addresses;  // where its answers came from, each once
};

struct ProbeResult {
    std::vector<FoundDevice> devices;   // in the order they first answered
    std::size_t ignored = 0;            // datagrams that were no answer to this Probe
    bool full = false;                  // more devices answered than maxDevices
    std::vector<std::string> warnings;  // an interface that could not be probed, say
};

// Probes and collects until the wait ends. Throws std::runtime_error when
// nothing can be probed: an unknown interface, no interface, a host that
// does not resolve, no socket.
ProbeResult Probe(const ProbeSettings& settings);

// Adds one answer's matches to `result`: a device already there (by its
// address) gains the XAddrs and source address it lacked, within the limits.
void Collect(const std::vector<ProbeMatch>& matches, const std::string& from, const ProbeSettings& settings,
             ProbeResult& result);

}  // namespace discovery

#endif
