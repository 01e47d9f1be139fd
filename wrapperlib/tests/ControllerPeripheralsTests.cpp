// The peripherals part on its own, over fake peers: when the port-error popup shows and what it says, how a
// console replaces the one before it, where an instrument's sample settings come from, and the transitions and
// parameters it sets.
#include "wrapperlib/src/VST3/ControllerPeripherals.h"

#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/StandaloneHostNotifier.h"
#include "testkit/BrowserControllerStub.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/Midi/IOutputMidiManager.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Remote/IRemoteController.h"
#include "wrapperlib/src/Remote/PlayedNoteSet.h"
#include "wrapperlib/src/VST3/IGuiTaskQueue.h"
#include "wrapperlib/src/Common/IParamLookup.h"
#include "wrapperlib/src/VST3/IPresetTransition.h"
#include "wrapperlib/src/VST3/ISlotResources.h"
#include "wrapperlib/src/actions/EngineCache.h"
#include "testkit/ControllerCoreStub.h"
#include "testkit/ParamManagerStub.h"
#include "testkit/PresetManagerLinkStub.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace WrapperLib;

namespace
{
// The id the fake answers for the MidiControllerLock index; the browsing mode test expects it on
// each edit it sees.
constexpr ParamId kLockId = 40;
// Stands for an instrument other than the product, so the lookup has to search the slots by id.
constexpr int32_t kOtherId = 12345;

// Answers from its public fields. With the defaults a selection fails and the warning flag is set,
// so a plain SelectMidiOutputController call already takes the port failure path.
struct ScriptedOutput : IOutputMidiManager
{
    std::vector<std::string> ParseControllerNames(const std::string&) override { return {}; }
    bool LoadControllers(const std::string&) override { return true; }
    std::vector<std::string> DetectConnectedController() override { return {}; }
    std::string GetCurrentControllerName() const override { return current; }
    void Close() override {}
    uint32_t GetControllerFlags(const std::string&) const override { return flags; }
    bool SelectController(const std::string& name) override
    {
        // Recorded before the scripted result is returned, so failed attempts are counted as well.
        selected.push_back(name);
        return selects;
    }
    // Carries the requested name, which lets a test tell this text from the one the standalone
    // host shows.
    std::string GetPortErrorText(const std::string& name) const override { return "Port of " + name + " busy"; }

    // Differs from the "Pad" the tests ask for, so a popup text shows whether the current or the
    // requested name went into it.
    std::string current = "Pad 49";
    uint32_t flags = kWarnPortFailure;
    bool selects = false;
    std::vector<std::string> selected;
};

struct RecordingHardware : IOutputHWManager
{
    void SendSoftConnect(bool) override {}
    void SendPresetModifiedState(int) override {}
    void RefreshPresetDisplay() override {}
    void SetHardwareDisplayText(const std::string& text, bool remember) override
    {
        // The remember flag is folded into the recorded string, so one comparison checks both:
        // "_Q" with remember set becomes "_Q kept".
        texts.push_back(text + (remember ? " kept" : ""));
    }
    std::vector<std::string> texts;
};

struct RecordingGui : IControllerGui
{
    void ShowUnsupportedSampleRate(const std::string&, const std::string&) override {}
    void HideUnsupportedSampleRate(const std::string&) override {}
    void SetNoteKeyState(int, bool) override {}
    void ShowParameterEditOnDisplay(ParamId, float) override {}
    void ClearSlotEditors() override {}
    // Slot 0 is the only one that can have a root here. Clearing hasRoot plays a GUI that exists
    // but is not built yet, which differs from a null gui pointer.
    bool HasSlotGuiRoot(uint32_t slot) const override { return slot == 0 && hasRoot; }
    bool ShowMessagePopup(const MessagePopupRequest& request) override
    {
        popups.push_back(request);
        return true;
    }
    bool SendStandaloneNotification(int32_t notification) override
    {
        // Goes into the same list as the sample rate range, so the tests can check the order of
        // the two calls and not just that both happened.
        sent.push_back("notification " + std::to_string(notification));
        return true;
    }
    void SendStandaloneSampleRateRange(int64_t minimum, int64_t maximum) override
    {
        sent.push_back("range " + std::to_string(minimum) + "-" + std::to_string(maximum));
    }
    void CallAfterDelay(int milliseconds, std::function<void()> callback) override
    {
        // The callback is stored and not run. A test calls it by hand, so the delay can be checked
        // without any waiting.
        delays.push_back(milliseconds);
        delayed.push_back(std::move(callback));
    }

