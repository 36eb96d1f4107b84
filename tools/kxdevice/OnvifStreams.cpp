#include "OnvifStreams.h"

#include <algorithm>

#include "OnvifSoap.h"

namespace kxdevice {

namespace {

const Json::Value& EntryOf(const Json::Value& table, int stream) { return table[StreamMember(stream)][0]; }

// Reads the table, changes the stream's entry, writes the table back whole.
void ChangeEntry(OnvifTables& tables, const StreamRef& ref,
                 const std::function<void(const Json::Value& caps, Json::Value& entry)>& change) {
    Json::Value table = tables.Table(ref.channel);
    if (!HasStream(table, ref.stream)) throw SoapError(InvalidArg("no such configuration", "ter:NoConfig"));
    const Json::Value caps = tables.Caps(ref.channel);
    change(caps, table[StreamMember(ref.stream)][0]);
    tables.Write(ref.channel, table);
}

}  // namespace

std::vector<StreamState> StreamsOfChannel(OnvifTables& tables, int channel) {
    std::vector<StreamState> streams;
    const Json::Value table = tables.Table(channel);
    const Json::Value caps = tables.Caps(channel);
    for (int stream = 0; stream < 2; ++stream) {
        if (HasStream(table, stream)) streams.push_back(StreamState{{channel, stream}, EntryOf(table, stream), caps});
    }
    return streams;
}

std::vector<StreamState> AllStreams(OnvifTables& tables) {
    std::vector<StreamState> all;
    for (int channel = 0; channel < tables.ChannelCount(); ++channel) {
        for (StreamState& stream : StreamsOfChannel(tables, channel)) all.push_back(std::move(stream));
    }
    return all;
}

StreamState StreamOf(OnvifTables& tables, const std::string& token, const char* prefix, const char* subcode) {
    StreamRef ref;
    if (ParseStreamToken(token, prefix, ref) && ref.channel < tables.ChannelCount()) {
        for (StreamState& stream : StreamsOfChannel(tables, ref.channel)) {
            if (stream.ref.stream == ref.stream) return stream;
        }
    }
    throw SoapError(InvalidArg("no such token '" + token.substr(0, 64) + "'", subcode));
}

Size SourceSize(const StreamState& main) {
    Size largest{0, 0};
    for (const VideoOptions& options : VideoOptionsOf(main.caps, main.entry, main.ref.stream)) {
        for (const Size& size : options.resolutions) {
            if (static_cast<long>(size.width) * size.height > static_cast<long>(largest.width) * largest.height)
                largest = size;
        }
    }
    return largest;
}

int SourceFrameRate(const StreamState& main) {
    int rate = 1;
    for (const VideoOptions& options : VideoOptionsOf(main.caps, main.entry, main.ref.stream))
        rate = std::max(rate, options.frameRateMax);
    return rate;
}

void ChangeVideo(OnvifTables& tables, const StreamRef& ref, const std::function<void(VideoEncoder&)>& change) {
    ChangeEntry(tables, ref, [&](const Json::Value& caps, Json::Value& entry) {
        VideoEncoder video;
        if (!ReadVideo(entry, video))
            throw SoapError(InvalidArg("the stream has no video configuration", "ter:NoConfig"));
        change(video);
        std::string reason;
        if (!ApplyVideo(VideoOptionsOf(caps, entry, ref.stream), video, entry, reason))
            throw SoapError(ConfigModify(reason));
    });
}

void ChangeAudio(OnvifTables& tables, const StreamRef& ref, const std::function<void(AudioEncoder&)>& change) {
    ChangeEntry(tables, ref, [&](const Json::Value& caps, Json::Value& entry) {
        AudioEncoder audio;
        if (!ReadAudio(entry, audio))
            throw SoapError(InvalidArg("the stream has no audio configuration", "ter:NoConfig"));
        change(audio);
        std::string reason;
        if (!ApplyAudio(AudioOptionsOf(caps, entry, ref.stream), audio, entry, reason))
            throw SoapError(ConfigModify(reason));
    });
}

void SetAudioEnabled(OnvifTables& tables, const StreamRef& ref, bool enabled) {
    ChangeEntry(tables, ref, [&](const Json::Value&, Json::Value& entry) {
        AudioEncoder audio;
        if (!ReadAudio(entry, audio))
            throw SoapError(InvalidArg("the stream has no audio configuration", "ter:NoConfig"));
        entry["AudioEnable"] = enabled;
    });
}

std::string StreamUri(const std::string& baseUrl, const StreamRef& ref) {
    std::string host = baseUrl.substr(baseUrl.find("://") + 3);
    // The host without the HTTP port: RTSP has its own.
    const std::size_t colon = host.rfind(':');
    if (colon != std::string::npos && host.find(']', colon) == std::string::npos) host.resize(colon);
    return "rtsp://" + host + ":554/" + std::to_string(ref.channel + 1) + "/" + std::to_string(ref.stream + 1);
}

}  // namespace kxdevice
