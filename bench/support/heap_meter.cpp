/*
 * Counts the program's C++ heap use through the replaced global new and delete below. Each block
 * handed out adds its usable size to a running total, each block released subtracts it, and a peak
 * follows the highest total since the last reset. A caller reads heap_in_use, calls
 * reset_heap_peak, runs its code, then subtracts the earlier reading from heap_peak and
 * heap_in_use. Only blocks that pass through operator new are counted.
 */
#include "bench/support/heap_meter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {

namespace {

std::atomic<std::size_t> g_in_use { 0 };
std::atomic<std::size_t> g_peak { 0 };

void count_allocation(void* block)
{
    // The usable size can exceed the request, but the release measures the same block the same
    // way, so each block's addition and subtraction cancel.
    std::size_t const size = malloc_usable_size(block);
    std::size_t const now = g_in_use.fetch_add(size, std::memory_order_relaxed) + size;
    std::size_t peak = g_peak.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads peak, so the loop ends once this total is stored or
    // another thread has stored a higher one.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) { }
}

void count_release(void* block)
{
    // Deleting null is allowed and must leave the total unchanged.
    if (block)
        g_in_use.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
}

void* allocate(std::size_t size, std::size_t alignment)
{
    // Zero bytes become one so that each operator new call gets its own block rather than a
    // possible null from malloc(0).
    if (size == 0)
        size = 1;
    void* block = alignment <= alignof(std::max_align_t)
        ? std::malloc(size)
        : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (block)
        count_allocation(block);
    return block;
}

void* allocate_or_throw(std::size_t size, std::size_t alignment)
{
    void* block = allocate(size, alignment);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void release(void* block)
{
    count_release(block);
    std::free(block);
}

}

std::size_t heap_in_use() { return g_in_use.load(std::memory_order_relaxed); }

std::size_t heap_peak() { return g_peak.load(std::memory_order_relaxed); }

// Resetting to the current level, not zero, makes the next peak the highest total reached from
// here on.
void reset_heap_peak() { g_peak.store(g_in_use.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}

// The replaceable global allocation functions, all of them, so that every
// C++ allocation of the program is counted and released through one path.
void* operator new(std::size_t size) { return bench::allocate_or_throw(size, 0); }
void* operator new[](std::size_t size) { return bench::allocate_or_throw(size, 0); }
void* operator new(std::size_t size, std::nothrow_t const&) noexcept { return bench::allocate(size, 0); }
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept { return bench::allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return bench::allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return bench::allocate_or_throw(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept
{
    return bench::allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, std::nothrow_t const&) noexcept
{
    return bench::allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept { bench::release(block); }
void operator delete[](void* block) noexcept { bench::release(block); }
void operator delete(void* block, std::size_t) noexcept { bench::release(block); }
void operator delete[](void* block, std::size_t) noexcept { bench::release(block); }
void operator delete(void* block, std::nothrow_t const&) noexcept { bench::release(block); }
void operator delete[](void* block, std::nothrow_t const&) noexcept { bench::release(block); }
void operator delete(void* block, std::align_val_t) noexcept { bench::release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { bench::release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { bench::release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { bench::release(block); }
void operator delete(void* block, std::align_val_t, std::nothrow_t const&) noexcept { bench::release(block); }
void operator delete[](void* block, std::align_val_t, std::nothrow_t const&) noexcept { bench::release(block); }
