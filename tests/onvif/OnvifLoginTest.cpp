// SdkLoginOnvif against a scripted SOAP device: the clock, the tokens, HTTP
// Digest, refusals, the services and their fallbacks, limits and caps, and
// replies written with prefixes of any kind.
#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "DeviceNetSdkOnvif.h"
#include "SoapTestServer.h"

namespace {

using onviftest::Envelope;
using onviftest::ScriptedSoap;
using onviftest::SoapTestServer;
using Clock = std::chrono::steady_clock;
using Operations = std::vector<std::string>;

const char* const kUser = "admin";
const char* const kPassword = "cam-secret";

class OnvifLogin : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_server.Start()); }

    long Login(const SdkNetworkOptions* options = nullptr, const char* password = kPassword) {
        const long handle = SdkLoginOnvifWith("127.0.0.1", m_server.Port(), kUser, password, options);
        if (handle != 0) m_handles.push_back(handle);
        return handle;
    }
    void TearDown() override {
        for (long handle : m_handles) SdkLogout(handle);
        m_server.Stop();
    }

    std::string Detail() {
        char text[256];
        SdkGetLastErrorDetail(text, sizeof text);
        return text;
    }

    Json::Value Services(long handle) {
        char text[4096];
        EXPECT_GT(SdkOnvifServices(handle, text, sizeof text), 0);
        Json::Value services;
        std::istringstream(text) >> services;
        return services;
    }

    SoapTestServer m_server;
    std::vector<long> m_handles;
};

// The Device service's operations the server saw: the login's own, before
// the first reading of the media that a login goes on to.
Operations DeviceOperations(const Operations& seen) {
    Operations device;
    for (const std::string& operation : seen) {
        if (operation != "GetSystemDateAndTime" && operation != "GetServices" && operation != "GetCapabilities") break;
        device.push_back(operation);
    }
    return device;
}

struct LoginCase {
    const char* name;
    std::function<void(SoapTestServer&)> setUp;
    int error;
    Operations operations;
};

// Each case on a server of its own: the login's outcome, the operations the
// server saw (when the case names them), then `check` of the login.
void RunLoginCases(const std::vector<LoginCase>& cases, const std::function<void(long, const SoapTestServer&)>& check) {
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        SoapTestServer server;
        ASSERT_TRUE(server.Start());
        c.setUp(server);
        const long handle = SdkLoginOnvifWith("127.0.0.1", server.Port(), kUser, kPassword, nullptr);
        EXPECT_EQ(handle != 0 ? SDK_OK : SdkGetLastError(), c.error);
        if (!c.operations.empty()) {
            EXPECT_EQ(DeviceOperations(server.Operations()), c.operations);
        }
        check(handle, server);
        if (handle != 0) SdkLogout(handle);
    }
}

const Operations kPlainLogin = {"GetSystemDateAndTime", "GetServices"};

ScriptedSoap Fault(int status, const std::string& subcode) {
    return ScriptedSoap{status, onviftest::FaultEnvelope("env:Receiver", subcode, "No such operation"), 0};
}

