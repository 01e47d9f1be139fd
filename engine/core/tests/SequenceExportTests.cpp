/*
 * Checks the export of a sequence into an event list of fixed size: the tick, length and
 * pass-limit arithmetic, the collector that filters each pass of MIDI into the list, and the
 * alignment of the list's storage. A Collect call gets a queue, the length in steps, the position
 * as step plus phase, and the ticks per step. The collector carries state from pass to pass, such
 * as the slots used, the last wheel value and the slid notes, so the order of calls matters. The
 * last two tests cover the resource manager's worker thread, including a Stop called from that
 * thread.
 */
#include "engine/core/ResourceManager.h"
#include "engine/core/SequenceExport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
TEST(SequenceExportMath, TicksPerStep)
{
    struct Case
    {
        int32_t type;
        float stepLength;
        float freeRate;
        float tempo;
        int32_t ticks;
    };
    // A step length of 1 is 3840 ticks. Type 1 takes the length as it is (3840 / 16 = 240), type 3
    // makes it half as long again (360) and type 2 takes two thirds (160). Type 0 goes by the free
    // rate in steps per second: 960 x 120 / 60 / 8 = 240, and a tempo of 0 gives the same result
    // as 120.
    const Case cases[] = {
        {1, 1.0f / 16.0f, 8.0f, 120.0f, 240}, {3, 1.0f / 16.0f, 8.0f, 120.0f, 360},
        {2, 1.0f / 16.0f, 8.0f, 120.0f, 160}, {1, 1.0f, 8.0f, 120.0f, 3840},
        {1, 1.0f / 32.0f, 8.0f, 120.0f, 120}, {0, 1.0f, 8.0f, 120.0f, 240},
        {0, 1.0f, 8.0f, 0.0f, 240},           {0, 1.0f, 4.0f, 60.0f, 240},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dsp::ExportTicksPerStep(c.type, c.stepLength, c.freeRate, c.tempo), c.ticks)
            << c.type << " " << c.stepLength << " " << c.freeRate << " " << c.tempo;
    // An absurd tempo saturates instead of overflowing.
    EXPECT_EQ(dsp::ExportTicksPerStep(0, 1.0f, 0.4666f, 1.0e12f), INT32_MAX);
}

TEST(SequenceExportMath, LengthInSteps)
{
    // With true the result is the second argument times the third, 4 x 16 = 64, and a second
    // argument of 0 gives the same as 4. With false it is the third times the fourth, 16 x 2 = 32.
    EXPECT_EQ(dsp::ExportLength(true, 0.0f, 16.0f, 2.0f), 64.0f);
    EXPECT_EQ(dsp::ExportLength(true, 4.0f, 16.0f, 2.0f), 64.0f);
    EXPECT_EQ(dsp::ExportLength(true, 16.0f, 16.0f, 0.0f), 256.0f);
    EXPECT_EQ(dsp::ExportLength(false, 16.0f, 16.0f, 2.0f), 32.0f);
    EXPECT_EQ(dsp::ExportLength(false, 16.0f, 12.0f, 1.0f), 12.0f);
}

TEST(SequenceExportMath, PassLimitCoversTheSlowestStepAndStaysFinite)
{
    // 16 steps of the slowest free rate (2.14 s) at 44.1 kHz in 44-sample passes.
    const uint64_t limit = dsp::ExportPassLimit(16.0f, 120.0f, 0.4666f, 44100.0f, 44);
    // 16 x 2.14 s is 34.24 s, or 1509984 samples, which makes about 34317 passes of 44. A limit at
    // or below that would cut such a sequence short.
    EXPECT_GT(limit, static_cast<uint64_t>(16 * 2.14 * 44100 / 44));
    EXPECT_EQ(dsp::ExportPassLimit(16.0f, 0.0f, 0.4666f, 44100.0f, 44), limit) << "tempo 0 counts as 120";
    // Steps last longer at a slow tempo, so the limit has to grow with them.
    EXPECT_GT(dsp::ExportPassLimit(16.0f, 1.0f, 0.4666f, 44100.0f, 44), limit);
    // Even a length of 0 leaves room for at least one pass.
    EXPECT_GT(dsp::ExportPassLimit(0.0f, 120.0f, 0.4666f, 44100.0f, 44), 0u);
}

