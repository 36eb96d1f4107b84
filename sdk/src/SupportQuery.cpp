// The support query that every endpoint sends, and the reading of replies.
#include <exception>
#include <memory>

#include "DeviceNetSdkEndpoint.h"
#include "JsonObject.h"
#include "LastError.h"

namespace devicenetsdk {

bool ParseObject(const std::string& text, Json::Value& value) {
    static const Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        return reader->parse(text.data(), text.data() + text.size(), &value, nullptr) && value.isObject();
    } catch (const std::exception&) {
        return false;
    }
}

std::string SupportQueryText(const std::string& method) {
    Json::Value query(Json::objectValue);
    query["method"] = "system.listMethod";
    query["params"]["name"] = method;
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;  // a method name's bytes as the caller gave them
    return Json::writeString(builder, query);
}

bool ReadSupportReply(const std::string& text, bool& supported) {
    Json::Value reply;
    if (!ParseObject(text, reply)) return false;
    const Json::Value& params = reply["params"];
    if (!params.isObject() || !params["supported"].isBool()) return false;
    supported = params["supported"].asBool();
    return true;
}

long FailLogin(int error) { return Fail(error); }

}  // namespace devicenetsdk
