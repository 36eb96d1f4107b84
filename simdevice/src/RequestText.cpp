#include "RequestText.h"

#include <exception>
#include <memory>

namespace simdevice {

bool ParseJsonText(const std::string& text, Json::Value& out) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    out = Json::Value();
    try {
        if (reader->parse(text.data(), text.data() + text.size(), &out, nullptr)) return true;
    } catch (const std::exception&) {
        // The reader throws past its nesting limit; that is no request either.
    }
    out = Json::Value();
    return false;
}

bool ParseRequest(const std::string& text, Json::Value& out) {
    if (ParseJsonText(text, out) && out.isObject() && out["method"].isString()) return true;
    out = Json::Value();
    return false;
}

std::string CompactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

}  // namespace simdevice
