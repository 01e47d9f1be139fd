#include "wrapperlib/tests/HostingTestRig.h"

#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

using namespace hostingtest;

TEST(ProcessDataManagerFlow, BeforeSetUpNothingIsPushedOrDrained)
{
    testkit::LogCapture log("message debug\n");
    ProcessDataManager data;
    const float value = 0.5f;
    EXPECT_FALSE(data.PushParamDataToProcessorFromUIThread(0, &value, sizeof value));
    data.timerCallback();
    EXPECT_EQ(log.Starting("you need to call setup first to use the base processor ptr").size(), 1u);
    EXPECT_EQ(log.Starting("you need to call setup first").size(), 2u);
    // The tick still says it ran, then stops without touching a queue.
    EXPECT_EQ(log.Starting("run ProcessDataManager::timerCallback").size(), 1u);
    // A null controller changes nothing.
    data.SetUp(nullptr, nullptr);
    EXPECT_FALSE(data.IsSetUp());
}

TEST(ProcessDataManagerFlow, WhileStoppedAValueIsSetAtOnceAndNothingIsQueued)
{
    Rig rig;
    rig.host.mProcessing = false;
    const float value = 0.375f;
    ASSERT_TRUE(rig.data.PushParamDataToProcessorFromUIThread(1, &value, sizeof value));
    float sent = -1.0f;
    ASSERT_TRUE(rig.processor->LastSent(1, sent));
    EXPECT_FLOAT_EQ(sent, value);
    EXPECT_TRUE(rig.data.GetQueues().mParamInputQueue[0].IsEmpty());
    EXPECT_EQ(rig.manager.GetSlotLockValue(0), 0);
}

TEST(ProcessDataManagerFlow, KeyboardNotesOfSlotZeroGoToEverySlot)
{
    Rig rig;
    const struct
    {
        float value;
        uint8_t status;
        uint8_t velocity;
    } cases[] {
        {0.5f, 0x90, 63}, {0.0f, 0x80, 0}, {100.0f / 127.0f, 0x90, 100}, {0.001f, 0x80, 0}, {1.0f / 127.0f, 0x90, 1}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(rig.data.PushParamDataToProcessorFromUIThread(Rig::kNoteBlock + 60, &c.value, sizeof c.value));
        for (auto& ring : rig.data.GetQueues().mUIMidiQueue)
        {
            MidiPacket packet {};
            ASSERT_TRUE(ring.Pop(packet));
            EXPECT_EQ(packet.mStatus, c.status) << c.value;
            EXPECT_EQ(packet.mData1, 60);
            EXPECT_EQ(packet.mData2, c.velocity) << c.value;
        }
    }
}

TEST(ProcessDataManagerFlow, AnIdOutsideTheControllersSlotsIsRefusedAsOutOfRange)
{
    testkit::LogCapture log("internal debug\n");
    Rig rig;
    const float value = 0.5f;
    // Slot 3 has a queue but no parameters; slot 4 has neither.
    for (const uint32_t slot : {3u, 4u})
    {
        const ParamId id = MakeParamId(slot, 1, false);
        EXPECT_FALSE(rig.data.PushParamDataToProcessorFromUIThread(id, &value, sizeof value)) << slot;
        EXPECT_EQ(log.Starting("out of range param id " + std::to_string(id)).size(), 1u) << slot;
        EXPECT_TRUE(rig.data.GetQueues().mParamInputQueue[3].IsEmpty());
    }
    EXPECT_TRUE(log.Starting("message could not be delivered").empty());
}

TEST(ProcessDataManagerFlow, FullInputRingRefusesWithItsMessage)
{
    testkit::LogCapture log("message debug\n");
    Rig rig;
    const float value = 0.5f;
    for (size_t i = 0; i < 16384; ++i)
        ASSERT_TRUE(rig.data.PushParamDataToProcessorFromUIThread(0, &value, sizeof value)) << i;
    EXPECT_FALSE(rig.data.PushParamDataToProcessorFromUIThread(0, &value, sizeof value));
    EXPECT_EQ(log.Starting("Velmora::WrapperLib::ProcessDataManager::PushParamDataToProcessorFromUIThread Push failed "
                           "in mParamInputQueue for param Param0")
                  .size(),
              1u);
}

