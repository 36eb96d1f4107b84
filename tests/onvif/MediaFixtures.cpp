#include "MediaFixtures.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "MediaValues.h"

namespace onvif_test {

namespace {

template <class T, class Show>
std::string Joined(const std::vector<T>& items, Show show) {
    std::string text;
    for (const T& item : items) text += (text.empty() ? "" : ",") + show(item);
    return text.empty() ? "-" : text;
}

std::string Same(const std::string& text) { return text; }
std::string Number(double value) { return onvif::FormatNumber(value); }
std::string Size(const onvif::VideoSize& size) {
    return std::to_string(size.width) + "x" + std::to_string(size.height);
}
std::string Or(const std::string& text) { return text.empty() ? "-" : text; }

template <class Range>
std::string RangeText(const std::optional<Range>& range) {
    return range ? Number(range->min) + "-" + Number(range->max) : "-";
}

void DescribeVideo(std::ostringstream& out, const onvif::VideoEncoderConfig& c) {
    out << "video " << c.token << " '" << c.name << "' use " << c.useCount << " " << c.encoding << "/" << Or(c.profile)
        << " " << Size(c.resolution) << " quality " << Number(c.quality);
    if (c.hasRateControl) {
        out << " fps " << Number(c.frameRateLimit) << "/" << c.encodingInterval << " bitrate " << c.bitrateLimit;
    } else {
        out << " no-rate-control";
    }
    out << " cbr " << (c.constantBitRate ? (*c.constantBitRate ? "true" : "false") : "-") << " gov "
        << (c.govLength ? std::to_string(*c.govLength) : "-") << "\n";
}

void DescribeVideoOptions(std::ostringstream& out, const std::string& token, const onvif::VideoEncodingOptions& o) {
    out << "  options " << token << " " << o.encoding << " res " << Joined(o.resolutions, Size) << " fps "
        << Joined(o.frameRates, Number) << " gov " << RangeText(o.govLength) << " bitrate " << RangeText(o.bitrate)
        << " quality " << RangeText(o.quality) << " profiles " << Joined(o.profiles, Same) << " cbr "
        << (o.constantBitRate ? "yes" : "no") << "\n";
}

}  // namespace

std::string ReadFixture(const std::string& path) {
    std::ifstream in(std::string(ONVIF_FIXTURES) + "/" + path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void LoadDevice(CScriptedSoapChannel& channel, const std::vector<std::string>& directories) {
    for (const std::string& directory : directories) {
        for (const auto& entry : std::filesystem::directory_iterator(std::string(ONVIF_FIXTURES) + "/" + directory)) {
            const std::string name = entry.path().stem().string();
            const std::size_t at = name.find('@');
            const std::string operation = name.substr(0, at);
            const std::string token = at == std::string::npos ? "" : name.substr(at + 1);
            channel.Reply(operation, ReadFixture(directory + "/" + entry.path().filename().string()), token);
        }
    }
}

std::string Describe(const onvif::VideoEncoderConfig& config) {
    std::ostringstream out;
    DescribeVideo(out, config);
    return out.str();
}

std::string Describe(const onvif::MediaSnapshot& media) {
    std::ostringstream out;
    out << (media.version == onvif::MediaVersion::Ver10 ? "ver10" : "media2") << " sources "
        << Joined(media.videoSources, Same) << "\n";
    for (const onvif::MediaProfile& p : media.profiles) {
        out << "profile " << p.token << " '" << p.name << "' source " << Or(p.videoSourceToken) << " video "
            << Or(p.videoEncoderToken) << " audio " << Or(p.audioSourceToken) << "/" << Or(p.audioEncoderToken) << "\n";
    }
    for (const auto& [token, config] : media.videoConfigs) {
        DescribeVideo(out, config);
        const auto options = media.videoOptions.find(token);
        if (options == media.videoOptions.end()) continue;
        for (const onvif::VideoEncodingOptions& o : options->second) DescribeVideoOptions(out, token, o);
    }
    for (const auto& [token, c] : media.audioConfigs) {
        out << "audio " << token << " '" << c.name << "' use " << c.useCount << " " << c.encoding << " " << c.bitrate
            << "kbit/s " << c.sampleRate << "kHz\n";
        const auto options = media.audioOptions.find(token);
        if (options == media.audioOptions.end()) continue;
        for (const onvif::AudioEncodingOptions& o : options->second) {
            out << "  options " << token << " " << o.encoding << " bitrates "
                << Joined(o.bitrates, [](int n) { return std::to_string(n); }) << " rates "
                << Joined(o.sampleRates, [](int n) { return std::to_string(n); }) << "\n";
        }
    }
    for (const auto& [profile, tokens] : media.addableAudio) {
        out << "addable " << profile << " " << Joined(tokens, Same) << "\n";
    }
    return out.str();
}

}  // namespace onvif_test
