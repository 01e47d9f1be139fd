#pragma once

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
} // namespace platform
