// Reads a device's configuration into a device profile (the format that
// simdevice's CSimDevice reads), so that a simulated device can replay it.
// The tool talks to the device through the SDK directly here: the library
// reads items, not whole tables.
#ifndef KXCONFIG_PROFILECAPTURE_H
#define KXCONFIG_PROFILECAPTURE_H

#include <string>
#include <vector>

#include <json/json.h>

namespace kxconfig {

struct CapturedProfile {
    Json::Value profile;        // {"model", "methods", "channels": [{"channel", "table", "caps"}]}
    std::vector<int> channels;  // the channels captured, ascending
};

// The channels probed, from 0: at most this many.
extern const int kMaxCapturedChannels;  // 64

// Asks the device on `loginHandle` which of configManager.getConfig,
// configManager.setConfig and encode.getConfigCaps it supports, then reads
// each channel's "Encode" table (params.table of the getConfig reply) and,
// where supported, its capabilities (params.caps[0] of the getConfigCaps
// reply), as the device sent them. Channels are probed from 0 upward:
// missing ones before the first found are skipped, the first missing one
// after it ends the probe. `model` names the device in the profile.
// Throws DeviceError, with the SDK's code where a call failed, when the
// device cannot be read, supports no getConfig, has no channel in range or
// sends a reply without the table or capabilities.
CapturedProfile CaptureProfile(long loginHandle, const std::string& model);

}  // namespace kxconfig

#endif
