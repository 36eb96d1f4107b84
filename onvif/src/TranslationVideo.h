// One stream's "Video" object of the library's documents and the video
// encoder configuration it stands for, member by member (one table, in
// TranslationVideo.cpp), both ways.
#ifndef ONVIF_TRANSLATIONVIDEO_H
#define ONVIF_TRANSLATIONVIDEO_H

#include <optional>
#include <string>
#include <vector>

#include <json/value.h>

#include "MediaModel.h"

namespace onvif {

// A configuration with the options the device lists for it.
struct VideoView {
    const VideoEncoderConfig& config;
    const std::vector<VideoEncodingOptions>& options;
};

// What a set asks of one stream's video: the members that changed, as the
// library writes them.
struct VideoWish {
    std::optional<std::string> compression;
    std::optional<std::string> profile;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<double> fps;
    std::optional<int> gop;
    std::optional<long long> bitrate;
    std::optional<bool> constantBitRate;
    std::optional<int> qualityLevel;
};

// The "Video" object; a member ONVIF gives no value for is absent.
Json::Value VideoMembers(const VideoView& view);

// Reads the changed members of a "Video" object into the wish; "" when
// ONVIF can carry them all, else the sentence that says why not.
std::string TakeVideoChanges(const Json::Value& changed, const VideoView& view, VideoWish& wish);

// The configuration as the wish makes it, checked against the options the
// device lists for the encoding it ends with; "" or the refusal. Settings
// the device takes otherwise than asked add a sentence to `warnings`.
std::string ResolveVideo(const VideoWish& wish, const VideoView& view, VideoEncoderConfig& next,
                         std::vector<std::string>& warnings);

// The number the library shows for a frame rate: an integer when it is
// whole, else the real number.
Json::Value FrameRateValue(double rate);

}  // namespace onvif

#endif
