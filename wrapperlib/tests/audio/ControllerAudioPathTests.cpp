// The audio path on its own: the engine hosting over the built engine and fake peers, the real engine slots,
// MIDI mapping and parameter manager, fakes for the programs' face and for what the drain hands back, and no
// controller.
#include "testkit/ControllerCoreStub.h"
#include "testkit/ControllerProgramsStub.h"
#include "testkit/LogCapture.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/VST3/ControllerAudioPath.h"
#include "wrapperlib/src/VST3/ControllerEngineHosting.h"
#include "wrapperlib/src/VST3/ControllerEngineSlots.h"
#include "wrapperlib/src/VST3/ControllerMidiMapping.h"
#include "wrapperlib/src/VST3/ControllerParamManager.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/UndoRecorder.h"
#include "wrapperlib/tests/HostingTestRig.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <array>
#include <optional>
#include <atomic>
#include <tuple>
#include <vector>

using namespace WrapperLib;

namespace
{
constexpr int64_t kFirstProgramId = 1000;
constexpr int32_t kBlock = 256;

struct Programs : paramtest::ControllerProgramsStub
{
    int64_t FirstProgramParamId() const override { return kFirstProgramId; }
    int32_t TakeOfferedProgram() override { return offered.exchange(-1); }
    void NoteEngineSwitch(int32_t) override {}
    void NoteUntoldProgram(int32_t channel, int32_t program) override { untold.store(channel * 128 + program); }
    uint32_t ProgramsForgotten() const override { return forgotten.load(); }
    ForgottenPrograms ProgramsWhenForgotten() const override
    {
        return {takenWhenForgotten.load(), shownWhenForgotten.load()};
    }
    std::atomic<int32_t> offered {-1};
    std::atomic<uint32_t> forgotten {0};
    std::atomic<int32_t> takenWhenForgotten {-1};
    std::atomic<int32_t> shownWhenForgotten {0};
    std::atomic<int32_t> untold {-1};
};

// What the drain hands back of the engine's program changes, in order.
struct Drained : IEngineFeedback
{
    using Change = std::tuple<int32_t, int32_t, bool>;
    bool ReadsBackSlotGuiValues(uint32_t) const override { return false; }
    void ApplyEngineProgramChange(int32_t channel, int32_t program, bool taken) override
    {
        changes.emplace_back(channel, program, taken);
    }
    void ApplyEngineOutputs() override {}
    std::vector<Change> changes;
};

Steinberg::Vst::Event ProgramChange(int32_t offset, int16_t channel, int8_t program)
{
    Steinberg::Vst::Event e {};
    e.type = Steinberg::Vst::Event::kLegacyMIDICCOutEvent;
    e.sampleOffset = offset;
    e.midiCCOut.controlNumber = Steinberg::Vst::kCtrlProgramChange;
    e.midiCCOut.channel = static_cast<int8_t>(channel);
    e.midiCCOut.value = program;
    return e;
}

class AudioPath : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProcessorDescriptors::GetInstance()->TruncateTo(0);
        ProcessorDescriptors::GetInstance()->AddDescriptor("engine", "Zorvek", true);
        ASSERT_TRUE(hosting.Start({}, [](PlugInHandler&) {}));
        hosting.SetUpProcessing(48000.0f, std::nullopt);
        hosting.Mixer().SetActive(true);
        engines.SetEngines(&hosting.PlugIns(), &hosting.ProcessData());
        audio.SetHosting(&hosting);
        audio.Prepare(kBlock, 64);
        params.CreateNotifier();
        for (auto& channel : out)
            channel.fill(1.0f);
    }
    void TearDown() override
    {
        audio.SetHosting(nullptr);
        hosting.Mixer().SetActive(false);
        engines.SetEngines(nullptr, nullptr);
        ProcessorDescriptors::GetInstance()->TruncateTo(0);
    }
    // One host block of the events and parameter changes given, with a stereo input of the value when given one.
    Steinberg::tresult Run(ControllerAudioPath::BlockFacts facts = {HostFamily::Unknown, false, true, true, false},
                           std::optional<float> inputValue = std::nullopt)
    {
        std::array<float, kBlock> input {};
        input.fill(inputValue.value_or(0.0f));
        std::array<float*, 2> inPointers {input.data(), input.data()};
        std::array<float*, 2> pointers {out[0].data(), out[1].data()};
        Steinberg::Vst::AudioBusBuffers in {};
        in.numChannels = 2;
        in.channelBuffers32 = inPointers.data();
        Steinberg::Vst::AudioBusBuffers bus {};
        bus.numChannels = 2;
        bus.channelBuffers32 = pointers.data();
        Steinberg::Vst::ProcessData data {};
        data.numSamples = kBlock;
        data.numInputs = inputValue ? 1 : 0;
        data.inputs = inputValue ? &in : nullptr;
        data.numOutputs = 1;
        data.outputs = &bus;
        data.inputEvents = &events;
        data.inputParameterChanges = &changes;
        const Steinberg::tresult result = audio.Process(data, facts);
        events.Clear();
        changes.Clear();
        return result;
    }
    // A drain tick (no event loop runs here: the test's thread stands for the message thread) and what it handed on.
    std::vector<Drained::Change> Drain()
    {
        hosting.ProcessData().timerCallback();
        std::vector<Drained::Change> changes;
        changes.swap(drained.changes);
        return changes;
    }
    void MidiProgramChange(int32_t offset, int16_t channel, int8_t program)
    {
        Steinberg::Vst::Event e = ProgramChange(offset, channel, program);
        events.addEvent(e);
    }
    void HostSetsProgram(int32_t channel, int32_t offset, int program)
    {
        changes.Add(static_cast<ParamId>(kFirstProgramId + channel), offset, program / 127.0);
    }

    hostingtest::FakeHost host;
    Drained drained;
    const EngineHostingPeers peers {host, host, host, host, drained, nullptr};
    ControllerEngineHosting hosting {peers, [](const std::string&, std::string& outPath) {
                                         outPath = ZORVEK_PROCESSOR_LIBRARY;
                                         return true;
                                     }};
    paramtest::ControllerCoreStub core;
    ControllerParamRegistry registry;
    UndoRecorder undo;
    ControllerParamManager params {core, registry, undo};
    std::atomic<bool> applying {false};
    std::atomic<bool> multiCore {false};
    ControllerEngineSlots engines {applying};
    ControllerMidiMapping midi;
    int32_t inputChannel = 0;
    Programs programs;
    ControllerAudioPath audio {AudioPathPeers {engines, midi, params, applying, multiCore, inputChannel, programs}};
    hostingtest::EventList events;
    hostingtest::ParamChanges changes;
    std::array<std::array<float, kBlock>, 2> out {};
};
} // namespace