    bool hasRoot = true;
    std::vector<MessagePopupRequest> popups;
    std::vector<std::string> sent;
    std::vector<int> delays;
    std::vector<std::function<void()>> delayed;
};

struct RecordingBrowser : browsertest::BrowserControllerStub
{
    void SetBrowsingMode(int mode, bool) override { modes.push_back(mode); }
    std::vector<int> modes;
};

struct RecordingPresets : presetlinktest::PresetManagerLinkStub
{
    // Flattens the whole call into one string: records named Kick and Snare, root "main", empty
    // text and a false flag give "Kick+Snare main '' no flag".
    void ProcessPresetSampleFiles(JuceVelmoraLib::PresetData& record, JuceVelmoraLib::PresetData& second,
                                  const SampleSettings& settings, const std::string& text, bool flag) override
    {
        calls.push_back(record.mId.mName + "+" + second.mId.mName + " " + settings.mSamplesRoot + " '" + text + "' " +
                        (flag ? "flag" : "no flag"));
    }
    JuceVelmoraLib::IPresetBrowserController* GetBrowserController() override { return browserController; }
    std::vector<std::string> calls;
    JuceVelmoraLib::IPresetBrowserController* browserController = nullptr;
};

// A console that writes its birth and its end into a shared log.
struct LoggedConsole : IRemoteController
{
    // The log is held by reference and written again in the destructor, so it has to outlive the
    // console.
    LoggedConsole(std::vector<std::string>& log, int number) : mLog(log), mNumber(number)
    {
        mLog.push_back("made " + std::to_string(mNumber));
    }
    ~LoggedConsole() override { mLog.push_back("gone " + std::to_string(mNumber)); }
    std::vector<std::string>& mLog;
    int mNumber;
};

// One object plays all the peers of the part: the fixture passes it five times to the constructor
// and once more to SetGuiTasks. The tests script it through its fields and read back what it
// recorded.
struct FakeHost : paramtest::ParamManagerStub,
                  paramtest::ControllerCoreStub,
                  IParamLookup,
                  ISlotResources,
                  IGuiTaskQueue,
                  IPresetTransition
{
    FakeHost() { presets.browserController = &browser; }
    // The managers of the moment, as the controller shares them.
    ControllerManagers Managers()
    {
        ControllerManagers managers;
        managers.mPresets = withPresets ? &presets : nullptr;
        managers.mOutputMidi = withOutput ? &output : nullptr;
        managers.mHardwareOutput = withHardware ? &hardware : nullptr;
        managers.mGui = gui;
        return managers;
    }
    OptionalParamId GetReservedParamId(int index, int) const override
    {
        // The explicit optional gives both branches of the conditional a common type; a bare
        // kLockId beside std::nullopt would not compile. Any other index, or hasLock switched off,
        // yields no id.
        return index == ReservedIndex::MidiControllerLock && hasLock ? std::optional<ParamId>(kLockId) : std::nullopt;
    }
    BaseParameter* FindParam(ParamId, bool) override { return nullptr; }
    const ParamDescriptor& GetDescriptor(ParamId, bool) const override { return descriptor; }
    std::optional<ParamId> FindSlotParamByName(uint32_t, const std::string&, bool) const override
    {
        return std::nullopt;
    }
    // Indexed without a bounds check, so slot has to be below 3, the size of the array. The same
    // holds for GetSampleSettings.
    int32_t GetSlotInstrumentId(uint32_t slot, bool) const override { return instruments[slot]; }
    float GetHostFloat(ParamId, bool) const override { return 0.0f; }
    std::optional<std::pair<const uint8_t*, size_t>> GetDataView(ParamId, bool) const override { return std::nullopt; }
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override
    {
        // Keeps the value as a float, which is the form the lock test compares.
        edits.push_back({source, id, value.GetFloat()});
        return true;
    }
    HostFamily GetHostFamily() const override { return family; }
    bool IsStandaloneHost() const override { return standalone; }
    // Tasks wait here until a test runs them, and they stay in the list afterwards, so one task
    // can be run several times under different GUI states.
    void QueueGuiTask(std::function<void()> task) override { queued.push_back(std::move(task)); }
    std::pair<float, float> GetSampleRateRange() const override { return {44100.0f, 96000.0f}; }
    std::unique_ptr<IRemoteController> CreateRemoteController() override
    {
        // Tested before the counter moves, so a refused request uses up no number. After consoles
        // 1 and 2 and one refusal, the next console is number 3.
        if (!makesConsoles)
            return nullptr;
        return std::make_unique<LoggedConsole>(consoleLog, ++consolesMade);
    }
    std::optional<SampleSettings> GetSampleSettings(uint32_t slot) const override { return settings[slot]; }
    const EngineCache* GetEngineCache(uint32_t slot) const override { return slot == 0 ? cache : nullptr; }
    bool SetPresetTransition(int32_t kind, bool wait) override
    {
        // A refused transition leaves no entry, so the list holds just the accepted ones.
        if (!withEngines)
            return false;
        transitions.push_back({kind, wait});
        return true;
    }

    // A slot's samples manager whose settings name the root folder.
    static std::optional<SampleSettings> Samples(const std::string& root)
    {
        SampleSettings settings;
        settings.mSamplesRoot = root;
        return settings;
    }

    struct Edit
    {
        int source;
        ParamId id;
        float value;
    };
    ParamDescriptor descriptor;
    bool hasLock = true;
    std::vector<Edit> edits;
    mutable RecordingPresets presets;
    bool withPresets = true;
    RecordingBrowser browser;
    mutable ScriptedOutput output;
    bool withOutput = true;
    mutable RecordingHardware hardware;
    bool withHardware = true;
    HostFamily family = HostFamily::Reaper;
    bool standalone = false;
    RecordingGui* gui = nullptr;
    std::vector<std::function<void()>> queued;
    bool makesConsoles = true;
    int consolesMade = 0;
    std::vector<std::string> consoleLog;
    // By default slot 0 holds the product and the other two slots hold id 0.
    std::array<int32_t, 3> instruments {kProductInstrumentId, 0, 0};
    std::array<std::optional<SampleSettings>, 3> settings {};
    const EngineCache* cache = nullptr;
    bool withEngines = true;
    std::vector<std::pair<int32_t, bool>> transitions;
};

class PeripheralsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before Share(), which copies the gui pointer into the managers; in the other
        // order the part would start without a GUI.
        mHost.gui = &mGui;
        mPart.SetGuiTasks(mHost);
        Share();
    }
    // The part takes the fake's managers as they stand now.
    void Share() { mPart.SetManagers(mHost.Managers()); }

    // The order of these members matters: they are destroyed in reverse, so mPart goes first,
    // while the GUI and host it points to still exist, as does the log that a remaining console
    // writes its end into.
    RecordingGui mGui;
    FakeHost mHost;
    ControllerPeripherals mPart {mHost, mHost, mHost, mHost, mHost};
};
} // namespace

