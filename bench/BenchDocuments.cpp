/*
 * Builds the reply texts that the simulated SDK hands out, starting from channel 0 of the built-in
 * device profile. The format entries of both streams are repeated to the wanted number, in the
 * table and in the capabilities alike, and each of the two is wrapped in a reply object and
 * written as JSON text. The set for a size limit is found by building longer ones until the next
 * would not fit.
 */
#include "BenchDocuments.h"

#include <json/json.h>

#include "SimDevice.h"

namespace bench {
namespace {

std::string Compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// A device's replies for one table and its capability element, shaped as
// the simulated device sends them.
DeviceReplies RepliesOf(const Json::Value& table, const Json::Value& caps) {
    Json::Value config;
    config["id"] = 1;
    config["params"]["table"] = table;
    config["result"] = true;
    Json::Value capsReply;
    capsReply["id"] = 2;
    capsReply["params"]["caps"].append(caps);
    capsReply["result"] = true;
    return {Compact(config), Compact(capsReply)};
}

// The static copy is made on the first call, so the returned reference stays valid for later
// callers.
const Json::Value& BuiltInChannel() {
    static const Json::Value channel = simdevice::CSimDevice::BuiltInProfile()["channels"][0];
    return channel;
}

// `source` with its entries repeated in order up to `count` entries.
Json::Value Repeated(const Json::Value& source, int count) {
    Json::Value entries(Json::arrayValue);
    // The index wraps: entries A and B with a count of 5 give A, B, A, B, A. The source must not
    // be empty, as its size is the divisor.
    for (int i = 0; i < count; ++i) entries.append(source[static_cast<Json::ArrayIndex>(i) % source.size()]);
    return entries;
}

DocumentSet Build(const std::string& name, int entriesPerStream) {
    const Json::Value& channel = BuiltInChannel();
    // Working copies: the loop replaces their stream arrays while it reads the originals from the
    // shared channel.
    Json::Value table = channel["table"];
    Json::Value caps = channel["caps"];
    for (const char* stream : {"MainFormat", "ExtraFormat"}) {
        table[stream] = Repeated(channel["table"][stream], entriesPerStream);
        caps[stream] = Repeated(channel["caps"][stream], entriesPerStream);
    }
    return {name, entriesPerStream, RepliesOf(table, caps)};
}

}  // namespace

DocumentSet BuiltInDocuments() {
    const Json::Value& channel = BuiltInChannel();
    return {"builtin", static_cast<int>(channel["table"]["MainFormat"].size()),
            RepliesOf(channel["table"], channel["caps"])};
}

DocumentSet LargeDocuments(std::size_t limit) {
    // One entry per stream is the least returned, even if that alone passes the limit.
    DocumentSet best = Build("large", 1);
    for (int n = 2;; ++n) {
        DocumentSet next = Build("large", n);
        // Room for what writers add (a custom resolution name, a line end).
        if (next.replies.config.size() + 64 >= limit) return best;
        best = std::move(next);
    }
}

DocumentSet DocumentsWithEntries(int entriesPerStream) {
    return Build(std::to_string(entriesPerStream) + "-per-stream", entriesPerStream);
}

}  // namespace bench
