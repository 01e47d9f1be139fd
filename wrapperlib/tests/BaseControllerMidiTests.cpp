// Host MIDI controllers, program change, MIDI learn, encoder steps and the browser/hardware glue of the
// controller, against fakes of the MIDI configuration, preset browser, GUI and MIDI output.
#include "ControllerTestHost.h"
#include "HostingTestRig.h"

#include "testkit/LogCapture.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "testkit/CountingAllocator.h"
#include "testkit/TempDir.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/GUI/JucedGuiParamController.h"
#include "wrapperlib/src/Midi/IOutputMidiManager.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "testkit/PresetManagerLinkStub.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

using namespace WrapperLib;
using namespace Steinberg;

namespace
{
struct FakeConfig : JuceVelmoraLib::IMidiConfigManager
{
    bool LoadMIDIConfigs(const std::string& path, bool factory) override
    {
        if (mLoadSink != nullptr)
            mLoadSink->emplace_back(path, factory);
        return true;
    }
    void SetReady(bool) override {}
    void SelectConfigForController(const std::string&) override {}
    std::vector<std::pair<int, int>> GetControllersForParam(uint32_t id) override
    {
        std::vector<std::pair<int, int>> pairs;
        for (const auto& [pair, assignment] : mAssignments)
            if (assignment.mParamId == static_cast<int32_t>(id))
                pairs.push_back(pair);
        return pairs;
    }
    std::string ExportCurrentConfig() const override { return {}; }
    bool ApplyConfig(const std::string&) override { return true; }
    JuceVelmoraLib::MidiAssignment GetAssignment(int32_t controller, int32_t channel, bool) override
    {
        const auto found = mAssignments.find({controller, channel});
        return found == mAssignments.end() ? JuceVelmoraLib::MidiAssignment {} : found->second;
    }
    int32_t GetAssignedParamId(int32_t controller, int32_t channel, int32_t) override
    {
        return GetAssignment(controller, channel, false).mParamId;
    }
    bool FindRpnParam(int32_t number, int32_t channel, bool nrpn, int32_t& outId) override
    {
        mRpnAsked.push_back({number, channel, nrpn ? 1 : 0});
        outId = mRpnTarget;
        return mRpnTarget >= 0;
    }
    std::string GetCurrentConfigName() const override { return "User"; }
    bool SetMIDICCAssigned(int32_t id, int32_t controller, int32_t channel, int32_t, bool) override
    {
        ++mAssignCalls;
        for (auto it = mAssignments.begin(); it != mAssignments.end();)
            it = it->second.mParamId == id ? mAssignments.erase(it) : std::next(it);
        if (controller >= 0)
            mAssignments[{controller, channel}] = {id, true, 0.0f, 1.0f, 0, false, false};
        return true;
    }
    void OnCurrentConfigModified(int32_t) override { ++mModified; }
    void NotifySelectionChanged(int32_t id, bool) override { mSelections.push_back(id); }

    std::map<std::pair<int, int>, JuceVelmoraLib::MidiAssignment> mAssignments;
    std::vector<std::pair<std::string, bool>>* mLoadSink = nullptr;
    std::vector<std::array<int, 3>> mRpnAsked;
    std::vector<int32_t> mSelections;
    int32_t mRpnTarget = -1;
    int mAssignCalls = 0;
    int mModified = 0;
};

struct FakeBrowser : JuceVelmoraLib::IPresetBrowserController
{
    bool Start(const std::string&, const std::vector<std::string>&, bool) override { return true; }
    void SetDatabaseExisted(bool) override {}
    int GetBrowsingMode() const override { return mMode; }
    void SetBrowsingMode(int mode, bool) override { mMode = mode; }
    bool IsStageView() const override { return false; }
    void OnControllerMessage() override { ++mControllerMessages; }
    bool SelectPlaylist(int index) override
    {
        mPlaylists.push_back(index);
        return true;
    }
    bool SetPlaylistSongIndex(int index) override
    {
        mSongs.push_back(index);
        return true;
    }
    bool SelectPreset(int index) override
    {
        mPresets.push_back(index);
        return true;
    }
    bool SelectPresetFile(const std::string& path) override
    {
        mFiles.push_back(path);
        return true;
    }
    void SetBrowserText(const std::string& name) override { mControllerName = name; }
    bool HasView() const override { return mHasView; }
    bool IsViewShowing() const override { return mShowing; }
    void TriggerViewUpdate() override { ++mUpdates; }
    void ShowMissingFilesWarning() override { ++mWarnings; }

    int mMode = -1;
    int mControllerMessages = 0;
    std::vector<int> mPlaylists, mSongs, mPresets;
    std::vector<std::string> mFiles;
    std::string mControllerName;
    bool mHasView = true;
    bool mShowing = false;
    int mUpdates = 0;
    int mWarnings = 0;
};

struct FakePresetManager : presetlinktest::PresetManagerLinkStub
{
    bool IsAsyncLoading() const override { return mAsyncLoading; }
    JuceVelmoraLib::IPresetBrowserController* GetBrowserController() override { return mBrowser; }
    void RecordUsageEvent(const std::string& category, const std::string& action, int) override
    {
        mEvents.push_back(category + "/" + action);
    }

    JuceVelmoraLib::IPresetBrowserController* mBrowser = nullptr;
    bool mAsyncLoading = false;
    std::vector<std::string> mEvents;
};

struct FakeOutputMidi : IOutputMidiManager
{
    std::vector<std::string> ParseControllerNames(const std::string&) override { return {}; }
    bool LoadControllers(const std::string&) override { return true; }
    std::vector<std::string> DetectConnectedController() override { return {}; }
    std::string GetCurrentControllerName() const override { return mName; }
    void Close() override {}
    uint32_t GetControllerFlags(const std::string&) const override { return mFlags; }
    bool SelectController(const std::string&) override
    {
        ++mSelects;
        return mSelectWorks;
    }
    void SendCurrentValues() override { ++mSends; }
    bool UnlockCurrentPort() override
    {
        ++mUnlocks;
        return true;
    }
    std::string GetPortErrorText(const std::string& name) const override { return "Port of " + name + " busy"; }

    std::string mName;
    uint32_t mFlags = 0;
    bool mSelectWorks = true;
    int mSelects = 0;
    int mSends = 0;
    int mUnlocks = 0;
};

struct FakeGui : IControllerGui
{
    void ShowUnsupportedSampleRate(const std::string&, const std::string&) override {}
    void HideUnsupportedSampleRate(const std::string&) override {}
    void SetNoteKeyState(int, bool) override {}
    void ShowParameterEditOnDisplay(ParamId, float) override {}
    void ClearSlotEditors() override {}
    bool HasSlotGuiRoot(uint32_t) const override { return mHasRoot; }
    bool ShowMessagePopup(const MessagePopupRequest& request) override
    {
        mPopups.push_back(request);
        return true;
    }
    bool SendStandaloneNotification(int32_t) override
    {
        ++mNotifications;
        return true;
    }
    void CallAfterDelay(int milliseconds, std::function<void()> callback) override
    {
        mDelays.push_back(milliseconds);
        mDelayed.push_back(std::move(callback));
    }

