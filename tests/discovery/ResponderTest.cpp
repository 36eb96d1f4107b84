// The device's side: which Probes its targets answer, its scopes, and a
// responder and a client talking over loopback (a port of its own, no
// group), each device found once however often it answers.
#include <gtest/gtest.h>

#include <string>

#include "discovery/ProbeParser.h"
#include "discovery/Prober.h"
#include "discovery/Responder.h"
#include "discovery/Scopes.h"

namespace {

discovery::Target Camera() {
    discovery::Target target;
    target.address = "urn:uuid:cam";
    target.types = {discovery::VideoTransmitterType(), discovery::DeviceType()};
    target.scopes = {discovery::MakeScope("name", "Front door"), "onvif://www.onvif.org/location/hall"};
    return target;
}

std::string ProbeWith(const std::string& types, const std::string& scopes) {
    return "<Envelope xmlns='http://www.w3.org/2003/05/soap-envelope'><Header>"
           "<MessageID xmlns='http://www.w3.org/2005/08/addressing'>urn:uuid:p1</MessageID></Header><Body>"
           "<Probe xmlns='http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01' "
           "xmlns:dn='http://www.onvif.org/ver10/network/wsdl' xmlns:x='urn:other'>" +
           types + scopes + "</Probe></Body></Envelope>";
}

struct ProbeCase {
    const char* what;
    std::string probe;
    bool answered;
};

class ProbeTable : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTable, TheTargetAnswersTheProbesItMatches) {
    discovery::ReceivedProbe probe;
    ASSERT_TRUE(discovery::ParseProbe(GetParam().probe, probe)) << GetParam().what;
    EXPECT_EQ(probe.version, discovery::WsdVersion::Oasis11);
    EXPECT_EQ(probe.messageId, "urn:uuid:p1");
    EXPECT_EQ(discovery::Matches(probe, Camera()), GetParam().answered) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Probes, ProbeTable,
    ::testing::Values(
        ProbeCase{"no type", ProbeWith("", ""), true},
        ProbeCase{"its type", ProbeWith("<Types>dn:NetworkVideoTransmitter</Types>", ""), true},
        ProbeCase{"its type under another prefix",
                  ProbeWith("<Types xmlns:n='http://www.onvif.org/ver10/network/wsdl'>"
                            "n:NetworkVideoTransmitter</Types>",
                            ""),
                  true},
        ProbeCase{"another type", ProbeWith("<Types>x:Printer</Types>", ""), false},
        ProbeCase{"its local name in another namespace", ProbeWith("<Types>x:NetworkVideoTransmitter</Types>", ""),
                  false},
        ProbeCase{"its type and another", ProbeWith("<Types>dn:NetworkVideoTransmitter x:Printer</Types>", ""), false},
        ProbeCase{"a scope it has a prefix of", ProbeWith("", "<Scopes>onvif://www.onvif.org/location</Scopes>"), true},
        ProbeCase{"a scope cut inside a segment", ProbeWith("", "<Scopes>onvif://www.onvif.org/loc</Scopes>"), false},
        ProbeCase{"a scope by strcmp0",
                  ProbeWith("",
                            "<Scopes MatchBy='http://docs.oasis-open.org/ws-dd/ns/discovery/2009/01/"
                            "strcmp0'>onvif://www.onvif.org/location/hall</Scopes>"),
                  true},
        ProbeCase{"a rule no one knows",
                  ProbeWith("", "<Scopes MatchBy='urn:whatever'>onvif://www.onvif.org/location</Scopes>"), false}));

TEST(ProbeParser, RefusesWhatIsNoProbe) {
    discovery::ReceivedProbe probe;
    EXPECT_FALSE(discovery::ParseProbe("<x/>", probe));
    EXPECT_FALSE(discovery::ParseProbe(ProbeWith("", "") + std::string(40000, ' '), probe));
    const std::string noId =
        "<Envelope xmlns='http://www.w3.org/2003/05/soap-envelope'><Body><Probe "
        "xmlns='http://schemas.xmlsoap.org/ws/2005/04/discovery'/></Body></Envelope>";
    EXPECT_FALSE(discovery::ParseProbe(noId, probe));
}

TEST(Scopes, ValuesAreDecodedAndMadeBack) {
    const std::vector<std::string> scopes{"onvif://www.onvif.org/type/video_encoder",
                                          "onvif://www.onvif.org/name/Caf%C3%A9%20door",
                                          "onvif://www.onvif.org/hardware/bad%0Aline%zz"};
    EXPECT_EQ(discovery::ScopeValue(scopes, "name"), "Caf\xC3\xA9 door");
    EXPECT_EQ(discovery::ScopeValue(scopes, "hardware"), "bad%0Aline%zz");
    EXPECT_EQ(discovery::ScopeValue(scopes, "location"), "");
    EXPECT_EQ(discovery::MakeScope("name", "a b/c"), "onvif://www.onvif.org/name/a%20b%2Fc");
    EXPECT_EQ(discovery::ScopeValue({discovery::MakeScope("name", "a b/c")}, "name"), "a b/c");
}

class Loopback : public ::testing::Test {
protected:
    // Two targets on one responder of 127.0.0.1, a port the system picks.
    int Start(int probesPerSecond) {
        discovery::ResponderSettings settings;
        settings.listenAddress = "127.0.0.1";
        settings.port = 0;
        settings.serviceAddress = "127.0.0.1";
        settings.maxProbesPerSecond = probesPerSecond;
        for (const char* name : {"one", "two"}) {
            discovery::ServedTarget served;
            served.target = Camera();
            served.target.address = std::string("urn:uuid:") + name;
            served.servicePort = 8080;
            settings.targets.push_back(served);
        }
        m_responder = std::make_unique<discovery::Responder>(settings);
        return m_responder->Start();
    }

    static discovery::ProbeResult ProbeAt(int port, int waitMs = 700) {
        discovery::ProbeSettings settings;
        settings.host = "127.0.0.1";
        settings.port = port;
        settings.waitMs = waitMs;
        return discovery::Probe(settings);
    }

    std::unique_ptr<discovery::Responder> m_responder;
};

TEST_F(Loopback, EachTargetIsFoundOnceThoughItAnswersEveryCopy) {
    const discovery::ProbeResult result = ProbeAt(Start(20));
    ASSERT_EQ(result.devices.size(), 2u);
    for (const discovery::FoundDevice& device : result.devices) {
        EXPECT_EQ(device.xaddrs, std::vector<std::string>{"http://127.0.0.1:8080/onvif/device_service"});
        EXPECT_EQ(device.addresses, std::vector<std::string>{"127.0.0.1"});
    }
}

TEST_F(Loopback, ProbesBeyondTheRateGetNoAnswer) {
    const int port = Start(1);
    // One Probe a second: the next, less than a second later, is dropped.
    EXPECT_EQ(ProbeAt(port, 400).devices.size(), 2u);
    EXPECT_TRUE(ProbeAt(port, 400).devices.empty());
}

}  // namespace
