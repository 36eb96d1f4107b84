#include "device/ChannelLayout.h"

#include <memory>
#include <vector>

#include <json/json.h>

#include "DeviceNetSdk.h"
#include "core/Errors.h"
#include "device/ProfileCapture.h"
#include "core/SdkFailure.h"
#include "common/JsonText.h"

namespace kxconfig {

namespace {

// The library's own time-out for the same request.
const int kFetchTimeoutMs = 3000;

// Far above any table; a reply that does not fit leaves the layout unknown.
const std::size_t kReplySize = 1024 * 1024;

int EntriesOf(const Json::Value& table, const char* stream) {
    const Json::Value& entries = table[stream];
    return entries.isArray() ? static_cast<int>(entries.size()) : 0;
}

}  // namespace

TableRead ReadFormatCounts(long loginHandle, int channel, FormatCounts& counts) {
    Json::Value request;
    request["method"] = "configManager.getConfig";
    request["params"]["channel"] = channel;
    request["params"]["name"] = "Encode";
    request["params"]["onlyLocal"] = true;
    const std::string text = kxcommon::CompactJson(request);
    std::vector<char> reply(kReplySize, '\0');
    if (SdkTransmitJson(loginHandle, text.c_str(), static_cast<int>(text.size()), reply.data(),
                        static_cast<int>(reply.size()), nullptr, kFetchTimeoutMs) == 0) {
        const int code = SdkGetLastError();
        if (IsTransportFailure(code)) {
            const std::string where = "channel " + std::to_string(channel);
            throw DeviceError("no answer from the device on " + where + " (" + SdkErrorText(code) + ")", code,
                              "reading the table on " + where);
        }
        // Over the network the SDK reports every error reply alike, a
        // missing channel among them.
        return code == SDK_ERR_BAD_CHANNEL || code == SDK_ERR_DEVICE_ERROR ? TableRead::NoChannel : TableRead::Unknown;
    }
    Json::Value document;
    if (!kxcommon::ReadJsonObject(reply.data(), document) || !document["params"].isObject() ||
        !document["params"]["table"].isObject()) {
        return TableRead::Unknown;
    }
    const Json::Value& table = document["params"]["table"];
    counts.main = EntriesOf(table, "MainFormat");
    counts.extra = EntriesOf(table, "ExtraFormat");
    return TableRead::Read;
}

int FirstChannel(long loginHandle, int from) {
    for (int channel = from; channel < kMaxCapturedChannels; ++channel) {
        FormatCounts counts;
        switch (ReadFormatCounts(loginHandle, channel, counts)) {
            case TableRead::Read: return channel;
            case TableRead::NoChannel: continue;
            case TableRead::Unknown: return -1;
        }
    }
    return -1;
}

std::vector<int> ChannelsOf(long loginHandle) {
    std::vector<int> channels;
    for (int channel = 0; channel < kMaxCapturedChannels; ++channel) {
        FormatCounts counts;
        const TableRead read = ReadFormatCounts(loginHandle, channel, counts);
        if (read == TableRead::Unknown) return {};
        if (read == TableRead::Read) {
            channels.push_back(channel);
        } else if (!channels.empty()) {
            break;
        }
    }
    return channels;
}

std::string ChannelFault(const char* option, int channel, const std::vector<int>& channels) {
    std::string have;
    if (channels.empty()) {
        have = "no channel that it names";
    } else if (channels.size() == 1) {
        have = "channel " + std::to_string(channels.front()) + " only";
    } else if (channels.size() == 2) {
        have = "channels " + std::to_string(channels.front()) + " and " + std::to_string(channels.back());
    } else {
        have = "channels " + std::to_string(channels.front()) + ".." + std::to_string(channels.back());
    }
    return std::string(option) + " " + std::to_string(channel) + ": the device has " + have;
}

std::string FormatFault(const char* option, const char* stream, int index, int count, int channel) {
    if (index == 0 || (index > 0 && index < count)) return "";
    std::string entries;
    if (count == 0) {
        entries = std::string("no ") + stream + "-stream format entries";
    } else if (count == 1) {
        entries = std::string(stream) + "-stream format entry 0 only";
    } else {
        entries = std::string(stream) + "-stream format entries 0.." + std::to_string(count - 1);
    }
    return std::string(option) + " " + std::to_string(index) + ": channel " + std::to_string(channel) + " has " +
           entries;
}

}  // namespace kxconfig
