// kxdevice's ONVIF face: SOAP requests written with any prefixes, the
// UsernameToken check, the ONVIF fault kinds, sets checked against the
// options and kept in the state file, the options of each encoding.
#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "KxdeviceProcess.h"
#include "OnvifSecurity.h"
#include "OnvifService.h"
#include "RequestHandler.h"
#include "SimDevice.h"

namespace {

using namespace kxdevice;
using kxtest::kPassword;
using kxtest::KxdeviceProcess;
using kxtest::ParseJson;
using kxtest::RawExchange;
using kxtest::RawReply;
using kxtest::TempDir;

const char* const kUser = "admin";
const char* const kSecret = "onvif-test-secret";
const char* const kSoapNs = "http://www.w3.org/2003/05/soap-envelope";
const char* const kMedia2Ns = "http://www.onvif.org/ver20/media/wsdl";
const char* const kMediaNs = "http://www.onvif.org/ver10/media/wsdl";
const char* const kDeviceNs = "http://www.onvif.org/ver10/device/wsdl";
const char* const kSchemaNs = "http://www.onvif.org/ver10/schema";

std::string Base64(const std::string& bytes) {
    std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
    out.resize(static_cast<std::size_t>(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                                        reinterpret_cast<const unsigned char*>(bytes.data()),
                                                        static_cast<int>(bytes.size()))));
    return out;
}

std::string Sha1(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha1(), nullptr);
    return std::string(reinterpret_cast<char*>(digest), length);
}

std::string IsoTime(std::chrono::system_clock::time_point at) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(at);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.250Z", &parts);
    return text;
}

// A Security header as a client writes it, its digest made here.
std::string SecurityHeader(const std::string& nonce, const std::string& created, const std::string& password = kSecret,
                           const std::string& user = kUser) {
    return "<wsse:Security "
           "xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\" "
           "xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">"
           "<wsse:UsernameToken><wsse:Username>" +
           user +
           "</wsse:Username><wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">" +
           Base64(Sha1(nonce + created + password)) + "</wsse:Password><wsse:Nonce>" + Base64(nonce) +
           "</wsse:Nonce><wsu:Created>" + created + "</wsu:Created></wsse:UsernameToken></wsse:Security>";
}

std::string Envelope(const std::string& header, const std::string& operation) {
    return std::string("<s:Envelope xmlns:s=\"") + kSoapNs + "\"><s:Header>" + header + "</s:Header><s:Body>" +
           operation + "</s:Body></s:Envelope>";
}

