#pragma once

// A flag one thread waits on and any thread raises. Raising never locks, blocks or allocates: it is one
// atomic exchange, and a single kernel wake only while the waiter sleeps, so the audio thread may raise it.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform
{
class WakeFlag
{
public:
    WakeFlag() = default;
    WakeFlag(const WakeFlag&) = delete;
    WakeFlag& operator=(const WakeFlag&) = delete;

    // Any thread. Wakes the waiter, or makes its next wait return at once.
    void Raise() noexcept;

    // The one waiting thread. Returns true as soon as the flag is raised (clearing it), false once timeout
    // passed without a raise. A raise before the call counts.
    bool WaitFor(std::chrono::nanoseconds timeout) noexcept;

private:
    static constexpr uint32_t kClear = 0;
    static constexpr uint32_t kRaised = 1;
    static constexpr uint32_t kSleeping = 2;
    std::atomic<uint32_t> mState {kClear};
};
} // namespace platform
