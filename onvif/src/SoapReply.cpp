#include "SoapReply.h"

#include <vector>

#include "DeviceNetSdkOnvif.h"
#include "XmlNames.h"

namespace onvif {

namespace {

struct QName {
    std::string ns;
    std::string local;
};

struct RefusalRow {
    const char* ns;
    const char* local;
    bool expired;
};

// The fault codes that refuse the credentials rather than the request.
const RefusalRow kRefusals[] = {
    {ns::kError, "NotAuthorized", false},           {ns::kSecurity, "FailedAuthentication", false},
    {ns::kSecurity, "InvalidSecurityToken", false}, {ns::kSecurity, "FailedCheck", false},
    {ns::kSecurity, "MessageExpired", true},
};

// A QName text ("ter:NotAuthorized") resolved where it is written.
QName ResolveQName(pugi::xml_node where) {
    const std::string text = Text(where);
    const std::size_t colon = text.find(':');
    QName name;
    name.local = colon == std::string::npos ? text : text.substr(colon + 1);
    name.ns =
        ResolvePrefix(where, colon == std::string::npos ? std::string_view() : std::string_view(text).substr(0, colon));
    return name;
}

// SOAP 1.2: Code/Value, then each Subcode/Value within the last.
std::vector<QName> Codes12(pugi::xml_node fault) {
    std::vector<QName> codes;
    for (pugi::xml_node code = Child(fault, ns::kSoap, "Code"); code; code = Child(code, ns::kSoap, "Subcode")) {
        pugi::xml_node value = Child(code, ns::kSoap, "Value");
        if (!value) break;
        codes.push_back(ResolveQName(value));
    }
    return codes;
}

std::string Reason12(pugi::xml_node fault) {
    std::vector<pugi::xml_node> texts = Children(Child(fault, ns::kSoap, "Reason"), ns::kSoap, "Text");
    for (pugi::xml_node text : texts) {
        const std::string lang = text.attribute("xml:lang").value();
        if (lang.compare(0, 2, "en") == 0) return Text(text);
    }
    return texts.empty() ? std::string() : Text(texts.front());
}

// SOAP 1.1's faultcode and faultstring are unqualified, though some devices
// prefix them all the same.
pugi::xml_node Part11(pugi::xml_node fault, const char* local) {
    for (pugi::xml_node child : fault.children()) {
        if (child.type() == pugi::node_element && LocalName(child.name()) == local) return child;
    }
    return pugi::xml_node();
}

std::vector<QName> Codes11(pugi::xml_node fault) {
    pugi::xml_node code = Part11(fault, "faultcode");
    return code ? std::vector<QName>{ResolveQName(code)} : std::vector<QName>{};
}

SoapReply FaultOf(const std::vector<QName>& codes, const std::string& reason) {
    SoapReply reply;
    reply.error = SDK_ERR_SOAP_FAULT;
    for (const QName& code : codes) {
        if (!reply.fault.empty()) reply.fault += "/";
        reply.fault += code.local;
        for (const RefusalRow& row : kRefusals) {
            if (code.ns == row.ns && code.local == row.local) {
                reply.error = SDK_ERR_LOGIN_REFUSED;
                reply.expired = reply.expired || row.expired;
            }
        }
    }
    if (!reason.empty()) reply.fault += (reply.fault.empty() ? "" : ": ") + reason;
    return reply;
}

}  // namespace

SoapReply ReadSoapReply(const std::string& text, pugi::xml_document& document) {
    SoapReply reply;
    reply.error = SDK_ERR_BAD_REPLY;
    if (!document.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto)) return reply;
    const pugi::xml_node envelope = document.document_element();
    const char* soap = Is(envelope, ns::kSoap, "Envelope")     ? ns::kSoap
                       : Is(envelope, ns::kSoap11, "Envelope") ? ns::kSoap11
                                                               : nullptr;
    if (soap == nullptr) return reply;
    const pugi::xml_node body = Child(envelope, soap, "Body");
    if (!body) return reply;
    if (const pugi::xml_node fault = Child(body, soap, "Fault")) {
        return soap == ns::kSoap ? FaultOf(Codes12(fault), Reason12(fault))
                                 : FaultOf(Codes11(fault), Text(Part11(fault, "faultstring")));
    }
    reply.error = SDK_OK;
    reply.body = body;
    return reply;
}

}  // namespace onvif
