// The VST2 back-end against the small VST2 test module: editor, MIDI output, self-test and bank chunk.
#include "fennick/src/Fennick_AlgorithmContext.h"
#include "fennick/src/Fennick_Parameters.h"
#include "fennick/src/vst2/CFakeHostVST2.h"
#include "fennick/tests/fixtures/TestVst2Probe.h"
#include "testkit/AaxRig.h"
#include "testkit/LogCapture.h"
#include "fennick/tests/FakeAaxHost.h"
#include "platform/aax/AaxAssert.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace fennick::testing;

namespace
{
class RecordingContainer : public AAX_IViewContainer
{
public:
    int32_t GetType() override { return 3; }
    // A made-up value that is never dereferenced here; the editor test looks for the same number
    // as the parent the effect received.
    void* GetPtr() override { return reinterpret_cast<void*>(intptr_t {0x2a0001}); }
    AAX_Result GetModifiers(uint32_t* modifiers) override
    {
        *modifiers = 0;
        return AAX_SUCCESS;
    }
    AAX_Result SetViewSize(AAX_Point& size) override
    {
        // Each request is appended, so a test can check how often the view was sized as well as
        // the last size.
        sizes.emplace_back(size.horz, size.vert);
        return AAX_SUCCESS;
    }
    AAX_Result HandleParameterMouseDown(const char*, uint32_t) override { return AAX_SUCCESS; }
    AAX_Result HandleParameterMouseDrag(const char*, uint32_t) override { return AAX_SUCCESS; }
    AAX_Result HandleParameterMouseUp(const char*, uint32_t) override { return AAX_SUCCESS; }
    // {width, height}
    std::vector<std::pair<float, float>> sizes;
};

class RecordingMidiOutput : public AAX_IMIDINode
{
public:
    AAX_CMidiStream* GetNodeBuffer() override { return nullptr; }
    AAX_Result PostMIDIPacket(AAX_CMidiPacket* packet) override
    {
        // Stored by value, so the record stays valid after the caller's packet is gone.
        posted.push_back(*packet);
        return AAX_SUCCESS;
    }
    AAX_ITransport* GetTransport() override { return nullptr; }
    std::vector<AAX_CMidiPacket> posted;
};

// The back-end over the test module, opened and set up.
struct EffectRig
{
    // The factory returns null, so the model has no back-end of its own and the one under test is
    // built directly on the same module file as the probe. Init and Setup run in the body, when
    // host and probe both exist.
    EffectRig() : model([](Fennick_Parameters*) { return nullptr; }), host(&model, FENNICK_TEST_VST2)
    {
        host.Init();
        host.Setup();
    }
    // Quit runs before the members are destroyed, while the probe and the model are still there.
    ~EffectRig() { host.Quit(); }
    // Declared before host, which is given its address and must be destroyed first.
    Fennick_Parameters model;
    CFakeHostVST2 host;
    TestVst2Probe probe {FENNICK_TEST_VST2};
};
} // namespace

TEST(FennickVst2Backend, DescribesTheEffectAndPassesAnEmptyBankChunk)
{
    EffectRig rig;
    // A fatal check, because the record is dereferenced further down.
    ASSERT_NE(rig.probe.record, nullptr);
    EXPECT_EQ(rig.host.GetVendorName(), "Velmora");
    EXPECT_EQ(rig.host.GetVersionString(), "V1.2.3");
    EXPECT_EQ(rig.host.GetUniqueID(), 0x54333033);
    ASSERT_EQ(rig.host.GetParameterCount(), 2);
    std::string name;
    float value = 0.0f;
    bool automatable = false;
    EXPECT_TRUE(rig.host.GetParameterInfo(1, name, value, automatable));
    EXPECT_EQ(name, "Tone");
    EXPECT_EQ(value, 0.25f);
    // A chunk record of 60 bytes holds an empty bank.
    const std::vector<unsigned char> empty(60, 0);
    // The zero length is not refused: the call succeeds and the effect is handed a chunk of 0
    // bytes.
    EXPECT_TRUE(rig.host.SetState(60, empty.data()));
    EXPECT_EQ(rig.probe.record->lastChunkLength.load(), 0);
}

