#include "ConfigReader.h"

#include "ConfigFields.h"
#include "MediaValues.h"
#include "XmlNames.h"

namespace onvif {

namespace {

template <class Config>
void ReadFields(pugi::xml_node element, const ConfigSchema<Config>& schema, Config& config) {
    for (const ConfigField<Config>& field : schema.fields) {
        if (field.encoding && config.encoding != field.encoding) continue;
        const pugi::xml_node part = *field.part ? Child(element, ns::kSchema, field.part) : element;
        if (!part) continue;
        if (const auto text = Member(part, field.local)) field.read(config, *text);
    }
}

template <class Config>
bool ReadConfig(pugi::xml_node element, const ConfigSchema<Config>& schema, Config& config) {
    config = Config();
    config.token = Attribute(element, "token").value();
    ReadFields(element, schema, config);
    return !config.token.empty() && !config.encoding.empty();
}

}  // namespace

bool ReadVideoConfig(pugi::xml_node element, MediaVersion version, VideoEncoderConfig& config) {
    if (!ReadConfig(element, VideoSchema(version), config)) return false;
    config.hasRateControl = static_cast<bool>(Child(element, ns::kSchema, "RateControl"));
    return config.resolution.width > 0 && config.resolution.height > 0;
}

bool ReadAudioConfig(pugi::xml_node element, MediaVersion version, AudioEncoderConfig& config) {
    return ReadConfig(element, AudioSchema(version), config);
}

}  // namespace onvif
