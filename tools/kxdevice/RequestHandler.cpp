#include "RequestHandler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <memory>

#include <arpa/inet.h>
#include <openssl/crypto.h>

#include "ConnectionFaults.h"
#include "OnvifService.h"
#include "common/JsonText.h"

namespace kxdevice {

namespace {

using simdevice::Reply;
using simdevice::Status;

const char* const kSetConfig = "configManager.setConfig";

// The request's id, which its reply carries back: a number, a text or
// null; 0 when it has none of these.
Json::Value IdOf(const Json::Value& request) {
    if (!request.isObject() || !request.isMember("id")) return Json::Value(0);
    const Json::Value& id = request["id"];
    return id.isNumeric() || id.isString() || id.isNull() ? id : Json::Value(0);
}

// The device's reply under the request's own id, by which JSON-RPC clients
// match replies to requests; a reply that a fault replaced goes as scripted.
std::string UnderRequestId(const Reply& reply, const Json::Value& request) {
    if (reply.faultNote == "replaced" || !request.isObject() || !request.isMember("id")) return reply.text;
    // The device writes its replies compact, the id first: the id is put in
    // place without reading the whole reply again.
    const std::string prefix = "{\"id\":";
    if (reply.text.compare(0, prefix.size(), prefix) == 0) {
        std::size_t end = prefix.size();
        while (end < reply.text.size() && std::isdigit(static_cast<unsigned char>(reply.text[end]))) ++end;
        if (end > prefix.size() && end < reply.text.size() && reply.text[end] == ',') {
            return prefix + kxcommon::CompactJson(IdOf(request)) + reply.text.substr(end);
        }
    }
    Json::Value parsed;
    if (!kxcommon::ReadJsonObject(reply.text, parsed) || !parsed.isMember("id")) return reply.text;
    parsed["id"] = IdOf(request);
    return kxcommon::CompactJson(parsed);
}

std::string ErrorReply(const Json::Value& id, int code, const std::string& message) {
    Json::Value reply;
    reply["id"] = id;
    reply["result"] = false;
    reply["error"]["code"] = code;
    reply["error"]["message"] = message;
    return kxcommon::CompactJson(reply);
}

HttpResponse HttpError(int status, const std::string& message) {
    HttpResponse response;
    response.status = status;
    response.body = ErrorReply(Json::Value(0), status, message);
    response.logDevice = "-";
    return response;
}

// The whole number in a header, or 0.
int HeaderMs(const std::string& value) {
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0]))) return 0;
    const long ms = std::strtol(value.c_str(), nullptr, 10);
    return static_cast<int>(std::min<long>(ms, 1L << 30));
}

bool SameText(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

const char* StatusName(Status status) {
    switch (status) {
        case Status::Ok: return "ok";
        case Status::BadRequest: return "bad-request";
        case Status::UnknownMethod: return "unknown-method";
        case Status::BadChannel: return "bad-channel";
        case Status::Refused: return "refused";
        case Status::Failed: return "failed";
        case Status::Conflict: return "conflict";
        case Status::Unanswered: return "unanswered";
    }
    return "?";
}

// The error code of an error reply for each refusal of the device.
int ErrorCodeOf(const Reply& reply) {
    switch (reply.status) {
        case Status::BadRequest: return 400;
        case Status::UnknownMethod: return 404;
        case Status::BadChannel: return 405;
        case Status::Refused: return 403;
        case Status::Conflict: return 409;
        case Status::Failed: return reply.errorCode;
        case Status::Ok:
        case Status::Unanswered: break;
    }
    return 0;
}

// The response that carries the reply: its text, or an error reply in the
// device's words, or none at all.
HttpResponse Rendered(const Reply& reply, const Json::Value& request) {
    HttpResponse response;
    response.logDevice = reply.faultNote.empty() ? StatusName(reply.status) : reply.faultNote;
    if (reply.status == Status::Unanswered) {
        response.delivery = Delivery::Drop;
        return response;
    }
    response.holdMs = std::min(reply.delayMs, static_cast<int>(simdevice::kMaxDelayMs));
    if (reply.status == Status::Ok) {
        response.body = UnderRequestId(reply, request);
    } else {
        const std::string words = reply.refusal.empty() ? StatusName(reply.status) : reply.refusal;
        response.body = ErrorReply(IdOf(request), ErrorCodeOf(reply), words);
    }
    return response;
}

Json::Value Listing(const std::vector<simdevice::Fault>& faults) {
    Json::Value list(Json::arrayValue);
    for (const simdevice::Fault& fault : faults) {
        Json::Value entry;
        entry["fault"] = simdevice::FaultText(fault);
        list.append(entry);
    }
    return list;
}

}  // namespace

