// The results of the session's commands as JSON documents, as --json
// prints them.
#ifndef KXCONFIG_RESULTJSON_H
#define KXCONFIG_RESULTJSON_H

#include <vector>

#include <json/json.h>

#include "session/Results.h"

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

// {"dryRun" (only when true), "channels": [{"channel", "changes": {item:
// {"old", "new"}}}]}.
Json::Value DiffJson(const std::vector<ChannelDiff>& diffs, bool dryRun);

// {"channels": [{"channel", "accepted", "error" (only when refused),
// "verify": [{"item", "sent", "device", "result"}] (only when verified)}]},
// one entry a channel sent; empty when nothing was sent.
Json::Value CommitJson(const std::vector<CommitResult>& results);

// {"model", "channels": [{"channel", "mainFormats", "extraFormats"}]}.
Json::Value InfoJson(const InfoResult& result);

// {"file", "model", "channels": [N, ...]}.
Json::Value CaptureJson(const CaptureResult& result);

}  // namespace kxconfig

#endif
