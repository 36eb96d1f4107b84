#include "ServedApi.h"

#include <chrono>

#include <gtest/gtest.h>

#include "cli/Options.h"
#include "device/SimulatedConnection.h"

namespace kxtest {

ServedApi::ServedApi(std::unique_ptr<kxconfig::DeviceConnection> connection) : m_connection(std::move(connection)) {
    if (!m_connection) m_connection = std::make_unique<kxconfig::SimulatedConnection>(kxconfig::RunOptions());
    m_api = std::make_unique<kxconfig::WebApi>(*m_connection, kxconfig::StreamArgs());
    m_server = std::make_unique<kxconfig::WebServer>(*m_api);
    m_port = m_server->Bind("127.0.0.1", 0);
    m_thread = std::thread([this] { m_server->Run(); });
    // Stop only ends a server that runs: wait (bounded) until it does.
    for (int i = 0; i < 500 && !m_server->Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(m_server->Running()) << "the server did not start";
    const Answer opened = Stranger("GET", "/?key=" + Key());
    EXPECT_EQ(opened.status, 303) << opened.text;
    const auto setCookie = opened.headers.find("Set-Cookie");
    if (setCookie != opened.headers.end()) m_cookie = setCookie->second.substr(0, setCookie->second.find(';'));
    EXPECT_FALSE(m_cookie.empty()) << "the key brought no cookie";
}

ServedApi::~ServedApi() {
    m_server->Stop();
    m_thread.join();
}

Answer ServedApi::Send(const std::string& method, const std::string& path, const std::string& body,
                       const httplib::Headers& headers) {
    httplib::Headers withCookie = headers;
    if (withCookie.count("Cookie") == 0) withCookie.emplace("Cookie", m_cookie);
    return Exchange(method, path, body, withCookie);
}

Answer ServedApi::Stranger(const std::string& method, const std::string& path, const httplib::Headers& headers) {
    return Exchange(method, path, method == "GET" ? "" : "{}", headers);
}

Answer ServedApi::Exchange(const std::string& method, const std::string& path, const std::string& body,
                           const httplib::Headers& headers) {
    httplib::Client client("127.0.0.1", m_port);
    client.set_connection_timeout(5);
    client.set_read_timeout(20);
    httplib::Result result = method == "GET"    ? client.Get(path.c_str(), headers)
                             : method == "POST" ? client.Post(path.c_str(), headers, body, "application/json")
                             : method == "PUT"  ? client.Put(path.c_str(), headers, body, "application/json")
                                                : client.Delete(path.c_str(), headers, body, "application/json");
    Answer answer;
    if (!result) return answer;
    answer.status = result->status;
    answer.text = result->body;
    answer.headers = result->headers;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    if (!reader->parse(answer.text.data(), answer.text.data() + answer.text.size(), &answer.body, &errors)) {
        answer.body = Json::Value();
    }
    return answer;
}

Answer ServedApi::Get(const std::string& path, const httplib::Headers& headers) {
    return Send("GET", path, "", headers);
}

Answer ServedApi::Post(const std::string& path, const std::string& body) {
    return Send("POST", path, body, {{"X-Session-Token", Token()}});
}

Answer ServedApi::PostWith(const std::string& path, const std::string& body, const httplib::Headers& headers) {
    return Send("POST", path, body, headers);
}

}  // namespace kxtest
