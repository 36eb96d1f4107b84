#include "NetworkEndpoint.h"

#include <json/json.h>

#include "JsonObject.h"

namespace devicenetsdk {

namespace {

// Bodies larger than this are refused where the caller names no buffer size
// (support queries): no support reply comes near it, and a device that
// streams without end must not fill the memory.
const std::size_t kMaxUnsizedReply = 64 * 1024;
// All the header lines of one call's responses; a device's answer needs a
// few hundred bytes.
const std::size_t kMaxHeaderBytes = 64 * 1024;

// The error code that the device's error reply 409 stands for: a write
// over a table that changed since it was read.
const int kConflictReplyCode = 409;

// SDK_OK, or for a JSON-RPC error reply (an object whose "result" is false
// and which has an "error" object) the SDK error it stands for.
int ErrorOfReply(const std::string& text) {
    // Most replies say nothing of an error: they are not parsed here.
    if (text.find("\"error\"") == std::string::npos) return SDK_OK;
    Json::Value reply;
    if (!ParseObject(text, reply)) return SDK_OK;
    const Json::Value& result = reply["result"];
    const Json::Value& error = reply["error"];
    if (!result.isBool() || result.asBool() || !error.isObject()) return SDK_OK;
    const Json::Value& code = error["code"];
    return code.isInt() && code.asInt() == kConflictReplyCode ? SDK_ERR_CONFLICT : SDK_ERR_DEVICE_ERROR;
}

}  // namespace

CNetworkEndpoint::CNetworkEndpoint(const DeviceAddress& address, const std::string& user, const std::string& password,
                                   const CCallLimits& limits, bool objectReplies)
    : m_limits(limits), m_objectReplies(objectReplies), m_connection(address, user, password) {}

int CNetworkEndpoint::CheckLogin(int timeoutMs) {
    // The login's check has no caller's time-out of its own: the cap bounds
    // it when there is one.
    const int cap = m_limits.CapMs();
    bool supported = false;
    return cap > 0 ? AskSupport("system.listMethod", cap, SDK_LIMIT_CAP, supported)
                   : AskSupport("system.listMethod", timeoutMs, SDK_LIMIT_CALL, supported);
}

int CNetworkEndpoint::Transmit(const SdkCall& call, const std::string& request, std::string& reply) {
    const std::size_t maxBody = call.replySize > 0 ? static_cast<std::size_t>(call.replySize) - 1 : kMaxUnsizedReply;
    const int error = Exchange(request, call.timeoutMs, SDK_LIMIT_CALL, maxBody, reply);
    if (error != SDK_OK) return error;
    int refusal = ErrorOfReply(reply);
    Json::Value parsed;
    if (refusal == SDK_OK && m_objectReplies && !ParseObject(reply, parsed)) refusal = SDK_ERR_BAD_REPLY;
    if (refusal != SDK_OK) reply.clear();
    return refusal;
}

int CNetworkEndpoint::IsMethodSupported(const SdkCall& call, const std::string& method, bool& supported) {
    if (CachedSupport(method, supported)) return SDK_OK;
    return AskSupport(method, call.timeoutMs, SDK_LIMIT_CALL, supported);
}

bool CNetworkEndpoint::CachedSupport(const std::string& method, bool& supported) {
    std::lock_guard<std::mutex> lock(m_supportMutex);
    const auto it = m_supported.find(method);
    if (it == m_supported.end()) return false;
    supported = it->second;
    return true;
}

int CNetworkEndpoint::AskSupport(const std::string& method, int timeoutMs, int callLimit, bool& supported) {
    std::string text;
    const int error = Exchange(SupportQueryText(method), timeoutMs, callLimit, kMaxUnsizedReply, text);
    if (error != SDK_OK) return error;
    if (!ReadSupportReply(text, supported)) return SDK_ERR_DEVICE_ERROR;
    std::lock_guard<std::mutex> lock(m_supportMutex);
    m_supported[method] = supported;
    return SDK_OK;
}

int CNetworkEndpoint::Exchange(const std::string& body, int timeoutMs, int callLimit, std::size_t maxBody,
                               std::string& reply) {
    reply.clear();
    const CallBudget budget = m_limits.For(timeoutMs, callLimit);
    RecordTimeoutLimit(budget.limit, budget.limitMs);
    if (budget.timeoutMs <= 0) return SDK_ERR_TIMEOUT;
    // Waiting for another call on this login counts against the time-out.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(budget.timeoutMs);
    const CCallTurn turn(m_turns, deadline);
    if (!turn.Held()) return SDK_ERR_TIMEOUT;

    PostRequest request;
    request.path = "/jsonrpc";
    request.contentType = "application/json";
    request.headers.push_back("X-Request-Timeout: " + std::to_string(budget.timeoutMs));
    PostLimits limits;
    limits.timeoutMs =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    limits.maxBody = maxBody;
    limits.maxHeaders = kMaxHeaderBytes;
    return m_connection.Post(request, body, limits, reply);
}

}  // namespace devicenetsdk
