// Names of the video and audio compressions that item objects carry as keys,
// and the folding of the device's H.264 profile into encode-mode names.
#ifndef CONFIGDEVICE_VOCABULARY_COMPRESSIONNAMES_H
#define CONFIGDEVICE_VOCABULARY_COMPRESSIONNAMES_H

#include <string>

// Video compression names; the key of a name is its index (0 to 12).
const int kVideoCompressionCount = 13;
extern const char* const g_szVideoCompression[kVideoCompressionCount];

// Audio compression names; the key of a name is its index (0 to 13).
const int kAudioCompressionCount = 14;
extern const char* const g_szAudioCompression[kAudioCompressionCount];

// The key of a name, compared byte for byte over the whole text; -1 when
// the table does not hold it.
int VideoCompressionIndex(const std::string& strName);
int AudioCompressionIndex(const std::string& strName);

// The encode-mode name of an H.264 profile text ("Baseline" "H.264B", "High"
// "H.264H", "Main" "H.264"); empty for any other text.
std::string EncodeModeOfProfile(const std::string& strProfile);

// The encode-mode name for the device's "Compression" and "Profile" texts:
// "H.264" with "Baseline" is "H.264B", with "High" "H.264H", with any other
// profile "H.264"; every other compression names itself.
std::string EncodeModeFromCompression(const std::string& strCompression, const std::string& strProfile);

// The device texts for an encode-mode name. `bHasProfile` is false when the
// device's "Profile" member stays as it is (every name but the three H.264
// names).
void CompressionFromEncodeMode(const std::string& strName, std::string& strCompression, std::string& strProfile,
                               bool& bHasProfile);

#endif