TEST_F(PeripheralsTest, APortFailureShowsThePopupOnlyWhereTheDescriptionAsksAndNeverInTwoHosts)
{
    struct Case
    {
        const char* what;
        // A popup needs three things together: the selection failed, the flags hold
        // kWarnPortFailure, and the host family is neither Pro Tools nor Digital Performer. Each
        // row after the first breaks one of them.
        uint32_t flags;
        HostFamily family;
        bool selects;
        bool popup;
    };
    for (const Case& c :
         {Case {"warned", IOutputMidiManager::kWarnPortFailure, HostFamily::Reaper, false, true},
          Case {"not asked for", IOutputMidiManager::kShowTouchedParams, HostFamily::Reaper, false, false},
          Case {"Pro Tools", IOutputMidiManager::kWarnPortFailure, HostFamily::ProTools, false, false},
          Case {"Digital Performer", IOutputMidiManager::kWarnPortFailure, HostFamily::DigitalPerformer, false, false},
          Case {"opened", IOutputMidiManager::kWarnPortFailure, HostFamily::Reaper, true, false}})
    {
        // The rows share one fixture, so the popups of the row before have to go. No Share() is
        // needed for the changes below, as they alter the fake in place and no manager pointer.
        mGui.popups.clear();
        mHost.output.flags = c.flags;
        mHost.family = c.family;
        mHost.output.selects = c.selects;
        mPart.SelectMidiOutputController("Pad");
        EXPECT_EQ(mGui.popups.size(), c.popup ? 1u : 0u) << c.what;
        // With the GUI root present the popup is shown directly; the task queue is used just when
        // it is missing.
        EXPECT_TRUE(mHost.queued.empty()) << c.what;
    }
    // Without an output manager nothing is selected at all.
    mHost.withOutput = false;
    Share();
    // The five rows above left their names here, so the list is emptied to make the last check
    // speak for the call without a manager alone.
    mHost.output.selected.clear();
    mPart.SelectMidiOutputController("Pad");
    EXPECT_TRUE(mHost.output.selected.empty());
}

