// kxconfig serve's server in the test process, on a free loopback port,
// over a device connection, and an HTTP client that speaks to it the way
// the page does (or does not). The client opens the address with the key
// first, and sends the cookie it got for it with every request.
#ifndef TESTS_KXCONFIG_SERVE_SERVEDAPI_H
#define TESTS_KXCONFIG_SERVE_SERVEDAPI_H

#include <memory>
#include <string>
#include <thread>

#include <httplib.h>
#include <json/json.h>

#include "session/DeviceConnection.h"
#include "serve/WebApi.h"
#include "serve/WebServer.h"

namespace kxtest {

struct Answer {
    int status = 0;  // 0 when no answer came
    Json::Value body;
    std::string text;
    httplib::Headers headers;
};

class ServedApi {
public:
    // Serves `connection` (the built-in device when null) until destroyed.
    explicit ServedApi(std::unique_ptr<kxconfig::DeviceConnection> connection = nullptr);
    ~ServedApi();
    ServedApi(const ServedApi&) = delete;
    ServedApi& operator=(const ServedApi&) = delete;

    int Port() const { return m_port; }
    std::string Token() const { return m_server->Token(); }
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_port); }
    std::string Key() const { return m_server->Key(); }
    // "NAME=VALUE" of the cookie the key was exchanged for.
    const std::string& Cookie() const { return m_cookie; }

    Answer Get(const std::string& path, const httplib::Headers& headers = {});
    // With the page's token unless `headers` say otherwise.
    Answer Post(const std::string& path, const std::string& body = "{}");
    Answer PostWith(const std::string& path, const std::string& body, const httplib::Headers& headers);
    // With the cookie unless `headers` name one.
    Answer Send(const std::string& method, const std::string& path, const std::string& body,
                const httplib::Headers& headers);
    // Without the cookie: another account, or a browser that never opened
    // the address with the key.
    Answer Stranger(const std::string& method, const std::string& path, const httplib::Headers& headers = {});

private:
    Answer Exchange(const std::string& method, const std::string& path, const std::string& body,
                    const httplib::Headers& headers);

    std::unique_ptr<kxconfig::DeviceConnection> m_connection;
    std::unique_ptr<kxconfig::WebApi> m_api;
    std::unique_ptr<kxconfig::WebServer> m_server;
    std::thread m_thread;
    int m_port = 0;
    std::string m_cookie;
};

}  // namespace kxtest

#endif
