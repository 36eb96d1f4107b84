// One stream's audio in the library's documents: "AudioEnable" (whether the
// profile holds an audio encoder configuration) and the "Audio" object
// (Compression, Frequency in Hz), both ways.
#ifndef ONVIF_TRANSLATIONAUDIO_H
#define ONVIF_TRANSLATIONAUDIO_H

#include <string>
#include <vector>

#include <json/value.h>

#include "MediaModel.h"
#include "TranslationStreams.h"

namespace onvif {

// The "Audio" object of a stream that holds an audio configuration.
Json::Value AudioMembers(const AudioEncoderConfig& config);

// The library's audio compression names the stream can have: those of its
// audio configuration's options, or of the first configuration that
// switching audio on would add.
Json::Value AudioCompressionTypes(const Stream& stream, const MediaSnapshot& media);

// Adds to `changes` what the changed members of a stream's entry ask of its
// audio; "" or the refusal.
std::string PlanAudio(const Json::Value& changed, const Stream& stream, const MediaSnapshot& media,
                      MediaChanges& changes);

}  // namespace onvif

#endif
