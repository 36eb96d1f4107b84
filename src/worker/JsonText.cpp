#include "worker/JsonText.h"

#include <cstring>

// Json::Reader is the parser whose exact behaviour the device texts are
// read with; newer JsonCpp releases mark it deprecated.
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif

namespace configdevice {

bool ParseBufferText(const char* buffer, std::size_t size, Json::Value& root, bool collectComments) {
    if (buffer == nullptr) return false;
    const std::size_t length = strnlen(buffer, size);
    Json::Reader reader;
    // The parser throws on nesting deeper than its stack limit instead of
    // failing; such a text reads as one that does not parse.
    try {
        return reader.parse(buffer, buffer + length, root, collectComments);
    } catch (const Json::Exception&) {
        return false;
    }
}

namespace {

// JsonCpp's writers decode every byte >= 0x80 as UTF-8, without checking,
// into a \u escape, so text in another encoding (GBK, Latin-1) or a stray
// byte would go back to the device as other characters. With "emitUTF8"
// such bytes are written as they are; ASCII text comes out as before, in
// the layouts of Json::Value::toStyledString and Json::FastWriter.
Json::StreamWriterBuilder ByteKeepingBuilder(const char* indentation) {
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    builder["indentation"] = indentation;
    if (*indentation == '\0') builder["commentStyle"] = "None";
    return builder;
}

}  // namespace

std::string StyledText(const Json::Value& root) {
    static const Json::StreamWriterBuilder builder = ByteKeepingBuilder("\t");
    std::string text = root.hasComment(Json::commentBefore) ? "\n" : "";
    text += Json::writeString(builder, root);
    text += '\n';
    return text;
}

std::string CompactText(const Json::Value& root) {
    static const Json::StreamWriterBuilder builder = ByteKeepingBuilder("");
    return Json::writeString(builder, root) + '\n';
}

}  // namespace configdevice

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
