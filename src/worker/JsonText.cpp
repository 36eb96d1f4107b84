#include "worker/JsonText.h"

#include <cstring>

// Json::Reader and Json::FastWriter are the parser and writer whose exact
// behaviour the device texts are handled with; newer JsonCpp releases mark
// them deprecated.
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

std::string CompactText(const Json::Value& root) {
    Json::FastWriter writer;
    return writer.write(root);
}

}  // namespace configdevice

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
