// The members of the encoder configurations as the schema places them, one
// table for each kind and version: where each member lives (an element of
// the configuration or of one of its parts, or an attribute), how it reads
// into the snapshot and writes back, and the order of each part's elements.
// The reader and the writer both go by these tables.
#ifndef ONVIF_CONFIGFIELDS_H
#define ONVIF_CONFIGFIELDS_H

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MediaModel.h"

namespace onvif {

template <class Config>
struct ConfigField {
    const char* part;      // "" for the configuration itself, else the element holding the member
    const char* local;     // the member's local name
    bool attribute;        // the schema makes it an attribute
    const char* encoding;  // the member holds only for this encoding (ver10's H264 and MPEG4), or nullptr
    void (*read)(Config& config, const std::string& text);
    // The member's text, or none when the configuration has no value for it;
    // nullptr for a member that is never written (UseCount).
    std::optional<std::string> (*write)(const Config& config);
};

template <class Config>
struct ConfigSchema {
    std::vector<ConfigField<Config>> fields;
    std::map<std::string, std::vector<const char*>> order;  // by part ("" the configuration): its elements in sequence
};

const ConfigSchema<VideoEncoderConfig>& VideoSchema(MediaVersion version);
const ConfigSchema<AudioEncoderConfig>& AudioSchema(MediaVersion version);

}  // namespace onvif

#endif
