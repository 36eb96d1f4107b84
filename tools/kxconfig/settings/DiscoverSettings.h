// What `kxconfig discover` is asked to do, read from the command line
// beside the other options of the run.
#ifndef KXCONFIG_SETTINGS_DISCOVERSETTINGS_H
#define KXCONFIG_SETTINGS_DISCOVERSETTINGS_H

#include <string>

namespace CLI {
class App;
}

namespace kxconfig {

struct DiscoverSettings {
    int waitMs = -1;            // --wait, or -1 when not given (kDefaultDiscoverWaitMs)
    std::string interfaceName;  // --interface, or "" for every interface
    std::string host;           // --address: one host probed by unicast, or ""
    bool anyType = false;       // --any-type: no type in the Probe
    std::string inventoryOut;   // --inventory-out FILE, or ""

    bool Given() const {
        return waitMs >= 0 || !interfaceName.empty() || !host.empty() || anyType || !inventoryOut.empty();
    }
    int WaitMs() const;
};

extern const int kDefaultDiscoverWaitMs;  // 3000

// Adds --wait, --interface, --address, --any-type and --inventory-out.
void AddDiscoverOptions(CLI::App& app, DiscoverSettings& settings);

}  // namespace kxconfig

#endif
