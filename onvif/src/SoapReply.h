// Reading a device's SOAP reply: the envelope (SOAP 1.2, or 1.1 from old
// devices), its Body, and a fault's codes and reason.
#ifndef ONVIF_SOAPREPLY_H
#define ONVIF_SOAPREPLY_H

#include <string>

#include <pugixml.hpp>

namespace onvif {

// What a reply said.
struct SoapReply {
    int error = 0;         // SDK_OK, SDK_ERR_BAD_REPLY, SDK_ERR_SOAP_FAULT or SDK_ERR_LOGIN_REFUSED
    pugi::xml_node body;   // the envelope's Body, when error is SDK_OK
    std::string fault;     // "Code/Subcode: Reason" of a fault, codes by local name
    bool expired = false;  // the fault says the security token is too old (wsse:MessageExpired)
};

// Parses `text` into `document`. A fault whose codes name ter:NotAuthorized
// or a WS-Security failure (resolved by namespace, whatever the prefix) is
// SDK_ERR_LOGIN_REFUSED; any other fault SDK_ERR_SOAP_FAULT.
SoapReply ReadSoapReply(const std::string& text, pugi::xml_document& document);

}  // namespace onvif

#endif
