#include "SoapTestServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cstdio>
#include <ctime>
#include <pugixml.hpp>

#include "HttpDigest.h"
#include "LoopbackHttpServer.h"

namespace onviftest {

namespace {

const char* const kRealm = "onvif";
const char* const kSoapNs = "http://www.w3.org/2003/05/soap-envelope";
const char* const kErrorNs = "http://www.onvif.org/ver10/error";

pugi::xml_node ByLocalName(const pugi::xml_node& within, const char* local) {
    return within.select_node((std::string(".//*[local-name()='") + local + "']").c_str()).node();
}

std::string Decode64(const std::string& text) {
    std::string out(text.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return std::string();
    std::size_t size = static_cast<std::size_t>(n);
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '=' && size > 0; --i) --size;
    return out.substr(0, size);
}

std::string Encode64(const std::string& bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    return out.substr(0, static_cast<std::size_t>(n));
}

// Seconds since 1970 of "YYYY-MM-DDTHH:MM:SS[.fff]Z"; -1 for anything else.
long long ParseCreated(const std::string& text) {
    std::tm tm{};
    char zone = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec) != 6) {
        return -1;
    }
    zone = text.empty() ? 0 : text.back();
    if (zone != 'Z') return -1;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<long long>(timegm(&tm));
}

std::string DateTimeBody(std::time_t now) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[512];
    std::snprintf(text, sizeof text,
                  "<tds:GetSystemDateAndTimeResponse xmlns:tds=\"%s\" xmlns:tt=\"http://www.onvif.org/ver10/schema\">"
                  "<tds:SystemDateAndTime><tt:DateTimeType>NTP</tt:DateTimeType><tt:UTCDateTime><tt:Time>"
                  "<tt:Hour>%d</tt:Hour><tt:Minute>%d</tt:Minute><tt:Second>%d</tt:Second></tt:Time><tt:Date>"
                  "<tt:Year>%d</tt:Year><tt:Month>%d</tt:Month><tt:Day>%d</tt:Day></tt:Date></tt:UTCDateTime>"
                  "</tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>",
                  kDeviceNs, utc.tm_hour, utc.tm_min, utc.tm_sec, utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    return text;
}

const char* const kCapabilitiesBody =
    "<tds:GetCapabilitiesResponse xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" "
    "xmlns:tt=\"http://www.onvif.org/ver10/schema\"><tds:Capabilities>"
    "<tt:Device><tt:XAddr>http://192.0.2.7/onvif/device_service</tt:XAddr></tt:Device>"
    "<tt:Media><tt:XAddr>http://192.0.2.7/onvif/media_service</tt:XAddr></tt:Media>"
    "</tds:Capabilities></tds:GetCapabilitiesResponse>";

}  // namespace

std::string Envelope(const std::string& body) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><env:Envelope xmlns:env=\"") + kSoapNs +
           "\" xmlns:ter=\"" + kErrorNs + "\"><env:Body>" + body + "</env:Body></env:Envelope>";
}

std::string FaultEnvelope(const std::string& code, const std::string& subcode, const std::string& reason) {
    return Envelope("<env:Fault><env:Code><env:Value>" + code + "</env:Value><env:Subcode><env:Value>" + subcode +
                    "</env:Value></env:Subcode></env:Code><env:Reason><env:Text xml:lang=\"en\">" + reason +
                    "</env:Text></env:Reason></env:Fault>");
}

std::string ServicesBody(const std::vector<std::pair<std::string, std::string>>& namespaceAndPath) {
    std::string body = std::string("<tds:GetServicesResponse xmlns:tds=\"") + kDeviceNs +
                       "\" xmlns:tt=\"http://www.onvif.org/ver10/schema\">";
    for (const auto& [ns, path] : namespaceAndPath) {
        body += "<tds:Service><tds:Namespace>" + ns + "</tds:Namespace><tds:XAddr>http://192.0.2.7" + path +
                "</tds:XAddr><tds:Version><tt:Major>2</tt:Major><tt:Minor>60</tt:Minor></tds:Version></tds:Service>";
    }
    return body + "</tds:GetServicesResponse>";
}

SoapTestServer::SoapTestServer() = default;

SoapTestServer::~SoapTestServer() { Stop(); }

bool SoapTestServer::Start() {
    m_server = std::make_unique<httplib::Server>();
    m_server->new_task_queue = [] { return new httplib::ThreadPool(8); };
    m_server->set_keep_alive_timeout(1);
    m_server->Post(R"(/.*)",
                   [this](const httplib::Request& request, httplib::Response& response) { Handle(request, response); });
    m_port = testsupport::ListenOnLoopback(*m_server, m_thread);
    return m_port > 0;
}

void SoapTestServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_server) m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

