// Reading a WS-Discovery message that came from the network: the envelope
// parsed with pugixml, its parts found by namespace and local name in
// either version, its lists split. Nothing here trusts the sender.
#ifndef DISCOVERY_SOAPREADING_H
#define DISCOVERY_SOAPREADING_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "discovery/Messages.h"
#include "discovery/Wsd.h"

namespace discovery {

// A message's envelope, header and body, and the version its body speaks.
struct ReadMessage {
    pugi::xml_document doc;
    pugi::xml_node header;
    pugi::xml_node body;
    pugi::xml_node operation;  // the body's first element in a discovery namespace
    const WsdNames* names = nullptr;
};

// Parses `datagram` into `message`. False when it is no XML, no SOAP 1.2
// (or 1.1) envelope with a body, or its body holds no element of either
// discovery namespace.
bool ReadEnvelope(std::string_view datagram, ReadMessage& message);

// The text of the header {addressing}local, in either addressing namespace.
std::string HeaderText(const ReadMessage& message, const char* local);

// The words of a white-space separated list, at most `limit` of them, each
// at most `maxWord` bytes (longer ones are dropped).
std::vector<std::string> Words(const std::string& text, std::size_t limit, std::size_t maxWord);

// The QNames of an xs:list of QNames, their prefixes resolved at `context`;
// an undeclared prefix gives an empty namespace.
std::vector<QName> QNames(pugi::xml_node context, std::size_t limit);

}  // namespace discovery

#endif
