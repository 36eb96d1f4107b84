#include "ScriptedSoapChannel.h"

#include "DeviceNetSdk.h"
#include "DeviceNetSdkOnvif.h"
#include "XmlNames.h"

namespace onvif_test {

namespace {

bool StartsWith(const std::string& text, const char* start) { return text.rfind(start, 0) == 0; }

bool IsWrite(const std::string& operation) {
    return StartsWith(operation, "Set") || StartsWith(operation, "Add") || StartsWith(operation, "Remove");
}

const char* NamespaceOf(onvif::Service service) {
    switch (service) {
        case onvif::Service::Device: return onvif::ns::kDevice;
        case onvif::Service::Media: return onvif::ns::kMedia;
        case onvif::Service::Media2: return onvif::ns::kMedia2;
    }
    return "";
}

// The Body of a SOAP 1.2 or 1.1 envelope.
pugi::xml_node BodyOf(const pugi::xml_document& document) {
    const pugi::xml_node envelope = document.document_element();
    if (onvif::LocalName(envelope.name()) != "Envelope") return pugi::xml_node();
    for (pugi::xml_node child : envelope.children()) {
        if (child.type() == pugi::node_element && onvif::LocalName(child.name()) == "Body") return child;
    }
    return pugi::xml_node();
}

}  // namespace

std::string TokenOfRequest(const std::string& bodyXml) {
    pugi::xml_document request;
    if (!request.load_string(bodyXml.c_str())) return std::string();
    for (pugi::xml_node child : request.document_element().children()) {
        const std::string_view local = onvif::LocalName(child.name());
        if (local == "ConfigurationToken" || local == "ProfileToken") return onvif::Text(child);
    }
    return std::string();
}

void CScriptedSoapChannel::Reply(const std::string& operation, const std::string& envelope, const std::string& token) {
    m_replies[{operation, token}] = envelope;
}

const std::string* CScriptedSoapChannel::EnvelopeFor(const std::string& operation, const std::string& token) const {
    auto found = m_replies.find({operation, token});
    if (found == m_replies.end()) found = m_replies.find({operation, ""});
    if (found != m_replies.end()) return &found->second;
    return !m_all || IsWrite(operation) ? nullptr : &*m_all;
}

int CScriptedSoapChannel::Call(onvif::Service service, const std::string& action, const std::string& bodyXml,
                               Clock::time_point, pugi::xml_document& reply, pugi::xml_node& body) {
    const std::string operation = action.substr(action.rfind('/') + 1);
    m_requests.push_back({service, action, operation, bodyXml});
    const auto failure = m_failures.find(operation);
    if (failure != m_failures.end()) return failure->second;

    std::string written;
    const std::string* envelope = EnvelopeFor(operation, TokenOfRequest(bodyXml));
    if (!envelope) {
        if (!IsWrite(operation)) return SDK_ERR_SOAP_FAULT;
        written = "<Envelope xmlns='http://www.w3.org/2003/05/soap-envelope'><Body><" + operation + "Response xmlns='" +
                  NamespaceOf(service) + "'/></Body></Envelope>";
        envelope = &written;
    }
    if (!reply.load_buffer(envelope->data(), envelope->size())) return SDK_ERR_BAD_REPLY;
    body = BodyOf(reply);
    return body ? SDK_OK : SDK_ERR_BAD_REPLY;
}

std::vector<CScriptedSoapChannel::Request> CScriptedSoapChannel::RequestsOf(const std::string& operation) const {
    std::vector<Request> found;
    for (const Request& request : m_requests) {
        if (request.operation == operation) found.push_back(request);
    }
    return found;
}

}  // namespace onvif_test
