/*
 * Checks the resource manager's two bounded task rings, its registry of shared resources and its
 * worker thread. The earlier tests stay on one thread and call RunOne by hand, which makes run
 * order and reference counts exact; the later ones run the worker loop on a real thread. Tasks are
 * mostly member calls bound to one argument and a raw receiver pointer, so a receiver has to
 * outlive the run of its tasks. Ownership is followed through use_count and weak_ptr, where the
 * caller, the registry, a ring entry and the receiver can each hold one reference.
 */
#include "engine/core/DeferredCall.h"
#include "engine/core/ResourceManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using Manager = dsp::EngineResourceManager;
using Task = Manager::Task;
using List = std::vector<int>;

// The total tells which tasks ran, since the first test posts the distinct weights 1, 10 and 100.
struct Counter
{
    void Add(float value) { total += static_cast<int>(value); }
    int total = 0;
};

// Keeps the list it is handed, so it becomes one more lasting owner once the task has run.
struct ListReceiver
{
    void Take(std::shared_ptr<List> list) { held = std::move(list); }
    std::shared_ptr<List> held;
};

TEST(ResourceManagerTest, TenTasksFitAndTheEleventhWaits)
{
    Manager manager;
    Counter counter;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(manager.PostToWorker(Task(dsp::MakeDeferredCall(&Counter::Add, 1.0f, &counter)))) << i;
    EXPECT_FALSE(manager.PostToWorker(Task(dsp::MakeDeferredCall(&Counter::Add, 100.0f, &counter))));

    // Running one task frees one slot, which the next post takes.
    EXPECT_TRUE(manager.RunOne(manager.GetWorkerRing()));
    EXPECT_EQ(counter.total, 1);
    EXPECT_TRUE(manager.PostToWorker(Task(dsp::MakeDeferredCall(&Counter::Add, 10.0f, &counter))));
    while (manager.RunOne(manager.GetWorkerRing()))
    {
    }
    // One task ran above, nine of weight 1 were left, and the freed slot got 10: 1 + 9 + 10 = 20.
    // The refused 100 would show here if it had been queued.
    EXPECT_EQ(counter.total, 20);
    EXPECT_FALSE(manager.RunOne(manager.GetWorkerRing()));
    // The rendering ring is independent.
    EXPECT_FALSE(manager.RunOne(manager.GetRenderingRing()));
}

