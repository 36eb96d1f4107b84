// The way to an ONVIF device's services: one SOAP operation at a time, with
// the login's credentials (a WS-Security UsernameToken on the device's
// clock, and HTTP Digest when the device asks for it), within a deadline.
#ifndef ONVIF_SOAPCHANNEL_H
#define ONVIF_SOAPCHANNEL_H

#include <chrono>
#include <string>

#include <pugixml.hpp>

namespace onvif {

enum class Service { Device, Media, Media2 };

// The namespace URI of a service's operations (and of its WSDL).
const char* ServiceNamespace(Service service);

class ISoapChannel {
public:
    using Clock = std::chrono::steady_clock;

    virtual ~ISoapChannel() = default;

    // Sends the operation `bodyXml` (one element with its own namespace
    // declarations, such as <GetProfiles xmlns="http://www.onvif.org/ver20/media/wsdl"/>)
    // to `service`, with `action` as its SOAP action. Returns SDK_OK with
    // `reply` holding the reply's SOAP Body element, or an SDK error code:
    // SDK_ERR_TIMEOUT when `deadline` passes, SDK_ERR_SOAP_FAULT for a
    // fault (its code and reason recorded as the call's error detail),
    // SDK_ERR_LOGIN_REFUSED for ter:NotAuthorized or a refused digest,
    // SDK_ERR_BAD_REPLY for a reply that is no SOAP envelope, and the
    // transport's codes. `reply` keeps the parsed document alive.
    virtual int Call(Service service, const std::string& action, const std::string& bodyXml, Clock::time_point deadline,
                     pugi::xml_document& reply, pugi::xml_node& body) = 0;

    // Whether the device offers `service`.
    virtual bool Has(Service service) const = 0;
};

}  // namespace onvif

#endif
