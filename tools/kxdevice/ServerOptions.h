// The command line of kxdevice, read with CLI11.
#ifndef KXDEVICE_SERVEROPTIONS_H
#define KXDEVICE_SERVEROPTIONS_H

#include <cstddef>
#include <string>
#include <vector>

namespace kxdevice {

struct ServerOptions {
    std::string listen = "127.0.0.1";
    int port = 0;
    std::string profile;  // "" for the built-in camera
    std::string state;    // "" to keep nothing across runs
    std::string user = "admin";
    std::string passwordFile;  // else KXDEVICE_PASSWORD
    bool noAuth = false;
    bool noRevisions = false;  // the tables carry no revision, as most devices' do not
    int nonceLifetime = 300;   // seconds
    std::string tlsCert;
    std::string tlsKey;
    std::vector<std::string> faults;  // METHOD=KIND[:ARG], checked by the caller
    std::size_t maxBody = 1 << 20;
    int readTimeoutMs = 5000;
    int threads = 8;                          // per device
    int devices = 1;                          // simulated devices, each on its own port
    std::string inventoryOut;                 // write a kxconfig inventory of them here, or ""
    std::vector<std::string> deviceProfiles;  // SEL:FILE, a profile for some devices
    std::string protocol = "json";            // "json" or "onvif"
    std::string onvifAuth = "token";          // token, digest or both
    bool discoverable = false;                // answer WS-Discovery Probes for the devices
    std::string name;                         // their name in the scopes, or "" for dev001, ...
    std::string location = "simulated";       // their location scope
};

struct ParsedOptions {
    bool exit = false;  // help was printed, or the line was wrong
    int status = 0;
    ServerOptions options;
};

// Parses argv; prints help or a one-line error itself.
ParsedOptions ParseOptions(int argc, const char* const* argv);

}  // namespace kxdevice

#endif
