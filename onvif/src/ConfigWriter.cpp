#include "ConfigWriter.h"

#include <algorithm>
#include <cstring>

#include "ConfigFields.h"
#include "XmlNames.h"

namespace onvif {

namespace {

using Order = std::vector<const char*>;

// The position of `local` in the schema's sequence; past the end for an
// element the sequence does not name (Extension, a device's own).
std::size_t Rank(const Order& order, std::string_view local) {
    const auto found = std::find_if(order.begin(), order.end(), [&](const char* name) { return local == name; });
    return static_cast<std::size_t>(found - order.begin());
}

// A new element {schema}local in `parent`, before the first element the
// sequence puts after it.
pugi::xml_node AddChild(pugi::xml_node parent, const char* local, const Order& order) {
    const std::size_t rank = Rank(order, local);
    pugi::xml_node before;
    for (pugi::xml_node child : parent.children()) {
        if (child.type() == pugi::node_element && NamespaceOf(child) == ns::kSchema &&
            Rank(order, LocalName(child.name())) > rank) {
            before = child;
            break;
        }
    }
    const std::optional<std::string> prefix = PrefixFor(parent, ns::kSchema);
    const std::string name = prefix && !prefix->empty() ? *prefix + ":" + local : std::string(local);
    pugi::xml_node added =
        before ? parent.insert_child_before(name.c_str(), before) : parent.append_child(name.c_str());
    if (!prefix) added.append_attribute("xmlns") = ns::kSchema;
    return added;
}

const Order& OrderOf(const std::map<std::string, Order>& orders, const char* part) {
    static const Order none;
    const auto found = orders.find(part);
    return found == orders.end() ? none : found->second;
}

template <class Config>
void SetMember(pugi::xml_node element, const ConfigSchema<Config>& schema, const ConfigField<Config>& field,
               const std::string& text) {
    pugi::xml_node part = element;
    if (*field.part) {
        part = Child(element, ns::kSchema, field.part);
        if (!part) part = AddChild(element, field.part, OrderOf(schema.order, ""));
    }
    if (pugi::xml_attribute attribute = Attribute(part, field.local)) {
        attribute.set_value(text.c_str());
    } else if (pugi::xml_node child = Child(part, ns::kSchema, field.local)) {
        child.text().set(text.c_str());
    } else if (field.attribute) {
        part.append_attribute(field.local) = text.c_str();
    } else {
        AddChild(part, field.local, OrderOf(schema.order, field.part)).text().set(text.c_str());
    }
}

template <class Config>
std::optional<std::string> ValueOf(const ConfigField<Config>& field, const Config& config) {
    if (field.encoding && config.encoding != field.encoding) return std::nullopt;
    return field.write(config);
}

template <class Config>
void Rewrite(pugi::xml_node element, const ConfigSchema<Config>& schema, const Config& was, const Config& now) {
    for (const ConfigField<Config>& field : schema.fields) {
        if (!field.write) continue;
        const std::optional<std::string> value = ValueOf(field, now);
        if (value && value != ValueOf(field, was)) SetMember(element, schema, field, *value);
    }
}

}  // namespace

void RewriteVideoConfig(pugi::xml_node element, MediaVersion version, const VideoEncoderConfig& was,
                        const VideoEncoderConfig& now) {
    Rewrite(element, VideoSchema(version), was, now);
}

void RewriteAudioConfig(pugi::xml_node element, MediaVersion version, const AudioEncoderConfig& was,
                        const AudioEncoderConfig& now) {
    Rewrite(element, AudioSchema(version), was, now);
}

}  // namespace onvif
