#include "wrapperlib/src/VST3/HostEditQueue.h"

#include "engine/synth/tests/LockCounter.h"
#include "testkit/CountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using WrapperLib::HostEditQueue;

TEST(HostEditQueue, ABurstKeepsTheLatestValueOfEachParameterAndAsksForOneDrain)
{
    constexpr uint32_t kCount = 300;
    HostEditQueue queue;
    queue.Reset(kCount);
    int drains = 0;
    for (int round = 0; round < 500; ++round)
        for (uint32_t id = 0; id < kCount; ++id)
        {
            bool postDrain = false;
            ASSERT_TRUE(queue.Store(kCount - 1 - id, round + id * 0.001, postDrain));
            drains += postDrain ? 1 : 0;
        }
    EXPECT_EQ(drains, 1);
    EXPECT_EQ(queue.WaitingCount(), kCount);
    EXPECT_EQ(queue.Capacity(), kCount);

    // Oldest first, at the value stored last.
    std::vector<HostEditQueue::Edit> taken;
    EXPECT_EQ(queue.Take(taken, 100), kCount - 100);
    ASSERT_EQ(taken.size(), 100u);
    for (size_t i = 0; i < taken.size(); ++i)
    {
        EXPECT_EQ(taken[i].mId, kCount - 1 - i);
        EXPECT_DOUBLE_EQ(taken[i].mValue, 499 + i * 0.001);
    }
    queue.Finish(taken);
    EXPECT_EQ(queue.Take(taken, 1000), 0u);
    EXPECT_EQ(taken.size(), kCount - 100);
    queue.Finish(taken);

    // The drain is over: the next edit asks for a new one.
    bool postDrain = false;
    queue.Store(5, 0.5, postDrain);
    EXPECT_TRUE(postDrain);
}

TEST(HostEditQueue, ATakenEditReadsAsWaitingUntilFinishedAndAnEditMadeMeanwhileWaitsAgain)
{
    HostEditQueue queue;
    queue.Reset(4);
    bool postDrain = false;
    queue.Store(1, 0.25, postDrain);
    queue.Store(2, 0.5, postDrain);
    std::vector<HostEditQueue::Edit> taken;
    queue.Take(taken, 10);
    EXPECT_EQ(queue.Pending(1), 0.25);
    EXPECT_EQ(queue.Pending(2), 0.5);
    EXPECT_EQ(queue.Pending(3), std::nullopt);

    queue.Store(2, 0.75, postDrain);
    EXPECT_TRUE(postDrain);
    queue.Finish(taken);
    EXPECT_EQ(queue.Pending(1), std::nullopt);
    EXPECT_EQ(queue.Pending(2), 0.75);
    EXPECT_EQ(queue.Take(taken, 10), 0u);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].mId, 2u);
    EXPECT_EQ(taken[0].mValue, 0.75);
}

TEST(HostEditQueue, AParameterEditedAgainMovesBehindTheOthers)
{
    HostEditQueue queue;
    queue.Reset(4);
    bool postDrain = false;
    for (const uint32_t id : {3u, 0u, 2u, 0u, 3u})
        queue.Store(id, id * 0.1, postDrain);
    std::vector<HostEditQueue::Edit> taken;
    EXPECT_EQ(queue.Take(taken, 10), 0u);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].mId, 2u);
    EXPECT_EQ(taken[1].mId, 0u);
    EXPECT_EQ(taken[2].mId, 3u);
}

TEST(HostEditQueue, AnIdOutsideTheRoomIsRefusedAndResetDropsWhatWaits)
{
    HostEditQueue queue;
    bool postDrain = true;
    EXPECT_FALSE(queue.Store(0, 0.5, postDrain));
    EXPECT_FALSE(postDrain);
    queue.Reset(2);
    EXPECT_FALSE(queue.Store(2, 0.5, postDrain));
    EXPECT_TRUE(queue.Store(1, 0.5, postDrain));
    queue.Reset(3);
    EXPECT_EQ(queue.WaitingCount(), 0u);
    EXPECT_EQ(queue.Pending(1), std::nullopt);
    queue.Store(0, 0.1, postDrain);
    EXPECT_TRUE(postDrain);
}

