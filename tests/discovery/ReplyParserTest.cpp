// The client's reading of answers, without a network: both versions of
// WS-Discovery whatever their prefixes, answers to another Probe, datagrams
// too large or of another kind, bounded lists, and one device answering
// twice.
#include <gtest/gtest.h>

#include <string>

#include "discovery/Messages.h"
#include "discovery/Prober.h"
#include "discovery/ReplyParser.h"

namespace {

using discovery::ParseProbeMatches;
using discovery::ReplyStatus;

const char* const kProbeId = "urn:uuid:11111111-2222-4333-8444-555555555555";

// A ProbeMatches of 1.1 written with prefixes no one expects.
const char* const kOasis =
    R"(<?xml version="1.0"?><env:Envelope xmlns:env="http://www.w3.org/2003/05/soap-envelope"
 xmlns:w="http://www.w3.org/2005/08/addressing" xmlns:q="http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01">
<env:Header><w:RelatesTo>urn:uuid:11111111-2222-4333-8444-555555555555</w:RelatesTo></env:Header>
<env:Body><q:ProbeMatches><q:ProbeMatch><w:EndpointReference><w:Address>urn:uuid:aa</w:Address></w:EndpointReference>
<q:Scopes>onvif://www.onvif.org/name/Front%20door onvif://www.onvif.org/hardware/X1</q:Scopes>
<q:XAddrs> http://10.0.0.5/onvif/device_service </q:XAddrs></q:ProbeMatch></q:ProbeMatches></env:Body></env:Envelope>)";

// 2005/04 with default namespaces and no prefix at all.
const char* const kDefaults =
    R"(<Envelope xmlns="http://www.w3.org/2003/05/soap-envelope"><Header>
<RelatesTo xmlns="http://schemas.xmlsoap.org/ws/2004/08/addressing">urn:uuid:11111111-2222-4333-8444-555555555555</RelatesTo>
</Header><Body><ProbeMatches xmlns="http://schemas.xmlsoap.org/ws/2005/04/discovery"><ProbeMatch>
<EndpointReference xmlns="http://schemas.xmlsoap.org/ws/2004/08/addressing"><Address>urn:uuid:bb</Address></EndpointReference>
<XAddrs>http://10.0.0.6:8080/onvif/device_service</XAddrs></ProbeMatch></ProbeMatches></Body></Envelope>)";

// The usual prefixes, bound to namespaces that are not WS-Discovery's.
const char* const kWrongNamespaces =
    R"(<s:Envelope xmlns:s="http://www.w3.org/2003/05/soap-envelope" xmlns:a="urn:other:addressing" xmlns:d="urn:other:discovery">
<s:Header><a:RelatesTo>urn:uuid:11111111-2222-4333-8444-555555555555</a:RelatesTo></s:Header>
<s:Body><d:ProbeMatches><d:ProbeMatch><a:EndpointReference><a:Address>urn:uuid:cc</a:Address></a:EndpointReference>
</d:ProbeMatch></d:ProbeMatches></s:Body></s:Envelope>)";

std::string Built(const std::string& relatesTo, discovery::WsdVersion version = discovery::WsdVersion::April2005) {
    discovery::Target target;
    target.address = "urn:uuid:dd";
    target.types = {discovery::VideoTransmitterType()};
    target.scopes = {"onvif://www.onvif.org/name/cam"};
    target.xaddrs = {"http://10.0.0.7/onvif/device_service"};
    return discovery::ProbeMatchMessage(version, "urn:uuid:ee", relatesTo, target, discovery::Sequence());
}

struct ReplyCase {
    const char* what;
    std::string datagram;
    ReplyStatus status;
    const char* address;  // of the one match, or "" for none
};

