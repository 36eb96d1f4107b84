#include "RequestHandler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <memory>

#include <arpa/inet.h>
#include <openssl/crypto.h>

#include "Random.h"
#include "common/JsonText.h"

namespace kxdevice {

namespace {

const char* const kListMethod = "system.listMethod";
const char* const kSetConfig = "configManager.setConfig";
// A dropped request is held this long at most when the client named no
// time-out, and one second past the client's time-out otherwise.
const int kDropHoldCapMs = 10000;
const int kDropHoldPastTimeoutMs = 1000;

Json::Value IdOf(const Json::Value& request) {
    const Json::Value& id = request.isObject() ? request["id"] : Json::Value::nullSingleton();
    return id.isIntegral() ? id : Json::Value(0);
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

bool ParseObject(const std::string& text, Json::Value& out) {
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = 100;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        return reader->parse(text.data(), text.data() + text.size(), &out, nullptr) && out.isObject();
    } catch (const std::exception&) {
        return false;  // nesting beyond the stack limit
    }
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

// The device's reply, grown to `bytes` with a padding member where it is a
// JSON object; other replies stay as they are.
std::string Padded(const std::string& reply, std::size_t bytes) {
    const std::string opening = ",\"padding\":\"";
    const std::size_t bare = reply.size() + opening.size() + 1;
    if (reply.empty() || reply.back() != '}' || bytes < bare) return reply;
    std::string padded = reply.substr(0, reply.size() - 1);
    padded.reserve(bytes);
    padded += opening;
    padded.append(bytes - bare, 'x');
    padded += "\"}";
    return padded;
}

const char* StatusName(Status status) {
    switch (status) {
    case Status::Ok: return "ok";
    case Status::BadRequest: return "bad-request";
    case Status::UnknownMethod: return "unknown-method";
    case Status::BadChannel: return "bad-channel";
    case Status::Refused: return "refused";
    case Status::Failed: return "failed";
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
    case Status::Failed: return reply.errorCode;
    case Status::Ok:
    case Status::Unanswered: break;
    }
    return 0;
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

RequestHandler::RequestHandler(DeviceAdapter& device, FaultTable& faults, DigestAuth* auth,
                               HandlerSettings settings, std::function<void()> onCommit,
                               std::function<void(bool)> setAdapt)
    : m_device(device),
      m_faults(faults),
      m_auth(auth),
      m_settings(std::move(settings)),
      m_onCommit(std::move(onCommit)),
      m_setAdapt(std::move(setAdapt)) {
    FaultsChanged();
}

void RequestHandler::FaultsChanged() {
    if (m_setAdapt) m_setAdapt(m_faults.Has(FaultKind::Adapt));
}

HttpResponse RequestHandler::Handle(const HttpRequest& request) {
    try {
        if (request.body.size() > m_settings.maxBody) return HttpError(413, "request body too large");
        if (request.path == "/control/faults") return HandleControl(request);
        if (request.path != "/jsonrpc") return HttpError(404, "no such path");
        return HandleJsonRpc(request);
    } catch (const std::exception& error) {
        return HttpError(500, error.what());
    }
}

HttpResponse RequestHandler::HandleJsonRpc(const HttpRequest& request) {
    if (m_auth != nullptr) {
        const AuthResult result = m_auth->Check(request.method, request.target, request.Header("Authorization"));
        if (result != AuthResult::Ok) {
            HttpResponse response = HttpError(401, "authentication required");
            for (const std::string& challenge : m_auth->Challenges(result == AuthResult::Stale))
                response.headers.emplace_back("WWW-Authenticate", challenge);
            response.logDevice = result == AuthResult::Stale    ? "auth-stale"
                                 : result == AuthResult::Replay ? "auth-replay"
                                                                : "auth";
            return response;
        }
    }
    if (request.method != "POST") return HttpError(400, "requests are POST");
    if (request.body.empty()) return HttpError(400, "no request body");
    Json::Value parsed;
    if (!ParseObject(request.body, parsed) || !parsed["method"].isString())
        return HttpError(400, "not a JSON request");
    const std::string method = parsed["method"].asString();
    const Json::Value& params = parsed["params"];
    const int timeoutMs = HeaderMs(request.Header("X-Request-Timeout"));

    const std::vector<Fault> faults = m_faults.For(method, std::chrono::steady_clock::now());
    HttpResponse response;
    if (Find(faults, FaultKind::Offline) != nullptr) {
        response.delivery = Delivery::Drop;
        response.logDevice = "offline";
    } else if (const Fault* drop = Find(faults, FaultKind::Drop); drop != nullptr && RandomPercent() < drop->arg) {
        response.delivery = Delivery::Drop;
        response.holdMs = timeoutMs > 0 ? std::min(timeoutMs + kDropHoldPastTimeoutMs, kDropHoldCapMs) : kDropHoldCapMs;
        response.logDevice = "dropped";
    } else {
        response = AnswerFromDevice(request, parsed, faults, timeoutMs);
    }
    response.logMethod = method;
    if (params.isObject() && params["channel"].isInt()) response.logChannel = std::to_string(params["channel"].asInt());
    return response;
}

HttpResponse RequestHandler::AnswerFromDevice(const HttpRequest& request, const Json::Value& parsed,
                                              const std::vector<Fault>& faults, int timeoutMs) {
    const std::string method = parsed["method"].asString();
    const Json::Value& params = parsed["params"];
    HttpResponse response;
    if (const Fault* delay = Find(faults, FaultKind::Delay)) response.holdMs = static_cast<int>(delay->arg);

    const Fault* error = Find(faults, FaultKind::Error);
    const bool askedUnsupported = method == kListMethod && params.isObject() && params["name"].isString() &&
                                  Find(m_faults.For(params["name"].asString(), std::chrono::steady_clock::now()),
                                       FaultKind::Unsupported) != nullptr;
    if (Find(faults, FaultKind::Unsupported) != nullptr) {
        response.body = ErrorReply(IdOf(parsed), 404, "unknown method");
        response.logDevice = "unsupported";
    } else if (error != nullptr) {
        response.body = ErrorReply(IdOf(parsed), static_cast<int>(error->arg), "scripted failure");
        response.logDevice = "error:" + std::to_string(error->arg);
    } else if (askedUnsupported) {
        Json::Value reply;
        reply["id"] = IdOf(parsed);
        reply["params"]["supported"] = false;
        reply["result"] = true;
        response.body = kxcommon::CompactJson(reply);
        response.logDevice = "ok";
    } else if (method == kSetConfig && Find(faults, FaultKind::Ignore) != nullptr) {
        // Real devices that cannot take a table often say yes and keep theirs.
        Json::Value reply;
        reply["id"] = IdOf(parsed);
        reply["params"] = Json::Value(Json::nullValue);
        reply["result"] = true;
        response.body = kxcommon::CompactJson(reply);
        response.logDevice = "ignored";
    } else {
        Request deviceRequest;
        deviceRequest.text = request.body;
        deviceRequest.timeoutMs = timeoutMs;
        const Reply reply = m_device.Answer(deviceRequest);
        response.holdMs = std::max(response.holdMs, reply.delayMs);
        response.logDevice = StatusName(reply.status);
        if (reply.status == Status::Ok) {
            response.body = reply.text;
            if (method == kSetConfig && m_onCommit) m_onCommit();
        } else {
            response.body = ErrorReply(IdOf(parsed), ErrorCodeOf(reply), StatusName(reply.status));
        }
    }
    response.holdMs = static_cast<int>(std::min<long>(response.holdMs, kMaxDelayMs));

    if (const Fault* huge = Find(faults, FaultKind::Huge))
        response.body = Padded(response.body, static_cast<std::size_t>(huge->arg));
    if (Find(faults, FaultKind::Garbage) != nullptr) response.body = "<html>device busy</html> \x01\x02";
    if (Find(faults, FaultKind::Truncate) != nullptr) response.body.resize(response.body.size() / 2);
    if (Find(faults, FaultKind::Close) != nullptr) response.delivery = Delivery::CloseHalfway;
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
        listing["faults"] = m_faults.List();
        response.body = kxcommon::CompactJson(listing);
    } else if (request.method == "POST") {
        std::string text = request.body;
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
        try {
            m_faults.Add(ParseFault(text));
        } catch (const std::invalid_argument& error) {
            return HttpError(400, "bad fault '" + text + "': " + error.what());
        }
        FaultsChanged();
        Json::Value added;
        added["added"] = text;
        response.body = kxcommon::CompactJson(added);
    } else if (request.method == "DELETE") {
        m_faults.Clear();
        FaultsChanged();
        response.body = "{\"faults\":[]}";
    } else {
        return HttpError(405, "GET, POST or DELETE");
    }
    return response;
}

}  // namespace kxdevice
