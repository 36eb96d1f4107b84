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
    // "emitUTF8": bytes >= 0x80 go out as they came in; JsonCpp would
    // otherwise decode them as UTF-8, unchecked, and send other characters.
    static const Json::StreamWriterBuilder builder = [] {
        Json::StreamWriterBuilder b;
        b["indentation"] = "";
        b["emitUTF8"] = true;
        return b;
    }();
    return Json::writeString(builder, value);
}

}  // namespace simdevice