struct FixedSlide final : dsp::SequenceExportCollector::SlideSource
{
    bool IsCurrentStepSlid() override { return mSlid; }
    bool mSlid = false;
};

// Messages are pushed in the order listed, not sorted by sample offset, and the fifth value of an
// event is not passed on.
dsp::MIDIEventQueue Queue(std::initializer_list<dsp::MIDIEvent> events)
{
    dsp::MIDIEventQueue queue {};
    for (const dsp::MIDIEvent& e : events)
        queue.PushMessage(e.mSampleOffset, e.mStatus, e.mData1, e.mData2);
    return queue;
}

class CollectorTest : public ::testing::Test
{
protected:
    // The list starts at full size with filler events and the collector writes into these slots,
    // so GetStoredCount, not size(), tells how many are real. The collector is constructed from
    // the list, so the list has to be declared first.
    std::vector<dsp::MIDIEvent> mList = std::vector<dsp::MIDIEvent>(dsp::kExportEventCount, dsp::kExportFillerEvent);
    dsp::SequenceExportCollector mCollector {mList};
    FixedSlide mSlide;
};

TEST_F(CollectorTest, OnePassSharesOneTickAndRepeatsAreKeptOnce)
{
    // Sample offsets are replaced by trunc((2 + 0.5) x 240) = 600.
    auto queue = Queue({{7, 0x91, 40, 64, 0},
                        {9, 0x91, 40, 64, 0},
                        {3, 0xB1, 1, 0, 0},
                        {5, 0xB1, 1, 127, 0},
                        {1, 0xB1, 7, 50, 0},
                        {2, 0xE1, 0, 64, 0}});
    mCollector.Collect(queue, 16.0f, 2.0f, 0.5f, 240, mSlide);
    // Two of six messages remain: the repeated note-on, the wheel's 0, controller 7 and the pitch
    // bend are all left out.
    ASSERT_EQ(mCollector.GetStoredCount(), 2u);
    EXPECT_EQ(mList[0].mSampleOffset, 600);
    EXPECT_EQ(mList[0].mStatus, 0x91);
    EXPECT_EQ(mList[1].mSampleOffset, 600);
    EXPECT_EQ(mList[1].mData2, 127) << "a first wheel value of 0 is not stored";
    // The same wheel value again is skipped.
    auto again = Queue({{0, 0xB1, 1, 127, 0}});
    mCollector.Collect(again, 16.0f, 3.0f, 0.0f, 240, mSlide);
    EXPECT_EQ(mCollector.GetStoredCount(), 2u);
    // The slot after the last stored event still holds filler, so the skipped value was not
    // written there either.
    EXPECT_EQ(mList[2].mStatus, dsp::kExportFillerEvent.mStatus);
    EXPECT_EQ(mList[2].mData1, 102);
}

TEST_F(CollectorTest, SlidNoteEndsTenTicksLateAndNoteOnsPastTheEndAreDropped)
{
    mSlide.mSlid = true;
    auto on = Queue({{0, 0x90, 40, 64, 0}});
    mCollector.Collect(on, 16.0f, 1.0f, 0.0f, 240, mSlide);
    // The flag is already cleared when the note-offs arrive, so the collector has to remember the
    // slide from the pass that held the note-on of 40.
    mSlide.mSlid = false;
    auto next = Queue({{0, 0x90, 42, 64, 0}, {0, 0x80, 40, 1, 0}, {0, 0x80, 42, 1, 0}});
    mCollector.Collect(next, 16.0f, 2.0f, 0.0f, 240, mSlide);
    ASSERT_EQ(mCollector.GetStoredCount(), 4u);
    EXPECT_EQ(mList[1].mSampleOffset, 480);
    // Note 40 began on a slid step and ends at 2 x 240 + 10 = 490. Note 42 began without a slide
    // and ends at 480.
    EXPECT_EQ(mList[2].mSampleOffset, 490) << "tied note-off";
    EXPECT_EQ(mList[3].mSampleOffset, 480);

    // Past the length: note-ons and wheel changes are skipped, note-offs (also velocity-0 note-ons) kept.
    auto outside = Queue({{0, 0x90, 44, 64, 0}, {0, 0xB0, 1, 99, 0}, {0, 0x90, 42, 0, 0}});
    // Position 16 is the first one outside a length of 16, and its tick is 16 x 240 = 3840.
    // Dropping the note-offs here as well would leave notes hanging.
    mCollector.Collect(outside, 16.0f, 16.0f, 0.0f, 240, mSlide);
    ASSERT_EQ(mCollector.GetStoredCount(), 5u);
    EXPECT_EQ(mList[4].mStatus, 0x90);
    EXPECT_EQ(mList[4].mData2, 0);
    EXPECT_EQ(mList[4].mSampleOffset, 3840);
}

