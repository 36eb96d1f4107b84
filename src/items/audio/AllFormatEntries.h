// Writing one member into every format entry of a stream.
#ifndef CONFIGDEVICE_ITEMS_AUDIO_ALLFORMATENTRIES_H
#define CONFIGDEVICE_ITEMS_AUDIO_ALLFORMATENTRIES_H

#include <string>

#include <json/json.h>

namespace configdevice {

// Calls `apply` on every entry of params.table.<stream>, for writing. A
// document without that array has no entries and nothing is added to it; a
// value that is not an array is a type error (Json::LogicError).
template <class Apply>
void ForEachFormatEntry(Json::Value& doc, const char* stream, Apply&& apply) {
    const Json::Value& entries = static_cast<const Json::Value&>(doc)["params"]["table"][stream];
    if (entries.isNull()) return;
    if (!entries.isArray()) throw Json::LogicError(std::string(stream) + " is not an array");
    Json::Value& writable = doc["params"]["table"][stream];
    for (Json::ArrayIndex j = 0; j < writable.size(); ++j) apply(writable[j]);
}

}  // namespace configdevice

#endif
