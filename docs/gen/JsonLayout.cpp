#include "JsonLayout.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace itemsdoc {

namespace {

std::string Scalar(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

bool IsLabel(const std::string& name) {
    return !name.empty() && name.size() < 9 && name.find_first_not_of("0123456789") == std::string::npos;
}

// Labels "0", "1", ... "10" in numeric order, then named members in
// JsonCpp's (alphabetical) order.
std::vector<std::string> OrderedNames(const Json::Value& object) {
    std::vector<std::string> names = object.getMemberNames();
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const bool la = IsLabel(a);
        const bool lb = IsLabel(b);
        if (la != lb) return la;
        if (la) return std::atoi(a.c_str()) < std::atoi(b.c_str());
        return false;
    });
    return names;
}

bool HoldsOnlyScalars(const Json::Value& value) {
    for (const Json::Value& child : value) {
        if (child.isObject() || child.isArray()) return false;
    }
    return true;
}

std::string Inline(const Json::Value& value) {
    std::string text;
    if (value.isArray()) {
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) text += (i ? ", " : "") + Scalar(value[i]);
        return "[" + text + "]";
    }
    for (const std::string& name : OrderedNames(value)) {
        text += (text.empty() ? "" : ", ") + Scalar(Json::Value(name)) + ": " + Scalar(value[name]);
    }
    return "{" + text + "}";
}

std::string Nested(const Json::Value& value, const std::string& indent) {
    if (!value.isObject() && !value.isArray()) return Scalar(value);
    if (value.empty() || HoldsOnlyScalars(value)) return Inline(value);
    const std::string inner = indent + "  ";
    std::string text;
    if (value.isArray()) {
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) text += (i ? ",\n" : "") + inner + Nested(value[i], inner);
        return "[\n" + text + "\n" + indent + "]";
    }
    for (const std::string& name : OrderedNames(value)) {
        text += (text.empty() ? "" : ",\n") + inner + Scalar(Json::Value(name)) + ": " + Nested(value[name], inner);
    }
    return "{\n" + text + "\n" + indent + "}";
}

}  // namespace

std::string Layout(const Json::Value& value) { return Nested(value, ""); }

Json::Value ParseJson(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors))
        throw std::invalid_argument("JSON text does not parse: " + errors + "\n" + text);
    return value;
}

}  // namespace itemsdoc
