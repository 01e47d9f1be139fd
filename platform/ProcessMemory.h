#pragma once

#include <cstdint>

namespace platform
{
// Bytes of the calling process's memory resident in RAM now (VmRSS); 0 when the system does not say.
std::uint64_t ResidentMemoryBytes();
// The most the process has had resident so far (VmHWM); 0 when the system does not say.
std::uint64_t PeakResidentMemoryBytes();
} // namespace platform
