// A SOAP channel that answers each operation with a SOAP envelope given as
// text (a device's reply as it comes over the wire) and records what was
// asked, for the media client's tests and its fuzz target.
#ifndef TESTS_ONVIF_SCRIPTEDSOAPCHANNEL_H
#define TESTS_ONVIF_SCRIPTEDSOAPCHANNEL_H

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SoapChannel.h"

namespace onvif_test {

class CScriptedSoapChannel : public onvif::ISoapChannel {
public:
    struct Request {
        onvif::Service service;
        std::string action;
        std::string operation;  // the action's last part
        std::string body;
    };

    // The envelope answering `operation`; with `token`, only the requests
    // whose ConfigurationToken or ProfileToken is `token`.
    void Reply(const std::string& operation, const std::string& envelope, const std::string& token = "");
    // The envelope answering every reading operation nothing else answers.
    void ReplyToAll(const std::string& envelope) { m_all = envelope; }
    // `operation` fails with the SDK error `code`.
    void Fail(const std::string& operation, int code) { m_failures[operation] = code; }

    // An operation without an envelope is a SOAP fault (the device does not
    // know it), except a Set, Add or Remove, which gets an empty response.
    int Call(onvif::Service service, const std::string& action, const std::string& bodyXml, Clock::time_point deadline,
             pugi::xml_document& reply, pugi::xml_node& body) override;
    bool Has(onvif::Service) const override { return true; }

    const std::vector<Request>& Requests() const { return m_requests; }
    // The requests of one operation, in order.
    std::vector<Request> RequestsOf(const std::string& operation) const;
    void ClearRequests() { m_requests.clear(); }

private:
    const std::string* EnvelopeFor(const std::string& operation, const std::string& token) const;

    std::map<std::pair<std::string, std::string>, std::string> m_replies;  // by operation and token
    std::map<std::string, int> m_failures;
    std::optional<std::string> m_all;
    std::vector<Request> m_requests;
};

// A request body's ConfigurationToken or ProfileToken, "" when it has none.
std::string TokenOfRequest(const std::string& bodyXml);

}  // namespace onvif_test

#endif
