// One operation of the Media service (ver10) or Media2: its request built
// as a small document in the service's namespace, sent through the
// channel, and its response element found in the reply's Body.
#ifndef ONVIF_MEDIACALL_H
#define ONVIF_MEDIACALL_H

#include <string>

#include <pugixml.hpp>

#include "MediaModel.h"
#include "SoapChannel.h"

namespace onvif {

const char* MediaNamespace(MediaVersion version);

class CMediaRequest {
public:
    // <prefix:operation xmlns:prefix="the service's namespace"/>; `prefix`
    // is one that a configuration copied into the request does not declare.
    CMediaRequest(MediaVersion version, const char* operation, const std::string& prefix = "m");

    // A child element of `parent` in the service's namespace.
    pugi::xml_node Add(pugi::xml_node parent, const char* local, const std::string& text = std::string());
    pugi::xml_node Add(const char* local, const std::string& text = std::string()) { return Add(Root(), local, text); }
    pugi::xml_node Root() { return m_document.first_child(); }
    std::string QualifiedName(const char* local) const { return m_prefix + ":" + local; }

    MediaVersion Version() const { return m_version; }
    const std::string& Operation() const { return m_operation; }
    std::string Xml() const;

private:
    MediaVersion m_version;
    std::string m_operation;
    std::string m_prefix;
    pugi::xml_document m_document;
};

struct MediaReply {
    pugi::xml_document document;
    pugi::xml_node response;  // {service}<operation>Response
};

// Sends `request`; SDK_OK with reply.response set, the channel's error, or
// SDK_ERR_BAD_REPLY when the Body holds no response of the operation.
int CallMedia(ISoapChannel& channel, CMediaRequest& request, ISoapChannel::Clock::time_point deadline,
              MediaReply& reply);

}  // namespace onvif

#endif
