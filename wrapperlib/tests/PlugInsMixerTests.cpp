/*
 * Runs host blocks through a mixer attached to a fake engine and compares what the engine
 * recorded, what came back in the output buffers and what was logged with worked-out values. Host
 * input goes into the rig's change and event lists, GUI input into the data manager's queue, and
 * the next block carries both to the engine, which notes its parameters and MIDI per engine block.
 * Tests activate the mixer before their first block and read the engine's record only after a
 * block has returned. The slot lock is shared with the control side, so several tests also check
 * its value before, during or after a block.
 */
#include "wrapperlib/tests/HostingTestRig.h"

#include "basictools/CLog.h"
#include "platform/ThreadInfo.h"
#include "testkit/LogCapture.h"
#include "testkit/CountingAllocator.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

using namespace hostingtest;

namespace
{
// Engine blocks (of 44 samples) that received a value for the engine parameter, with the value.
std::vector<std::pair<uint32_t, float>> Received(const handlertest::Processor& processor, uint32_t index)
{
    // Pairs come out in engine block order, so the last one is the value the engine heard most
    // recently. The size counts deliveries; tests that expect nothing new compare it before and
    // after a block, because the record is never emptied and already holds what binding sent.
    std::vector<std::pair<uint32_t, float>> found;
    for (uint32_t block = 0; block < processor.mInner.mBlockCount; ++block)
    {
        const auto& record = processor.mInner.mBlocks[block];
        for (uint32_t i = 0; i < record.mParamCount; ++i)
            if (record.mParams[i].mIndex == index)
                found.emplace_back(block, record.mParams[i].mValue);
    }
    return found;
}
} // namespace

