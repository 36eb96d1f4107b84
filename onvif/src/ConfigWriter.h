// An encoder configuration element as read, rewritten where the snapshot's
// values changed: a member keeps its place and form (an attribute stays an
// attribute, an element an element); a member the device did not give is
// added where the schema puts it.
#ifndef ONVIF_CONFIGWRITER_H
#define ONVIF_CONFIGWRITER_H

#include <pugixml.hpp>

#include "MediaModel.h"

namespace onvif {

void RewriteVideoConfig(pugi::xml_node element, MediaVersion version, const VideoEncoderConfig& was,
                        const VideoEncoderConfig& now);
void RewriteAudioConfig(pugi::xml_node element, MediaVersion version, const AudioEncoderConfig& was,
                        const AudioEncoderConfig& now);

}  // namespace onvif

#endif