TEST(FennickVst2Backend, TheEditorOpensInTheContainerAndTheFirstTickSizesTheView)
{
    EffectRig rig;
    ASSERT_NE(rig.probe.sizeWindow, nullptr);
    TestVst2Record& record = *rig.probe.record;
    RecordingContainer container;
    // Taken beforehand, so the check below counts only the opening made by CreateGUI.
    const int32_t opens = record.editorOpens.load();

    rig.host.CreateGUI(&container);
    EXPECT_EQ(record.editorOpens.load(), opens + 1);
    // The container's pointer reaches the effect unchanged as the parent window.
    EXPECT_EQ(record.editorParent.load(), intptr_t {0x2a0001});
    EXPECT_GE(record.cockosQueries.load(), 1);
    float width = 0.0f, height = 0.0f;
    rig.host.GetViewSize(width, height);
    EXPECT_EQ(width, 320.0f);
    EXPECT_EQ(height, 240.0f);

    // The first tick idles the editor and sizes the view; later ticks only idle it.
    const int32_t idles = record.editorIdles.load();
    rig.host.TimerWakeup();
    rig.host.TimerWakeup();
    EXPECT_EQ(record.editorIdles.load(), idles + 2);
    // Two ticks, yet one size: only the first of them passed the editor's 320 by 240 on to the
    // container.
    EXPECT_EQ(container.sizes, (std::vector<std::pair<float, float>> {{320.0f, 240.0f}}));

    // The effect's own resize requests, a size of 0 in either direction ignored.
    EXPECT_EQ(rig.probe.sizeWindow(400, 300), 1);
    EXPECT_EQ(rig.probe.sizeWindow(0, 300), 1);
    EXPECT_EQ(rig.probe.sizeWindow(400, 0), 1);
    EXPECT_EQ(container.sizes.size(), 2u);
    EXPECT_EQ(container.sizes.back(), (std::pair<float, float> {400.0f, 300.0f}));

    rig.host.CloseGUI();
    EXPECT_EQ(record.editorCloses.load(), 1);
    // After closing, a request still gets 1 as its answer, but neither it nor a tick may touch the
    // container, so the count stays at 2.
    EXPECT_EQ(rig.probe.sizeWindow(500, 300), 1);
    rig.host.TimerWakeup();
    EXPECT_EQ(container.sizes.size(), 2u);
}

// An editor without a rectangle fails the size's assertion and leaves the size as it was.
TEST(FennickVst2Backend, AnEditorWithoutARectangleFailsTheSizeAssertion)
{
    EffectRig rig;
    TestVst2Record& record = *rig.probe.record;
    RecordingContainer container;
    rig.host.CreateGUI(&container);
    // Captured from here on, so the log holds what the two failing calls and the closing write,
    // not what opening the editor wrote.
    testkit::LogCapture log("gui debug\n");
    record.editorWithoutRect.store(true);
    // Arbitrary values that differ from the editor's 320 by 240, so any write to them shows.
    float width = 7.0f, height = 9.0f;
    rig.host.GetViewSize(width, height);
    rig.host.TimerWakeup();
    // Switched off before the editor closes, so the fault is limited to the two calls above.
    record.editorWithoutRect.store(false);
    rig.host.CloseGUI();
    EXPECT_EQ(width, 7.0f);
    EXPECT_EQ(height, 9.0f);
    EXPECT_TRUE(container.sizes.empty());
    // One failed check comes from GetViewSize and one from the tick, which needs the rectangle to
    // size the view.
    EXPECT_EQ(log.Starting("assert fail  => eRect != 0\nat file : CFakeHostVST2.cpp:").size(), 2u);
    // The category admits except: both checks threw and were stopped there.
    EXPECT_EQ(log.Starting("CFakeHostVST2::GetViewSize: exception stopped").size(), 1u);
    EXPECT_EQ(log.Starting("CFakeHostVST2::TimerWakeup: exception stopped").size(), 1u);
}