TEST(ProcessDataManagerFlow, DrainAppliesAtMost514ValuesPerTick)
{
    Rig rig;
    auto& ring = rig.data.GetQueues().mParamOutputQueue[0];
    for (uint32_t i = 0; i < 600; ++i)
        ASSERT_TRUE(ring.Push({i % 4, 0, static_cast<float>(i)}));
    rig.data.timerCallback();
    EXPECT_EQ(rig.host.TakeApplied().size(), 514u);
    rig.data.timerCallback();
    const auto rest = rig.host.TakeApplied();
    ASSERT_EQ(rest.size(), 86u);
    EXPECT_FLOAT_EQ(rest.back().value.GetFloat(), 599.0f);
}

TEST(ProcessDataManagerFlow, DrainAppliesAFullDataRingInOneTickAndReleasesThePool)
{
    testkit::LogCapture log("message debug\n");
    Rig rig;
    auto& queues = rig.data.GetQueues();
    for (uint32_t round = 0; round < 3; ++round)
    {
        for (uint32_t i = 0; i < 512; ++i)
        {
            const uint32_t payload = round * 1000 + i;
            void* bytes = queues.mMessagePools[0].Allocate(sizeof payload);
            ASSERT_NE(bytes, nullptr) << i;
            std::memcpy(bytes, &payload, sizeof payload);
            ASSERT_TRUE(queues.mMessageOutputQueue[0].Push({7, MessagePool::kPooledTag, sizeof payload, bytes}));
        }
        rig.data.timerCallback();
        const auto applied = rig.host.TakeApplied();
        ASSERT_EQ(applied.size(), 512u);
        uint32_t last = 0;
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        applied.back().value.GetData(bytes, length);
        ASSERT_EQ(length, sizeof last);
        std::memcpy(&last, bytes, sizeof last);
        EXPECT_EQ(last, round * 1000 + 511);
    }
    EXPECT_TRUE(log.Starting("Condition failed  => nb_messages_max >= 0").empty());
    EXPECT_TRUE(log.Starting("ProcessDataManager::timerCallback working quit unexpectedly").empty());
}

TEST(ProcessDataManagerFlow, DataValuesTravelAndTheirMemoryIsFreedByTheDrain)
{
    Rig rig;
    ParamDescriptor blob = MakeFloatParam("Blob", "p4");
    blob.mDefaultValue = ParamValue("abcdefgh", 8);
    blob.mFlags = ParamFlags::VariableSize;
    const uint32_t index = static_cast<uint32_t>(rig.description->mInternalParamDescriptors.size());
    rig.description->AddDescriptor(rig.description->mInternalParamDescriptors, blob, kInternalParamBit | index);
    rig.description->mInternalParamDescriptors[index].mEngineParamIndex = 4;
    rig.mixer.SetActive(true);
    const char payload[] = "0123456789abcdefXYZ";
    ASSERT_TRUE(rig.data.PushParamDataToProcessorFromUIThread(MakeParamId(0, index, true), payload, sizeof payload));
    ASSERT_TRUE(rig.Block(88));
    EXPECT_EQ(rig.processor->mData, std::string(payload, sizeof payload));
    EXPECT_EQ(rig.data.GetQueues().mMessageGarbageQueue[0].Size(), 1u);
    rig.data.timerCallback();
    EXPECT_TRUE(rig.data.GetQueues().mMessageGarbageQueue[0].IsEmpty());

    // A block larger than the capacity is refused without the variable-size flag.
    rig.description->mInternalParamDescriptors[index].mFlags = 0;
    EXPECT_FALSE(rig.data.PushParamDataToProcessorFromUIThread(MakeParamId(0, index, true), payload, sizeof payload));
}