TEST_F(OnvifLogin, Authentication) {
    const std::vector<LoginCase> cases = {
        {"no credentials asked", [](SoapTestServer&) {}, SDK_OK, kPlainLogin},
        {"token on a clock an hour ahead",
         [](SoapTestServer& s) {
             s.RequireToken(kUser, kPassword);
             s.SetClockOffset(std::chrono::hours(1));
         },
         SDK_OK, kPlainLogin},
        {"token for the time too",
         [](SoapTestServer& s) { s.RequireToken(kUser, kPassword, true); },
         SDK_OK,
         {"GetSystemDateAndTime", "GetSystemDateAndTime", "GetServices"}},
        {"HTTP Digest", [](SoapTestServer& s) { s.RequireDigest(kUser, kPassword); }, SDK_OK, {}},
        {"token and HTTP Digest",
         [](SoapTestServer& s) {
             s.RequireToken(kUser, kPassword);
             s.RequireDigest(kUser, kPassword);
             s.SetClockOffset(std::chrono::minutes(-30));
         },
         SDK_OK,
         {}},
        // Refused once; the clock learned again has not moved, so the token
        // is not sent again.
        {"token refused",
         [](SoapTestServer& s) { s.RequireToken(kUser, "other"); },
         SDK_ERR_LOGIN_REFUSED,
         {"GetSystemDateAndTime", "GetServices", "GetSystemDateAndTime"}},
        {"digest refused", [](SoapTestServer& s) { s.RequireDigest(kUser, "other"); }, SDK_ERR_LOGIN_REFUSED, {}},
        // A camera that answers its services to anyone and checks the
        // password on its media: the login's first reading finds it wrong.
        {"refused on the media",
         [](SoapTestServer& s) {
             s.Script("GetVideoSourceConfigurations",
                      ScriptedSoap{400, onviftest::FaultEnvelope("env:Sender", "ter:NotAuthorized", "no"), 0});
         },
         SDK_ERR_LOGIN_REFUSED, kPlainLogin},
    };
    RunLoginCases(cases, [](long, const SoapTestServer& server) {
        for (const onviftest::ReceivedSoap& received : server.Requests()) {
            EXPECT_EQ(received.contentType.rfind("application/soap+xml; charset=utf-8; action=\"", 0), 0u);
            if (!received.token) continue;
            EXPECT_EQ(received.nonceBytes, 16u);
            EXPECT_NE(received.nonceEncoding.find("#Base64Binary"), std::string::npos);
        }
    });
}

TEST_F(OnvifLogin, TokensAreRightAndHttpDigestAnswered) {
    m_server.RequireToken(kUser, kPassword);
    m_server.RequireDigest(kUser, kPassword);
    m_server.SetClockOffset(std::chrono::hours(1));
    ASSERT_NE(Login(), 0);
    const std::vector<onviftest::ReceivedSoap> requests = m_server.Requests();
    const auto services = std::find_if(requests.begin(), requests.end(), [](const onviftest::ReceivedSoap& r) {
        return r.operation == "GetServices" && !r.authorization.empty();
    });
    ASSERT_NE(services, requests.end());
    EXPECT_TRUE(services->tokenValid) << services->created;
    EXPECT_EQ(services->authorization.rfind("Digest ", 0), 0u);
    EXPECT_EQ(services->path, "/onvif/device_service");
}

TEST_F(OnvifLogin, ServicesByHandle) {
    const long handle = Login();
    ASSERT_NE(handle, 0);
    const Json::Value services = Services(handle);
    ASSERT_EQ(services.size(), 3u);
    EXPECT_EQ(services[2]["service"].asString(), "Media2");
    EXPECT_EQ(services[2]["namespace"].asString(), onviftest::kMedia20);
    EXPECT_EQ(services[2]["address"].asString(), "http://192.0.2.7/onvif/media2_service");
    EXPECT_EQ(services[2]["version"].asString(), "2.60");

    char small[8];
    EXPECT_EQ(SdkOnvifServices(handle, small, sizeof small), 0);
    EXPECT_EQ(SdkGetLastError(), SDK_ERR_REPLY_TOO_LARGE);
    char warnings[64] = "x";
    EXPECT_EQ(SdkOnvifTakeWarnings(handle, warnings, sizeof warnings), 0);
    EXPECT_STREQ(warnings, "");

    EXPECT_EQ(SdkLogout(handle), 1);
    char text[4096];
    EXPECT_EQ(SdkOnvifServices(handle, text, sizeof text), 0);
    EXPECT_EQ(SdkGetLastError(), SDK_ERR_INVALID_HANDLE);
    EXPECT_EQ(SdkOnvifTakeWarnings(handle, text, sizeof text), 0);
    EXPECT_EQ(SdkGetLastError(), SDK_ERR_INVALID_HANDLE);
}

