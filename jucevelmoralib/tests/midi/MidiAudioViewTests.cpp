// The audio side's view: published double-buffered, read without allocating while the GUI edits.
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"
#include "testkit/CountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

using namespace JuceVelmoraLib;

namespace
{
// Size of the audio thread's value table. It is indexed by cc + channel * 130, which reaches 129 +
// 15 * 130 = 2079.
constexpr int32_t kSlots = MidiAssignmentConfig::kNbAssignableControllers;

// Spreads CC 1 to 39 over the channels by cc % 16. Configurations built with different first
// parameters use the same slots but other parameters: CC 3 on channel 3 gives 103 from 100 and 203
// from 200. That slot also has its own take-over mode, so it does not follow the global one.
MidiAssignmentConfig MakeConfig(const std::string& name, int32_t firstParam)
{
    MidiAssignmentConfig config;
    config.SetName(name, false);
    for (int32_t cc = 1; cc < 40; ++cc)
        config.Assign(cc, cc % 16, firstParam + cc, false, false);
    config.SetTakeOverMode(3, 3, MidiTakeOverMode::Hook);
    return config;
}

// Compares all 16 * 130 = 2080 slots of the published view with the direct lookup. It publishes
// nothing itself, so it also shows whether the calls before it did. ASSERT_EQ leaves this helper
// at the first difference, not the calling test.
void ExpectViewMatchesLookup(MidiConfigManager& manager)
{
    for (int32_t channel = 0; channel < 16; ++channel)
        for (int32_t cc = 0; cc < 130; ++cc)
            ASSERT_EQ(manager.GetPublishedAssignment(cc, channel), manager.GetAssignment(cc, channel, true))
                << cc << "/" << channel;
}
} // namespace

TEST(MidiAudioViewTest, EveryChangeIsPublishedAndTheViewFollowsTheLookup)
{
    MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
    // The view can be read before any configuration exists and answers "not found".
    EXPECT_FALSE(manager.GetPublishedAssignment(1, 1).mFound);
    manager.AddMidiConfig({"A", false}, MakeConfig("A", 100), false);
    manager.AddMidiConfig({"B", false}, MakeConfig("B", 200), false);
    manager.SetCurrentMidiConfigName({"A", false});
    manager.SetReady(true);
    // No PublishAudioView call stands before this check: selecting a configuration and setting the
    // ready state have to publish by themselves.
    ExpectViewMatchesLookup(manager);
    manager.SetMIDICCAssigned(7, 100, 5, 0, false);
    EXPECT_EQ(manager.GetPublishedAssignment(100, 5).mParamId, 7);
    manager.SetGlobalTakeOverMode(MidiTakeOverMode::Scale);
    // CC 1 has no mode of its own and takes the new global one, while CC 3 keeps Hook.
    EXPECT_EQ(manager.GetPublishedAssignment(1, 1).mTakeOverMode, MidiTakeOverMode::Scale);
    EXPECT_EQ(manager.GetPublishedAssignment(3, 3).mTakeOverMode, MidiTakeOverMode::Hook);
    // A write through the working copy's reference is published at the next tick.
    manager.GetCurrentMidiConfig(false).Assign(120, 7, 9, false, false);
    // The write did not pass through a method of the manager, so the view is only marked as out of
    // date until PublishAudioView runs.
    EXPECT_TRUE(manager.HasPendingAudioView());
    manager.PublishAudioView();
    EXPECT_EQ(manager.GetPublishedAssignment(120, 7).mParamId, 9);
    manager.SetCurrentMidiConfigName({"B", false});
    ExpectViewMatchesLookup(manager);
    EXPECT_FALSE(manager.GetPublishedAssignment(130, 0).mFound);
}