class ReplyTable : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyTable, ReadsWhatTheDatagramSays) {
    const ReplyCase& c = GetParam();
    const discovery::ParsedReply reply = ParseProbeMatches(c.datagram, kProbeId);
    EXPECT_EQ(reply.status, c.status) << c.what;
    if (c.address[0] == '\0') {
        EXPECT_TRUE(reply.matches.empty()) << c.what;
    } else {
        ASSERT_EQ(reply.matches.size(), 1u) << c.what;
        EXPECT_EQ(reply.matches[0].address, c.address) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyTable,
    ::testing::Values(
        ReplyCase{"ours, 2005/04", Built(kProbeId), ReplyStatus::Matches, "urn:uuid:dd"},
        ReplyCase{"ours, 1.1", Built(kProbeId, discovery::WsdVersion::Oasis11), ReplyStatus::Matches, "urn:uuid:dd"},
        ReplyCase{"1.1, odd prefixes", kOasis, ReplyStatus::Matches, "urn:uuid:aa"},
        ReplyCase{"default namespaces", kDefaults, ReplyStatus::Matches, "urn:uuid:bb"},
        ReplyCase{"right prefixes, wrong namespaces", kWrongNamespaces, ReplyStatus::NotDiscovery, ""},
        ReplyCase{"another Probe's answer", Built("urn:uuid:other"), ReplyStatus::OtherProbe, ""},
        ReplyCase{"no RelatesTo", Built(""), ReplyStatus::OtherProbe, ""},
        ReplyCase{"oversize", Built(kProbeId) + std::string(40000, ' '), ReplyStatus::TooLarge, ""},
        ReplyCase{"no XML", "\x01\x02 not xml <", ReplyStatus::NotDiscovery, ""},
        ReplyCase{"a Hello",
                  discovery::HelloMessage(discovery::WsdVersion::April2005, "urn:uuid:ff",
                                          discovery::Target{"urn:uuid:dd", {}, {}, {}, 1}, discovery::Sequence()),
                  ReplyStatus::NotProbeMatches, ""}));

TEST(ReplyParser, ScopesAndXAddrsAreSplitAndBounded) {
    discovery::ParsedReply reply = ParseProbeMatches(kOasis, kProbeId);
    ASSERT_EQ(reply.matches.size(), 1u);
    EXPECT_EQ(reply.matches[0].scopes.size(), 2u);
    EXPECT_EQ(reply.matches[0].xaddrs, std::vector<std::string>{"http://10.0.0.5/onvif/device_service"});

    discovery::Target many;
    many.address = "urn:uuid:many";
    for (int i = 0; i < 100; ++i) {
        many.scopes.push_back("onvif://www.onvif.org/x/" + std::to_string(i));
        many.xaddrs.push_back("http://10.0.0." + std::to_string(i) + "/onvif/device_service");
    }
    discovery::ReplyLimits limits;
    reply = ParseProbeMatches(discovery::ProbeMatchMessage(discovery::WsdVersion::April2005, "urn:uuid:1", kProbeId,
                                                           many, discovery::Sequence()),
                              kProbeId, limits);
    ASSERT_EQ(reply.matches.size(), 1u);
    EXPECT_EQ(reply.matches[0].scopes.size(), limits.maxScopes);
    EXPECT_EQ(reply.matches[0].xaddrs.size(), limits.maxXAddrs);
}

TEST(ReplyParser, ManyMatchesInOneDatagramAreBounded) {
    std::string body;
    for (int i = 0; i < 40; ++i) {
        body += "<d:ProbeMatch><a:EndpointReference><a:Address>urn:uuid:" + std::to_string(i) +
                "</a:Address></a:EndpointReference></d:ProbeMatch>";
    }
    const std::string datagram =
        "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" "
        "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
        "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><s:Header><a:RelatesTo>" +
        std::string(kProbeId) + "</a:RelatesTo></s:Header><s:Body><d:ProbeMatches>" + body +
        "</d:ProbeMatches></s:Body></s:Envelope>";
    EXPECT_EQ(ParseProbeMatches(datagram, kProbeId).matches.size(), discovery::ReplyLimits().maxMatches);
}

// Two answers of one device (its repeated copy, or one from each of its
// interfaces) make one device with what both said.
TEST(ReplyParser, ADeviceThatAnswersTwiceIsListedOnce) {
    discovery::ProbeSettings settings;
    discovery::ProbeResult result;
    const discovery::ProbeMatch first{"urn:uuid:dd", {}, {}, {"http://10.0.0.7/onvif/device_service"}};
    const discovery::ProbeMatch second{"urn:uuid:dd", {}, {}, {"http://10.0.1.7/onvif/device_service"}};
    discovery::Collect({first}, "10.0.0.7", settings, result);
    discovery::Collect({first}, "10.0.0.7", settings, result);
    discovery::Collect({second}, "10.0.1.7", settings, result);
    ASSERT_EQ(result.devices.size(), 1u);
    EXPECT_EQ(result.devices[0].xaddrs.size(), 2u);
    EXPECT_EQ(result.devices[0].addresses, (std::vector<std::string>{"10.0.0.7", "10.0.1.7"}));

    settings.maxDevices = 1;
    discovery::Collect({discovery::ProbeMatch{"urn:uuid:other", {}, {}, {}}}, "10.0.0.8", settings, result);
    EXPECT_EQ(result.devices.size(), 1u);
    EXPECT_TRUE(result.full);
}

}  // namespace
