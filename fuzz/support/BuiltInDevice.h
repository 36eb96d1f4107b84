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

// The two forms of the built-in camera a run can start on: whole, or cut
// down to the first format entry of each stream in both documents. The
// compact camera runs the same readers, writers and commits on about a third
// of the text, so that the runs on it are several times cheaper; the whole
// one reaches the later format entries.
enum class Camera { Whole, Compact };
const std::vector<ChannelDocuments>& CameraDocuments(Camera camera);

std::string CompactJson(const Json::Value& value);
// The replies a device sends for a table and for one capability element.
std::string ConfigReplyText(const Json::Value& table);
std::string CapsReplyText(const Json::Value& caps);

// Resets the scripted device to the built-in camera, whole or compact.
void UseBuiltInDevice(Camera camera = Camera::Whole);

}  // namespace fuzzsupport

#endif
