// Prints item objects for the reference: nested objects one member a line,
// objects that hold only plain values on a single line, and numbered
// choice-list entries in numeric order.
#ifndef CONFIGDEVICE_DOCS_JSONLAYOUT_H
#define CONFIGDEVICE_DOCS_JSONLAYOUT_H

#include <string>

#include <json/json.h>

namespace itemsdoc {

std::string Layout(const Json::Value& value);

// Parses a JSON text that the program itself holds; throws
// std::invalid_argument when it does not parse.
Json::Value ParseJson(const std::string& text);

}  // namespace itemsdoc

#endif