TEST(HostEditQueue, HostThreadsAndTheDrainLoseNoLatestValue)
{
    constexpr uint32_t kCount = 64;
    HostEditQueue queue;
    queue.Reset(kCount);
    std::atomic<bool> done {false};
    std::vector<double> applied(kCount, -1.0);
    std::thread drain([&] {
        std::vector<HostEditQueue::Edit> taken;
        while (!done.load() || queue.WaitingCount() > 0)
        {
            queue.Take(taken, 7);
            for (const auto& edit : taken)
                applied[edit.mId] = edit.mValue;
            queue.Finish(taken);
        }
    });
    std::vector<std::thread> hosts;
    for (uint32_t h = 0; h < 2; ++h)
        hosts.emplace_back([&, h] {
            for (int round = 0; round < 2000; ++round)
                for (uint32_t id = h; id < kCount; id += 2)
                {
                    bool postDrain = false;
                    queue.Store(id, round, postDrain);
                }
        });
    for (auto& host : hosts)
        host.join();
    done.store(true);
    drain.join();
    for (uint32_t id = 0; id < kCount; ++id)
    {
        EXPECT_EQ(applied[id], 1999.0) << id;
        EXPECT_EQ(queue.Pending(id), std::nullopt) << id;
    }
}

TEST(HostEditQueue, AHostThreadStoresAndReadsWithoutLockingOrAllocatingWhileTheDrainLocksItsOwn)
{
    constexpr uint32_t kCount = 32;
    HostEditQueue queue;
    queue.Reset(kCount);
    uint64_t hostLocks = 0;
    uint64_t hostAllocations = 0;
    std::thread host([&] {
        const uint64_t before = enginetest::ThreadLockCount();
        const testkit::ScopedAllocationCounter allocations;
        bool postDrain = false;
        for (uint32_t id = 0; id < kCount; ++id)
        {
            queue.Store(id, id * 0.01, postDrain);
            queue.Store(id, id * 0.02, postDrain);
            (void)queue.Pending(id);
        }
        (void)queue.Pending(kCount);
        (void)queue.Store(kCount, 0.5, postDrain);
        (void)queue.WaitingCount();
        (void)queue.Capacity();
        hostLocks = enginetest::ThreadLockCount() - before;
        hostAllocations = allocations.Allocations();
    });
    host.join();
    EXPECT_EQ(hostLocks, 0u);
    EXPECT_EQ(hostAllocations, 0u);
    EXPECT_EQ(queue.Pending(3), 0.06);

    // The counter sees the drain's own lock.
    const uint64_t before = enginetest::ThreadLockCount();
    std::vector<HostEditQueue::Edit> taken;
    EXPECT_EQ(queue.Take(taken, 100), 0u);
    EXPECT_GT(enginetest::ThreadLockCount(), before);
    EXPECT_EQ(taken.size(), kCount);
}

// Read as a host would read a value back: the waiting edit, else the value the drain applied. Each host thread
// stores rising values to its own parameters, so a reader never sees a parameter go back, and the end is the
// last value with nothing waiting.
TEST(HostEditQueue, ReadersAgainstTheDrainNeverSeeAValueGoBack)
{
    constexpr uint32_t kCount = 48;
    constexpr int kRounds = 3000;
    HostEditQueue queue;
    queue.Reset(kCount);
    std::vector<std::atomic<double>> applied(kCount);
    for (auto& value : applied)
        value.store(-1.0);
    std::atomic<bool> storing {true};
    std::atomic<int> posted {0};
    const auto read = [&](uint32_t id) {
        if (const std::optional<double> waiting = queue.Pending(id))
            return *waiting;
        return applied[id].load();
    };
    std::thread drain([&] {
        std::vector<HostEditQueue::Edit> taken;
        while (storing.load() || queue.WaitingCount() > 0)
        {
            queue.Take(taken, 5);
            for (const auto& edit : taken)
                applied[edit.mId].store(edit.mValue);
            queue.Finish(taken);
        }
    });
    std::atomic<int> wentBack {0};
    std::atomic<bool> reading {true};
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            std::vector<double> seen(kCount, -1.0);
            while (reading.load())
                for (uint32_t id = 0; id < kCount; ++id)
                {
                    const double value = read(id);
                    if (value < seen[id])
                        wentBack.fetch_add(1);
                    seen[id] = value;
                }
        });
    std::vector<std::thread> hosts;
    for (uint32_t h = 0; h < 3; ++h)
        hosts.emplace_back([&, h] {
            for (int round = 0; round < kRounds; ++round)
                for (uint32_t id = h; id < kCount; id += 3)
                {
                    bool postDrain = false;
                    queue.Store(id, round, postDrain);
                    posted.fetch_add(postDrain ? 1 : 0);
                }
        });
    for (auto& host : hosts)
        host.join();
    storing.store(false);
    drain.join();
    reading.store(false);
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wentBack.load(), 0);
    EXPECT_GE(posted.load(), 1);
    for (uint32_t id = 0; id < kCount; ++id)
    {
        EXPECT_EQ(read(id), kRounds - 1.0) << id;
        EXPECT_EQ(queue.Pending(id), std::nullopt) << id;
    }
    EXPECT_EQ(queue.WaitingCount(), 0u);
}