// An index outside the parameters fails the check; where the category admits except it throws, and the
// query stops it and answers false with its outputs untouched.
TEST(FennickVst2Backend, AParameterIndexOutsideTheEffectFailsItsCheckWithoutThrowing)
{
    EffectRig rig;
    testkit::LogCapture log("");
    // The nearest invalid indices on either side of the two parameters, 0 and 1.
    for (const int32_t index : {-1, 2})
    {
        SCOPED_TRACE(index);
        // Emptied for each index, since the counts below expect exactly one entry.
        log.Clear();
        std::string name = "kept";
        float value = 0.5f;
        bool automatable = false;
        // Starts as true, so the false checked below has to come from the call.
        bool answer = true;
        EXPECT_NO_THROW(answer = rig.host.GetParameterInfo(index, name, value, automatable));
        EXPECT_FALSE(answer);
        EXPECT_EQ(name, "kept");
        EXPECT_EQ(value, 0.5f);
        const auto failed = log.Starting("assert fail  => 0<=inID && inID<GetParameterCount()\nat file : "
                                         "CFakeHostVST2.cpp:");
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0].category, "fakehost");
        // The message carries the values at the time of failure: for index 2 it reads inID = 2
        // next to a count of 2.
        EXPECT_NE(failed[0].message.find("\nBad access to parameters info\n[LOG] ## inID = " + std::to_string(index) +
                                         "\n[LOG] ## GetParameterCount() = 2"),
                  std::string::npos);
        EXPECT_EQ(log.Starting("CFakeHostVST2::GetParameterInfo: exception stopped").size(), 1u);
    }
}

TEST(FennickVst2Backend, MidiOutputReachesTheAaxNodeOnlyDuringABlockAndOnlyAsMidi)
{
    testkit::LogCapture log("midi error\n");
    EffectRig rig;
    ASSERT_NE(rig.probe.send, nullptr);
    testkit::AaxInstanceContext instance(64);
    RecordingMidiOutput output;
    // The node has to be in the context before Process, because the effect sends its output during
    // that call.
    instance.context.mMIDIOutput = &output;
    // A note and a SysEx start: the note comes back as output, the SysEx message is not passed on.
    instance.midi.packets = {{5, 3, {0x90, 48, 90, 0}, false}, {7, 1, {0xF0, 0, 0, 0}, false}};
    const int32_t before = rig.probe.record->midiEventsIn.load();
    rig.host.Process(&instance.context);
    // Two packets went in but one event arrived, so the SysEx start was dropped on the way to the
    // effect.
    EXPECT_EQ(rig.probe.record->midiEventsIn.load(), before + 1);
    ASSERT_EQ(output.posted.size(), 1u);
    // The timestamp and all three data bytes survive the trip into the effect and back.
    EXPECT_EQ(output.posted[0].mTimestamp, 5u);
    EXPECT_EQ(output.posted[0].mData[0], 0x90);
    EXPECT_EQ(output.posted[0].mData[1], 48);
    EXPECT_EQ(output.posted[0].mData[2], 90);
    EXPECT_EQ(instance.left[0], 0.5f);
    // One line per packet of the block.
    EXPECT_EQ(log.Containing("VST2 > Push Input Event... NdNode = 2").size(), 2u);

    // From the editor's thread, between blocks: nothing is posted.
    std::thread editor([&] { rig.probe.send(); });
    // Joined before posted is read, which keeps the two threads from using it at once.
    editor.join();
    EXPECT_EQ(output.posted.size(), 1u);
}

