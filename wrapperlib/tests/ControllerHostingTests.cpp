// The controller driving its engines through the engine hosting: the audio entry, the value paths in both
// directions, engine swaps at block boundaries and fades, and the release of the engine library.
#include "ControllerTestHost.h"
#include "HostingTestRig.h"

#include "testkit/LogCapture.h"
#include "testkit/CountingAllocator.h"
#include "testkit/TempDir.h"
#include "basictools/PerfLogger.h"
#include "basictools/Resources.h"
#include "basictools/ScopeExit.h"
#include "jucevelmoralib/src/Utils/IPerformanceManager.h"
#include "jucevelmoralib/src/Utils/PerformanceRecords.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsMixer.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <filesystem>
#include <future>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#ifdef ZORVEK_PROCESSOR_LIBRARY
namespace
{
using namespace WrapperLib;
using namespace Steinberg;
using ctltest::TestController;

class RecordingListener : public IParamListener
{
public:
    void ParamChangedNotification(ParamId, const ParamValue& value, int source) override
    {
        mSources.push_back(source);
        if (value.IsFloat())
            mLast = value.GetFloat();
    }
    std::vector<int> mSources;
    float mLast = -1.0f;
};

bool LibraryMapped()
{
    const std::string name = std::filesystem::path(ZORVEK_PROCESSOR_LIBRARY).filename().string();
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(name) != std::string::npos)
            return true;
    return false;
}

class ControllerHostingTest : public ctltest::ProcessingFixture
{
protected:
    void Start(int32 maxBlock = 512) { StartProcessing(maxBlock, 44100.0, &mChanges); }

    // Renders blocks of n samples; the events and changes go with the first one. Answers the energy.
    double Render(int blocks, int32 n)
    {
        return RenderBlocks(blocks, n, [this] { mChanges.Clear(); });
    }

    // The engine's own value of the parameter, read with the slot held for the control side.
    float EngineValue(ParamId id)
    {
        const ParamDescriptor& descriptor = mController->GetParamManager().GetParamDescriptor(id);
        PlugInsManager* manager = mController->GetPlugInsManager();
        float value = -1.0f;
        manager->LockSlotForControl(true, 0);
        manager->GetSlotHandler(0)->GetParameterValue(descriptor.mEngineParamIndex, &value);
        manager->LockSlotForControl(false, 0);
        return value;
    }

    // A second engine of slot 0's processor, bound and holding the slot's values, in the prepared position.
    PlugInHandler* PrepareEngine()
    {
        PlugInsManager& manager = *mController->GetPlugInsManager();
        PlugInSlot& prepared = manager.GetPreparedEngineList()[0];
        EXPECT_TRUE(manager.PutProcessorInstanceInSlot(prepared, 0, PlugInsManager::kProductId));
        // The fixture's own parameters are unknown to the engine: the check reports them, the rest binds.
        manager.CheckSlotBinding(prepared, false, EngineSlotView {0, kProductInstrumentId}, {});
        mController->GetSlotRecord(0, false).mEngineChangePending = true;
        return prepared.mHandler.get();
    }

    // The controller that read the description makes way for a fresh one.
    void RenewController()
    {
        ASSERT_EQ(mController->terminate(), kResultOk);
        mInitialized = false;
        mController->release();
        mController = new TestController();
    }

    // Two part processors join the main one until the test ends, the second of the given library (empty: the
    // main one's). The description is read once per process, so only a controller made after sees them.
    void AddPartProcessors(const std::string& secondType)
    {
        ProcessorDescriptors* processors = ProcessorDescriptors::GetInstance();
        ASSERT_EQ(processors->Size(), 1u);
        const std::string type = processors->FindMainProcessor()->mType;
        processors->AddDescriptor(type, "PartA", false);
        processors->AddDescriptor(secondType.empty() ? type : secondType, "PartB", false);
        mPartProcessors = true;
    }

    void TearDown() override
    {
        ctltest::ProcessingFixture::TearDown();
        if (mPartProcessors)
            ProcessorDescriptors::GetInstance()->TruncateTo(1);
    }

    hostingtest::ParamChanges mChanges;
    bool mPartProcessors = false;
};

