/*
 * Replaces the global operator new and delete so that every form ends in one of four small
 * functions, which count and then hand over to the C heap. The per-thread flag decides whether a
 * call is counted, and the per-thread totals only grow. AllocationCounter finds its figures by
 * subtracting the totals noted in arm() from those at disarm(), and NotCounted clears the flag for
 * a scope in between.
 */
#include "allocation_counter.hpp"

#include <cstdlib>
#include <new>
#ifdef _WIN32
#include <malloc.h>
#endif

namespace {

// Per thread, so that whatever other threads do never shows in a count.
thread_local bool counting = false;
thread_local std::size_t allocation_total = 0;
thread_local std::size_t release_total = 0;

// Size zero asks for one byte, because malloc(0) may return null and allocate_or_throw would take
// that for a full heap.
void* allocate(std::size_t size)
{
    if (counting) ++allocation_total;
    return std::malloc(size == 0 ? 1 : size);
}

// Size 20 at alignment 16 becomes (20 + 15) / 16 * 16 = 32; size 0 counts as 1 and becomes 16.
void* allocate_aligned(std::size_t size, std::align_val_t alignment)
{
    if (counting) ++allocation_total;
    const auto align = static_cast<std::size_t>(alignment);
#ifdef _WIN32
    return _aligned_malloc(size == 0 ? 1 : size, align);
#else
    // aligned_alloc wants a size that is a multiple of the alignment (and not zero).
    return std::aligned_alloc(align, ((size == 0 ? 1 : size) + align - 1) / align * align);
#endif
}

void release(void* pointer)
{
    // Deleting null is legal and frees nothing, so it must not show as a release.
    if (pointer == nullptr) return;
    if (counting) ++release_total;
    std::free(pointer);
}

// Memory from _aligned_malloc must go back through _aligned_free; memory from aligned_alloc goes
// to plain free, so release() does the counting there.
void release_aligned(void* pointer)
{
#ifdef _WIN32
    if (pointer == nullptr) return;
    if (counting) ++release_total;
    _aligned_free(pointer);
#else
    release(pointer);
#endif
}

void* allocate_or_throw(std::size_t size)
{
    void* pointer = allocate(size);
    if (pointer == nullptr) throw std::bad_alloc();
    return pointer;
}

void* allocate_aligned_or_throw(std::size_t size, std::align_val_t alignment)
{
    void* pointer = allocate_aligned(size, alignment);
    if (pointer == nullptr) throw std::bad_alloc();
    return pointer;
}

} // namespace

namespace druvel::test {

NotCounted::NotCounted() : was_counting_(counting)
{
    counting = false;
}

NotCounted::~NotCounted()
{
    // Restores the earlier value instead of setting true, so these objects can nest and can exist
    // while no counter is armed.
    counting = was_counting_;
}

void AllocationCounter::arm()
{
    allocations_at_arm_ = allocation_total;
    releases_at_arm_ = release_total;
    counting = true;
}

void AllocationCounter::disarm()
{
    counting = false;
    // Adds to the earlier result, so several armed stretches sum up: 3 allocations, then 2, give
    // 5. Each arm() needs exactly one disarm().
    allocations_ += allocation_total - allocations_at_arm_;
    releases_ += release_total - releases_at_arm_;
}

} // namespace druvel::test

// The replaceable global allocation functions, every form.
void* operator new(std::size_t size)
{
    return allocate_or_throw(size);
}
void* operator new[](std::size_t size)
{
    return allocate_or_throw(size);
}
// The nothrow forms hand a null straight to the caller instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocate_aligned_or_throw(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocate_aligned_or_throw(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate_aligned(size, alignment);
}

void operator delete(void* pointer) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer) noexcept
{
    release(pointer);
}
// The size is not needed, since free knows its block.
void operator delete(void* pointer, std::size_t) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept
{
    release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept
{
    release(pointer);
}
void operator delete(void* pointer, std::align_val_t) noexcept
{
    release_aligned(pointer);
}
void operator delete[](void* pointer, std::align_val_t) noexcept
{
    release_aligned(pointer);
}
void operator delete(void* pointer, std::size_t, std::align_val_t) noexcept
{
    release_aligned(pointer);
}
void operator delete[](void* pointer, std::size_t, std::align_val_t) noexcept
{
    release_aligned(pointer);
}
void operator delete(void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release_aligned(pointer);
}
void operator delete[](void* pointer, std::align_val_t, const std::nothrow_t&) noexcept
{
    release_aligned(pointer);
}
