// Where `kxconfig serve` listens, read from the command line beside the
// other options of the run.
#ifndef KXCONFIG_SERVE_SERVESETTINGS_H
#define KXCONFIG_SERVE_SERVESETTINGS_H

#include <string>

namespace CLI {
class App;
}

namespace kxconfig {

struct ServeSettings {
    std::string address;  // --bind, or "" when not given (127.0.0.1)
    int port = -1;        // --port, or -1 when not given (kDefaultServePort); 0 picks a free port

    bool Given() const { return !address.empty() || port >= 0; }
    std::string Address() const { return address.empty() ? "127.0.0.1" : address; }
    int Port() const;
};

extern const int kDefaultServePort;  // 8088

// Adds --bind and --port to the tool's options.
void AddServeOptions(CLI::App& app, ServeSettings& settings);

}  // namespace kxconfig

#endif
