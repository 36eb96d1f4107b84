// The SOAP channel on its own: where it sends each service's operations,
// how it says so, and the clock learned again when the device's jumps.
#include <gtest/gtest.h>

#include <chrono>

#include "DeviceNetSdkOnvif.h"
#include "SoapTestServer.h"
#include "SoapTransport.h"
#include "XmlNames.h"

namespace {

using onviftest::SoapTestServer;
using Clock = std::chrono::steady_clock;

const char* const kProfiles = "<GetProfiles xmlns=\"http://www.onvif.org/ver20/media/wsdl\"/>";
const char* const kProfilesAction = "http://www.onvif.org/ver20/media/wsdl/GetProfiles";

class SoapTransport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.Start());
        devicenetsdk::DeviceAddress address;
        address.host = "127.0.0.1";
        address.port = m_server.Port();
        m_transport = std::make_unique<onvif::CSoapTransport>(address, "admin", "pw");
    }
    int Call(onvif::Service service, const char* body, const char* action) {
        pugi::xml_node reply;
        return m_transport->Call(service, action, body, Clock::now() + std::chrono::seconds(5), m_reply, reply);
    }

    SoapTestServer m_server;
    std::unique_ptr<onvif::CSoapTransport> m_transport;
    pugi::xml_document m_reply;
};

TEST_F(SoapTransport, ServicesAtThePathTheDeviceGave) {
    EXPECT_FALSE(m_transport->Has(onvif::Service::Media2));
    EXPECT_EQ(Call(onvif::Service::Media2, kProfiles, kProfilesAction), SDK_ERR_NOT_SUPPORTED);
    EXPECT_FALSE(m_transport->SetAddress(onvif::Service::Media2, "media2"));
    ASSERT_TRUE(m_transport->SetAddress(onvif::Service::Media2, "http://0.0.0.0:8899/onvif/Media2"));
    EXPECT_TRUE(m_transport->Has(onvif::Service::Media2));
    // The server knows no GetProfiles: a fault.
    EXPECT_EQ(Call(onvif::Service::Media2, kProfiles, kProfilesAction), SDK_ERR_SOAP_FAULT);
    const std::vector<onviftest::ReceivedSoap> requests = m_server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/onvif/Media2");
    EXPECT_EQ(requests[0].operation, "GetProfiles");
    EXPECT_EQ(requests[0].contentType,
              std::string("application/soap+xml; charset=utf-8; action=\"") + kProfilesAction + "\"");
    EXPECT_TRUE(requests[0].token);
}

TEST_F(SoapTransport, ClockLearnedAgainWhenTheDeviceJumps) {
    m_server.RequireToken("admin", "pw");
    ASSERT_EQ(m_transport->LearnClock(Clock::now() + std::chrono::seconds(5)), SDK_OK);
    EXPECT_LT(std::chrono::abs(m_transport->ClockOffset()), std::chrono::seconds(2));
    m_server.SetClockOffset(std::chrono::minutes(10));
    const std::string action = std::string(onviftest::kDeviceNs) + "/GetServices";
    EXPECT_EQ(
        Call(onvif::Service::Device, "<GetServices xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>", action.c_str()),
        SDK_OK);
    EXPECT_EQ(m_server.Operations(),
              (std::vector<std::string>{"GetSystemDateAndTime", "GetServices", "GetSystemDateAndTime", "GetServices"}));
    EXPECT_GT(m_transport->ClockOffset(), std::chrono::minutes(9));
}

}  // namespace
