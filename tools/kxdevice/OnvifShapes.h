// The schema's types (tt:, onvif.xsd) that both media services write.
#ifndef KXDEVICE_ONVIFSHAPES_H
#define KXDEVICE_ONVIFSHAPES_H

#include <string>

#include <pugixml.hpp>

#include "OnvifModel.h"
#include "OnvifStreams.h"

namespace kxdevice {

// Fills `node` as a tt:VideoSourceConfiguration of the channel of `main`.
void WriteVideoSourceConfiguration(pugi::xml_node node, const StreamState& main, int useCount);
void WriteResolution(pugi::xml_node parent, const char* name, int width, int height);
// tt:IntRange {Min, Max}.
void WriteRange(pugi::xml_node parent, const char* name, int low, int high);
// tt:MulticastConfiguration, none in use, as ver10 requires one.
void WriteNoMulticast(pugi::xml_node parent);
// The members of tt:AudioEncoderConfigurationOption (ver10) and of
// tt:AudioEncoder2ConfigurationOptions (Media2): the encoding by the
// service's name, then the bit rates and sample rates.
void WriteAudioOptionLists(pugi::xml_node options, const std::string& encoding, const AudioOptions& lists);

// The stream of a profile, video encoder or audio encoder token: a
// ConfigurationToken or ProfileToken child of the request, the first stream
// when it names none (generic options).
StreamState RequestedStream(OnvifTables& tables, pugi::xml_node request, const char* ns, const char* configPrefix);

}  // namespace kxdevice

#endif
