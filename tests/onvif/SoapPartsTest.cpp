// The ONVIF login's parts on their own: the UsernameToken, the reading of
// replies and faults, service addresses and the choice of media service,
// and the device's clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceClock.h"
#include "DeviceNetSdkOnvif.h"
#include "DeviceServices.h"
#include "SoapReply.h"
#include "UsernameToken.h"
#include "XmlNames.h"

namespace {

using onvif::ns::kSecurity;
using onvif::ns::kUtility;

TEST(UsernameToken, DigestMatchesAKnownVector) {
    // Base64(SHA-1(nonce + created + password)), worked out apart from this
    // code for the nonce bytes 0..15.
    std::string nonce;
    for (char c = 0; c < 16; ++c) nonce += c;
    EXPECT_EQ(onvif::PasswordDigest(nonce, "2026-01-02T03:04:05.678Z", "cam-pass"), "Rg8wfwuaZ1VfKRO7+3dJNjiO0PU=");
    EXPECT_EQ(onvif::Base64(nonce), "AAECAwQFBgcICQoLDA0ODw==");
}

TEST(UsernameToken, CreatedIsXsDateTimeInUtc) {
    const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(86400000LL * 366 + 3723045));
    EXPECT_EQ(onvif::XsDateTime(when), "1971-01-02T01:02:03.045Z");
}

TEST(UsernameToken, HeaderCarriesTheTokenInItsNamespaces) {
    const std::string envelope = std::string("<s:Envelope xmlns:s=\"") + onvif::ns::kSoap + "\"><s:Header>" +
                                 onvif::SecurityHeader("a<b&\"c", "pw", std::chrono::system_clock::now()) +
                                 "</s:Header></s:Envelope>";
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(envelope.c_str()));
    const pugi::xml_node security =
        onvif::Child(onvif::Child(document.document_element(), onvif::ns::kSoap, "Header"), kSecurity, "Security");
    const pugi::xml_node token = onvif::Child(security, kSecurity, "UsernameToken");
    ASSERT_TRUE(token);
    EXPECT_EQ(onvif::Text(onvif::Child(token, kSecurity, "Username")), "a<b&\"c");
    const pugi::xml_node nonce = onvif::Child(token, kSecurity, "Nonce");
    EXPECT_NE(std::string(nonce.attribute("EncodingType").value()).find("#Base64Binary"), std::string::npos);
    EXPECT_EQ(onvif::Text(nonce).size(), 24u);  // 16 bytes
    EXPECT_NE(std::string(onvif::Child(token, kSecurity, "Password").attribute("Type").value()).find("#PasswordDigest"),
              std::string::npos);
    EXPECT_TRUE(onvif::Child(token, kUtility, "Created"));
    // A fresh nonce each time.
    EXPECT_NE(onvif::SecurityHeader("u", "p", {}), onvif::SecurityHeader("u", "p", {}));
}

struct ReplyCase {
    const char* name;
    std::string text;
    int error;
    std::string fault;
};

const std::string k12 = "http://www.w3.org/2003/05/soap-envelope";
const std::string k11 = "http://schemas.xmlsoap.org/soap/envelope/";
const std::string kTer = "http://www.onvif.org/ver10/error";

std::string Fault12(const std::string& declarations, const std::string& subcode) {
    return "<e:Envelope xmlns:e=\"" + k12 + "\" " + declarations +
           "><e:Body><e:Fault><e:Code><e:Value>e:Sender</e:Value><e:Subcode><e:Value>" + subcode +
           "</e:Value></e:Subcode></e:Code><e:Reason><e:Text xml:lang=\"de\">Nein</e:Text>"
           "<e:Text xml:lang=\"en\">Refused</e:Text></e:Reason></e:Fault></e:Body></e:Envelope>";
}

