/*
 * Drives the VST2 side of the wrapper as a host would, through the entry function, the dispatcher
 * and the process callbacks, with a fake synth behind it and a fake host in front. The fixture
 * installs the fake's creator, opens an effect on request and closes it after each test. Calls go
 * in through the effect record; results are read from the fake synth, from the host's call log and
 * from output buffers. Host settings that matter during creation must be set before Open, and
 * blocks reach the plug-in only after effMainsChanged with value 1.
 */
#include "generated/ProductInfo.h"
#include "wrapperlib/src/VST3/BaseWrapper.h"
#include "wrapperlib/src/VST3/PluginFactoryEntry.h"
#include "wrapperlib/tests/Vst2TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

// Two exported names for the same kind of entry. Only EffectRecordCarriesTheIdentity goes through
// MAIN; the other tests enter through VSTPluginMain.
extern "C" Vst2Abi::AEffect* VSTPluginMain(Vst2Abi::audioMasterCallback host);
extern "C" Vst2Abi::AEffect* MAIN(Vst2Abi::audioMasterCallback host);

using namespace Vst2Abi;
using namespace Vst2Test;

namespace
{
// Holds one effect at a time. A test may leave it open, since TearDown closes it, or never open it
// at all, as the entry tests do.
class Vst2WrapperTest : public ::testing::Test
{
protected:
    // The host and fake settings are static and outlive a test, so each is put back here. A test
    // that needs another product name, NKS support or no view changes it after this point and
    // before Open.
    void SetUp() override
    {
        // The call answers the creator that was installed before, which TearDown puts back.
        mPrevious = WrapperLib::SetControllerCreator(&CreateFakeSynth);
        Host() = HostState {};
        FakeSynth::withView = true;
        FakeSynth::acceptOffline = false;
        FakeView::sAttached = FakeView::sRemoved = 0;
        FakeView::sWheel = 0.0f;
    }
    void TearDown() override
    {
        // Close must run before the live count is checked, because the open effect still holds its
        // synth. The count then catches leaks in every test, including those that never look at
        // it.
        Close();
        WrapperLib::SetControllerCreator(mPrevious);
        EXPECT_EQ(FakeSynth::sLive, 0);
    }

    // The ASSERT lines return from Open only, not from the calling test; on failure the test body
    // carries on with whatever pointers were set.
    void Open()
    {
        mEffect = VSTPluginMain(&HostCallback);
        ASSERT_NE(mEffect, nullptr);
        // The synth is created inside the entry call, so the latest instance is the one behind
        // this effect. It must be read before anything else creates another.
        mSynth = FakeSynth::sLast;
        ASSERT_NE(mSynth, nullptr);
        // Drops what the wrapper asked during creation, so that tests can compare exact call
        // counts and positions from zero.
        Host().calls.clear();
    }
    void Close()
    {
        // Does nothing without an effect, which makes a second Close harmless:
        // CloseTerminatesThePlugin closes by hand and TearDown then closes again.
        if (mEffect != nullptr)
            Call(effClose);
        mEffect = nullptr;
        mSynth = nullptr;
    }
    // Needs an open effect, as it goes through the record's own function pointer. The defaults
    // match opcodes that ignore the remaining arguments.
    VstIntPtr Call(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0)
    {
        return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
    }
    std::string Text(VstInt32 opcode, VstInt32 index)
    {
        char text[256];
        // The buffer starts as all 'x', so the string ends only where the call wrote a terminator.
        // An expected "" therefore proves that the wrapper wrote a zero into the first byte and
        // did not just leave the buffer alone.
        std::memset(text, 'x', sizeof(text));
        Call(opcode, index, 0, text);
        return text;
    }
    // Runs one block of processReplacing and answers the first output channel.
    std::vector<float> Process(int frames)
    {
        // The fill of -1 is neither silence nor the fake's 0.25, so an untouched buffer can't pass
        // for either. The right channel stays in mRight for tests that check both.
        mLeft.assign(static_cast<size_t>(frames), -1.0f);
        mRight.assign(static_cast<size_t>(frames), -1.0f);
        float* outputs[2] = {mLeft.data(), mRight.data()};
        // Null inputs agree with the effect's count of 0 input channels.
        mEffect->processReplacing(mEffect, nullptr, outputs, frames);
        return mLeft;
    }
    void SendEvents(std::vector<VstEvent*> list)
    {
        // VstEvents ends in a short fixed array, so a longer list needs raw storage: two slots for
        // the header, one per pointer and two spare. Ten events take 14 slots. VstIntPtr elements
        // give pointer alignment. The storage ends with this call, so a later Process must not
        // depend on the list itself.
        std::vector<VstIntPtr> storage(2 + list.size() + 2, 0);
        auto* events = reinterpret_cast<VstEvents*>(storage.data());
        events->numEvents = static_cast<VstInt32>(list.size());
        for (size_t i = 0; i < list.size(); ++i)
            events->events[i] = list[i];
        Call(effProcessEvents, 0, 0, events);
    }
    // Builds a three-byte message; the fields not set here stay zero. The low half of the status
    // is the channel, so 0x91 is a note-on on the second channel.
    static VstMidiEvent Midi(int delta, uint8_t status, uint8_t d1, uint8_t d2)
    {
        VstMidiEvent e {};
        e.type = kVstMidiType;
        e.byteSize = sizeof(VstMidiEvent);
        e.deltaFrames = delta;
        e.midiData[0] = static_cast<char>(status);
        e.midiData[1] = static_cast<char>(d1);
        e.midiData[2] = static_cast<char>(d2);
        return e;
    }
    // Reads the value through the display text because that shows a value still waiting for the
    // audio thread, which getParameter doesn't. An empty text makes std::stod throw.
    double NewestDisplay(VstInt32 index) { return std::stod(Text(effGetParamDisplay, index)); }
    // Turns a parameter id into the index the host uses, relying on both sides listing parameters
    // in the same order. Answers -1 for an unknown id, which the wrapper would treat as out of
    // range.
    VstInt32 IndexOf(ParamID id)
    {
        for (VstInt32 i = 0; i < mEffect->numParams; ++i)
        {
            ParameterInfo info {};
            mSynth->getParameterInfo(i, info);
            if (info.id == id)
                return i;
        }
        return -1;
    }

