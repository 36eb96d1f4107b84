#include "DeviceAdapter.h"

#include <memory>
#include <vector>

#include <json/json.h>

#include "DeviceNetSdk.h"
#include "SimDevice.h"

namespace kxdevice {

namespace {

const char* const kListMethod = "system.listMethod";
// The model refuses a reply that does not fit the buffer; the buffer grows
// up to this size before the refusal stands.
const int kFirstBuffer = 1 << 16;
const int kLastBuffer = 1 << 26;
// The model compares its scripted delays with the time-out; without one from
// the client, any delay is taken.
const int kNoTimeoutMs = 1 << 30;

Reply ReplyFor(int code, std::string text) {
    Reply reply;
    reply.text = std::move(text);
    switch (code) {
    case SDK_OK: reply.status = Status::Ok; break;
    case SDK_ERR_BAD_REQUEST: reply.status = Status::BadRequest; break;
    case SDK_ERR_UNKNOWN_METHOD: reply.status = Status::UnknownMethod; break;
    case SDK_ERR_BAD_CHANNEL: reply.status = Status::BadChannel; break;
    case SDK_ERR_REFUSED: reply.status = Status::Refused; break;
    default:
        reply.status = Status::Failed;
        reply.errorCode = code;
        break;
    }
    return reply;
}

// The support query's method name, or false when the text is not one.
bool SupportQueryName(const std::string& text, bool& isQuery, std::string& name) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    isQuery = false;
    if (!reader->parse(text.data(), text.data() + text.size(), &parsed, nullptr) || !parsed.isObject()) return true;
    const Json::Value& method = parsed["method"];
    if (!method.isString() || method.asString() != kListMethod) return true;
    isQuery = true;
    const Json::Value& params = parsed["params"];
    if (!params.isObject() || !params["name"].isString()) return false;
    name = params["name"].asString();
    return true;
}

}  // namespace

DeviceAdapter::DeviceAdapter(std::shared_ptr<simdevice::CSimDevice> device) : m_device(std::move(device)) {}

Reply DeviceAdapter::Answer(const Request& request) {
    bool isQuery = false;
    std::string name;
    if (!SupportQueryName(request.text, isQuery, name)) return ReplyFor(SDK_ERR_BAD_REQUEST, "");
    if (isQuery) return AnswerSupportQuery(request, name);
    const int timeoutMs = request.timeoutMs > 0 ? request.timeoutMs : kNoTimeoutMs;
    for (int size = kFirstBuffer;; size *= 2) {
        std::unique_ptr<char[]> buffer(new char[static_cast<std::size_t>(size)]);
        const int code = m_device->Transmit(request.loginHandle, request.text.data(),
                                            static_cast<int>(request.text.size()), buffer.get(), size, timeoutMs);
        if (code == SDK_ERR_REPLY_TOO_LARGE && size < kLastBuffer) continue;
        return ReplyFor(code, code == SDK_OK ? std::string(buffer.get()) : std::string());
    }
}

Reply DeviceAdapter::AnswerSupportQuery(const Request& request, const std::string& name) {
    bool supported = false;
    const int timeoutMs = request.timeoutMs > 0 ? request.timeoutMs : kNoTimeoutMs;
    const int code = m_device->IsMethodSupported(request.loginHandle, name, timeoutMs, supported);
    if (code != SDK_OK) return ReplyFor(code, "");
    Json::Value reply;
    reply["id"] = static_cast<Json::Int64>(m_nextId++);
    reply["params"]["supported"] = supported;
    reply["result"] = true;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return ReplyFor(SDK_OK, Json::writeString(writer, reply));
}

}  // namespace kxdevice
