#include "MediaNames.h"

namespace onvif {

namespace {

struct NamePair {
    const char* ver10;
    const char* media2;
};

// Read from ver10 by the first row of a name; written back by the first
// row of a Media2 name.
const NamePair kAudioEncodings[] = {
    {"G711", "PCMU"}, {"G711", "PCMA"}, {"AAC", "MP4A-LATM"}, {"AAC", "mpeg4-generic"}, {"G726", "G726"},
};

const NamePair kMpeg4Profiles[] = {
    {"SP", "Simple"},
    {"ASP", "AdvancedSimple"},
};

template <std::size_t N>
const NamePair* ByVer10(const NamePair (&table)[N], const std::string& name) {
    for (const NamePair& pair : table)
        if (name == pair.ver10) return &pair;
    return nullptr;
}

template <std::size_t N>
const NamePair* ByMedia2(const NamePair (&table)[N], const std::string& name) {
    for (const NamePair& pair : table)
        if (name == pair.media2) return &pair;
    return nullptr;
}

}  // namespace

std::string AudioEncodingFromVer10(const std::string& name) {
    const NamePair* pair = ByVer10(kAudioEncodings, name);
    return pair ? pair->media2 : name;
}

std::optional<std::string> AudioEncodingToVer10(const std::string& name) {
    const NamePair* pair = ByMedia2(kAudioEncodings, name);
    if (!pair) return std::nullopt;
    return std::string(pair->ver10);
}

std::string Mpeg4ProfileFromVer10(const std::string& name) {
    const NamePair* pair = ByVer10(kMpeg4Profiles, name);
    return pair ? pair->media2 : name;
}

std::string Mpeg4ProfileToVer10(const std::string& name) {
    const NamePair* pair = ByMedia2(kMpeg4Profiles, name);
    return pair ? pair->ver10 : name;
}

}  // namespace onvif
