/*
 * Writes and reads JsonCpp values through builders that are set up on a function's first call and
 * then reused; both writers take theirs from ByteKeeping and differ in indentation and line ends.
 */
#include "common/JsonText.h"

#include <memory>

namespace kxcommon {

namespace {

Json::StreamWriterBuilder ByteKeeping(const char* indentation) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = indentation;
    builder["emitUTF8"] = true;
    return builder;
}

}  // namespace

std::string CompactJson(const Json::Value& value) {
    static const Json::StreamWriterBuilder builder = ByteKeeping("");
    return Json::writeString(builder, value);
}

std::string StyledJson(const Json::Value& value) {
    static const Json::StreamWriterBuilder builder = ByteKeeping("\t");
    // Together with the final line end this repeats what toStyledString puts around the writer's
    // text.
    std::string text = value.hasComment(Json::commentBefore) ? "\n" : "";
    text += Json::writeString(builder, value);
    text += '\n';
    return text;
}

bool ReadJsonObject(const std::string& text, Json::Value& value) {
    static const Json::CharReaderBuilder builder = [] {
        Json::CharReaderBuilder b;
        b["stackLimit"] = 100;
        return b;
    }();
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        // When this is false `value` may still have changed: "[1]" parses, and leaves an array
        // there.
        return reader->parse(text.data(), text.data() + text.size(), &value, nullptr) && value.isObject();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace kxcommon