TEST(PlugInsMixer, BlocksAboveTheLargestBufferAreRefusedWithTheLogText)
{
    // Declared before the rig, so it is destroyed after it and outlives the objects that log.
    testkit::LogCapture log("process debug\n");
    Rig rig;
    rig.mixer.SetActive(true);
    // 4096 is the largest accepted size and 4097 the first refused one, so the pair pins the limit
    // exactly.
    EXPECT_TRUE(rig.Block(4096));
    // Taken after the accepted block, so that the comparison below sees only what the refused one
    // did.
    const uint32_t blocks = rig.processor->mInner.mBlockCount;
    EXPECT_FALSE(rig.Block(4097));
    EXPECT_EQ(rig.processor->mInner.mBlockCount, blocks); // no engine ran
    const auto lines = log.Starting("PlugInsMixer : the requested buffer period is too high : ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "PlugInsMixer : the requested buffer period is too high : 4097");
    EXPECT_EQ(lines[0].level, "error");
}

TEST(PlugInsMixer, HostParameterChangesAndNotesReachTheEngineBlockThatHoldsTheirSample)
{
    Rig rig;
    rig.mixer.SetActive(true);
    // Host block 1 covers samples 88..175, i.e. engine blocks 2 and 3 of 44 samples.
    ASSERT_TRUE(rig.Block(88));
    // Offset 0 of the second host block is sample 88 of the run, and 88 / 44 = 2 gives the engine
    // block expected below.
    rig.changes.Add(1, 0, 0.75);
    // Offset 6 is sample 94, inside engine block 2 (samples 88 to 131). The velocity 100/127 must
    // come back as the MIDI value 100.
    rig.events.NoteOn(6, 60, 100.0f / 127.0f);
    ASSERT_TRUE(rig.Block(88));
    // The lists keep their entries until they are cleared; otherwise the same note would be
    // offered again to the later blocks and be recorded outside engine block 2.
    rig.changes.Clear();
    rig.events.Clear();
    // Six host blocks make 528 samples, or 12 engine blocks, so a note delivered late or a second
    // time would still land in the record and fail the block check.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(rig.Block(88));

    // Binding sent the stored value before block 0; the automated one arrives with the engine block of sample 88.
    const auto values = Received(*rig.processor, 1);
    ASSERT_FALSE(values.empty());
    EXPECT_FLOAT_EQ(values.back().second, 0.75f);
    // Stops at the first delivery of the automated value, since its arrival time is what matters.
    // The exact comparison works because 0.75 has an exact float form.
    for (const auto& [block, value] : values)
        if (value == 0.75f)
        {
            EXPECT_EQ(block, 2u);
            break;
        }

    bool found = false;
    for (uint32_t block = 0; block < rig.processor->mInner.mBlockCount; ++block)
    {
        const auto& record = rig.processor->mInner.mBlocks[block];
        for (uint32_t i = 0; i < record.mMidiCount; ++i)
        {
            const MidiPacket& packet = record.mMidi[i];
            // Checked for each recorded packet, not just the first, so a duplicate in another
            // engine block fails too. The flag afterwards makes sure that at least one packet
            // arrived.
            EXPECT_EQ(block, 2u);
            EXPECT_EQ(packet.mStatus, 0x90);
            EXPECT_EQ(packet.mData1, 60);
            EXPECT_EQ(packet.mData2, 100);
            EXPECT_EQ(packet.mSampleOffset, 6); // 94 - 88
            found = true;
        }
    }
    EXPECT_TRUE(found);
    // No note-off was sent, so the note still counts as held after four blocks without events.
    EXPECT_EQ(rig.data.GetHeldNoteCount(0), 1);
    // The mirror follows host automation.
    EXPECT_FLOAT_EQ(rig.data.GetMirroredValue(1).value_or(-1.0f), 0.75f);
}

TEST(PlugInsMixer, TheMidiChannelValueFiltersHostNotesByChannel)
{
    // The cases show the mapping: 0 lets all channels through, 3/16 keeps only zero-based channel
    // 2, NaN filters nothing, and a huge finite value matches none of the three channels instead
    // of falling back to all.
    const struct
    {
        float value;
        std::vector<int> channels; // of the notes on channels 0, 2 and 5 that reach the engine
    } cases[] {
        {0.0f, {0, 2, 5}},
        {3.0f / 16.0f, {2}},
        {std::numeric_limits<float>::quiet_NaN(), {0, 2, 5}},
        {1e12f, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        // A new rig for each case keeps the engine record free of notes from the case before.
        Rig rig;
        // Param3 stands for "MIDI Channel".
        rig.host.mMidiChannel = MakeParamId(0, 3, false);
        rig.data.SetUp(&rig.host.mPeers, &rig.manager);
        rig.mixer.SetActive(true);
        ASSERT_TRUE(rig.Block(88));
        ASSERT_TRUE(rig.data.PushParamDataToProcessorFromUIThread(3, &c.value, sizeof c.value));
        // The pushed value is only queued, so one block has to consume it before the notes arrive;
        // this leaves no doubt about which filter applies to them.
        ASSERT_TRUE(rig.Block(88));
        for (const int16_t channel : {0, 2, 5})
        {
            Steinberg::Vst::Event e {};
            e.type = Steinberg::Vst::Event::kNoteOnEvent;
            e.noteOn.channel = channel;
            // The pitch encodes the channel, so a packet can be checked on its own: channel 5 must
            // give status 0x95 with pitch 65. A note moved to another channel would break the
            // pair.
            e.noteOn.pitch = static_cast<int16_t>(60 + channel);
            e.noteOn.velocity = 0.5f;
            rig.events.addEvent(e);
        }
        ASSERT_TRUE(rig.Block(88));
        rig.events.Clear();

        std::vector<int> channels;
        for (uint32_t block = 0; block < rig.processor->mInner.mBlockCount; ++block)
        {
            const auto& record = rig.processor->mInner.mBlocks[block];
            // The upper four bits select note-ons and the lower four hold the channel, so other
            // MIDI messages in the record are ignored.
            for (uint32_t i = 0; i < record.mMidiCount; ++i)
                if ((record.mMidi[i].mStatus & 0xF0) == 0x90)
                {
                    EXPECT_EQ(record.mMidi[i].mData1, 60 + (record.mMidi[i].mStatus & 15));
                    channels.push_back(record.mMidi[i].mStatus & 15);
                }
        }
        // Comparing whole vectors also checks that the surviving notes keep the order they were
        // sent in.
        EXPECT_EQ(channels, c.channels);
    }
}

TEST(PlugInsMixer, HostValuesOutsideTheUnitRangeChangeNothing)
{
    Rig rig;
    rig.mixer.SetActive(true);
    ASSERT_TRUE(rig.Block(88));
    const size_t before = Received(*rig.processor, 1).size();
    // One value of each bad kind: not a number, below 0 and above 1. Clamping -0.5 to 0 or 1.5 to
    // 1 would add a delivery and fail the count below.
    for (const double x : {std::numeric_limits<double>::quiet_NaN(), -0.5, 1.5})
        rig.changes.Add(1, 0, x);
    ASSERT_TRUE(rig.Block(88));
    EXPECT_EQ(Received(*rig.processor, 1).size(), before);
    // The mirror must still hold 0.2, the value the parameter had before, so a rejected value is
    // not recorded there either.
    EXPECT_FLOAT_EQ(rig.data.GetMirroredValue(1).value_or(-1.0f), 0.2f);
}

TEST(PlugInsMixer, GuiValuesReachTheEngineInTheNextBlock)
{
    Rig rig;
    rig.mixer.SetActive(true);
    ASSERT_TRUE(rig.Block(88));
    const float value = 0.625f;
    const size_t before = Received(*rig.processor, 2).size();
    ASSERT_TRUE(rig.data.PushParamDataToProcessorFromUIThread(2, &value, sizeof value));
    // Pushing from the GUI side does not touch the engine; the value waits in the queue until a
    // block runs.
    EXPECT_EQ(Received(*rig.processor, 2).size(), before);
    ASSERT_TRUE(rig.Block(88));
    const auto values = Received(*rig.processor, 2);
    // Exactly one more delivery, although 88 samples span two engine blocks: the value goes to one
    // of them and is not repeated in the other.
    ASSERT_EQ(values.size(), before + 1);
    EXPECT_FLOAT_EQ(values.back().second, value);
}

TEST(PlugInsMixer, HostAutomationOfAReversedLinkReachesItsMasterInverted)
{
    Rig rig;
    rig.mixer.SetActive(true);
    ASSERT_TRUE(rig.Block(88));
    // Param3 is not sent to the engine itself: it drives Param1 the other way round.
    ParamDescriptor& linked = rig.description->mVstParamDescriptors[3];
    // The link is made after the first block, when binding may already have sent this parameter's
    // own value. That is why the test compares delivery counts instead of expecting an empty
    // record.
    linked.mTransmission = Transmission::NotTransmitted;
    linked.mReversedLinkMaster = 1;
    const size_t linkedBefore = Received(*rig.processor, 3).size();
    rig.changes.Add(3, 0, 0.25);
    ASSERT_TRUE(rig.Block(88));
    const auto master = Received(*rig.processor, 1);
    ASSERT_FALSE(master.empty());
    // The master receives 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(master.back().second, 0.75f);
    EXPECT_EQ(Received(*rig.processor, 3).size(), linkedBefore);
}

TEST(PlugInsMixer, AGuiValueQueuedForAnotherInstrumentIsDroppedWithItsMessage)
{
    testkit::LogCapture log("message debug\n");
    Rig rig;
    rig.mixer.SetActive(true);
    ASSERT_TRUE(rig.Block(88));
    const float value = 0.625f;
    const size_t before = Received(*rig.processor, 2).size();
    ASSERT_TRUE(rig.data.PushParamDataToProcessorFromUIThread(2, &value, sizeof value));
    // The slot changes instrument before the block that would carry the value.
    const int32_t queuedFor = rig.host.mInstrumentId;
    // Any id other than the one current at the time of the push will do. The original is kept so
    // that it can be restored below.
    rig.host.mInstrumentId = queuedFor + 1000;
    ASSERT_TRUE(rig.Block(88));
    rig.host.mInstrumentId = queuedFor;
    // With the first instrument back, a value that had merely been postponed would arrive now. The
    // unchanged count shows that the queued entry was discarded, and the single log line that it
    // was reported once.
    ASSERT_TRUE(rig.Block(88));
    EXPECT_EQ(Received(*rig.processor, 2).size(), before);
    const auto lines = log.Starting(" GUI pushed an internal parameter for the wrong instrument");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].category, "message");
    EXPECT_EQ(lines[0].level, "error");
}