    bool mHasRoot = false;
    std::vector<MessagePopupRequest> mPopups;
    int mNotifications = 0;
    std::vector<int> mDelays;
    std::vector<std::function<void()>> mDelayed;
};

class MidiController : public ctltest::TestController
{
public:
    std::unique_ptr<JuceVelmoraLib::IMidiConfigManager> CreateMidiConfigManager() override
    {
        return mMakeConfig ? mMakeConfig() : nullptr;
    }
    std::function<std::unique_ptr<JuceVelmoraLib::IMidiConfigManager>()> mMakeConfig;
    // The factory folder the program lists are read from; none (no bank) unless a test sets one.
    std::filesystem::path FactoryPresetsFolder() const override { return sFactoryFolder; }
    static inline std::filesystem::path sFactoryFolder;
    using BaseController::mHostCode;
    using BaseController::mMidiChannelIndex;
};

class MidiMappingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        mController = new MidiController();
        mController->SetMidiConfigManager(&mConfig);
        mController->SetOutputMidiManager(&mOutput);
        mController->SetControllerGui(&mGui);
        // A preset manager without its browser controller until a test gives it one.
        mController->SetPresetManagerLink(&mPresets);
        ASSERT_EQ(mController->initialize(&mHost), kResultOk);
        mController->setComponentHandler(&mHandler);
        mFirst = static_cast<ParamId>(
            InstrumentParamDescArray::GetInstance()->GetFirstMIDICCHelperVstIndex(kProductInstrumentId));
        mCutoff = mController->IdOf("Cutoff");
        mMode = mController->IdOf("Mode");
    }

    void TearDown() override
    {
        mController->setComponentHandler(nullptr);
        mController->terminate();
        mController->release();
        ctltest::PumpMessages();
    }

    ParamId Proxy(int channel, int controller) const
    {
        return mFirst + static_cast<ParamId>(channel * 130 + controller);
    }
    void Assign(int controller, int channel, ParamId id, float min = 0.0f, float max = 1.0f, bool relative = false)
    {
        mConfig.mAssignments[{controller, channel}] = {static_cast<int32_t>(id), true, min, max, 0, relative, false};
    }
    void UseBrowser() { mPresets.mBrowser = &mBrowser; }
    void AssignModeOn()
    {
        mController->GetMidiLearn().SetAssignMode(true);
        ASSERT_TRUE(mController->GetMidiLearn().IsAssignModeOn());
    }

    Vst::HostApplication mHost;
    ctltest::RecordingHandler mHandler;
    FakeConfig mConfig;
    FakeOutputMidi mOutput;
    FakeGui mGui;
    FakeBrowser mBrowser;
    FakePresetManager mPresets;
    MidiController* mController = nullptr;
    ParamId mFirst = 0;
    ParamId mCutoff = 0;
    ParamId mMode = 0;
};

TEST_F(MidiMappingTest, MappingQueryAnswersInstrumentTablesThenProxies)
{
    // 130 proxy parameters per channel, after the named parameters.
    ASSERT_GE(static_cast<uint32_t>(mController->getParameterCount()), mFirst + 2080);
    EXPECT_EQ(mController->getParamNormalized(Proxy(15, 129)), 0.0);
    struct Case
    {
        int16 channel;
        Vst::CtrlNumber controller;
        tresult answer;
        Vst::ParamID id;
    };
    const Case cases[] = {
        {2, 7, kResultOk, Proxy(2, 7)},
        {0, 129, kResultOk, mController->IdOf("VST3_PitchBend")},
        {5, 128, kResultOk, mController->IdOf("VST3_AfterTouch")},
        {0, 130, kResultFalse, 0},
        {16, 7, kResultFalse, 0},
    };
    for (const Case& c : cases)
    {
        Vst::ParamID id = 0;
        EXPECT_EQ(mController->MidiMapping().getMidiControllerAssignment(0, c.channel, c.controller, id), c.answer)
            << c.channel << "/" << c.controller;
        if (c.answer == kResultOk)
        {
            EXPECT_EQ(id, c.id) << c.channel << "/" << c.controller;
        }
    }
    // A global input channel other than the asked one answers nothing.
    mController->mMidiChannelIndex = 3;
    Vst::ParamID id = 0;
    EXPECT_EQ(mController->MidiMapping().getMidiControllerAssignment(0, 0, 7, id), kResultFalse);
    EXPECT_EQ(mController->MidiMapping().getMidiControllerAssignment(0, 2, 7, id), kResultOk);
}

// A host finds the mapping face by asking the controller, and from the face finds the controller again; the
// face's references are the controller's.
TEST_F(MidiMappingTest, MappingFaceIsQueriedFromTheControllerAndLeadsBackToIt)
{
    void* queried = nullptr;
    ASSERT_EQ(mController->queryInterface(Vst::IMidiMapping::iid, &queried), kResultOk);
    auto* face = static_cast<Vst::IMidiMapping*>(queried);
    EXPECT_EQ(face, &mController->MidiMapping());
    Vst::ParamID id = 0;
    EXPECT_EQ(face->getMidiControllerAssignment(0, 2, 7, id), kResultOk);
    EXPECT_EQ(id, Proxy(2, 7));

    void* back = nullptr;
    ASSERT_EQ(face->queryInterface(Vst::IEditController::iid, &back), kResultOk);
    EXPECT_EQ(back, static_cast<Vst::IEditController*>(mController));
    void* again = nullptr;
    ASSERT_EQ(face->queryInterface(Vst::IMidiMapping::iid, &again), kResultOk);
    EXPECT_EQ(again, face);

    const uint32 viaFace = face->addRef();
    EXPECT_EQ(mController->addRef(), viaFace + 1);
    EXPECT_EQ(face->release(), viaFace);
    EXPECT_EQ(mController->release(), viaFace - 1);
    // The three references the queries took.
    static_cast<Vst::IEditController*>(back)->release();
    face->release();
    EXPECT_EQ(face->release(), viaFace - 4);
}

