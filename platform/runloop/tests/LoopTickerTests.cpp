// The message-thread ticker: ticks on our dispatch thread until stopped and again after a restart, from a
// timer descriptor or from the toolkit-timer stand-in, and no descriptor left behind by tickers made and
// dropped off the message thread.
#include "platform/runloop/LoopTicker.h"
#include "platform/runloop/MessageThread.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

namespace
{
class LoopTickerTest : public testing::Test
{
protected:
    void SetUp() override { platform::MessageThread::Start(); }
    void TearDown() override { platform::MessageThread::Stop(); }

    // Returns once the message thread has handled everything posted before: a tick running then is over.
    static bool Barrier()
    {
        auto done = std::make_shared<std::promise<void>>();
        auto future = done->get_future();
        juce::MessageManager::callAsync([done] { done->set_value(); });
        return future.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    }

    static bool WaitFor(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    static size_t OpenDescriptors()
    {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            ++count;
        return count;
    }
};
} // namespace

TEST_F(LoopTickerTest, TicksOnTheMessageThreadUntilStoppedAndAgainAfterARestart)
{
    for (const bool descriptor : {true, false})
    {
        SCOPED_TRACE(descriptor ? "timer descriptor" : "toolkit timer");
        std::atomic<int> ticks {0};
        std::atomic<int> offThread {0};
        platform::LoopTicker ticker(
            [&] {
                if (!juce::MessageManager::getInstance()->isThisTheMessageThread())
                    ++offThread;
                ++ticks;
            },
            descriptor);
        EXPECT_EQ(ticker.UsesDescriptor(), descriptor);
        EXPECT_FALSE(ticker.IsRunning());

        // Started off the message thread, as the controller starts it.
        ticker.Start(5);
        EXPECT_TRUE(ticker.IsRunning());
        EXPECT_TRUE(WaitFor([&] { return ticks.load() >= 3; }));

        ticker.Stop();
        EXPECT_FALSE(ticker.IsRunning());
        ASSERT_TRUE(Barrier());
        const int stopped = ticks.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(Barrier());
        EXPECT_EQ(ticks.load(), stopped);

        ticker.Start(5);
        EXPECT_TRUE(WaitFor([&] { return ticks.load() >= stopped + 3; }));
        EXPECT_EQ(offThread.load(), 0);
    }
}

// The registration and the release both go through the message thread's queue from here: whatever their
// order against the ticks, no descriptor stays open and no tick outlives its ticker.
TEST_F(LoopTickerTest, TickersMadeAndDroppedOffTheMessageThreadLeaveNoDescriptor)
{
    const size_t before = OpenDescriptors();
    auto ticks = std::make_shared<std::atomic<int>>(0);
    for (int round = 0; round < 200; ++round)
    {
        platform::LoopTicker ticker([ticks] { ++*ticks; });
        ticker.Start(1);
        if (round % 2 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(Barrier());
    const int afterDrop = ticks->load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(Barrier());
    EXPECT_EQ(ticks->load(), afterDrop);
    EXPECT_EQ(OpenDescriptors(), before);
}

// A slowed ticker rests for its long period; a hurry from another thread (as the audio side gives it) brings
// the short period back, each time, and a stop ends a rest for good.
TEST_F(LoopTickerTest, ASlowedTickerRestsUntilAnotherThreadHurriesIt)
{
    std::atomic<int> ticks {0};
    platform::LoopTicker ticker([&] { ++ticks; });
    ASSERT_TRUE(ticker.UsesDescriptor());
    ticker.Hurry(); // not slowed: nothing
    EXPECT_FALSE(ticker.IsSlowed());
    ticker.Start(5);
    ASSERT_TRUE(WaitFor([&] { return ticks.load() >= 2; }));
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        juce::MessageManager::callAsync([&] { ticker.Slow(3600 * 1000); });
        ASSERT_TRUE(Barrier());
        EXPECT_TRUE(ticker.IsSlowed());
        const int resting = ticks.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        ASSERT_TRUE(Barrier());
        EXPECT_EQ(ticks.load(), resting);

        std::thread([&] { ticker.Hurry(); }).join();
        EXPECT_FALSE(ticker.IsSlowed());
        EXPECT_TRUE(WaitFor([&] { return ticks.load() >= resting + 3; }));
    }
    ticker.Slow(3600 * 1000);
    ticker.Stop();
    EXPECT_FALSE(ticker.IsSlowed());
    ticker.Hurry();
    ASSERT_TRUE(Barrier());
    const int stopped = ticks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(Barrier());
    EXPECT_EQ(ticks.load(), stopped);
}
