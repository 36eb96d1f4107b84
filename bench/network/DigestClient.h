// A keep-alive HTTP client of POST /jsonrpc that answers a Digest challenge
// once and then reuses the nonce with a growing nonce count, as a client
// that keeps its login does. It reconnects when the server closes, and
// answers a new challenge (a stale nonce) when one comes. Every wait is
// bounded.
#ifndef BENCH_NETWORK_DIGESTCLIENT_H
#define BENCH_NETWORK_DIGESTCLIENT_H

#include <string>

#include "HttpResponseStream.h"

namespace netbench {

struct ClientCounts {
    long ok = 0;          // requests answered 200
    long challenges = 0;  // 401 replies answered
    long connections = 0;
    long failures = 0;  // requests given up
};

class DigestClient {
public:
    // With `quickAck` every read is acknowledged at once (TCP_QUICKACK), so
    // that a server writing a reply in pieces is not held by Nagle's rule
    // waiting for a delayed ACK.
    DigestClient(int port, const std::string& user, const std::string& password, const std::string& body,
                 bool quickAck = false);
    ~DigestClient();
    DigestClient(const DigestClient&) = delete;
    DigestClient& operator=(const DigestClient&) = delete;

    // One request until it is answered 200: true then, false when it failed.
    bool Call();
    // The body of the last reply.
    const std::string& LastBody() const { return m_lastBody; }
    const ClientCounts& Counts() const { return m_counts; }

private:
    bool Connect();
    void Disconnect();
    bool Exchange(HttpResponse& reply);
    bool SendAll(const std::string& text);
    bool ReadReply(HttpResponse& reply);
    std::string RequestText();
    void TakeChallenge(const std::string& challenge);

    int m_port;
    bool m_quickAck;
    std::string m_user;
    std::string m_password;
    std::string m_body;
    int m_fd = -1;
    HttpResponseStream m_stream;
    std::string m_nonce;  // empty until a challenge came
    std::string m_realm;
    std::string m_algorithm;
    std::string m_opaque;
    std::string m_ha1;
    std::string m_ha2;
    std::string m_cnonce;
    unsigned long m_nc = 0;
    std::string m_lastBody;
    ClientCounts m_counts;
};

}  // namespace netbench

#endif
