// Reading and writing the JSON texts that pass between a carrier and a
// device, shared by the model and its wrappers.
#ifndef SIMDEVICE_REQUESTTEXT_H
#define SIMDEVICE_REQUESTTEXT_H

#include <string>

#include <json/json.h>

namespace simdevice {

// Parses `text` into `out`. Returns false, leaving `out` null, when the text
// is not JSON, including JSON nested deeper than the reader goes.
bool ParseJsonText(const std::string& text, Json::Value& out);

// Parses a request: a JSON object with a string "method". Returns false,
// leaving `out` null, for anything else.
bool ParseRequest(const std::string& text, Json::Value& out);

// The value as JSON text on one line, every text's bytes as they are.
std::string CompactJson(const Json::Value& value);

}  // namespace simdevice

#endif
