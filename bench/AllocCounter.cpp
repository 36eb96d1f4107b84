#include "AllocCounter.h"

#include <malloc.h>

#include <cerrno>

// glibc's own allocator under its internal names; the replacements below
// forward to it, so every block stays a glibc block (malloc_usable_size,
// mallinfo2 and glibc's own frees keep working).
extern "C" {
void* __libc_malloc(std::size_t size);
void __libc_free(void* p);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
}

namespace {

// Zero-initialised, so it needs no constructor and is safe to touch from
// inside the allocator at any time in a thread's life.
thread_local bench::AllocStats t_stats;

void* Counted(void* p, std::size_t size) {
    if (p != nullptr) {
        ++t_stats.count;
        t_stats.bytes += size;
        t_stats.held += static_cast<std::int64_t>(malloc_usable_size(p));
        ++t_stats.blocks;
    }
    return p;
}

void Released(void* p) {
    if (p == nullptr) return;
    t_stats.held -= static_cast<std::int64_t>(malloc_usable_size(p));
    --t_stats.blocks;
}

bool IsPowerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

}  // namespace

extern "C" {

void* malloc(std::size_t size) { return Counted(__libc_malloc(size), size); }

void free(void* p) {
    Released(p);
    __libc_free(p);
}

void* calloc(std::size_t count, std::size_t size) { return Counted(__libc_calloc(count, size), count * size); }

void* realloc(void* p, std::size_t size) {
    if (p == nullptr) return malloc(size);
    const std::int64_t old = static_cast<std::int64_t>(malloc_usable_size(p));
    void* q = __libc_realloc(p, size);
    if (q == nullptr && size != 0) return nullptr;  // p is still held as it was
    t_stats.held -= old;
    --t_stats.blocks;
    return Counted(q, size);
}

void* memalign(std::size_t alignment, std::size_t size) { return Counted(__libc_memalign(alignment, size), size); }

void* aligned_alloc(std::size_t alignment, std::size_t size) { return memalign(alignment, size); }

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    if (!IsPowerOfTwo(alignment) || alignment % sizeof(void*) != 0) return EINVAL;
    void* p = memalign(alignment, size);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}

void* valloc(std::size_t size) { return memalign(4096, size); }

void* pvalloc(std::size_t size) { return memalign(4096, (size + 4095) & ~static_cast<std::size_t>(4095)); }

}  // extern "C"

namespace bench {

AllocStats ThreadAllocStats() { return t_stats; }

std::size_t HeapInUse() { return mallinfo2().uordblks; }

std::size_t UsableSizeOf(std::size_t size) {
    void* p = __libc_malloc(size);
    const std::size_t usable = malloc_usable_size(p);
    __libc_free(p);
    return usable;
}

}  // namespace bench
