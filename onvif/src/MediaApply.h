// The writing operations of a commit: a configuration sent back whole as it
// was read with its changed members rewritten, and an audio encoder
// configuration added to or removed from a profile.
#ifndef ONVIF_MEDIAAPPLY_H
#define ONVIF_MEDIAAPPLY_H

#include <string>

#include <pugixml.hpp>

#include "MediaModel.h"
#include "SoapChannel.h"

namespace onvif {

struct MediaTarget {
    ISoapChannel& channel;
    MediaVersion version;
    ISoapChannel::Clock::time_point deadline;
};

// `kept` is the configuration's element as read; after the device took the
// new one, it is what was sent.
int SendVideoConfig(const MediaTarget& target, pugi::xml_document& kept, const VideoEncoderConfig& now);
int SendAudioConfig(const MediaTarget& target, pugi::xml_document& kept, const AudioEncoderConfig& now);

int AddAudioToProfile(const MediaTarget& target, const std::string& profile, const std::string& configuration);
int RemoveAudioFromProfile(const MediaTarget& target, const std::string& profile);

}  // namespace onvif

#endif
