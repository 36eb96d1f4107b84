// Reading the JSON objects that devices answer with.
#ifndef DEVICENETSDK_JSONOBJECT_H
#define DEVICENETSDK_JSONOBJECT_H

#include <string>

#include <json/json.h>

namespace devicenetsdk {

// Parses an object; false for anything else, including a text nested too
// deep for the reader.
bool ParseObject(const std::string& text, Json::Value& value);

}  // namespace devicenetsdk

#endif