TEST_F(MidiMappingTest, HostControllerReachesTheAssignedParameter)
{
    Assign(7, 2, mCutoff, 0.2f, 0.6f);
    const size_t begins = mHandler.mBegins.size();
    const size_t edits = mHandler.mEdits.size();
    EXPECT_EQ(mController->setParamNormalized(Proxy(2, 7), 0.5), kResultOk);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(mCutoff), 0.4f);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(Proxy(2, 7)), 0.5f);
    // The host hears it as an edit of the parameter, in a gesture of its own that the next values of the run
    // join; the controller's quiet ends it.
    ASSERT_EQ(mHandler.mEdits.size(), edits + 1);
    EXPECT_EQ(mHandler.mEdits.back().id, static_cast<Vst::ParamID>(mCutoff));
    EXPECT_NEAR(mHandler.mEdits.back().value, 0.4, 1e-6);
    ASSERT_EQ(mHandler.mBegins.size(), begins + 1);
    EXPECT_EQ(mHandler.mBegins.back(), static_cast<Vst::ParamID>(mCutoff));
    const size_t ends = mHandler.mEnds.size();
    EXPECT_EQ(mController->setParamNormalized(Proxy(2, 7), 0.75), kResultOk);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(mCutoff), 0.5f);
    EXPECT_EQ(mController->setParamNormalized(Proxy(2, 7), 0.5), kResultOk);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(mCutoff), 0.4f);
    EXPECT_EQ(mHandler.mEdits.size(), edits + 3);
    EXPECT_EQ(mHandler.mBegins.size(), begins + 1) << "one gesture for the run";
    EXPECT_EQ(mHandler.mEnds.size(), ends);
    mController->GetParamManager().EndControllerGestures();
    EXPECT_EQ(mHandler.mEnds.size(), mHandler.mBegins.size());
    EXPECT_EQ(mHandler.mEnds.back(), static_cast<Vst::ParamID>(mCutoff));
    // An unassigned controller changes only its proxy.
    EXPECT_EQ(mController->setParamNormalized(Proxy(3, 7), 0.9), kResultOk);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(mCutoff), 0.4f);

    // A relative encoder moves from the current value and stays in its range.
    Assign(10, 0, mCutoff, 0.0f, 1.0f, true);
    mController->setParamNormalized(Proxy(0, 10), 65.0 / 127.0);
    EXPECT_NEAR(mController->GetParamFloatValue(mCutoff), 0.4f + (65.0f / 127.0f - 0.503937f), 1e-5f);
    for (int i = 0; i < 100; ++i)
        mController->setParamNormalized(Proxy(0, 10), 1.0);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(mCutoff), 1.0f);

    // While an asynchronous preset load runs, host values are refused.
    mPresets.mAsyncLoading = true;
    EXPECT_EQ(mController->setParamNormalized(Proxy(2, 7), 0.0), kResultFalse);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(mCutoff), 1.0f);
}

TEST_F(MidiMappingTest, ControllersDeliveredWithTheAudioAreMappedOnTheGuiThreadOnce)
{
    Assign(7, 2, mCutoff);
    hostingtest::ParamChanges changes;
    changes.Add(Proxy(2, 7), 0, 0.3);
    changes.Add(Proxy(2, 7), 64, 0.7);
    Vst::ProcessData data {};
    data.inputParameterChanges = &changes;
    {
        testkit::ScopedAllocationCounter counter;
        mController->QueueControllerProxies(&changes);
        EXPECT_EQ(counter.Allocations(), 0u);
    }
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(mCutoff), 0.25f);
    mController->DrainControllerProxies();
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(mCutoff), 0.7f);
    // The host's controller call for the same change only stores the proxy's value.
    EXPECT_EQ(mController->setParamNormalized(Proxy(2, 7), 0.9), kResultOk);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(mCutoff), 0.7f);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(Proxy(2, 7)), 0.9f);
}

// A host that makes its controller call for a delivered controller from its audio thread: the proxy is written
// only by the drain on the message thread, never from the host's thread under it.
TEST_F(MidiMappingTest, AControllerCallFromTheHostsAudioThreadLeavesTheProxyToTheDrain)
{
    Assign(7, 2, mCutoff);
    hostingtest::ParamChanges changes;
    changes.Add(Proxy(2, 7), 0, 0.6);
    mController->QueueControllerProxies(&changes);
    const float before = mController->GetParamFloatValue(Proxy(2, 7));
    std::thread audio([&] { EXPECT_EQ(mController->setParamNormalized(Proxy(2, 7), 0.6), kResultOk); });
    audio.join();
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(Proxy(2, 7)), before);
    mController->DrainControllerProxies();
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(Proxy(2, 7)), 0.6f);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(mCutoff), 0.6f);
}

TEST_F(MidiMappingTest, HostAutomationOfAnAssignedParameterUnassignsItsProxies)
{
    Assign(7, 2, mCutoff);
    mController->setParamNormalized(Proxy(2, 7), 0.5);
    ASSERT_FLOAT_EQ(mController->GetParamFloatValue(Proxy(2, 7)), 0.5f);
    EXPECT_EQ(mController->setParamNormalized(mCutoff, 0.8), kResultOk);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(mCutoff), 0.8f);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(Proxy(2, 7)), -1.0f);
}

TEST_F(MidiMappingTest, ProgramChangeSelectsAPresetOnTheAcceptedChannel)
{
    const ParamId first = mController->IdOf("VST_ProgramChange_0");
    ASSERT_NE(first, kNoParamId);
    // Without a preset manager a program change is taken and nothing else happens.
    mController->SetPresetManagerLink(nullptr);
    EXPECT_EQ(mController->setParamNormalized(first + 3, 0.5), kResultOk);

    // A preset manager without its browser controller: the call fails and is answered false.
    mController->SetPresetManagerLink(&mPresets);
    EXPECT_EQ(mController->setParamNormalized(first + 3, 0.5), kResultFalse);

    UseBrowser();
    EXPECT_EQ(mController->setParamNormalized(first + 3, 0.5), kResultOk);
    EXPECT_EQ(mBrowser.mPresets, std::vector<int>({64}));
    // The refused call above had recorded its event before it failed.
    EXPECT_EQ(mPresets.mEvents, std::vector<std::string>(2, "Preset/CC Program Change"));

    // Another channel than the global input channel is an ordinary parameter edit.
    mController->mMidiChannelIndex = 2;
    EXPECT_EQ(mController->setParamNormalized(first + 3, 0.25), kResultOk);
    EXPECT_EQ(mBrowser.mPresets.size(), 1u);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(first + 3), 0.25f);
    EXPECT_EQ(mController->setParamNormalized(first + 1, 0.25), kResultOk);
    EXPECT_EQ(mBrowser.mPresets.size(), 2u);
}

// A factory bank of three presets beside the resources, read when the controller starts.
class FactoryProgramTest : public MidiMappingTest
{
protected:
    void SetUp() override
    {
        for (const char* name : {"Bass Two", "acid One", "Chord Three"})
            mBank.Write(std::string("Factory/Factory/") + name, "preset");
        MidiController::sFactoryFolder = mBank.Path() / "Factory";
        MidiMappingTest::SetUp();
        UseBrowser();
        mProgram0 = mController->IdOf("VST_ProgramChange_0");
        ASSERT_NE(mProgram0, kNoParamId);
    }
    void TearDown() override
    {
        MidiMappingTest::TearDown();
        MidiController::sFactoryFolder.clear();
    }
    std::string PathOf(const std::string& name) const
    {
        return (mBank.Path() / "Factory/Factory" / name).generic_string();
    }