TEST_F(OnvifLogin, OldDevicesAndMissingServices) {
    const std::vector<LoginCase> cases = {
        {"GetServices a fault",
         [](SoapTestServer& s) { s.Script("GetServices", Fault(500, "ter:ActionNotSupported")); },
         SDK_OK,
         {"GetSystemDateAndTime", "GetServices", "GetCapabilities"}},
        {"GetServices a bare 400",
         [](SoapTestServer& s) {
             s.Script("GetServices", ScriptedSoap{400, "", 0});
         },
         SDK_OK,
         {"GetSystemDateAndTime", "GetServices", "GetCapabilities"}},
        {"GetServices answered with something else",
         [](SoapTestServer& s) {
             s.Script("GetServices", ScriptedSoap{200, Envelope("<other/>"), 0});
         },
         SDK_OK,
         {"GetSystemDateAndTime", "GetServices", "GetCapabilities"}},
        {"no media service",
         [](SoapTestServer& s) {
             s.Script("GetServices",
                      ScriptedSoap{200, Envelope(onviftest::ServicesBody({{onviftest::kDeviceNs, "/d"}})), 0});
         },
         SDK_ERR_NOT_SUPPORTED, kPlainLogin},
    };
    RunLoginCases(cases, [this](long handle, const SoapTestServer&) {
        if (handle != 0) {
            EXPECT_EQ(Services(handle)[1]["service"].asString(), "Media");
        }
    });
}

TEST_F(OnvifLogin, FaultDetail) {
    m_server.Script("GetServices", Fault(500, "ter:ActionNotSupported"));
    m_server.Script("GetCapabilities", Fault(500, "ter:ActionNotSupported"));
    EXPECT_EQ(Login(), 0);
    EXPECT_EQ(SdkGetLastError(), SDK_ERR_SOAP_FAULT);
    EXPECT_EQ(Detail(), "Receiver/ActionNotSupported: No such operation");
}

TEST_F(OnvifLogin, LimitsBoundTheLogin) {
    struct LimitCase {
        const char* name;
        const char* operation;
        int capMs;
        int deadlineMs;
        int limit;
    };
    const LimitCase cases[] = {
        {"cap, time never answered", "GetSystemDateAndTime", 300, 0, SDK_LIMIT_CAP},
        {"cap, services never answered", "GetServices", 300, 0, SDK_LIMIT_CAP},
        {"deadline", "GetServices", 0, 300, SDK_LIMIT_DEADLINE},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.Script(c.operation, ScriptedSoap{200, "", 20000}, 1);
        SdkNetworkOptions options{};
        options.capTimeoutMs = c.capMs;
        options.deadlineMs = c.deadlineMs;
        const auto start = Clock::now();
        EXPECT_EQ(Login(&options), 0);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
        EXPECT_EQ(SdkGetLastError(), SDK_ERR_TIMEOUT);
        int limitMs = 0;
        EXPECT_EQ(SdkGetLastTimeoutLimit(&limitMs), c.limit);
        EXPECT_EQ(limitMs, 300);
    }
}

TEST_F(OnvifLogin, ReplyPastTheCap) {
    const std::string filler(std::size_t(1) << 21, ' ');
    m_server.Script("GetServices", ScriptedSoap{200, Envelope(filler), 0});
    EXPECT_EQ(Login(), 0);
    EXPECT_EQ(SdkGetLastError(), SDK_ERR_REPLY_TOO_LARGE);
}

TEST_F(OnvifLogin, BadArguments) {
    SdkNetworkOptions pinWithoutTls{};
    pinWithoutTls.pinnedKey = "sha256//AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    EXPECT_EQ(SdkLoginOnvifWith("127.0.0.1", m_server.Port(), kUser, kPassword, &pinWithoutTls), 0);
    EXPECT_EQ(SdkGetLastError(), SDK_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(SdkLoginOnvif("127.0.0.1/x", m_server.Port(), kUser, kPassword, 0), 0);
    EXPECT_EQ(SdkGetLastError(), SDK_ERR_INVALID_ARGUMENT);
    EXPECT_EQ(SdkLoginOnvif("127.0.0.1", m_server.Port(), kUser, nullptr, 0), 0);
    EXPECT_EQ(SdkGetLastError(), SDK_ERR_INVALID_ARGUMENT);
}

// The same two replies as devices write them: any prefixes, default
// namespaces, SOAP 1.1. The token must follow the clock read from each.
struct StyleCase {
    const char* name;
    std::string time;      // GetSystemDateAndTimeResponse envelope, %s for the date and time parts
    std::string services;  // GetServicesResponse envelope
};

std::string TimeParts(const char* t, std::time_t now) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    char parts[1024];
    std::snprintf(parts, sizeof parts,
                  "<%sTime><%sHour>%d</%sHour><%sMinute>%d</%sMinute><%sSecond>%d</%sSecond></%sTime>"
                  "<%sDate><%sYear>%d</%sYear><%sMonth>%d</%sMonth><%sDay>%d</%sDay></%sDate>",
                  t, t, utc.tm_hour, t, t, utc.tm_min, t, t, utc.tm_sec, t, t, t, t, utc.tm_year + 1900, t, t,
                  utc.tm_mon + 1, t, t, utc.tm_mday, t, t);
    return parts;
}