TEST_F(AudioPath, TheBlocksProgramChangesReachTheDrainInSampleOrderAndOneTheChannelPlaysDoesNot)
{
    using Change = Drained::Change;
    // The program the controller handed over goes in at the block's start; the MIDI change and the program
    // parameter's points at their samples. No program is gathered for the engine: none is taken.
    programs.offered.store(2 * 128 + 7);
    MidiProgramChange(100, 0, 5);
    HostSetsProgram(1, 20, 3);
    HostSetsProgram(1, 200, 3);
    EXPECT_EQ(Run(), Steinberg::kResultOk);
    EXPECT_EQ(Drain(), (std::vector<Change> {{2, 7, false}, {1, 3, false}, {0, 5, false}}));
    EXPECT_EQ(programs.offered.load(), -1);

    // A host sends the program that plays again, on any channel: slot 0's one engine plays it for every channel.
    // Nor is a program the block brings itself carried in a second time.
    HostSetsProgram(1, 0, 5);
    Run();
    EXPECT_TRUE(Drain().empty());
    programs.offered.store(1 * 128 + 4);
    HostSetsProgram(1, 30, 4);
    Run();
    EXPECT_EQ(Drain(), (std::vector<Change> {{1, 4, false}}));

    // With an input channel set, the changes of other channels are not the instrument's.
    inputChannel = 2;
    MidiProgramChange(0, 0, 9);
    HostSetsProgram(0, 10, 9);
    HostSetsProgram(1, 40, 6);
    Run();
    EXPECT_EQ(Drain(), (std::vector<Change> {{1, 6, false}}));
    EXPECT_EQ(programs.untold.load(), -1);

    // Once what plays is no longer the program the channel took (a preset of the browser), the same program counts
    // again, handed over or in the block.
    HostSetsProgram(1, 0, 6);
    Run();
    EXPECT_TRUE(Drain().empty());
    programs.forgotten.store(1);
    HostSetsProgram(1, 0, 6);
    Run();
    EXPECT_EQ(Drain(), (std::vector<Change> {{1, 6, false}}));
    programs.forgotten.store(2);
    programs.offered.store(1 * 128 + 6);
    Run();
    EXPECT_EQ(Drain(), (std::vector<Change> {{1, 6, false}}));
}