    testkit::TempDir mBank;
    ParamId mProgram0 = kNoParamId;
};

TEST_F(FactoryProgramTest, EveryChannelListsTheBankByNameThenTheNumbersPastIt)
{
    ASSERT_EQ(mController->getProgramListCount(), 16);
    const std::pair<int, std::string> expected[] = {
        {0, "acid One"}, {1, "Bass Two"}, {2, "Chord Three"}, {3, "ProgramChange 3"}, {127, "ProgramChange 127"}};
    for (int32 list = 0; list < 16; ++list)
    {
        Vst::ProgramListInfo info {};
        ASSERT_EQ(mController->getProgramListInfo(list, info), kResultOk);
        EXPECT_EQ(info.programCount, 128);
        for (const auto& [program, name] : expected)
        {
            Vst::String128 text {};
            ASSERT_EQ(mController->getProgramName(info.id, program, text), kResultOk);
            EXPECT_EQ(juce::String(juce::CharPointer_UTF16(reinterpret_cast<juce::CharPointer_UTF16::CharType*>(text)))
                          .toStdString(),
                      name)
                << "list " << list << " program " << program;
        }
    }
}

TEST_F(FactoryProgramTest, ProgramLoadsThePresetAtItsNumberAndNothingPastTheBank)
{
    // A host sends program n as n / 127: the lists hold 128 programs.
    EXPECT_EQ(mController->setParamNormalized(mProgram0 + 2, 1.0 / 127.0), kResultOk);
    EXPECT_EQ(mController->setParamNormalized(mProgram0, 2.0 / 127.0), kResultOk);
    EXPECT_EQ(mController->setParamNormalized(mProgram0, 3.0 / 127.0), kResultOk);
    EXPECT_EQ(mController->setParamNormalized(mProgram0, 1.0), kResultOk);
    // A program change that came with the audio's MIDI events, on channel 5.
    mController->GetPrograms().ApplyMidiProgramChange(4, 0);
    EXPECT_EQ(mBrowser.mFiles,
              (std::vector<std::string> {PathOf("Bass Two"), PathOf("Chord Three"), PathOf("acid One")}));
    EXPECT_TRUE(mBrowser.mPresets.empty());
}

TEST_F(FactoryProgramTest, AHostValueEqualToTheTakenProgramReloadsNothing)
{
    // A host re-sends the program it set (a state restore, an automation pass): the preset, edited since, stays.
    EXPECT_EQ(mController->setParamNormalized(mProgram0, 2.0 / 127.0), kResultOk);
    EXPECT_EQ(mController->setParamNormalized(mProgram0, 2.0 / 127.0), kResultOk);
    // Each channel keeps its own; another program loads, and so does the first one again after it.
    EXPECT_EQ(mController->setParamNormalized(mProgram0 + 1, 2.0 / 127.0), kResultOk);
    EXPECT_EQ(mController->setParamNormalized(mProgram0, 1.0 / 127.0), kResultOk);
    EXPECT_EQ(mController->setParamNormalized(mProgram0, 2.0 / 127.0), kResultOk);
    // A MIDI program change is a new request each time, and the host's value after it loads again.
    mController->GetPrograms().ApplyMidiProgramChange(0, 2);
    mController->GetPrograms().ApplyMidiProgramChange(0, 1);
    EXPECT_EQ(mController->setParamNormalized(mProgram0, 2.0 / 127.0), kResultOk);
    const std::string two = PathOf("Bass Two");
    const std::string three = PathOf("Chord Three");
    EXPECT_EQ(mBrowser.mFiles, (std::vector<std::string> {three, three, two, three, three, two, three}));

    // From the audio thread: the value taken is the latest one asked for, loaded or not yet.
    std::thread audio([this] {
        EXPECT_EQ(mController->setParamNormalized(mProgram0, 1.0 / 127.0), kResultOk);
        EXPECT_EQ(mController->setParamNormalized(mProgram0, 2.0 / 127.0), kResultOk);
        EXPECT_EQ(mController->setParamNormalized(mProgram0, 2.0 / 127.0), kResultOk);
    });
    audio.join();
    ctltest::PumpMessages();
    EXPECT_EQ(mBrowser.mFiles.size(), 8u);
    EXPECT_EQ(mBrowser.mFiles.back(), three);
}

// Ardour sends its MIDI program changes from its audio thread and its own preset choice from another thread, both
// through the last channel's program parameter, as program n over 127; each loads once the message thread runs.
TEST_F(FactoryProgramTest, ProgramsSetOffTheMessageThreadInTurnEachLoad)
{
    const ParamId last = mProgram0 + 15;
    const auto setOffTheMessageThread = [&](double value) {
        std::thread other([&] { EXPECT_EQ(mController->setParamNormalized(last, value), kResultOk); });
        other.join();
        ctltest::PumpMessages();
    };
    setOffTheMessageThread(0.0);
    setOffTheMessageThread(1.0 / 127.0);
    setOffTheMessageThread(1.0 / 127.0);
    setOffTheMessageThread(0.0);
    const std::string one = PathOf("acid One");
    const std::string two = PathOf("Bass Two");
    EXPECT_EQ(mBrowser.mFiles, (std::vector<std::string> {one, two, one}));

    // A load that could not start leaves nothing taken: the same value asks again.
    mPresets.mBrowser = nullptr;
    EXPECT_EQ(mController->setParamNormalized(last, 1.0 / 127.0), kResultFalse);
    UseBrowser();
    setOffTheMessageThread(1.0 / 127.0);
    EXPECT_EQ(mBrowser.mFiles, (std::vector<std::string> {one, two, one, two}));
}

TEST_F(FactoryProgramTest, ProgramSetFromTheAudioThreadLoadsOnTheMessageThread)
{
    // Ardour sets the program from its audio thread: nothing loads there, and the latest one loads once the
    // message thread runs.
    std::thread audio([this] {
        EXPECT_EQ(mController->setParamNormalized(mProgram0, 0.0), kResultOk);
        EXPECT_EQ(mController->setParamNormalized(mProgram0, 1.0 / 127.0), kResultOk);
    });
    audio.join();
    EXPECT_TRUE(mBrowser.mFiles.empty());
    EXPECT_TRUE(mPresets.mEvents.empty());
    ctltest::PumpMessages();
    EXPECT_EQ(mBrowser.mFiles, std::vector<std::string> {PathOf("Bass Two")});
}

TEST_F(MidiMappingTest, BankSelectChoosesPlaylistAndSong)
{
    UseBrowser();
    EXPECT_EQ(mController->setParamNormalized(Proxy(0, 0), 0.5), kResultOk);
    EXPECT_EQ(mController->setParamNormalized(Proxy(0, 32), 3.0 / 127.0), kResultOk);
    EXPECT_EQ(mBrowser.mPlaylists, std::vector<int>({64}));
    EXPECT_EQ(mBrowser.mSongs, std::vector<int>({3}));
    EXPECT_EQ(mBrowser.mControllerMessages, 2);
}