TEST_F(ControllerHostingTest, InitializeBuildsTheHostingAroundOneEngineSlot)
{
    Initialize();
    PlugInsManager* manager = mController->GetPlugInsManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(mController->GetProcessDataManager(), nullptr);
    ASSERT_NE(mController->GetPlugInsMixer(), nullptr);
    EXPECT_EQ(manager->GetSlotCount(), 1u);
    // Values meant for the engines of parts have none to go to.
    EXPECT_TRUE(mController->IsEngineSlotReady(0));
    EXPECT_FALSE(mController->IsEngineSlotReady(1));
    ASSERT_NE(manager->GetSlotHandler(0), nullptr);
    EXPECT_TRUE(manager->GetSlotHandler(0)->IsInitialized());
    EXPECT_EQ(manager->GetSlotLockValue(0), 0) << "slot 0 is released after the engine creation";
    EXPECT_TRUE(mController->GetProcessDataManager()->IsSetUp());
    EXPECT_EQ(
        mController->GetPlugInsMixer()->mLoadReportId,
        mController->GetParamManager().GetReservedInternalParamId(ReservedInternalIndex::Cpu, 0).value_or(kNoParamId));
    EXPECT_NE(mController->GetPlugInsMixer()->mLoadReportId, kNoParamId);
    // The bound parameter reached the engine with its current value.
    EXPECT_GE(
        mController->GetParamManager().GetParamDescriptor(mController->IdOf("Filter303_Resonance")).mEngineParamIndex,
        0);
    EXPECT_FLOAT_EQ(EngineValue(mController->IdOf("Filter303_Resonance")), 0.0f);
    // Left alone by loads, but the fresh engine starts from the parameter's centre, not its own 0.
    EXPECT_FLOAT_EQ(EngineValue(mController->IdOf("VST3_PitchBend")), 0.5f);
}

TEST_F(ControllerHostingTest, EachBlockFeedsThePerformanceLoggerAndTheRecorder)
{
    Velmora::PerfLogger::SetConfigurationSourceForTests(
        [](const char* name) -> const char* { return std::string(name) == "PERF_LOGGER" ? "1" : nullptr; });
    const Velmora::ScopeExit restore([] { Velmora::PerfLogger::SetConfigurationSourceForTests(nullptr); });
    Start();
    PlugInsMixer& mixer = *mController->GetPlugInsMixer();
    ASSERT_EQ(mixer.mPerformance, mController->GetPerformanceManager());
    Velmora::PerfLogger::MeasureSet* set = mixer.GetMeasureSet();
    ASSERT_NE(set, nullptr);
    // After its first swap the reporting thread sleeps for its period (two seconds): the blocks land in one half.
    const auto swapped = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (set->bufferIndex->load() == 0 && std::chrono::steady_clock::now() < swapped)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(set->bufferIndex->load(), 1) << "the reporting thread never swapped";
    Render(8, 512);

    // The logger's entry, renamed for the rate, prints the process and slot 0 columns.
    ASSERT_EQ(set->ColumnCount(), 13u);
    EXPECT_EQ(set->columns[PlugInsMixer::kProcessColumn].name, "process@44100");
    Velmora::PerfLogger::GetInstance()->SwapHalves();
    std::ostringstream report;
    ASSERT_TRUE(set->Report(report, 16, false));
    for (const char* name : {"process@44100", "slot0 ", "callback"})
        EXPECT_NE(report.str().find(name), std::string::npos) << name << " in " << report.str();
    EXPECT_EQ(report.str().find("slot1 "), std::string::npos) << "a slot that never ran prints nothing";

    // The recorder's history holds one record per block.
    auto& recorder = *mController->GetPerformanceManager();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (recorder.CopyAudioHistory(nullptr, 0) < 8 && std::chrono::steady_clock::now() < deadline)
        recorder.Poll();
    JuceVelmoraLib::Performance::AudioStatistics last;
    ASSERT_GE(recorder.CopyAudioHistory(&last, 1), 8u);
    EXPECT_EQ(last.mSampleCount, 512u);
    EXPECT_FLOAT_EQ(last.mRate, 44100.0f);
    EXPECT_GT(last.mTotalMs, 0.0f);
    EXPECT_GT(last.mMainSlotMicros, 0.0f) << "slot 0 ran";
    EXPECT_EQ(last.mSlotAMicros, 0.0f) << "no part slot";
}

