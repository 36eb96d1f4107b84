#include "NetworkEndpoint.h"

#include <httplib.h>
#include <json/json.h>

#include <exception>
#include <utility>

#include "CallWatchdog.h"
#include "JsonObject.h"

namespace devicenetsdk {

namespace {

using Clock = CCallWatchdog::Clock;

// Bodies larger than this are refused where the caller names no buffer size
// (support queries): no support reply comes near it, and a device that
// streams without end must not fill the memory.
const std::size_t kMaxUnsizedReply = 64 * 1024;

// The client's own waits (connect, each read, each write) end this long
// after the call's deadline: they are a backstop, and the watchdog cuts the
// call at the deadline itself. The client rounds them down to whole
// milliseconds, so without this one could end just before the deadline and
// read as a lost connection.
const std::chrono::milliseconds kSocketWaitSlack(100);

// A JSON-RPC error reply: an object whose "result" is false and which has an
// "error" object.
bool IsErrorReply(const std::string& text) {
    // Most replies say nothing of an error: they are not parsed here.
    if (text.find("\"error\"") == std::string::npos) return false;
    Json::Value reply;
    if (!ParseObject(text, reply)) return false;
    const Json::Value& result = reply["result"];
    return result.isBool() && !result.asBool() && reply["error"].isObject();
}

// What a failed exchange means for the caller.
int FailureCode(httplib::Error error, bool cut, Clock::time_point deadline) {
    if (cut || Clock::now() >= deadline || error == httplib::Error::ConnectionTimeout) return SDK_ERR_TIMEOUT;
    if (error == httplib::Error::Connection) return SDK_ERR_CONNECTION_REFUSED;
    // Closed early, a body shorter than its Content-Length, a reply that is
    // not HTTP: the reply did not come whole.
    return SDK_ERR_CONNECTION_LOST;
}

}  // namespace

CNetworkEndpoint::CNetworkEndpoint(const std::string& host, int port, const std::string& user,
                                   const std::string& password, int capTimeoutMs)
    : m_capTimeoutMs(capTimeoutMs), m_client(std::make_unique<httplib::Client>(host, port)) {
    m_client->set_digest_auth(user, password);
    m_client->set_keep_alive(false);
    // Headers and body go out in separate writes; without this the body
    // may wait for the acknowledgement of the headers.
    m_client->set_tcp_nodelay(true);
    httplib::Client* client = m_client.get();
    // stop() shuts the socket of a request in flight from another thread,
    // which is what the client offers for this.
    m_watchdog = std::make_unique<CCallWatchdog>([client] { client->stop(); });
}

CNetworkEndpoint::~CNetworkEndpoint() = default;

int CNetworkEndpoint::EffectiveTimeoutMs(int timeoutMs) const {
    return m_capTimeoutMs > 0 && m_capTimeoutMs < timeoutMs ? m_capTimeoutMs : timeoutMs;
}

int CNetworkEndpoint::Transmit(const SdkCall& call, const std::string& request, std::string& reply) {
    const std::size_t maxBody = call.replySize > 0 ? static_cast<std::size_t>(call.replySize) - 1 : kMaxUnsizedReply;
    const int error = Post(request, EffectiveTimeoutMs(call.timeoutMs), maxBody, reply);
    if (error != SDK_OK) return error;
    if (IsErrorReply(reply)) {
        reply.clear();
        return SDK_ERR_DEVICE_ERROR;
    }
    return SDK_OK;
}

int CNetworkEndpoint::IsMethodSupported(const SdkCall& call, const std::string& method, bool& supported) {
    std::string text;
    const int error = Post(SupportQueryText(method), EffectiveTimeoutMs(call.timeoutMs), kMaxUnsizedReply, text);
    if (error != SDK_OK) return error;
    return ReadSupportReply(text, supported) ? SDK_OK : SDK_ERR_DEVICE_ERROR;
}

int CNetworkEndpoint::Post(const std::string& body, int timeoutMs, std::size_t maxBody, std::string& reply) {
    reply.clear();
    if (timeoutMs <= 0) return SDK_ERR_TIMEOUT;
    // Waiting for another call on this login counts against the time-out.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!TakeTurn(deadline)) return SDK_ERR_TIMEOUT;
    struct Turn {
        CNetworkEndpoint* endpoint;
        ~Turn() { endpoint->EndTurn(); }
    } turn{this};

    httplib::Request request;
    request.method = "POST";
    request.path = "/jsonrpc";
    request.body = body;
    request.set_header("Content-Type", "application/json");
    request.set_header("X-Request-Timeout", std::to_string(timeoutMs));
    bool tooLarge = false;
    // Every response (a digest challenge too) starts the body anew.
    request.response_handler = [&reply](const httplib::Response&) {
        reply.clear();
        return true;
    };
    request.content_receiver = [&reply, &tooLarge, maxBody](const char* data, std::size_t size, uint64_t, uint64_t) {
        if (size > maxBody - reply.size()) {
            tooLarge = true;
            return false;
        }
        reply.append(data, size);
        return true;
    };

    const auto remaining = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (remaining.count() <= 0) return SDK_ERR_TIMEOUT;
    m_client->set_connection_timeout(remaining + kSocketWaitSlack);
    m_client->set_read_timeout(remaining + kSocketWaitSlack);
    m_client->set_write_timeout(remaining + kSocketWaitSlack);
    httplib::Response response;
    httplib::Error error = httplib::Error::Success;
    m_watchdog->Arm(deadline);
    const bool answered = m_client->send(request, response, error);
    const bool cut = m_watchdog->Disarm();

    int code = SDK_OK;
    if (tooLarge) {
        code = SDK_ERR_REPLY_TOO_LARGE;
    } else if (!answered) {
        code = FailureCode(error, cut, deadline);
    } else if (response.status == 401) {
        code = SDK_ERR_LOGIN_REFUSED;
    } else if (response.status != 200) {
        code = SDK_ERR_DEVICE_ERROR;
    }
    if (code != SDK_OK) reply.clear();
    return code;
}

bool CNetworkEndpoint::TakeTurn(Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_turnMutex);
    if (!m_turnFree.wait_until(lock, deadline, [this] { return !m_busy; })) return false;
    m_busy = true;
    return true;
}

void CNetworkEndpoint::EndTurn() {
    {
        std::lock_guard<std::mutex> lock(m_turnMutex);
        m_busy = false;
    }
    m_turnFree.notify_one();
}

}  // namespace devicenetsdk
