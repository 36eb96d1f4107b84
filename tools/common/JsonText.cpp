#include "common/JsonText.h"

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
    std::string text = value.hasComment(Json::commentBefore) ? "\n" : "";
    text += Json::writeString(builder, value);
    text += '\n';
    return text;
}

}  // namespace kxcommon
