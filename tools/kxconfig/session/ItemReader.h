// Reads items through one CKXConfigDevice with the stream arguments of the
// run, filling the QueryConfig positions that each item needs.
#ifndef KXCONFIG_ITEMREADER_H
#define KXCONFIG_ITEMREADER_H

#include <string>

#include <json/json.h>

#include "settings/StreamArgs.h"
#include "ConfigDevice.h"
#include "session/ItemTable.h"

namespace kxconfig {

// The encode-mode texts that the resolution readers receive.
struct EncodeModes {
    std::string main;
    std::string extra;
};

class ItemReader {
public:
    ItemReader(CKXConfigDevice& device, const StreamArgs& args) : m_device(device), m_args(args) {}

    // The item object as Query answers it. "AudioSF" has no reader:
    // its two frequencies come from "AudioEncode" and "Sub1AudioEncode".
    Json::Value Read(const ItemInfo& info, const EncodeModes& modes);

    // Reloads the channel from the device (the main encode mode's query
    // refetches it) and returns the encode modes that the device reports
    // now, where the run did not name them; the extra stream's only when
    // `extra` (it costs a call). Only for an object without uncommitted
    // edits.
    EncodeModes ReloadModes(bool extra = true);

    // The item object as the library answers it. Throws DeviceError with the
    // SDK's code when a call on the way failed for the way to the device
    // itself (IsTransportFailure).
    Json::Value Query(const std::string& name, const EncodeModes& modes);

private:
    CKXConfigDevice& m_device;
    const StreamArgs& m_args;
};

// The name of the current choice of a choice item object, or "".
std::string SelectedName(const Json::Value& item, const char* parent);

// True when the item object holds nothing (no answer from the device).
bool IsEmptyItem(const Json::Value& item);

// The audio-sampling-frequency view: the two frequency members of the two
// audio-compression items, as the "AudioSF" writer reads them.
Json::Value FrequencyView(const Json::Value& audioEncode, const Json::Value& sub1AudioEncode);

}  // namespace kxconfig

#endif