TEST_F(ControllerHostingTest, NotesAndAutomationReachTheEngineInTheirBlock)
{
    Start();
    const ParamId resonance = mController->IdOf("Filter303_Resonance");
    const double quiet = Render(4, 512);
    mEvents.AddNote(true, 48, 0.9f, 100);
    EXPECT_GT(Render(20, 512), quiet * 100.0 + 1e-7);

    // A change carried by a host block is in the engine after that block, not before.
    mChanges.Add(resonance, 0, 0.75);
    EXPECT_FLOAT_EQ(EngineValue(resonance), 0.0f);
    Render(1, 512);
    EXPECT_FLOAT_EQ(EngineValue(resonance), 0.75f);

    // A block without samples still delivers the host's changes.
    mChanges.Add(resonance, 0, 0.25);
    mData.numSamples = 0;
    EXPECT_EQ(mController->process(mData), kResultOk);
    mChanges.Clear();
    EXPECT_FLOAT_EQ(EngineValue(resonance), 0.25f);
}

TEST_F(ControllerHostingTest, EngineOutputReachesTheOutputQueueAndTheGuiThroughTheDrain)
{
    Start();
    const ParamId cpu = *mController->GetParamManager().GetReservedInternalParamId(ReservedInternalIndex::Cpu, 0);
    const ParamId meter = mController->IdOf("VU_LevelLeft");
    RecordingListener listener;
    mController->GetParamManager().AddParamListener(cpu, &listener);
    mEvents.AddNote(true, 45, 1.0f, 0);
    // Over half a second of audio: the mixer's load report and the meter's read-back are due.
    Render(50, 512);
    ProcessDataManager& data = *mController->GetProcessDataManager();
    EXPECT_GT(data.GetQueues().mParamOutputQueue[0].Size(), 0u);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(cpu), 0.0f) << "not before the drain";

    data.timerCallback();
    EXPECT_EQ(data.GetQueues().mParamOutputQueue[0].Size(), 0u);
    EXPECT_GT(mController->GetParamFloatValue(cpu), 0.0f);
    ASSERT_FALSE(listener.mSources.empty());
    EXPECT_EQ(listener.mSources.back(), ParamChangeSource::Engine);
    // The meter follows the engine's own value through the read-back.
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(meter), EngineValue(meter));
    mController->GetParamManager().UnregisterController(cpu, &listener);
}