TEST_F(PeripheralsTest, APortFailureBeforeTheGuiIsBuiltShowsThePopupOnceItIs)
{
    // The GUI answers but has no root, so the failure is put in the queue as a task in place of a
    // popup.
    mGui.hasRoot = false;
    mPart.SelectMidiOutputController("Pad");
    EXPECT_TRUE(mGui.popups.empty());
    ASSERT_EQ(mHost.queued.size(), 1u);
    mGui.hasRoot = true;
    mHost.queued[0]();
    ASSERT_EQ(mGui.popups.size(), 1u);
    // Outside the standalone host the text comes from GetPortErrorText with the requested name.
    EXPECT_EQ(mGui.popups[0].mText, "Port of Pad busy");

    // A task that runs while the GUI is still missing (or gone) shows nothing.
    mGui.hasRoot = false;
    // The same task is run again. It looks at the GUI when it runs, not when it was queued, so a
    // GUI that has vanished in between leads to no popup and the count stays at 1.
    mHost.queued[0]();
    mHost.gui = nullptr;
    Share();
    mHost.queued[0]();
    EXPECT_EQ(mGui.popups.size(), 1u);
}

TEST_F(PeripheralsTest, ThePopupNamesTheCurrentPortInTheStandaloneHostAndRetriesWithTheGuiOfTheClick)
{
    mHost.standalone = true;
    // Called directly, which skips the selection and its checks of flags and host family. The
    // selected list is thus still empty when the retry comes.
    mPart.ShowMidiPortError("Pad");
    ASSERT_EQ(mGui.popups.size(), 1u);
    // A copy, so the buttons can still be clicked below whatever happens to the GUI's own list.
    const MessagePopupRequest popup = mGui.popups[0];
    EXPECT_EQ(popup.mKind, MessagePopupRequest::kError);
    EXPECT_EQ(popup.mTitle, "Information");
    // The standalone text names the current controller, "Pad 49", and not the "Pad" passed in.
    EXPECT_EQ(popup.mText, "Couldn't open port Pad 49.");
    ASSERT_EQ(popup.mButtons.size(), 2u);
    EXPECT_EQ(popup.mButtons[0].mText, "Cancel");
    EXPECT_EQ(popup.mButtons[1].mText, "Retry");

    // The retry goes to the GUI answering at the click, 200 ms later, and selects the same name again.
    RecordingGui later;
    mHost.gui = &later;
    Share();
    EXPECT_TRUE(popup.mButtons[1].mAction());
    // The GUI that showed the popup gets no delay request, which proves the action looks up the
    // GUI at the click and does not hold on to the earlier one.
    EXPECT_TRUE(mGui.delays.empty());
    ASSERT_EQ(later.delays, std::vector<int>({200}));
    later.delayed[0]();
    // The one entry comes from the delayed callback: neither showing the popup nor the click
    // itself selects anything.
    EXPECT_EQ(mHost.output.selected, std::vector<std::string>({"Pad"}));
    // A click while no GUI answers schedules nothing.
    mHost.gui = nullptr;
    Share();
    // The action still returns true with no GUI, so its result does not tell whether a retry was
    // scheduled.
    EXPECT_TRUE(popup.mButtons[1].mAction());
    EXPECT_EQ(later.delays.size(), 1u);
}