// `inner` inside <NAME xmlns="NS">.
std::string Operation(const char* ns, const std::string& name, const std::string& inner = "") {
    return "<" + name + " xmlns=\"" + ns + "\" xmlns:tt=\"" + kSchemaNs + "\">" + inner + "</" + name + ">";
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The built-in camera behind its faults and the ONVIF face, without a socket.
class OnvifFace : public ::testing::Test {
protected:
    OnvifFace()
        : m_model(std::make_shared<simdevice::CSimDevice>(simdevice::CSimDevice::BuiltInProfile())),
          m_faults(std::make_shared<simdevice::CFaultyDevice>(m_model)),
          m_service(*m_faults, *m_faults, std::make_unique<UsernameTokenCheck>(kUser, kSecret), Settings()),
          m_handler(*m_faults, *m_faults, nullptr, HandlerSettings{}, nullptr) {
        m_handler.ServeOnvif(&m_service);
    }

    OnvifSettings Settings() const {
        OnvifSettings settings;
        settings.model = "test camera";
        settings.channels = m_model->Channels();
        return settings;
    }

    std::string FreshToken(std::chrono::seconds offset = std::chrono::seconds(0)) {
        return SecurityHeader("nonce-" + std::to_string(++m_nonces),
                              IsoTime(std::chrono::system_clock::now() + offset));
    }

    HttpResponse Post(const std::string& path, const std::string& body) {
        HttpRequest request;
        request.method = "POST";
        request.target = request.path = path;
        request.headers.emplace_back("Host", "127.0.0.1:8000");
        request.body = body;
        request.remoteAddr = "127.0.0.1";
        return m_handler.Handle(request);
    }

    // An authenticated call of a Media2 (or another service's) operation.
    HttpResponse Call(const char* ns, const std::string& name, const std::string& inner = "") {
        const std::string path = ns == std::string(kMedia2Ns)  ? "/onvif/media2_service"
                                 : ns == std::string(kMediaNs) ? "/onvif/media_service"
                                                               : "/onvif/device_service";
        return Post(path, Envelope(FreshToken(), Operation(ns, name, inner)));
    }

    void AddFault(const std::string& text) { m_faults->AddFault(simdevice::ParseFault(text)); }

    std::string SetMedia2Video(const std::string& token, const std::string& body) {
        const HttpResponse response = Call(kMedia2Ns, "SetVideoEncoderConfiguration",
                                           "<Configuration token=\"" + token + "\">" + body + "</Configuration>");
        return std::to_string(response.status) + " " + response.body;
    }

    std::shared_ptr<simdevice::CSimDevice> m_model;
    std::shared_ptr<simdevice::CFaultyDevice> m_faults;
    OnvifService m_service;
    RequestHandler m_handler;
    int m_nonces = 0;
};

// The same request in the prefixes and default namespaces clients write,
// and requests that are no ONVIF operation.
TEST_F(OnvifFace, ReadsRequestsByNamespaceWhateverThePrefix) {
    struct Case {
        std::string body;
        int status;
        const char* part;
    } cases[] = {
        {Envelope(FreshToken(), Operation(kMediaNs, "GetProfiles")), 200, "<trt:Profiles token=\"Profile_1_1\""},
        {std::string("<soap:Envelope xmlns:soap=\"") + kSoapNs + "\" xmlns:trt=\"" + kMediaNs + "\"><soap:Header>" +
             FreshToken() + "</soap:Header><soap:Body><trt:GetProfiles/></soap:Body></soap:Envelope>",
         200, "Profile_2_2"},
        {std::string("<Envelope xmlns=\"") + kSoapNs + "\"><Header>" + FreshToken() +
             "</Header><Body><m:GetProfiles xmlns:m=\"" + kMediaNs + "\"/></Body></Envelope>",
         200, "VideoEncoder_1_1"},
        {Envelope(FreshToken(), Operation(kMedia2Ns, "GetProfiles")), 500, "ter:ActionNotSupported"},
        {Envelope(FreshToken(), Operation(kMediaNs, "Reboot")), 500, "ter:ActionNotSupported"},
        {"<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body/></s:Envelope>", 400,
         "ter:WellFormed"},
        {"<s:Envelope xmlns:s=\"" + std::string(kSoapNs) + "\"><s:Body><unclosed", 400, "ter:WellFormed"},
        {"<!DOCTYPE x [<!ENTITY a \"aaaa\">]><x>&a;</x>", 400, "ter:WellFormed"},
        {std::string(kMaxSoapBytes + 1, ' '), 413, "too large"},
    };
    for (const Case& c : cases) {
        const HttpResponse response = Post("/onvif/media_service", c.body);
        EXPECT_EQ(response.status, c.status) << c.body.substr(0, 200) << "\n" << response.body;
        EXPECT_TRUE(Has(response.body, c.part)) << c.body.substr(0, 200) << "\n" << response.body;
    }
    // A Media2 operation at its own service, and no JSON face beside it.
    EXPECT_EQ(Call(kMedia2Ns, "GetProfiles", "<Type>All</Type>").status, 200);
    EXPECT_EQ(Post("/jsonrpc", "{}").status, 404);
}

TEST_F(OnvifFace, RefusesTokensThatAreWrongStaleOrReplayed) {
    const auto now = std::chrono::system_clock::now();
    const std::string reused = SecurityHeader("same-nonce", IsoTime(now));
    struct Case {
        const char* what;
        std::string header;
        int status;
    } cases[] = {
        {"right", SecurityHeader("n1", IsoTime(now)), 200},
        {"wrong password", SecurityHeader("n2", IsoTime(now), "other"), 400},
        {"other user", SecurityHeader("n3", IsoTime(now), kSecret, "guest"), 400},
        {"six minutes old", SecurityHeader("n4", IsoTime(now - std::chrono::minutes(6))), 400},
        {"six minutes ahead", SecurityHeader("n5", IsoTime(now + std::chrono::minutes(6))), 400},
        {"four minutes old", SecurityHeader("n6", IsoTime(now - std::chrono::minutes(4))), 200},
        {"none", "", 400},
        {"nonce first", reused, 200},
        {"nonce again", reused, 400},
    };
    for (const Case& c : cases) {
        const HttpResponse response =
            Post("/onvif/device_service", Envelope(c.header, Operation(kDeviceNs, "GetDeviceInformation")));
        EXPECT_EQ(response.status, c.status) << c.what << "\n" << response.body;
        if (c.status == 400) {
            EXPECT_TRUE(Has(response.body, "ter:NotAuthorized")) << c.what;
        }
    }
    // The clock comes without a login, as the standard allows.
    EXPECT_EQ(Post("/onvif/device_service", Envelope("", Operation(kDeviceNs, "GetSystemDateAndTime"))).status, 200);
}

TEST(OnvifSecurity, ReadsTheDateTimesClientsWrite) {
    struct Case {
        const char* text;
        bool ok;
        long long seconds;
    } cases[] = {
        {"2024-05-01T12:00:00Z", true, 1714564800},
        {"2024-05-01T12:00:00.123Z", true, 1714564800},
        {"2024-05-01T14:00:00+02:00", true, 1714564800},
        {"2024-05-01T12:00:00", true, 1714564800},
        {"2024-05-01 12:00:00Z", false, 0},
        {"2024-13-01T12:00:00Z", false, 0},
        {"2024-05-01T12:00:00+2", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        long long seconds = 0;
        EXPECT_EQ(ParseDateTime(c.text, seconds), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(seconds, c.seconds) << c.text;
        }
    }
}

// The device's clock an hour fast: its time says so, and a token is taken
// within the window around that clock, not the real one.
TEST_F(OnvifFace, ClockSkewMovesTheClockAndTheTokenWindow) {
    AddFault("clock-skew:3600");
    const std::string reply =
        Post("/onvif/device_service", Envelope("", Operation(kDeviceNs, "GetSystemDateAndTime"))).body;
    const std::time_t ahead =
        std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + std::chrono::hours(1));
    std::tm parts{};
    gmtime_r(&ahead, &parts);
    const std::string hour = "<tt:Hour>" + std::to_string(parts.tm_hour) + "</tt:Hour>";
    const std::string earlier = "<tt:Hour>" + std::to_string((parts.tm_hour + 23) % 24) + "</tt:Hour>";
    EXPECT_TRUE(Has(reply, hour) || (parts.tm_min == 0 && Has(reply, earlier))) << reply;
    const std::string information = Operation(kDeviceNs, "GetDeviceInformation");
    EXPECT_EQ(Post("/onvif/device_service", Envelope(FreshToken(), information)).status, 400);
    EXPECT_EQ(Post("/onvif/device_service", Envelope(FreshToken(std::chrono::hours(1)), information)).status, 200);
}

TEST_F(OnvifFace, WithoutMedia2OnlyVer10IsServed) {
    const auto listed = [](const std::string& services, const char* ns) {
        return Has(services, std::string("<tds:Namespace>") + ns + "</tds:Namespace>");
    };
    EXPECT_TRUE(listed(Call(kDeviceNs, "GetServices", "<IncludeCapability>false</IncludeCapability>").body, kMedia2Ns));
    AddFault("no-media2");
    const std::string services = Call(kDeviceNs, "GetServices", "<IncludeCapability>true</IncludeCapability>").body;
    EXPECT_FALSE(listed(services, kMedia2Ns)) << services;
    EXPECT_TRUE(listed(services, kMediaNs)) << services;
    EXPECT_EQ(Call(kMedia2Ns, "GetProfiles", "<Type>All</Type>").status, 404);
    EXPECT_EQ(Call(kMediaNs, "GetProfiles").status, 200);
}

TEST_F(OnvifFace, ScriptedSoapFaultAnswersTheOperation) {
    AddFault("soap-fault:GetProfiles");
    const HttpResponse refused = Call(kMediaNs, "GetProfiles");
    EXPECT_EQ(refused.status, 500);
    EXPECT_TRUE(Has(refused.body, "ter:Action")) << refused.body;
    EXPECT_EQ(Call(kMediaNs, "GetVideoSources").status, 200);
}

// Sets are checked against the options of the stream's encoding, written
// through the device, and read back; a device that ignores writes says yes
// and keeps its table.
TEST_F(OnvifFace, SetsAreCheckedAppliedAndReadBack) {
    const std::string rate =
        "<tt:RateControl><tt:FrameRateLimit>10</tt:FrameRateLimit>"
        "<tt:BitrateLimit>2048</tt:BitrateLimit></tt:RateControl>";
    struct Case {
        std::string body;
        const char* answer;
    } cases[] = {
        {"<tt:Encoding>H264</tt:Encoding>" + rate, "200 "},
        {"<tt:Encoding>H265</tt:Encoding><tt:Resolution><tt:Width>704</tt:Width><tt:Height>576</tt:Height></"
         "tt:Resolution>",
         "ter:ConfigModify"},
        {"<tt:RateControl><tt:BitrateLimit>99999</tt:BitrateLimit></tt:RateControl>", "ter:ConfigModify"},
        {"<tt:RateControl><tt:FrameRateLimit>26</tt:FrameRateLimit></tt:RateControl>", "ter:ConfigModify"},
        {"<tt:RateControl><tt:FrameRateLimit>fast</tt:FrameRateLimit></tt:RateControl>", "ter:InvalidArgVal"},
        {"<tt:Encoding>MPEG4</tt:Encoding>", "ter:ConfigModify"},
    };
    for (const Case& c : cases) EXPECT_TRUE(Has(SetMedia2Video("VideoEncoder_1_1", c.body), c.answer)) << c.body;
    EXPECT_TRUE(Has(SetMedia2Video("VideoEncoder_9_1", rate), "ter:NoConfig"));
    const Json::Value video = m_model->Table(0)["MainFormat"][0]["Video"];
    EXPECT_EQ(video["FPS"].asInt(), 10);
    EXPECT_EQ(video["BitRate"].asInt(), 2048);
    EXPECT_EQ(video["Compression"].asString(), "H.264");
    const std::string read =
        Call(kMedia2Ns, "GetVideoEncoderConfigurations", "<ConfigurationToken>VideoEncoder_1_1</ConfigurationToken>")
            .body;
    EXPECT_TRUE(Has(read, "<tt:FrameRateLimit>10</tt:FrameRateLimit>")) << read;
    EXPECT_TRUE(Has(read, "GovLength=\"50\"")) << read;

    AddFault("configManager.setConfig=ignore");
    EXPECT_TRUE(Has(SetMedia2Video("VideoEncoder_1_1",
                                   "<tt:RateControl><tt:FrameRateLimit>5</tt:FrameRateLimit>"
                                   "</tt:RateControl>"),
                    "200 "));
    EXPECT_EQ(m_model->Table(0)["MainFormat"][0]["Video"]["FPS"].asInt(), 10);
}

TEST_F(OnvifFace, AudioComesAndGoesWithTheProfile) {
    const std::string profile = "<ProfileToken>Profile_1_1</ProfileToken>";
    EXPECT_EQ(Call(kMediaNs, "RemoveAudioEncoderConfiguration", profile).status, 200);
    EXPECT_FALSE(m_model->Table(0)["MainFormat"][0]["AudioEnable"].asBool());
    EXPECT_FALSE(Has(Call(kMediaNs, "GetProfile", profile).body, "AudioEncoderConfiguration"));
    EXPECT_EQ(Call(kMedia2Ns, "AddConfiguration",
                   profile + "<Configuration><Type>AudioEncoder</Type><Token>AudioEncoder_1_1</Token></Configuration>")
                  .status,
              200);
    EXPECT_TRUE(m_model->Table(0)["MainFormat"][0]["AudioEnable"].asBool());
    const HttpResponse set = Call(kMedia2Ns, "SetAudioEncoderConfiguration",
                                  "<Configuration token=\"AudioEncoder_1_1\"><tt:Encoding>MP4A-LATM</tt:Encoding>"
                                  "<tt:Bitrate>64</tt:Bitrate><tt:SampleRate>16</tt:SampleRate></Configuration>");
    EXPECT_EQ(set.status, 200) << set.body;
    const Json::Value audio = m_model->Table(0)["MainFormat"][0]["Audio"];
    EXPECT_EQ(audio["Compression"].asString(), "AAC");
    EXPECT_EQ(audio["Frequency"].asInt(), 16000);
}

// Each encoding has its own resolutions (the capabilities' per-encoding
// lists); ver10 shows no H.265.
TEST_F(OnvifFace, OptionsFollowEachEncoding) {
    const std::string token = "<ConfigurationToken>VideoEncoder_1_1</ConfigurationToken>";
    const std::string media2 = Call(kMedia2Ns, "GetVideoEncoderConfigurationOptions", token).body;
    struct Case {
        const char* encoding;
        const char* has;
        const char* lacks;
    } cases[] = {
        {"H264", "<tt:Width>704</tt:Width><tt:Height>576</tt:Height>", nullptr},
        {"H265", "<tt:Width>1280</tt:Width><tt:Height>960</tt:Height>", "<tt:Width>704</tt:Width>"},
        {"JPEG", "<tt:Width>352</tt:Width><tt:Height>288</tt:Height>", "<tt:Width>1920</tt:Width>"},
    };
    for (const Case& c : cases) {
        const std::size_t start = media2.find(std::string("<tt:Encoding>") + c.encoding + "</tt:Encoding>");
        ASSERT_NE(start, std::string::npos) << c.encoding << "\n" << media2;
        const std::string options = media2.substr(start, media2.find("</tr2:Options>", start) - start);
        EXPECT_TRUE(Has(options, c.has)) << c.encoding << "\n" << options;
        if (c.lacks != nullptr) {
            EXPECT_FALSE(Has(options, c.lacks)) << c.encoding << "\n" << options;
        }
        EXPECT_TRUE(Has(options, "<tt:BitrateRange><tt:Min>1024</tt:Min><tt:Max>8192</tt:Max>")) << options;
    }
    EXPECT_TRUE(Has(media2, "FrameRatesSupported=\"25 24")) << media2;
    const std::string ver10 = Call(kMediaNs, "GetVideoEncoderConfigurationOptions", token).body;
    EXPECT_TRUE(Has(ver10, "<tt:H264ProfilesSupported>High</tt:H264ProfilesSupported>")) << ver10;
    EXPECT_FALSE(Has(ver10, "H265")) << ver10;
    // Channel 2's main stream runs H.265: ver10 has no configuration to show.
    EXPECT_TRUE(
        Has(Call(kMediaNs, "GetVideoEncoderConfiguration", "<ConfigurationToken>VideoEncoder_2_1</ConfigurationToken>")
                .body,
            "ter:NoConfig"));
}

std::string SoapPost(const std::string& path, const std::string& body) {
    return "POST " + path +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/soap+xml\r\nConnection: close\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A set on the ONVIF face is kept in --state as a JSON-face set is, and the
// next run serves it.
TEST(OnvifProcess, SetsPersistInTheStateFile) {
    TempDir dir;
    const std::string state = dir.Path("state.json");
    const std::string set = Operation(kMedia2Ns, "SetVideoEncoderConfiguration",
                                      "<Configuration token=\"VideoEncoder_1_2\"><tt:RateControl>"
                                      "<tt:BitrateLimit>1536</tt:BitrateLimit></tt:RateControl></Configuration>");
    {
        KxdeviceProcess device({"--protocol", "onvif", "--state", state, "--user", kUser});
        ASSERT_TRUE(device.Started());
        const RawReply reply = RawExchange(
            device.Port(),
            SoapPost("/onvif/media2_service",
                     Envelope(SecurityHeader("p1", IsoTime(std::chrono::system_clock::now()), kPassword), set)));
        EXPECT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(device.Stop(), 0);
    }
    std::ifstream file(state);
    const Json::Value saved = ParseJson(std::string(std::istreambuf_iterator<char>(file), {}));
    EXPECT_EQ(saved["channels"][0]["table"]["ExtraFormat"][0]["Video"]["BitRate"].asInt(), 1536);

    KxdeviceProcess again({"--protocol", "onvif", "--state", state});
    ASSERT_TRUE(again.Started());
    const RawReply read = RawExchange(
        again.Port(), SoapPost("/onvif/media2_service",
                               Envelope(SecurityHeader("p2", IsoTime(std::chrono::system_clock::now()), kPassword),
                                        Operation(kMedia2Ns, "GetVideoEncoderConfigurations",
                                                  "<ConfigurationToken>VideoEncoder_1_2</ConfigurationToken>"))));
    EXPECT_TRUE(Has(read.body, "<tt:BitrateLimit>1536</tt:BitrateLimit>")) << read.body;
    EXPECT_EQ(again.Stop(), 0);
}

}  // namespace