TEST(PlugInsMixer, AHostInputBusOfMoreThanTwoChannelsIsReportedWithItsCount)
{
    testkit::LogCapture log("process debug\n");
    Rig rig;
    rig.mixer.SetActive(true);
    std::vector<float> channel(88);
    // All three channels share one buffer, since only the channel count matters here.
    std::array<float*, 3> inputPointers {channel.data(), channel.data(), channel.data()};
    Steinberg::Vst::AudioBusBuffers inputBus {};
    inputBus.numChannels = 3;
    inputBus.channelBuffers32 = inputPointers.data();
    // The host data is filled in by hand and passed straight to Process, because this case needs
    // an input bus with its own channel count.
    rig.hostData.numSamples = 88;
    rig.hostData.numOutputs = 1;
    rig.hostData.outputs = &rig.outputBus;
    rig.outputBus.numChannels = 2;
    rig.outputBus.channelBuffers32 = rig.outputPointers.data();
    rig.hostData.numInputs = 1;
    rig.hostData.inputs = &inputBus;
    rig.hostData.inputParameterChanges = &rig.changes;
    rig.hostData.inputEvents = &rig.events;
    rig.hostData.outputEvents = &rig.outputEvents;
    rig.mixer.Process(rig.hostData, rig.transition);
    const auto lines = log.Starting("nb of channels not supported: ");
    // Only the first line is examined, so the test does not depend on how often the message is
    // written.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].message, "nb of channels not supported: 3");
    EXPECT_EQ(lines[0].level, "info");
}

