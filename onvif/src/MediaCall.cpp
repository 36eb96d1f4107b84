#include "MediaCall.h"

#include <sstream>

#include "DeviceNetSdk.h"
#include "XmlNames.h"

namespace onvif {

const char* MediaNamespace(MediaVersion version) { return version == MediaVersion::Ver10 ? ns::kMedia : ns::kMedia2; }

CMediaRequest::CMediaRequest(MediaVersion version, const char* operation, const std::string& prefix)
    : m_version(version), m_operation(operation), m_prefix(prefix) {
    pugi::xml_node root = m_document.append_child(QualifiedName(operation).c_str());
    root.append_attribute(("xmlns:" + m_prefix).c_str()) = MediaNamespace(version);
}

pugi::xml_node CMediaRequest::Add(pugi::xml_node parent, const char* local, const std::string& text) {
    pugi::xml_node child = parent.append_child(QualifiedName(local).c_str());
    if (!text.empty()) child.text().set(text.c_str());
    return child;
}

std::string CMediaRequest::Xml() const {
    std::ostringstream out;
    m_document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

int CallMedia(ISoapChannel& channel, CMediaRequest& request, ISoapChannel::Clock::time_point deadline,
              MediaReply& reply) {
    const char* service = MediaNamespace(request.Version());
    const std::string action = std::string(service) + "/" + request.Operation();
    pugi::xml_node body;
    const Service to = request.Version() == MediaVersion::Ver10 ? Service::Media : Service::Media2;
    const int result = channel.Call(to, action, request.Xml(), deadline, reply.document, body);
    if (result != SDK_OK) return result;
    const std::string response = request.Operation() + "Response";
    reply.response = Child(body, service, response.c_str());
    return reply.response ? SDK_OK : SDK_ERR_BAD_REPLY;
}

}  // namespace onvif
