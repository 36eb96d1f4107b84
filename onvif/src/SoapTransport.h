// The SOAP channel of an ONVIF login: SOAP 1.2 envelopes POSTed through the
// SDK's HTTP connection (TLS, HTTP Digest on a 401, caps on what comes
// back), a WS-Security UsernameToken on the device's clock in each, and the
// reply read into its Body or its fault.
//
// Each service is reached at the path of the address the device gave for it
// (GetServices' or GetCapabilities' XAddr), against the login's own scheme,
// host and port: devices behind NAT or port forwarding, or not yet set up,
// report addresses such as http://0.0.0.0/onvif/media_service or their
// inside address, which the caller could not reach, while the path is the
// one thing they all get right.
#ifndef ONVIF_SOAPTRANSPORT_H
#define ONVIF_SOAPTRANSPORT_H

#include <chrono>
#include <map>
#include <string>

#include "DeviceConnection.h"
#include "SoapChannel.h"

namespace onvif {

class CSoapTransport : public ISoapChannel {
public:
    // Most bytes of one reply's body and of its header lines.
    static const std::size_t kMaxReplyBytes = 1u << 20;
    static const std::size_t kMaxHeaderBytes = 64u << 10;

    // Knows the Device service at /onvif/device_service until told better.
    CSoapTransport(const devicenetsdk::DeviceAddress& address, const std::string& user, const std::string& password);
    ~CSoapTransport() override;

    // With a UsernameToken. When the device refuses the token, the clock
    // offset is learned again once; if it moved, the operation is sent once
    // more on the new clock (devices drift, and some refuse tokens a few
    // seconds old).
    int Call(Service service, const std::string& action, const std::string& bodyXml, Clock::time_point deadline,
             pugi::xml_document& reply, pugi::xml_node& body) override;
    bool Has(Service service) const override;

    // Without a UsernameToken (GetSystemDateAndTime).
    int CallAnonymous(Service service, const std::string& action, const std::string& bodyXml,
                      Clock::time_point deadline, pugi::xml_document& reply, pugi::xml_node& body);

    // Learns the device's clock offset: GetSystemDateAndTime without a
    // token, or, when the device wants credentials for that too, with a
    // token on the local clock.
    int LearnClock(Clock::time_point deadline);

    // Where `service` is, from the address the device gave for it; false
    // (and nothing changed) when the address has no usable path.
    bool SetAddress(Service service, const std::string& address);
    std::chrono::milliseconds ClockOffset() const { return m_offset; }

private:
    // Whether a device's fault refused the operation's token.
    enum class TokenRefusal { None, Refused, Expired };

    int Exchange(Service service, const std::string& action, const std::string& bodyXml, bool token,
                 Clock::time_point deadline, pugi::xml_document& reply, pugi::xml_node& body, TokenRefusal& refusal);

    devicenetsdk::CDeviceConnection m_connection;
    const std::string m_user;
    const std::string m_password;  // needed for every token's digest
    std::map<Service, std::string> m_paths;
    std::chrono::milliseconds m_offset{0};  // the device's UTC minus ours
};

}  // namespace onvif

#endif