TEST_F(CollectorTest, StoresAtMostTheListSize)
{
    // The wheel alternates between 1 and 2 and so never repeats, which gives each pass three
    // events to store. That is 900 in all, enough to fill the list, and the length of 1000 keeps
    // every pass inside the range.
    for (uint32_t pass = 0; pass < 300; ++pass)
    {
        const auto note = static_cast<uint8_t>(30 + pass % 50);
        auto queue = Queue(
            {{0, 0x90, note, 64, 0}, {0, 0x80, note, 1, 0}, {0, 0xB0, 1, static_cast<uint8_t>(1 + pass % 2), 0}});
        mCollector.Collect(queue, 1000.0f, static_cast<float>(pass), 0.0f, 240, mSlide);
    }
    EXPECT_EQ(mCollector.GetStoredCount(), dsp::kExportEventCount);
    EXPECT_EQ(mList.size(), dsp::kExportEventCount);
}

TEST(SequenceExportList, StorageIsAlignedTo32Bytes)
{
    // Allocations of other sizes in between move the heap's next address around.
    std::vector<std::unique_ptr<char[]>> spacers;
    // Spacers and lists all stay alive until the end, so the allocator cannot hand out the same
    // address twice and 16 different ones are checked.
    std::vector<std::shared_ptr<dsp::ExportEventList>> lists;
    dsp::EngineResourceManager manager;
    for (size_t i = 0; i < 16; ++i)
    {
        spacers.push_back(std::make_unique<char[]>(8 + 8 * i));
        lists.push_back(manager.Create<dsp::ExportEventList>(dsp::kExportEventCount, dsp::kExportFillerEvent));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(lists.back()->data()) % 32, 0u) << i;
        EXPECT_EQ(lists.back()->size(), dsp::kExportEventCount);
    }
}

// ---- the worker thread of the resource manager

TEST(ResourceWorker, FreesUnusedResourcesAndStopJoins)
{
    dsp::EngineResourceManager manager;
    manager.Start();
    EXPECT_TRUE(manager.IsWorkerRunning());
    std::weak_ptr<std::vector<int>> watched;
    {
        auto resource = manager.Create<std::vector<int>>(100, 1);
        // After this block only the registry owns the resource. Nothing here calls Collect, so it
        // is the worker's own pass that has to free it.
        watched = resource;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!watched.expired() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(manager.GetResourceCount(), 0u);

    manager.Stop();
    EXPECT_FALSE(manager.IsWorkerRunning());
    manager.Stop(); // a second call only sets the flag
    EXPECT_TRUE(manager.IsStopRequested());
}

TEST(ResourceWorker, StopFromTheWorkerItselfIsRefused)
{
    dsp::EngineResourceManager manager;
    manager.Start();
    struct Probe
    {
        void Run(float)
        {
            // A thread cannot join itself, so Stop throws here instead of waiting for its own end.
            // The code is kept for the test thread to compare.
            try
            {
                mManager->Stop();
            }
            catch (const std::system_error& error)
            {
                mCode = error.code();
            }
            // Stored last, so a test thread that reads true also sees the finished mCode.
            mDone.store(true);
        }
        dsp::EngineResourceManager* mManager;
        std::error_code mCode;
        std::atomic<bool> mDone {false};
    } probe {&manager, {}, {}};
    // With discard set the task is being dropped, not run, so the probe acts only when it is
    // false.
    ASSERT_TRUE(manager.PostToWorker(dsp::EngineResourceManager::Task([&probe](bool discard) {
        if (!discard)
            probe.Run(0.0f);
    })));
    while (!probe.mDone.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(probe.mCode, std::errc::resource_deadlock_would_occur);
    // The refused call must leave the worker joinable, since this one still has to end it.
    manager.Stop();
    EXPECT_FALSE(manager.IsWorkerRunning());
}
} // namespace
