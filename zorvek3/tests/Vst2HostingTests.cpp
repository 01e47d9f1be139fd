// Hosts the built module the way a VST2 host does: loaded by path, created through its VST2 entry, driven
// through the effect record's dispatcher and process calls.
#include "generated/ProductInfo.h"
#include "platform/SharedLibrary.h"
#include "platform/Vst2Abi.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Vst2Abi;

namespace
{
using EntryProc = AEffect* (*)(audioMasterCallback);

constexpr VstInt32 kUniqueId = 0x54333033; // "T303"
constexpr double kRate = 44100.0;
// Both the size announced with effSetBlockSize and the frames of each processReplacing call, so no
// call exceeds what the plug-in was told.
constexpr int kBlock = 512;

// What the host answers and what it was asked for; the plug-in may call back from its own threads.
struct HostState
{
    // Guards the fields below. Never hold it while calling into the plug-in: HostCallback takes it
    // too, and a callback on the same thread would deadlock on this non-recursive mutex.
    std::mutex mutex;
    VstIntPtr version = 2400;
    VstTimeInfo timeInfo {};
    // Every opcode in order of arrival, repeats included; SetUp empties it for each test.
    std::vector<VstInt32> opcodes;
};

// One state for the whole process, because HostCallback makes no use of its effect argument and
// has nothing else to find a state by.
HostState& Host()
{
    static HostState state;
    return state;
}

VstIntPtr HostCallback(AEffect* /*effect*/, VstInt32 opcode, VstInt32 /*index*/, VstIntPtr /*value*/, void* ptr,
                       float /*opt*/)
{
    HostState& host = Host();
    std::lock_guard<std::mutex> lock(host.mutex);
    // Recorded before the switch, so requests answered with 0 are logged as well.
    host.opcodes.push_back(opcode);
    switch (opcode)
    {
    case audioMasterVersion: return host.version;
    case audioMasterWantMidi: return 1;
    // The address stays good after the lock is released: the state is static, and SetUp assigns a
    // new value in place instead of replacing the object.
    case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&host.timeInfo);
    case audioMasterGetProductString:
        if (ptr == nullptr)
            return 0;
        // strncpy fills the rest of the field with zeros, so the caller's buffer must hold the
        // full kVstMaxProductStrLen bytes, not just the 16 characters of the name.
        std::strncpy(static_cast<char*>(ptr), "Zorvek Test Host", kVstMaxProductStrLen);
        return 1;
    case audioMasterCanDo: return 0;
    default: return 0;
    }
}

class Vst2HostingTest : public ::testing::Test
{
protected:
    // The module stays loaded for the whole run: its threads and the toolkit's hosting share it.
    static void SetUpTestSuite()
    {
        sModule = new platform::SharedLibrary();
        const std::string path = std::string(ZORVEK3_BUNDLE) + "/Contents/x86_64-linux/zorvek3_vst3.so";
        // This only records a failure; the IsOpen assertion in SetUp then stops each test before
        // its body runs.
        if (!sModule->Open(path))
            ADD_FAILURE() << sModule->ErrorText();
    }

    // A failed assertion here skips the test body but not TearDown, which then finds mEffect null
    // and does nothing. The host state outlives a test, so its version, log and transport are set
    // anew each time.
    void SetUp() override
    {
        ASSERT_TRUE(sModule->IsOpen());
        mEntry = reinterpret_cast<EntryProc>(sModule->FindSymbol("VSTPluginMain"));
        ASSERT_NE(mEntry, nullptr);
        std::lock_guard<std::mutex> lock(Host().mutex);
        Host().version = 2400;
        Host().opcodes.clear();
        Host().timeInfo = VstTimeInfo {};
        Host().timeInfo.sampleRate = kRate;
        Host().timeInfo.tempo = 120.0;
        Host().timeInfo.timeSigNumerator = 4;
        Host().timeInfo.timeSigDenominator = 4;
        Host().timeInfo.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid;
    }