TEST_F(MidiMappingTest, RpnMessageCompletesOnItsFourthController)
{
    mConfig.mRpnTarget = static_cast<int32_t>(mCutoff);
    mController->setParamNormalized(Proxy(0, 101), 0.0);
    mController->setParamNormalized(Proxy(0, 100), 0.0);
    mController->setParamNormalized(Proxy(0, 38), 0.0);
    // A data byte on another channel starts the data over: the data LSB is missing there.
    mController->setParamNormalized(Proxy(1, 6), 64.0 / 127.0);
    EXPECT_TRUE(mConfig.mRpnAsked.empty());
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(mCutoff), 0.25f);

    mController->setParamNormalized(Proxy(0, 101), 0.0);
    mController->setParamNormalized(Proxy(0, 100), 0.0);
    mController->setParamNormalized(Proxy(0, 6), 64.0 / 127.0);
    EXPECT_TRUE(mConfig.mRpnAsked.empty());
    EXPECT_EQ(mController->setParamNormalized(Proxy(0, 38), 0.0), kResultOk);
    ASSERT_EQ(mConfig.mRpnAsked.size(), 1u);
    EXPECT_EQ(mConfig.mRpnAsked[0], (std::array<int, 3> {0, 0, 0}));
    EXPECT_NEAR(mController->GetParamFloatValue(mCutoff), 8192.0f / 16383.0f, 1e-6f);

    // A message consumes its bytes: a lone data byte after it completes nothing.
    mConfig.mRpnAsked.clear();
    mController->setParamNormalized(Proxy(0, 38), 1.0 / 127.0);
    EXPECT_TRUE(mConfig.mRpnAsked.empty());

    // An RPN that resolves to no parameter is refused.
    mConfig.mRpnTarget = -1;
    mController->setParamNormalized(Proxy(0, 101), 0.0);
    mController->setParamNormalized(Proxy(0, 100), 0.0);
    mController->setParamNormalized(Proxy(0, 6), 64.0 / 127.0);
    EXPECT_EQ(mController->setParamNormalized(Proxy(0, 38), 1.0 / 127.0), kResultFalse);
}

// A widget's controller reads MIDI learn's selection and can clear it; outside learn mode nothing is selected.
TEST_F(MidiMappingTest, AWidgetsControllerSeesAndClearsTheLearnSelection)
{
    IParamManager& manager = mController->GetParamManager();
    JucedGuiParamController cutoff(&manager, mCutoff, nullptr, &manager.GetParamDescriptor(mCutoff), nullptr);
    JucedGuiParamController mode(&manager, mMode, nullptr, &manager.GetParamDescriptor(mMode), nullptr);
    manager.SetLastSelectedParameterId(mCutoff, false, false);
    EXPECT_FALSE(cutoff.IsSelectedForMidiAssignment());

    AssignModeOn();
    manager.SetLastSelectedParameterId(mCutoff, false, false);
    EXPECT_TRUE(cutoff.IsSelectedForMidiAssignment());
    EXPECT_FALSE(mode.IsSelectedForMidiAssignment());

    mode.ClearMidiLearnSelection();
    EXPECT_EQ(manager.MIDICCAssignmentParamChanged(), -1);
    EXPECT_FALSE(cutoff.IsSelectedForMidiAssignment());
    EXPECT_TRUE(mController->GetMidiLearn().IsAssignModeOn()) << "clearing the selection keeps learn mode on";
}

TEST_F(MidiMappingTest, MidiLearnMovesTheControllerToTheSelectedParameter)
{
    Assign(7, 0, mMode);
    AssignModeOn();
    mController->GetParamManager().SetLastSelectedParameterId(mCutoff, false, false);
    EXPECT_EQ(mController->GetParamManager().MIDICCAssignmentParamChanged(), static_cast<int32_t>(mCutoff));

    EXPECT_EQ(mController->setParamNormalized(Proxy(0, 7), 0.3), kResultOk);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(mCutoff), 0.25f) << "learning changes no parameter";
    EXPECT_EQ(mConfig.GetAssignedParamId(7, 0, 0), static_cast<int32_t>(mCutoff));
    EXPECT_TRUE(mConfig.GetControllersForParam(mMode).empty());
    EXPECT_EQ(mHandler.mRestarts, std::vector<int32>({Vst::kMidiCCAssignmentChanged}));

    const ParamId changed = mController->IdOf("ParamIdMidiAssignmentChanged");
    const auto bytes = mController->GetParamDataView(changed);
    ASSERT_TRUE(bytes && bytes->second == 24);
    int32_t fields[3];
    float range[2];
    std::memcpy(fields, bytes->first, sizeof fields);
    std::memcpy(range, bytes->first + 12, sizeof range);
    EXPECT_EQ(fields[0], static_cast<int32_t>(mCutoff));
    EXPECT_EQ(fields[1], 7);
    EXPECT_EQ(fields[2], 0);
    EXPECT_EQ(range[0], 0.0f);
    EXPECT_EQ(range[1], 1.0f);

    // The same controller again changes nothing.
    const int calls = mConfig.mAssignCalls;
    mController->setParamNormalized(Proxy(0, 7), 0.4);
    EXPECT_EQ(mConfig.mAssignCalls, calls);

    // Clicking "MIDI Assign" itself clears the selection and resends the hardware values.
    mController->GetParamManager().SetLastSelectedParameterId(mController->GetMidiLearn().GetAssignParamId(), false,
                                                              false);
    EXPECT_EQ(mController->GetParamManager().MIDICCAssignmentParamChanged(), -1);
    EXPECT_EQ(mOutput.mSends, 1);

    // Ableton Live as a plain VST3 host is not asked to re-read the mapping.
    mController->mHostFamily = HostFamily::Live;
    mController->GetParamManager().SetLastSelectedParameterId(mMode, false, false);
    mController->setParamNormalized(Proxy(0, 8), 0.3);
    EXPECT_EQ(mConfig.GetAssignedParamId(8, 0, 0), static_cast<int32_t>(mMode));
    EXPECT_EQ(mHandler.mRestarts.size(), 1u);
}

TEST_F(MidiMappingTest, ReservedListenerFollowsTheAssignParameter)
{
    const auto assign = mController->GetParamManager().GetReservedInternalParamId(ReservedInternalIndex::MidiAssign, 0);
    ASSERT_TRUE(assign);
    IParamListener& listener = mController->ReservedParamListener();
    // It is the listener the parameter holds, not the controller itself.
    EXPECT_TRUE(listener.IsRegistered(*assign));

    // A notification only leaves the assign mode as it was; any other source sets it.
    listener.ParamChangedNotification(*assign, ParamValue(1.0f), ParamChangeSource::NotifyOnly);
    EXPECT_FALSE(mController->GetMidiLearn().IsAssignModeOn());
    listener.ParamChangedNotification(*assign, ParamValue(1.0f), ParamChangeSource::Midi);
    EXPECT_TRUE(mController->GetMidiLearn().IsAssignModeOn());

    // An edit of the parameter reaches it through the registration.
    mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, *assign, ParamValue(0.0f));
    EXPECT_FALSE(mController->GetMidiLearn().IsAssignModeOn());
}