    WrapperLib::ControllerCreator mPrevious = nullptr;
    AEffect* mEffect = nullptr;
    // Not owned: the synth lives and dies with the effect, so the pointer is valid only between
    // Open and Close.
    FakeSynth* mSynth = nullptr;
    std::vector<float> mLeft;
    std::vector<float> mRight;
};

TEST_F(Vst2WrapperTest, EntryRefusesMissingOrVersionlessHost)
{
    EXPECT_EQ(VSTPluginMain(nullptr), nullptr);
    Host().version = 0;
    EXPECT_EQ(VSTPluginMain(&HostCallback), nullptr);
    // A refused entry must leave no synth behind. mEffect is still null here, so TearDown has
    // nothing to close.
    EXPECT_EQ(FakeSynth::sLive, 0);
}

TEST_F(Vst2WrapperTest, EntryAnswersNullWhenThePluginCannotBeCreated)
{
    // TearDown restores the creator saved in SetUp, so the null doesn't reach the next test.
    WrapperLib::SetControllerCreator(nullptr);
    EXPECT_EQ(VSTPluginMain(&HostCallback), nullptr);
}

TEST_F(Vst2WrapperTest, EffectRecordCarriesTheIdentity)
{
    // Opens by hand instead of through Open, so the pointers are set here; TearDown still closes
    // the effect.
    mEffect = MAIN(&HostCallback);
    ASSERT_NE(mEffect, nullptr);
    mSynth = FakeSynth::sLast;
    EXPECT_EQ(mEffect->magic, FourCC('V', 's', 't', 'P'));
    EXPECT_EQ(mEffect->uniqueID, 0x54333033);
    EXPECT_NE(mEffect->flags & effFlagsIsSynth, 0);
    EXPECT_NE(mEffect->flags & effFlagsProgramChunks, 0);
    EXPECT_NE(mEffect->flags & effFlagsCanReplacing, 0);
    EXPECT_NE(mEffect->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(mEffect->numParams, 5);
    EXPECT_EQ(mEffect->numPrograms, 4);
    EXPECT_EQ(mEffect->numInputs, 0); // the side-chain bus is inactive
    EXPECT_EQ(mEffect->numOutputs, 2);
    EXPECT_EQ(mEffect->initialDelay, 32);
    EXPECT_EQ(mEffect->version,
              static_cast<int32_t>((ProductInfo::kVersionMajor << 24) + (ProductInfo::kVersionMinor << 16) +
                                   (ProductInfo::kVersionPatch << 8) + (ProductInfo::kVersionBuild & 0xFF)));
    EXPECT_EQ(Call(effGetVendorVersion), mEffect->version);
    EXPECT_EQ(Text(effGetEffectName, 0), ProductInfo::kProductName);
    EXPECT_EQ(Text(effGetVendorString, 0), ProductInfo::kVendor);
    EXPECT_EQ(Call(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(Call(effGetVstVersion), 2400);
    EXPECT_EQ(Call(effGetNumMidiInputChannels), 16);
    EXPECT_EQ(mSynth->hostName, u"VST2 Wrapper");

    TUID id {};
    // Both the index and the value carry a tag here, and the 16 id bytes are written through the
    // pointer. The id has no terminator, hence memcmp with a fixed length.
    EXPECT_EQ(Call(effVendorSpecific, FourCC('s', 't', 'C', 'A'), FourCC('F', 'U', 'I', 'D'), id), 1);
    EXPECT_EQ(std::memcmp(id, "mleVVASIT303Proc", 16), 0);
}

TEST_F(Vst2WrapperTest, HostWithoutProductStringGivesNoHostName)
{
    Host().answersProduct = false;
    Open();
    EXPECT_TRUE(mSynth->hostName.empty());
}

TEST_F(Vst2WrapperTest, CanDoAnswersItsTable)
{
    Open();
    struct Case
    {
        const char* text;
        VstIntPtr answer;
    };
    // 1 means yes, -1 no and 0 unknown. The upper-case row shows that the standard names match in
    // any case, while the NKS name must match exactly: its lower-case form gets 0.
    const Case cases[] = {
        {"sendVstEvents", -1},
        {"sendVstMidiEvent", 1},
        {"receiveVstEvents", -1},
        {"receiveVstMidiEvent", 1},
        {"RECEIVEVSTMIDIEVENT", 1},
        {"receiveVstTimeInfo", 1},
        {"offline", -1},
        {"midiProgramNames", 1},
        {"bypass", 1},
        {"NKSCallbacks", 1},
        {"nkscallbacks", 0},
        {"somethingElse", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << c.text;
    EXPECT_EQ(Call(effCanDo, 0, 0, nullptr), 0);
    // A processor that takes offline processing: the trial set-up is undone afterwards.
    FakeSynth::acceptOffline = true;
    EXPECT_EQ(Call(effCanDo, 0, 0, const_cast<char*>("offline")), 1);
    EXPECT_EQ(mSynth->setup.processMode, kRealtime);
    // While processing the answer is 0.
    Call(effMainsChanged, 0, 1);
    Call(effStartProcess);
    EXPECT_EQ(Call(effCanDo, 0, 0, const_cast<char*>("offline")), 0);
}

TEST_F(Vst2WrapperTest, ParameterTextsAndProperties)
{
    Open();
    const VstInt32 cutoff = IndexOf(kCutoffId);
    const VstInt32 tune = IndexOf(kTuneId);
    const VstInt32 bypass = IndexOf(kBypassId);
    EXPECT_EQ(Text(effGetParamName, cutoff), "Cutoff");
    EXPECT_EQ(Text(effGetParamName, tune), "Osc.Tune");
    EXPECT_EQ(Text(effGetParamLabel, cutoff), "Hz");
    EXPECT_EQ(Text(effGetParamLabel, tune), "semitone"); // cut to 8 characters, no NKS host
    EXPECT_EQ(Text(effGetParamDisplay, cutoff), "0.5000");
    EXPECT_EQ(Call(effCanBeAutomated, cutoff), 1);
    EXPECT_EQ(Call(effCanBeAutomated, IndexOf(kLevelId)), 0);

    VstParameterProperties props {};
    // The same struct is reused for all three parameters, and flags are compared whole, so each
    // call must overwrite what the last one left.
    ASSERT_EQ(Call(effGetParameterProperties, cutoff, 0, &props), 1);
    EXPECT_STREQ(props.label, "Cutoff");
    EXPECT_EQ(props.flags, kVstParameterCanRamp);
    ASSERT_EQ(Call(effGetParameterProperties, bypass, 0, &props), 1);
    EXPECT_EQ(props.flags, kVstParameterIsSwitch);
    ASSERT_EQ(Call(effGetParameterProperties, tune, 0, &props), 1);
    EXPECT_EQ(props.flags, kVstParameterUsesIntegerMinMax);
    EXPECT_EQ(props.maxInteger, 24);
    EXPECT_STREQ(props.shortLabel, "Tun");

    // A value queued for the audio thread wins over the controller's for the display.
    mEffect->setParameter(mEffect, cutoff, 0.25f);
    // setParameter only queues the value: the display already shows 0.25 while getParameter still
    // answers the controller's 0.5. effEditIdle then brings the controller up to date.
    EXPECT_EQ(Text(effGetParamDisplay, cutoff), "0.2500");
    EXPECT_FLOAT_EQ(mEffect->getParameter(mEffect, cutoff), 0.5f);
    Call(effEditIdle);
    EXPECT_FLOAT_EQ(mEffect->getParameter(mEffect, cutoff), 0.25f);
}

TEST_F(Vst2WrapperTest, OutOfRangeAndNullParameterCallsAreRefused)
{
    Open();
    // One below the range, the first index past it, and one far beyond, where index arithmetic
    // without a range check would go far astray.
    for (VstInt32 index : {-1, mEffect->numParams, 1 << 30})
    {
        mEffect->setParameter(mEffect, index, 0.5f);
        EXPECT_EQ(mEffect->getParameter(mEffect, index), 0.0f);
        EXPECT_EQ(Text(effGetParamName, index), "");
        EXPECT_EQ(Text(effGetParamLabel, index), "");
        EXPECT_EQ(Text(effGetParamDisplay, index), "");
        VstParameterProperties props {};
        EXPECT_EQ(Call(effGetParameterProperties, index, 0, &props), 0);
        EXPECT_EQ(Call(effString2Parameter, index, 0, const_cast<char*>("0.5")), 0);
    }
    for (VstInt32 opcode : {effGetParamName, effGetParamLabel, effGetParamDisplay, effGetParameterProperties,
                            effString2Parameter, effGetProgramName, effGetChunk, effProcessEvents, effCanDo,
                            effGetEffectName, effEditGetRect, effGetInputProperties, effGetMidiProgramName})
        EXPECT_EQ(Call(opcode, 0, 0, nullptr), 0) << opcode;
    // A NaN from the host is not passed on.
    mEffect->setParameter(mEffect, IndexOf(kCutoffId), std::nanf(""));
    // Without resuming, no block would reach the synth and the check below would pass without
    // proving anything.
    Call(effMainsChanged, 0, 1);
    Process(16);
    // count is used because operator[] would insert an empty entry.
    EXPECT_EQ(mSynth->received.count(kCutoffId), 0u);
}

TEST_F(Vst2WrapperTest, String2ParameterSetsOnlyConvertibleText)
{
    Open();
    const VstInt32 cutoff = IndexOf(kCutoffId);
    // The answer is 0 for text that was set as well as for text that was refused, so the automate
    // call and the display tell the two apart.
    EXPECT_EQ(Call(effString2Parameter, cutoff, 0, const_cast<char*>("0.8")), 0);
    auto automate = Host().CallsOf(audioMasterAutomate);
    ASSERT_EQ(automate.size(), 1u);
    EXPECT_NEAR(automate[0].opt, 0.8f, 1e-6);
    EXPECT_NEAR(NewestDisplay(cutoff), 0.8, 1e-6);

    Host().calls.clear();
    EXPECT_EQ(Call(effString2Parameter, cutoff, 0, const_cast<char*>("not a number")), 0);
    EXPECT_TRUE(Host().CallsOf(audioMasterAutomate).empty());
    EXPECT_NEAR(NewestDisplay(cutoff), 0.8, 1e-6);
}

TEST_F(Vst2WrapperTest, ControllerEditsAreAutomatedAndReachTheProcessor)
{
    Open();
    const VstInt32 cutoff = IndexOf(kCutoffId);
    mSynth->beginEdit(kCutoffId);
    mSynth->performEdit(kCutoffId, 0.3);
    mSynth->endEdit(kCutoffId);
    const auto& calls = Host().calls;
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(calls[1].opcode, audioMasterAutomate);
    EXPECT_NEAR(calls[1].opt, 0.3f, 1e-6);
    EXPECT_EQ(calls[2].opcode, audioMasterEndEdit);
    for (const auto& c : calls)
        EXPECT_EQ(c.index, cutoff);

    // An id the host does not know is refused.
    EXPECT_NE(mSynth->performEdit(999, 0.1), kResultOk);

    Call(effMainsChanged, 0, 1);
    Process(32);
    ASSERT_EQ(mSynth->received[kCutoffId].size(), 1u);
    // The host is told the value as a float, but the processor must get the double. 0.3f is about
    // 1.2e-8 away from 0.3, so a value that had passed through a float would miss this tolerance.
    EXPECT_NEAR(mSynth->received[kCutoffId][0].second, 0.3, 1e-9);
}

TEST_F(Vst2WrapperTest, ChunkRoundTripRestoresTheState)
{
    Open();
    mSynth->setParamNormalized(kCutoffId, 0.125);
    mSynth->setParamNormalized(kTuneId, 0.75);
    void* data = nullptr;
    const VstIntPtr size = Call(effGetChunk, 0, 0, &data);
    // The fake's state is a four-byte tag and two 8-byte values, 20 bytes in all.
    ASSERT_EQ(size, 4 + 2 * 8);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::memcmp(data, "FAKE", 4), 0);
    // Copied at once, since the memory behind data belongs to the plug-in side and the test goes
    // on to change the state.
    const std::vector<char> saved(static_cast<char*>(data), static_cast<char*>(data) + size);

    // Moves both values away from the saved ones; otherwise the restore could not be told from
    // doing nothing.
    mSynth->setParamNormalized(kCutoffId, 0.9);
    mSynth->setParamNormalized(kTuneId, 0.1);
    EXPECT_EQ(Call(effSetChunk, 1, size, const_cast<char*>(saved.data())), 1);
    EXPECT_DOUBLE_EQ(mSynth->getParamNormalized(kCutoffId), 0.125);
    EXPECT_DOUBLE_EQ(mSynth->getParamNormalized(kTuneId), 0.75);
    EXPECT_EQ(mSynth->stateLoads, 1); // one object: the state is applied once
}

TEST_F(Vst2WrapperTest, MalformedChunksAreRefused)
{
    Open();
    mSynth->setParamNormalized(kCutoffId, 0.125);
    const char garbage[] = "not a state at all";
    std::vector<char> huge(static_cast<size_t>(Steinberg::Vst::BaseWrapper::kMaxChunkSize) + 1, 'F');
    struct Case
    {
        const void* data;
        VstIntPtr size;
    };
    // In order: no data, size zero, negative size, a wrong tag at full length, fewer bytes than
    // the four-byte tag, and one byte above the size limit. None may reach the synth's state
    // loading, as the count below shows.
    const Case cases[] = {
        {nullptr, 16}, {garbage, 0},
        {garbage, -5}, {garbage, sizeof(garbage)},
        {garbage, 3},  {huge.data(), static_cast<VstIntPtr>(huge.size())},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(effSetChunk, 0, c.size, const_cast<void*>(c.data)), 0) << c.size;
    EXPECT_DOUBLE_EQ(mSynth->getParamNormalized(kCutoffId), 0.125);
    EXPECT_EQ(mSynth->stateLoads, 0);
}

TEST_F(Vst2WrapperTest, MidiEventsBecomeVst3EventsAndMappedParameters)
{
    Open();
    Call(effMainsChanged, 0, 1);
    EXPECT_EQ(Host().wantMidi, 1);

    VstMidiEvent noteOn = Midi(3, 0x91, 60, 127);
    VstMidiEvent zeroVelocity = Midi(5, 0x91, 62, 0);
    VstMidiEvent noteOff = Midi(7, 0x81, 60, 64);
    VstMidiEvent pressure = Midi(8, 0xA1, 60, 127);
    VstMidiEvent cc = Midi(9, 0xB0, 74, 127);
    VstMidiEvent unmapped = Midi(9, 0xB0, 20, 127);
    VstMidiEvent bend = Midi(10, 0xE0, 0x7F, 0x7F);
    char dump[] = {char(0xF0), 0x7D, 0x01, char(0xF7)};
    VstMidiSysexEvent sysex {};
    sysex.type = kVstSysExType;
    sysex.byteSize = sizeof(sysex);
    sysex.deltaFrames = 11;
    sysex.dumpBytes = 4;
    sysex.sysexDump = dump;
    VstMidiSysexEvent emptySysex = sysex;
    emptySysex.sysexDump = nullptr;
    // Casts to the header that all event types share. The pointers refer to the locals above,
    // which stay alive until Process has run.
    auto ev = [](auto& e) { return reinterpret_cast<VstEvent*>(&e); };
    SendEvents({ev(noteOn), nullptr, ev(zeroVelocity), ev(noteOff), ev(pressure), ev(cc), ev(unmapped), ev(bend),
                ev(sysex), ev(emptySysex)});
    Process(64);

    const auto& events = mSynth->events_;
    // Ten entries give five events: the note-on, two note-offs, the pressure and the sysex. The
    // null entry, the sysex without data and the unmapped controller yield nothing, while
    // controller 74 and the pitch bend become parameter changes.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].type, Event::kNoteOnEvent);
    EXPECT_EQ(events[0].offset, 3);
    EXPECT_EQ(events[0].pitch, 60);
    EXPECT_FLOAT_EQ(events[0].velocity, 1.0f);
    // A note-on with velocity 0 counts as a note-off, as MIDI defines it.
    EXPECT_EQ(events[1].type, Event::kNoteOffEvent);
    EXPECT_EQ(events[1].pitch, 62);
    EXPECT_EQ(events[2].type, Event::kNoteOffEvent);
    EXPECT_NEAR(events[2].velocity, 64.0f / 127.0f, 1e-6);
    EXPECT_EQ(events[3].type, Event::kPolyPressureEvent);
    EXPECT_EQ(events[4].type, Event::kDataEvent);
    EXPECT_EQ(events[4].data, std::vector<uint8>({0xF0, 0x7D, 0x01, 0xF7}));
    EXPECT_EQ(events[4].offset, 11);

    ASSERT_EQ(mSynth->received[kCutoffId].size(), 1u);
    EXPECT_EQ(mSynth->received[kCutoffId][0].first, 9);
    EXPECT_DOUBLE_EQ(mSynth->received[kCutoffId][0].second, 1.0);
    ASSERT_EQ(mSynth->received[kTuneId].size(), 1u);
    // The bend joins two 7-bit halves: 0x7F and 0x7F give 16383, the top of the 14-bit range, so
    // 1.0.
    EXPECT_DOUBLE_EQ(mSynth->received[kTuneId][0].second, 1.0);

    // Events are used once.
    mSynth->events_.clear();
    Process(64);
    EXPECT_TRUE(mSynth->events_.empty());

    // A note-on echoed by the plug-in goes to the host as MIDI with its offset.
    ASSERT_EQ(Host().midiOut.size(), 1u);
    EXPECT_EQ(Host().midiOut[0], std::vector<uint8_t>({0x91, 60, 127, 3}));

    // A negative count is nothing.
    VstEvents negative {};
    negative.numEvents = -3;
    EXPECT_EQ(Call(effProcessEvents, 0, 0, &negative), 0);
}

TEST_F(Vst2WrapperTest, ProcessReplacingRunsTheBlockWithTimeInfo)
{
    Open();
    Host().timeInfo.samplePos = 4410;
    Host().timeInfo.sampleRate = 44100;
    Host().timeInfo.tempo = 140;
    Host().timeInfo.ppqPos = 2.5;
    Host().timeInfo.timeSigNumerator = 7;
    Host().timeInfo.timeSigDenominator = 8;
    Host().timeInfo.smpteFrameRate = kVstSmpte2997dfps;
    Host().timeInfo.flags = kVstTransportChanged | kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid |
                            kVstPpqPosValid | kVstSmpteValid;

    // Not resumed: silence, the plug-in is not called.
    EXPECT_EQ(Process(16), std::vector<float>(16, 0.0f));
    EXPECT_EQ(mSynth->blocks, 0);

    Call(effMainsChanged, 0, 1);
    EXPECT_TRUE(mSynth->active);
    EXPECT_EQ(Process(16), std::vector<float>(16, 0.25f));
    EXPECT_EQ(mRight, std::vector<float>(16, 0.25f));
    EXPECT_TRUE(mSynth->processing); // switched on by the first block

    const ProcessContext& c = mSynth->context;
    // Compared whole, so kVstTransportChanged, which has no counterpart here, must not set any
    // further bit.
    EXPECT_EQ(c.state, uint32(ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kTimeSigValid |
                              ProcessContext::kProjectTimeMusicValid | ProcessContext::kSmpteValid));
    EXPECT_DOUBLE_EQ(c.tempo, 140);
    EXPECT_EQ(c.timeSigNumerator, 7);
    EXPECT_EQ(c.timeSigDenominator, 8);
    EXPECT_EQ(c.projectTimeSamples, 4410);
    EXPECT_DOUBLE_EQ(c.projectTimeMusic, 2.5);
    // 29.97 drop-frame is expressed as 30 frames with the pull-down flag, 30 * 1000 / 1001, plus
    // the drop flag.
    EXPECT_EQ(c.frameRate.framesPerSecond, 30u);
    EXPECT_EQ(c.frameRate.flags, uint32(FrameRate::kPullDownRate | FrameRate::kDropRate));

    // Invalid tempo and signature fall back to 120 and 4/4; an unknown frame rate clears SMPTE.
    Host().timeInfo.flags = kVstSmpteValid;
    Host().timeInfo.smpteFrameRate = 99;
    Process(16);
    EXPECT_DOUBLE_EQ(mSynth->context.tempo, 120);
    EXPECT_EQ(mSynth->context.timeSigNumerator, 4);
    EXPECT_EQ(mSynth->context.state & ProcessContext::kSmpteValid, 0u);

    // The output parameter reaches the controller on the GUI thread.
    EXPECT_DOUBLE_EQ(mSynth->getParamNormalized(kLevelId), 0.0);
    Call(effEditIdle);
    EXPECT_DOUBLE_EQ(mSynth->getParamNormalized(kLevelId), 0.75);

    // Suspend stops processing and deactivates.
    Call(effMainsChanged, 0, 0);
    EXPECT_FALSE(mSynth->processing);
    EXPECT_FALSE(mSynth->active);
}

TEST_F(Vst2WrapperTest, OversizedBlocksAreSplitAndBadBuffersSilenced)
{
    Open();
    Call(effSetBlockSize, 0, 64);
    Call(effMainsChanged, 0, 1);
    VstMidiEvent late = Midi(150, 0x90, 40, 100);
    SendEvents({reinterpret_cast<VstEvent*>(&late)});
    EXPECT_EQ(Process(200), std::vector<float>(200, 0.25f));
    // 200 frames at a limit of 64 make three full pieces and a rest of 8. The event at 150 falls
    // into the third piece, which starts at 128, so its offset becomes 22.
    EXPECT_EQ(mSynth->blockSizes, std::vector<int32>({64, 64, 64, 8}));
    ASSERT_EQ(mSynth->events_.size(), 1u);
    EXPECT_EQ(mSynth->events_[0].offset, 150 - 128);

    const int before = mSynth->blocks;
    float left[8];
    float* oneNull[2] = {left, nullptr};
    mEffect->processReplacing(mEffect, nullptr, nullptr, 8);
    mEffect->processReplacing(mEffect, nullptr, oneNull, 8);
    // Filled with 1 so that the zero afterwards shows that the usable channel is silenced even
    // though the other one is null.
    std::fill(left, left + 8, 1.0f);
    mEffect->processReplacing(mEffect, nullptr, oneNull, 8);
    EXPECT_EQ(left[0], 0.0f);
    float* outputs[2] = {left, left};
    mEffect->processReplacing(mEffect, nullptr, outputs, 0);
    mEffect->processReplacing(mEffect, nullptr, outputs, -4);
    EXPECT_EQ(mSynth->blocks, before);
}

TEST_F(Vst2WrapperTest, PrecisionSampleRateAndBlockSize)
{
    Open();
    EXPECT_EQ(Call(effSetProcessPrecision, 0, kVstProcessPrecision64), 0);
    EXPECT_EQ(Call(effSetProcessPrecision, 0, 7), 0);
    EXPECT_EQ(Call(effSetProcessPrecision, 0, kVstProcessPrecision32), 1);

    Call(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    EXPECT_DOUBLE_EQ(mSynth->setup.sampleRate, 96000.0);
    EXPECT_EQ(Host().CallsOf(audioMasterIOChanged).size(), 1u);
    Call(effSetBlockSize, 0, 256);
    EXPECT_EQ(mSynth->setup.maxSamplesPerBlock, 256);
    const int setups = mSynth->setups;
    Call(effSetBlockSize, 0, 256);
    Call(effSetBlockSize, 0, -1);
    // Repeating the current size or passing a negative one must not set the processor up again.
    EXPECT_EQ(mSynth->setups, setups);

    // 64-bit blocks while set up for 32 bits are silence.
    Call(effMainsChanged, 0, 1);
    // Starts at 1.0, so the zeros show that the wrapper really wrote silence.
    std::vector<double> left(8, 1.0);
    std::vector<double> right(8, 1.0);
    double* outputs[2] = {left.data(), right.data()};
    mEffect->processDoubleReplacing(mEffect, nullptr, outputs, 8);
    EXPECT_EQ(left, std::vector<double>(8, 0.0));
    EXPECT_EQ(mSynth->blocks, 0);
}

TEST_F(Vst2WrapperTest, ProgramsAndBypass)
{
    Open();
    EXPECT_EQ(Text(effGetProgramName, 0), "Init");
    char name[64] = {};
    EXPECT_EQ(Call(effGetProgramNameIndexed, 3, 0, name), 1);
    EXPECT_STREQ(name, "Lead");
    EXPECT_EQ(Call(effGetProgramNameIndexed, 9, 0, name), 0);

    Call(effSetProgram, 0, 2);
    EXPECT_EQ(Call(effGetProgram), 2);
    EXPECT_EQ(Text(effGetProgramName, 0), "Bass");
    Call(effSetProgram, 0, 9); // beyond the program list: stored, nothing queued
    EXPECT_EQ(Call(effSetBypass, 0, 1), 1);

    Call(effMainsChanged, 0, 1);
    Process(16);
    ASSERT_EQ(mSynth->received[kProgramListId].size(), 1u);
    // The index is scaled by the last of the four programs, 2 / 3. The single entry also shows
    // that program 9 queued nothing.
    EXPECT_NEAR(mSynth->received[kProgramListId][0].second, 2.0 / 3.0, 1e-9);
    ASSERT_EQ(mSynth->received[kBypassId].size(), 1u);
    EXPECT_DOUBLE_EQ(mSynth->received[kBypassId][0].second, 1.0);

    MidiProgramName program {};
    // The index field is an input: the caller picks the entry, the call fills in the rest and
    // answers the number of programs. The category query below works the same way.
    program.thisProgramIndex = 2;
    EXPECT_EQ(Call(effGetMidiProgramName, 0, 0, &program), 4);
    EXPECT_STREQ(program.name, "Bass");
    EXPECT_EQ(program.parentCategoryIndex, 0);
    MidiProgramCategory category {};
    category.thisCategoryIndex = 1;
    EXPECT_EQ(Call(effGetMidiProgramCategory, 0, 0, &category), 2);
    EXPECT_STREQ(category.name, "Lead");
    // The index is the MIDI channel, and 99 lies beyond the 16 there are.
    EXPECT_EQ(Call(effGetMidiProgramName, 99, 0, &program), 0);
}

TEST_F(Vst2WrapperTest, DisplayRefreshUnderLiveSendsAGestureOnTheFirstParameter)
{
    Host().product = "Ableton Live 11";
    Open();
    ParameterInfo first {};
    mSynth->getParameterInfo(0, first);
    mSynth->setParamNormalized(first.id, 0.25);
    mSynth->getComponentHandler()->restartComponent(kParamValuesChanged);
    const auto& calls = Host().calls;
    // The gesture first sends a value that differs from the current one and then the real 0.25, so
    // the host ends on the true value. The display update comes only after the gesture is closed.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(calls[1].opcode, audioMasterAutomate);
    EXPECT_FLOAT_EQ(calls[1].opt, 0.75f);
    EXPECT_EQ(calls[2].opcode, audioMasterAutomate);
    EXPECT_FLOAT_EQ(calls[2].opt, 0.25f);
    EXPECT_EQ(calls[3].opcode, audioMasterEndEdit);
    EXPECT_EQ(calls[4].opcode, audioMasterUpdateDisplay);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(calls[static_cast<size_t>(i)].index, 0);
}

TEST_F(Vst2WrapperTest, DisplayRefreshElsewhereOnlyUpdatesTheDisplay)
{
    Open();
    mSynth->getComponentHandler()->restartComponent(kParamTitlesChanged);
    ASSERT_EQ(Host().calls.size(), 1u);
    EXPECT_EQ(Host().calls[0].opcode, audioMasterUpdateDisplay);
}

TEST_F(Vst2WrapperTest, EditorOpensTheViewInTheHostWindow)
{
    Open();
    // The call hands back a pointer to its own rectangle, so the test passes the address of a
    // pointer and frees nothing.
    ERect* rect = nullptr;
    ASSERT_EQ(Call(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, 400);
    EXPECT_EQ(rect->bottom - rect->top, 300);

    EXPECT_EQ(Call(effEditOpen, 0, 0, nullptr), 0);
    // Stands in for a native window; only its address is passed on to the fake view.
    int window = 0;
    EXPECT_EQ(Call(effEditOpen, 0, 0, &window), 1);
    EXPECT_EQ(FakeView::sAttached, 1);
    // The wheel movement travels in the float argument. The index tag differs from the one of the
    // identity query only in the case of its last letter.
    EXPECT_EQ(Call(effVendorSpecific, FourCC('s', 't', 'C', 'a'), FourCC('W', 'h', 'e', 'e'), nullptr, 2.0f), 1);
    EXPECT_FLOAT_EQ(FakeView::sWheel, 2.0f);
    Call(effEditIdle);
    Call(effEditClose);
    EXPECT_EQ(FakeView::sRemoved, 1);
    // With the view removed there is nothing to scroll, so the same message is now answered with
    // 0.
    EXPECT_EQ(Call(effVendorSpecific, FourCC('s', 't', 'C', 'a'), FourCC('W', 'h', 'e', 'e'), nullptr, 2.0f), 0);
}

TEST_F(Vst2WrapperTest, NksHostGetsShortUnitsAndVendorMessages)
{
    Host().nksCallbacks = true;
    Open();
    EXPECT_NE(mEffect->flags & effFlagsHasEditor, 0);
    EXPECT_TRUE(mSynth->notifier.IsNksHost());
    // The same parameter reads "semitone" for a host without NKS support.
    EXPECT_EQ(Text(effGetParamLabel, IndexOf(kTuneId)), "semi");

    // Host queries reach the notifier.
    int32_t answer = 0;
    EXPECT_EQ(Call(effVendorSpecific, 0x4E49000C, 0, &answer), 1);
    EXPECT_EQ(answer, 3);

    mSynth->notifier.NotifyHostPair20(5, 9);
    const auto sent = Host().CallsOf(audioMasterVendorSpecific);
    ASSERT_EQ(sent.size(), 1u);
    // The index is a signed field, so it is cast before being compared with the unsigned constant.
    EXPECT_EQ(static_cast<uint32_t>(sent[0].index), 0x4B490014u);
    EXPECT_EQ(sent[0].value, 2);
}

TEST_F(Vst2WrapperTest, NksHostWithoutEditorViewGetsNoEditor)
{
    Host().nksCallbacks = true;
    FakeSynth::withView = false;
    Open();
    // Both results depend on the view: without one the editor flag is missing, and the notifier
    // doesn't count the host as an NKS host although it offers the callbacks.
    EXPECT_EQ(mEffect->flags & effFlagsHasEditor, 0);
    EXPECT_FALSE(mSynth->notifier.IsNksHost());
}

TEST_F(Vst2WrapperTest, CloseTerminatesThePlugin)
{
    Open();
    Call(effMainsChanged, 0, 1);
    Process(8);
    // Closes while still resumed, with no suspend call first, so closing alone has to be enough to
    // release the synth.
    Close();
    EXPECT_EQ(FakeSynth::sLive, 0);
}
} // namespace