// Programs forgotten for a restored state: its program is every channel's, and another one still counts. Forgotten
// for any other preset: the program the parameters show, sent back on other channels, gives way to a change of the
// same block, and alone it loads.
TEST_F(AudioPath, ForgottenProgramsTakeARestoredStatesProgramAndTheShownOneSentBackGivesWay)
{
    using Change = Drained::Change;
    HostSetsProgram(0, 0, 4);
    Run();
    EXPECT_EQ(Drain(), (std::vector<Change> {{0, 4, false}}));

    programs.takenWhenForgotten.store(6);
    programs.forgotten.store(1);
    HostSetsProgram(0, 0, 6);
    HostSetsProgram(3, 10, 6);
    Run();
    EXPECT_TRUE(Drain().empty());
    HostSetsProgram(0, 0, 4);
    Run();
    EXPECT_EQ(Drain(), (std::vector<Change> {{0, 4, false}}));

    programs.takenWhenForgotten.store(-1);
    programs.shownWhenForgotten.store(4);
    programs.forgotten.store(2);
    HostSetsProgram(0, 50, 9);
    HostSetsProgram(1, 50, 4);
    HostSetsProgram(2, 50, 4);
    Run();
    EXPECT_EQ(Drain(), (std::vector<Change> {{0, 9, false}}));
    programs.forgotten.store(3);
    HostSetsProgram(1, 50, 4);
    HostSetsProgram(2, 50, 4);
    Run();
    EXPECT_EQ(Drain(), (std::vector<Change> {{1, 4, false}}));
}

TEST_F(AudioPath, WhileAStateIsAppliedAnInstrumentIsSilentAnEffectPassesItsInputAndTheLimiterHoldsItsCeiling)
{
    // The engines do not run meanwhile.
    applying.store(true);
    for (const bool effect : {false, true})
    {
        EXPECT_EQ(Run({HostFamily::Unknown, true, true, true, effect}, 0.25f), Steinberg::kResultOk);
        EXPECT_FLOAT_EQ(out[0][0], effect ? 0.25f : 0.0f) << effect;
        EXPECT_FLOAT_EQ(out[1][kBlock - 1], effect ? 0.25f : 0.0f) << effect;
    }

    // Unchanged up to +8 dBFS, a soft knee to +12 dBFS, held at the ceiling above.
    EXPECT_FLOAT_EQ(SoftClipSample(2.5f), 2.5f);
    EXPECT_FLOAT_EQ(SoftClipSample(-0.5f), -0.5f);
    EXPECT_GT(SoftClipSample(4.0f), 2.5f);
    EXPECT_LT(SoftClipSample(4.0f), 3.9810717f);
    EXPECT_FLOAT_EQ(SoftClipSample(100.0f), 3.9810717f);
    EXPECT_FLOAT_EQ(SoftClipSample(-100.0f), -3.9810717f);
}
