// The library's requests answered from a MediaSnapshot, with the replies
// and refusals the library's own devices give.
#include "Translation.h"

#include <memory>

#include <json/reader.h>
#include <json/writer.h>

#include "DeviceNetSdk.h"
#include "TranslationStreams.h"
#include "TranslationTable.h"

namespace onvif {
namespace {

const char* const kGetConfig = "configManager.getConfig";
const char* const kGetCaps = "encode.getConfigCaps";
const char* const kSetConfig = "configManager.setConfig";
const char* const kEncode = "Encode";

struct KindName {
    const char* method;
    RequestKind kind;
};

const KindName kKinds[] = {
    {kGetConfig, RequestKind::GetConfig},
    {kGetCaps, RequestKind::GetCaps},
    {kSetConfig, RequestKind::SetConfig},
};

RequestKind KindOf(const std::string& method) {
    for (const KindName& k : kKinds) {
        if (method == k.method) return k.kind;
    }
    return RequestKind::Other;
}

std::string Compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

Answer Failed(int error, const std::string& detail = std::string()) {
    Answer answer;
    answer.error = error;
    answer.detail = detail;
    return answer;
}

// {"id": N, "params": params, "result": true}, the id being the request's.
Answer Replied(const LibraryRequest& request, Json::Value params) {
    Json::Value reply(Json::objectValue);
    const Json::Value& id = request.whole["id"];
    reply["id"] = id.isIntegral() ? id : Json::Value(1);
    reply["params"] = std::move(params);
    reply["result"] = true;
    Answer answer;
    answer.reply = Compact(reply);
    return answer;
}

const Json::Value& Params(const LibraryRequest& request) {
    const Json::Value& params = request.whole["params"];
    return params.isObject() ? params : Json::Value::nullSingleton();
}

// The checks the library's devices make before they answer, in their order:
// the method, an integer channel, a channel there is, the name (a device
// refuses any name but "Encode" for the table calls).
Answer Checked(const LibraryRequest& request, RequestKind kind, const MediaSnapshot& media, ChannelStreams& streams) {
    if (request.kind != kind || !Translates(request.method, media)) return Failed(SDK_ERR_UNKNOWN_METHOD);
    const Json::Value& params = Params(request);
    if (!params.isObject() || !params["channel"].isInt()) return Failed(SDK_ERR_BAD_REQUEST);
    if (!FindChannel(media, request.channel, streams)) return Failed(SDK_ERR_BAD_CHANNEL);
    if (kind != RequestKind::GetCaps && request.name != kEncode) return Failed(SDK_ERR_REFUSED);
    return Answer();
}

const Json::Value& WrittenTable(const LibraryRequest& request) { return Params(request)["table"]; }

}  // namespace

bool ReadLibraryRequest(const std::string& text, LibraryRequest& request) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value whole;
    std::string errors;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &whole, &errors)) return false;
    } catch (const Json::Exception&) {
        return false;  // nested past the reader's depth limit
    }
    if (!whole.isObject()) return false;
    request = LibraryRequest();
    const Json::Value& method = whole["method"];
    request.method = method.isString() ? method.asString() : std::string();
    request.kind = KindOf(request.method);
    const Json::Value& params = whole["params"];
    if (params.isObject()) {
        if (params["name"].isString()) request.name = params["name"].asString();
        if (params["channel"].isInt()) request.channel = params["channel"].asInt();
    }
    request.whole = std::move(whole);
    return true;
}

Answer ConfigReply(const LibraryRequest& request, const MediaSnapshot& media) {
    ChannelStreams streams;
    Answer checked = Checked(request, RequestKind::GetConfig, media, streams);
    if (checked.error != SDK_OK) return checked;
    Json::Value params(Json::objectValue);
    params["table"] = ChannelTable(streams);
    return Replied(request, params);
}

Answer CapsReply(const LibraryRequest& request, const MediaSnapshot& media) {
    ChannelStreams streams;
    Answer checked = Checked(request, RequestKind::GetCaps, media, streams);
    if (checked.error != SDK_OK) return checked;
    const Json::Value& config = Params(request)["config"];
    const Json::Value& table = config.isArray() && !config.empty() ? config[0] : Json::Value::nullSingleton();
    Json::Value params(Json::objectValue);
    params["caps"].append(ChannelCaps(streams, media, table));
    return Replied(request, params);
}

Answer PlanSet(const LibraryRequest& request, const MediaSnapshot& media, MediaChanges& changes) {
    changes = MediaChanges();
    ChannelStreams streams;
    Answer checked = Checked(request, RequestKind::SetConfig, media, streams);
    if (checked.error != SDK_OK) return checked;
    const Json::Value& table = WrittenTable(request);
    if (!table.isObject()) return Failed(SDK_ERR_REFUSED);
    const std::string refusal = PlanChannel(streams, media, table, changes);
    if (!refusal.empty()) {
        changes = MediaChanges();
        return Failed(SDK_ERR_REFUSED, refusal);
    }
    return Replied(request, Json::Value());
}

Answer SetReply(const LibraryRequest& request, const MediaSnapshot& after) {
    ChannelStreams streams;
    Answer checked = Checked(request, RequestKind::SetConfig, after, streams);
    if (checked.error != SDK_OK) return checked;
    return Replied(request, Json::Value());
}

bool Translates(const std::string& method, const MediaSnapshot& media) {
    if (KindOf(method) == RequestKind::Other) return false;
    ChannelStreams streams;
    for (std::size_t channel = 0; channel < media.videoSources.size(); ++channel) {
        if (FindChannel(media, static_cast<int>(channel), streams)) return true;
    }
    return false;
}

}  // namespace onvif