TEST(PlugInsMixer, EngineMidiInputIsEchoedToTheHostAndToTheKeyboardParameters)
{
    Rig rig;
    rig.mixer.SetActive(true);
    rig.data.SetMidiOutputMode(1); // echo the engine's MIDI input to the host
    rig.events.NoteOn(10, 64, 1.0f);
    ASSERT_TRUE(rig.Block(88));
    // One note in must give one event out; an echo sent once per engine block would give two for
    // these 88 samples.
    ASSERT_EQ(rig.outputEvents.mCount, 1);
    EXPECT_EQ(rig.outputEvents.mEvents[0].type, Steinberg::Vst::Event::kNoteOnEvent);
    EXPECT_EQ(rig.outputEvents.mEvents[0].noteOn.pitch, 64);

    // The keyboard parameters reach the host from the timer callback and not from the block
    // itself, so without this call nothing would have been applied yet.
    rig.data.timerCallback();
    bool note = false;
    for (const auto& applied : rig.host.TakeApplied())
        if (applied.id == Rig::kNoteBlock + 64)
        {
            note = true;
            EXPECT_EQ(applied.source, ParamChangeSource::Engine);
            EXPECT_FLOAT_EQ(applied.value.GetFloat(), 1.0f);
        }
    EXPECT_TRUE(note);
    // Whatever the callback had to deliver went to the host in a single apply call.
    EXPECT_EQ(rig.host.mApplyCalls.load(), 1);
}

TEST(PlugInsMixer, LoadReportLeavesEveryHalfSecondAndReadBackPeriodFollowsTheRate)
{
    Rig rig;
    // 1323 samples are 30 ms at 44.1 kHz, or three blocks of 441.
    EXPECT_EQ(rig.mixer.GetReadBackPeriod(), 1323);
    rig.mixer.mLoadReportId = kInternalParamBit | 7;
    rig.mixer.SetActive(true);
    auto& ring = rig.data.GetQueues().mParamOutputQueue[0];
    int reports = 0;
    // 22050 / 441 = 50 blocks, which is half a second at 44.1 kHz. The report may only come with
    // the last of them.
    for (int block = 0; block < 22050 / 441; ++block)
    {
        ASSERT_TRUE(rig.Block(441));
        ProcessDataManager::ParamOutputPacket packet {};
        // The ring is drained after each block, so that a report is attributed to the block that
        // wrote it. It may carry other packets as well, hence the test on the id.
        while (ring.Pop(packet))
            if (packet.mParamId == rig.mixer.mLoadReportId)
                ++reports;
        if (block < 22050 / 441 - 1)
        {
            EXPECT_EQ(reports, 0) << block;
        }
    }
    EXPECT_EQ(reports, 1);
}

