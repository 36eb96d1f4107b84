#include "KxdeviceProcess.h"

#include "common/JsonText.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include "ChildProcess.h"
#include "KxdeviceLines.h"
#include "SimDevice.h"
#include "Elapsed.h"

namespace kxtest {

using testsupport::ChildStreams;
using testsupport::Environment;
using testsupport::ReadFile;
using testsupport::ReadLines;
using testsupport::RunChild;
using testsupport::SignalAndWait;
using testsupport::SpawnReadingOutput;

const char* const kPassword = "s3cret-Pa55";

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::MsSince;

// The command line of kxdevice with `args`.
std::vector<std::string> Words(const std::vector<std::string>& args) {
    std::vector<std::string> words{KXDEVICE_PATH};
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

// This process's environment with KXDEVICE_PASSWORD set to `password`, or
// without it when that is null.
std::vector<std::string> EnvironmentWith(const char* password) {
    return Environment({{"KXDEVICE_PASSWORD", password}});
}

std::string Compact(const Json::Value& value) { return kxcommon::CompactJson(value); }

std::string Hex(const std::string& algorithm, const std::string& text) {
    const EVP_MD* md = algorithm == "MD5" ? EVP_md5() : EVP_sha256();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, md, nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof(two), "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

}  // namespace

KxdeviceProcess::KxdeviceProcess(const std::vector<std::string>& args, const char* password) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--port", "0"});
    int out = -1;
    m_pid = SpawnReadingOutput(Words(all), EnvironmentWith(password), m_dir.Path("err"), out);
    if (m_pid < 0) {
        ADD_FAILURE() << "cannot start " << KXDEVICE_PATH;
        return;
    }
    const std::vector<std::string> lines = ReadLines(out, 2, 10000);
    close(out);
    testsupport::StartLines start;
    if (!testsupport::ParseStartLines(lines, start)) {
        ADD_FAILURE() << "kxdevice did not start: " << (lines.empty() ? "" : lines[0]) << "\n" << Err();
        return;
    }
    m_firstLine = start.first;
    m_port = start.port;
    m_token = start.token;
}

KxdeviceProcess::~KxdeviceProcess() {
    if (m_pid > 0) Kill();
}

int KxdeviceProcess::Stop() {
    if (m_pid <= 0) return -1;
    const int status = SignalAndWait(m_pid, SIGTERM, 10000);
    if (status >= 0) {
        m_pid = -1;
    } else {
        ADD_FAILURE() << "kxdevice did not stop on SIGTERM";
        Kill();
    }
    return status;
}

void KxdeviceProcess::Kill() {
    if (m_pid <= 0) return;
    if (SignalAndWait(m_pid, SIGKILL, 10000) < 0) {
        ADD_FAILURE() << "kxdevice did not end on SIGKILL";
        return;
    }
    m_pid = -1;
}

std::string KxdeviceProcess::Err() const { return ReadFile(m_dir.Path("err")); }

Exited RunKxdevice(const std::vector<std::string>& args, const char* password) {
    TempDir dir;
    Exited exited;
    ChildStreams streams;
    streams.out = dir.Path("out");
    streams.err = dir.Path("err");
    exited.status = RunChild(Words(args), EnvironmentWith(password), streams, 10000);
    if (exited.status < 0) ADD_FAILURE() << "kxdevice did not start or did not end by itself";
    exited.out = ReadFile(dir.Path("out"));
    exited.err = ReadFile(dir.Path("err"));
    return exited;
}

RawReply RawExchange(int port, const std::string& request, int timeoutMs) {
    RawReply reply;
    const Clock::time_point start = Clock::now();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        if (fd >= 0) close(fd);
        return reply;
    }
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
        ADD_FAILURE() << "cannot send the request";
    while (true) {
        const long left = timeoutMs - MsSince(start);
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buffer[65536];
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            reply.closed = true;
            break;
        }
        reply.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    reply.elapsedMs = MsSince(start);
    if (reply.bytes.compare(0, 9, "HTTP/1.1 ") == 0) reply.status = std::atoi(reply.bytes.c_str() + 9);
    const std::size_t end = reply.bytes.find("\r\n\r\n");
    if (end != std::string::npos) {
        reply.body = reply.bytes.substr(end + 4);
        const std::string head = reply.bytes.substr(0, end);
        const std::size_t length = head.find("Content-Length: ");
        if (length != std::string::npos) reply.contentLength = std::atol(head.c_str() + length + 16);
    }
    return reply;
}

std::string PostText(const std::string& body, const std::string& extraHeaders) {
    return "POST /jsonrpc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nConnection: close\r\n" +
           extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string ChallengeField(const std::string& challenge, const std::string& name) {
    const std::size_t at = challenge.find(name + "=");
    if (at == std::string::npos) return "";
    std::size_t begin = at + name.size() + 1;
    if (begin < challenge.size() && challenge[begin] == '"') {
        ++begin;
        return challenge.substr(begin, challenge.find('"', begin) - begin);
    }
    return challenge.substr(begin, challenge.find(',', begin) - begin);
}

std::string DigestAuthorization(const std::string& algorithm, const std::string& user, const std::string& password,
                                const std::string& nonce, const std::string& nc, const std::string& cnonce,
                                const std::string& uri, const std::string& method) {
    const std::string ha1 = Hex(algorithm, user + ":kxdevice:" + password);
    const std::string ha2 = Hex(algorithm, method + ":" + uri);
    const std::string response = Hex(algorithm, ha1 + ":" + nonce + ":" + nc + ":" + cnonce + ":auth:" + ha2);
    return "Digest username=\"" + user + "\", realm=\"kxdevice\", nonce=\"" + nonce + "\", uri=\"" + uri +
           "\", algorithm=" + algorithm + ", qop=auth, nc=" + nc + ", cnonce=\"" + cnonce + "\", response=\"" +
           response + "\"";
}

Json::Value ParseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    builder["failIfExtra"] = true;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, nullptr)) return Json::Value();
    return value;
}

bool IsJson(const std::string& text) { return !ParseJson(text).isNull(); }

std::string GetConfigRequest() {
    return R"({"method":"configManager.getConfig","params":{"channel":0,"name":"Encode"}})";
}

std::string SetFpsRequest(int fps) {
    const Json::Value profile = simdevice::CSimDevice::BuiltInProfile();
    Json::Value request;
    request["method"] = "configManager.setConfig";
    request["params"]["channel"] = 0;
    request["params"]["name"] = "Encode";
    request["params"]["table"] = profile["channels"][0]["table"];
    request["params"]["table"]["MainFormat"][0]["Video"]["FPS"] = fps;
    return Compact(request);
}

std::string SupportQuery(const std::string& method) {
    return R"({"method":"system.listMethod","params":{"name":")" + method + R"("}})";
}

}  // namespace kxtest
