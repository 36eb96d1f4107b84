#include "SoapTransport.h"

#include <cstdlib>

#include "DeviceClock.h"
#include "DeviceServices.h"
#include "DeviceNetSdkEndpoint.h"
#include "DeviceNetSdkOnvif.h"
#include "SoapReply.h"
#include "UsernameToken.h"
#include "XmlNames.h"

namespace onvif {

namespace {

using SystemClock = std::chrono::system_clock;

// How far the device's clock must have moved for a refused token to be sent
// again on the new clock.
const std::chrono::milliseconds kClockSlack(2000);

// The path ONVIF gives the Device service, where a login starts.
const char* const kDevicePath = "/onvif/device_service";

std::string Envelope(const std::string& header, const std::string& bodyXml) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"") + ns::kSoap + "\">" +
           (header.empty() ? "" : "<s:Header>" + header + "</s:Header>") + "<s:Body>" + bodyXml +
           "</s:Body></s:Envelope>";
}

}  // namespace

CSoapTransport::CSoapTransport(const devicenetsdk::DeviceAddress& address, const std::string& user,
                               const std::string& password)
    : m_connection(address, user, password, devicenetsdk::HttpAuth::DigestOnChallenge),
      m_user(user),
      m_password(password) {
    m_paths[Service::Device] = kDevicePath;
}

CSoapTransport::~CSoapTransport() = default;

bool CSoapTransport::Has(Service service) const { return m_paths.count(service) != 0; }

bool CSoapTransport::SetAddress(Service service, const std::string& address) {
    const std::string path = PathOfAddress(address);
    if (path.empty()) return false;
    m_paths[service] = path;
    return true;
}

int CSoapTransport::Call(Service service, const std::string& action, const std::string& bodyXml,
                         Clock::time_point deadline, pugi::xml_document& reply, pugi::xml_node& body) {
    TokenRefusal refusal = TokenRefusal::None;
    const int error = Exchange(service, action, bodyXml, true, deadline, reply, body, refusal);
    if (refusal == TokenRefusal::None) return error;
    const std::chrono::milliseconds before = m_offset;
    if (LearnClock(deadline) != SDK_OK) return error;
    if (refusal != TokenRefusal::Expired && std::chrono::abs(m_offset - before) <= kClockSlack) return error;
    return Exchange(service, action, bodyXml, true, deadline, reply, body, refusal);
}

int CSoapTransport::CallAnonymous(Service service, const std::string& action, const std::string& bodyXml,
                                  Clock::time_point deadline, pugi::xml_document& reply, pugi::xml_node& body) {
    TokenRefusal refusal = TokenRefusal::None;
    return Exchange(service, action, bodyXml, false, deadline, reply, body, refusal);
}

int CSoapTransport::LearnClock(Clock::time_point deadline) {
    pugi::xml_document reply;
    pugi::xml_node body;
    TokenRefusal refusal = TokenRefusal::None;
    int error = Exchange(Service::Device, kGetSystemDateAndTimeAction, kGetSystemDateAndTime, false, deadline, reply,
                         body, refusal);
    if (error == SDK_ERR_LOGIN_REFUSED) {
        // Some devices want credentials even for the time; their clock is
        // not known yet, so the token is on ours.
        const std::chrono::milliseconds before = m_offset;
        m_offset = std::chrono::milliseconds(0);
        error = Exchange(Service::Device, kGetSystemDateAndTimeAction, kGetSystemDateAndTime, true, deadline, reply,
                         body, refusal);
        if (error != SDK_OK) m_offset = before;
    }
    if (error != SDK_OK) return error;
    SystemClock::time_point deviceUtc;
    // A device that gives no UTC time is taken to keep ours.
    m_offset = ReadDeviceUtc(body, deviceUtc)
                   ? std::chrono::duration_cast<std::chrono::milliseconds>(deviceUtc - SystemClock::now())
                   : std::chrono::milliseconds(0);
    return SDK_OK;
}

int CSoapTransport::Exchange(Service service, const std::string& action, const std::string& bodyXml, bool token,
                             Clock::time_point deadline, pugi::xml_document& reply, pugi::xml_node& body,
                             TokenRefusal& refusal) {
    body = pugi::xml_node();
    refusal = TokenRefusal::None;
    const auto path = m_paths.find(service);
    if (path == m_paths.end()) return SDK_ERR_NOT_SUPPORTED;
    const auto leftMs = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (leftMs <= 0) return SDK_ERR_TIMEOUT;

    std::string header;
    if (token) {
        header = SecurityHeader(m_user, m_password, SystemClock::now() + m_offset);
        if (header.empty()) return SDK_ERR_NOT_SUPPORTED;
    }
    devicenetsdk::PostRequest request;
    request.path = path->second;
    request.contentType = "application/soap+xml; charset=utf-8; action=\"" + action + "\"";
    request.keepErrorBody = true;
    devicenetsdk::PostLimits limits;
    limits.timeoutMs = static_cast<int>(leftMs);
    limits.maxBody = kMaxReplyBytes;
    limits.maxHeaders = kMaxHeaderBytes;
    std::string text;
    const int error = m_connection.Post(request, Envelope(header, bodyXml), limits, text);
    if (error == SDK_ERR_REPLY_TOO_LARGE) devicenetsdk::RecordErrorDetail("the device's reply passed 1 MiB");
    // A fault comes with 400 or 500 (or 401 from some devices); a status
    // without one stays the status's error.
    const bool statusWithBody = error == SDK_ERR_HTTP_STATUS || error == SDK_ERR_LOGIN_REFUSED;
    if (error != SDK_OK && !(statusWithBody && !text.empty())) return error;
    const SoapReply read = ReadSoapReply(text, reply);
    if (error != SDK_OK && read.error != SDK_ERR_SOAP_FAULT && read.error != SDK_ERR_LOGIN_REFUSED) return error;
    if (read.error != SDK_OK) {
        devicenetsdk::RecordErrorDetail(read.fault);
        if (token && read.error == SDK_ERR_LOGIN_REFUSED) {
            refusal = read.expired ? TokenRefusal::Expired : TokenRefusal::Refused;
        }
        return read.error;
    }
    body = read.body;
    return SDK_OK;
}

}  // namespace onvif
