#include "OptionsReader.h"

#include <algorithm>

#include "MediaCall.h"
#include "MediaLimits.h"
#include "MediaNames.h"
#include "MediaValues.h"
#include "XmlNames.h"

namespace onvif {

namespace {

std::vector<VideoSize> Resolutions(pugi::xml_node options) {
    std::vector<VideoSize> sizes;
    for (pugi::xml_node available : Children(options, ns::kSchema, "ResolutionsAvailable", kMaxResolutions)) {
        if (const auto size = SizeOf(available)) sizes.push_back(*size);
    }
    return sizes;
}

template <class Number, class Parse>
std::vector<Number> Numbers(const std::vector<std::string>& words, Parse parse) {
    std::vector<Number> numbers;
    for (const std::string& word : words) {
        if (const auto number = parse(word)) numbers.push_back(*number);
    }
    return numbers;
}

VideoEncodingOptions Media2Video(pugi::xml_node options) {
    VideoEncodingOptions read;
    read.encoding = ChildText(options, "Encoding").value_or("");
    read.resolutions = Resolutions(options);
    read.frameRates = Numbers<double>(ListMember(options, "FrameRatesSupported", kMaxListItems), ParseNumber);
    read.govLength = IntRangeMember(options, "GovLengthRange");
    read.bitrate = IntRangeMember(options, "BitrateRange");
    read.quality = FloatRangeMember(options, "QualityRange");
    read.profiles = ListMember(options, "ProfilesSupported", kMaxListItems);
    read.constantBitRate = ParseBoolean(Member(options, "ConstantBitRateSupported").value_or("")).value_or(false);
    return read;
}

// ver10 gives a range of frame rates; the snapshot lists its whole numbers.
std::vector<double> FrameRatesIn(const std::optional<IntRange>& range) {
    std::vector<double> rates;
    if (!range) return rates;
    for (long long rate = std::max(range->min, 1); rate <= range->max && rates.size() < kMaxListItems; ++rate) {
        rates.push_back(static_cast<double>(rate));
    }
    return rates;
}

struct Ver10Section {
    const char* name;  // the section's element and the encoding's name
    const char* profiles;
    std::string (*profileName)(const std::string&);
};

std::string SameName(const std::string& name) { return name; }

const Ver10Section kVer10Sections[] = {
    {"JPEG", nullptr, SameName},
    {"MPEG4", "Mpeg4ProfilesSupported", Mpeg4ProfileFromVer10},
    {"H264", "H264ProfilesSupported", SameName},
};

std::vector<VideoEncodingOptions> Ver10Video(pugi::xml_node options) {
    std::vector<VideoEncodingOptions> all;
    const auto quality = FloatRangeMember(options, "QualityRange");
    const pugi::xml_node extension = Child(options, ns::kSchema, "Extension");
    for (const Ver10Section& section : kVer10Sections) {
        const pugi::xml_node node = Child(options, ns::kSchema, section.name);
        if (!node) continue;
        VideoEncodingOptions read;
        read.encoding = section.name;
        read.resolutions = Resolutions(node);
        read.frameRates = FrameRatesIn(IntRangeMember(node, "FrameRateRange"));
        read.govLength = IntRangeMember(node, "GovLengthRange");
        read.bitrate = IntRangeMember(Child(extension, ns::kSchema, section.name), "BitrateRange");
        read.quality = quality;
        if (section.profiles) {
            for (const std::string& profile : ListMember(node, section.profiles, kMaxListItems)) {
                read.profiles.push_back(section.profileName(profile));
            }
        }
        all.push_back(std::move(read));
    }
    return all;
}

AudioEncodingOptions AudioOption(pugi::xml_node option, MediaVersion version) {
    AudioEncodingOptions read;
    read.encoding = ChildText(option, "Encoding").value_or("");
    if (version == MediaVersion::Ver10) read.encoding = AudioEncodingFromVer10(read.encoding);
    read.bitrates =
        Numbers<int>(ListMember(Child(option, ns::kSchema, "BitrateList"), "Items", kMaxListItems), ParseInt);
    read.sampleRates =
        Numbers<int>(ListMember(Child(option, ns::kSchema, "SampleRateList"), "Items", kMaxListItems), ParseInt);
    return read;
}

}  // namespace

std::vector<VideoEncodingOptions> ReadVideoOptions(pugi::xml_node response, MediaVersion version) {
    const char* service = MediaNamespace(version);
    if (version == MediaVersion::Ver10) return Ver10Video(Child(response, service, "Options"));
    std::vector<VideoEncodingOptions> all;
    for (pugi::xml_node options : Children(response, service, "Options", kMaxEncodings)) {
        VideoEncodingOptions read = Media2Video(options);
        if (!read.encoding.empty()) all.push_back(std::move(read));
    }
    return all;
}

std::vector<AudioEncodingOptions> ReadAudioOptions(pugi::xml_node response, MediaVersion version) {
    // ver10 wraps its list in one Options of the service's namespace.
    pugi::xml_node list = response;
    const char* itemNamespace = MediaNamespace(version);
    if (version == MediaVersion::Ver10) {
        list = Child(response, ns::kMedia, "Options");
        itemNamespace = ns::kSchema;
    }
    std::vector<AudioEncodingOptions> all;
    for (pugi::xml_node option : Children(list, itemNamespace, "Options", kMaxEncodings)) {
        AudioEncodingOptions read = AudioOption(option, version);
        if (!read.encoding.empty()) all.push_back(std::move(read));
    }
    return all;
}

}  // namespace onvif
