#include "discovery/ReplyParser.h"

#include "XmlNames.h"
#include "discovery/SoapReading.h"

namespace discovery {

namespace {

std::string EndpointAddress(pugi::xml_node match) {
    for (WsdVersion version : kVersions) {
        const char* uri = NamesOf(version).addressing;
        pugi::xml_node address = onvif::Child(onvif::Child(match, uri, "EndpointReference"), uri, "Address");
        if (address) return onvif::Text(address);
    }
    return std::string();
}

ProbeMatch MatchOf(pugi::xml_node element, const char* discovery, const ReplyLimits& limits) {
    ProbeMatch match;
    match.address = EndpointAddress(element);
    if (match.address.size() > limits.maxText) match.address.clear();
    const auto list = [&](const char* local, std::size_t limit) {
        return Words(onvif::Text(onvif::Child(element, discovery, local)), limit, limits.maxText);
    };
    match.types = list("Types", limits.maxScopes);
    match.scopes = list("Scopes", limits.maxScopes);
    match.xaddrs = list("XAddrs", limits.maxXAddrs);
    return match;
}

}  // namespace

ParsedReply ParseProbeMatches(std::string_view datagram, const std::string& probeId, const ReplyLimits& limits) {
    ParsedReply reply;
    if (datagram.size() > limits.maxBytes) {
        reply.status = ReplyStatus::TooLarge;
        return reply;
    }
    ReadMessage message;
    if (!ReadEnvelope(datagram, message)) return reply;
    if (!onvif::Is(message.operation, message.names->discovery, "ProbeMatches")) {
        reply.status = ReplyStatus::NotProbeMatches;
        return reply;
    }
    if (HeaderText(message, "RelatesTo") != probeId) {
        reply.status = ReplyStatus::OtherProbe;
        return reply;
    }
    reply.status = ReplyStatus::Matches;
    for (pugi::xml_node element : onvif::Children(message.operation, message.names->discovery, "ProbeMatch")) {
        if (reply.matches.size() >= limits.maxMatches) break;
        ProbeMatch match = MatchOf(element, message.names->discovery, limits);
        if (!match.address.empty()) reply.matches.push_back(std::move(match));
    }
    return reply;
}

}  // namespace discovery
