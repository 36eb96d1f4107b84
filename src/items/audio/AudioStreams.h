// The names under which the audio items of the two streams of a channel are
// kept: the format array of the configuration document and the members of
// the item objects. The readers and writers of both streams share one body
// and differ only in these names.
#ifndef CONFIGDEVICE_ITEMS_AUDIO_AUDIOSTREAMS_H
#define CONFIGDEVICE_ITEMS_AUDIO_AUDIOSTREAMS_H

namespace configdevice {

struct AudioStream {
    const char* formats;        // format array in params.table
    const char* encodeItem;     // parent member of the compression item
    const char* frequencyItem;  // parent member of the sampling frequency
    const char* enableParent;   // parent member of the enable item
    const char* enableMember;   // flag inside the enable item's parent
};

inline constexpr AudioStream kMainAudio = {"MainFormat", "AudioEncode", "AudioFrequency", "MainStream",
                                           "AudioEnable"};
inline constexpr AudioStream kExtraAudio = {"ExtraFormat", "Sub1AudioEncode", "Sub1AudioFrequency", "Sub1Stream",
                                            "Sub1AudioEnable"};

}  // namespace configdevice

#endif
