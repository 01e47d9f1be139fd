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
// Zeroed memory of its own pages straight from the system, whatever the allocator holds: a page is resident only
// once written. Null when the system has none; FreeZeroedPages takes it back with the same size.
void* AllocateZeroedPages(std::size_t bytes);
void FreeZeroedPages(void* pages, std::size_t bytes);
} // namespace platform
