#include "JsonText.h"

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
    return reader.parse(buffer, buffer + length, root, collectComments);
}

std::string CompactText(const Json::Value& root) {
    Json::FastWriter writer;
    return writer.write(root);
}

}  // namespace configdevice

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