TEST(SoapReply, EnvelopesFaultsAndRefusals) {
    const std::string wsse = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
    const std::vector<ReplyCase> cases = {
        {"SOAP 1.2, any prefix",
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + k12 + "\"><SOAP-ENV:Body><x/></SOAP-ENV:Body></SOAP-ENV:Envelope>",
         SDK_OK, ""},
        {"SOAP 1.2, default namespace", "<Envelope xmlns=\"" + k12 + "\"><Header/><Body><x/></Body></Envelope>", SDK_OK,
         ""},
        {"SOAP 1.1", "<soap:Envelope xmlns:soap=\"" + k11 + "\"><soap:Body><x/></soap:Body></soap:Envelope>", SDK_OK,
         ""},
        {"NotAuthorized", Fault12("xmlns:ter=\"" + kTer + "\"", "ter:NotAuthorized"), SDK_ERR_LOGIN_REFUSED,
         "Sender/NotAuthorized: Refused"},
        {"NotAuthorized under another prefix", Fault12("xmlns:q=\"" + kTer + "\"", "q:NotAuthorized"),
         SDK_ERR_LOGIN_REFUSED, "Sender/NotAuthorized: Refused"},
        {"ter: bound elsewhere", Fault12("xmlns:ter=\"urn:other\"", "ter:NotAuthorized"), SDK_ERR_SOAP_FAULT,
         "Sender/NotAuthorized: Refused"},
        {"another subcode", Fault12("xmlns:ter=\"" + kTer + "\"", "ter:InvalidArgVal"), SDK_ERR_SOAP_FAULT,
         "Sender/InvalidArgVal: Refused"},
        {"WS-Security failure, SOAP 1.1",
         "<s:Envelope xmlns:s=\"" + k11 + "\" xmlns:w=\"" + wsse +
             "\"><s:Body><s:Fault><faultcode>w:FailedAuthentication</faultcode><faultstring>bad token</faultstring>"
             "</s:Fault></s:Body></s:Envelope>",
         SDK_ERR_LOGIN_REFUSED, "FailedAuthentication: bad token"},
        {"not XML", "<<<", SDK_ERR_BAD_REPLY, ""},
        {"no envelope", "<Envelope><Body/></Envelope>", SDK_ERR_BAD_REPLY, ""},
        {"no body", "<Envelope xmlns=\"" + k12 + "\"/>", SDK_ERR_BAD_REPLY, ""},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        pugi::xml_document document;
        const onvif::SoapReply reply = onvif::ReadSoapReply(c.text, document);
        EXPECT_EQ(reply.error, c.error);
        EXPECT_EQ(reply.fault, c.fault);
        if (c.error == SDK_OK) {
            EXPECT_TRUE(reply.body.first_child());
        }
    }
}

TEST(SoapReply, MessageExpiredSaysSo) {
    const std::string wsse = "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd";
    pugi::xml_document document;
    const onvif::SoapReply reply =
        onvif::ReadSoapReply(Fault12("xmlns:w=\"" + wsse + "\"", "w:MessageExpired"), document);
    EXPECT_EQ(reply.error, SDK_ERR_LOGIN_REFUSED);
    EXPECT_TRUE(reply.expired);
}

TEST(ServiceAddresses, OnlyThePathCounts) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"http://0.0.0.0/onvif/media_service", "/onvif/media_service"},
        {"https://10.1.2.3:8443/onvif/Media2?x=1", "/onvif/Media2?x=1"},
        {"http://[fe80::1]:80/a", "/a"},
        {"http://cam.local", "/"},
        {"/onvif/device_service", "/onvif/device_service"},
        {"", ""},
        {"onvif/media", ""},
        {"http://h/a b", ""},
        {"http://h/a\r\nX: y", ""},
    };
    for (const auto& [address, path] : cases) EXPECT_EQ(onvif::PathOfAddress(address), path) << address;
}

TEST(ServiceAddresses, Media2IsPreferred) {
    using onvif::MediaVersion;
    const onvif::ServiceInfo device{"Device", onvif::ns::kDevice, "http://h/d", ""};
    const onvif::ServiceInfo media{"Media", onvif::ns::kMedia, "http://h/m", ""};
    const onvif::ServiceInfo media2{"Media2", onvif::ns::kMedia2, "http://h/m2", ""};
    const onvif::ServiceInfo unusable2{"Media2", onvif::ns::kMedia2, "", ""};
    EXPECT_EQ(onvif::PreferredMedia({device, media, media2}), MediaVersion::Media2);
    EXPECT_EQ(onvif::PreferredMedia({media2, media}), MediaVersion::Media2);
    EXPECT_EQ(onvif::PreferredMedia({device, media}), MediaVersion::Ver10);
    EXPECT_EQ(onvif::PreferredMedia({unusable2, media}), MediaVersion::Ver10);
    EXPECT_EQ(onvif::PreferredMedia({device}), std::nullopt);
}

std::string DateBody(const std::string& month) {
    return "<GetSystemDateAndTimeResponse xmlns=\"http://www.onvif.org/ver10/device/wsdl\"><SystemDateAndTime>"
           "<UTCDateTime xmlns=\"http://www.onvif.org/ver10/schema\"><Time><Hour>23</Hour><Minute>59</Minute>"
           "<Second>30</Second></Time><Date><Year>2024</Year><Month>" +
           month + "</Month><Day>29</Day></Date></UTCDateTime></SystemDateAndTime></GetSystemDateAndTimeResponse>";
}

TEST(DeviceClock, ReadsUtcDateTime) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(DateBody("2").c_str()));
    std::chrono::system_clock::time_point utc;
    ASSERT_TRUE(onvif::ReadDeviceUtc(document, utc));
    EXPECT_EQ(onvif::XsDateTime(utc), "2024-02-29T23:59:30.000Z");
    for (const char* bad : {"13", "x", ""}) {
        ASSERT_TRUE(document.load_string(DateBody(bad).c_str()));
        EXPECT_FALSE(onvif::ReadDeviceUtc(document, utc)) << bad;
    }
}

}  // namespace
