#include "OnvifSoap.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "XmlNames.h"

namespace kxdevice {

namespace {

// The prefixes the replies use, declared once on the envelope.
const char* const kDeclarations[][2] = {
    {"xmlns:env", onvif::ns::kSoap},  {"xmlns:tt", onvif::ns::kSchema},  {"xmlns:tds", onvif::ns::kDevice},
    {"xmlns:trt", onvif::ns::kMedia}, {"xmlns:tr2", onvif::ns::kMedia2}, {"xmlns:ter", onvif::ns::kError},
};

pugi::xml_node NewEnvelope(pugi::xml_document& document) {
    pugi::xml_node envelope = document.append_child("env:Envelope");
    for (const auto& declaration : kDeclarations) envelope.append_attribute(declaration[0]) = declaration[1];
    return envelope;
}

std::string Written(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "", pugi::format_raw);
    return out.str();
}

SoapFault Fault(bool sender, std::vector<std::string> subcodes, const std::string& reason) {
    SoapFault fault;
    fault.sender = sender;
    fault.subcodes = std::move(subcodes);
    fault.reason = reason;
    return fault;
}

}  // namespace

SoapFault InvalidArg(const std::string& reason, const char* subcode) {
    std::vector<std::string> subcodes{"ter:InvalidArgVal"};
    if (subcode != nullptr) subcodes.emplace_back(subcode);
    return Fault(true, subcodes, reason);
}
SoapFault ConfigModify(const std::string& reason) { return InvalidArg(reason, "ter:ConfigModify"); }
SoapFault NotAuthorized(const std::string& reason) { return Fault(true, {"ter:NotAuthorized"}, reason); }
SoapFault ActionNotSupported(const std::string& reason) { return Fault(false, {"ter:ActionNotSupported"}, reason); }
SoapFault DeviceFailed(const std::string& reason) { return Fault(false, {"ter:Action"}, reason); }

bool ReadEnvelope(const std::string& text, SoapRequest& request, std::string& reason) {
    // No DOCTYPE and no entities beyond XML's own: pugixml expands nothing else.
    const pugi::xml_parse_result parsed =
        request.document.load_buffer(text.data(), text.size(), pugi::parse_default & ~pugi::parse_doctype);
    if (!parsed) {
        reason = std::string("not XML: ") + parsed.description();
        return false;
    }
    const pugi::xml_node envelope = request.document.document_element();
    if (!onvif::Is(envelope, onvif::ns::kSoap, "Envelope")) {
        reason = "not a SOAP 1.2 envelope";
        return false;
    }
    request.header = onvif::Child(envelope, onvif::ns::kSoap, "Header");
    const pugi::xml_node body = onvif::Child(envelope, onvif::ns::kSoap, "Body");
    for (pugi::xml_node child : body.children()) {
        if (child.type() == pugi::node_element) {
            request.operation = child;
            return true;
        }
    }
    reason = "the envelope's body holds no operation";
    return false;
}

SoapReply::SoapReply() { m_body = NewEnvelope(m_document).append_child("env:Body"); }

std::string SoapReply::Text() const { return Written(m_document); }

std::string FaultEnvelope(const SoapFault& fault) {
    pugi::xml_document document;
    pugi::xml_node body = NewEnvelope(document).append_child("env:Body");
    pugi::xml_node soapFault = body.append_child("env:Fault");
    pugi::xml_node code = soapFault.append_child("env:Code");
    Add(code, "env:Value", fault.sender ? "env:Sender" : "env:Receiver");
    pugi::xml_node parent = code;
    for (const std::string& subcode : fault.subcodes) {
        parent = parent.append_child("env:Subcode");
        Add(parent, "env:Value", subcode);
    }
    pugi::xml_node text = Add(soapFault.append_child("env:Reason"), "env:Text", fault.reason);
    text.append_attribute("xml:lang") = "en";
    return Written(document);
}

pugi::xml_node Add(pugi::xml_node parent, const char* name, const std::string& text) {
    pugi::xml_node child = parent.append_child(name);
    if (!text.empty()) child.text().set(text.c_str());
    return child;
}

pugi::xml_node Add(pugi::xml_node parent, const char* name, int number) {
    return Add(parent, name, std::to_string(number));
}

int NumberOf(pugi::xml_node element, const char* what, long low, long high) {
    return NumberOfText(onvif::Text(element), what, low, high);
}

int NumberOfText(const std::string& text, const char* what, long low, long high) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0' || !std::isfinite(value) || value < static_cast<double>(low) ||
        value > static_cast<double>(high))
        throw SoapError(InvalidArg(std::string(what) + " is not a number from " + std::to_string(low) + " to " +
                                   std::to_string(high) + ": '" + text.substr(0, 40) + "'"));
    return static_cast<int>(std::lround(value));
}

}  // namespace kxdevice