TEST_F(PeripheralsTest, ANewConsoleIsMadeBeforeTheOldOneGoesAndNotesAreKeptOnlyWhileOneExists)
{
    // No console exists yet, so both calls are dropped. The two sets themselves are there from the
    // start, which is why they can be asked without a null check.
    mPart.SetPlayedNote(60, true);
    mPart.MarkParamNamesStale(1);
    EXPECT_FALSE(mPart.GetPlayedNotes()->Test(60));
    EXPECT_FALSE(mPart.GetStaleNames()->Take(1));

    // A different message from the standalone host creates no console.
    mPart.HandleStandaloneHostMessage(JuceVelmoraLib::IStandaloneHostListener::kMidiDeviceFound);
    EXPECT_EQ(mPart.GetConsole(), nullptr);
    mPart.HandleStandaloneHostMessage(JuceVelmoraLib::IStandaloneHostListener::kCreateConsole);
    ASSERT_NE(mPart.GetConsole(), nullptr);
    mPart.SetPlayedNote(60, true);
    mPart.MarkParamNamesStale(1);
    EXPECT_TRUE(mPart.GetPlayedNotes()->Test(60));
    EXPECT_TRUE(mPart.GetStaleNames()->Take(1));

    // The notes played for the old console start again with the new one.
    const std::shared_ptr<PlayedNoteSet> notes = mPart.GetPlayedNotes();
    mPart.HandleStandaloneHostMessage(JuceVelmoraLib::IStandaloneHostListener::kCreateConsole);
    EXPECT_EQ(mPart.GetPlayedNotes(), notes);
    EXPECT_FALSE(notes->Test(60));
    // "made 2" stands before "gone 1": the new console is complete before the old one is
    // destroyed, so for a moment both exist and their destructors and constructors must cope with
    // that order.
    EXPECT_EQ(mHost.consoleLog, std::vector<std::string>({"made 1", "made 2", "gone 1"}));

    // A maker that makes none leaves no console, and nothing is kept for one.
    mHost.makesConsoles = false;
    mPart.HandleStandaloneHostMessage(JuceVelmoraLib::IStandaloneHostListener::kCreateConsole);
    EXPECT_EQ(mPart.GetConsole(), nullptr);
    mPart.SetPlayedNote(61, true);
    // The set taken earlier is still the one in use, so a note kept by mistake would show up here.
    EXPECT_FALSE(notes->Test(61));

    mHost.makesConsoles = true;
    mPart.HandleStandaloneHostMessage(JuceVelmoraLib::IStandaloneHostListener::kCreateConsole);
    mPart.ReleaseConsole();
    EXPECT_EQ(mPart.GetConsole(), nullptr);
    // The console is destroyed inside ReleaseConsole, not at some later time. It is number 3
    // because the refused request was not counted.
    EXPECT_EQ(mHost.consoleLog.back(), "gone 3");
    mPart.SetPlayedNote(62, true);
    EXPECT_FALSE(notes->Test(62));
}