namespace
{
// Records what the process data manager hands to the output MIDI manager.
class RecordingOutputMidi final : public IOutputMidiAudioSide
{
public:
    struct Note
    {
        uint8_t data1, data2, kind, slot, channel;
        bool operator==(const Note&) const = default;
    };
    bool AddParameterPacketOnAudioMidiOutputQueue(const AudioParamPacket& packet) noexcept override
    {
        params.push_back(packet);
        return true;
    }
    bool AddMidiNoteOnAudioMidiOutputQueue(uint8_t data1, uint8_t data2, uint8_t kind, uint8_t slot,
                                           uint8_t channel) noexcept override
    {
        notes.push_back({data1, data2, kind, slot, channel});
        return true;
    }
    void SignalDataReady() noexcept override { ++signals; }
    bool IsForwardEnabled() const noexcept override { return enabled; }
    int32_t GetForwardMode() const noexcept override { return mode; }
    bool SendAllNotesOffOnControlMidiOutputQueue(uint8_t channel) noexcept override
    {
        allNotesOff.push_back(channel);
        return true;
    }

    bool enabled = false;
    int32_t mode = 0;
    std::vector<AudioParamPacket> params;
    std::vector<Note> notes;
    std::vector<uint8_t> allNotesOff;
    int signals = 0;
};
} // namespace

TEST(ProcessDataManagerFlow, EngineNotesAndPolyPressureReachTheForwardingOutputMidiManager)
{
    using Note = RecordingOutputMidi::Note;
    const struct
    {
        bool enabled;
        int32_t mode;
        bool params;
        std::vector<Note> notes;
        std::vector<uint8_t> allNotesOff;
    } cases[] {
        {false, 1, false, {}, {}},
        {true, 0, true, {}, {}},
        {true, 1, true, {{60, 100, 1, 0, 2}, {60, 0, 0, 0, 2}}, {}},
        {true, 2, true, {}, {0, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " mode " << c.mode);
        Rig rig;
        // Polyphonic pressure (controller 131) drives Param3.
        rig.description->mMidiChannelParams[131] = {3u};
        RecordingOutputMidi output;
        output.enabled = c.enabled;
        output.mode = c.mode;
        rig.data.SetOutputMidiManager(&output);
        rig.data.SetUpSlot(0);
        EXPECT_EQ(output.allNotesOff, c.allNotesOff);

        ProcessDataWithBuffers engine;
        MidiPacket* out = engine.MidiOutputStorage();
        out[0] = {0x92, 60, 100, 0, 5, 3};
        out[1] = {0xA2, 60, 50, 0, 6, 3};
        out[2] = {0x82, 60, 0, 0, 7, 3};
        engine.mMidiOutputCount = 3;
        output.signals = 0;
        ASSERT_TRUE(rig.data.TearDownVelmoraProcessData(engine, rig.hostData, 0, rig.manager.GetSlotHandler(0), true));

        const auto note = static_cast<int32_t>(Rig::kNoteBlock + 60);
        if (c.params)
        {
            ASSERT_EQ(output.params.size(), 3u);
            EXPECT_EQ(output.params[0].mParamId, note);
            EXPECT_FLOAT_EQ(output.params[0].mValue, 100.0f / 127.0f);
            EXPECT_EQ(output.params[0].mExtra, 2);
            EXPECT_EQ(output.params[1].mParamId, 3);
            EXPECT_FLOAT_EQ(output.params[1].mValue, 50.0f / 127.0f);
            EXPECT_EQ(output.params[1].mExtra, 60);
            EXPECT_EQ(output.params[2].mParamId, note);
            EXPECT_FLOAT_EQ(output.params[2].mValue, 0.0f);
            EXPECT_EQ(output.signals, 1);
        }
        else
        {
            EXPECT_TRUE(output.params.empty());
            EXPECT_EQ(output.signals, 0);
        }
        EXPECT_EQ(output.notes, c.notes);
        // The keyboard feedback goes to the GUI whatever the forwarding: the note's last state is off.
        ProcessDataManager::ParamOutputPacket feedback {};
        ASSERT_TRUE(rig.data.GetQueues().mParamOutputQueue[0].Pop(feedback));
        EXPECT_EQ(static_cast<int32_t>(feedback.mParamId), note);
        EXPECT_FLOAT_EQ(feedback.mValue, 0.0f);
        rig.data.SetOutputMidiManager(nullptr);
    }
}

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
// The test thread is the toolkit's message thread here: it serves the drain's timer descriptor while it waits.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace

// Without audio blocks and engine output the drain rests; the first block after the rest brings the 20 ms back,
// and the first burst the engine sends then arrives whole and in order.
TEST(ProcessDataManagerFlow, AnIdleDrainRestsAndTheFirstBlockAfterItWakesItWithNothingLost)
{
    {
        Rig rig;
        ProcessDataManager paced(true);
        paced.SetUp(&rig.host.mPeers, &rig.manager);
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE(round);
            ASSERT_TRUE(PumpUntil([&] { return paced.IsDrainResting(); }));
            rig.host.TakeApplied();
            const int resting = rig.host.mApplyCalls.load();
            PumpUntil([] { return false; }, std::chrono::milliseconds(120));
            // The rest period is 250 ms: at most one tick in that time, however loaded the machine.
            EXPECT_LE(rig.host.mApplyCalls.load(), resting + 1);

            // An audio block of another thread sends a burst and wakes the drain.
            constexpr int kBurst = 500;
            std::thread audio([&] {
                paced.NoteAudioBlock();
                for (int i = 0; i < kBurst; ++i)
                    ASSERT_TRUE(paced.AddParameterPacketOnOutputQueue(
                        {MakeParamId(0, 1, false), 0, static_cast<float>(i) / kBurst}, 0));
            });
            audio.join();
            EXPECT_FALSE(paced.IsDrainResting());
            std::vector<float> values;
            ASSERT_TRUE(PumpUntil([&] {
                for (const auto& applied : rig.host.TakeApplied())
                    values.push_back(applied.value.GetFloat());
                return values.size() >= static_cast<size_t>(kBurst);
            }));
            ASSERT_EQ(values.size(), static_cast<size_t>(kBurst));
            for (int i = 0; i < kBurst; ++i)
                EXPECT_EQ(values[i], static_cast<float>(i) / kBurst) << i;
        }
    }
}

