// The profile that the simulated device of a run starts from: the state of
// an earlier run, else the profile file, else the built-in device. --adapt
// and --ignore describe the device of one run: the device of the run is
// the profile with the members that --ignore names removed, and what the
// state file keeps is the device without them.
#ifndef KXCONFIG_SIMULATEDPROFILE_H
#define KXCONFIG_SIMULATEDPROFILE_H

#include <string>

#include <json/json.h>

#include "settings/RunOptions.h"

namespace kxconfig {

// Sets `source` to where the profile came from, for messages ("state file
// device.json"), and `note` to what the run should be told about it (a
// --profile that an existing state file overrides), or "". Throws
// UsageError when the state or profile file cannot be read or parsed, or
// is not of a profile's shape (see ProfileShape.h).
Json::Value StartingProfile(const RunOptions& options, std::string& source, std::string& note);

// `profile` with the members that --ignore names removed from every format
// entry, its "Video" and its "Audio", so that the device of this run does
// not know them.
Json::Value ProfileOfTheRun(Json::Value profile, const RunOptions& options);

// What the state file keeps of the device after a run: its profile now,
// `current`, with the behaviour of `starting` and the members that
// --ignore removed at their values in `starting`.
Json::Value ProfileToKeep(Json::Value current, const Json::Value& starting, const RunOptions& options);

}  // namespace kxconfig

#endif
