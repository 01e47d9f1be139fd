#include "engine/core/SequenceExport.h"
#include "engine/synth/Zorvek3ProcessorFactory.h"
#include "testkit/CountingAllocator.h"
#include "testkit/EnginePlayer.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using Processor::Sequencer303;
using testkit::EnginePlayer;
using Core = Processor::Sequencer303::Core;

constexpr uint32_t kSeed = 0x2468ACE1u;
constexpr uint32_t kSteps = 16;
constexpr uint32_t kSlidStep = 5;
constexpr uint32_t kRestStep = 10;

std::unique_ptr<EnginePlayer> Play()
{
    return testkit::MakeSessionPlayer(std::make_unique<Processor::Zorvek3ProcessorFactory>());
}

Processor::Zorvek3& EngineOf(EnginePlayer& player)
{
    return static_cast<Processor::Zorvek3Processor&>(player.Engine()).GetEngine();
}

// Threads of this process named "Resource worker".
int CountWorkerThreads()
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr)
        return -1;
    while (const dirent* entry = readdir(tasks))
    {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline(comm, name);
        count += name == "Resource worker" ? 1 : 0;
    }
    closedir(tasks);
    return count;
}

// A joined thread's entry can stay in /proc for a moment after the join, and a new one names itself after it
// starts: the count is read until it is the expected one or 10 s have passed.
int WorkerThreadsSettledAt(int expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int count = CountWorkerThreads();
    while (count != expected && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = CountWorkerThreads();
    }
    return count;
}

// Sixteen sixteenth-note steps at a fixed seed: every step on except one rest, one slid step.
void SetUpPattern(Processor::Zorvek3& engine, float rateControlType = 1.0f)
{
    Sequencer303& sequencer = engine.Sequencer();
    Core& core = sequencer.GetCore();
    engine.SetRandomSeed(kSeed);
    sequencer.SetParameterPlain(Sequencer303::kSeqLength, static_cast<float>(kSteps));
    sequencer.SetParameterPlain(Sequencer303::kRateControlType, rateControlType);
    sequencer.SetParameterPlain(Sequencer303::kRateSynced, 4.0f);
    for (uint32_t k = 0; k < Core::kStepCount; ++k)
    {
        core.SetParameter(Core::kState1 + k, k < kSteps && k != kRestStep ? 1.0f : 0.0f);
        core.SetParameter(Core::kSlide1 + k, k == kSlidStep ? 1.0f : 0.0f);
    }
}

struct Packet
{
    uint64_t mSize = 0;
    std::vector<dsp::MIDIEvent> mEvents;
};

// Data records of "ExportedSequenceData" handed out by one call.
std::vector<Packet> TakeExports(EnginePlayer& player)
{
    std::vector<Packet> packets;
    const Processor::DataParameterChange* list = nullptr;
    int32_t count = 0;
    const uint32_t exported = player.Index("ExportedSequenceData");
    player.Engine().GetOutputParameterData(&list, &count);
    for (int32_t i = 0; i < count; ++i)
    {
        if (list[i].mId != static_cast<int32_t>(exported))
            continue;
        Packet packet;
        packet.mSize = list[i].mSize;
        packet.mEvents.resize(list[i].mSize / sizeof(dsp::MIDIEvent));
        std::memcpy(packet.mEvents.data(), list[i].mData, packet.mEvents.size() * sizeof(dsp::MIDIEvent));
        packets.push_back(std::move(packet));
    }
    return packets;
}

// Renders blocks until the engine has finished its export; false after `limit`.
// Holds the engine's worker in a task of its own until released: an export posted meanwhile waits behind it, so
// it still runs at the next blocks however soon the worker would have finished it.
class WorkerHold
{
public:
    explicit WorkerHold(Processor::Zorvek3& engine)
    {
        auto released = mReleased;
        mPosted = engine.GetResourceManager().PostToWorker(dsp::EngineResourceManager::Task([released](bool discard) {
            while (!discard && !released->load(std::memory_order_acquire))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }));
    }
    ~WorkerHold() { Release(); }
    WorkerHold(const WorkerHold&) = delete;
    WorkerHold& operator=(const WorkerHold&) = delete;
    void Release() { mReleased->store(true, std::memory_order_release); }
    bool Posted() const { return mPosted; }

private:
    std::shared_ptr<std::atomic<bool>> mReleased = std::make_shared<std::atomic<bool>>(false);
    bool mPosted = false;
};

bool RenderUntilExported(EnginePlayer& player, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (EngineOf(player).IsExportRunning())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        player.ProcessBlock();
    }
    return true;
}

