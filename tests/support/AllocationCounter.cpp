/*
 * Counts heap allocations per thread by defining malloc, calloc, realloc, the aligned allocators
 * and free itself and forwarding each to the matching __libc_ function, noting the requested size
 * only while the thread's counting flag is set. A ScopedAllocationCounter copies the thread's
 * running totals when it is built, turns counting on, reports differences from those totals, and
 * puts the earlier flag back when destroyed, so counters can nest. In address, thread or memory
 * sanitizer builds the replacements are left out, the totals never move and isAvailable returns
 * false.
 */
#include "AllocationCounter.h"

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define GYREX_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
  #define GYREX_COUNT_ALLOCATIONS 0
 #endif
#endif

#ifndef GYREX_COUNT_ALLOCATIONS
 #define GYREX_COUNT_ALLOCATIONS 1
#endif

namespace
{
    // Thread-local, so each thread keeps its own flag and totals and allocations on other threads
    // never reach a counter.
    thread_local bool counting = false;
    thread_local int allocations = 0;
    thread_local std::size_t bytesAllocated = 0;
}

#if GYREX_COUNT_ALLOCATIONS
namespace
{
    inline void noteAllocation (size_t size)
    {
        if (counting)
        {
            ++allocations;
            bytesAllocated += size;
        }
    }
}

// glibc's own allocator stays reachable under these names.
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void __libc_free (void*);

    void* malloc (size_t size)                       { noteAllocation (size); return __libc_malloc (size); }
    void* calloc (size_t count, size_t size)         { noteAllocation (count * size); return __libc_calloc (count, size); }
    // Counts the whole new size, not the growth, so growing a block of 100 bytes to 150 adds 150
    // to the byte total.
    void* realloc (void* memory, size_t size)        { noteAllocation (size); return __libc_realloc (memory, size); }
    void* memalign (size_t alignment, size_t size)   { noteAllocation (size); return __libc_memalign (alignment, size); }
    void* aligned_alloc (size_t alignment, size_t size) { noteAllocation (size); return __libc_memalign (alignment, size); }
    // Freeing is passed straight through uncounted, which is why bytes() reports what was asked
    // for, freed or not.
    void free (void* memory)                         { __libc_free (memory); }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        noteAllocation (size);
        *result = __libc_memalign (alignment, size);
        // Zero is success; a null result still counts as success when zero bytes were asked for.
        return *result != nullptr || size == 0 ? 0 : 12;
    }
}
#endif

ScopedAllocationCounter::ScopedAllocationCounter() : startCount (allocations), startBytes (bytesAllocated), wasCounting (counting)
{
    counting = true;
}

ScopedAllocationCounter::~ScopedAllocationCounter()
{
    counting = wasCounting;
}

int ScopedAllocationCounter::count() const
{
    return allocations - startCount;
}

std::size_t ScopedAllocationCounter::bytes() const
{
    return bytesAllocated - startBytes;
}

bool ScopedAllocationCounter::isAvailable()
{
    return GYREX_COUNT_ALLOCATIONS != 0;
}
