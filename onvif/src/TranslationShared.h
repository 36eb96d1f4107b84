// Configurations as changes to send: whether one differs from what the
// device has, and adding it once, with the sentence that says which other
// profiles change with a configuration they share.
#ifndef ONVIF_TRANSLATIONSHARED_H
#define ONVIF_TRANSLATIONSHARED_H

#include <string>

#include "MediaModel.h"

namespace onvif {

bool SameVideo(const VideoEncoderConfig& a, const VideoEncoderConfig& b);
bool SameAudio(const AudioEncoderConfig& a, const AudioEncoderConfig& b);

// Adds the configuration to `changes` (with the warning when its UseCount
// is above 1); "" or the refusal when the other stream asks something else
// of the same configuration.
std::string AddVideoChange(const VideoEncoderConfig& next, const MediaProfile& profile, const MediaSnapshot& media,
                           MediaChanges& changes);
std::string AddAudioChange(const AudioEncoderConfig& next, const MediaProfile& profile, const MediaSnapshot& media,
                           MediaChanges& changes);

}  // namespace onvif

#endif