void RenderBlocks(EnginePlayer& player, int blocks)
{
    for (int i = 0; i < blocks; ++i)
        player.ProcessBlock();
}

bool IsFiller(const dsp::MIDIEvent& e)
{
    return e.mSampleOffset == 0 && e.mStatus == 0xB0 && e.mData1 == 102 && e.mData2 == 0;
}

// Request, automation, a note-off and a repeated request during the export: one packet whose bytes stay
// valid after a worker pass, the automation applied after the export, the key released.
TEST(SequenceExportEngine, PublishesOnceKeepsBytesAndAppliesWhatCameMeanwhile)
{
    auto player = Play();
    ASSERT_TRUE(player);
    Processor::Zorvek3& engine = EngineOf(*player);
    SetUpPattern(engine);
    player->NoteOn(60, 100);
    RenderBlocks(*player, 4);
    ASSERT_EQ(engine.CountHeldKeys(), 1u);

    std::vector<Packet> packets;
    uint64_t allocations = 0;
    WorkerHold hold(engine);
    ASSERT_TRUE(hold.Posted());
    {
        testkit::ScopedAllocationCounter counter;
        player->Set("ExportSequence", 1.0f);
        RenderBlocks(*player, 1);
        ASSERT_TRUE(engine.IsExportRunning());
        // Meanwhile: sequencer and generator automation, a note-off, the request again.
        player->Set("Sequencer_OnOff", 1.0f);
        player->Set("Sequencer_GateLength", 0.25f);
        player->Set("Function1_RateUnSynced", 0.75f);
        player->NoteOff(60);
        RenderBlocks(*player, 1);
        player->Set("ExportSequence", 0.0f);
        player->Set("ExportSequence", 1.0f);
        RenderBlocks(*player, 1);
        hold.Release();
        ASSERT_TRUE(RenderUntilExported(*player));
        allocations = counter.Allocations() + counter.Deallocations();
    }
    EXPECT_EQ(allocations, 0u) << "the rendering thread allocated or freed during the export";

    // Two worker passes before the plug-in takes the record.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    packets = TakeExports(*player);
    ASSERT_EQ(packets.size(), 1u);
    ASSERT_EQ(packets[0].mSize, dsp::kExportListBytes);
    const std::vector<dsp::MIDIEvent>& list = packets[0].mEvents;
    ASSERT_EQ(list.size(), dsp::kExportEventCount);

    // Notes on every active step except the one tied into by the slide; times in 960 ticks per quarter.
    std::vector<int32_t> onTimes;
    size_t used = 0;
    while (used < list.size() && !IsFiller(list[used]))
        ++used;
    for (size_t i = used; i < list.size(); ++i)
        EXPECT_TRUE(IsFiller(list[i])) << i;
    for (size_t i = 0; i < used; ++i)
        if ((list[i].mStatus & 0xF0) == 0x90)
            onTimes.push_back(list[i].mSampleOffset);
    std::vector<uint32_t> expectedSteps;
    for (uint32_t k = 0; k < kSteps; ++k)
        if (k != kRestStep && k != kSlidStep + 1)
            expectedSteps.push_back(k);
    ASSERT_EQ(onTimes.size(), expectedSteps.size());
    for (size_t i = 0; i < onTimes.size(); ++i)
    {
        const int32_t start = 240 * static_cast<int32_t>(expectedSteps[i]);
        EXPECT_GE(onTimes[i], start);
        EXPECT_LE(onTimes[i], start + 3) << "one pass is under 2 ticks";
    }
    // Note-ons and note-offs alternate; the slid note ends 10 ticks after the pass that ended it,
    // so past the start of the step it tied into.
    ASSERT_EQ(used, 2 * onTimes.size());
    for (size_t i = 0; i < used; i += 2)
    {
        EXPECT_EQ(list[i].mStatus, 0x91);
        EXPECT_EQ(list[i + 1].mStatus, 0x81);
        EXPECT_EQ(list[i + 1].mData1, list[i].mData1);
    }
    const size_t slidOff = 2 * kSlidStep + 1;
    EXPECT_GE(list[slidOff].mSampleOffset, 240 * static_cast<int32_t>(kSlidStep + 1) + dsp::kExportTieTicks);

    // After the export: the voice is released, the automation applied (not overwritten by the restore).
    RenderBlocks(*player, 4);
    EXPECT_EQ(engine.CountHeldKeys(), 0u);
    EXPECT_EQ(player->Get("Sequencer_OnOff"), 1.0f);
    EXPECT_FLOAT_EQ(player->Get("Sequencer_GateLength"), 0.25f);
    EXPECT_FLOAT_EQ(player->Get("Function1_RateUnSynced"), 0.75f);
    EXPECT_FALSE(engine.IsExportRunning());
    EXPECT_TRUE(TakeExports(*player).empty()) << "the repeated request started no second export";

    // Once handed out the list is freed by the worker.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (engine.GetResourceManager().GetResourceCount() != 0 && std::chrono::steady_clock::now() < deadline)
    {
        RenderBlocks(*player, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(engine.GetResourceManager().GetResourceCount(), 0u);
}

// A stopped host clock at tempo 0 with a synced step rate still ends the export.
TEST(SequenceExportEngine, TempoZeroSyncedExportFinishes)
{
    auto player = Play();
    ASSERT_TRUE(player);
    Processor::Zorvek3& engine = EngineOf(*player);
    SetUpPattern(engine, 1.0f);
    player->SetTempo(0.0f);
    RenderBlocks(*player, 2);
    WorkerHold hold(engine);
    ASSERT_TRUE(hold.Posted());
    player->Set("ExportSequence", 1.0f);
    RenderBlocks(*player, 1);
    ASSERT_TRUE(engine.IsExportRunning());
    hold.Release();
    ASSERT_TRUE(RenderUntilExported(*player));
    const auto packets = TakeExports(*player);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].mSize, dsp::kExportListBytes);
}

