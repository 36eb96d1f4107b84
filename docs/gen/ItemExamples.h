// Real item objects from the built-in simulated device: what a query
// returns, and what queries show after an example write was committed.
// Every example starts from a new login, so examples do not see one
// another's writes.
#ifndef CONFIGDEVICE_DOCS_ITEMEXAMPLES_H
#define CONFIGDEVICE_DOCS_ITEMEXAMPLES_H

#include <string>
#include <vector>

#include <json/json.h>

namespace itemsdoc {

// The QueryConfig and SetConfig arguments of every example: channel 0,
// format entry 0 of both streams, PAL, and the encode modes that channel 0
// of the built-in device uses.
struct ExampleCall {
    int channel = 0;
    int mainFormat = 0;
    std::string mainMode = "H.264H";
    int videoStandard = 0;
    int extraFormat = 0;
    std::string extraMode = "H.264";
    int allFormats = 0;
};

struct WriteExample {
    std::vector<Json::Value> before;  // one per read-back item
    std::vector<Json::Value> after;
};

// Throws std::runtime_error when the built-in device cannot be logged into.
Json::Value QueryExample(const std::string& item, const ExampleCall& call);
WriteExample WriteAndReadBack(const std::string& item, const Json::Value& written,
                              const std::vector<std::string>& readBack, const ExampleCall& call);

}  // namespace itemsdoc

#endif
