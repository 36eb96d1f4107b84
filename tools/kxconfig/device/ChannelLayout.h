// What a device's channels hold, read from each channel's "Encode" table
// through the SDK directly (the library reads items, not whole tables):
// which channels there are and how many format entries each stream has.
// The library reads a format entry that does not exist as zeros, so the
// tool checks the run's format indexes against these counts.
#ifndef KXCONFIG_CHANNELLAYOUT_H
#define KXCONFIG_CHANNELLAYOUT_H

#include <string>
#include <vector>

namespace kxconfig {

// The format entries of one channel's two streams.
struct FormatCounts {
    int main = 0;
    int extra = 0;
};

enum class TableRead {
    Read,       // the counts are the channel's
    NoChannel,  // the device has no such channel (or, on the network, sent an error reply)
    Unknown     // the device gives no table (no such method, a reply without one)
};

// Reads the table of `channel` into `counts`. Throws DeviceError, with the
// SDK's code, when the way to the device failed (IsTransportFailure).
TableRead ReadFormatCounts(long loginHandle, int channel, FormatCounts& counts);

// The lowest channel from `from` up to 63 whose table the device gives, or
// -1 when there is none or the device cannot tell.
int FirstChannel(long loginHandle, int from);

// The channels whose table the device gives, in order: from the first it
// has up to the next one it does not have; empty when it cannot tell.
std::vector<int> ChannelsOf(long loginHandle);

// "--channel 5: the device has channels 0 and 1": why `channel`, which
// the device does not have, cannot be worked on. `option` is "--channel"
// or "channel".
std::string ChannelFault(const char* option, int channel, const std::vector<int>& channels);

// Empty when `index` is an entry of a stream with `count` entries, or 0
// (the default, which a stream without entries reads as empty items);
// else why not, naming the entries there are: "--main-format 7: channel 0
// has main-stream format entries 0..2". `option` is "--main-format" or
// "--extra-format", `stream` "main" or "extra".
std::string FormatFault(const char* option, const char* stream, int index, int count, int channel);

}  // namespace kxconfig

#endif
