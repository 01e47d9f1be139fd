#include "testkit/CountingAllocator.h"

#include <cstdlib>
#include <new>

namespace
{
// Plain thread-locals of the executable: reading them never allocates.
thread_local uint64_t tAllocations = 0;
thread_local uint64_t tDeallocations = 0;

void* Allocate(std::size_t size)
{
    ++tAllocations;
    return std::malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    ++tAllocations;
    std::size_t align = static_cast<std::size_t>(alignment);
    if (align < sizeof(void*))
        align = sizeof(void*);
    void* p = nullptr;
    if (::posix_memalign(&p, align, size == 0 ? 1 : size) != 0)
        return nullptr;
    return p;
}

void Release(void* p) noexcept
{
    if (p == nullptr)
        return;
    ++tDeallocations;
    std::free(p);
}

void* AllocateOrThrow(std::size_t size)
{
    void* p = Allocate(size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    void* p = AllocateAligned(size, alignment);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace

namespace testkit
{
ScopedAllocationCounter::ScopedAllocationCounter()
    : mStartAllocations(tAllocations), mStartDeallocations(tDeallocations)
{
}

uint64_t ScopedAllocationCounter::Allocations() const
{
    return tAllocations - mStartAllocations;
}

uint64_t ScopedAllocationCounter::Deallocations() const
{
    return tDeallocations - mStartDeallocations;
}

uint64_t ThreadAllocationCount()
{
    return tAllocations;
}

uint64_t ThreadDeallocationCount()
{
    return tDeallocations;
}
} // namespace testkit

void* operator new(std::size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t al)
{
    return AllocateAlignedOrThrow(size, al);
}
void* operator new[](std::size_t size, std::align_val_t al)
{
    return AllocateAlignedOrThrow(size, al);
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, al);
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, al);
}

void operator delete(void* p) noexcept
{
    Release(p);
}
void operator delete[](void* p) noexcept
{
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    Release(p);
}