TEST_F(MidiMappingTest, SelectionTogglesAndClearsByTheParameterFlags)
{
    // Toggle switches the mode on with a selection and off with a clear.
    mController->GetParamManager().SetLastSelectedParameterId(mCutoff, false, true);
    EXPECT_TRUE(mController->GetMidiLearn().IsAssignModeOn());
    EXPECT_EQ(mController->GetParamManager().MIDICCAssignmentParamChanged(), static_cast<int32_t>(mCutoff));
    // A clear with the mode on removes the assignment.
    Assign(9, 1, mCutoff);
    mController->GetParamManager().SetLastSelectedParameterId(mCutoff, true, false);
    EXPECT_TRUE(mConfig.GetControllersForParam(mCutoff).empty());
    mController->GetParamManager().SetLastSelectedParameterId(mCutoff, true, true);
    EXPECT_FALSE(mController->GetMidiLearn().IsAssignModeOn());

    // Internal parameters are refused with a log line; parameters that are not assignable are ignored.
    AssignModeOn();
    testkit::LogCapture log("midi error\n");
    mController->GetParamManager().SetLastSelectedParameterId(mController->IdOf("PresetLoading"), false, false);
    EXPECT_EQ(mController->GetParamManager().MIDICCAssignmentParamChanged(), static_cast<int32_t>(mCutoff));
    mController->GetParamManager().SetLastSelectedParameterId(mFirst, false, false);
    EXPECT_EQ(mController->GetParamManager().MIDICCAssignmentParamChanged(), static_cast<int32_t>(mCutoff));
}

TEST_F(MidiMappingTest, LearningFromAHostThreadHappensOnTheGuiThread)
{
    AssignModeOn();
    mController->GetParamManager().SetLastSelectedParameterId(mCutoff, false, false);
    std::thread host([&] { mController->setParamNormalized(Proxy(4, 20), 0.5); });
    host.join();
    ctltest::PumpMessages();
    EXPECT_EQ(mConfig.GetAssignedParamId(20, 4, 0), static_cast<int32_t>(mCutoff));
}

TEST_F(MidiMappingTest, EncoderSteps)
{
    // A discrete parameter moves by one item; a zero step leaves it.
    const float third = 1.0f / 3.0f;
    mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, mMode, ParamValue(third));
    struct Case
    {
        int32_t count;
        float expected;
    };
    for (const Case& c : {Case {0, third}, Case {1, 2.0f * third}, Case {-1, third}})
    {
        mController->NudgeParam(mMode, {c.count, 0.0f});
        EXPECT_NEAR(mController->GetParamFloatValue(mMode), c.expected, 1e-6f) << c.count;
    }
    mController->NudgeParam(mCutoff, {1, 0.0f});
    EXPECT_NEAR(mController->GetParamFloatValue(mCutoff), 0.25f + 1.0f / 127.0f, 1e-6f);

    // Five messages make one detent on this encoder; a change of direction starts over.
    mOutput.mName = "Pellix mkII";
    std::vector<int32_t> steps;
    for (int s : {1, 1, 1, 1, 1, 1, 1, 1, -1, -1, -1, -1, -1})
        steps.push_back(mController->RelativeStep(s).mCount);
    EXPECT_EQ(steps, std::vector<int32_t>({0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, -1}));

    // Absolute controllers give the direction of travel.
    mOutput.mName = "Generic MIDI Controller";
    const ParamId knob = mController->IdOf("Panic");
    std::vector<int32_t> decoded;
    for (float x : {0.6f, 0.6f, 0.6f, 0.2f})
        decoded.push_back(mController->DecodeEncoderValue(knob, x).mCount);
    EXPECT_EQ(decoded, std::vector<int32_t>({0, 1, 1, -1}));

    // Offset encoders send steps around 64 and the parameter returns to the centre.
    mOutput.mName = "Other";
    EXPECT_EQ(mController->DecodeEncoderValue(mCutoff, 66.0f / 127.0f).mCount, 1);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(mCutoff), 64.0f / 127.0f);
    EXPECT_EQ(mController->DecodeEncoderValue(mCutoff, 0.0f).mCount, 0);

    // The toggle rule of one keyboard in one host.
    EXPECT_EQ(mController->ToggleForController(knob, 0.3f), 0.3f);
    mOutput.mName = "Quillet";
    mController->mHostCode = 10;
    EXPECT_EQ(mController->ToggleForController(knob, 0.3f), 1.0f);
    EXPECT_EQ(mController->ToggleForController(knob, 0.3f), 0.0f);
}

TEST_F(MidiMappingTest, BrowserAndHardwareGlue)
{
    // Without a browser controller the browser operations that need it throw.
    EXPECT_THROW(mController->TriggerPresetBrowserUpdate(), std::runtime_error);
    EXPECT_THROW(mController->ShowMissingLibraryNotice(), std::runtime_error);
    UseBrowser();
    mBrowser.mShowing = true;
    mController->TriggerPresetBrowserUpdate();
    EXPECT_EQ(mBrowser.mUpdates, 0);
    mBrowser.mShowing = false;
    mController->TriggerPresetBrowserUpdate();
    EXPECT_EQ(mBrowser.mUpdates, 1);
    mController->ShowMissingLibraryNotice();
    EXPECT_EQ(mBrowser.mWarnings, 1);

    mController->SetPresetBrowsingMode(3);
    EXPECT_EQ(mBrowser.mMode, 3);

    // Controller types are matched without their keyboard size and without regard to case.
    const ParamId type = mController->IdOf("MIDI Controller");
    ItemList& items = *InstrumentParamDescArray::GetInstance()
                           ->GetInstrumentParamDesc(kProductInstrumentId)
                           .GetDescriptor(type)
                           .mItemList;
    const std::vector<std::string> saved = items.mTexts;
    items.mTexts = {"None", "Marlix Pro", "Marlix 60 Pro"};
    struct Case
    {
        const char* name;
        float value;
    };
    for (const Case& c : {Case {"marlix 61 pro", 0.5f}, Case {"Marlix 60 Pro", 1.0f}, Case {"Unknown", 0.0f}})
    {
        mController->SelectMidiControllerByName(c.name);
        EXPECT_FLOAT_EQ(mController->GetParamFloatValue(type), c.value) << c.name;
        EXPECT_EQ(mBrowser.mControllerName, c.name);
    }
    // A state naming the controller chosen already selects nothing again (no port is looked up); another one
    // is selected once, without passing through the first entry.
    mController->SelectMidiControllerByName("Marlix 60 Pro");
    const int selected = mOutput.mSelects;
    mController->SelectMidiControllerByName("marlix 60 pro");
    EXPECT_EQ(mOutput.mSelects, selected);
    mController->SelectMidiControllerByName("Marlix Pro");
    EXPECT_EQ(mOutput.mSelects, selected + 1);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(type), 0.5f);
    items.mTexts = saved;

    // A port that cannot be opened: a popup with a retry once the GUI exists.
    mOutput.mSelectWorks = false;
    mOutput.mFlags = IOutputMidiManager::kWarnPortFailure;
    mController->SelectMidiOutputController("Pad");
    EXPECT_TRUE(mGui.mPopups.empty());
    mGui.mHasRoot = true;
    mController->SelectMidiOutputController("Pad");
    ASSERT_EQ(mGui.mPopups.size(), 1u);
    const MessagePopupRequest& popup = mGui.mPopups[0];
    EXPECT_EQ(popup.mKind, 4);
    EXPECT_EQ(popup.mTitle, "Information");
    EXPECT_EQ(popup.mText, "Port of Pad busy");
    ASSERT_EQ(popup.mButtons.size(), 2u);
    EXPECT_EQ(popup.mButtons[0].mText, "Cancel");
    EXPECT_TRUE(popup.mButtons[1].mAction());
    ASSERT_EQ(mGui.mDelays, std::vector<int>({200}));
    const int selects = mOutput.mSelects;
    mGui.mDelayed[0]();
    EXPECT_EQ(mOutput.mSelects, selects + 1);

    mController->UnlockMidiOutputPort();
    EXPECT_EQ(mOutput.mUnlocks, 1);
    // Outside the standalone application the sample-rate popup's "Ok" only closes it.
    EXPECT_TRUE(mController->OnUnsupportedSampleRateOk());
    EXPECT_EQ(mGui.mNotifications, 0);
}