    // Also closes an effect left open when an assertion ends a test early; a test that closes its
    // own effect sets mEffect to null first.
    void TearDown() override { Close(); }

    // Creates the effect and brings it up as a host does before playing.
    void Start()
    {
        // The entry already calls HostCallback, since it refuses a host that answers version 0, so
        // the host state must be ready before this line.
        mEffect = mEntry(&HostCallback);
        ASSERT_NE(mEffect, nullptr);
        Call(effOpen);
        // The rate travels in the float argument, the block size in the value argument. Both are
        // set before effMainsChanged with 1 resumes the effect, so processing starts with them
        // known.
        Call(effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
        Call(effSetBlockSize, 0, kBlock);
        Call(effMainsChanged, 0, 1);
    }
    void Close()
    {
        if (mEffect == nullptr)
            return;
        // Suspends before closing, the reverse of Start. The result of effClose is checked with
        // EXPECT so that the pointer is cleared even on failure and nothing dispatches to a closed
        // effect.
        Call(effMainsChanged, 0, 0);
        EXPECT_EQ(Call(effClose), 1);
        mEffect = nullptr;
    }

    VstIntPtr Call(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0)
    {
        return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
    }
    std::string Text(VstInt32 opcode, VstInt32 index = 0)
    {
        char text[256];
        // The filler tells an untouched buffer from an empty answer: with nothing written the
        // result is 255 x's, and "" means the plug-in wrote a terminator itself. The zero in the
        // last byte bounds the string in either case.
        std::memset(text, 'x', sizeof(text));
        text[sizeof(text) - 1] = 0;
        Call(opcode, index, 0, text);
        return text;
    }

    void NoteOn(int delta, int pitch, int velocity)
    {
        VstMidiEvent note {};
        note.type = kVstMidiType;
        note.byteSize = sizeof(note);
        note.deltaFrames = delta;
        // Status byte of a MIDI note-on on the first channel; pitch and velocity follow as the two
        // data bytes.
        note.midiData[0] = char(0x90);
        note.midiData[1] = char(pitch);
        note.midiData[2] = char(velocity);
        VstEvents events {};
        events.numEvents = 1;
        // The list points at a local event, so both are valid only until the dispatcher call
        // returns.
        events.events[0] = reinterpret_cast<VstEvent*>(&note);
        Call(effProcessEvents, 0, 0, &events);
    }

    // Runs blocks of processReplacing and answers the RMS of both channels over all of them.
    double Render(int blocks)
    {
        // Both channels are gathered into one series, so a single silent channel lowers the result
        // without making it zero. Render(40) measures 40 * 512 * 2 = 40960 samples, about 0.46
        // seconds of sound.
        std::vector<float> left(kBlock), right(kBlock), all;
        for (int b = 0; b < blocks; ++b)
        {
            std::fill(left.begin(), left.end(), -2.0f);
            std::fill(right.begin(), right.end(), -2.0f);
            float* outputs[2] = {left.data(), right.data()};
            mEffect->processReplacing(mEffect, nullptr, outputs, kBlock);
            {
                // Locked only after processReplacing has returned, because the plug-in may ask for
                // the time from inside that call. Render(4) moves the position on by 2048 samples.
                std::lock_guard<std::mutex> lock(Host().mutex);
                Host().timeInfo.samplePos += kBlock;
            }
            EXPECT_TRUE(testkit::AllFinite(left.data(), left.size()));
            EXPECT_TRUE(testkit::AllFinite(right.data(), right.size()));
            all.insert(all.end(), left.begin(), left.end());
            all.insert(all.end(), right.begin(), right.end());
        }
        return testkit::Rms(all);
    }

    // The first automatable continuous parameter: the one the value and state checks move.
    VstInt32 ContinuousParameter()
    {
        for (VstInt32 i = 0; i < mEffect->numParams; ++i)
        {
            // Fresh for each index, so flags of an earlier parameter cannot carry over; the
            // condition reads them only after the properties call has answered 1.
            VstParameterProperties props {};
            if (Call(effCanBeAutomated, i) == 1 && Call(effGetParameterProperties, i, 0, &props) == 1 &&
                (props.flags & kVstParameterCanRamp) != 0 && !Text(effGetParamName, i).empty())
                return i;
        }
        // No parameter qualifies; callers assert that the index is not negative before using it.
        return -1;
    }

    // Sets a parameter as the host does and lets it reach both the audio side and the controller.
    void SetAndDeliver(VstInt32 index, float value)
    {
        mEffect->setParameter(mEffect, index, value);
        Render(1);
        Call(effEditIdle);
    }

    // Until the parameter reads the value (the plug-in applies states on its own message thread).
    float SettledValue(VstInt32 index, float expected)
    {
        // Polls every 20 ms for at most 30 seconds, with an idle call each time so that the
        // controller side can move on. The last value read is returned even when time runs out, so
        // the caller still has to compare it.
        float value = mEffect->getParameter(mEffect, index);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::fabs(value - expected) > 1e-4f && std::chrono::steady_clock::now() < deadline)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            Call(effEditIdle);
            value = mEffect->getParameter(mEffect, index);
        }
        return value;
    }

    static inline platform::SharedLibrary* sModule = nullptr;
    EntryProc mEntry = nullptr;
    // Set only while an effect is open; Call and Render dereference it unchecked.
    AEffect* mEffect = nullptr;
};
} // namespace

