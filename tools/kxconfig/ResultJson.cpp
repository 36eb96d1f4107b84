/*
 * Builds the JSON document for each kind of result and returns it by value, leaving the writing to
 * the caller. The functions share no state and read only their arguments, apart from the item
 * list, which comes from the global item table. Optional members are left out rather than set to
 * null, while the main containers are created up front so that they exist even when empty.
 */
#include "ResultJson.h"

namespace kxconfig {

namespace {

Json::Value VerifyJson(const VerifyEntry& entry) {
    Json::Value check;
    check["item"] = entry.info->name;
    check["sent"] = entry.sent;
    check["device"] = entry.device;
    check["result"] = VerdictName(entry.verdict);
    return check;
}

}  // namespace

Json::Value ItemNamesJson() {
    Json::Value list(Json::arrayValue);
    for (std::size_t i = 0; i < g_itemCount; ++i) {
        const ItemInfo& info = g_items[i];
        Json::Value entry;
        entry["name"] = info.name;
        entry["direction"] = DirectionName(info.direction);
        entry["stream"] = StreamName(info.stream);
        list.append(entry);
    }
    return list;
}

Json::Value DumpJson(const ItemList& items) {
    Json::Value all(Json::objectValue);
    // Keyed by name, so a repeated item would keep only its last object.
    for (const auto& entry : items) all[entry.first->name] = entry.second;
    return all;
}

Json::Value SetJson(const SetResult& result) {
    Json::Value document;
    document["item"] = result.info->name;
    document["before"] = result.before;
    document["after"] = result.after;
    document["object"] = result.item;
    document["changed"] = result.changed;
    for (const FollowedChange& followed : result.followers) {
        // The first append turns the missing "followers" member into an array; a set without
        // followers never touches it, and the member stays absent.
        Json::Value change;
        change["item"] = followed.info->name;
        change["before"] = followed.before;
        change["after"] = followed.after;
        document["followers"].append(change);
    }
    return document;
}

Json::Value DiffJson(const std::vector<DiffEntry>& diff, int channel, bool dryRun) {
    Json::Value document;
    document["channel"] = channel;
    if (dryRun) document["dryRun"] = true;
    // Made an object before the loop, so an empty diff gives {} here. In the loop, indexing by
    // name creates the entry that "old" and "new" are then written into.
    document["changes"] = Json::Value(Json::objectValue);
    for (const DiffEntry& entry : diff) {
        Json::Value& change = document["changes"][entry.info->name];
        change["old"] = entry.device;
        change["new"] = entry.session;
    }
    return document;
}

Json::Value CommitJson(const CommitResult& result) {
    Json::Value document;
    document["channels"] = Json::Value(Json::arrayValue);
    if (result.sentAnything) {
        Json::Value channel;
        channel["channel"] = result.channel;
        channel["accepted"] = result.accepted;
        // An accepted commit carries no "error" member, so its presence alone marks a refusal.
        if (!result.accepted) channel["error"] = result.errorCode;
        document["channels"].append(channel);
    }
    if (!result.verify.empty()) {
        document["verify"] = Json::Value(Json::arrayValue);
        for (const VerifyEntry& entry : result.verify) document["verify"].append(VerifyJson(entry));
    }
    return document;
}

}  // namespace kxconfig
