#include "platform/WakeFlag.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace platform
{
namespace
{
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

void FutexWake(std::atomic<uint32_t>& word) noexcept
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Sleeps while word holds expected, at most until the monotonic deadline.
void FutexWaitUntil(std::atomic<uint32_t>& word, uint32_t expected, const timespec& deadline) noexcept
{
    // FUTEX_WAIT_BITSET takes an absolute monotonic time, so a wake by a signal does not stretch the wait.
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_BITSET_PRIVATE, expected, &deadline, nullptr,
            FUTEX_BITSET_MATCH_ANY);
}
} // namespace

void WakeFlag::Raise() noexcept
{
    if (mState.exchange(kRaised, std::memory_order_acq_rel) == kSleeping)
        FutexWake(mState);
}

bool WakeFlag::WaitFor(std::chrono::nanoseconds timeout) noexcept
{
    uint32_t state = kClear;
    if (!mState.compare_exchange_strong(state, kSleeping, std::memory_order_acq_rel))
    {
        // An exchange, not a store: it reads the latest raise, so what the raiser published before it shows.
        mState.exchange(kClear, std::memory_order_acq_rel);
        return true;
    }
    timespec deadline {};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const auto total = std::chrono::nanoseconds(deadline.tv_nsec) + timeout;
    deadline.tv_sec += static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(total).count());
    deadline.tv_nsec = static_cast<long>((total % std::chrono::seconds(1)).count());
    while (true)
    {
        FutexWaitUntil(mState, kSleeping, deadline);
        if (mState.load(std::memory_order_acquire) != kSleeping)
            break;
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec))
        {
            state = kSleeping;
            if (mState.compare_exchange_strong(state, kClear, std::memory_order_acq_rel))
                return false;
            break; // raised just now
        }
    }
    mState.exchange(kClear, std::memory_order_acq_rel);
    return true;
}
} // namespace platform
