// The names under which the audio items of the two streams of a channel are
// kept: the format array of the configuration document and the members of
// the item objects, which are the catalogue's. The readers and writers of
// both streams share one body and differ only in these names.
#ifndef CONFIGDEVICE_ITEMS_AUDIO_AUDIOSTREAMS_H
#define CONFIGDEVICE_ITEMS_AUDIO_AUDIOSTREAMS_H

#include "ConfigDeviceItems.h"

namespace configdevice {

struct AudioStream {
    const char* formats;        // format array in params.table
    const char* encodeItem;     // parent member of the compression item
    const char* frequencyItem;  // parent member of the sampling frequency
    const char* enableParent;   // parent member of the enable item
    const char* enableMember;   // flag inside the enable item's parent
};

constexpr AudioStream AudioStreamOf(const char* formats, const ItemDescriptor& encode, const ItemDescriptor& enable) {
    return {formats, encode.parent, encode.frequencyMember, enable.parent, enable.valueMember};
}

inline constexpr AudioStream kMainAudio =
    AudioStreamOf("MainFormat", *FindItemDescriptor("AudioEncode"), *FindItemDescriptor("AudioEnable"));
inline constexpr AudioStream kExtraAudio =
    AudioStreamOf("ExtraFormat", *FindItemDescriptor("Sub1AudioEncode"), *FindItemDescriptor("Sub1AudioEnable"));

}  // namespace configdevice

#endif
