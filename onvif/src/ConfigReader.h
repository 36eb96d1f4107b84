// An encoder configuration element (Media2's Configurations, ver10's
// VideoEncoderConfiguration, ...) read into the snapshot's terms.
#ifndef ONVIF_CONFIGREADER_H
#define ONVIF_CONFIGREADER_H

#include <pugixml.hpp>

#include "MediaModel.h"

namespace onvif {

// False when the element lacks what the snapshot needs: its token, its
// encoding and, for video, its resolution.
bool ReadVideoConfig(pugi::xml_node element, MediaVersion version, VideoEncoderConfig& config);
bool ReadAudioConfig(pugi::xml_node element, MediaVersion version, AudioEncoderConfig& config);

}  // namespace onvif

#endif
