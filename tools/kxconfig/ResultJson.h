// The results of the session's commands as JSON documents, as --json
// prints them.
#ifndef KXCONFIG_RESULTJSON_H
#define KXCONFIG_RESULTJSON_H

#include <vector>

#include <json/json.h>

#include "Results.h"

namespace kxconfig {

// Every item of the tool: [{"name", "direction", "stream"}, ...].
Json::Value ItemNamesJson();

// One object keyed by item name, holding each item object.
Json::Value DumpJson(const ItemList& items);

// {"item", "before", "after", "object", "changed", "followers" (only when
// any): [{"item", "before", "after"}]}: the set's change (changed false:
// the session held the value already), the item object sent to the
// session and the other items that the set changed.
Json::Value SetJson(const SetResult& result);

// {"channel", "dryRun" (only when true), "changes": {item: {"old", "new"}}}.
Json::Value DiffJson(const std::vector<DiffEntry>& diff, int channel, bool dryRun);

// {"channels": [{"channel", "accepted", "error" (only when refused)}] (empty
// when nothing was sent), "verify": [{"item", "sent", "device", "result"}]
// (only when verified)}.
Json::Value CommitJson(const CommitResult& result);

}  // namespace kxconfig

#endif
