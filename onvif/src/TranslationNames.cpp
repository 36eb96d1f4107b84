#include "TranslationNames.h"

namespace onvif {
namespace {

struct NamePair {
    const char* onvif;
    const char* library;
};

// Media2's video encoding names; the ver10 reader maps its own onto them.
// H.264's profile travels beside the name, in the document's "Profile".
const NamePair kVideoNames[] = {
    {"H264", "H.264"},
    {"H265", "H.265"},
    {"JPEG", "MJPG"},
    {"MPEG4", "MPEG4"},
};

// Media2's audio encoding names (RFC 3551 and RFC 3640 MIME names). Both
// AAC transports are the library's one "AAC".
const NamePair kAudioNames[] = {
    {"PCMA", "G.711A"},   {"PCMU", "G.711Mu"},      {"G726", "G.726"},
    {"MP4A-LATM", "AAC"}, {"mpeg4-generic", "AAC"}, {"L16", "PCM"},
};

// The library's names of frame sizes whose size is the same under PAL and
// NTSC. Sizes that follow the video standard (D1, CIF, 960H, ...) are given
// as size texts, which the library names by the caller's standard.
struct SizeName {
    int width;
    int height;
    const char* name;
};

const SizeName kSizeNames[] = {
    {640, 360, "NHD"},    {640, 480, "VGA"},     {320, 240, "QVGA"},    {480, 480, "SVCD"},   {160, 128, "QQVGA"},
    {800, 592, "SVGA"},   {800, 600, "SVGA1"},   {800, 480, "WVGA"},    {854, 480, "FWVGA"},  {960, 640, "DVGA"},
    {1024, 768, "XVGA"},  {1280, 800, "WXGA"},   {1280, 768, "WXGA2"},  {1280, 854, "WXGA3"}, {1366, 768, "WXGA4"},
    {1280, 1024, "SXGA"}, {1400, 1050, "SXGA+"}, {1600, 1024, "WSXGA"}, {1600, 1200, "UXGA"}, {1920, 1200, "WUXGA"},
    {240, 192, "ND1"},    {1280, 720, "720P"},   {1920, 1080, "1080P"}, {960, 1080, "1080N"}, {3840, 2160, "QFHD"},
    {1280, 960, "1_3M"},  {1872, 1408, "2_5M"},  {3744, 1408, "5M"},    {2048, 1536, "3M"},   {2432, 2048, "5_0M"},
    {1216, 1024, "1_2M"}, {2560, 1920, "5_1M"},  {960, 720, "DV720P"},
};

template <std::size_t N>
std::string Find(const NamePair (&table)[N], const std::string& text, bool fromOnvif) {
    for (const NamePair& pair : table) {
        if (text == (fromOnvif ? pair.onvif : pair.library)) return fromOnvif ? pair.library : pair.onvif;
    }
    return std::string();
}

}  // namespace

std::string LibraryVideoName(const std::string& encoding) { return Find(kVideoNames, encoding, true); }

std::string OnvifVideoEncoding(const std::string& name) { return Find(kVideoNames, name, false); }

std::string LibraryAudioName(const std::string& encoding) { return Find(kAudioNames, encoding, true); }

std::vector<std::string> OnvifAudioEncodings(const std::string& name) {
    std::vector<std::string> encodings;
    for (const NamePair& pair : kAudioNames) {
        if (name == pair.library) encodings.emplace_back(pair.onvif);
    }
    return encodings;
}

std::string SizeText(const VideoSize& size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

std::string ResolutionText(const VideoSize& size) {
    for (const SizeName& row : kSizeNames) {
        if (row.width == size.width && row.height == size.height) return row.name;
    }
    return SizeText(size);
}

}  // namespace onvif
