// One TCP connection through the delay relay: the client's socket, the
// device's, and each direction's bytes held until their delivery time, in
// order. A direction's end (FIN) is delayed as its bytes are. Non-blocking;
// the relay's loop polls the two sockets for the events it asks for.
#ifndef BENCH_NETWORK_RELAYCONNECTION_H
#define BENCH_NETWORK_RELAYCONNECTION_H

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "HttpResponseStream.h"
#include "LinkSettings.h"

namespace netbench {

class RelayConnection {
public:
    RelayConnection(int client, int device, Clock::time_point opened, const LinkSettings& link);
    ~RelayConnection();
    RelayConnection(const RelayConnection&) = delete;
    RelayConnection& operator=(const RelayConnection&) = delete;

    int ClientFd() const { return m_client; }
    int DeviceFd() const { return m_device; }
    short ClientEvents() const { return Events(m_up, m_down); }
    short DeviceEvents() const { return Events(m_down, m_up); }

    // The sockets' poll results: reads what came, queued for later.
    void OnClient(short revents, Clock::time_point now);
    void OnDevice(short revents, Clock::time_point now);
    // Writes what is due by `now`.
    void Deliver(Clock::time_point now);
    // When the next held bytes are due; Clock::time_point::max() when none.
    Clock::time_point NextDue() const;
    bool Finished() const;

    // The device's replies completed so far (taken), and whether its bytes
    // stopped parsing as HTTP.
    std::vector<HttpResponse> TakeReplies() { return m_replies.Take(); }
    bool RepliesBroken() const { return m_repliesBroken; }

private:
    struct Chunk {
        Clock::time_point due;
        std::string bytes;  // empty: the direction's end
    };
    struct Direction {
        int from = -1;
        int to = -1;
        std::deque<Chunk> chunks;
        std::size_t queued = 0;  // bytes held
        std::size_t sent = 0;    // of the first chunk
        bool readEnded = false;
        bool writeEnded = false;
        bool blocked = false;  // the last write would have blocked
        Clock::time_point lastDue;
    };

    static short Events(const Direction& reading, const Direction& writing);
    bool Read(Direction& direction, Clock::time_point due, std::string* copy);
    void Write(Direction& direction, Clock::time_point now);
    Clock::time_point UpDue(Clock::time_point now) const;

    int m_client;
    int m_device;
    Clock::time_point m_opened;
    LinkSettings m_link;
    Direction m_up;    // client to device
    Direction m_down;  // device to client
    bool m_failed = false;
    HttpResponseStream m_replies;
    bool m_repliesBroken = false;
};

}  // namespace netbench

#endif
