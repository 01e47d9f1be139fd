#pragma once

#include <cstdint>

namespace enginetest
{
// Mutex and read-write lock acquisitions made by the calling thread so far, counted by the test
// binary's wrappers of the pthread lock functions (linked with --wrap).
uint64_t ThreadLockCount();
} // namespace enginetest
