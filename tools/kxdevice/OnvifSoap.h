// SOAP 1.2 envelopes of the ONVIF face: a request read with pugixml,
// namespace-aware (any prefix or a default namespace), a reply built as a
// document, and the faults in ONVIF's Code/Subcode shape.
#ifndef KXDEVICE_ONVIFSOAP_H
#define KXDEVICE_ONVIFSOAP_H

#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>

namespace kxdevice {

// A fault: env:Sender (the request was wrong, HTTP 400) or env:Receiver
// (the device failed, HTTP 500), its ter: subcodes from the outermost in,
// and the reason in words.
struct SoapFault {
    bool sender = true;
    std::vector<std::string> subcodes;  // "ter:InvalidArgVal", "ter:ConfigModify"
    std::string reason;
};

// Thrown by an operation that ends in a fault.
struct SoapError : std::runtime_error {
    explicit SoapError(SoapFault f) : std::runtime_error(f.reason), fault(std::move(f)) {}
    SoapFault fault;
};

SoapFault InvalidArg(const std::string& reason,
                     const char* subcode = nullptr);      // env:Sender ter:InvalidArgVal [subcode]
SoapFault ConfigModify(const std::string& reason);        // ... ter:ConfigModify
SoapFault NotAuthorized(const std::string& reason);       // env:Sender ter:NotAuthorized
SoapFault ActionNotSupported(const std::string& reason);  // env:Receiver ter:ActionNotSupported
SoapFault DeviceFailed(const std::string& reason);        // env:Receiver ter:Action

struct SoapRequest {
    pugi::xml_document document;
    pugi::xml_node header;     // env:Header, or empty
    pugi::xml_node operation;  // the first element in env:Body
};

// Reads a SOAP 1.2 envelope; false with the reason for anything else.
bool ReadEnvelope(const std::string& text, SoapRequest& request, std::string& reason);

// A reply: the envelope with the namespaces of the ONVIF services declared
// on it (env, tt, tds, trt, tr2, ter), and its body to add to.
class SoapReply {
public:
    SoapReply();
    pugi::xml_node Body() const { return m_body; }
    std::string Text() const;

private:
    pugi::xml_document m_document;
    pugi::xml_node m_body;
};

// The whole envelope of a fault.
std::string FaultEnvelope(const SoapFault& fault);

// Appends <name>text</name> and returns it.
pugi::xml_node Add(pugi::xml_node parent, const char* name, const std::string& text = std::string());
pugi::xml_node Add(pugi::xml_node parent, const char* name, int number);
// An element's text as a number in [low, high], rounded to a whole one (ONVIF
// writes some as floats: 25.0); throws a ter:InvalidArgVal fault otherwise.
int NumberOf(pugi::xml_node element, const char* what, long low = -2147483647L, long high = 2147483647L);
int NumberOfText(const std::string& text, const char* what, long low = -2147483647L, long high = 2147483647L);

}  // namespace kxdevice

#endif