TEST_F(ControllerHostingTest, ProcessNeitherWaitsNorAllocatesWhileTheControlSideHoldsTheSlots)
{
    Start();
    Render(2, 512);
    mController->GetSlotLifecycle().LockEngineSlots(true, 0);
    mEvents.AddNote(true, 48, 0.9f, 0);
    auto audio = std::async(std::launch::async, [this] {
        testkit::ScopedAllocationCounter counter;
        const double energy = Render(10, 512);
        return std::make_pair(energy, counter.Allocations());
    });
    ASSERT_EQ(audio.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "process waited";
    const auto [held, allocations] = audio.get();
    EXPECT_EQ(held, 0.0) << "a busy slot is skipped and the block silenced";
    EXPECT_EQ(allocations, 0u);
    EXPECT_FALSE(mController->GetEngineSlots().DidEnginesRun());
    mController->GetSlotLifecycle().LockEngineSlots(false, 0);

    mEvents.AddNote(true, 48, 0.9f, 0);
    {
        testkit::ScopedAllocationCounter counter;
        EXPECT_GT(Render(20, 512), 1e-7);
        EXPECT_EQ(counter.Allocations(), 0u);
    }
    EXPECT_TRUE(mController->GetEngineSlots().DidEnginesRun());
}

TEST_F(ControllerHostingTest, FadeOutSilencesTheSlotUntilThePresetIsApplied)
{
    Start();
    mEvents.AddNote(true, 48, 1.0f, 0);
    Render(10, 512);
    std::atomic<bool> stop {false};
    std::thread audio([&] {
        while (!stop.load())
            Render(1, 256);
    });
    const auto begin = std::chrono::steady_clock::now();
    mController->GetSlotLifecycle().FadeOutSlot(0);
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(mController->GetEngineSlotState(0).mFadeState.load(), FadeState::Silent);
    EXPECT_LT(waited, std::chrono::milliseconds(150));
    stop.store(true);
    audio.join();
    EXPECT_EQ(Render(4, 512), 0.0);

    mController->GetSlotLifecycle().SetSlotPlaying(0);
    mEvents.AddNote(true, 50, 1.0f, 0);
    EXPECT_GT(Render(20, 512), 1e-7);
}

TEST_F(ControllerHostingTest, ResumeThatArrivesWhileABlockIsMixedIsKept)
{
    Start();
    mEvents.AddNote(true, 48, 1.0f, 0);
    Render(10, 512);
    std::atomic<bool> stop {false};
    std::thread audio([&] {
        while (!stop.load())
            Render(1, 256);
    });
    mController->GetSlotLifecycle().FadeOutSlot(0);
    stop.store(true);
    audio.join();
    ASSERT_EQ(mController->GetEngineSlotState(0).mFadeState.load(), FadeState::Silent);

    // The loaded preset resumes the slot while the audio thread is between the start and the end of a block,
    // as it mostly is in a render faster than real time.
    mController->GetEngineSlots().RequestFades();
    mController->GetSlotLifecycle().SetSlotPlaying(0);
    mController->GetEngineSlots().AdvanceFades(256);
    mEvents.AddNote(true, 50, 1.0f, 0);
    EXPECT_GT(Render(20, 512), 1e-7);
    EXPECT_EQ(mController->GetEngineSlotState(0).mFadeState.load(), FadeState::Playing);
}

TEST_F(ControllerHostingTest, SwapBeforeTheAudioStartsHappensAtOnce)
{
    Initialize();
    PlugInHandler* fresh = PrepareEngine();
    PlugInHandler* old = mController->GetPlugInsManager()->GetSlotHandler(0);
    const auto begin = std::chrono::steady_clock::now();
    mController->GetSlotLifecycle().RequestEngineSwap(0, kProductInstrumentId, false);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(100));
    PlugInsManager& manager = *mController->GetPlugInsManager();
    EXPECT_EQ(manager.GetSlotHandler(0), fresh);
    EXPECT_EQ(manager.GetSecondHandler(0), old);
    EXPECT_EQ(mController->GetEngineSlotState(0).mActiveTag.load(), kProductInstrumentId);
    EXPECT_EQ(mController->GetEngineSlotState(0).mSwapState.load(), SwapState::Idle);
    EXPECT_FALSE(mController->GetMessageListener()->isTimerRunning(BaseControllerMessageListener::kEngineSwapTimer));
    // An audio thread starting now leaves the fresh engine alone until the load takes the slot.
    EXPECT_TRUE(manager.IsSlotRequestedForControl(0));
    mController->GetSlotLifecycle().LockEngineSlots(true, 0);
    mController->GetSlotLifecycle().LockEngineSlots(false, 0);
    EXPECT_FALSE(manager.IsSlotRequestedForControl(0));
}

TEST_F(ControllerHostingTest, SwapThatTheAudioNeverTakesTimesOutAfterHalfASecond)
{
    Start();
    Render(1, 512);
    PlugInHandler* old = mController->GetPlugInsManager()->GetSlotHandler(0);
    PrepareEngine();
    testkit::LogCapture log("internal error\n");
    // Transition kind 0, as this product ships: the audio thread never takes a swap.
    const auto begin = std::chrono::steady_clock::now();
    mController->GetSlotLifecycle().RequestEngineSwap(0, kProductInstrumentId, false);
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(waited, std::chrono::milliseconds(490));
    EXPECT_LT(waited, std::chrono::milliseconds(1500));
    bool logged = false;
    for (const auto& line : log.Lines())
        logged = logged || line.message.find("Timeout before end of engine swap") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(mController->GetPlugInsManager()->GetSlotHandler(0), old);
    EXPECT_EQ(mController->GetEngineSlotState(0).mSwapState.load(), SwapState::Requested);

    // Deactivation leaves every slot to be collected, and completion brings them back to idle.
    ASSERT_EQ(mController->setActive(false), kResultOk);
    EXPECT_EQ(mController->GetEngineSlotState(0).mSwapState.load(), SwapState::ToCollect);
    mController->GetEngineSlots().CompleteSwaps();
    EXPECT_EQ(mController->GetEngineSlotState(0).mSwapState.load(), SwapState::Idle);
    EXPECT_FALSE(mController->GetMessageListener()->isTimerRunning(BaseControllerMessageListener::kEngineSwapTimer));
}

