#include "output/ResultJson.h"

#include "session/RunPolicy.h"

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
    for (const ItemInfo& info : g_items) {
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
        Json::Value change;
        change["item"] = followed.info->name;
        change["before"] = followed.before;
        change["after"] = followed.after;
        document["followers"].append(change);
    }
    return document;
}

Json::Value DiffJson(const std::vector<ChannelDiff>& diffs, bool dryRun) {
    Json::Value document;
    if (dryRun) document["dryRun"] = true;
    document["channels"] = Json::Value(Json::arrayValue);
    for (const ChannelDiff& diff : diffs) {
        Json::Value channel;
        channel["channel"] = diff.channel;
        channel["changes"] = Json::Value(Json::objectValue);
        for (const DiffEntry& entry : diff.entries) {
            Json::Value& change = channel["changes"][entry.info->name];
            change["old"] = entry.device;
            change["new"] = entry.session;
        }
        document["channels"].append(channel);
    }
    return document;
}

Json::Value CommitJson(const std::vector<CommitResult>& results) {
    Json::Value document;
    document["channels"] = Json::Value(Json::arrayValue);
    for (const CommitResult& result : results) {
        if (!result.sentAnything) continue;
        Json::Value channel;
        channel["channel"] = result.channel;
        channel["accepted"] = result.accepted;
        if (!result.accepted) {
            channel["error"] = result.errorCode;
            channel["outcome"] = RunPolicy::Unconfirmed(result.errorCode) ? "unknown" : "refused";
        }
        if (!result.verify.empty()) {
            channel["verify"] = Json::Value(Json::arrayValue);
            for (const VerifyEntry& entry : result.verify) channel["verify"].append(VerifyJson(entry));
        }
        document["channels"].append(channel);
    }
    return document;
}

Json::Value InfoJson(const InfoResult& result) {
    Json::Value document;
    document["model"] = result.model;
    document["channels"] = Json::Value(Json::arrayValue);
    for (const InfoResult::Channel& channel : result.channels) {
        Json::Value entry;
        entry["channel"] = channel.channel;
        entry["mainFormats"] = channel.mainFormats;
        entry["extraFormats"] = channel.extraFormats;
        document["channels"].append(entry);
    }
    if (!result.services.empty()) {
        document["services"] = Json::Value(Json::arrayValue);
        for (const std::string& service : result.services) document["services"].append(service);
    }
    return document;
}

Json::Value CaptureJson(const CaptureResult& result) {
    Json::Value document;
    document["file"] = result.path;
    document["model"] = result.model;
    document["channels"] = Json::Value(Json::arrayValue);
    for (int channel : result.channels) document["channels"].append(channel);
    return document;
}

}  // namespace kxconfig