// A slot whose instrument has no parameter descriptions refuses its engine's output and names the instrument.
TEST(ProcessDataManagerFlow, AnInstrumentWithoutDescriptionsIsNamedAndItsOutputRefused)
{
    testkit::LogCapture log("process debug\n");
    Rig rig;
    // A catalogued instrument that no test has described in this process (tests of one program share the
    // descriptions).
    int32_t kUndescribed = -1;
    for (uint32_t id = 1; id < JuceVelmoraLib::InstrumentCatalog::Size && kUndescribed < 0; ++id)
        if (id != JuceVelmoraLib::InstrumentCatalog::ProductId &&
            !JuceVelmoraLib::InstrumentCatalog::GetName(id).empty() &&
            InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(static_cast<int32_t>(id)) == nullptr)
            kUndescribed = static_cast<int32_t>(id);
    if (kUndescribed < 0)
        GTEST_SKIP() << "every catalogued instrument was described by an earlier test of this process";
    const std::string name = JuceVelmoraLib::InstrumentCatalog::GetName(kUndescribed);
    rig.host.mInstrumentId = kUndescribed;
    rig.data.SetUpSlot(0);

    ProcessDataWithBuffers engine;
    EXPECT_FALSE(rig.data.TearDownVelmoraProcessData(engine, rig.hostData, 0, rig.manager.GetSlotHandler(0), true));
    const auto lines = log.Starting("Wrong InstrumentId in TearDownVelmoraProcessData: ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "Wrong InstrumentId in TearDownVelmoraProcessData: " + name);
    EXPECT_EQ(lines[0].level, "error");
}

TEST(ProcessDataManagerFlow, OutputDataThePoolCannotHoldTakesTheSecondPoolUnlessItMayBeLost)
{
    testkit::LogCapture log("message debug\n");
    Rig rig;
    // Engine ids 1 and 2 are bound to Param1 and Param2; Param2 may lose messages.
    rig.description->mVstParamDescriptors[2].mCanLoseMessageFromProcessor = true;
    const std::vector<uint8_t> small(100, 0x11);
    const std::vector<uint8_t> large(9000, 0x22);
    const std::vector<uint8_t> huge(70000, 0x33);
    const std::vector<DataMessage> produced {
        {1, 0, small.size(), small.data()},
        {1, 0, large.size(), large.data()},
        {2, 0, large.size(), large.data()},
        {1, 0, huge.size(), huge.data()},
    };
    auto& queues = rig.data.GetQueues();
    for (int block = 0; block < 2; ++block)
    {
        SCOPED_TRACE(block);
        ProcessDataWithBuffers engine;
        engine.mOutputData = produced.data();
        engine.mOutputDataCount = static_cast<uint32_t>(produced.size());
        ASSERT_TRUE(rig.data.TearDownVelmoraProcessData(engine, rig.hostData, 0, rig.manager.GetSlotHandler(0), true));
        EXPECT_EQ(queues.mMessageOutputQueue[0].Size(), 2u);

        rig.data.timerCallback();
        const auto applied = rig.host.TakeApplied();
        ASSERT_EQ(applied.size(), 2u);
        for (size_t i = 0; i < applied.size(); ++i)
        {
            const std::vector<uint8_t>& expected = i == 0 ? small : large;
            EXPECT_EQ(applied[i].id, 1);
            const uint8_t* bytes = nullptr;
            uint64_t length = 0;
            applied[i].value.GetData(bytes, length);
            ASSERT_EQ(length, expected.size());
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes));
        }
        // The message too large for either pool is the only one counted as lost.
        EXPECT_EQ(log.Starting("1 output data messages from the engine were dropped").size(),
                  static_cast<size_t>(block + 1));
        EXPECT_TRUE(log.Starting("ProcessDataManager::timerCallback working quit unexpectedly").empty());
        EXPECT_EQ(queues.mOverflowPools[0].GetFreePosition(), queues.mOverflowPools[0].GetAllocationPosition());
    }
}

