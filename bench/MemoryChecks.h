// Heap held by the channel cache and over long series of calls.
#ifndef BENCH_MEMORYCHECKS_H
#define BENCH_MEMORYCHECKS_H

#include <cstddef>
#include <cstdint>

namespace bench {

struct ChannelMemory {
    double heldPerChannel;  // heap held per cached channel (usable sizes)
    std::size_t buffer;     // heap held by a 10240-byte buffer alone
    std::size_t mapNode;    // heap held by one node of the cache's map type
};

// Caches `channels` channels on one device and measures the heap they hold.
ChannelMemory MeasureChannelMemory(long loginID, int channels);

struct Growth {
    long calls;
    std::int64_t blocks;     // this thread's held heap blocks, end minus start
    std::int64_t held;       // this thread's held heap bytes, end minus start
    std::int64_t heapInUse;  // the whole heap's bytes in use, end minus start
};

// `calls` calls cycling through every reader and writer on one device, after
// one warm-up round.
Growth MeasureGrowth(long loginID, long calls);

}  // namespace bench

#endif
