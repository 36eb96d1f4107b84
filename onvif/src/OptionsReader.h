// The options replies (GetVideoEncoderConfigurationOptions,
// GetAudioEncoderConfigurationOptions) read into one entry per encoding.
#ifndef ONVIF_OPTIONSREADER_H
#define ONVIF_OPTIONSREADER_H

#include <vector>

#include <pugixml.hpp>

#include "MediaModel.h"

namespace onvif {

// Media2 lists Options once per encoding; ver10 has one Options with a
// JPEG, an MPEG4 and an H264 section (their bit rates in Extension).
std::vector<VideoEncodingOptions> ReadVideoOptions(pugi::xml_node response, MediaVersion version);
std::vector<AudioEncodingOptions> ReadAudioOptions(pugi::xml_node response, MediaVersion version);

}  // namespace onvif

#endif
