#include "ScriptedHttpServer.h"

#include "HttpDigest.h"
#include "LoopbackHttpServer.h"

#include <httplib.h>
#include <json/json.h>

#include <chrono>
#include <cstdio>

namespace testsupport {

namespace {

const char* const kRealm = "kxdevice";
const char* const kSupportedReply = R"({"id":1,"params":{"supported":true},"result":true})";

std::string MethodOf(const std::string& body) {
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value request;
    if (!reader->parse(body.data(), body.data() + body.size(), &request, nullptr) || !request.isObject()) return "";
    const Json::Value& method = request["method"];
    return method.isString() ? method.asString() : "";
}

}  // namespace

ScriptedHttpServer::ScriptedHttpServer() = default;

ScriptedHttpServer::~ScriptedHttpServer() { Stop(); }

bool ScriptedHttpServer::Start() {
    m_server = std::make_unique<httplib::Server>();
    // Room for every test's concurrent calls, whatever the machine's size.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(16); };
    m_server->set_keep_alive_timeout(1);
    m_server->set_keep_alive_max_count(100000);
    m_server->Post("/jsonrpc",
                   [this](const httplib::Request& request, httplib::Response& response) { Handle(request, response); });
    m_port = ListenOnLoopback(*m_server, m_thread);
    return m_port > 0;
}

void ScriptedHttpServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_server) m_server->stop();
    if (m_thread.joinable()) m_thread.join();
}

void ScriptedHttpServer::Script(const std::string& method, const ScriptedReply& reply, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scripts[method] = Scripted{reply, count};
}

void ScriptedHttpServer::RequireDigest(const std::string& user, const std::string& password) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_user = user;
    m_password = password;
}

std::vector<ReceivedRequest> ScriptedHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int ScriptedHttpServer::MaxInFlight() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_maxInFlight;
}

void ScriptedHttpServer::Handle(const httplib::Request& request, httplib::Response& response) {
    ReceivedRequest received;
    received.path = request.path;
    received.method = MethodOf(request.body);
    received.body = request.body;
    received.contentType = request.get_header_value("Content-Type");
    received.requestTimeout = request.get_header_value("X-Request-Timeout");
    received.authorization = request.get_header_value("Authorization");
    received.connection = request.remote_addr + ":" + std::to_string(request.remote_port);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(received);
    }
    if (!Authorized(request)) {
        Challenge(response);
        return;
    }

    ScriptedReply reply;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        reply = ReplyFor(received);
        ++m_inFlight;
        if (m_inFlight > m_maxInFlight) m_maxInFlight = m_inFlight;
        m_changed.notify_all();
        if (reply.waitForPeers > 0) {
            // Counted by arrivals, not by requests still here: the first
            // to leave must not hold back the others.
            ++m_peersArrived;
            m_changed.notify_all();
            m_changed.wait_for(lock, std::chrono::seconds(5),
                               [&] { return m_stopping || m_peersArrived >= reply.waitForPeers; });
        }
    }
    if (reply.delayMs <= 0 || Wait(reply.delayMs)) {
        Shape(reply, reply.echo ? request.body : reply.body, response);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_inFlight;
}

bool ScriptedHttpServer::Authorized(const httplib::Request& request) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_user.empty()) return true;
    return DigestAnswered(request, m_user, m_password, kRealm, m_nonces);
}

void ScriptedHttpServer::Challenge(httplib::Response& response) {
    std::string nonce;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        nonce = DigestHash("MD5", "nonce" + std::to_string(++m_nextNonce));
        m_nonces.insert(nonce);
    }
    DigestChallenge(response, kRealm, nonce);
}

ScriptedReply ScriptedHttpServer::ReplyFor(const ReceivedRequest& received) {
    auto it = m_scripts.find(received.method);
    if (it != m_scripts.end()) {
        ScriptedReply reply = it->second.reply;
        if (it->second.count > 0 && --it->second.count == 0) m_scripts.erase(it);
        return reply;
    }
    ScriptedReply reply;
    if (received.method == "system.listMethod") {
        reply.body = kSupportedReply;
    } else {
        reply.echo = true;
    }
    return reply;
}

void ScriptedHttpServer::Shape(const ScriptedReply& reply, const std::string& body, httplib::Response& response) {
    response.status = reply.status;
    if (reply.closeConnection) response.set_header("Connection", "close");
    const char* const type = "application/json";
    switch (reply.shape) {
        case ScriptedReply::Shape::Whole: response.set_content(body, type); break;
        case ScriptedReply::Shape::Trickle:
            response.set_content_provider(
                body.size(), type,
                [this, body, ms = reply.trickleMs](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    return Wait(ms) && sink.write(body.data() + offset, 1);
                });
            break;
        case ScriptedReply::Shape::ShortOfLength:
            response.set_content_provider(
                body.size() + 100, type, [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    // Returning false drops the connection.
                    return offset < body.size() && sink.write(body.data() + offset, body.size() - offset);
                });
            break;
        case ScriptedReply::Shape::CutMidChunks:
            response.set_chunked_content_provider(type, [body](std::size_t offset, httplib::DataSink& sink) {
                return offset == 0 && sink.write(body.data(), body.size() / 2);
            });
            break;
    }
}

bool ScriptedHttpServer::Wait(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return !m_changed.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

}  // namespace testsupport
