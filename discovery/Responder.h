// A device's side of discovery: it answers the Probes that its targets
// match, each answer sent to where the Probe came from (after a random
// wait for a multicast one, and repeated as SOAP-over-UDP says), a bounded
// number of Probes a second; it says Hello when it starts and Bye when it
// stops. One thread of its own reads and sends.
#ifndef DISCOVERY_RESPONDER_H
#define DISCOVERY_RESPONDER_H

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "discovery/Messages.h"
#include "discovery/Wsd.h"

namespace discovery {

// One target: its address, types and scopes; its XAddr is made from the
// address the Probe reached and `servicePort`.
struct ServedTarget {
    Target target;  // xaddrs left empty
    int servicePort = 80;
    std::string servicePath = "/onvif/device_service";
};

struct ResponderSettings {
    std::vector<ServedTarget> targets;
    // The address the services are bound to, for their XAddrs; "" or a
    // wildcard (0.0.0.0, ::) for the address of the interface each Probe
    // came in on.
    std::string serviceAddress;
    // Where the discovery socket listens: the group's port on every
    // interface, or (tests) a port of one address alone, without the group.
    int port = kPort;
    std::string listenAddress;  // "" for the group on every interface
    int maxProbesPerSecond = 20;
    int maxAnswerDelayMs = kAppMaxDelayMs;
};

class Responder {
public:
    explicit Responder(ResponderSettings settings);
    ~Responder();
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    // Binds, joins the group, says Hello and starts answering. Returns the
    // port it listens on. Throws std::runtime_error when it cannot listen.
    int Start();
    // Stops answering and says Bye; at once when it never started.
    void Stop();

private:
    class Loop;
    std::unique_ptr<Loop> m_loop;
    std::thread m_thread;
};

}  // namespace discovery

#endif