TEST_F(PeripheralsTest, SampleSettingsComeFromSlotZeroForTheProductAndFromTheFirstSlotHoldingAnotherInstrument)
{
    struct Case
    {
        const char* what;
        int32_t instrument;
        std::array<int32_t, 3> instruments;
        std::array<std::optional<SampleSettings>, 3> settings;
        const char* root; // null: the callback is not called
    };
    // For another instrument the lowest slot with both the id and settings wins. In the third row
    // slot 0 holds the product and is skipped, slot 1 matches and gives "one", and slot 2 is not
    // used. In the fourth row slot 1 matches but has no settings, so the search goes on to "two".
    const Case cases[] = {
        {"the product from slot 0",
         kProductInstrumentId,
         {kProductInstrumentId, 0, 0},
         {FakeHost::Samples("main"), std::nullopt, std::nullopt},
         "main"},
        {"the product only from slot 0",
         kProductInstrumentId,
         {0, kProductInstrumentId, 0},
         {std::nullopt, FakeHost::Samples("part"), std::nullopt},
         nullptr},
        {"the first slot holding it",
         kOtherId,
         {kProductInstrumentId, kOtherId, kOtherId},
         {FakeHost::Samples("main"), FakeHost::Samples("one"), FakeHost::Samples("two")},
         "one"},
        {"a holding slot without samples manager is passed over",
         kOtherId,
         {kProductInstrumentId, kOtherId, kOtherId},
         {FakeHost::Samples("main"), std::nullopt, FakeHost::Samples("two")},
         "two"},
        {"an unknown instrument held by no slot",
         kOtherId,
         {kProductInstrumentId, 0, 0},
         {FakeHost::Samples("main"), std::nullopt, std::nullopt},
         nullptr},
    };
    for (const Case& c : cases)
    {
        mHost.instruments = c.instruments;
        mHost.settings = c.settings;
        JuceVelmoraLib::PresetData record;
        record.mId.mInstrumentId = c.instrument;
        std::vector<std::string> files;
        std::vector<std::string> roots;
        mPart.CallWithSampleSettings(record, files, true,
                                     [&](JuceVelmoraLib::PresetData& preset, std::vector<std::string>& list,
                                         const SampleSettings& settings, const std::string& text, bool flag) {
                                         // Addresses are compared, not contents: the callback has
                                         // to receive the caller's own record and list, so that
                                         // what it changes reaches the caller.
                                         EXPECT_EQ(&preset, &record);
                                         EXPECT_EQ(&list, &files);
                                         EXPECT_TRUE(text.empty());
                                         EXPECT_TRUE(flag);
                                         // One entry per call, so the comparison below also fails
                                         // if the callback runs twice.
                                         roots.push_back(settings.mSamplesRoot);
                                     });
        if (c.root == nullptr)
            EXPECT_TRUE(roots.empty()) << c.what;
        else
            EXPECT_EQ(roots, std::vector<std::string>({c.root})) << c.what;
    }
}

TEST_F(PeripheralsTest, TheTwoRecordFormHandsTheSettingsToThePresetManagersRoutine)
{
    mHost.settings[0] = FakeHost::Samples("main");
    JuceVelmoraLib::PresetData record;
    record.mId.mInstrumentId = kProductInstrumentId;
    record.mId.mName = "Kick";
    JuceVelmoraLib::PresetData second;
    second.mId.mName = "Snare";
    mPart.CallWithSampleSettings(record, second, false);
    EXPECT_EQ(mHost.presets.calls, std::vector<std::string>({"Kick+Snare main '' no flag"}));

    // Without settings, or without a preset manager, nothing reaches it.
    mHost.settings[0].reset();
    mPart.CallWithSampleSettings(record, second, false);
    // The settings are put back so that the missing preset manager is the sole reason the next
    // call does nothing.
    mHost.settings[0] = FakeHost::Samples("main");
    mHost.withPresets = false;
    Share();
    mPart.CallWithSampleSettings(record, second, false);
    EXPECT_EQ(mHost.presets.calls.size(), 1u);
}

