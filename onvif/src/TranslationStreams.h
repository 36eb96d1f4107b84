// Which media profile is which stream of which channel: channel N is the
// Nth video source, its main stream the first profile on that source with a
// video encoder configuration, its extra stream the second.
#ifndef ONVIF_TRANSLATIONSTREAMS_H
#define ONVIF_TRANSLATIONSTREAMS_H

#include <string>
#include <vector>

#include "MediaModel.h"

namespace onvif {

// One stream: its profile and the configurations it holds, as read.
struct Stream {
    const MediaProfile* profile = nullptr;
    const VideoEncoderConfig* video = nullptr;
    const std::vector<VideoEncodingOptions>* videoOptions = nullptr;  // never null once found
    const AudioEncoderConfig* audio = nullptr;                        // null: the profile holds none
    const std::vector<AudioEncodingOptions>* audioOptions = nullptr;  // null with `audio`
};

struct ChannelStreams {
    Stream main;
    bool hasExtra = false;
    Stream extra;
};

// False when the channel is past the video sources or its source has no
// profile with a video encoder configuration.
bool FindChannel(const MediaSnapshot& media, int channel, ChannelStreams& streams);

// The options of one encoding among a configuration's, or null.
const VideoEncodingOptions* OptionsOf(const std::vector<VideoEncodingOptions>& options, const std::string& encoding);
const AudioEncodingOptions* OptionsOf(const std::vector<AudioEncodingOptions>& options, const std::string& encoding);

// The audio options of a configuration token; an empty list when the device
// gave none.
const std::vector<AudioEncodingOptions>& AudioOptionsOf(const MediaSnapshot& media, const std::string& token);

// How people see a profile or configuration: its name, or its token when it
// has none.
std::string Called(const std::string& name, const std::string& token);

// The profiles other than `self` that hold the video (or audio) encoder
// configuration `token`, as Called names them.
std::vector<std::string> OtherHolders(const MediaSnapshot& media, const std::string& token, bool audio,
                                      const std::string& self);

}  // namespace onvif

#endif
