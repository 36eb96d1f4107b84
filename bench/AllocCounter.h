// Allocation counting for the benchmark program. The program replaces the C
// allocation functions (operator new of the C++ library and JsonCpp's string
// storage both end in them) with forwarding versions that count, per thread,
// the allocations, the bytes asked for and the heap bytes held.
#ifndef BENCH_ALLOCCOUNTER_H
#define BENCH_ALLOCCOUNTER_H

#include <cstddef>
#include <cstdint>

namespace bench {

struct AllocStats {
    std::uint64_t count;  // allocations made (malloc, calloc, realloc, aligned forms)
    std::uint64_t bytes;  // bytes asked for by those allocations
    std::int64_t held;    // heap bytes held: usable size allocated minus freed
    std::int64_t blocks;  // blocks held: allocated minus freed
};

// The calling thread's counters since it started.
AllocStats ThreadAllocStats();

// Bytes in use on the whole heap, all threads and arenas (mallinfo2).
std::size_t HeapInUse();

// The usable size that the heap gives a block of `size` bytes.
std::size_t UsableSizeOf(std::size_t size);

// Counters between construction and a call of Delta().
class AllocWindow {
public:
    AllocWindow() : m_start(ThreadAllocStats()) {}
    AllocStats Delta() const {
        const AllocStats now = ThreadAllocStats();
        return {now.count - m_start.count, now.bytes - m_start.bytes, now.held - m_start.held,
                now.blocks - m_start.blocks};
    }

private:
    AllocStats m_start;
};

}  // namespace bench

#endif
