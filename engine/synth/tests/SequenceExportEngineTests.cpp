#include "engine/synth/tests/EngineTestSupport.h"

#include "engine/core/SequenceExport.h"
#include "testkit/CountingAllocator.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace enginetest;
using Processor::Sequencer303;
using Core = Processor::Sequencer303::Core;

constexpr uint32_t kExportSequence = 4935;
constexpr uint32_t kExportedSequenceData = 4936;
constexpr uint32_t kSeed = 0x2468ACE1u;
constexpr uint32_t kSteps = 16;
constexpr uint32_t kSlidStep = 5;
constexpr uint32_t kRestStep = 10;

Processor::Zorvek3& EngineOf(Processor::IProcessor_V9& processor)
{
    return static_cast<Processor::Zorvek3Processor&>(processor).GetEngine();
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

// Data records of id 4936 handed out by one call.
std::vector<Packet> TakeExports(Processor::IProcessor_V9& processor)
{
    std::vector<Packet> packets;
    const Processor::DataParameterChange* list = nullptr;
    int32_t count = 0;
    processor.GetOutputParameterData(&list, &count);
    for (int32_t i = 0; i < count; ++i)
    {
        if (list[i].mId != static_cast<int32_t>(kExportedSequenceData))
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
bool RenderUntilExported(Processor::IProcessor_V9& processor, Block& block,
                         std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (EngineOf(processor).IsExportRunning())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        processor.Process(&block.mData);
        processor.ClearInputEvents();
    }
    return true;
}

void RenderBlocks(Processor::IProcessor_V9& processor, Block& block, int blocks)
{
    for (int i = 0; i < blocks; ++i)
    {
        processor.Process(&block.mData);
        processor.ClearInputEvents();
    }
}

bool IsFiller(const dsp::MIDIEvent& e)
{
    return e.mSampleOffset == 0 && e.mStatus == 0xB0 && e.mData1 == 102 && e.mData2 == 0;
}

// Request, automation, a note-off and a repeated request during the export: one packet whose bytes stay
// valid after a worker pass, the automation applied after the export, the key released.
TEST(SequenceExportEngine, PublishesOnceKeepsBytesAndAppliesWhatCameMeanwhile)
{
    auto processor = MakePlayingProcessor();
    ASSERT_TRUE(processor);
    Processor::Zorvek3& engine = EngineOf(*processor);
    SetUpPattern(engine);
    Block block(processor->GetInfo()->mBufferSize);
    Send(*processor, 0x90, 60, 100);
    RenderBlocks(*processor, block, 4);
    ASSERT_EQ(engine.CountHeldKeys(), 1u);

    std::vector<Packet> packets;
    uint64_t allocations = 0;
    {
        testkit::ScopedAllocationCounter counter;
        processor->SetParameterValue(kExportSequence, 1.0f);
        RenderBlocks(*processor, block, 1);
        ASSERT_TRUE(engine.IsExportRunning());
        // Meanwhile: sequencer and generator automation, a note-off, the request again.
        processor->SetParameterValue(kSequencerOnOff, 1.0f);
        processor->SetParameterValue(kSequencerBase + Sequencer303::kGateLength, 0.25f);
        processor->SetParameterValue(dsp::IGenerator::kRateUnSynced, 0.75f);
        Send(*processor, 0x80, 60, 0);
        RenderBlocks(*processor, block, 1);
        processor->SetParameterValue(kExportSequence, 0.0f);
        processor->SetParameterValue(kExportSequence, 1.0f);
        ASSERT_TRUE(RenderUntilExported(*processor, block));
        allocations = counter.Allocations() + counter.Deallocations();
    }
    EXPECT_EQ(allocations, 0u) << "the rendering thread allocated or freed during the export";

    // Two worker passes before the plug-in takes the record.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    packets = TakeExports(*processor);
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
    RenderBlocks(*processor, block, 4);
    EXPECT_EQ(engine.CountHeldKeys(), 0u);
    float value = 0.0f;
    processor->GetParameterValue(kSequencerOnOff, &value);
    EXPECT_EQ(value, 1.0f);
    processor->GetParameterValue(kSequencerBase + Sequencer303::kGateLength, &value);
    EXPECT_FLOAT_EQ(value, 0.25f);
    processor->GetParameterValue(dsp::IGenerator::kRateUnSynced, &value);
    EXPECT_FLOAT_EQ(value, 0.75f);
    EXPECT_FALSE(engine.IsExportRunning());
    EXPECT_TRUE(TakeExports(*processor).empty()) << "the repeated request started no second export";

    // Once handed out the list is freed by the worker.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (engine.GetResourceManager().GetResourceCount() != 0 && std::chrono::steady_clock::now() < deadline)
    {
        RenderBlocks(*processor, block, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(engine.GetResourceManager().GetResourceCount(), 0u);
}

// A stopped host clock at tempo 0 with a synced step rate still ends the export.
TEST(SequenceExportEngine, TempoZeroSyncedExportFinishes)
{
    auto processor = MakePlayingProcessor();
    ASSERT_TRUE(processor);
    Processor::Zorvek3& engine = EngineOf(*processor);
    SetUpPattern(engine, 1.0f);
    Block block(processor->GetInfo()->mBufferSize);
    block.mData.mTempo = 0.0f;
    RenderBlocks(*processor, block, 2);
    processor->SetParameterValue(kExportSequence, 1.0f);
    RenderBlocks(*processor, block, 1);
    ASSERT_TRUE(engine.IsExportRunning());
    ASSERT_TRUE(RenderUntilExported(*processor, block));
    const auto packets = TakeExports(*processor);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].mSize, dsp::kExportListBytes);
}

// The worker lives with the engine, is named, and Terminate joins it even in the middle of an export
// that would otherwise run for minutes (256 whole-note steps at 1 bpm).
TEST(SequenceExportEngine, WorkerStartsNamedAndTerminateEndsARunningExport)
{
    const int before = CountWorkerThreads();
    auto processor = MakePlayingProcessor();
    ASSERT_TRUE(processor);
    EXPECT_EQ(CountWorkerThreads(), before + 1);
    Processor::Zorvek3& engine = EngineOf(*processor);
    SetUpPattern(engine);
    Sequencer303& sequencer = engine.Sequencer();
    sequencer.SetParameterPlain(Sequencer303::kRateSynced, 0.0f);
    sequencer.SetParameter(Sequencer303::kPolyMetryOn, 1.0f);
    sequencer.GetCore().SetParameterPlain(Core::kRealign, 16.0f);
    Block block(processor->GetInfo()->mBufferSize);
    block.mData.mTempo = 1.0f;
    RenderBlocks(*processor, block, 2);
    processor->SetParameterValue(kExportSequence, 1.0f);
    RenderBlocks(*processor, block, 1);
    ASSERT_TRUE(engine.IsExportRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));

    EXPECT_TRUE(processor->Terminate());
    EXPECT_EQ(CountWorkerThreads(), before);
    // The cut-short export still completes on the rendering side.
    RenderBlocks(*processor, block, 1);
    EXPECT_FALSE(engine.IsExportRunning());
    EXPECT_EQ(TakeExports(*processor).size(), 1u);
    processor.reset();
    EXPECT_EQ(CountWorkerThreads(), before);
}

// A long export (256 whole-note steps at 1 bpm) that the host reads and sets up again meanwhile.
void StartLongExport(Processor::IProcessor_V9& processor, Block& block)
{
    Processor::Zorvek3& engine = EngineOf(processor);
    SetUpPattern(engine);
    Sequencer303& sequencer = engine.Sequencer();
    sequencer.SetParameterPlain(Sequencer303::kRateSynced, 0.0f);
    sequencer.SetParameter(Sequencer303::kPolyMetryOn, 1.0f);
    sequencer.GetCore().SetParameterPlain(Core::kRealign, 16.0f);
    block.mData.mTempo = 1.0f;
    RenderBlocks(processor, block, 2);
    processor.SetParameterValue(kExportSequence, 1.0f);
    RenderBlocks(processor, block, 1);
}

TEST(SequenceExportEngine, ReadingValuesAndSettingUpDuringAnExportAreSafe)
{
    auto processor = MakePlayingProcessor();
    ASSERT_TRUE(processor);
    Processor::Zorvek3& engine = EngineOf(*processor);
    Block block(processor->GetInfo()->mBufferSize);
    const uint32_t count = processor->GetInfo()->mParameterNumber;
    StartLongExport(*processor, block);
    ASSERT_TRUE(engine.IsExportRunning());
    // What the host saw when the export started.
    std::vector<float> before(count, -1.0f);
    for (uint32_t i = 0; i < count; ++i)
        processor->GetParameterValue(i, &before[i]);

    // The worker plays the sequencer and the generators meanwhile; the host reads every value, and
    // releases the export button.
    processor->SetParameterValue(kSequencerBase + Sequencer303::kGateLength, 0.125f);
    processor->SetParameterValue(kExportSequence, 0.0f);
    for (int pass = 0; pass < 20; ++pass)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            float value = -1.0f;
            processor->GetParameterValue(i, &value);
            if (i == kSequencerBase + Sequencer303::kGateLength)
            {
                EXPECT_EQ(value, 0.125f);
            }
            else if (i < 4862)
            {
                EXPECT_EQ(value, before[i]) << i;
            }
        }
        RenderBlocks(*processor, block, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(engine.IsExportRunning());

    // A new rate while it runs: the export is cut short and completed, then the engine is prepared.
    const float rate = 48000.0f;
    ASSERT_TRUE(processor->SetUpProcessing(&rate));
    EXPECT_FALSE(engine.IsExportRunning());
    EXPECT_EQ(processor->GetInfo()->mBufferSize, 48u);
    EXPECT_EQ(TakeExports(*processor).size(), 1u);
    float gate = 0.0f;
    processor->GetParameterValue(kSequencerBase + Sequencer303::kGateLength, &gate);
    EXPECT_EQ(gate, 0.125f) << "the value set during the export was applied";

    // The engine plays, and exports again, at the new rate.
    Block block48(48);
    block48.mData.mSampleRate = rate;
    processor->SetParameterValue(kSequencerOnOff, 0.0f);
    Send(*processor, 0x90, 45, 100);
    RenderBlocks(*processor, block48, 200);
    EXPECT_GT(testkit::Rms(block48.mLeft), 1e-4);
    SetUpPattern(engine);
    processor->SetParameterValue(kExportSequence, 1.0f);
    RenderBlocks(*processor, block48, 1);
    ASSERT_TRUE(engine.IsExportRunning());
    ASSERT_TRUE(RenderUntilExported(*processor, block48));
    const auto packets = TakeExports(*processor);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].mSize, dsp::kExportListBytes);
}

// The same seed gives the same generated pattern; another seed another one.
TEST(SequenceExportEngine, TheSeedMakesGeneratedPatternsReproducible)
{
    const auto generate = [](uint32_t seed) {
        auto processor = MakePlayingProcessor();
        std::vector<float> pattern;
        if (!processor)
            return pattern;
        EngineOf(*processor).SetRandomSeed(seed);
        Block block(processor->GetInfo()->mBufferSize);
        RenderBlocks(*processor, block, 2);
        processor->SetParameterValue(kSequencerBase + Core::kGenerate, 1.0f);
        RenderBlocks(*processor, block, 2);
        for (uint32_t k = 0; k < 16; ++k)
            for (uint32_t family : {Core::kPitch1, Core::kOctave1, Core::kVelocity1, Core::kSlide1, Core::kState1})
            {
                float value = 0.0f;
                processor->GetParameterValue(kSequencerBase + family + k, &value);
                pattern.push_back(value);
            }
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
        auto processor = MakePlayingProcessor();
        ASSERT_TRUE(processor);
        EXPECT_EQ(CountWorkerThreads(), before + 1);
    }
    EXPECT_EQ(CountWorkerThreads(), before);
}
} // namespace