// Bounded: a few engine swaps in "switch at first note" mode while a host thread renders without pause.
TEST_F(ControllerHostingTest, EngineSwapsWhileProcessingKeepTheAudioThreadFree)
{
    Start();
    Render(2, 256);
    PlugInsManager& manager = *mController->GetPlugInsManager();
    manager.SetPresetTransitionKind(1);
    std::atomic<bool> stop {false};
    std::atomic<uint64_t> audioAllocations {0};
    std::atomic<int> blocks {0};
    std::thread audio([&] {
        testkit::ScopedAllocationCounter counter;
        for (int b = 0; !stop.load() && b < 200000; ++b)
        {
            if (b % 8 == 0)
                mEvents.AddNote(true, 40 + (b / 8) % 12, 0.9f, 0);
            else if (b % 8 == 4)
                mEvents.AddNote(false, 40 + (b / 8) % 12, 0.0f, 0);
            Render(1, 256);
            blocks.fetch_add(1);
        }
        audioAllocations.store(counter.Allocations());
    });

    constexpr int kSwaps = 4;
    int completed = 0;
    for (int swapIndex = 0; swapIndex < kSwaps; ++swapIndex)
    {
        PlugInHandler* fresh = PrepareEngine();
        mController->GetSlotLifecycle().RequestEngineSwap(0, kProductInstrumentId, false);
        EXPECT_NE(mController->GetEngineSlotState(0).mSwapState.load(), SwapState::Requested) << swapIndex;
        // As a load does: the slot is taken for the values and given back.
        mController->GetSlotLifecycle().LockEngineSlots(true, 0);
        mController->GetSlotLifecycle().LockEngineSlots(false, 0);
        // The first note after the swap fades the outgoing engine out; then it is collected here.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (mController->GetEngineSlotState(0).mSwapState.load() != SwapState::Idle &&
               std::chrono::steady_clock::now() < deadline)
        {
            mController->GetEngineSlots().CompleteSwaps();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (mController->GetEngineSlotState(0).mSwapState.load() == SwapState::Idle)
            ++completed;
        mController->GetSlotLifecycle().SetSlotPlaying(0);
        mController->GetSlotLifecycle().LockEngineSlots(true, 0);
        EXPECT_EQ(manager.GetSlotHandler(0), fresh) << swapIndex;
        EXPECT_EQ(manager.GetSecondHandler(0), nullptr) << swapIndex;
        mController->GetSlotLifecycle().LockEngineSlots(false, 0);
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(completed, kSwaps);
    EXPECT_GT(blocks.load(), kSwaps);
    EXPECT_EQ(audioAllocations.load(), 0u);
    // The replaced engines were kept for reuse or destroyed, never piled up.
    EXPECT_LE(manager.CountAllEngineInstances(), 3u);
}

// Three processors in the description give three engine slots; only the main one has an engine here.
// A controller the user learned reaches the engine in the block that carries it: scaled into the slot's range,
// relative, or through the audio path's own take-over, and not while MIDI learn is on or the assignments are
// suspended.
TEST_F(ControllerHostingTest, LearnedControllersReachTheEngineInTheirBlock)
{
    Start();
    auto* config = dynamic_cast<JuceVelmoraLib::MidiConfigManager*>(mController->GetMidiConfigManager());
    ASSERT_NE(config, nullptr);
    const ParamId resonance = mController->IdOf("Filter303_Resonance");
    const auto proxy = static_cast<ParamId>(
        InstrumentParamDescArray::GetInstance()->GetFirstMIDICCHelperVstIndex(kProductInstrumentId) + 2 * 130 + 7);
    ASSERT_TRUE(config->SetMIDICCAssigned(static_cast<int32_t>(resonance), 7, 2, false, false));
    // The global take-over (the slot's own code is 0) jumps at once.
    config->SetGlobalTakeOverMode(0);
    config->PublishAudioView();
    const auto send = [&](double x, Vst::ProcessModes mode = Vst::kRealtime) {
        mChanges.Add(proxy, 0, x);
        mData.processMode = mode;
        Render(1, 256);
        return EngineValue(resonance);
    };
    EXPECT_FLOAT_EQ(send(0.6), 0.6f);

    config->SetMIDICCMinMax(0.2f, 0.6f, 7, 2, false);
    config->PublishAudioView();
    EXPECT_NEAR(send(0.5), 0.4f, 1e-2f);

    // Learning: the controller is being assigned, not played.
    mController->GetMidiLearn().SetAssignMode(true);
    EXPECT_NEAR(send(1.0), 0.4f, 1e-2f);
    mController->GetMidiLearn().SetAssignMode(false);
    // Suspended: the learned assignments are held back as well.
    mController->GetMidiLearn().SetMidiAssignmentSuspended(true);
    EXPECT_NEAR(send(1.0), 0.4f, 1e-2f);
    mController->GetMidiLearn().SetMidiAssignmentSuspended(false);

    // Relative: the distance from the centre moves the value, within the range.
    config->SetMIDICCRelative(true, 7, 2, false);
    config->PublishAudioView();
    EXPECT_NEAR(send(0.503937 + 0.1), 0.44f, 1e-2f);
    // The range is stored in 127ths: the maximum 0.6 is 76/127.
    EXPECT_FLOAT_EQ(send(1.0), 76.0f / 127.0f);
    config->SetMIDICCRelative(false, 7, 2, false);

    // Pick-up: a controller far from the value waits for it; offline rendering does not wait.
    config->SetMIDICCMinMax(0.0f, 1.0f, 7, 2, false);
    config->GetCurrentMidiConfig(false).SetTakeOverMode(7, 2, 1);
    config->PublishAudioView();
    const float held = EngineValue(resonance);
    EXPECT_FLOAT_EQ(send(0.05), held);
    EXPECT_FLOAT_EQ(send(0.1), held);
    EXPECT_FLOAT_EQ(send(0.15, Vst::kOffline), 0.15f);
}

// The preset manager's initial engine value is where the engine's next blocks start: a relative controller moves
// the parameter from it, not from the value sent before.
TEST_F(ControllerHostingTest, AnInitialEngineValueIsWhereTheNextBlocksStart)
{
    Start();
    auto* presets = dynamic_cast<PresetManager*>(mController->GetPluginPresetManager());
    ASSERT_NE(presets, nullptr);
    auto* config = dynamic_cast<JuceVelmoraLib::MidiConfigManager*>(mController->GetMidiConfigManager());
    ASSERT_NE(config, nullptr);
    const ParamId resonance = mController->IdOf("Filter303_Resonance");
    const auto proxy = static_cast<ParamId>(
        InstrumentParamDescArray::GetInstance()->GetFirstMIDICCHelperVstIndex(kProductInstrumentId) + 2 * 130 + 7);
    ASSERT_TRUE(config->SetMIDICCAssigned(static_cast<int32_t>(resonance), 7, 2, false, false));
    config->SetGlobalTakeOverMode(0);
    config->PublishAudioView();
    const auto send = [&](double x) {
        mChanges.Add(proxy, 0, x);
        Render(1, 256);
        return EngineValue(resonance);
    };
    EXPECT_FLOAT_EQ(send(0.8), 0.8f);

    presets->SetInitialEngineValue(resonance, 0.3f);
    EXPECT_FLOAT_EQ(mController->GetProcessDataManager()->GetMirroredValue(resonance).value_or(-1.0f), 0.3f);
    config->SetMIDICCRelative(true, 7, 2, false);
    config->PublishAudioView();
    EXPECT_NEAR(send(0.503937 + 0.1), 0.4f, 1e-2f);
}

// The controller's preset manager embeds the MIDI configuration the controller uses at the time: the one made at
// initialize, then none once it is taken away, then the made one again.
TEST_F(ControllerHostingTest, ThePresetManagerEmbedsTheMidiConfigurationTheControllerUsesNow)
{
    Start();
    auto* presets = dynamic_cast<PresetManager*>(mController->GetPluginPresetManager());
    ASSERT_NE(presets, nullptr);
    JuceVelmoraLib::IMidiConfigManager* config = mController->GetMidiConfigManager();
    ASSERT_NE(config, nullptr);
    const std::string xml = config->ExportCurrentConfig();
    ASSERT_FALSE(xml.empty());
    EXPECT_EQ(presets->GetMidiConfigXml(), xml);

    mController->SetMidiConfigManager(nullptr);
    EXPECT_EQ(presets->GetMidiConfigXml(), "");
    EXPECT_FALSE(presets->MidiConfigHasEmbeddedMark());

    mController->SetMidiConfigManager(config);
    EXPECT_EQ(presets->GetMidiConfigXml(), xml);
}

TEST_F(ControllerHostingTest, ThreeSlotsRunTheMixerOverEverySlot)
{
    Initialize();
    RenewController();
    AddPartProcessors({});

    Start();
    PlugInsManager& manager = *mController->GetPlugInsManager();
    ASSERT_EQ(manager.GetSlotCount(), 3u);
    EXPECT_TRUE(mController->IsEngineSlotReady(2));
    EXPECT_NE(manager.GetSlotHandler(0), nullptr);
    EXPECT_EQ(manager.GetSlotHandler(1), nullptr);
    EXPECT_EQ(manager.GetSlotHandler(2), nullptr);

    // Every block runs the three slots and answers; slot 0 of three takes the parts' four channels as
    // its input, which this instrument's engine (no inputs) refuses, so the output stays silent here.
    mEvents.AddNote(true, 48, 0.9f, 0);
    Render(4, 512);
    const ParamId resonance = mController->IdOf("Filter303_Resonance");
    mChanges.Add(resonance, 0, 0.5);
    mData.numSamples = 0;
    EXPECT_EQ(mController->process(mData), kResultOk);
    mChanges.Clear();
    EXPECT_FLOAT_EQ(EngineValue(resonance), 0.5f);

    mController->GetSlotLifecycle().LockEngineSlots(true, 0);
    for (uint32_t slot = 0; slot < 3; ++slot)
        EXPECT_EQ(manager.GetSlotLockValue(slot), 2) << slot;
    EXPECT_EQ(Render(2, 512), 0.0);
    mController->GetSlotLifecycle().LockEngineSlots(false, 0);
    for (uint32_t slot = 0; slot < 3; ++slot)
        EXPECT_EQ(manager.GetSlotLockValue(slot), 0) << slot;

    ASSERT_EQ(mController->setActive(false), kResultOk);
    for (uint32_t slot = 0; slot < 3; ++slot)
        EXPECT_EQ(mController->GetEngineSlotState(slot).mSwapState.load(), SwapState::ToCollect) << slot;
    mController->GetEngineSlots().CompleteSwaps();
    for (uint32_t slot = 0; slot < 3; ++slot)
        EXPECT_EQ(mController->GetEngineSlotState(slot).mSwapState.load(), SwapState::Idle) << slot;
}

// A part slot given an instrument prepares an engine of the processor whose library path names the
// instrument; committing the load with audio stopped makes it the slot's engine. Taking the instrument away
// empties the slot's engine the same way.
TEST_F(ControllerHostingTest, APartSlotTakesTheEngineOfItsInstrumentAndGivesItBack)
{
    // The part instrument is read from this test's own file, whatever another test read before.
    ctltest::ForgetInstrumentDescription(JuceVelmoraLib::InstrumentCatalog::MultiHostId);
    Initialize();
    std::string description;
    {
        const auto [parsed, path] = mController->GetSlotLifecycle().ParseParamFile(kProductInstrumentId);
        ASSERT_TRUE(parsed);
        std::ifstream in(path);
        description.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    RenewController();

    // The part instrument is described like the product, its parameters on the processor "PartB".
    constexpr int32_t kPart = JuceVelmoraLib::InstrumentCatalog::MultiHostId;
    const std::string name = JuceVelmoraLib::InstrumentCatalog::GetResourceName(kPart);
    const std::string own = "\"Zorvek\"";
    ASSERT_NE(description.find("instance=" + own), std::string::npos);
    for (size_t at = description.find(own); at != std::string::npos; at = description.find(own, at))
        description.replace(at, own.size(), "\"PartB\"");
    testkit::TempDir dir;
    dir.Write("resources/" + name + ".xml", description);
    Velmora::Resources::GetInstance()->AddNewResourcesPath(dir.Path().string() + "/resources/");
    const std::filesystem::path library = dir.Path() / (name + ".so");
    std::filesystem::create_symlink(ZORVEK_PROCESSOR_LIBRARY, library);

    AddPartProcessors(library.string());

    Initialize();
    PlugInsManager& manager = *mController->GetPlugInsManager();
    ASSERT_EQ(manager.GetSlotCount(), 3u);
    SlotRecord& record = mController->GetSlotRecord(2, false);
    testkit::LogCapture log {"timing debug\n"};

    mController->GetSlotLifecycle().LoadProcessorDescriptors(2, kPart, false);
    EXPECT_EQ(record.mInstrumentId, kPart);
    EXPECT_FALSE(record.mVstParameters.empty());
    ASSERT_NE(manager.GetPreparedEngineList()[2].mHandler, nullptr);
    EXPECT_EQ(manager.GetPreparedEngineList()[2].mProcessorId, 2);
    EXPECT_EQ(manager.GetSlotHandler(2), nullptr) << "not before the load is committed";
    EXPECT_TRUE(record.mEngineChangePending);
    EXPECT_TRUE(log.Contains("Reload params " + name));
    EXPECT_TRUE(log.Contains("Preload engine " + name));

    mController->GetSlotLifecycle().CommitSlotLoad(2, false);
    ASSERT_NE(manager.GetSlotHandler(2), nullptr);
    EXPECT_EQ(manager.GetEngineList()[2].mProcessorId, 2);
    EXPECT_EQ(manager.GetPreparedEngineList()[2].mHandler, nullptr);
    EXPECT_FALSE(record.mEngineChangePending);

    // The same instrument again keeps the engine.
    mController->GetSlotLifecycle().LoadProcessorDescriptors(2, kPart, false);
    EXPECT_FALSE(record.mEngineChangePending);

    mController->GetSlotLifecycle().LoadProcessorDescriptors(2, 0, false);
    EXPECT_EQ(record.mInstrumentId, 0);
    EXPECT_TRUE(record.mVstParameters.empty());
    EXPECT_TRUE(record.mEngineChangePending);
    mController->GetSlotLifecycle().CommitSlotLoad(2, false);
    EXPECT_EQ(manager.GetSlotHandler(2), nullptr);
    EXPECT_NE(manager.GetSlotHandler(0), nullptr) << "the product's own slot is left alone";
}

// What the engines read of the controller goes with them at terminate and comes back with the next start.
TEST_F(ControllerHostingTest, AStartAfterTerminateHostsTheEngineAgain)
{
    Start();
    Render(4, 512);
    ASSERT_EQ(mController->setActive(false), kResultOk);
    ASSERT_EQ(mController->terminate(), kResultOk);
    mInitialized = false;

    Start();
    const ParamId resonance = mController->IdOf("Filter303_Resonance");
    const double quiet = Render(4, 512);
    mEvents.AddNote(true, 48, 0.9f, 100);
    EXPECT_GT(Render(20, 512), quiet * 100.0 + 1e-7);
    mChanges.Add(resonance, 0, 0.75);
    Render(1, 512);
    EXPECT_FLOAT_EQ(EngineValue(resonance), 0.75f);
}

TEST_F(ControllerHostingTest, TerminateReleasesTheEngineLibrary)
{
    Start();
    Render(4, 512);
    EXPECT_TRUE(LibraryMapped());
    ASSERT_EQ(mController->setActive(false), kResultOk);
    ASSERT_EQ(mController->terminate(), kResultOk);
    mInitialized = false;
    EXPECT_EQ(mController->GetPlugInsManager(), nullptr);
    EXPECT_EQ(mController->GetPlugInsMixer(), nullptr);
    EXPECT_EQ(mController->GetProcessDataManager(), nullptr);
    EXPECT_FALSE(LibraryMapped());
    // A block after terminate leaves the buffers to the clipper alone.
    mOut[0][0] = 10.0f;
    mData.numSamples = 512;
    EXPECT_EQ(mController->process(mData), kResultOk);
    EXPECT_FLOAT_EQ(mOut[0][0], 3.9810717f);
}
} // namespace
#endif