TEST_F(PeripheralsTest, TheBrowsingModeSetsTheLockAndReachesTheBrowserOnlyWithAPresetManager)
{
    struct Case
    {
        int mode;
        // The values expected for the lock, in order; an empty list means the parameter is left
        // alone. Modes 0 and 1 set it to 0, mode 2 sets it to 1, and mode 3 sets nothing.
        std::vector<float> lock;
    };
    for (const Case& c : {Case {0, {0.0f}}, Case {1, {0.0f}}, Case {2, {1.0f}}, Case {3, {}}})
    {
        mHost.edits.clear();
        mPart.SetPresetBrowsingMode(c.mode);
        std::vector<float> lock;
        for (const FakeHost::Edit& edit : mHost.edits)
        {
            EXPECT_EQ(edit.source, ParamChangeSource::Internal);
            EXPECT_EQ(edit.id, kLockId);
            lock.push_back(edit.value);
        }
        EXPECT_EQ(lock, c.lock) << "mode " << c.mode;
    }
    // The browser gets each mode unchanged, including 3, which does not touch the lock.
    EXPECT_EQ(mHost.browser.modes, std::vector<int>({0, 1, 2, 3}));

    // Without a preset manager the browser is not asked; without the lock parameter nothing is set.
    mHost.withPresets = false;
    mHost.hasLock = false;
    Share();
    mHost.edits.clear();
    mPart.SetPresetBrowsingMode(2);
    // Still the four calls from the loop, so the call without a preset manager added none.
    EXPECT_EQ(mHost.browser.modes.size(), 4u);
    EXPECT_TRUE(mHost.edits.empty());
}

TEST_F(PeripheralsTest, TheDisplayIsHandedBackOnlyByItsKeyboard)
{
    // The current controller is "Pad 49", so this call sends nothing; the single text expected
    // below comes from the second call, made under the other name.
    mPart.ReleaseHardwareDisplay();
    mHost.output.current = "Pelmo 3";
    mPart.ReleaseHardwareDisplay();
    EXPECT_EQ(mHost.hardware.texts, std::vector<std::string>({"_Q kept"}));
    mHost.withHardware = false;
    Share();
    mPart.ReleaseHardwareDisplay();
    // Hardware output is back, so the next call is stopped by the missing output manager alone,
    // without which there is no current controller name to compare.
    mHost.withHardware = true;
    mHost.withOutput = false;
    Share();
    mPart.ReleaseHardwareDisplay();
    EXPECT_EQ(mHost.hardware.texts.size(), 1u);
}

TEST_F(PeripheralsTest, ASmoothTransitionTakesTheEngineCachesKindOrTheAutomaticOne)
{
    // A cache built from empty input. It covers the case of a cache that is present but gives the
    // same kAuto as no cache at all.
    const EngineCache plain({}, 0);
    mPart.SetSmoothPresetTransition(true);
    mHost.cache = &plain;
    mPart.SetSmoothPresetTransition(true);
    // Turning smoothing off gives kNoTransition even though a cache is there. All three calls pass
    // false for wait.
    mPart.SetSmoothPresetTransition(false);
    using Transition = std::pair<int32_t, bool>;
    EXPECT_EQ(mHost.transitions,
              std::vector<Transition>(
                  {{EngineCache::kAuto, false}, {EngineCache::kAuto, false}, {EngineCache::kNoTransition, false}}));
}

TEST_F(PeripheralsTest, TheSampleRatePopupsOkTellsOnlyTheStandaloneHostTheRange)
{
    // The result is true in each of the three cases, so it does not say whether anything was sent.
    EXPECT_TRUE(mPart.OnUnsupportedSampleRateOk());
    EXPECT_TRUE(mGui.sent.empty());
    mHost.standalone = true;
    // Being standalone is not enough: without a GUI root in slot 0 the range is not sent either.
    mGui.hasRoot = false;
    EXPECT_TRUE(mPart.OnUnsupportedSampleRateOk());
    EXPECT_TRUE(mGui.sent.empty());
    mGui.hasRoot = true;
    EXPECT_TRUE(mPart.OnUnsupportedSampleRateOk());
    // The range goes out before the notification, and the float limits arrive as whole numbers,
    // 44100.0 as 44100.
    EXPECT_EQ(mGui.sent, std::vector<std::string>({"range 44100-96000", "notification 0"}));
}