TEST(ProcessDataManagerFlow, RealTimeMidiValuesFollowOnlyTheValuesThatReachTheOutputQueue)
{
    Rig rig;
    rig.description->mVstParamDescriptors[1].mFlags |= ParamFlags::RealtimeMidi;
    RecordingOutputMidi output;
    rig.data.SetOutputMidiManager(&output);
    auto& ring = rig.data.GetQueues().mParamOutputQueue[0];
    for (const bool full : {false, true})
    {
        SCOPED_TRACE(full ? "full output queue" : "room in the output queue");
        output.params.clear();
        while (full && ring.Push({3, 0, 0.0f}))
        {
        }
        ProcessDataWithBuffers engine;
        engine.OutputParameterChangeStorage()[0] = {1, 0, 0.25f};
        engine.mOutputParameterChangeCount = 1;
        ASSERT_TRUE(rig.data.TearDownVelmoraProcessData(engine, rig.hostData, 0, rig.manager.GetSlotHandler(0), true));
        if (full)
        {
            EXPECT_TRUE(output.params.empty());
        }
        else
        {
            ASSERT_EQ(output.params.size(), 1u);
            EXPECT_EQ(output.params[0].mParamId, 1);
            EXPECT_FLOAT_EQ(output.params[0].mValue, 0.25f);
        }
    }
    rig.data.SetOutputMidiManager(nullptr);
}
