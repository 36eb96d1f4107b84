// The documents of the simulated device's built-in camera, as replies of the
// scripted device: the fixed realistic device of the fuzz targets.
#ifndef FUZZ_SUPPORT_BUILTINDEVICE_H
#define FUZZ_SUPPORT_BUILTINDEVICE_H

#include <string>
#include <vector>

#include <json/json.h>

namespace fuzzsupport {

struct ChannelDocuments {
    int channel;
    Json::Value table;  // params.table of the configuration reply
    Json::Value caps;   // params.caps[0] of the capability reply
};

const std::vector<ChannelDocuments>& BuiltInDocuments();

std::string CompactJson(const Json::Value& value);
// The replies a device sends for a table and for one capability element.
std::string ConfigReplyText(const Json::Value& table);
std::string CapsReplyText(const Json::Value& caps);

// Resets the scripted device to the built-in camera.
void UseBuiltInDevice();

}  // namespace fuzzsupport

#endif
