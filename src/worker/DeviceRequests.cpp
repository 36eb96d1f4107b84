// The three device requests and the commit. This is the only place that
// calls the device network SDK.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "DeviceNetSdk.h"
#include "worker/EncodeConfigConvert.h"
#include "worker/JsonText.h"

namespace {

const int kFetchTimeoutMs = 3000;
const int kCapsTimeoutMs = 5000;
const int kCommitTimeoutMs = 7000;
const int kSupportTimeoutMs = 10000;

bool Transmit(long lLoginID, const Json::Value& request, char* pReply, std::size_t replySize, int timeoutMs) {
    const std::string text = configdevice::StyledText(request);
    return SdkTransmitJson(lLoginID, text.c_str(), static_cast<int>(text.size()), pReply, static_cast<int>(replySize),
                           nullptr, timeoutMs) != 0;
}

// The params.table object of a configuration document, or null when the
// document has none (or is not shaped as an object at all). The caller is
// done with the document and may move the table out of it.
Json::Value* ParamsTable(Json::Value& doc) {
    const Json::Value& root = doc;
    if (!root.isObject() || !root["params"].isObject() || !root["params"]["table"].isObject()) return nullptr;
    return &doc["params"]["table"];
}

}  // namespace

bool CEncodeConfigConvert::FetchConfig(int nChannel, char* pBuffer) {
    if (pBuffer == nullptr) return false;
    std::memset(pBuffer, 0, kConfigBufferSize);
    Json::Value request;
    request["method"] = "configManager.getConfig";
    request["params"]["channel"] = nChannel;
    request["params"]["name"] = "Encode";
    request["params"]["onlyLocal"] = true;
    if (Transmit(m_lLoginID, request, pBuffer, kConfigBufferSize, kFetchTimeoutMs)) return true;
    (void)SdkGetLastError();
    return false;
}

bool CEncodeConfigConvert::RequestCaps(int nChannel, char* pReply, Json::Value&& config) {
    if (pReply == nullptr) return false;
    std::memset(pReply, 0, kCapsBufferSize);
    int supported = 0;
    SdkIsMethodSupported(m_lLoginID, "encode.getConfigCaps", &supported, kSupportTimeoutMs);
    if (supported == 0) return false;
    Json::Value request;
    request["method"] = "encode.getConfigCaps";
    request["params"]["channel"] = nChannel;
    request["params"]["stream"] = "Main";
    // A configuration without a table is sent without "config".
    Json::Value* pTable = ParamsTable(config);
    if (pTable != nullptr) request["params"]["config"][0] = std::move(*pTable);
    return Transmit(m_lLoginID, request, pReply, kCapsBufferSize, kCapsTimeoutMs);
}

bool CEncodeConfigConvert::FetchCaps(int nChannel, Json::Value&& config, Json::Value& caps, bool& bParsed) {
    // RequestCaps clears the buffer before anything is written to it.
    std::unique_ptr<char[]> reply(new char[kCapsBufferSize]);
    bParsed = false;
    if (!RequestCaps(nChannel, reply.get(), std::move(config))) return false;
    bParsed = configdevice::ParseBufferText(reply.get(), kCapsBufferSize, caps, false);
    return true;
}

bool CEncodeConfigConvert::Commit() { return CommitOver(m_lLoginID); }

bool CEncodeConfigConvert::CommitByLoginID(long lLoginID) { return CommitOver(lLoginID); }

bool CEncodeConfigConvert::CommitOver(long lLoginID) {
    bool result = true;
    std::unique_ptr<char[]> reply(new char[kConfigBufferSize]);
    for (const auto& entry : m_cache) {
        Json::Value doc;
        if (!ParseConfigText(entry.second.get(), doc)) return false;
        // A text without a params.table object would send a null table.
        Json::Value* table = ParamsTable(doc);
        if (table == nullptr) return false;
        Json::Value request;
        request["method"] = "configManager.setConfig";
        request["params"]["channel"] = entry.first;
        request["params"]["name"] = "Encode";
        request["params"]["table"] = std::move(*table);
        std::memset(reply.get(), 0, kConfigBufferSize);
        if (!Transmit(lLoginID, request, reply.get(), kConfigBufferSize, kCommitTimeoutMs)) {
            result = false;
            std::printf("%d", SdkGetLastError());
            std::fflush(stdout);
        }
    }
    return result;
}
