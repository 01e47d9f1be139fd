#pragma once

#include <cstddef>
#include <cstdint>

namespace platform
{
// Bytes of the calling process's memory resident in RAM now (VmRSS); 0 when the system does not say.
std::uint64_t ResidentMemoryBytes();
// The most the process has had resident so far (VmHWM); 0 when the system does not say.
std::uint64_t PeakResidentMemoryBytes();
// Hands the free pages the allocator keeps (in every arena) back to the system; false when there were none
// or the allocator cannot. The memory must be freed already: this never frees an object.
bool ReturnFreedMemoryToSystem();
// Keeps the allocator mapping every large block (128 KiB and more) on its own pages, given back to the system
// when freed. Otherwise glibc raises that bound to the size of each large block freed, after which blocks up to
// it are cut from the threads' heaps, whose freed tops stay resident and ReturnFreedMemoryToSystem cannot reach.
// A process that tuned these bounds itself (MALLOC_MMAP_THRESHOLD_, MALLOC_TRIM_THRESHOLD_ or GLIBC_TUNABLES) keeps
// its own. False when nothing was changed.
bool KeepLargeBlocksMapped();
// Zeroed memory of its own pages straight from the system, whatever the allocator holds: a page is resident only
// once written. Null when the system has none; FreeZeroedPages takes it back with the same size.
void* AllocateZeroedPages(std::size_t bytes);
void FreeZeroedPages(void* pages, std::size_t bytes);
} // namespace platform