std::string HttpRequest::Header(const std::string& name) const {
    for (const auto& header : headers) {
        if (header.first.size() != name.size()) continue;
        if (std::equal(name.begin(), name.end(), header.first.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return header.second;
    }
    return "";
}

bool IsLoopback(const std::string& address) {
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

RequestHandler::RequestHandler(simdevice::IDevice& device, simdevice::CFaultyDevice& faults, DigestAuth* auth,
                               HandlerSettings settings, std::function<void()> onCommit, LoginThrottle* throttle)
    : m_device(device),
      m_faults(faults),
      m_auth(auth),
      m_settings(std::move(settings)),
      m_onCommit(std::move(onCommit)),
      m_throttle(throttle) {}

HttpResponse RequestHandler::Handle(const HttpRequest& request) {
    try {
        if (request.body.size() > m_settings.maxBody) return HttpError(413, "request body too large");
        if (request.path == "/control/faults") return HandleControl(request);
        if (m_onvif != nullptr) {
            return m_onvif->Handle(
                request, [this](const HttpRequest& r) { return RefuseLogin(r); }, m_onCommit);
        }
        if (request.path != "/jsonrpc") return HttpError(404, "no such path");
        return HandleJsonRpc(request);
    } catch (const std::exception& error) {
        return HttpError(500, error.what());
    }
}

// Null when the request may go on; else the refusal: a locked-out peer
// unchecked, a missing, wrong, stale or replayed login with the challenges.
std::unique_ptr<HttpResponse> RequestHandler::RefuseLogin(const HttpRequest& request) {
    if (m_auth == nullptr) return nullptr;
    const std::string& peer = request.remoteAddr;
    if (m_throttle != nullptr) {
        const int locked = m_throttle->LockedSeconds(peer);
        if (locked > 0) {
            auto response = std::make_unique<HttpResponse>(
                HttpError(429, "too many wrong logins; try again in " + std::to_string(locked) + " s"));
            response->headers.emplace_back("Retry-After", std::to_string(locked));
            response->logDevice = "auth-locked";
            return response;
        }
    }
    const AuthResult result = m_auth->Check(request.method, request.target, request.Header("Authorization"));
    if (result == AuthResult::Ok) {
        if (m_throttle != nullptr) m_throttle->Right(peer);
        return nullptr;
    }
    auto response = std::make_unique<HttpResponse>(HttpError(401, "authentication required"));
    const ChallengeOrder order = ChallengeOrderFor(request.Header("User-Agent"));
    for (const std::string& challenge : m_auth->Challenges(result == AuthResult::Stale, order))
        response->headers.emplace_back("WWW-Authenticate", challenge);
    if (result == AuthResult::Wrong && m_throttle != nullptr) response->holdMs = m_throttle->Wrong(peer);
    response->logDevice = result == AuthResult::Stale    ? "auth-stale"
                          : result == AuthResult::Replay ? "auth-replay"
                          : result == AuthResult::Wrong  ? "auth-wrong"
                                                         : "auth";
    return response;
}

HttpResponse RequestHandler::HandleJsonRpc(const HttpRequest& request) {
    if (std::unique_ptr<HttpResponse> refused = RefuseLogin(request)) return *refused;
    if (request.method != "POST") return HttpError(400, "requests are POST");
    if (request.body.empty()) return HttpError(400, "no request body");
    Json::Value parsed;
    if (!kxcommon::ReadJsonObject(request.body, parsed) || !parsed["method"].isString())
        return HttpError(400, "not a JSON request");
    const std::string method = parsed["method"].asString();
    const Json::Value& params = parsed["params"];
    const int timeoutMs = HeaderMs(request.Header("X-Request-Timeout"));

    simdevice::Request deviceRequest;
    deviceRequest.text = request.body;
    deviceRequest.timeoutMs = timeoutMs;
    const Reply reply = m_device.Answer(deviceRequest);
    HttpResponse response = Rendered(reply, parsed);
    if (reply.status == Status::Ok && reply.faultNote.empty() && method == kSetConfig && m_onCommit) m_onCommit();
    CarryFaults(reply.carried, timeoutMs, response);
    response.logMethod = method;
    if (params.isObject() && params["channel"].isInt()) response.logChannel = std::to_string(params["channel"].asInt());
    return response;
}

HttpResponse RequestHandler::HandleControl(const HttpRequest& request) {
    if (!IsLoopback(request.remoteAddr)) return HttpError(403, "control only from this machine");
    if (m_settings.controlToken.empty() || !SameText(request.Header("X-Control-Token"), m_settings.controlToken))
        return HttpError(403, "control token missing or wrong");
    HttpResponse response;
    response.logMethod = "control";
    if (request.method == "GET") {
        Json::Value listing;
        listing["faults"] = Listing(m_faults.Faults());
        response.body = kxcommon::CompactJson(listing);
    } else if (request.method == "POST") {
        std::string text = request.body;
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
        try {
            m_faults.AddFault(simdevice::ParseFault(text));
        } catch (const std::invalid_argument& error) {
            return HttpError(400, "bad fault '" + text + "': " + error.what());
        }
        Json::Value added;
        added["added"] = text;
        response.body = kxcommon::CompactJson(added);
    } else if (request.method == "DELETE") {
        m_faults.ClearFaults();
        response.body = "{\"faults\":[]}";
    } else {
        return HttpError(405, "GET, POST or DELETE");
    }
    return response;
}

}  // namespace kxdevice
