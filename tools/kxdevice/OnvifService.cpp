#include "OnvifService.h"

#include <algorithm>

#include "ConnectionFaults.h"
#include "OnvifOperations.h"
#include "OnvifTables.h"
#include "XmlNames.h"

namespace kxdevice {

namespace {

struct Service {
    const char* path;
    const char* ns;
    const std::vector<OnvifOperation>& (*operations)();
    bool media2;
};

// The one table of what is served where.
const Service kServices[] = {
    {kDevicePath, onvif::ns::kDevice, DeviceOperations, false},
    {kMediaPath, onvif::ns::kMedia, MediaOperations, false},
    {kMedia2Path, onvif::ns::kMedia2, Media2Operations, true},
};

const char* const kSoapType = "application/soap+xml; charset=utf-8";

const Service* ServiceAt(const std::string& path) {
    for (const Service& service : kServices) {
        if (path == service.path) return &service;
    }
    return nullptr;
}

const OnvifOperation* OperationOf(const Service& service, pugi::xml_node element) {
    if (onvif::NamespaceOf(element) != service.ns) return nullptr;
    const std::string_view local = onvif::LocalName(element.name());
    for (const OnvifOperation& operation : service.operations()) {
        if (local == operation.name) return &operation;
    }
    return nullptr;
}

HttpResponse FaultResponse(const SoapFault& fault) {
    HttpResponse response;
    // SOAP 1.2 over HTTP: a fault of the sender is 400, of the receiver 500.
    response.status = fault.sender ? 400 : 500;
    response.contentType = kSoapType;
    response.body = FaultEnvelope(fault);
    response.logDevice = fault.subcodes.empty() ? "fault" : fault.subcodes.back();
    return response;
}

HttpResponse NotFound() {
    HttpResponse response;
    response.status = 404;
    response.contentType = "text/plain";
    response.body = "no such service\n";
    response.logDevice = "-";
    return response;
}

// The address the client reached the device at, from its Host header, for
// the services' XAddr; only a host name, an address and a port are taken.
std::string BaseUrl(const std::string& scheme, const std::string& host) {
    const bool plain = !host.empty() && host.size() <= 255 &&
                       host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") ==
                           std::string::npos;
    return scheme + "://" + (plain ? host : std::string("127.0.0.1"));
}

const char* TokenLog(TokenResult result) {
    switch (result) {
        case TokenResult::Missing: return "auth-token";
        case TokenResult::Stale: return "auth-token-stale";
        case TokenResult::Replay: return "auth-token-replay";
        default: return "auth-token-wrong";
    }
}

}  // namespace

struct OnvifService::Faults {
    long clockSkew = 0;
    bool noMedia2 = false;
    std::vector<std::string> soapFaults;  // operations answered with a fault, or "*"
};

bool ParseOnvifAuth(const std::string& text, OnvifAuth& auth) {
    if (text == "token")
        auth = OnvifAuth::Token;
    else if (text == "digest")
        auth = OnvifAuth::Digest;
    else if (text == "both")
        auth = OnvifAuth::Both;
    else
        return false;
    return true;
}

OnvifService::OnvifService(simdevice::IDevice& device, simdevice::CFaultyDevice& faults,
                           std::unique_ptr<UsernameTokenCheck> tokens, OnvifSettings settings)
    : m_device(device), m_faults(faults), m_tokens(std::move(tokens)), m_settings(std::move(settings)) {}

bool OnvifService::Serves(const std::string& path) { return ServiceAt(path) != nullptr; }

OnvifService::Faults OnvifService::OnvifFaults() const {
    Faults faults;
    for (const simdevice::Fault& fault : m_faults.Faults()) {
        if (fault.count == 0) continue;
        if (fault.kind == simdevice::FaultKind::ClockSkew) faults.clockSkew = fault.arg;
        if (fault.kind == simdevice::FaultKind::NoMedia2) faults.noMedia2 = true;
        if (fault.kind == simdevice::FaultKind::SoapFault) faults.soapFaults.push_back(fault.text);
    }
    return faults;
}

std::unique_ptr<HttpResponse> OnvifService::Refused(const HttpRequest& request, const SoapRequest& soap,
                                                    const DigestCheck& digest,
                                                    std::chrono::system_clock::time_point now) {
    const OnvifAuth auth = m_settings.auth;
    if (m_tokens && auth != OnvifAuth::Token && digest) {
        if (std::unique_ptr<HttpResponse> refused = digest(request)) {
            refused->contentType = kSoapType;
            refused->body = FaultEnvelope(NotAuthorized("HTTP Digest authentication required"));
            return refused;
        }
    }
    if (!m_tokens || auth == OnvifAuth::Digest) return nullptr;
    const TokenResult result = m_tokens->Check(soap.header, now);
    if (result == TokenResult::Ok) return nullptr;
    auto refused = std::make_unique<HttpResponse>(FaultResponse(NotAuthorized(TokenResultText(result))));
    refused->logDevice = TokenLog(result);
    return refused;
}

HttpResponse OnvifService::Handle(const HttpRequest& request, const DigestCheck& digest,
                                  const std::function<void()>& onCommit) {
    try {
        const Faults faults = OnvifFaults();
        const Service* service = ServiceAt(request.path);
        if (service == nullptr || (service->media2 && faults.noMedia2)) return NotFound();
        if (request.body.size() > kMaxSoapBytes) {
            HttpResponse tooLarge = FaultResponse(InvalidArg("request too large"));
            tooLarge.status = 413;
            return tooLarge;
        }
        if (request.method != "POST") {
            HttpResponse wrong = FaultResponse(SoapFault{true, {"ter:InvalidArgs"}, "SOAP requests are POST"});
            wrong.status = 405;
            return wrong;
        }
        SoapRequest soap;
        std::string reason;
        if (!ReadEnvelope(request.body, soap, reason))
            return FaultResponse(SoapFault{true, {"ter:WellFormed"}, reason});
        const OnvifOperation* operation = OperationOf(*service, soap.operation);
        if (operation == nullptr)
            return FaultResponse(ActionNotSupported("no operation " +
                                                    std::string(onvif::LocalName(soap.operation.name())).substr(0, 64) +
                                                    " at " + service->path));
        const auto now = std::chrono::system_clock::now() + std::chrono::seconds(faults.clockSkew);
        if (!operation->open) {
            if (std::unique_ptr<HttpResponse> refused = Refused(request, soap, digest, now)) {
                refused->logMethod = operation->name;
                return *refused;
            }
        }
        HttpResponse response;
        response.logMethod = operation->name;
        if (std::find_if(faults.soapFaults.begin(), faults.soapFaults.end(), [&](const std::string& name) {
                return name == "*" || name == operation->name;
            }) != faults.soapFaults.end()) {
            response = FaultResponse(DeviceFailed("scripted fault"));
            response.logMethod = operation->name;
            response.logDevice = "soap-fault";
            return response;
        }
        OnvifTables tables(m_device, m_settings.channels, onCommit);
        OnvifContext context;
        context.baseUrl = BaseUrl(m_settings.scheme, request.Header("Host"));
        context.media2 = !faults.noMedia2;
        context.tokenAuth = m_tokens && m_settings.auth != OnvifAuth::Digest;
        context.digestAuth = m_tokens && m_settings.auth != OnvifAuth::Token;
        context.now = now;
        context.model = m_settings.model;
        context.serial = m_settings.serial;
        SoapReply reply;
        OnvifCall call{soap.operation, reply.Body(), tables, context};
        try {
            operation->handler(call);
            // An operation that asked the device nothing still meets its
            // outages, drops and delays.
            if (tables.Calls() == 0) tables.Probe();
            response.contentType = kSoapType;
            response.body = reply.Text();
            response.logDevice = "ok";
        } catch (const SoapError& error) {
            response = FaultResponse(error.fault);
        } catch (const DeviceUnanswered&) {
            response.delivery = Delivery::Drop;
            response.logDevice = "unanswered";
        } catch (const DeviceReplaced& replaced) {
            response.contentType = kSoapType;
            response.body = replaced.text;
        }
        response.logMethod = operation->name;
        if (!tables.Notes().empty()) response.logDevice = tables.Notes();
        response.holdMs = std::min(tables.DelayMs(), static_cast<int>(simdevice::kMaxDelayMs));
        CarryFaults(tables.Carried(), 0, response);
        return response;
    } catch (const std::exception& error) {
        return FaultResponse(DeviceFailed(error.what()));
    }
}

}  // namespace kxdevice