TEST(PlugInsMixer, OfflineBlocksReadEngineValuesBackOnlyForHostsOfKindFour)
{
    struct Case
    {
        int32_t mode;
        HostFamily host;
        bool readBack;
    };
    const Case cases[] = {
        {Steinberg::Vst::kRealtime, HostFamily::Unknown, true},
        {Steinberg::Vst::kOffline, HostFamily::Unknown, false},
        {Steinberg::Vst::kOffline, HostFamily::Cubase, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        SCOPED_TRACE(static_cast<int>(c.host));
        Rig rig;
        rig.mixer.SetActive(true);
        // The mode and the host kind sit in the structures handed to the mixer with each block, so
        // they must be set before the first one runs.
        rig.hostData.processMode = c.mode;
        rig.transition.hostKind = c.host;
        // Ten blocks of 441 samples pass the read-back period of 1323 samples three times.
        for (int block = 0; block < 10; ++block)
            ASSERT_TRUE(rig.Block(441));
        // The swap succeeds only when a read-back has been completed since the last swap, which
        // makes its result the sign that engine values were read at all.
        EXPECT_EQ(rig.manager.SwapReadBackSetsIfDone(), c.readBack);
    }
}

TEST(PlugInsMixer, SlotHeldByTheControlSideIsSkippedWithoutWaiting)
{
    Rig rig;
    rig.mixer.SetActive(true);
    rig.manager.LockSlotForControl(true, 0);
    // The same thread holds the control lock, so a block that waited for the slot would never
    // return. It has to give up at once and report false.
    EXPECT_FALSE(rig.Block(64));
    EXPECT_EQ(rig.processor->mInner.mBlockCount, 0u);
    // The refused block leaves the lock value at 2, the control side's hold. Resetting it would
    // let the audio side in while the control side still works on the slot.
    EXPECT_EQ(rig.manager.GetSlotLockValue(0), 2);
    rig.manager.LockSlotForControl(false, 0);
    EXPECT_TRUE(rig.Block(64));
    EXPECT_EQ(rig.manager.GetSlotLockValue(0), 0); // released at the end of the block
}

TEST(PlugInsMixer, TheProcessPathAllocatesNothing)
{
    Rig rig;
    rig.mixer.SetActive(true);
    rig.mixer.mLoadReportId = kInternalParamBit | 7;
    // Kept out of the count, because only the steady state has to be free of allocations.
    ASSERT_TRUE(rig.Block(128)); // first block after activation
    const float value = 0.3f;
    uint64_t allocations = 0;
    uint64_t frees = 0;
    for (int block = 0; block < 200; ++block)
    {
        rig.changes.Clear();
        rig.events.Clear();
        rig.outputEvents.Clear();
        // Offsets run from 0 to 127 and block sizes from 128 to 327, so a change or note always
        // falls inside its block.
        rig.changes.Add(0, block % 128, (block % 100) / 100.0);
        rig.events.NoteOn(block % 128, static_cast<int16_t>(40 + block % 30), 0.5f);
        // Pushed before the counter exists: the GUI side's own cost is not measured, only that of
        // taking the value out in the block.
        rig.data.PushParamDataToProcessorFromUIThread(1, &value, sizeof value);
        // The thread is marked as audio just around the measured block, so logging inside it takes
        // the path of a real audio thread. The mark is removed before the next round prepares its
        // input.
        CLog::SetCurrentThreadIsAudio(true);
        {
            testkit::ScopedAllocationCounter counter;
            ASSERT_TRUE(rig.Block(128 + block % 300));
            allocations += counter.Allocations();
            frees += counter.Deallocations();
        }
        CLog::SetCurrentThreadIsAudio(false);
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(frees, 0u);
}

TEST(PlugInsMixer, FadeWithNoGainLeftClearsTheOutput)
{
    Rig rig;
    rig.mixer.SetActive(true);
    rig.transition.fadeKind[0] = 1;
    rig.transition.gain[0] = 0.0f;
    // Repeated so that the output has to be silent from the first block on and to stay so.
    for (int i = 0; i < 4; ++i)
    {
        // The buffer starts at 1, so the zeros below prove that the mixer wrote them; a block that
        // merely left the output alone would fail.
        std::fill(rig.left.begin(), rig.left.end(), 1.0f);
        ASSERT_TRUE(rig.Block(88));
        for (int s = 0; s < 88; ++s)
            ASSERT_EQ(rig.left[static_cast<size_t>(s)], 0.0f) << s;
    }
}

TEST(PlugInsMixer, HostAutomationOfAMacroMovesEveryMappedEngineParameter)
{
    Rig rig;
    // Parameter 0 is a macro driving parameters 1 and 2 at full amount (parameter 3).
    rig.description->mVstParamDescriptors[0].mMappingRoles = MappingRole::Mappable | MappingRole::MapAssignable;
    // An amount of 1 is depth (1 - 0.5) x 2 = 1, so the macro's value is added to each destination
    // in full.
    rig.host.Set(3, ParamValue(1.0f));
    rig.data.SetUpSlot(0);
    MappingViewPublisher publisher;
    // The view is filled between BeginWrite and EndWrite and completed with Finish before it is
    // handed over. BeginWrite can yield null, so the pointer is checked first.
    MappingAudioView* view = publisher.BeginWrite();
    ASSERT_NE(view, nullptr);
    DestinationRecordList records;
    DestinationRecord record;
    record.mSource = 0;
    record.mAmount = 3;
    records.Add(record);
    view->AddTarget(1, false, records);
    view->AddTarget(2, false, records);
    view->AddBaseValue(1, 0.2f);
    view->AddBaseValue(2, 0.3f);
    view->Finish();
    publisher.EndWrite();
    rig.data.SetMappingView(&publisher);

    rig.mixer.SetActive(true);
    ASSERT_TRUE(rig.Block(88));
    uint64_t allocations = 0;
    // Two steps show that the macro is added to the fixed base and not to the last result: target
    // 1 goes to 0.2 + 0.5 = 0.7 and then to 0.2 + 0.6 = 0.8, not to 1.3.
    for (const double macro : {0.5, 0.6})
    {
        rig.changes.Clear();
        rig.changes.Add(0, 0, macro);
        CLog::SetCurrentThreadIsAudio(true);
        {
            testkit::ScopedAllocationCounter counter;
            ASSERT_TRUE(rig.Block(88));
            allocations += counter.Allocations() + counter.Deallocations();
        }
        CLog::SetCurrentThreadIsAudio(false);
        const float expected[] = {0.2f + static_cast<float>(macro), 0.3f + static_cast<float>(macro)};
        for (uint32_t target : {1u, 2u})
        {
            const auto values = Received(*rig.processor, target);
            ASSERT_FALSE(values.empty()) << target;
            EXPECT_NEAR(values.back().second, expected[target - 1], 1e-6f) << target;
            // The mirror must hold the mapped result that the engine received, not the base value.
            EXPECT_NEAR(rig.data.GetMirroredValue(target).value_or(-1.0f), expected[target - 1], 1e-6f) << target;
        }
    }
    EXPECT_EQ(allocations, 0u);
    // Without the view the macro reaches only its own engine parameter.
    rig.data.SetMappingView(nullptr);
    rig.changes.Clear();
    rig.changes.Add(0, 0, 0.1);
    ASSERT_TRUE(rig.Block(88));
    // Parameter 1 stays at 0.8 from the last mapped block; with the mapping still active it would
    // have moved to 0.2 + 0.1 = 0.3.
    EXPECT_NEAR(Received(*rig.processor, 1).back().second, 0.8f, 1e-6f);
    EXPECT_NEAR(Received(*rig.processor, 0).back().second, 0.1f, 1e-6f);
}

// The next block's mapping evaluation reads a value the GUI thread recorded as sent: here the amount of a macro's
// destination, depth (amount - 0.5) x 2.
TEST(PlugInsMixer, AValueRecordedAsSentFromTheGuiThreadIsReadByTheNextBlock)
{
    Rig rig;
    rig.description->mVstParamDescriptors[0].mMappingRoles = MappingRole::Mappable | MappingRole::MapAssignable;
    rig.host.Set(3, ParamValue(1.0f));
    rig.data.SetUpSlot(0);
    MappingViewPublisher publisher;
    MappingAudioView* view = publisher.BeginWrite();
    ASSERT_NE(view, nullptr);
    DestinationRecordList records;
    DestinationRecord record;
    record.mSource = 0;
    record.mAmount = 3;
    records.Add(record);
    view->AddTarget(1, false, records);
    view->AddBaseValue(1, 0.2f);
    view->Finish();
    publisher.EndWrite();
    rig.data.SetMappingView(&publisher);
    rig.mixer.SetActive(true);
    ASSERT_TRUE(rig.Block(88));

    // Amount 0.75 is depth (0.75 - 0.5) x 2 = 0.5. With the macro at 0.6 the destination becomes
    // 0.2 + 0.5 x 0.6 = 0.5, where the old amount of 1 would give 0.8.
    EXPECT_TRUE(rig.data.SetMirroredValueFromUIThread(3, 0.75f));
    EXPECT_EQ(rig.manager.GetSlotLockValue(0), 0);
    rig.changes.Add(0, 0, 0.6);
    ASSERT_TRUE(rig.Block(88));
    EXPECT_NEAR(Received(*rig.processor, 1).back().second, 0.2f + 0.5f * 0.6f, 1e-6f);

    // Held for the control side, as through a preset load's second step: the write does not wait for the slot.
    rig.manager.LockSlotForControl(true, 0);
    EXPECT_TRUE(rig.data.SetMirroredValueFromUIThread(3, 1.0f));
    // Still 2, so the write neither took over nor released the control side's hold.
    EXPECT_EQ(rig.manager.GetSlotLockValue(0), 2);
    // The hold must end before the next block, which would otherwise be refused and evaluate
    // nothing.
    rig.manager.LockSlotForControl(false, 0);
    rig.changes.Clear();
    rig.changes.Add(0, 0, 0.5);
    ASSERT_TRUE(rig.Block(88));
    // Amount 1 restores depth 1, so the destination is 0.2 + 0.5 = 0.7. With the amount of 0.75 it
    // would be 0.45, so the write made during the hold did count.
    EXPECT_NEAR(Received(*rig.processor, 1).back().second, 0.2f + 0.5f, 1e-6f);
}

TEST(PlugInsMixer, ValuesRecordedAsSentKeepTheirTablesApartAndRefuseBadInput)
{
    testkit::LogCapture log("parameters debug\n");
    Rig rig;
    // Same slot and index as VST parameter 0, different only in the internal flag. A write that
    // ignored the flag would land in the wrong table.
    const ParamId meter = MakeParamId(0, 0, true);
    const float vst0 = rig.data.GetMirroredValue(0).value_or(-1.0f);
    // If parameter 0 already stood at 0.9, a write into the wrong table could not be noticed.
    ASSERT_NE(vst0, 0.9f);
    EXPECT_TRUE(rig.data.SetMirroredValueFromUIThread(meter, 0.9f));
    EXPECT_FLOAT_EQ(rig.data.GetMirroredValue(meter).value_or(-1.0f), 0.9f);
    EXPECT_FLOAT_EQ(rig.data.GetMirroredValue(0).value_or(-1.0f), vst0);

    const struct
    {
        // The cases separate three reasons for refusal: a value that is not finite, an id whose
        // slot has no table, and an index past the end of an existing table. Index 1 of 1 is the
        // first one past the end, and slot 1 has a table that is merely empty, unlike slot 3.
        ParamId id;
        float value;
        const char* text;
    } refused[] {
        {0, std::numeric_limits<float>::quiet_NaN(), "engine value of parameter 0 not set: nan is not finite"},
        {meter, std::numeric_limits<float>::infinity(), "is not finite"},
        {MakeParamId(3, 0, false), 0.5f, "not set: slot 3 has no value table"},
        {kNoParamId, 0.5f, "has no value table"},
        {MakeParamId(0, 4000, false), 0.5f, "index 4000 is outside the 132 VST values of slot 0"},
        {MakeParamId(0, 1, true), 0.5f, "index 1 is outside the 1 internal values of slot 0"},
        {MakeParamId(1, 0, false), 0.5f, "index 0 is outside the 0 VST values of slot 1"},
    };
    for (const auto& c : refused)
    {
        // Cleared for each case, so that the count of one below covers this refusal alone.
        log.Clear();
        EXPECT_FALSE(rig.data.SetMirroredValueFromUIThread(c.id, c.value)) << c.text;
        const auto lines = log.Containing(c.text);
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_EQ(lines[0].level, "error");
    }
    EXPECT_FLOAT_EQ(rig.data.GetMirroredValue(meter).value_or(-1.0f), 0.9f);
    EXPECT_FLOAT_EQ(rig.data.GetMirroredValue(0).value_or(-1.0f), vst0);
    // Reading from the empty table gives no value at all, not a default that could pass for a real
    // one.
    EXPECT_FALSE(rig.data.GetMirroredValue(MakeParamId(1, 0, false)));
}

// A mappable source that is not map-assignable moves its destinations only when a MIDI controller drives it:
// its host automation reaches its own engine parameter alone.
TEST(PlugInsMixer, HostAutomationOfASourceThatIsNotMapAssignableLeavesItsDestinations)
{
    Rig rig;
    // The view is built as for a working macro; only the missing MapAssignable role should keep
    // the destination still.
    rig.description->mVstParamDescriptors[0].mMappingRoles = MappingRole::Mappable;
    rig.host.Set(3, ParamValue(1.0f));
    rig.data.SetUpSlot(0);
    MappingViewPublisher publisher;
    MappingAudioView* view = publisher.BeginWrite();
    ASSERT_NE(view, nullptr);
    DestinationRecordList records;
    DestinationRecord record;
    record.mSource = 0;
    record.mAmount = 3;
    records.Add(record);
    view->AddTarget(1, false, records);
    view->AddBaseValue(1, 0.2f);
    view->Finish();
    publisher.EndWrite();
    rig.data.SetMappingView(&publisher);

    rig.mixer.SetActive(true);
    ASSERT_TRUE(rig.Block(88));
    const size_t before = Received(*rig.processor, 1).size();
    const std::optional<float> mirrored = rig.data.GetMirroredValue(1);
    rig.changes.Add(0, 0, 0.5);
    ASSERT_TRUE(rig.Block(88));
    EXPECT_NEAR(Received(*rig.processor, 0).back().second, 0.5f, 1e-6f);
    // Had the mapping applied, parameter 1 would have received 0.2 + 0.5 = 0.7 as a further
    // delivery.
    EXPECT_EQ(Received(*rig.processor, 1).size(), before);
    EXPECT_EQ(rig.data.GetMirroredValue(1), mirrored);
}

// The part slots' buffers are made by the set-up once the manager has part slots; a manager that grew slots
// after the last set-up runs slot 0 alone instead of reaching buffers that were never made.
TEST(PlugInsMixer, PartSlotsRunOnlyWithTheBuffersOfTheirSetUp)
{
    Rig rig;
    // Two processors give the manager three slots; the parts stay empty.
    for (auto* list :
         {&rig.manager.GetEngineList(), &rig.manager.GetSecondEngineList(), &rig.manager.GetPreparedEngineList()})
        list->resize(3);
    ASSERT_EQ(rig.manager.GetSlotCount(), 3u);
    rig.mixer.SetActive(true);

    // The order matters: both rounds use the same rig, and the first must run before any set-up
    // has seen the three slots.
    for (const bool setUp : {false, true})
    {
        SCOPED_TRACE(setUp ? "after the set-up" : "before the set-up");
        if (setUp)
        {
            // Processing is set up only while the mixer is inactive, then it is activated again.
            rig.mixer.SetActive(false);
            rig.mixer.SetUpProcessing(44100.0f, std::nullopt);
            rig.mixer.SetActive(true);
        }
        const uint32_t blocks = rig.processor->mInner.mBlockCount;
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(rig.Block(88));
        EXPECT_FALSE(rig.mixer.IsRecordActive(1));
        EXPECT_FALSE(rig.mixer.IsRecordActive(2));
        if (!setUp)
        {
            EXPECT_GT(rig.processor->mInner.mBlockCount, blocks); // slot 0 ran on its own
        }
        // Slot 1 holds no engine, so flushing it must report 0 in both rounds.
        EXPECT_EQ(rig.mixer.FlushSlotParameters(&rig.changes, 1, rig.manager.GetSlotHandler(0)), 0);
    }
}

TEST(PlugInsMixer, WorkerAsksForTheHighestPriorityAndSaysOnceWhenRefused)
{
    // Whether a thread may raise its priority depends on the system, so the test asks first and
    // expects the worker to get the same answer. A separate thread does the asking, so the test's
    // own thread keeps its priority.
    bool allowed = false;
    std::thread probe([&allowed] { allowed = platform::RaiseCurrentThreadToHighestPriority(); });
    probe.join();

    testkit::LogCapture log("process debug\n");
    Rig rig;
    for (auto* list :
         {&rig.manager.GetEngineList(), &rig.manager.GetSecondEngineList(), &rig.manager.GetPreparedEngineList()})
        list->resize(3);
    // Each activation starts the worker anew; it is up before SetActive returns.
    for (int run = 0; run < 2; ++run)
    {
        rig.mixer.SetActive(true);
        EXPECT_EQ(rig.mixer.IsWorkerRealTime(), allowed);
        rig.mixer.SetActive(false);
    }
    // With permission nothing is logged. Without it one line is expected although the worker
    // starts twice, so the second refusal has to stay silent.
    const size_t expected = allowed ? 0u : 1u;
    const auto lines = log.Starting(
        "PlugInsMixer : highest thread priority refused, the worker keeps the default priority");
    ASSERT_EQ(lines.size(), expected);
    if (!lines.empty())
    {
        EXPECT_EQ(lines[0].level, "notice");
    }
}
