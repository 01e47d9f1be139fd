/*
 * Checks a fixed-size callable slot, both alone and holding deferred member calls. A task takes
 * one bool: false runs the stored call, true discards it. Lifetimes are observed from outside,
 * through the use count of a shared list and through the counter that Tracked changes, and inner
 * scopes end the slots before the last counts are read.
 */
#include "engine/core/DeferredCall.h"
#include "engine/core/stack_function.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
using Task = stlutils::stack_function<void(bool), 64>;

struct Receiver
{
    void TakeList(std::shared_ptr<std::vector<int>> list)
    {
        ++calls;
        received = std::move(list);
    }
    void TakeNumber(float value)
    {
        ++calls;
        number = value;
    }
    int calls = 0;
    std::shared_ptr<std::vector<int>> received;
    float number = 0.0f;
};

// Counts live copies of itself, to see that slots construct and destroy each callable exactly once.
struct Tracked
{
    explicit Tracked(int* live) : mLive(live) { ++*mLive; }
    Tracked(const Tracked& other) : mLive(other.mLive) { ++*mLive; }
    // A moved-from object keeps its pointer and counts as live until it is destroyed, so a move
    // raises the counter just as a copy does.
    Tracked(Tracked&& other) noexcept : mLive(other.mLive) { ++*mLive; }
    ~Tracked() { --*mLive; }
    int* mLive;
};

TEST(StackFunctionTest, TaskKindsFitTheEngineSlot)
{
    Receiver r;
    auto list = std::make_shared<std::vector<int>>(3);
    static_assert(Task::Fits<decltype(dsp::MakeDeferredCall(&Receiver::TakeList, list, &r))>);
    static_assert(Task::Fits<decltype(dsp::MakeDeferredCall(&Receiver::TakeNumber, 1.0f, &r))>);
    auto big = [payload = std::array<char, 64> {}](bool) { (void)payload; };
    static_assert(!Task::Fits<decltype(big)>);
    static_assert(stlutils::stack_function<void(bool), 128>::Fits<decltype(big)>);
}

TEST(StackFunctionTest, SharedListTaskCountsItsReference)
{
    Receiver r;
    auto list = std::make_shared<std::vector<int>>(769);
    {
        // The two references are the local one and the argument bound in the task; the temporary
        // from MakeDeferredCall is gone once this statement ends.
        Task task(dsp::MakeDeferredCall(&Receiver::TakeList, list, &r));
        EXPECT_EQ(list.use_count(), 2);
        {
            Task copy(task);
            EXPECT_EQ(list.use_count(), 3);
        }
        EXPECT_EQ(list.use_count(), 2);

        Task moved(std::move(task));
        EXPECT_EQ(list.use_count(), 2);
        task(false); // the source no longer holds the list
        EXPECT_EQ(r.calls, 1);
        EXPECT_EQ(r.received, nullptr);

        moved(false);
        EXPECT_EQ(r.calls, 2);
        EXPECT_EQ(r.received, list);
        // The owners are the local, the argument still stored in moved, and r.received. The call
        // copies its argument out, so running a task does not use it up.
        EXPECT_EQ(list.use_count(), 3); // the callee owns a new reference
        r.received.reset();
    }
    EXPECT_EQ(list.use_count(), 1);
}

TEST(StackFunctionTest, DiscardedTaskDoesNothingAndReleasesOnce)
{
    Receiver r;
    auto list = std::make_shared<std::vector<int>>(4);
    {
        Task task(dsp::MakeDeferredCall(&Receiver::TakeList, list, &r));
        task(true);
        Task number(dsp::MakeDeferredCall(&Receiver::TakeNumber, 2.5f, &r));
        number(true);
        EXPECT_EQ(r.calls, 0);
        EXPECT_EQ(list.use_count(), 2);
    }
    EXPECT_EQ(list.use_count(), 1);
}

TEST(StackFunctionTest, NumberTaskCallsWithItsValue)
{
    Receiver r;
    Task task(dsp::MakeDeferredCall(&Receiver::TakeNumber, 133.5f, &r));
    Task copy = task;
    copy(false);
    task(false);
    EXPECT_EQ(r.calls, 2);
    EXPECT_EQ(r.number, 133.5f);
}

TEST(StackFunctionTest, SlotsConstructAndDestroyEachCallableOnce)
{
    int live = 0;
    {
        Task a([t = Tracked(&live)](bool) { (void)t; });
        EXPECT_EQ(live, 1);
        Task b;
        EXPECT_TRUE(b.IsEmpty());
        b = a;
        EXPECT_EQ(live, 2);
        b = std::move(a);
        EXPECT_EQ(live, 2); // b's old callable destroyed, a's moved-from one still alive
        a.Clear();
        EXPECT_EQ(live, 1);
        EXPECT_TRUE(a.IsEmpty());
        a(false); // an empty slot does nothing
        Task c(a);
        EXPECT_TRUE(c.IsEmpty());
        // Self-assignment must not destroy the callable before copying from it; the count stays at
        // 1.
        b = b;
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);
}

TEST(StackFunctionTest, DestroyWithFreeReleasesAHeapObject)
{
    int live = 0;
    auto lambda = [t = Tracked(&live)](bool) { (void)t; };
    auto* impl = new stlutils::stack_function_impl<decltype(lambda), void, bool>(lambda);
    EXPECT_EQ(live, 2);
    // The flag asks for the memory to be freed along with the destructor call, so no delete
    // follows. The copy left alive is the one inside lambda.
    impl->Destroy(true);
    EXPECT_EQ(live, 1);
}
} // namespace
