// The profile that the simulated device of a run starts from: the state of
// an earlier run, else the profile file, else the built-in device; with the
// members that the run names with --ignore removed, so that the device no
// longer knows them.
#ifndef KXCONFIG_SIMULATEDPROFILE_H
#define KXCONFIG_SIMULATEDPROFILE_H

#include <string>

#include <json/json.h>

#include "Options.h"

namespace kxconfig {

// Sets `source` to where the profile came from, for messages ("state file
// device.json"). Throws UsageError when the state or profile file cannot be
// read or parsed. The profile's shape is left for the device to check.
Json::Value SimulatedProfile(const RunOptions& options, std::string& source);

}  // namespace kxconfig

#endif