TEST_F(Vst2HostingTest, BothEntriesCreateTheSameEffectAndRefuseAVersionlessHost)
{
    // Run alone (as CTest does), no VST3 entry has been called before: a VST2 host calls none.
    const auto main = reinterpret_cast<EntryProc>(sModule->FindSymbol("MAIN"));
    ASSERT_NE(main, nullptr);
    for (EntryProc entry : {mEntry, main})
    {
        mEffect = entry(&HostCallback);
        ASSERT_NE(mEffect, nullptr);
        EXPECT_EQ(mEffect->magic, FourCC('V', 's', 't', 'P'));
        EXPECT_EQ(mEffect->uniqueID, kUniqueId);
        EXPECT_EQ(Call(effClose), 1);
        mEffect = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(Host().mutex);
        // Changed in a block of its own, so the lock is gone before the entries below call back
        // for the version.
        Host().version = 0;
    }
    EXPECT_EQ(mEntry(&HostCallback), nullptr);
    EXPECT_EQ(main(&HostCallback), nullptr);
}

TEST_F(Vst2HostingTest, EffectRecordAndIdentity)
{
    Start();
    EXPECT_EQ(mEffect->magic, kEffectMagic);
    EXPECT_EQ(mEffect->uniqueID, kUniqueId);
    struct Flag
    {
        VstInt32 bit;
        const char* name;
    };
    for (const Flag& f : {Flag {effFlagsIsSynth, "synth"}, Flag {effFlagsProgramChunks, "chunks"},
                          Flag {effFlagsCanReplacing, "replacing"}, Flag {effFlagsHasEditor, "editor"}})
        EXPECT_NE(mEffect->flags & f.bit, 0) << f.name;
    EXPECT_GT(mEffect->numParams, 4000);
    EXPECT_EQ(mEffect->numOutputs, 2);
    EXPECT_GE(mEffect->numPrograms, 1);
    // One byte for each part, major highest: 1.2.3 build 4 gives 0x01020304. The build keeps its
    // low eight bits, so 300 would count as 44.
    EXPECT_EQ(mEffect->version,
              static_cast<int32_t>((ProductInfo::kVersionMajor << 24) + (ProductInfo::kVersionMinor << 16) +
                                   (ProductInfo::kVersionPatch << 8) + (ProductInfo::kVersionBuild & 0xFF)));
    EXPECT_EQ(Call(effGetVendorVersion), mEffect->version);
    EXPECT_EQ(Call(effGetVstVersion), 2400);
    EXPECT_EQ(Call(effGetPlugCategory), kPlugCategSynth);
    EXPECT_EQ(Text(effGetEffectName), ProductInfo::kProductName);
    EXPECT_EQ(Text(effGetVendorString), ProductInfo::kVendor);
    EXPECT_EQ(Text(effGetProductString), ProductInfo::kProductName);

    char id[16] {};
    EXPECT_EQ(Call(effVendorSpecific, FourCC('s', 't', 'C', 'A'), FourCC('F', 'U', 'I', 'D'), id), 1);
    // The id is exactly 16 bytes with no terminator, hence memcmp and not a string comparison.
    EXPECT_EQ(std::memcmp(id, "mleVVASIT303Proc", 16), 0);

    struct Case
    {
        const char* text;
        VstIntPtr answer;
    };
    // The answers are 1 for yes, -1 for no and 0 for unknown. The receive names match in either
    // case, while NKSCallbacks must match exactly.
    const Case cases[] = {
        {"receiveVstMidiEvent", 1}, {"RECEIVEVSTMIDIEVENT", 1}, {"receiveVstTimeInfo", 1}, {"receiveVstEvents", -1},
        {"sendVstEvents", -1},      {"NKSCallbacks", 1},        {"nkscallbacks", 0},       {"noSuchFeature", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(effCanDo, 0, 0, const_cast<char*>(c.text)), c.answer) << c.text;

    // The host was asked for its version and product; MIDI was requested at resume.
    std::lock_guard<std::mutex> lock(Host().mutex);
    // Reads the log under the lock taken above, so no dispatcher call may follow in this test
    // body; the lock ends before TearDown closes the effect.
    const auto asked = [&](VstInt32 opcode) {
        return std::find(Host().opcodes.begin(), Host().opcodes.end(), opcode) != Host().opcodes.end();
    };
    EXPECT_TRUE(asked(audioMasterVersion));
    EXPECT_TRUE(asked(audioMasterGetProductString));
    EXPECT_TRUE(asked(audioMasterWantMidi));
}

TEST_F(Vst2HostingTest, ParametersAnswerNamesTextsAndValues)
{
    Start();
    const VstInt32 index = ContinuousParameter();
    ASSERT_GE(index, 0);
    const std::string name = Text(effGetParamName, index);
    EXPECT_LE(name.size(), 32u) << name;
    EXPECT_LE(Text(effGetParamLabel, index).size(), size_t(kVstMaxParamStrLen));

    const float before = mEffect->getParameter(mEffect, index);
    EXPECT_GE(before, 0.0f);
    EXPECT_LE(before, 1.0f);
    // At least 0.3 away from the current value, so the display text has to change: 0.3 goes to
    // 0.8, and 0.5 goes to 0.2.
    const float target = before < 0.5f ? 0.8f : 0.2f;
    const std::string oldText = Text(effGetParamDisplay, index);
    EXPECT_FALSE(oldText.empty());
    EXPECT_LE(oldText.size(), size_t(kVstMaxParamStrLen));

    // A value the host sets shows at once in the display and reaches the controller after delivery.
    mEffect->setParameter(mEffect, index, target);
    const std::string newText = Text(effGetParamDisplay, index);
    EXPECT_NE(newText, oldText) << name;
    EXPECT_LE(newText.size(), size_t(kVstMaxParamStrLen));
    Render(1);
    Call(effEditIdle);
    EXPECT_NEAR(SettledValue(index, target), target, 1e-4) << name;
    EXPECT_EQ(Text(effGetParamDisplay, index), newText);

    // Indexes beyond the table are nothing.
    mEffect->setParameter(mEffect, mEffect->numParams, 0.5f);
    // numParams is the first index past the end. The write before it must have no effect, and the
    // reads give 0 and empty texts.
    EXPECT_EQ(mEffect->getParameter(mEffect, mEffect->numParams), 0.0f);
    EXPECT_EQ(Text(effGetParamName, mEffect->numParams), "");
    EXPECT_EQ(Text(effGetParamDisplay, mEffect->numParams), "");
}

TEST_F(Vst2HostingTest, IndexesFollowTheParameterIdsNotTheVst3Listing)
{
    // VST2 projects store automation by index: the first declared parameters keep indexes 0 and 1, although
    // VST3 hosts list the played controls first.
    Start();
    const auto endsWith = [](const std::string& text, const std::string& tail) {
        // The length is compared first; a shorter text would make the unsigned subtraction wrap
        // and compare throw.
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    // The names are the parameters' display names: F1's mode and sync switch.
    EXPECT_TRUE(endsWith(Text(effGetParamName, 0), "F1 Mode")) << Text(effGetParamName, 0);
    EXPECT_TRUE(endsWith(Text(effGetParamName, 1), "F1 Sync")) << Text(effGetParamName, 1);
}

TEST_F(Vst2HostingTest, NoteOnRendersSoundAndSuspendSilences)
{
    Start();
    Render(4); // the default preset settles
    NoteOn(0, 48, 100);
    EXPECT_GT(Render(40), 1e-4);

    // TearDown suspends again, so the effect must accept being suspended twice.
    Call(effMainsChanged, 0, 0);
    // Filled with non-zero samples, so a peak of 0 proves that the suspended effect wrote silence
    // and did not just leave the buffers alone.
    std::vector<float> left(kBlock, -1.0f), right(kBlock, -1.0f);
    float* outputs[2] = {left.data(), right.data()};
    mEffect->processReplacing(mEffect, nullptr, outputs, kBlock);
    EXPECT_EQ(testkit::Peak(left.data(), left.size()), 0.0);
    EXPECT_EQ(testkit::Peak(right.data(), right.size()), 0.0);
}

TEST_F(Vst2HostingTest, ChunkRoundTripRestoresAndATruncatedChunkIsRefused)
{
    Start();
    Render(4);
    const VstInt32 index = ContinuousParameter();
    ASSERT_GE(index, 0);
    const float saved = 0.25f;
    const float changed = 0.75f;
    SetAndDeliver(index, saved);
    // Waits until the value has arrived, so that the chunk taken next contains it.
    ASSERT_NEAR(SettledValue(index, saved), saved, 1e-4);

    void* data = nullptr;
    const VstIntPtr size = Call(effGetChunk, 0, 0, &data);
    ASSERT_GT(size, 0);
    ASSERT_NE(data, nullptr);
    // Copied at once, because the memory behind data belongs to the plug-in and the chunk is
    // needed after further calls into it.
    const std::vector<char> chunk(static_cast<char*>(data), static_cast<char*>(data) + size);

    SetAndDeliver(index, changed);
    ASSERT_NEAR(SettledValue(index, changed), changed, 1e-4);
    EXPECT_EQ(Call(effSetChunk, 0, size, const_cast<char*>(chunk.data())), 1);
    // An answer of 1 means the chunk was accepted; the value itself may follow later, hence the
    // polling.
    EXPECT_NEAR(SettledValue(index, saved), saved, 1e-4);

    // Moves away from the saved value again, so that a state applied from the truncated chunk
    // would show.
    SetAndDeliver(index, changed);
    ASSERT_NEAR(SettledValue(index, changed), changed, 1e-4);
    std::vector<char> truncated(chunk.begin(), chunk.begin() + size / 2);
    EXPECT_EQ(Call(effSetChunk, 0, static_cast<VstIntPtr>(truncated.size()), truncated.data()), 0);
    // A fixed wait, since SettledValue would return at once: the parameter already reads the
    // expected value. The pause gives a wrongly applied state time to appear.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Call(effEditIdle);
    EXPECT_NEAR(mEffect->getParameter(mEffect, index), changed, 1e-4);

    // Still plays after the restores.
    NoteOn(0, 45, 100);
    EXPECT_GT(Render(20), 1e-4);
}
