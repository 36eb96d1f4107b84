// An ONVIF device on 127.0.0.1 for the tests of the ONVIF login: answers
// each SOAP operation (by the local name of the Body's element) with a
// canned envelope or the way a test scripts it, checks WS-Security
// UsernameTokens on its own clock and HTTP Digest when asked to, and keeps
// what it received.
#ifndef TESTS_ONVIF_SOAPTESTSERVER_H
#define TESTS_ONVIF_SOAPTESTSERVER_H

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace onviftest {

// A SOAP 1.2 envelope ("env:" and "ter:" declared) around `body`.
std::string Envelope(const std::string& body);
// A SOAP 1.2 fault: `subcode` a QName of the "ter:" (ONVIF error)
// namespace, such as "ter:NotAuthorized".
std::string FaultEnvelope(const std::string& code, const std::string& subcode, const std::string& reason);
// A GetServicesResponse body offering the services of these namespaces at
// http://192.0.2.7/PATH (an address the tests cannot reach).
std::string ServicesBody(const std::vector<std::pair<std::string, std::string>>& namespaceAndPath);

inline const char* const kMedia10 = "http://www.onvif.org/ver10/media/wsdl";
inline const char* const kMedia20 = "http://www.onvif.org/ver20/media/wsdl";
inline const char* const kDeviceNs = "http://www.onvif.org/ver10/device/wsdl";

struct ScriptedSoap {
    int status = 200;
    std::string envelope;
    int delayMs = 0;  // waited before the answer (cut short when the server stops)
};

struct ReceivedSoap {
    std::string path;
    std::string contentType;
    std::string operation;  // local name of the Body's first element
    std::string authorization;
    bool token = false;       // a UsernameToken came
    bool tokenValid = false;  // and its digest and Created were right
    std::size_t nonceBytes = 0;
    std::string nonceEncoding;
    std::string created;
    std::string body;
};

class SoapTestServer {
public:
    SoapTestServer();
    ~SoapTestServer();
    SoapTestServer(const SoapTestServer&) = delete;
    SoapTestServer& operator=(const SoapTestServer&) = delete;

    bool Start();
    void Stop();
    int Port() const { return m_port; }

    // The next `count` requests of `operation` (count < 0: all) get `reply`.
    void Script(const std::string& operation, const ScriptedSoap& reply, int count = -1);
    // Operations other than GetSystemDateAndTime need a valid token
    // (Created within 10 s of the server's clock); `forTime`: that one too.
    void RequireToken(const std::string& user, const std::string& password, bool forTime = false);
    void RequireDigest(const std::string& user, const std::string& password);
    // The server's clock runs this far from the machine's.
    void SetClockOffset(std::chrono::seconds offset);

    std::vector<ReceivedSoap> Requests() const;
    std::vector<std::string> Operations() const;

private:
    void Handle(const httplib::Request& request, httplib::Response& response);
    void CheckToken(ReceivedSoap& received);
    std::string DefaultReply(const std::string& operation);
    bool Wait(int ms);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::map<std::string, std::pair<ScriptedSoap, int>> m_scripts;
    std::vector<ReceivedSoap> m_requests;
    std::string m_tokenUser, m_tokenPassword;
    bool m_tokenForTime = false;
    std::string m_digestUser, m_digestPassword;
    std::set<std::string> m_nonces;
    int m_nextNonce = 0;
    std::chrono::seconds m_offset{0};
};

}  // namespace onviftest

#endif