TEST_F(MidiMappingTest, SampleSettingsCallbackNeedsSettings)
{
    int calls = 0;
    auto callback = [&](JuceVelmoraLib::PresetData&, std::vector<std::string>&, const SampleSettings&,
                        const std::string& text, bool) {
        ++calls;
        EXPECT_TRUE(text.empty());
    };
    std::vector<std::string> files;
    JuceVelmoraLib::PresetData record;
    record.mId.mInstrumentId = kProductInstrumentId;
    mController->CallWithSampleSettings(record, files, false, callback);
    record.mId.mInstrumentId = 12;
    mController->CallWithSampleSettings(record, files, false, callback);
    EXPECT_EQ(calls, 0);
}

TEST_F(MidiMappingTest, DefaultPresetMessageCarriesItsValue)
{
    testkit::LogCapture log("preset debug\n");
    BaseControllerMessageListener* listener = mController->GetMessageListener();
    listener->Post(BaseControllerMessageListener::eLoadMonoStereoDefaultPreset, 0, -1, ParamValue(0.7f));
    ctltest::PumpMessages();
    EXPECT_TRUE(log.Contains("Unknown value sent to message eLoadMonoStereoDefaultPreset"));
    log.Clear();
    listener->Post(BaseControllerMessageListener::eLoadMonoStereoDefaultPreset, 0, -1, ParamValue(1.0f));
    ctltest::PumpMessages();
    EXPECT_FALSE(log.Contains("Unknown value sent to message eLoadMonoStereoDefaultPreset"));
}

TEST_F(MidiMappingTest, PartProxiesComeFromThePartOrItsMidiConfiguration)
{
    testkit::TempDir data;
    const char* previous = std::getenv("ZORVEK_PROGRAMDATA");
    const std::string saved = previous ? previous : "";
    setenv("ZORVEK_PROGRAMDATA", data.Path().string().c_str(), 1);
    data.Write("Velmora/Bassline/resources/plugin.prefmidi.xml", "<midiconfigs/>");
    // The user's file is there but does not open for reading (a folder stands at its path).
    std::filesystem::create_directories(data.Path() / "Velmora/Bassline/tmp/plugin.prefmidi.xml");

    constexpr int32_t kPart = 9001;
    InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
    if (!array->HasInstrument(kPart))
    {
        array->CreateInstrumentParamDesc(kPart);
        InstrumentParamDesc& desc = array->GetInstrumentParamDesc(kPart);
        for (uint32_t i = 0; i < 8; ++i)
        {
            ParamDescriptor d;
            d.mName = i == 6 ? "Channel2_VST3_AfterTouch" : "P" + std::to_string(i);
            desc.AddDescriptor(desc.mVstParamDescriptors, d, i);
        }
    }
    std::vector<std::pair<std::string, bool>> loaded;
    mController->mMakeConfig = [&] {
        auto config = std::make_unique<FakeConfig>();
        // Slot 0's instrument binds pitch bend (controller 129) to "VST3_PitchBend"; the part's
        // configuration gives that controller to its parameter 5, and the aftertouch one to a missing index.
        config->mAssignments[{129, 0}] = {5, true, 0.0f, 1.0f, 0, false, false};
        config->mAssignments[{128, 0}] = {99, true, 0.0f, 1.0f, 0, false, false};
        config->mLoadSink = &loaded;
        return config;
    };
    ReservedParamIds ids;
    mController->FillPartControllerProxies(kProductInstrumentId, kPart, ids, 2, "Bassline");
    // The first file that opens: the factory file of the part instrument.
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].first, data.Path().string() + "/Velmora/Bassline/resources/plugin.prefmidi.xml");
    EXPECT_TRUE(loaded[0].second);
    // The pitch-bend proxy of the part is taken from the configuration ...
    EXPECT_EQ(ids.Proxy(0, 0, 2), std::optional<ParamId>(2000005));
    // ... the part's own name wins, and an index beyond the part's parameters stays empty.
    EXPECT_EQ(ids.Proxy(1, 2, 2), std::optional<ParamId>(2000006));
    EXPECT_EQ(ids.Proxy(1, 0, 2), std::nullopt);
    // Slot 0 is never filled here.
    ReservedParamIds untouched;
    mController->FillPartControllerProxies(kProductInstrumentId, kPart, untouched, 0, "Bassline");
    EXPECT_EQ(untouched.Proxy(0, 0, 0), std::nullopt);

    if (previous)
        setenv("ZORVEK_PROGRAMDATA", saved.c_str(), 1);
    else
        unsetenv("ZORVEK_PROGRAMDATA");
}
} // namespace