// An export that completes while a preset loads publishes nothing, and the engine runs its blocks again.
TEST(SequenceExportEngine, CompletionDuringAPresetLoadPublishesNothing)
{
    auto player = Play();
    ASSERT_TRUE(player);
    Processor::Zorvek3& engine = EngineOf(*player);
    SetUpPattern(engine);
    RenderBlocks(*player, 2);
    WorkerHold hold(engine);
    ASSERT_TRUE(hold.Posted());
    player->Set("PresetLoading", 1.0f);
    player->Set("ExportSequence", 1.0f);
    RenderBlocks(*player, 1);
    ASSERT_TRUE(engine.IsExportRunning());
    hold.Release();
    ASSERT_TRUE(RenderUntilExported(*player));
    EXPECT_TRUE(TakeExports(*player).empty());

    player->Set("PresetLoading", 0.0f);
    player->Set("ExportSequence", 0.0f);
    player->NoteOn(48, 100);
    const std::vector<float> sound = player->Render(4410);
    EXPECT_FALSE(engine.IsExportRunning());
    EXPECT_GT(testkit::Peak(sound), 0.01f) << "the engine sounds again after the export";
    EXPECT_TRUE(TakeExports(*player).empty());
}

// The worker lives with the engine, is named, and Terminate joins it even in the middle of an export
// that would otherwise run for minutes (256 whole-note steps at 1 bpm).
TEST(SequenceExportEngine, WorkerStartsNamedAndTerminateEndsARunningExport)
{
    const int before = CountWorkerThreads();
    auto player = Play();
    ASSERT_TRUE(player);
    EXPECT_EQ(WorkerThreadsSettledAt(before + 1), before + 1);
    Processor::Zorvek3& engine = EngineOf(*player);
    SetUpPattern(engine);
    Sequencer303& sequencer = engine.Sequencer();
    sequencer.SetParameterPlain(Sequencer303::kRateSynced, 0.0f);
    sequencer.SetParameter(Sequencer303::kPolyMetryOn, 1.0f);
    sequencer.GetCore().SetParameterPlain(Core::kRealign, 16.0f);
    player->SetTempo(1.0f);
    RenderBlocks(*player, 2);
    player->Set("ExportSequence", 1.0f);
    RenderBlocks(*player, 1);
    ASSERT_TRUE(engine.IsExportRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));

    EXPECT_TRUE(player->Engine().Terminate());
    player->TerminateOnDestruction(false); // once is what a host does
    EXPECT_EQ(WorkerThreadsSettledAt(before), before);
    // The cut-short export still completes on the rendering side.
    RenderBlocks(*player, 1);
    EXPECT_FALSE(engine.IsExportRunning());
    EXPECT_EQ(TakeExports(*player).size(), 1u);
    player.reset();
    EXPECT_EQ(WorkerThreadsSettledAt(before), before);
}

