// Changing the effect type of a slot while the engine renders neither allocates, frees nor blocks on the
// rendering thread: every such call the engine's code makes there is counted by the tripwire, across the
// change and the blocks until the worker has brought the new type's memory and taken the old one's back.
#include "engine/synth/Zorvek3ProcessorFactory.h"
#include "testkit/EnginePlayer.h"
#include "testkit/SequencedSession.h"
#include "testkit/rt/RealtimeTripwire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Processor::FXVariant;
using Processor::Zorvek3;

constexpr auto kDeadline = std::chrono::seconds(20);
// Types with lent line memory, one per slot.
constexpr std::array<uint32_t, 4> kLineMemoryTypes = {FXVariant::kReverb, FXVariant::kDelay, FXVariant::kTapeEcho,
                                                      FXVariant::kOctaverDelay};

std::array<uint32_t, 4> ModuleTypeIndices(testkit::EnginePlayer& player)
{
    std::array<uint32_t, 4> indices {};
    for (uint32_t slot = 0; slot < 4; ++slot)
        indices[slot] = player.Index("FX" + std::to_string(slot + 1) + "_ModuleType");
    return indices;
}

TEST(EngineRealtime, EffectTypeChangesWhileRenderingNeitherAllocateNorBlock)
{
    testkit::rt::WarmUp();
    auto player = testkit::MakeSessionPlayer(std::make_unique<Processor::Zorvek3ProcessorFactory>());
    ASSERT_TRUE(player);
    ASSERT_TRUE(enginetest::StartSequencedSession(*player, {false, enginetest::kGermanium, false}));
    std::array<uint32_t, 4> typeIndex {};
    for (uint32_t slot = 0; slot < 4; ++slot)
    {
        const std::string prefix = "FX" + std::to_string(slot + 1) + "_";
        typeIndex[slot] = player->Index(prefix + "ModuleType");
        ASSERT_TRUE(player->Set(prefix + "Dry_Wet", 0.4f));
    }
    ASSERT_TRUE(player->Set("FX_Enable", 1.0f));
    player->EndChanges();
    for (int b = 0; b < 1000; ++b)
        player->ProcessBlock(); // the first blocks may size what they need
    auto& processor = static_cast<Processor::Zorvek3Processor&>(player->Engine());
    Processor::FX9Container& chain = processor.GetEngine().Child<Zorvek3::kEffects>();
    // The engine is linked into this program.
    ASSERT_GE(testkit::rt::WatchCode({""}), 1);

    testkit::rt::ResetCounts();
    float peak = 0.0f;
    const auto renderArmed = [&] {
        {
            testkit::rt::ScopedArm arm;
            player->ProcessBlock();
        }
        for (float s : player->Left())
            peak = std::max(peak, std::fabs(s));
    };
    // Every type once, slot after slot, then every slot back to empty.
    for (uint32_t step = 1; step <= FXVariant::kEffectTypeCount + 3; ++step)
    {
        const uint32_t slot = step % 4;
        const uint32_t type = step < FXVariant::kEffectTypeCount ? step : FXVariant::kNone;
        {
            testkit::rt::ScopedArm arm;
            player->Engine().SetParameterValue(typeIndex[slot], static_cast<float>(type) / 17.0f);
            player->Engine().EndParameterChanges();
        }
        FXVariant& changed = chain.Slot(slot);
        const auto start = std::chrono::steady_clock::now();
        do
        {
            renderArmed();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while ((changed.IsTypeChangePending() || changed.GetActiveType() != type) &&
                 std::chrono::steady_clock::now() - start < kDeadline);
        ASSERT_EQ(changed.GetActiveType(), type) << "the change to type " << type << " did not arrive";
        for (int b = 0; b < 50; ++b)
            renderArmed();
    }
    // The worker takes back the memory of every type left.
    const auto start = std::chrono::steady_clock::now();
    const auto heldFloats = [&] {
        size_t floats = 0;
        for (uint32_t slot = 0; slot < 4; ++slot)
            floats += chain.Slot(slot).GetLineMemoryFloats();
        return floats;
    };
    while (heldFloats() != 0 && std::chrono::steady_clock::now() - start < kDeadline)
    {
        renderArmed();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(heldFloats(), 0u);
    EXPECT_GT(peak, 0.01f);
    EXPECT_EQ(testkit::rt::Allocations(), 0u);
    EXPECT_EQ(testkit::rt::BlockingCalls(), 0u) << "last: " << testkit::rt::LastBlockingCall();
}

// A preset load a rendering thread makes between two blocks (the plug-in's real-time loads): the loading flag
// up, new effect types, the flag down. Ending the load there builds no line memory; the types
// follow as soon as the worker has built it. Before, the end of the load built the memory on that thread.
TEST(EngineRealtime, APresetLoadEndedOnTheRenderingThreadBuildsNoLineMemoryThere)
{
    testkit::rt::WarmUp();
    auto player = testkit::MakeSessionPlayer(std::make_unique<Processor::Zorvek3ProcessorFactory>());
    ASSERT_TRUE(player);
    ASSERT_TRUE(enginetest::StartSequencedSession(*player, {false, enginetest::kGermanium, false}));
    ASSERT_TRUE(player->Set("FX_Enable", 1.0f));
    player->EndChanges();
    for (int b = 0; b < 1000; ++b)
        player->ProcessBlock();
    auto& processor = static_cast<Processor::Zorvek3Processor&>(player->Engine());
    Processor::FX9Container& chain = processor.GetEngine().Child<Zorvek3::kEffects>();
    ASSERT_GE(testkit::rt::WatchCode({""}), 1);
    const uint32_t loading = player->Index("PresetLoading");
    constexpr auto kTypes = kLineMemoryTypes;
    const std::array<uint32_t, 4> typeIndex = ModuleTypeIndices(*player);

    // A host that renders on a pool of threads: the last block came from another thread of the pool.
    std::thread([&] { player->ProcessBlock(); }).join();

    testkit::rt::ResetCounts();
    {
        testkit::rt::ScopedArm arm;
        player->Engine().SetParameterValue(loading, 1.0f);
        for (uint32_t slot = 0; slot < 4; ++slot)
            player->Engine().SetParameterValue(typeIndex[slot], static_cast<float>(kTypes[slot]) / 17.0f);
        player->Engine().SetParameterValue(loading, 0.0f);
        player->Engine().EndParameterChanges();
    }
    EXPECT_EQ(testkit::rt::Allocations(), 0u) << "the end of the load built memory on the rendering thread";
    const auto start = std::chrono::steady_clock::now();
    const auto arrived = [&] {
        for (uint32_t slot = 0; slot < 4; ++slot)
            if (chain.Slot(slot).IsTypeChangePending() || chain.Slot(slot).GetActiveType() != kTypes[slot])
                return false;
        return true;
    };
    while (!arrived() && std::chrono::steady_clock::now() - start < kDeadline)
    {
        {
            testkit::rt::ScopedArm arm;
            player->ProcessBlock();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(arrived()) << "the types did not follow";
    EXPECT_EQ(testkit::rt::Allocations(), 0u);
    EXPECT_EQ(testkit::rt::BlockingCalls(), 0u) << "last: " << testkit::rt::LastBlockingCall();
}

// Preset loads at a host block's start, paced as a host plays in real time at three block sizes: each load moves
// every slot on to the next of four types with line memory. The old types play on until the new ones have their
// memory (the slot never stands empty, the output never falls to a run of zero) and the new ones arrive; how long
// after the load's block start they play is printed (the engine's blocks in each host block run back to back).
TEST(EngineRealtime, APresetLoadsTypesWithLineMemoryPlayTheOldTypesUntilTheNewOnesArrive)
{
    testkit::rt::WarmUp();
    auto player = testkit::MakeSessionPlayer(std::make_unique<Processor::Zorvek3ProcessorFactory>());
    ASSERT_TRUE(player);
    ASSERT_TRUE(enginetest::StartSequencedSession(*player, {false, enginetest::kGermanium, false}));
    constexpr auto kTypes = kLineMemoryTypes;
    const std::array<uint32_t, 4> typeIndex = ModuleTypeIndices(*player);
    for (uint32_t slot = 0; slot < 4; ++slot)
    {
        const std::string prefix = "FX" + std::to_string(slot + 1) + "_";
        ASSERT_TRUE(player->Set(prefix + "ModuleType", static_cast<float>(kTypes[slot]) / 17.0f));
        ASSERT_TRUE(player->Set(prefix + "Dry_Wet", 0.4f));
    }
    ASSERT_TRUE(player->Set("FX_Enable", 1.0f));
    player->EndChanges();
    for (int b = 0; b < 1000; ++b)
        player->ProcessBlock();
    auto& processor = static_cast<Processor::Zorvek3Processor&>(player->Engine());
    Processor::FX9Container& chain = processor.GetEngine().Child<Zorvek3::kEffects>();
    ASSERT_GE(testkit::rt::WatchCode({""}), 1);
    const uint32_t loading = player->Index("PresetLoading");
    const double rate = player->Rate();
    const uint32_t engineBlock = player->BlockSize();

    constexpr int kChanges = 12;
    uint32_t shift = 0;
    testkit::rt::ResetCounts();
    for (const uint32_t hostBlock : {128u, 512u, 1024u})
    {
        const auto period = std::chrono::duration<double>(hostBlock / rate);
        std::vector<double> arrivals;
        arrivals.reserve(kChanges);
        int zeroRuns = 0;
        int emptyBlocks = 0;
        uint32_t owed = 0; // samples of the host blocks so far that no engine block has rendered yet
        for (int change = 0; change < kChanges; ++change)
        {
            ++shift;
            std::array<uint32_t, 4> next {};
            for (uint32_t slot = 0; slot < 4; ++slot)
                next[slot] = kTypes[(slot + shift) % 4];
            bool arrived = false;
            uint64_t sinceLoad = 0;
            uint64_t arrivedAt = 0;
            int zeros = 0;
            auto due = std::chrono::steady_clock::now();
            // The load's host block, then the host blocks until the types have arrived and a quarter second more.
            for (int hostBlocks = 0; hostBlocks < 20000; ++hostBlocks)
            {
                if (arrived && static_cast<double>(sinceLoad - arrivedAt) >= rate / 4)
                    break;
                {
                    testkit::rt::ScopedArm arm;
                    if (hostBlocks == 0)
                    {
                        player->Engine().SetParameterValue(loading, 1.0f);
                        for (uint32_t slot = 0; slot < 4; ++slot)
                            player->Engine().SetParameterValue(typeIndex[slot], static_cast<float>(next[slot]) / 17.0f);
                        player->Engine().SetParameterValue(loading, 0.0f);
                        player->Engine().EndParameterChanges();
                    }
                    for (owed += hostBlock; owed >= engineBlock; owed -= engineBlock)
                    {
                        const uint64_t startsAt = sinceLoad;
                        player->ProcessBlock();
                        sinceLoad += engineBlock;
                        bool all = true;
                        for (uint32_t slot = 0; slot < 4; ++slot)
                        {
                            const auto active = chain.Slot(slot).GetActiveType();
                            all &= !chain.Slot(slot).IsTypeChangePending() && active == next[slot];
                            emptyBlocks += active == FXVariant::kNone ? 1 : 0;
                        }
                        if (all && !arrived)
                        {
                            arrived = true;
                            arrivedAt = sinceLoad;
                            arrivals.push_back(1000.0 * static_cast<double>(startsAt) / rate);
                        }
                        for (float sample : player->Left())
                        {
                            zeros = sample == 0.0f ? zeros + 1 : 0;
                            zeroRuns += zeros == static_cast<int>(0.002 * rate) ? 1 : 0;
                        }
                    }
                }
                due += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
                std::this_thread::sleep_until(due);
            }
            ASSERT_TRUE(arrived) << "at blocks of " << hostBlock << ": the types of change " << change
                                 << " did not arrive";
        }
        std::sort(arrivals.begin(), arrivals.end());
        std::printf("host blocks of %u: the new types play %.1f ms (median) and %.1f ms (longest) after the "
                    "load's block start; %d runs of zero\n",
                    hostBlock, arrivals[arrivals.size() / 2], arrivals.back(), zeroRuns);
        EXPECT_EQ(zeroRuns, 0) << "at blocks of " << hostBlock;
        EXPECT_EQ(emptyBlocks, 0) << "at blocks of " << hostBlock;
    }
    EXPECT_EQ(testkit::rt::Allocations(), 0u);
    EXPECT_EQ(testkit::rt::BlockingCalls(), 0u) << "last: " << testkit::rt::LastBlockingCall();
}
} // namespace