TEST_F(OnvifLogin, PrefixesOfAnyKind) {
    const std::time_t deviceNow = std::time(nullptr) + 7200;
    const std::string soap12 = "http://www.w3.org/2003/05/soap-envelope";
    const std::string soap11 = "http://schemas.xmlsoap.org/soap/envelope/";
    const std::string tds = onviftest::kDeviceNs;
    const std::string tt = "http://www.onvif.org/ver10/schema";
    const std::string service = "<Service><Namespace>" + std::string(onviftest::kMedia20) +
                                "</Namespace><XAddr>http://0.0.0.0/m2</XAddr></Service>";
    const std::vector<StyleCase> cases = {
        {"SOAP-ENV, ns1, ns2",
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + soap12 + "\" xmlns:ns1=\"" + tds + "\" xmlns:ns2=\"" + tt +
             "\"><SOAP-ENV:Body><ns1:GetSystemDateAndTimeResponse><ns1:SystemDateAndTime><ns2:UTCDateTime>" +
             TimeParts("ns2:", deviceNow) +
             "</ns2:UTCDateTime></ns1:SystemDateAndTime></ns1:GetSystemDateAndTimeResponse></SOAP-ENV:Body>"
             "</SOAP-ENV:Envelope>",
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"" + soap12 + "\" xmlns:ns1=\"" + tds +
             "\"><SOAP-ENV:Body><ns1:GetServicesResponse><ns1:Service><ns1:Namespace>" + onviftest::kMedia20 +
             "</ns1:Namespace><ns1:XAddr>http://0.0.0.0/m2</ns1:XAddr></ns1:Service></ns1:GetServicesResponse>"
             "</SOAP-ENV:Body></SOAP-ENV:Envelope>"},
        {"default namespaces",
         "<Envelope xmlns=\"" + soap12 + "\"><Body><GetSystemDateAndTimeResponse xmlns=\"" + tds +
             "\"><SystemDateAndTime><UTCDateTime xmlns=\"" + tt + "\">" + TimeParts("", deviceNow) +
             "</UTCDateTime></SystemDateAndTime></GetSystemDateAndTimeResponse></Body></Envelope>",
         "<Envelope xmlns=\"" + soap12 + "\"><Body><GetServicesResponse xmlns=\"" + tds + "\">" + service +
             "</GetServicesResponse></Body></Envelope>"},
        {"SOAP 1.1, prefixes declared where used",
         "<s:Envelope xmlns:s=\"" + soap11 + "\"><s:Body><d:GetSystemDateAndTimeResponse xmlns:d=\"" + tds +
             "\"><d:SystemDateAndTime><t:UTCDateTime xmlns:t=\"" + tt + "\">" + TimeParts("t:", deviceNow) +
             "</t:UTCDateTime></d:SystemDateAndTime></d:GetSystemDateAndTimeResponse></s:Body></s:Envelope>",
         "<s:Envelope xmlns:s=\"" + soap11 + "\"><s:Body><GetServicesResponse xmlns=\"" + tds + "\">" + service +
             "</GetServicesResponse></s:Body></s:Envelope>"},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.name);
        SoapTestServer server;
        ASSERT_TRUE(server.Start());
        server.RequireToken(kUser, kPassword);
        server.SetClockOffset(std::chrono::hours(2));
        server.Script("GetSystemDateAndTime", ScriptedSoap{200, c.time, 0});
        server.Script("GetServices", ScriptedSoap{200, c.services, 0});
        const long handle = SdkLoginOnvif("127.0.0.1", server.Port(), kUser, kPassword, 5000);
        ASSERT_NE(handle, 0) << SdkGetLastError();
        EXPECT_EQ(DeviceOperations(server.Operations()), kPlainLogin);
        EXPECT_EQ(Services(handle)[0]["service"].asString(), "Media2");
        SdkLogout(handle);
    }
}

}  // namespace
