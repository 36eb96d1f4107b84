/*
 * Sends one fixed JSON-RPC request over a kept connection and logs in with HTTP Digest when the
 * server asks. Call drives it all: it connects when there is no socket, sends the text RequestText
 * builds, reads one reply and, on a 401, lets TakeChallenge store the login values for the next
 * attempt. Nonce, hashes and nonce count belong to the client, not the connection, so they outlive
 * a reconnect.
 */
#include "DigestClient.h"

#include <cstdio>
#include <random>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>

namespace netbench {

namespace {

// Bounds each single wait for bytes, not the whole reply.
const int kReplyMs = 10000;
const int kAttempts = 4;  // a reconnect and a new challenge, with room to spare

// Returns lower-case hex, 32 digits for MD5 and 64 for SHA-256, which stands in for every name
// other than "MD5".
std::string Hex(const std::string& algorithm, const std::string& text) {
    const EVP_MD* md = algorithm == "MD5" ? EVP_md5() : EVP_sha256();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, md, nullptr);
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 15];
    }
    return hex;
}

// The value of `name` in a challenge, quoted or not ("" when absent).
std::string Field(const std::string& challenge, const std::string& name) {
    // The separator in front keeps a name from matching the tail of a longer one, as "nonce" would
    // inside "cnonce".
    std::size_t at = challenge.find(" " + name + "=");
    if (at == std::string::npos) at = challenge.find("," + name + "=");
    if (at == std::string::npos) return "";
    // Skips the separator, the name and the equals sign. In Digest realm="x" the space is at 6, so
    // the value begins at 6 + 5 + 2 = 13, the quote.
    std::size_t begin = at + name.size() + 2;
    if (begin < challenge.size() && challenge[begin] == '"') {
        ++begin;
        return challenge.substr(begin, challenge.find('"', begin) - begin);
    }
    // When no comma or space follows, the count becomes huge and substr stops at the end of the
    // text.
    return challenge.substr(begin, challenge.find_first_of(", ", begin) - begin);
}

std::string RandomCnonce() {
    std::random_device device;
    // Two numbers of eight hex digits each, and the closing zero.
    char text[17];
    std::snprintf(text, sizeof(text), "%08x%08x", device(), device());
    return text;
}

}  // namespace

DigestClient::DigestClient(int port, const std::string& user, const std::string& password, const std::string& body,
                           bool quickAck)
    : m_port(port), m_quickAck(quickAck), m_user(user), m_password(password), m_body(body), m_cnonce(RandomCnonce()) {}

DigestClient::~DigestClient() { Disconnect(); }

bool DigestClient::Call() {
    // A typical worst case takes three attempts: a kept connection turns out closed, the new one
    // gets a 401, and the third request answers it.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const bool fresh = m_fd < 0;
        if (fresh && !Connect()) break;
        HttpResponse reply;
        if (!Exchange(reply)) {
            Disconnect();
            // Failure on a connection opened in this attempt is final; only a reused one earns
            // another try.
            if (fresh) break;
            continue;  // the server closed a kept connection: once more on a new one
        }
        if (reply.closes) Disconnect();
        if (reply.status == 401) {
            ++m_counts.challenges;
            TakeChallenge(HeaderValue(reply.head, "WWW-Authenticate"));
            continue;
        }
        m_lastBody = std::move(reply.body);
        if (reply.status == 200) {
            ++m_counts.ok;
            return true;
        }
        break;
    }
    ++m_counts.failures;
    return false;
}

bool DigestClient::Connect() {
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd < 0 || connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        Disconnect();
        return false;
    }
    const int one = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    // A fresh parser, so that half a reply from the old connection cannot run into the new one.
    m_stream = HttpResponseStream(true);
    ++m_counts.connections;
    return true;
}

void DigestClient::Disconnect() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

bool DigestClient::Exchange(HttpResponse& reply) { return SendAll(RequestText()) && ReadReply(reply); }

bool DigestClient::SendAll(const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        // send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = send(m_fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool DigestClient::ReadReply(HttpResponse& reply) {
    char buffer[16384];
    while (true) {
        std::vector<HttpResponse> done = m_stream.Take();
        if (!done.empty()) {
            reply = std::move(done.front());
            return true;
        }
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, kReplyMs) <= 0) return false;
        const ssize_t n = recv(m_fd, buffer, sizeof(buffer), 0);
        // Linux does not keep TCP_QUICKACK set for good, so it is renewed after each read.
        if (m_quickAck) {
            const int one = 1;
            setsockopt(m_fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof(one));
        }
        if (n <= 0) {
            // The end of the connection completes a body that has no other framing. A reply cut
            // short in any other state yields nothing, and the exchange fails.
            m_stream.End();
            done = m_stream.Take();
            if (done.empty()) return false;
            reply = std::move(done.front());
            return true;
        }
        if (!m_stream.Feed(buffer, static_cast<std::size_t>(n))) return false;
    }
}

// Raises the nonce count on each call once a nonce is known, so a request sent again carries a new
// count. The count is eight hex digits: the tenth request has 0000000a.
std::string DigestClient::RequestText() {
    std::string text = "POST /jsonrpc HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(m_port) +
                       "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(m_body.size()) +
                       "\r\n";
    if (!m_nonce.empty()) {
        char nc[9];
        std::snprintf(nc, sizeof(nc), "%08lx", ++m_nc);
        // The hash must cover exactly the nonce, nc and cnonce texts written into the header
        // below, or the server computes another response.
        const std::string response =
            Hex(m_algorithm, m_ha1 + ":" + m_nonce + ":" + nc + ":" + m_cnonce + ":auth:" + m_ha2);
        text += "Authorization: Digest username=\"" + m_user + "\", realm=\"" + m_realm + "\", nonce=\"" + m_nonce +
                "\", uri=\"/jsonrpc\", algorithm=" + m_algorithm + ", qop=auth, nc=" + nc + ", cnonce=\"" + m_cnonce +
                "\", response=\"" + response + "\"" + (m_opaque.empty() ? "" : ", opaque=\"" + m_opaque + "\"") +
                "\r\n";
    }
    return text + "\r\n" + m_body;
}

void DigestClient::TakeChallenge(const std::string& challenge) {
    m_realm = Field(challenge, "realm");
    m_algorithm = Field(challenge, "algorithm") == "MD5" ? "MD5" : "SHA-256";
    m_nonce = Field(challenge, "nonce");
    m_opaque = Field(challenge, "opaque");
    // Uses the realm and algorithm just read, so it must follow them.
    m_ha1 = Hex(m_algorithm, m_user + ":" + m_realm + ":" + m_password);
    m_ha2 = Hex(m_algorithm, "POST:/jsonrpc");
    // The count belongs to the nonce: the first request with a new one sends 00000001.
    m_nc = 0;
}

}  // namespace netbench
