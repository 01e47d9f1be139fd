// The C atomics as C++ names, for the VST3 SDK sources built on them (see cmake/JuceStatic.cmake): before
// C++23, GCC's C++ library has no <stdatomic.h> of its own, and its C header does not compile as C++.
#pragma once

#ifdef __cplusplus
#include <atomic>

using std::atomic_fetch_add;
using std::atomic_int_least32_t;
#else
#include_next <stdatomic.h>
#endif