void SoapTestServer::Script(const std::string& operation, const ScriptedSoap& reply, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripts[operation] = {reply, count};
}

void SoapTestServer::RequireToken(const std::string& user, const std::string& password, bool forTime) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tokenUser = user;
    m_tokenPassword = password;
    m_tokenForTime = forTime;
}

void SoapTestServer::RequireDigest(const std::string& user, const std::string& password) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_digestUser = user;
    m_digestPassword = password;
}

void SoapTestServer::SetClockOffset(std::chrono::seconds offset) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_offset = offset;
}

std::vector<ReceivedSoap> SoapTestServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<std::string> SoapTestServer::Operations() const {
    std::vector<std::string> operations;
    for (const ReceivedSoap& received : Requests()) operations.push_back(received.operation);
    return operations;
}

void SoapTestServer::CheckToken(ReceivedSoap& received) {
    pugi::xml_document document;
    if (!document.load_string(received.body.c_str())) return;
    const pugi::xml_node token = ByLocalName(document, "UsernameToken");
    if (!token) return;
    received.token = true;
    const pugi::xml_node password = ByLocalName(token, "Password");
    const pugi::xml_node nonce = ByLocalName(token, "Nonce");
    received.nonceEncoding = nonce.attribute("EncodingType").value();
    received.created = ByLocalName(token, "Created").text().get();
    const std::string rawNonce = Decode64(nonce.text().get());
    received.nonceBytes = rawNonce.size();
    const std::string joined = rawNonce + received.created + m_tokenPassword;
    unsigned char hash[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), hash);
    const long long now = static_cast<long long>(std::time(nullptr)) + m_offset.count();
    const long long created = ParseCreated(received.created);
    received.tokenValid =
        std::string(ByLocalName(token, "Username").text().get()) == m_tokenUser &&
        std::string(password.attribute("Type").value()).find("#PasswordDigest") != std::string::npos &&
        password.text().get() == Encode64(std::string(reinterpret_cast<char*>(hash), sizeof hash)) && created >= 0 &&
        created > now - 10 && created < now + 10;
}

void SoapTestServer::Handle(const httplib::Request& request, httplib::Response& response) {
    ReceivedSoap received;
    received.path = request.path;
    received.contentType = request.get_header_value("Content-Type");
    received.authorization = request.get_header_value("Authorization");
    received.body = request.body;
    {
        pugi::xml_document document;
        document.load_string(request.body.c_str());
        const pugi::xml_node body = ByLocalName(document, "Body");
        const std::string name = body.first_child().name();
        received.operation = name.substr(name.find(':') == std::string::npos ? 0 : name.find(':') + 1);
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    CheckToken(received);
    m_requests.push_back(received);
    if (!m_digestUser.empty() &&
        !testsupport::DigestAnswered(request, m_digestUser, m_digestPassword, kRealm, m_nonces)) {
        const std::string nonce = testsupport::DigestHash("MD5", "nonce" + std::to_string(++m_nextNonce));
        m_nonces.insert(nonce);
        testsupport::DigestChallenge(response, kRealm, nonce);
        return;
    }
    const bool needsToken = received.operation != "GetSystemDateAndTime" || m_tokenForTime;
    if (!m_tokenUser.empty() && needsToken && !received.tokenValid) {
        response.status = 400;
        response.set_content(FaultEnvelope("env:Sender", "ter:NotAuthorized", "Sender not authorized"),
                             "application/soap+xml");
        return;
    }
    ScriptedSoap reply;
    const auto script = m_scripts.find(received.operation);
    if (script != m_scripts.end()) {
        reply = script->second.first;
        if (script->second.second > 0 && --script->second.second == 0) m_scripts.erase(script);
    } else {
        reply.envelope = DefaultReply(received.operation);
        if (reply.envelope.empty()) {
            reply.status = 500;
            reply.envelope = FaultEnvelope("env:Receiver", "ter:ActionNotSupported", "No such operation");
        }
    }
    lock.unlock();
    if (reply.delayMs > 0 && !Wait(reply.delayMs)) return;
    response.status = reply.status;
    response.set_content(reply.envelope, "application/soap+xml; charset=utf-8");
}

std::string SoapTestServer::DefaultReply(const std::string& operation) {
    if (operation == "GetSystemDateAndTime") return Envelope(DateTimeBody(std::time(nullptr) + m_offset.count()));
    if (operation == "GetServices") {
        return Envelope(ServicesBody({{kDeviceNs, "/onvif/device_service"},
                                      {kMedia10, "/onvif/media_service"},
                                      {kMedia20, "/onvif/media2_service"}}));
    }
    if (operation == "GetCapabilities") return Envelope(kCapabilitiesBody);
    return std::string();
}

bool SoapTestServer::Wait(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

}  // namespace onviftest