TEST(MidiAudioViewTest, BlocksReadTheViewWhileTheGuiLearnsClearsMovesAndSwitches)
{
    MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
    manager.AddMidiConfig({"A", false}, MakeConfig("A", 100), false);
    manager.AddMidiConfig({"B", false}, MakeConfig("B", 200), false);
    manager.AddMidiConfig({"C", false}, MakeConfig("C", 300), false);
    manager.SetCurrentMidiConfigName({"A", false});
    manager.SetReady(true);

    std::atomic<bool> stop {false};
    std::atomic<uint64_t> blocks {0};
    std::atomic<uint64_t> allocations {0};
    std::atomic<uint64_t> applied {0};
    std::thread audio([&] {
        // Created in the audio thread before its loop, so the count covers the blocks from the
        // first one on.
        const testkit::ScopedAllocationCounter counter;
        // A fixed array on the thread's stack, so the table itself adds nothing to the allocation
        // count.
        std::array<float, kSlots> values {};
        values.fill(0.5f);
        uint32_t tick = 0;
        while (!stop.load(std::memory_order_acquire))
        {
            // One block feeds every proxy.
            for (int32_t channel = 0; channel < 16; ++channel)
                for (int32_t cc = 0; cc < 130; ++cc)
                {
                    // Taken as a copy, so the fields used below belong to one answer even when the
                    // GUI publishes in the meantime.
                    const MidiAssignment a = manager.GetPublishedAssignment(cc, channel);
                    // A slot can be found and still hold -1, which leaves no parameter to move.
                    if (!a.mFound || a.mParamId == -1)
                        continue;
                    // Moves with each block, so the take-over rules see a turning knob: tick 0 and
                    // CC 7 give 7/127, the next block 8/127, and after 127/127 it starts again at
                    // 0.
                    const float v = static_cast<float>((tick + static_cast<uint32_t>(cc)) % 128u) / 127.0f;
                    const float scaled = a.mMin + (a.mMax - a.mMin) * v;
                    float& value = values[static_cast<size_t>(cc + channel * 130)];
                    // Starts from the current value and is written back only if
                    // ApplyControllerValue returns true; otherwise the parameter keeps its value.
                    float decided = value;
                    if (manager.ApplyControllerValue(1, cc, channel, a.mTakeOverMode, scaled, decided))
                    {
                        value = decided;
                        applied.fetch_add(1, std::memory_order_relaxed);
                    }
                }
            ++tick;
            blocks.fetch_add(1, std::memory_order_release);
        }
        // Releases are added to allocations, so freeing memory in a block fails the test as well.
        allocations.store(counter.Allocations() + counter.Deallocations());
    });

    // Waits for the first finished block. Without it the GUI loop could be over before the audio
    // thread has read anything.
    while (blocks.load(std::memory_order_acquire) == 0)
        std::this_thread::yield();
    // A fixed seed repeats the same edits in each run; only their timing against the audio thread
    // differs.
    std::mt19937 random(1234);
    const char* names[] = {"A", "B", "C"};
    for (int op = 0; op < 500; ++op)
    {
        // Only 64 parameters are used, so many learns hit one that is already assigned and has to
        // move.
        const int32_t param = static_cast<int32_t>(random() % 64u) + 1;
        const int32_t cc = static_cast<int32_t>(random() % 130u);
        const int32_t channel = static_cast<int32_t>(random() % 16u);
        switch (op % 5)
        {
        case 0:
        case 1: // learn, which moves a parameter already on another controller
            manager.SetMIDICCAssigned(param, cc, channel, 0, false);
            break;
        case 2: // clear
            manager.SetMIDICCAssigned(param, -1, -1, 0, false);
            break;
        case 3: // bounds and take-over of the slot
            manager.SetMIDICCMinMax(0.25f, 0.75f, cc, channel, false);
            manager.GetCurrentMidiConfig(false).SetTakeOverMode(cc, channel, static_cast<int32_t>(random() % 6u));
            break;
        case 4: // switch configurations
            manager.SetCurrentMidiConfigName({names[random() % 3u], false});
            break;
        }
        // The GUI's tick.
        manager.PublishAudioView();
        if (op % 50 == 0)
        {
            const uint64_t seen = blocks.load(std::memory_order_acquire);
            // The block running when seen was read may have started before the latest edits.
            // Waiting for two more ensures that one whole block ran after them.
            while (blocks.load(std::memory_order_acquire) < seen + 2)
                std::this_thread::yield();
        }
    }
    stop.store(true, std::memory_order_release);
    // After the join the counters no longer change, so the checks see their final values.
    audio.join();

    EXPECT_EQ(allocations.load(), 0u);
    // Guards the check above: zero allocations would mean little if no value had ever been
    // applied.
    EXPECT_GT(applied.load(), 0u);
    // Once quiet, the view answers what the lookup answers.
    manager.PublishAudioView();
    EXPECT_FALSE(manager.HasPendingAudioView());
    ExpectViewMatchesLookup(manager);
}