TEST(ResourceManagerTest, TasksRunInPostingOrderAcrossTheWrap)
{
    Manager manager;
    std::vector<int> order;
    struct Recorder
    {
        void Record(float v) { order->push_back(static_cast<int>(v)); }
        std::vector<int>* order;
    } recorder {&order};
    int next = 0;
    // Seven rounds of four make 28 posts, more than the ten tasks a ring holds, so the slots are
    // reused. Each round is drained before the next, so no post meets a full ring.
    for (int round = 0; round < 7; ++round)
    {
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(manager.PostToRendering(
                Task(dsp::MakeDeferredCall(&Recorder::Record, static_cast<float>(next++), &recorder))));
        while (manager.RunOne(manager.GetRenderingRing()))
        {
        }
    }
    ASSERT_EQ(order.size(), 28u);
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(ResourceManagerTest, PostingTakesOverTheCallersReference)
{
    Manager manager;
    ListReceiver receiver;
    Counter counter;
    // Fills the rendering ring so that the post of the list below is refused.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(manager.PostToRendering(Task(dsp::MakeDeferredCall(&Counter::Add, 1.0f, &counter))));

    auto list = manager.Create<List>(769);
    EXPECT_EQ(list.use_count(), 2); // caller and registry
    Task refused(dsp::MakeDeferredCall(&ListReceiver::Take, list, &receiver));
    EXPECT_EQ(list.use_count(), 3);
    EXPECT_FALSE(manager.PostToRendering(std::move(refused)));
    // The task is emptied although the post failed, and its reference is given back: the count
    // falls from 3 to 2. A caller that wants to try again has to build a new task, as
    // RoundTrip::Build does.
    EXPECT_TRUE(refused.IsEmpty());
    EXPECT_EQ(list.use_count(), 2);

    ASSERT_TRUE(manager.RunOne(manager.GetRenderingRing()));
    Task accepted(dsp::MakeDeferredCall(&ListReceiver::Take, list, &receiver));
    EXPECT_TRUE(manager.PostToRendering(std::move(accepted)));
    EXPECT_EQ(list.use_count(), 3); // the ring entry holds it until the task has run
    while (manager.RunOne(manager.GetRenderingRing()))
    {
    }
    EXPECT_EQ(receiver.held, list);
    // The ring entry's reference has passed to the receiver, so the count is still 3.
    EXPECT_EQ(list.use_count(), 3); // caller, registry, receiver
}

TEST(ResourceManagerTest, CollectFreesOnlyResourcesNobodyElseHolds)
{
    Manager manager;
    std::weak_ptr<List> watched;
    {
        auto list = manager.Create<List>(769);
        EXPECT_EQ(list->size(), 769u);
        watched = list;
        auto other = manager.Create<List>(1);
        EXPECT_EQ(manager.GetResourceCount(), 2u);
        // Both local pointers still own their lists, so this pass frees nothing.
        manager.Collect();
        EXPECT_EQ(manager.GetResourceCount(), 2u);
        EXPECT_FALSE(watched.expired());
        // The registry is now the second list's only owner, so the next pass removes that one and
        // the count goes from 2 to 1.
        other.reset();
        manager.Collect();
        EXPECT_EQ(manager.GetResourceCount(), 1u);
        EXPECT_FALSE(watched.expired());
    }
    EXPECT_FALSE(watched.expired()); // the registry still holds it until the next pass
    manager.Collect();
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(manager.GetResourceCount(), 0u);
}

TEST(ResourceManagerTest, HolderUseCount)
{
    // A holder of null reports 0; further down, the local pointer and the holder add up to 2.
    Manager::Resource<List> empty(nullptr);
    EXPECT_EQ(empty.UseCount(), 0);
    auto list = std::make_shared<List>();
    Manager::Resource<List> holder(list);
    EXPECT_EQ(holder.UseCount(), 2);
}

TEST(ResourceManagerTest, PendingTasksReleaseTheirReferencesWithTheManager)
{
    ListReceiver receiver;
    std::weak_ptr<List> watched;
    {
        Manager manager;
        auto list = manager.Create<List>(3);
        watched = list;
        // Nothing runs this ring. At the end of the block the local pointer goes first, then the
        // manager with its registry and the queued task, which must give up its reference without
        // calling Take.
        ASSERT_TRUE(manager.PostToRendering(Task(dsp::MakeDeferredCall(&ListReceiver::Take, list, &receiver))));
    }
    EXPECT_EQ(receiver.held, nullptr); // never run
    EXPECT_TRUE(watched.expired());
}

// The engine's round trip: the rendering thread asks the worker for a list, the worker builds it and posts
// it back, the rendering thread takes it and later drops it, and the worker frees it.
class RoundTrip
{
public:
    explicit RoundTrip(Manager& manager) : mManager(manager) {}

    // Worker thread.
    void Build(float tag)
    {
        auto list = mManager.Create<List>(769);
        (*list)[0] = static_cast<int>(tag);
        mBuilt.fetch_add(1);
        // A weak reference does not keep the list alive, so this record cannot hold up the
        // worker's collecting.
        watched.push_back(list);
        // A refused post empties its task, so each try binds a fresh one from the local pointer.
        // The yield gives the rendering side time to drain its ring.
        while (!mManager.PostToRendering(Task(dsp::MakeDeferredCall(&RoundTrip::Receive, list, this))))
            std::this_thread::yield();
    }

    // Rendering thread.
    void Receive(std::shared_ptr<List> list)
    {
        received.push_back((*list)[0]);
        // The assignment drops the previous list on this thread, but the registry's reference
        // keeps its memory from being freed here.
        current = std::move(list);
    }

    std::shared_ptr<List> current;
    std::vector<int> received;
    std::vector<std::weak_ptr<List>> watched; // worker side only
    std::atomic<int> mBuilt {0};

private:
    Manager& mManager;
};

TEST(ResourceManagerTest, RingsCarryTasksBetweenTwoThreads)
{
    Manager manager;
    RoundTrip trip(manager);
    std::thread worker([&] { manager.WorkerLoop(); });

    const int requests = 200;
    int posted = 0;
    // This thread plays the rendering side. It has to drain its ring on every turn, because the
    // worker waits inside Build for as long as that ring is full.
    while (trip.received.size() < static_cast<size_t>(requests))
    {
        // When the worker ring is full, posted does not advance and the same number is tried on
        // the next turn, so no request is lost or sent twice.
        if (posted < requests &&
            manager.PostToWorker(Task(dsp::MakeDeferredCall(&RoundTrip::Build, static_cast<float>(posted), &trip))))
            ++posted;
        while (manager.RunOne(manager.GetRenderingRing()))
        {
        }
        std::this_thread::yield();
    }
    // The last list is still held here; without the reset the resource count could not reach 0.
    trip.current.reset();
    // Give the worker a pass to collect everything, then stop it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The wait is limited, so resources that are never freed show up in the checks below and not
    // as a hang.
    while (manager.GetResourceCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    manager.RequestStop();
    worker.join();

    ASSERT_EQ(trip.received.size(), static_cast<size_t>(requests));
    for (int i = 0; i < requests; ++i)
        EXPECT_EQ(trip.received[i], i);
    EXPECT_EQ(manager.GetResourceCount(), 0u);
    // The worker fills this vector without a lock, so it is read only after the join.
    for (const auto& list : trip.watched)
        EXPECT_TRUE(list.expired());
}

TEST(ResourceManagerTest, AnIdleWorkerWakesForTheFirstBurstAndRunsItAllInOrder)
{
    // An hour's rest: only the posts and the stop can wake the worker before the test's deadline.
    Manager manager(std::chrono::hours(1));
    std::vector<int> order;
    std::atomic<int> done {0};
    struct Recorder
    {
        void Record(float v)
        {
            order->push_back(static_cast<int>(v));
            // The release pairs with the acquire load in the waiting loop: once the test sees the
            // count, it also sees the entries pushed to order before it.
            done->fetch_add(1, std::memory_order_release);
        }
        std::vector<int>* order;
        std::atomic<int>* done;
    } recorder {&order, &done};
    manager.Start();
    int next = 0;
    for (int burst = 0; burst < 3; ++burst)
    {
        // Long enough for the worker to have gone to rest.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        // Ten posts are exactly what the ring holds, so a burst fits even if the worker has not
        // taken a task yet. The wait below makes sure the ring is empty again before the next
        // burst.
        for (int i = 0; i < 10; ++i, ++next)
            ASSERT_TRUE(manager.PostToWorker(
                Task(dsp::MakeDeferredCall(&Recorder::Record, static_cast<float>(next), &recorder))))
                << next;
        // Twenty seconds is far less than the hour's rest, so a missed wake-up fails the check
        // below.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (done.load(std::memory_order_acquire) < next && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(done.load(std::memory_order_acquire), next) << "burst " << burst;
    }
    manager.Stop(); // wakes the rest at once
    ASSERT_EQ(order.size(), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(ResourceManagerTest, WorkerEndsOnceTheStopFlagIsSet)
{
    Manager manager;
    manager.RequestStop();
    EXPECT_TRUE(manager.IsStopRequested());
    manager.WorkerLoop(); // returns at once
    // Here the flag may be set before or after the thread enters its loop; the join has to return
    // in both cases.
    Manager running;
    std::thread worker([&] { running.WorkerLoop(); });
    running.RequestStop();
    worker.join();
}
} // namespace