namespace
{
// The controller with the configuration manager it makes itself.
class OwnMidiConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        mController = new MidiController();
        const std::string folder = mFolder.Path().string();
        mFolder.Write("plugin.prefmidi.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>"
                                             "<midiconfig name=\"Generic\" factory=\"1\"/></rootnode>\n");
        mController->mMakeConfig = [folder] {
            return std::make_unique<JuceVelmoraLib::MidiConfigManager>(folder, folder + "/tmp");
        };
        mController->SetOutputMidiManager(&mOutput);
        mController->SetControllerGui(&mGui);
        mController->SetPresetManagerLink(&mPresets);
        ASSERT_EQ(mController->initialize(&mHost), kResultOk);
        mController->setComponentHandler(&mHandler);
        mFirst = static_cast<ParamId>(
            InstrumentParamDescArray::GetInstance()->GetFirstMIDICCHelperVstIndex(kProductInstrumentId));
        mCutoff = mController->IdOf("Cutoff");
        mMode = mController->IdOf("Mode");
    }
    void TearDown() override
    {
        mController->setComponentHandler(nullptr);
        mController->terminate();
        mController->release();
        ctltest::PumpMessages();
    }
    ParamId Proxy(int channel, int controller) const
    {
        return mFirst + static_cast<ParamId>(channel * 130 + controller);
    }
    std::array<int32_t, 3> Record()
    {
        const auto bytes = mController->GetParamDataView(mController->IdOf("ParamIdMidiAssignmentChanged"));
        std::array<int32_t, 3> fields {};
        if (bytes && bytes->second == 24)
            std::memcpy(fields.data(), bytes->first, sizeof fields);
        return fields;
    }

    testkit::TempDir mFolder;
    Vst::HostApplication mHost;
    ctltest::RecordingHandler mHandler;
    FakeOutputMidi mOutput;
    FakeGui mGui;
    FakePresetManager mPresets;
    MidiController* mController = nullptr;
    ParamId mFirst = 0;
    ParamId mCutoff = 0;
    ParamId mMode = 0;
};
} // namespace

TEST_F(OwnMidiConfigTest, ACcInLearnModeAssignsTheSelectedParameterAndTheRecordAndViewFollow)
{
    JuceVelmoraLib::IMidiConfigManager* config = mController->GetMidiConfigManager();
    ASSERT_NE(config, nullptr);
    // The start-up load selected the factory layout of the (unnamed) controller model.
    EXPECT_EQ(config->GetCurrentConfigName(), "Generic");
    mController->GetMidiLearn().SetAssignMode(true);
    mController->GetParamManager().SetLastSelectedParameterId(mCutoff, false, false);
    ASSERT_EQ(mController->setParamNormalized(Proxy(3, 7), 0.3), kResultOk);
    EXPECT_EQ(config->GetAssignedParamId(7, 3, 0), static_cast<int32_t>(mCutoff));
    EXPECT_EQ(Record(), (std::array<int32_t, 3> {static_cast<int32_t>(mCutoff), 7, 3}));
    EXPECT_EQ(config->GetPublishedAssignment(7, 3).mParamId, static_cast<int32_t>(mCutoff));

    // The same controller learnt for another parameter moves to it.
    mController->GetParamManager().SetLastSelectedParameterId(mMode, false, false);
    mController->setParamNormalized(Proxy(3, 7), 0.3);
    EXPECT_EQ(config->GetAssignedParamId(7, 3, 0), static_cast<int32_t>(mMode));
    EXPECT_TRUE(config->GetControllersForParam(mCutoff).empty());
    EXPECT_EQ(config->GetPublishedAssignment(7, 3).mParamId, static_cast<int32_t>(mMode));

    // Clearing the selected parameter publishes the removal record.
    mController->GetParamManager().SetLastSelectedParameterId(mMode, true, false);
    EXPECT_EQ(Record(), (std::array<int32_t, 3> {static_cast<int32_t>(mMode), -1, -1}));
    EXPECT_FALSE(config->GetPublishedAssignment(7, 3).mFound);
    // The state text carries the current configuration.
    EXPECT_NE(config->ExportCurrentConfig().find("<rootnode>"), std::string::npos);
    EXPECT_TRUE(config->IsCurrentConfigModified());
}

TEST_F(OwnMidiConfigTest, AnAssignmentTheListMakesOrClearsIsPublishedAsALearntOne)
{
    auto* config = dynamic_cast<JuceVelmoraLib::MidiConfigManager*>(mController->GetMidiConfigManager());
    ASSERT_NE(config, nullptr);
    mHandler.mRestarts.clear();
    // The assignment list and its selectors call the manager itself, not the controller's learn.
    ASSERT_TRUE(config->SetMIDICCAssigned(static_cast<int32_t>(mCutoff), 9, 2, 0, true));
    EXPECT_EQ(Record(), (std::array<int32_t, 3> {static_cast<int32_t>(mCutoff), 9, 2}));
    EXPECT_EQ(mHandler.mRestarts, std::vector<int32>({Vst::kMidiCCAssignmentChanged}));
    // The list's Delete key: the widgets of the parameter learn that it has no controller any more.
    ASSERT_TRUE(config->SetMIDICCAssigned(static_cast<int32_t>(mCutoff), -1, 2, 0, true));
    EXPECT_EQ(Record(), (std::array<int32_t, 3> {static_cast<int32_t>(mCutoff), -1, -1}));

    // A learn from MIDI publishes once.
    mHandler.mRestarts.clear();
    mController->GetMidiLearn().SetAssignMode(true);
    mController->GetParamManager().SetLastSelectedParameterId(mCutoff, false, false);
    ASSERT_EQ(mController->setParamNormalized(Proxy(3, 7), 0.3), kResultOk);
    EXPECT_EQ(Record(), (std::array<int32_t, 3> {static_cast<int32_t>(mCutoff), 7, 3}));
    EXPECT_EQ(mHandler.mRestarts, std::vector<int32>({Vst::kMidiCCAssignmentChanged}));
}

TEST_F(OwnMidiConfigTest, TheFaderPickUpModeIsTheGlobalTakeOverCode)
{
    JuceVelmoraLib::IMidiConfigManager* config = mController->GetMidiConfigManager();
    ASSERT_NE(config, nullptr);
    mController->GetMidiLearn().SetAssignMode(true);
    mController->GetParamManager().SetLastSelectedParameterId(mCutoff, false, false);
    mController->setParamNormalized(Proxy(0, 20), 0.3);
    // Its declared default, 1.0, is "Scale".
    EXPECT_EQ(config->GetPublishedAssignment(20, 0).mTakeOverMode, 2);
    const ParamId mode = mController->IdOf("MIDITakeOverMode");
    ASSERT_NE(mode, kNoParamId);
    // While the assign mode is on every reserved change but the controller type is ignored.
    mController->GetParamManager().SetParamValue(ParamChangeSource::Internal, mode, ParamValue(0.5f));
    EXPECT_EQ(config->GetPublishedAssignment(20, 0).mTakeOverMode, 2);
    mController->GetMidiLearn().SetAssignMode(false);
    mController->GetParamManager().SetParamValue(ParamChangeSource::Internal, mode, ParamValue(0.5f));
    EXPECT_EQ(config->GetPublishedAssignment(20, 0).mTakeOverMode, 1);
    mController->GetParamManager().SetParamValue(ParamChangeSource::Internal, mode, ParamValue(0.0f));
    EXPECT_EQ(config->GetPublishedAssignment(20, 0).mTakeOverMode, 0);
}
