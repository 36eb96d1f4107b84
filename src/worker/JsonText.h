// Parsing and writing of the device's JSON texts.
#ifndef CONFIGDEVICE_WORKER_JSONTEXT_H
#define CONFIGDEVICE_WORKER_JSONTEXT_H

#include <cstddef>
#include <string>

#include <json/json.h>

namespace configdevice {

// Parses the text held in `buffer`: its bytes up to the first zero byte, and
// never beyond `size` bytes. On failure (nesting too deep for the parser
// included) `root` keeps whatever the parser had produced so far.
bool ParseBufferText(const char* buffer, std::size_t size, Json::Value& root, bool collectComments);

// The indented form of a request, as it is sent to the device.
std::string StyledText(const Json::Value& root);

// The compact one-line form of a document, as it is kept in the cache.
std::string CompactText(const Json::Value& root);

// Both keep the bytes of every text and name as they are: a device's text
// that is not UTF-8 goes back to it unchanged.

}  // namespace configdevice

#endif
