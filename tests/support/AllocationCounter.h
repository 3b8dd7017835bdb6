#pragma once

#include <cstddef>

// Counts heap allocations (malloc, calloc, realloc, aligned allocations and
// everything built on them, operator new included) made by the current thread
// while a ScopedAllocationCounter is alive on it.
//
// The counting replaces the C allocator's entry points, which the address and
// thread sanitizers replace themselves; in those builds counting is off and
// isAvailable() says so.
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter();
    ~ScopedAllocationCounter();

    int count() const;

    // Bytes asked for, freed or not.
    std::size_t bytes() const;

    static bool isAvailable();

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    int startCount;
    std::size_t startBytes;
    bool wasCounting;
};
