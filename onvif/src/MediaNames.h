// The names of the Media service ver10 and their Media2 equivalents, which
// the snapshot uses: audio encodings (G711 → PCMU, AAC → MP4A-LATM) and the
// MPEG-4 profiles (SP → Simple, ASP → AdvancedSimple). Video encodings
// (JPEG, MPEG4, H264) are named alike in both.
#ifndef ONVIF_MEDIANAMES_H
#define ONVIF_MEDIANAMES_H

#include <optional>
#include <string>

namespace onvif {

std::string AudioEncodingFromVer10(const std::string& name);
// The ver10 name of a Media2 audio encoding; none where ver10 has none (L16).
std::optional<std::string> AudioEncodingToVer10(const std::string& name);

std::string Mpeg4ProfileFromVer10(const std::string& name);
std::string Mpeg4ProfileToVer10(const std::string& name);

}  // namespace onvif

#endif
