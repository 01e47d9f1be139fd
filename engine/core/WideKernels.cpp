/*
 * Wide kernels need both processor support and a run-time switch; the fast-arithmetic switch does
 * not depend on the processor.
 */
#include "engine/core/WideKernels.h"

#include <atomic>

namespace dsp::cpu
{
namespace
{
bool ProcessorHasWideSet() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("x86-64-v3") != 0;
}

// Reads as false until this initializer has run, so an earlier caller gets the baseline.
const bool kProcessorHasWideSet = ProcessorHasWideSet();
// Relaxed access suffices because neither flag publishes other data.
std::atomic<bool> gAllowed {true};
std::atomic<bool> gFastAllowed {true};
} // namespace

bool UseWideKernels() noexcept
{
    return kProcessorHasWideSet && gAllowed.load(std::memory_order_relaxed);
}

void AllowWideKernels(bool allowed) noexcept
{
    gAllowed.store(allowed, std::memory_order_relaxed);
}

bool UseFastArithmetic() noexcept
{
    return gFastAllowed.load(std::memory_order_relaxed);
}

void AllowFastArithmetic(bool allowed) noexcept
{
    gFastAllowed.store(allowed, std::memory_order_relaxed);
}
} // namespace dsp::cpu
