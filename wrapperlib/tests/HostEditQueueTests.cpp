/*
 * Drives the queue through its cycle: Reset makes room for ids below a count, Store leaves a value
 * waiting and reports through its bool whether a drain must be posted, Take moves a batch out, and
 * Finish ends that batch. An edit that was taken but not finished still counts as pending, and the
 * middle tests probe that window. The last test runs the same cycle with two storing threads
 * against one draining thread.
 */
#include "wrapperlib/src/VST3/HostEditQueue.h"

#include <gtest/gtest.h>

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
            // Parameters go in from 299 down to 0, so storing order and id order differ and the
            // checks below can tell them apart.
            ASSERT_TRUE(queue.Store(kCount - 1 - id, round + id * 0.001, postDrain));
            drains += postDrain ? 1 : 0;
        }
    // Of 150,000 stores only the first finds no drain outstanding.
    EXPECT_EQ(drains, 1);
    EXPECT_EQ(queue.WaitingCount(), kCount);
    EXPECT_EQ(queue.Capacity(), kCount);

    // Oldest first, at the value stored last.
    std::vector<HostEditQueue::Edit> taken;
    // Take returns how many edits still wait after the batch: 300 - 100 = 200.
    EXPECT_EQ(queue.Take(taken, 100), kCount - 100);
    ASSERT_EQ(taken.size(), 100u);
    for (size_t i = 0; i < taken.size(); ++i)
    {
        EXPECT_EQ(taken[i].mId, kCount - 1 - i);
        // The last round is 499, and its i-th store went to parameter 299 - i, so taken[2] is
        // parameter 297 at 499.002.
        EXPECT_DOUBLE_EQ(taken[i].mValue, 499 + i * 0.001);
    }
    queue.Finish(taken);
    // The vector is reused: it ends up holding this batch of 200 alone, not 300.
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
    // The first Take emptied the queue, so this store needs a drain of its own even though the
    // earlier batch is unfinished.
    EXPECT_TRUE(postDrain);
    queue.Finish(taken);
    EXPECT_EQ(queue.Pending(1), std::nullopt);
    // Finish releases id 1 only; the newer 0.75 for id 2 was stored after the batch was taken and
    // must survive it.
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
    // The order evolves as 3 0 2, then 3 2 0 after the second 0, then 2 0 3 after the second 3.
    for (const uint32_t id : {3u, 0u, 2u, 0u, 3u})
        queue.Store(id, id * 0.1, postDrain);
    std::vector<HostEditQueue::Edit> taken;
    EXPECT_EQ(queue.Take(taken, 10), 0u);
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(taken[0].mId, 2u);
    EXPECT_EQ(taken[1].mId, 0u);
    EXPECT_EQ(taken[2].mId, 3u);
}

// An edit equal to the current value changes nothing only while nothing else waits: an edit waiting or being
// applied may change that parameter first.
TEST(HostEditQueue, AnEditEqualToTheCurrentValueIsKeptWhileOtherEditsAreNotApplied)
{
    HostEditQueue queue;
    queue.Reset(4);
    // Always true, so the outcome depends on the state of the queue alone.
    const auto equal = [] { return true; };
    bool postDrain = false;
    EXPECT_EQ(queue.StoreUnlessEqual(1, 0.5, equal, postDrain), HostEditQueue::Outcome::kEqual);
    EXPECT_TRUE(queue.Idle());

    queue.Store(0, 0.25, postDrain);
    EXPECT_EQ(queue.StoreUnlessEqual(1, 0.5, equal, postDrain), HostEditQueue::Outcome::kStored);
    std::vector<HostEditQueue::Edit> taken;
    queue.Take(taken, 10);
    EXPECT_FALSE(queue.Idle());

    // Taken, not finished: a new equal edit still comes after them.
    EXPECT_EQ(queue.StoreUnlessEqual(2, 0.5, equal, postDrain), HostEditQueue::Outcome::kStored);
    EXPECT_TRUE(postDrain);
    queue.Finish(taken);
    EXPECT_FALSE(queue.Idle());
    queue.Take(taken, 10);
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_EQ(taken[0].mId, 2u);
    queue.Finish(taken);
    EXPECT_TRUE(queue.Idle());
    EXPECT_EQ(queue.StoreUnlessEqual(3, 0.5, equal, postDrain), HostEditQueue::Outcome::kEqual);

    // An edit taken and stored again before it finished leaves nothing unfinished behind.
    queue.Store(1, 0.1, postDrain);
    queue.Take(taken, 10);
    queue.Store(1, 0.2, postDrain);
    queue.Finish(taken);
    queue.Take(taken, 10);
    queue.Finish(taken);
    EXPECT_TRUE(queue.Idle());
}

TEST(HostEditQueue, AnIdOutsideTheRoomIsRefusedAndResetDropsWhatWaits)
{
    HostEditQueue queue;
    // Starts as true to show that a refused Store writes false. Before any Reset there is no room,
    // so even id 0 is refused.
    bool postDrain = true;
    EXPECT_FALSE(queue.Store(0, 0.5, postDrain));
    EXPECT_FALSE(postDrain);
    queue.Reset(2);
    EXPECT_FALSE(queue.Store(2, 0.5, postDrain));
    EXPECT_TRUE(queue.Store(1, 0.5, postDrain));
    // Reset also forgets the drain asked for by the store above, which is why the next store asks
    // again.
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
        // done is set only after both hosts have joined, so once it reads true no further store
        // can come and an empty queue is final.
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
    // applied is written by the drain thread without a lock; joining it first makes the reads
    // below free of a race.
    drain.join();
    for (uint32_t id = 0; id < kCount; ++id)
    {
        EXPECT_EQ(applied[id], 1999.0) << id;
        EXPECT_EQ(queue.Pending(id), std::nullopt) << id;
    }
}