TEST(FennickVst2Backend, TheSelfTestRunsOnlyWhenTheBundleCategoryLogsAtDebugLevel)
{
    struct Case
    {
        const char* categories;
        bool selfTest;
    };
    for (const Case& c : {Case {"bundle debug\ninit debug\n", true}, Case {"init debug\n", false}})
    {
        SCOPED_TRACE(c.categories);
        // Must exist before the rig, since the self-test runs while the rig is being set up.
        testkit::LogCapture log(c.categories);
        int32_t processed = 0;
        {
            // The rig lives in an inner block, so the back-end has quit before the log is
            // examined. The process count is copied out first because the record is reached
            // through the probe.
            EffectRig rig;
            ASSERT_NE(rig.probe.record, nullptr);
            processed = rig.probe.record->processCalls.load();
        }
        const bool ran = log.Contains("HOST> Init check sequence...");
        EXPECT_EQ(ran, c.selfTest);
        // Without the self-test none of the lines below are expected.
        if (!c.selfTest)
            continue;
        // The lines follow the test module's own data: Level at 0.5 displays as 50 and Tone at
        // 0.25 as 25.
        for (const char* line :
             {"Name = Fennick Test", "Vendor = Velmora", "Product = Fennick Test Instrument", "numPrograms = 2",
              "numParams = 2", "numInputs = 2", "numOutputs = 2", "Program 0: Init", "Program 1: Deep",
              "Iterate Program OK", "Param 0: Level[50,%] normalized = 0.5", "Param 1: Tone[25,%] normalized = 0.25",
              "Iterate parameters OK", "Can do midiProgramNames", "definitely not!", "yes", "Can-Do OK",
              "HOST> Done..."})
            EXPECT_TRUE(log.Contains(line)) << line;
        // The self-test processes five blocks and logs each, so the effect's own count must be at
        // least 5.
        EXPECT_EQ(log.Containing("HOST> Process Replacing...").size(), 5u);
        EXPECT_GE(processed, 5);
    }
}

TEST(FennickVst2Backend, TheEntryPointIsFoundUnderItsOlderNameAndAModuleWithoutOneHasNoEffect)
{
    testkit::LogCapture log("bundle error\nfakehost info\n");
    Fennick_Parameters model([](Fennick_Parameters*) { return nullptr; });
    {
        CFakeHostVST2 host(&model, FENNICK_TEST_VST2_MAIN);
        // The count is available before Init, so the constructor has already found the entry point
        // and made the effect.
        EXPECT_EQ(host.GetParameterCount(), 2);
        host.Init();
        host.Quit();
    }
    // Quitting leaves a function-entry trace: file, line and the qualified name.
    const auto quit = log.Starting("CFakeHostVST2.cpp:");
    // The host has been destroyed by now, so exactly one entry also means that its destructor adds
    // no second trace.
    ASSERT_EQ(quit.size(), 1u);
    EXPECT_NE(quit[0].message.find(" [CFakeHostVST2::Quit] "), std::string::npos);
    // The VST3 test module exports none of the three names.
    CFakeHostVST2 host(&model, FENNICK_TEST_VST3);
    // A count of -1 means there is no effect at all, as distinct from an effect with 0 parameters.
    EXPECT_EQ(host.GetParameterCount(), -1);
    EXPECT_TRUE(log.Contains(std::string("VST Plugin main entry not found (") + FENNICK_TEST_VST3 + ")"));
}

// An automation the AAX side refuses (no such parameter) is reported to the AAX host as a failed check.
TEST(FennickVst2Effect, AnAutomationTheDataModelRefusesIsReportedToTheAaxHost)
{
    FakeAaxHost::Services services;
    // The model is left without a back-end and is not initialised, so it has no parameter for the
    // index 4242 used below.
    Fennick_Parameters model([](Fennick_Parameters*) { return nullptr; });
    CFakeHostVST2 host(&model, "");
    Vst2Abi::AEffect effect {};
    // The callback is static and gets only the effect, so the user field is its way back to the
    // back-end object.
    effect.user = &host;
    // Host services are global; the earlier ones are kept so they can be put back.
    AAX_IHostServices* const previous = aax::HostServices();
    aax::SetHostServices(&services);
    testkit::LogCapture log("fakehost debug\n");
    CFakeHostVST2::staticHostCallback(&effect, Vst2Abi::audioMasterAutomate, 4242, 0, nullptr, 0.5f);
    // Restored before the test ends, because services is a local object and the global pointer
    // would outlive it.
    aax::SetHostServices(previous);
    EXPECT_EQ(services.asserts, std::vector<std::string> {"res == AAX_SUCCESS"});
    // The request is logged as well, so the refused parameter's number can be found beside the
    // failed check.
    EXPECT_FALSE(log.Containing("Plugin asked us to automate parameter 4242").empty());
}
