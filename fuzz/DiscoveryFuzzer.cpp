// WS-Discovery's reading of what comes off the network: the input is one
// datagram, read as a client reads an answer to its Probe and as a device
// reads a Probe. What the client keeps stays within its limits, one device
// per address however often it answers; a Probe that a device reads, put
// in the device's answer, reads back as that answer.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "FuzzCheck.h"
#include "discovery/Messages.h"
#include "discovery/ProbeParser.h"
#include "discovery/Prober.h"
#include "discovery/ReplyParser.h"

namespace {

const char kProbeId[] = "urn:uuid:0f0e0d0c-0b0a-4908-8706-050403020100";

void CheckReply(const std::string& datagram) {
    const discovery::ReplyLimits limits;
    const discovery::ParsedReply reply = discovery::ParseProbeMatches(datagram, kProbeId, limits);
    FUZZ_CHECK((reply.status == discovery::ReplyStatus::TooLarge) == (datagram.size() > limits.maxBytes),
               "the size cap");
    FUZZ_CHECK(reply.status == discovery::ReplyStatus::Matches || reply.matches.empty(), "matches of no answer");
    FUZZ_CHECK(reply.matches.size() <= limits.maxMatches, "matches past the limit");
    for (const discovery::ProbeMatch& match : reply.matches) {
        FUZZ_CHECK(!match.address.empty() && match.address.size() <= limits.maxText, "an address kept");
        FUZZ_CHECK(match.scopes.size() <= limits.maxScopes && match.types.size() <= limits.maxScopes, "scopes");
        FUZZ_CHECK(match.xaddrs.size() <= limits.maxXAddrs, "XAddrs past the limit");
        for (const std::string& xaddr : match.xaddrs) FUZZ_CHECK(xaddr.size() <= limits.maxText, "a long XAddr");
    }
    // The same answer twice adds no device.
    discovery::ProbeSettings settings;
    discovery::ProbeResult result;
    discovery::Collect(reply.matches, "198.18.0.1", settings, result);
    const std::size_t once = result.devices.size();
    discovery::Collect(reply.matches, "198.18.0.2", settings, result);
    FUZZ_CHECK(result.devices.size() == once, "a device listed twice");
    std::set<std::string> endpoints;
    for (const discovery::FoundDevice& device : result.devices) {
        FUZZ_CHECK(endpoints.insert(device.endpoint).second, "two devices of one address");
        FUZZ_CHECK(device.xaddrs.size() <= limits.maxXAddrs, "merged XAddrs past the limit");
    }
}

void CheckProbe(const std::string& datagram) {
    discovery::ReceivedProbe probe;
    if (!discovery::ParseProbe(datagram, probe)) return;
    FUZZ_CHECK(!probe.messageId.empty(), "a Probe without its MessageID");
    discovery::Target target;
    target.address = "urn:uuid:00000000-0000-4000-8000-000000000001";
    target.types = {discovery::VideoTransmitterType()};
    target.xaddrs = {"http://198.18.0.1/onvif/device_service"};
    discovery::Matches(probe, target);
    const std::string answer =
        discovery::ProbeMatchMessage(probe.version, kProbeId, probe.messageId, target, discovery::Sequence());
    const discovery::ParsedReply reply = discovery::ParseProbeMatches(answer, probe.messageId);
    FUZZ_CHECK(reply.status == discovery::ReplyStatus::Matches && reply.matches.size() == 1,
               "the answer to " + probe.messageId + " does not read back");
    FUZZ_CHECK(reply.matches[0].address == target.address, "the answer's address");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string datagram(reinterpret_cast<const char*>(data), size);
    CheckReply(datagram);
    CheckProbe(datagram);
    return 0;
}
