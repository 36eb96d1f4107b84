#include "ItemFloors.h"

#include <string>
#include <utility>

#include <benchmark/benchmark.h>
#include <json/json.h>

// The library parses and writes with Json::Reader and Json::FastWriter;
// the floor uses the same, so the two compare like for like.
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#endif

namespace bench {
namespace {

bool Parse(const std::string& text, Json::Value& root, bool collectComments) {
    Json::Reader reader;
    return reader.parse(text.data(), text.data() + text.size(), root, collectComments);
}

void FetchRequestText() {
    Json::Value request;
    request["method"] = "configManager.getConfig";
    request["params"]["channel"] = 0;
    request["params"]["name"] = "Encode";
    request["params"]["onlyLocal"] = true;
    std::string text = request.toStyledString();
    benchmark::DoNotOptimize(text.data());
}

// The request carries the configuration's table; the parsed document is
// not needed after it, so the table moves into the request.
void CapsRequestAndReply(Json::Value& doc, const std::string& capsReply) {
    Json::Value request;
    request["method"] = "encode.getConfigCaps";
    request["params"]["channel"] = 0;
    request["params"]["stream"] = "Main";
    request["params"]["config"][0] = std::move(doc["params"]["table"]);
    std::string text = request.toStyledString();
    benchmark::DoNotOptimize(text.data());
    Json::Value caps;
    benchmark::DoNotOptimize(Parse(capsReply, caps, false));
}

}  // namespace

void RunFloor(const FloorWork& work, const DeviceReplies& replies) {
    if (work.fetch) FetchRequestText();
    if (!work.parse) return;
    Json::Value doc;
    benchmark::DoNotOptimize(Parse(replies.config, doc, true));
    if (work.write) {
        Json::FastWriter writer;
        std::string text = writer.write(doc);
        benchmark::DoNotOptimize(text.data());
    }
    if (work.caps) CapsRequestAndReply(doc, replies.caps);
}

}  // namespace bench