// A long export (256 whole-note steps at 1 bpm) that the host reads and sets up again meanwhile.
void StartLongExport(EnginePlayer& player)
{
    Processor::Zorvek3& engine = EngineOf(player);
    SetUpPattern(engine);
    Sequencer303& sequencer = engine.Sequencer();
    sequencer.SetParameterPlain(Sequencer303::kRateSynced, 0.0f);
    sequencer.SetParameter(Sequencer303::kPolyMetryOn, 1.0f);
    sequencer.GetCore().SetParameterPlain(Core::kRealign, 16.0f);
    player.SetTempo(1.0f);
    RenderBlocks(player, 2);
    player.Set("ExportSequence", 1.0f);
    RenderBlocks(player, 1);
}

TEST(SequenceExportEngine, ReadingValuesAndSettingUpDuringAnExportAreSafe)
{
    auto player = Play();
    ASSERT_TRUE(player);
    Processor::Zorvek3& engine = EngineOf(*player);
    Processor::IProcessor_V9* processor = &player->Engine();
    const uint32_t count = player->ParameterCount();
    const uint32_t gateLength = player->Index("Sequencer_GateLength");
    StartLongExport(*player);
    ASSERT_TRUE(engine.IsExportRunning());
    // What the host saw when the export started.
    std::vector<float> before(count, -1.0f);
    for (uint32_t i = 0; i < count; ++i)
        processor->GetParameterValue(i, &before[i]);

    // The worker plays the sequencer and the generators meanwhile; the host reads every value, and
    // releases the export button.
    player->Set("Sequencer_GateLength", 0.125f);
    player->Set("ExportSequence", 0.0f);
    for (int pass = 0; pass < 20; ++pass)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            float value = -1.0f;
            processor->GetParameterValue(i, &value);
            if (i == gateLength)
            {
                EXPECT_EQ(value, 0.125f);
            }
            else if (i < Processor::Zorvek3::kOwnParameterBase)
            {
                EXPECT_EQ(value, before[i]) << i;
            }
        }
        RenderBlocks(*player, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(engine.IsExportRunning());

    // A new rate while it runs: the export is cut short and completed, then the engine is prepared.
    const float rate = 48000.0f;
    ASSERT_TRUE(player->Prepare(rate));
    EXPECT_FALSE(engine.IsExportRunning());
    EXPECT_EQ(processor->GetInfo()->mBufferSize, 48u);
    EXPECT_EQ(TakeExports(*player).size(), 1u);
    EXPECT_EQ(player->Get(gateLength), 0.125f) << "the value set during the export was applied";

    // The engine plays, and exports again, at the new rate.
    player->SetTempo(120.0f);
    player->Set("Sequencer_OnOff", 0.0f);
    player->NoteOn(45, 100);
    RenderBlocks(*player, 200);
    EXPECT_GT(testkit::Rms(player->Left()), 1e-4);
    SetUpPattern(engine);
    WorkerHold hold(engine);
    ASSERT_TRUE(hold.Posted());
    player->Set("ExportSequence", 1.0f);
    RenderBlocks(*player, 1);
    ASSERT_TRUE(engine.IsExportRunning());
    hold.Release();
    ASSERT_TRUE(RenderUntilExported(*player));
    const auto packets = TakeExports(*player);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].mSize, dsp::kExportListBytes);
}

// The same seed gives the same generated pattern; another seed another one.
TEST(SequenceExportEngine, TheSeedMakesGeneratedPatternsReproducible)
{
    const auto generate = [](uint32_t seed) {
        auto player = Play();
        std::vector<float> pattern;
        if (!player)
            return pattern;
        EngineOf(*player).SetRandomSeed(seed);
        RenderBlocks(*player, 2);
        player->Set("Sequencer_ArpSeq_Generate", 1.0f);
        RenderBlocks(*player, 2);
        for (int k = 1; k <= 16; ++k)
            for (const char* lane : {"Pitch", "Octave", "Velocity", "Slide", "State"})
                pattern.push_back(player->Get("Sequencer_ArpSeq_" + std::string(lane) + std::to_string(k)));
        return pattern;
    };
    const std::vector<float> a = generate(12345u);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, generate(12345u));
    EXPECT_NE(a, generate(54321u));
}

// Without Terminate the engine's destruction joins the worker.
TEST(SequenceExportEngine, DestructionJoinsTheWorker)
{
    const int before = CountWorkerThreads();
    {
        auto player = Play();
        ASSERT_TRUE(player);
        player->TerminateOnDestruction(false);
        EXPECT_EQ(WorkerThreadsSettledAt(before + 1), before + 1);
    }
    EXPECT_EQ(WorkerThreadsSettledAt(before), before);
}
} // namespace
