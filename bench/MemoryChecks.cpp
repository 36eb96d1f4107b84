/*
 * Measures heap use by reading allocation counts before and after a series of device calls and
 * reporting the difference. One function reads a new channel at a time on one device and divides
 * what stays held by the channel count; the other repeats the full set of reader and writer calls
 * and returns how much more is held at the end. Both make calls before the first count, so
 * first-use allocations stay out of the figures.
 */
#include "MemoryChecks.h"

#include <map>
#include <memory>
#include <string>

#include "AllocCounter.h"
#include "DeviceCalls.h"
#include "worker/EncodeConfigConvert.h"

namespace bench {

ChannelMemory MeasureChannelMemory(long loginID, int channels) {
    ChannelMemory result{};
    CKXConfigDevice device(loginID);
    static const std::string kName = "GOP";
    static const std::string kMode = "H.264";
    Json::Value item;
    // Must run before the window opens, so that the first fill of `item` is not charged to the
    // channels.
    device.QueryConfig(0, 0, kMode, 0, 0, 0, kMode, 0, kName, item);
    const AllocWindow window;
    for (int channel = 1; channel <= channels; ++channel)
        device.QueryConfig(channel, 0, kMode, 0, 0, 0, kMode, 0, kName, item);
    result.heldPerChannel = static_cast<double>(window.Delta().held) / channels;

    result.buffer = UsableSizeOf(CEncodeConfigConvert::kConfigBufferSize);
    // One node of a map of the cache's type, holding no buffer.
    std::map<int, std::unique_ptr<char[]>> map;
    const AllocWindow node;
    map.emplace(0, nullptr);
    result.mapNode = static_cast<std::size_t>(node.Delta().held);
    return result;
}

Growth MeasureGrowth(long loginID, long calls) {
    const std::map<std::string, Json::Value> written = WrittenItems(loginID);
    CKXConfigDevice device(loginID);
    CallEveryItem(device, written);
    const AllocStats start = ThreadAllocStats();
    const std::size_t heapStart = HeapInUse();
    const long perRound = static_cast<long>(CallsPerRound());
    // Rounds up to whole rounds: 100 calls at 30 per round run 4 rounds and are returned as 120.
    const long rounds = (calls + perRound - 1) / perRound;
    for (long r = 0; r < rounds; ++r) CallEveryItem(device, written);
    const AllocStats end = ThreadAllocStats();
    return {rounds * perRound, end.blocks - start.blocks, end.held - start.held,
            static_cast<std::int64_t>(HeapInUse()) - static_cast<std::int64_t>(heapStart)};
}

}  // namespace bench
