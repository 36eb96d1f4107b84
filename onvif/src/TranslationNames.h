// The names the library's documents give what ONVIF names otherwise: video
// encodings, audio encodings and frame sizes, each one table.
#ifndef ONVIF_TRANSLATIONNAMES_H
#define ONVIF_TRANSLATIONNAMES_H

#include <string>
#include <vector>

#include "MediaModel.h"

namespace onvif {

// The library's "Compression" text of an ONVIF video encoding ("H264" gives
// "H.264"); "" for an encoding the library has no name for.
std::string LibraryVideoName(const std::string& encoding);

// The ONVIF video encoding of a library "Compression" text; "" for none.
std::string OnvifVideoEncoding(const std::string& name);

// The library's audio "Compression" text of an ONVIF audio encoding ("PCMA"
// gives "G.711A"); "" for none.
std::string LibraryAudioName(const std::string& encoding);

// The ONVIF audio encodings that a library audio name stands for, in the
// order a device is asked for them ("AAC": "MP4A-LATM", "mpeg4-generic").
std::vector<std::string> OnvifAudioEncodings(const std::string& name);

// The text the library's resolution lists read for a frame size: the name
// of the size where the library names it alike for PAL and NTSC ("1080P"),
// else "WIDTHxHEIGHT", which the library matches against its own rows.
std::string ResolutionText(const VideoSize& size);

// "WIDTHxHEIGHT".
std::string SizeText(const VideoSize& size);

}  // namespace onvif

#endif
