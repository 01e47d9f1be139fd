/*
 * Checks that raises of the flag merge until a wait consumes them, on one thread and then between
 * two.
 */
#include "platform/WakeFlag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
using namespace std::chrono_literals;

TEST(WakeFlagTest, ARaiseCountsOnceWhetherItComesBeforeOrDuringTheWait)
{
    platform::WakeFlag flag;
    EXPECT_FALSE(flag.WaitFor(1ms)) << "nothing raised";
    flag.Raise();
    flag.Raise();
    EXPECT_TRUE(flag.WaitFor(1h)) << "a raise before the wait";
    EXPECT_FALSE(flag.WaitFor(1ms)) << "two raises before one wait wake it once";

    // A waiter with an hour to rest wakes on each raise of another thread.
    std::atomic<int> woken {0};
    std::thread waiter([&] {
        for (int i = 0; i < 20; ++i)
            if (flag.WaitFor(1h))
                woken.fetch_add(1);
    });
    for (int i = 0; i < 20; ++i)
    {
        flag.Raise();
        // Each raise must be counted before the next one; otherwise two could merge, and the
        // waiter would sit out its hour with fewer than 20 wakes.
        while (woken.load() == i)
            std::this_thread::yield();
    }
    waiter.join();
    EXPECT_EQ(woken.load(), 20);
}
} // namespace
