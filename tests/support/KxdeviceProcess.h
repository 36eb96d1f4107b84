// Runs the built kxdevice program for a test: started on a free port, its
// two first lines read, stopped (or killed) when the test is done. Also the
// small HTTP tools the tests need besides httplib's client: a raw exchange
// that shows exactly what came back on the socket, and the client side of
// Digest authentication, computed independently of the server.
#ifndef TESTS_SUPPORT_KXDEVICEPROCESS_H
#define TESTS_SUPPORT_KXDEVICEPROCESS_H

#include <string>
#include <sys/types.h>
#include <vector>

#include <json/json.h>

#include "TestFiles.h"

namespace kxtest {

extern const char* const kPassword;  // the tests' account password

struct Exited {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

using testsupport::TempDir;

class KxdeviceProcess {
public:
    // Starts kxdevice with `args` (plus --port 0), KXDEVICE_PASSWORD set to
    // `password` unless it is null, and waits (bounded) for its two lines.
    // A start that fails fails the test; Started() says so.
    explicit KxdeviceProcess(const std::vector<std::string>& args, const char* password = kPassword);
    ~KxdeviceProcess();  // kills what still runs
    KxdeviceProcess(const KxdeviceProcess&) = delete;
    KxdeviceProcess& operator=(const KxdeviceProcess&) = delete;

    bool Started() const { return m_port > 0; }
    int Port() const { return m_port; }
    const std::string& Token() const { return m_token; }
    const std::string& FirstLine() const { return m_firstLine; }

    // SIGTERM, then waits (bounded); returns the exit status.
    int Stop();
    // SIGKILL at once.
    void Kill();
    // What it wrote on standard error so far.
    std::string Err() const;

private:
    TempDir m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_token;
    std::string m_firstLine;
};

// Runs kxdevice to its end (bounded), for the refusals at start-up.
Exited RunKxdevice(const std::vector<std::string>& args, const char* password);

struct RawReply {
    std::string bytes;    // everything received until the peer closed
    bool closed = false;  // the peer closed (else the wait ran out)
    int status = 0;       // from the status line, 0 when none came
    long contentLength = -1;
    std::string body;  // what followed the headers
    long elapsedMs = 0;
};

// Sends `request` as it is on a new connection to 127.0.0.1:port and reads
// until the server closes or `timeoutMs` passes. A connection refused shows
// as nothing received and status 0.
RawReply RawExchange(int port, const std::string& request, int timeoutMs = 5000);

// A POST /jsonrpc request text with `body`, `extraHeaders` ("Name: value\r\n"
// each) and Connection: close.
std::string PostText(const std::string& body, const std::string& extraHeaders = "");

// The value of `name` in a WWW-Authenticate header value ("" when absent).
std::string ChallengeField(const std::string& challenge, const std::string& name);

// The Authorization value of a client answering `nonce` for POST /jsonrpc.
std::string DigestAuthorization(const std::string& algorithm, const std::string& user, const std::string& password,
                                const std::string& nonce, const std::string& nc, const std::string& cnonce,
                                const std::string& uri = "/jsonrpc", const std::string& method = "POST");

Json::Value ParseJson(const std::string& text);  // null when it does not parse
bool IsJson(const std::string& text);

// Request texts of the device's methods on channel 0.
std::string GetConfigRequest();
std::string SetFpsRequest(int fps);  // the built-in camera's table with MainFormat[0].Video.FPS = fps
std::string SupportQuery(const std::string& method);

}  // namespace kxtest

#endif
