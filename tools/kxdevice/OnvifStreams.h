// The media services' common ground, whatever the version: the streams a
// token names, their current configurations, and changes checked against
// the stream's options and written through the device.
#ifndef KXDEVICE_ONVIFSTREAMS_H
#define KXDEVICE_ONVIFSTREAMS_H

#include <functional>
#include <string>
#include <vector>

#include <json/json.h>

#include "OnvifModel.h"
#include "OnvifTables.h"

namespace kxdevice {

// One stream as read now: its table entry and its channel's capabilities.
struct StreamState {
    StreamRef ref;
    Json::Value entry;
    Json::Value caps;
};

// Every stream of every channel, in order.
std::vector<StreamState> AllStreams(OnvifTables& tables);
// The stream that `token` (of the kind `prefix`) names; a fault with
// `subcode` (ter:NoProfile, ter:NoConfig) when there is none.
StreamState StreamOf(OnvifTables& tables, const std::string& token, const char* prefix, const char* subcode);
// The streams of a channel (its video source).
std::vector<StreamState> StreamsOfChannel(OnvifTables& tables, int channel);

// The largest frame the channel's main stream offers: the video source's size.
Size SourceSize(const StreamState& main);
int SourceFrameRate(const StreamState& main);

// Changes the stream's video (audio) configuration as `change` does to the
// current one, checked against its options: ter:ConfigModify when outside them.
void ChangeVideo(OnvifTables& tables, const StreamRef& ref, const std::function<void(VideoEncoder&)>& change);
void ChangeAudio(OnvifTables& tables, const StreamRef& ref, const std::function<void(AudioEncoder&)>& change);
// Puts the audio encoder configuration into the stream's profile, or takes it out.
void SetAudioEnabled(OnvifTables& tables, const StreamRef& ref, bool enabled);

// An rtsp URL of the stream on the host of `baseUrl`.
std::string StreamUri(const std::string& baseUrl, const StreamRef& ref);

}  // namespace kxdevice

#endif
