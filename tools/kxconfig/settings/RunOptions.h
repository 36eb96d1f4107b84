// What a run is asked to do: the options of the command line, read.
#ifndef KXCONFIG_RUN_OPTIONS_H
#define KXCONFIG_RUN_OPTIONS_H

#include <string>
#include <vector>

#include "settings/DeviceAddress.h"
#include "settings/DiscoverSettings.h"
#include "settings/FleetOptions.h"
#include "settings/NetworkSettings.h"
#include "settings/ServeSettings.h"
#include "settings/StreamArgs.h"

namespace kxconfig {

enum class OutputMode { Auto, Json, Table };

struct RunOptions {
    StreamArgs stream;
    bool channelGiven = false;        // --channel was given; else the device's first channel is used
    std::string profile;              // device profile file, or "" for the built-in device
    std::string state;                // state file, or "" to keep nothing across runs
    bool adapt = false;               // the device clamps out-of-range values
    std::vector<std::string> ignore;  // members the device does not support and drops
    std::string device;               // --device URL of a device on the network, or "" for a simulated one
    DeviceAddress address;            // the device's URL read, when device is given
    std::string user;                 // the user name on the device on the network
    std::string passwordFile;         // the file whose first line is the password, or "" for the environment
    NetworkSettings network;          // time limits and TLS trust of devices on the network
    bool force = false;
    bool dryRun = false;
    bool noVerify = false;
    OutputMode output = OutputMode::Auto;
    ServeSettings serve;             // where serve listens
    DiscoverSettings discover;       // how discover probes, and where its inventory goes
    FleetOptions fleet;              // --inventory and the options of a fleet run
    std::vector<std::string> words;  // the commands and their arguments, in order
};

// Whether a run prints JSON: when the options ask for it, or choose
// nothing and standard output is no terminal (a program reads it).
bool WritesJson(const RunOptions& options, bool terminal);

}  // namespace kxconfig

#endif
