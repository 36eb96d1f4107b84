// Item objects for writers, taken from what the readers answered.
#ifndef FUZZ_SUPPORT_ITEMOBJECTS_H
#define FUZZ_SUPPORT_ITEMOBJECTS_H

#include <map>
#include <string>

#include <json/json.h>

namespace fuzzsupport {

// Reader answers by item name.
using ItemAnswers = std::map<std::string, Json::Value>;

// The item object for the writer of `name`: the answer of the reader of the
// same name, or, for a writer without one, all answers merged into one
// object (each writer reads its own members only).
Json::Value ItemFor(const ItemAnswers& answers, const std::string& name);

// The encode-mode text a caller passes to a resolution reader: the current
// choice of the answer `name` ("EncodeMode", "Sub1EncodeMode"), or `fallback`.
std::string EncodeModeOf(const ItemAnswers& answers, const std::string& name, const std::string& fallback);

// Makes the last offered entry of every choice list in the item its current
// choice; false when the item holds no list with entries.
bool ChooseLastOffered(Json::Value& item);

}  // namespace fuzzsupport

#endif
