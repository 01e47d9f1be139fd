// The reactions to reserved parameters, the part settings with their display feedback and hardware preset
// navigation, against a host that records what the duties reach.
#include "testkit/ControllerCoreStub.h"
#include "testkit/LogCapture.h"
#include "testkit/ParamManagerStub.h"
#include "testkit/PresetManagerLinkStub.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/VST3/ControllerHardwareDuties.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "wrapperlib/src/Midi/IOutputMidiManager.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/IControllerPeripherals.h"
#include "wrapperlib/src/VST3/IGuiSettings.h"
#include "wrapperlib/src/VST3/IKeyboardPresets.h"
#include "wrapperlib/src/VST3/IMessageTimers.h"
#include "wrapperlib/src/VST3/INksKeys.h"
#include "wrapperlib/src/Common/IParamLookup.h"
#include "wrapperlib/src/VST3/IScreenReader.h"
#include "wrapperlib/tests/RecordingMappings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>

using namespace WrapperLib;

namespace
{
// Rounds to four decimals so the expected logs can hold short numbers: 64/127 = 0.503937 prints as
// 0.5039, 1/9 as 0.1111 and 1.0 as a plain 1. The "set" lines compared in the tests depend on this
// form, so another precision here changes them.
std::string Num(float v)
{
    std::ostringstream out;
    out << std::round(v * 10000.0f) / 10000.0f;
    return out.str();
}

// Stands for the preset browser behind hardware navigation. Actions go into the host's own log, so
// their order against parameter sets, timers and announcements can be compared; questions are
// answered from public fields a test sets first. Database waits, the shift state and the
// announcement prefix leave no log line.
class RecordingBrowser : public IHardwareNavigationBrowser
{
public:
    // Keeps a reference, not a copy: lines pushed here land among the host's own, and they stay
    // visible after Take() because that swaps the vector's contents and not the vector itself.
    explicit RecordingBrowser(std::vector<std::string>& log) : mLog(log) {}

    // Counted apart from the log so that expected logs need not name the wait; the tests read
    // mWaits where the wait matters.
    void WaitForDatabasePopulation() override { ++mWaits; }
    bool IsPlaylistMode() override { return mPlaylist; }
    bool IsToolbarPopupShown() override { return mPopup; }
    // Writes the signed step count, and " step" when the flag is set: an encoder value of 65/127
    // decodes to 1 and gives "browser:filter 1 step". The answer is fixed, so any text shown after
    // a filter move carries the label "Bass".
    JuceVelmoraLib::BrowsingTexts BrowseFilter(const HardwareStep& step, bool flag) override
    {
        mLog.push_back("browser:filter " + std::to_string(step.mSteps) + (flag ? " step" : ""));
        return {"Bass", "Types", "", false};
    }
    // Gives the same label as BrowseFilter and differs in the last field, so a shown "Bass" does
    // not tell which of the two was asked; the pushed line does.
    JuceVelmoraLib::BrowsingTexts ValidateFilter() override
    {
        mLog.push_back("browser:validate filter");
        return {"Bass", "Types", "", true};
    }
    void AnnounceBrowsingState(const JuceVelmoraLib::BrowsingTexts& state) override
    {
        mLog.push_back("browser:announce " + state.label);
    }
    // A step without a move is answered but not logged, so a log line means a real move. The
    // highlight itself never changes here, which is why the expected name stays "Acid Line"
    // however far a test steps.
    JuceVelmoraLib::PresetDataId BrowsePreset(const HardwareStep& step) override
    {
        if (step.IsMove())
            mLog.push_back("browser:preset " + std::to_string(step.mSteps));
        return mHighlighted;
    }
    void LoadPreset(const JuceVelmoraLib::PresetDataId& id) override { mLog.push_back("browser:load " + id.mName); }
    void ValidateHighlightedPreset() override { mLog.push_back("browser:validate preset"); }
    // Plain storage: the duties read back what they last set, and the empty start value is the
    // state before a first announcement.
    std::string GetAnnouncementPrefix() override { return mPrefix; }
    void SetAnnouncementPrefix(const std::string& prefix) override { mPrefix = prefix; }
    void MoveHighlightAndValidate(int steps) override { mLog.push_back("browser:move+load " + std::to_string(steps)); }
    // Returns the unchanged highlight after the reset; in the MarlixMk2 filter row this line comes
    // before the stored filter is selected.
    JuceVelmoraLib::PresetDataId ResetFiltersAndLoadHighlighted() override
    {
        mLog.push_back("browser:reset+load");
        return mHighlighted;
    }
    void SelectStoredFilter(int number, int display) override
    {
        mLog.push_back("browser:stored filter " + std::to_string(number) + " on " + std::to_string(display));
    }
    // The suffix " filters" marks a call that lets shift count. The dispatch table expects the
    // bare "browser:next", so it proves that the duties pass true.
    void NextPreset(bool ignoreShift) override
    {
        mLog.push_back(std::string("browser:next") + (ignoreShift ? "" : " filters"));
    }
    // Tests write mShift directly, and the duties may also write it through SetShiftHeld; the
    // later write wins.
    bool IsShiftHeld() override { return mShift; }
    void SetShiftHeld(bool held) override { mShift = held; }
    void SetTabHeld(int tab, bool held) override
    {
        mLog.push_back("browser:tab " + std::to_string(tab) + (held ? " held" : " up"));
    }
    void ApplyControllerFlags(uint32_t flags) override { mLog.push_back("browser:flags " + std::to_string(flags)); }
    void SetControllerName(const std::string& name) override { mLog.push_back("browser:controller " + name); }
    bool CanLikeHighlighted() override { return mLikeable; }
    std::string GetHighlightedPresetName() override { return mHighlighted.mName; }
    // Flips a flag that lives as long as the fixture, so two likes in one test report "liked" and
    // then "unliked". This fake always returns a value, never an empty optional.
    std::optional<bool> ToggleHighlightedPresetLike() override
    {
        mLog.push_back("browser:like");
        mLiked = !mLiked;
        return mLiked;
    }

    std::vector<std::string>& mLog;
    int mWaits = 0;
    bool mPlaylist = false;
    bool mPopup = false;
    bool mShift = false;
    bool mLikeable = true;
    bool mLiked = false;
    std::string mPrefix;
    JuceVelmoraLib::PresetDataId mHighlighted;
};

// A MIDI configuration that records the configuration chosen and the take-over mode.
class RecordingMidiConfig : public JuceVelmoraLib::IMidiConfigManager
{
public:
    explicit RecordingMidiConfig(std::vector<std::string>& log) : mLog(log) {}

    // The loading, export and apply calls answer with failure or emptiness and leave no trace, so
    // a test sees just the configuration picked by name and the take-over mode.
    bool LoadMIDIConfigs(const std::string&, bool) override { return false; }
    void SetReady(bool) override {}
    void SelectConfigForController(const std::string& name) override { mLog.push_back("config " + name); }
    std::vector<std::pair<int, int>> GetControllersForParam(uint32_t) override { return {}; }
    std::string ExportCurrentConfig() const override { return {}; }
    bool ApplyConfig(const std::string&) override { return false; }
    // Receives an item index, not the raw parameter value: with the three take-over items 0.9
    // arrives as 2 and 0.3 as 0.
    void SetGlobalTakeOverMode(int32_t mode) override { mLog.push_back("take-over " + std::to_string(mode)); }

private:
    std::vector<std::string>& mLog;
};

// An undo history that records its steps back and forth.
class RecordingUndo : public JuceVelmoraLib::IUndoSystem
{
public:
    explicit RecordingUndo(std::vector<std::string>& log) : mLog(log) {}

    // Changes handed in are dropped, so this history stays empty; the tests care only that the
    // hardware keys reach Undo and Redo.
    void AddLambdaChange(std::function<bool()>, std::function<bool()>, std::string) override {}
    bool IsEnabled() const override { return true; }
    void SetEnabled(bool) override {}
    int32_t GetCurrentIndex() const override { return 0; }
    size_t GetSize() const override { return 0; }
    std::string GetDescription(size_t) const override { return {}; }
    void Undo() override { mLog.push_back("undo"); }
    // True although GetSize() is 0, so a caller that asks first still goes on to Undo().
    bool CanUndo() const override { return true; }
    void Redo() override { mLog.push_back("redo"); }
    bool CanRedo() const override { return true; }
    bool IsPerforming() const override { return false; }
    void Clear() override {}
    void GoTo(uint32_t) override {}
    void BeginTransaction(const std::string&, bool) override {}
    void EndTransaction(bool) override {}
    void AnnounceTransactionName(const std::string&) override {}
    void ContinueLastTransaction() override {}
    void RestartMergeWindow() override {}
    bool IsInTransaction() const override { return false; }
    bool HasAnnouncedName() const override { return false; }
    bool WouldOpenNewTransaction() const override { return false; }
    void SetUndoOrder(bool) override {}

private:
    std::vector<std::string>& mLog;
};

// One object plays nearly all the roles the duties talk to, so that a single log holds their calls
// in the order they were made, across interfaces. State that decides a reaction (held parts,
// preset shape, controller name, flags) sits in public fields. Nothing set here is notified back:
// SetParamValue stores and logs, and a test must call the duties itself to have them see a change.
class FakeDutiesHost : public presetlinktest::PresetManagerLinkStub,
                       public IKeyboardPresets,
                       public IParamLookup,
                       public IMessageTimers,
                       public IGuiSettings,
                       public IHardwareScreens,
                       public IControllerPeripherals,
                       public paramtest::ControllerCoreStub,
                       public paramtest::ControllerHardwareStub,
                       public IOutputMidiManager,
                       public paramtest::ParamManagerStub,
                       public IScreenReader,
                       public INksKeys
{
public:
    using ParamId = WrapperLib::ParamId;
    using ParamValue = WrapperLib::ParamValue;

    // Fills the item texts and names the reactions depend on. The number of items matters as much
    // as the text, because the duties turn a value between 0 and 1 into an item by that number.
    FakeDutiesHost()
    {
        mHighlighted.mName = "Acid Line";
        mHighlighted.mInstrumentId = 87;
        // A copy: the browser answers from its own mHighlighted, so a later change to the host's
        // field would not show in navigation.
        mBrowser.mHighlighted = mHighlighted;
        Item("MIDI Channel", {"1", "2", "3", "4"});
        Item("GlobalInputMidiChannel", {"All", "1", "2"});
        Item("MIDI Controller", {"Generic MIDI Controller", "Pad", "Marlix mk3", "Marlix Essential mk3", "Pelmo 3"});
        Item("MIDITakeOverMode", {"None", "Hook", "Scale"});
        Item("GUI Size", {"50%", "100%", "150%"});
        Item("Slot1_TransposeOctave", {"-4", "-3", "-2", "-1", "0", "1", "2", "3", "4"});
        Item("Slot1_MidiChannel", {"1", "2", "3", "4", "5", "6"});
        Item("Slot1_LowNote", {"C0", "C#0", "D0", "D#0"});
        std::vector<std::string> frames;
        // Sixty-one items whose text equals their index, so a value of 0.5 picks index 30 and the
        // text "30". Item 0 exists too, and the dispatch table expects a limit of 1 for it.
        for (int i = 0; i <= 60; ++i)
            frames.push_back(std::to_string(i));
        Item("FrameLimiter", frames);
        mNames[kTransfer1] = "SlotTransfer1_Cutoff";
        mNames[kTransfer2] = "SlotTransfer2_Cutoff";
        mNames[kCutoff] = "Cutoff";
        // Gives the controller name parameter an entry of its own from the start; its bytes are
        // kept in mDataBytes instead.
        mValues[kDataName] = 0.0f;
    }

    // The edited parameter and its two transfer switches. The constructor ties them by name:
    // "SlotTransfer1_" or "SlotTransfer2_" in front of "Cutoff". None of the three ids equals an
    // id from Id(), so no dispatch row can take them by accident.
    static constexpr ParamId kCutoff = 5000;
    static constexpr ParamId kTransfer1 = 5001;
    static constexpr ParamId kTransfer2 = 5002;
    // Built from the production index rather than from the table in Id(); both must give the same
    // id, or GetDataView would refuse the parameter that the tests look up as
    // "MidiControllerName".
    static constexpr ParamId kDataName = 200 + ReservedInternalIndex::MidiControllerName;

    // Maps the readable names to ids in three separate ranges: 100 plus the index for the VST
    // ones, 200 plus the index for the internal ones, 1000 plus 200 times the index for the
    // instrument ones. "Browse Preset" is thus 105, "MIDI Assign" 202 and "MapControllerTab" 3600.
    // The indices must agree with those the duties ask for through the three reserved-id getters.
    ParamId Id(const std::string& name) const
    {
        // Built once and shared by all fixtures; nothing in it depends on one host.
        static const std::map<std::string, ParamId> kIds = [] {
            std::map<std::string, ParamId> ids;
            const std::pair<const char*, int> vst[] = {{"Select Preset Timeout", 4},
                                                       {"Browse Preset", 5},
                                                       {"Validate Preset", 6},
                                                       {"Browse Filter", 7},
                                                       {"Validate Filter", 8},
                                                       {"Select MarlixMk2 Filter", 20},
                                                       {"Next Preset", 16},
                                                       {"HW Controller Shift", 17},
                                                       {"Oct Minus", 18},
                                                       {"Oct Plus", 19},
                                                       {"HardwareUndoControl", 23},
                                                       {"HardwareRedoControl", 24}};
            for (const auto& [n, i] : vst)
                ids[n] = 100 + static_cast<ParamId>(i);
            const std::pair<const char*, int> internal[] = {{"MIDI Assign", 2},
                                                            {"MIDI Channel", 5},
                                                            {"MIDI Controller", 7},
                                                            {"MidiControllerName", 8},
                                                            {"Hardware MarlixMk2 Filter Display", 12},
                                                            {"MIDITakeOverMode", 13},
                                                            {"EnableAccessibility", 20},
                                                            {"GlobalInputMidiChannel", 24}};
            for (const auto& [n, i] : internal)
                ids[n] = 200 + static_cast<ParamId>(i);
            const std::pair<const char*, int> instrument[] = {{"KeyboardNote1", 0},
                                                              {"ControllerTabSelect1", 3},
                                                              {"GUI Size", 6},
                                                              {"Anti-aliasing", 7},
                                                              {"FrameLimiter", 8},
                                                              {"MapControllerTab", 13},
                                                              {"MultiCore", 18},
                                                              {"Slot1_LowNote", 29},
                                                              {"Slot1_MidiChannel", 31},
                                                              {"Slot1_TransposeOctave", 33},
                                                              {"MPE_Enabled", 44},
                                                              {"MPE_NoteChannelsNb", 46},
                                                              {"MPE_SlideCC", 47},
                                                              {"LatencyUpdated", 49},
                                                              {"MIDI Controller Lock", 67}};
            // The factor of 200 leaves room for a run of ids behind an instrument parameter.
            // KeyboardNote1 is 1000, so note 60 is 1060, and the next instrument parameter in use
            // starts at 1600.
            for (const auto& [n, i] : instrument)
                ids[n] = 1000 + static_cast<ParamId>(i) * 200;
            return ids;
        }();
        // A misspelt name throws std::out_of_range here instead of quietly giving an id that
        // nothing reacts to.
        return kIds.at(name);
    }
    void Item(const std::string& name, std::vector<std::string> texts) { mItems[Id(name)] = std::move(texts); }
    // The inverse of Id(): builds the id from base and index, then returns it only if Present()
    // declared it. An undeclared parameter gives nullopt, so the name list in SetUp decides which
    // reactions exist. The spacing here must match the one used in Id().
    std::optional<ParamId> Lookup(int base, int index) const
    {
        for (ParamId id : mPresent)
            if (id == static_cast<ParamId>(base + (base == 1000 ? index * 200 : index)))
                return id;
        return std::nullopt;
    }
    // Appends without looking for duplicates; a name given twice would still be found once, as
    // Lookup stops at the first match.
    void Present(std::initializer_list<const char*> names)
    {
        for (const char* n : names)
            mPresent.push_back(Id(n));
    }

    // The second argument is ignored in all three getters, so the fake does not tell one slot or
    // element from another.
    std::optional<ParamId> GetReservedVstParamId(int index, int) const override { return Lookup(100, index); }
    std::optional<ParamId> GetReservedInternalParamId(int index, int) const override { return Lookup(200, index); }
    std::optional<ParamId> GetReservedParamId(int index, int) const override { return Lookup(1000, index); }
    // Finds the transfer switches by their full name and answers for slot 0 alone. Clearing
    // mTransfersDeclared makes the search fail for any name, which is how a test stands for an
    // instrument without such switches.
    std::optional<ParamId> FindSlotParamByName(uint32_t slot, const std::string& name, bool) const override
    {
        for (const auto& [id, n] : mNames)
            if (slot == 0 && n == name && mTransfersDeclared)
                return id;
        return std::nullopt;
    }
    // Every id has a parameter; the descriptor carries the name, display name and items the fake holds.
    BaseParameter* FindParam(ParamId, bool) override { return &mAnyParam; }
    // Refills the entry on each call, so changed names and items show at once. The returned
    // reference and the item list pointer stay good afterwards, since a std::map does not move its
    // elements when others are added; a vector would break that.
    const ParamDescriptor& GetDescriptor(ParamId id, bool) const override
    {
        ParamDescriptor& descriptor = mDescriptors[id];
        descriptor.mName = mNames.count(id) ? mNames.at(id) : "";
        // The display name differs from the parameter name on purpose: the transfer is searched by
        // "Cutoff" while the display must read "Filter Cutoff".
        descriptor.mDisplayName = id == kCutoff ? "Filter Cutoff" : "";
        ItemList& items = mItemLists[id];
        items.mTexts = GetItemTexts(id);
        descriptor.mItemList = &items;
        return descriptor;
    }
    int32_t GetSlotInstrumentId(uint32_t, bool) const override { return 0; }
    float GetHostFloat(ParamId id, bool) const override { return GetFloat(id); }
    // Hands out a view into mDataBytes without copying. The vector must not be resized while a
    // view is in use; its 8 bytes are also the field size the controller name is fitted to.
    std::optional<std::pair<const uint8_t*, size_t>> GetDataView(ParamId id, bool) const override
    {
        if (id != kDataName)
            return std::nullopt;
        return std::make_pair(mDataBytes.data(), mDataBytes.size());
    }
    // Returns a copy, empty for a parameter without items; NudgeParam takes that emptiness as the
    // sign of a continuous parameter.
    std::vector<std::string> GetItemTexts(ParamId id) const
    {
        return mItems.count(id) ? mItems.at(id) : std::vector<std::string> {};
    }
    // A parameter nobody has set reads as 0, so a toggle on a fresh fixture goes to 1 first and
    // item parameters start at their first item.
    float GetFloat(ParamId id) const { return mValues.count(id) ? mValues.at(id) : 0.0f; }
    // Stores a float before logging it, so a later read in the same call chain sees the new value.
    // For bytes only the length is logged and nothing is stored. The source goes after "@", which
    // lets tests tell the duties' own sets (@2) from one that carries on the caller's source (@5).
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override
    {
        if (value.IsFloat())
        {
            mValues[id] = value.GetFloat();
            mLog.push_back("set " + std::to_string(id) + "=" + Num(value.GetFloat()) + " @" + std::to_string(source));
        }
        else
        {
            const uint8_t* bytes = nullptr;
            uint64_t length = 0;
            value.GetData(bytes, length);
            mLog.push_back("set " + std::to_string(id) + " bytes " + std::to_string(length) + " @" +
                           std::to_string(source));
        }
        return true;
    }
    // Treats the value as a relative encoder with its rest position at 64 of 127: 80/127 gives 16,
    // 40/127 gives -24 and 64/127 gives 0. Rounding is needed, because value * 127.0f may end just
    // below the whole number.
    EncoderStep DecodeEncoderValue(ParamId, float value) override
    {
        return {static_cast<int32_t>(std::lround(value * 127.0f)) - 64, 0.0f};
    }
    // Moves by 1/127 per count, but by at least one item's width where there are items. From 0
    // with nine items and one count, the change grows from 0.0079 to 0.1111 and reaches the second
    // item; without that floor the step would not leave the first one. The result is clamped to
    // 0..1 and goes through SetParamValue, so it is logged.
    void NudgeParam(ParamId id, const EncoderStep& step) override
    {
        const size_t n = GetItemTexts(id).size();
        float change = static_cast<float>(step.mCount) / 127.0f;
        if (n > 0)
            change = step.mCount > 0 ? std::max(change, 1.0f / n) : std::min(change, -1.0f / n);
        SetParamValue(ParamChangeSource::Internal, id, ParamValue(std::clamp(GetFloat(id) + change, 0.0f, 1.0f)));
    }
    void HostRestart(int32_t flags) override { mLog.push_back("restart " + std::to_string(flags)); }
    void RecordUsageEvent(const std::string&, const std::string& action, int value) override
    {
        mLog.push_back("usage " + action + "=" + std::to_string(value));
    }
    void RecordUsageEventText(const std::string&, const std::string& action, const std::string& value) override
    {
        mLog.push_back("usage " + action + "=" + value);
    }
    // A null browser stands for one that has not been created yet. That differs from having no
    // preset manager, which UsePresetManager(false) brings about.
    IHardwareNavigationBrowser* GetNavigationBrowser() override { return mHasBrowser ? &mBrowser : nullptr; }
    bool IsCurrentPresetSavable() override { return false; }
    bool IsTwoPartPreset() const override { return mTwoParts; }
    // Fixed to true, so whether the screen follows a cycled part is decided in these tests by
    // mFirstPartFilled alone.
    bool HasAnyPartEntry() const override { return true; }
    bool IsFirstPartFilledOrAbsent() const override { return mFirstPartFilled; }
    void FollowCycledPart(int next) override { mLog.push_back("screen part " + std::to_string(next)); }
    void ShowSplitPointSetting() override { mLog.push_back("split point"); }
    void TriggerPresetBrowserUpdate() override { mLog.push_back("browser refresh"); }
    // False unless a test sets mHardware, which keeps the dispatch table's expected logs free of
    // "display" and "screen" lines.
    bool HasHardware() const override { return mHardware; }
    void SetHardwareDisplayText(const std::string& text) override { mLog.push_back("display " + text); }
    // The letter after the text tells the mode, "t" for transpose and "o" for octave, and the
    // number after it is the step. "show transpose 1 -3 o 1" is part 1, now at -3, octave mode,
    // one step up.
    void ShowTranspose(int part, const std::string& text, bool transpose, int steps) override
    {
        mLog.push_back("show transpose " + std::to_string(part) + " " + text + (transpose ? " t " : " o ") +
                       std::to_string(steps));
    }
    void ShowEditingPart(int part, const std::string& text) override
    {
        mLog.push_back("show part " + std::to_string(part) + " " + text);
    }
    int GetKeyRangeSetting() const override { return mKeySetting; }
    void ShowPartRanges() override { mLog.push_back("show ranges"); }
    void ShowBrowserState(const JuceVelmoraLib::BrowsingTexts& state) override
    {
        mLog.push_back("screen " + state.label);
    }
    void HardwareValidatePreset(bool pressed) override
    {
        mLog.push_back(std::string("hw validate ") + (pressed ? "1" : "0"));
    }
    void ShowTwoLines(const std::string& a, const std::string& b) override { mLog.push_back("lines " + a + "/" + b); }
    std::vector<std::string> ParseControllerNames(const std::string&) override { return {}; }
    bool LoadControllers(const std::string&) override { return false; }
    std::vector<std::string> DetectConnectedController() override { return {}; }
    void Close() override {}
    std::string GetCurrentControllerName() const override { return mController; }
    uint32_t GetControllerFlags(const std::string&) const override { return mFlags; }
    std::pair<std::string, std::string> GetCurrentPortNames() const override { return mPorts; }
    void SelectMidiControllerByName(const std::string& name) override { mLog.push_back("select controller " + name); }
    void SetPresetBrowsingMode(int mode) override { mLog.push_back("browsing mode " + std::to_string(mode)); }
    void SelectMidiOutputController(const std::string& name) override { mLog.push_back("switch " + name); }
    void UnlockMidiOutputPort() override { mLog.push_back("port unlock"); }
    void ReleaseHardwareDisplay() override {}
    void SendSoftConnectActiveAndRefreshParts() override { mLog.push_back("soft connect"); }
    // The mappings' part-select hold state and part selection, kept on the host.
    struct HoldMappings : wrappertest::MappingsStub
    {
        // Only stores the reference, which matters because mMappings is constructed while its host
        // is still being built.
        explicit HoldMappings(FakeDutiesHost& host) : mHost(host) {}
        // Indexed by part number, so 1 and 2 are the two parts. The array has three entries and is
        // not range-checked; a part above 2 must not be asked for.
        bool IsSlotButtonHeld(uint32_t part) const override { return mHost.mHeld[part]; }
        // The held list remembers what was already handled during one hold. Tests clear it to
        // stand for letting go and holding again.
        bool IsInHeldList(ParamId id) const override
        {
            return std::find(mHost.mHeldList.begin(), mHost.mHeldList.end(), id) != mHost.mHeldList.end();
        }
        void AddToHeldList(ParamId id) override { mHost.mHeldList.push_back(id); }
        void SetHoldUsed() override { mHost.mHoldUsed = true; }
        uint32_t GetCurrentSlot() const override { return static_cast<uint32_t>(mHost.mShownPart); }
        // Logs the move but leaves mShownPart alone, so repeated selections in one test start from
        // the same part until the test changes it.
        void ProcessHwSlotSelection(uint32_t current, uint32_t next) override
        {
            mHost.mLog.push_back("mapping part " + std::to_string(current) + ">" + std::to_string(next));
        }
        FakeDutiesHost& mHost;
    };
    void SendBrowsingStateToHardware() override { mLog.push_back("browsing state"); }
    // Nothing really runs: the delay is only logged, and a test makes a timer fire by calling the
    // stored job itself. That keeps the long-press tests free of waiting.
    void StartTimer(int timer, int ms) override
    {
        mLog.push_back("timer " + std::to_string(timer) + " " + std::to_string(ms));
    }
    // Does not touch mRunningTimer, so after a logged stop IsTimerRunning still gives the answer
    // the test chose.
    void StopTimer(int timer) override { mLog.push_back("stop " + std::to_string(timer)); }
    // Compares with a single number a test sets. Its default 0 is neither of the duties' two
    // timers, 1 and 3, so both count as idle.
    bool IsTimerRunning(int timer) const override { return timer == mRunningTimer; }
    // Keeps the job and its one-shot flag by timer number; a second registration replaces the
    // first.
    void SetTimerJob(int timer, std::function<void()> job, bool oneShot) override
    {
        mTimerJobs[timer] = {std::move(job), oneShot};
    }
    // The liked state of the loaded preset, used by the long press. The name "Current" differs
    // from the highlighted "Acid Line", so a log shows which of the two presets a like display
    // came from.
    std::pair<bool, std::string> GetCurrentPresetLike() const override { return {true, "Current"}; }
    void ShowLikeState(bool liked, const std::string& name) override
    {
        mLog.push_back(std::string(liked ? "liked " : "unliked ") + name);
    }
    bool IsScreenReaderOn() const override { return true; }
    void StoreScreenReaderState(bool on) override
    {
        mLog.push_back(std::string("accessibility ") + (on ? "on" : "off"));
    }
    void AnnounceText(const std::string& text) override { mLog.push_back("say " + text); }
    // Writes bytes below 32 as a backslash and their decimal value, so the expected strings stay
    // readable: a channel byte of 2 shows as "\2" and a closing zero byte as "\0". Going through
    // unsigned char keeps bytes above 127 out of that branch.
    void NotifyStandaloneHost(int type, const std::string& bytes, bool queue) override
    {
        std::string shown;
        for (unsigned char c : bytes)
            shown += c >= 32 ? std::string(1, static_cast<char>(c)) : "\\" + std::to_string(c);
        mLog.push_back("standalone " + std::to_string(type) + " " + shown + (queue ? "" : " (no queue)"));
    }
    void SetGuiSize(const std::string& name) override { mLog.push_back("gui size " + name); }
    void SetAntiAliasing(bool on) override { mLog.push_back(std::string("anti-aliasing ") + (on ? "on" : "off")); }
    void SetFrameLimit(int fps) override { mLog.push_back("frames " + std::to_string(fps)); }
    void SendKeyState(int note, bool pressed) override
    {
        mLog.push_back("nks key " + std::to_string(note) + (pressed ? " down" : " up"));
    }
    // Counted instead of logged, so the fall-through at the end of the dispatch can be checked
    // without an entry in the compared logs.
    void UpdateKeyLightGuide(ParamId) override { ++mLightGuides; }
    void SetPlayedNote(int note, bool on) override
    {
        mLog.push_back("played " + std::to_string(note) + (on ? " on" : " off"));
    }

    // The one record shared by the host, browser, undo history and MIDI configuration; the last
    // three hold references to it, so it must outlive them.
    std::vector<std::string> mLog;
    HoldMappings mMappings {*this};
    // Handed out by FindParam for any id, so the duties always find a parameter; what differs from
    // id to id comes from GetDescriptor.
    InternalParam mAnyParam {0, "Any", false, nullptr, "", 0.0f, nullptr};
    mutable std::map<ParamId, ParamDescriptor> mDescriptors;
    mutable std::map<ParamId, ItemList> mItemLists;
    std::vector<uint8_t> mDataBytes = std::vector<uint8_t>(8, 0);
    RecordingBrowser mBrowser {mLog};
    JuceVelmoraLib::PresetDataId mHighlighted;
    std::vector<ParamId> mPresent;
    std::map<ParamId, std::vector<std::string>> mItems;
    std::map<ParamId, std::string> mNames;
    std::map<ParamId, float> mValues;
    bool mTwoParts = false;
    bool mFirstPartFilled = false;
    int mShownPart = 0;
    bool mHasBrowser = true;
    bool mHardware = false;
    bool mTransfersDeclared = true;
    int mRunningTimer = 0;
    std::map<int, std::pair<std::function<void()>, bool>> mTimerJobs;
    std::string mController = "Pad";
    uint32_t mFlags = 0;
    std::pair<std::string, std::string> mPorts;
    std::array<bool, 3> mHeld {};
    std::vector<ParamId> mHeldList;
    bool mHoldUsed = false;
    int mKeySetting = 0;
    int mLightGuides = 0;
};

class HardwareDutiesTest : public ::testing::Test
{
protected:
    // Declares the parameters after the managers are set. Lookup reads the list at the time of
    // each call, so ids asked for from here on are found.
    void SetUp() override
    {
        UsePresetManager(true);
        mHost.Present({"Select Preset Timeout",
                       "Browse Preset",
                       "Validate Preset",
                       "Browse Filter",
                       "Validate Filter",
                       "Select MarlixMk2 Filter",
                       "Next Preset",
                       "HW Controller Shift",
                       "Oct Minus",
                       "Oct Plus",
                       "HardwareUndoControl",
                       "HardwareRedoControl",
                       "MIDI Assign",
                       "MIDI Channel",
                       "MIDI Controller",
                       "MidiControllerName",
                       "Hardware MarlixMk2 Filter Display",
                       "MIDITakeOverMode",
                       "EnableAccessibility",
                       "GlobalInputMidiChannel",
                       "KeyboardNote1",
                       "ControllerTabSelect1",
                       "GUI Size",
                       "Anti-aliasing",
                       "FrameLimiter",
                       "MapControllerTab",
                       "MultiCore",
                       "Slot1_LowNote",
                       "Slot1_MidiChannel",
                       "Slot1_TransposeOctave",
                       "MPE_Enabled",
                       "MPE_NoteChannelsNb",
                       "MPE_SlideCC",
                       "LatencyUpdated",
                       "MIDI Controller Lock"});
    }
    // The host stands for the preset link and the preset manager, or there is neither.
    void UsePresetManager(bool use)
    {
        // Fills a fresh set of managers and hands it over whole, so switching the presets off
        // leaves the MIDI, mapping and timer links in place. Calling it again in the middle of a
        // test is how the manager comes and goes.
        ControllerManagers managers;
        managers.mPresets = use ? &mHost : nullptr;
        managers.mKeyboardPresets = use ? &mHost : nullptr;
        managers.mOutputMidi = &mHost;
        managers.mMidiConfig = &mMidiConfig;
        managers.mMapping = &mHost.mMappings;
        managers.mTimers = &mHost;
        mDuties.SetManagers(managers);
    }
    // Plays a change as the host would see it: the value is stored first, then notified, because a
    // reaction may read the parameter back. The store skips SetParamValue, so the log begins with
    // the reaction. The offset reaches the ids behind a base parameter, such as the single keys.
    void Change(const std::string& name, int source, float value, ParamId offset = 0)
    {
        const ParamId id = mHost.Id(name) + offset;
        mHost.mValues[id] = value;
        mDuties.ParamChangedNotification(id, ParamValue(value), source);
    }
    // Empties the log while returning it, so each comparison covers just the calls since the last
    // one. Forgetting a Take() lets earlier lines leak into the next expectation.
    std::vector<std::string> Take()
    {
        std::vector<std::string> log;
        std::swap(log, mHost.mLog);
        return log;
    }
    std::string IdText(const std::string& name) const { return std::to_string(mHost.Id(name)); }

    // Declaration order matters from here on: the duties are built with references to the host,
    // the undo history and the multi-core flag, so these come first and are destroyed after
    // mDuties.
    FakeDutiesHost mHost;
    RecordingUndo mUndo {mHost.mLog};
    RecordingMidiConfig mMidiConfig {mHost.mLog};
    std::atomic<bool> mEngineMultiCore {false};
    ControllerHardwareDuties mDuties {mHost, mHost, mHost, mHost, mHost,           mHost,
                                      mUndo, mHost, mHost, mHost, mEngineMultiCore};
};

using Log = std::vector<std::string>;

TEST_F(HardwareDutiesTest, TheDispatchTableReactsByParameterSourceAndValue)
{
    // A row is one change and the exact log it must leave; an empty log means the change must
    // reach nothing.
    struct Case
    {
        const char* name;
        int source;
        float value;
        Log expected;
    };
    // The timeout parameter is set back to 0.5039, which is 64/127, the encoder's rest position.
    // The next turn is then measured from the middle again, and the value itself decodes to no
    // step.
    const std::string timeout = IdText("Select Preset Timeout");
    // The rows share one fixture and run in order, so some rely on the row before. MIDI Channel at
    // 0.5 and then 0.6 is item 2 of four both times, hence one restart; the repeated MPE and
    // latency rows are silent for lack of a change. Buttons come in press and release pairs: undo
    // acts on the release, a validate starts its timer on the press. For the timeout row only the
    // direction counts, so 16 counts still move by one.
    const Case cases[] = {
        // The engine's relayed changes reach nothing.
        {"Browse Preset", 6, 80.0f / 127.0f, {}},
        {"Browse Preset",
         5,
         80.0f / 127.0f,
         {"usage Browse Preset=1", "browser:preset 16", "browser:load Acid Line", "say Browsing presets, Acid Line",
          "browser refresh"}},
        // A source outside 0, 5 and 11 is blocked.
        {"Browse Preset", 2, 80.0f / 127.0f, {}},
        {"Browse Filter", 11, 65.0f / 127.0f, {"usage Browse Filter=1", "browser:filter 1 step", "browser refresh"}},
        {"Validate Filter", 0, 1.0f, {"timer 1 1000"}},
        {"Validate Filter",
         0,
         0.0f,
         {"stop 1", "usage Validate Filter=1", "browser:validate filter", "browser:announce Bass"}},
        {"Select Preset Timeout", 5, 80.0f / 127.0f, {"browser:move+load 1", "set " + timeout + "=0.5039 @2"}},
        {"Select Preset Timeout", 5, 40.0f / 127.0f, {"browser:move+load -1", "set " + timeout + "=0.5039 @2"}},
        {"Select Preset Timeout", 5, 64.0f / 127.0f, {}},
        {"Select MarlixMk2 Filter",
         5,
         5.0f / 128.0f,
         {"browser:reset+load", "usage Snapshot=3", "browser:stored filter 3 on 0"}},
        {"Select MarlixMk2 Filter", 5, 4.0f / 128.0f, {}},
        {"MIDI Channel", 0, 0.5f, {"restart 32"}},
        {"MIDI Channel", 0, 0.6f, {}},
        {"GlobalInputMidiChannel", 0, 1.0f, {"standalone 14 \\2"}},
        {"Oct Plus", 2, 1.0f, {}},
        {"Oct Plus", 5, 0.0f, {}},
        {"Oct Plus", 5, 1.0f, {"usage Oct Plus=1"}},
        {"HardwareUndoControl", 5, 1.0f, {}},
        {"HardwareUndoControl", 5, 0.0f, {"undo"}},
        {"HardwareRedoControl", 0, 0.0f, {}},
        {"Next Preset", 5, 1.0f, {"usage Next=1", "browser:next", "browsing state"}},
        {"Next Preset", 5, 0.0f, {}},
        {"MIDITakeOverMode", 0, 0.9f, {"take-over 2"}},
        {"MIDITakeOverMode", 0, 0.3f, {"take-over 0"}},
        {"EnableAccessibility", 0, 1.0f, {"accessibility on"}},
        {"EnableAccessibility", 2, 0.0f, {}},
        {"GUI Size", 2, 0.5f, {"gui size 100%"}},
        {"GUI Size", 0, 0.0f, {}},
        {"Anti-aliasing", 2, 1.0f, {"anti-aliasing on"}},
        {"FrameLimiter", 2, 0.0f, {"frames 1"}},
        {"FrameLimiter", 2, 30.5f / 61.0f, {"frames 30"}},
        {"MIDI Controller Lock", 0, 1.0f, {"select controller Pad", "browsing mode 0", "soft connect"}},
        {"MIDI Controller Lock", 0, 0.3f, {"port unlock"}},
        {"MIDI Controller Lock", 2, 1.0f, {}},
        {"ControllerTabSelect1", 5, 1.0f, {"say Select Live", "usage Pressed=Live", "browser:tab 0 held"}},
        {"MapControllerTab", 5, 1.0f, {"timer 3 1000"}},
        {"MapControllerTab", 5, 0.0f, {"mapping part 0>1", "stop 3"}},
        {"MPE_NoteChannelsNb", 0, 0.5f, {"restart 32"}},
        {"MPE_NoteChannelsNb", 0, 0.5f, {}},
        {"MultiCore", 3, 1.0f, {}},
        {"LatencyUpdated", 3, 1.0f, {"restart 8"}},
        {"LatencyUpdated", 3, 1.0f, {}},
    };
    // The log is taken after each row, so a wrong row fails alone and names itself with its source
    // and value.
    for (const Case& c : cases)
    {
        Change(c.name, c.source, c.value);
        EXPECT_EQ(Take(), c.expected) << c.name << " source " << c.source << " value " << c.value;
    }
    // The MultiCore row leaves an empty log, so its effect has to be checked through the duties'
    // state. It holds after the loop because no later row touches it.
    EXPECT_TRUE(mDuties.IsMultiCore());
    // Half of the range from 1 to 15 channels is 8, left by the two MPE rows at 0.5.
    EXPECT_EQ(mDuties.GetMpeState().mNoteChannels, 8);
}

TEST_F(HardwareDutiesTest, MidiAssignModePassesOnlyTheControllerType)
{
    // Equal input and output port names, set beforehand because the controller change at the end
    // reports them.
    mHost.mPorts = {"Pad In", "Pad In"};
    Change("MIDI Assign", 0, 1.0f);
    EXPECT_TRUE(mDuties.IsMidiAssignModeOn());
    // Drops whatever turning the mode on may log; this test is about what gets through afterwards.
    Take();
    Change("Browse Preset", 5, 80.0f / 127.0f);
    Change("MIDI Channel", 0, 1.0f);
    EXPECT_EQ(Take(), Log {});
    // The third of five items; the name field is padded to its size; one port name for equal ports.
    Change("MIDI Controller", 5, 0.5f);
    // The data set carries 8 bytes, the size of the host's stored field, though "Marlix mk3" has
    // ten characters. It keeps the caller's source 5, unlike the sets marked @2 in other tests.
    // Item 2 comes from 0.5 * 5 = 2.5, rounded down.
    const std::string name = IdText("MidiControllerName");
    EXPECT_EQ(Take(), (Log {"config Marlix mk3", "switch Marlix mk3", "set " + name + " bytes 8 @5",
                            "standalone 1 Pad In\\0 (no queue)", "browser:flags 0", "browser:controller Marlix mk3"}));
    Change("MIDI Assign", 0, 0.0f);
    EXPECT_FALSE(mDuties.IsMidiAssignModeOn());
}

// With the flag set, the shift state decides what an encoder does and not which parameter it
// sends. The usage event names the action really taken, so turning Browse Filter without shift is
// recorded as "Browse Preset".
TEST_F(HardwareDutiesTest, FixedBrowsingParametersSwapWithTheShiftKey)
{
    mHost.mFlags = HardwareControllerFlags::FixBrowsingParams;
    Change("Browse Filter", 5, 65.0f / 127.0f);
    EXPECT_EQ(Take(), (Log {"usage Browse Preset=1", "browser:preset 1", "browser:load Acid Line",
                            "say Browsing presets, Acid Line", "browser refresh"}));
    // Set straight on the browser, as a held shift key would leave it; from here both the turn and
    // the release of the preset controls act on filters.
    mHost.mBrowser.mShift = true;
    Change("Browse Preset", 5, 65.0f / 127.0f);
    EXPECT_EQ(Take(), (Log {"usage Browse Filter=1", "browser:filter 1 step", "browser refresh"}));
    Change("Validate Preset", 5, 0.0f);
    EXPECT_EQ(Take(), (Log {"stop 1", "usage Validate Filter=1", "browser:validate filter", "browser:announce Bass"}));
}

// The note number is the distance from KeyboardNote1's id, so an offset of 60 is reported as note
// 60. Any value above zero tried here counts as pressed. Source 3 also marks the note as played,
// while source 2 stops at the key state.
TEST_F(HardwareDutiesTest, KeyboardNotesGoToTheNksHostAndTheEngineOnesToThePlayedNotes)
{
    Change("KeyboardNote1", 3, 0.8f, 60);
    EXPECT_EQ(Take(), (Log {"nks key 60 down", "played 60 on"}));
    Change("KeyboardNote1", 2, 0.0f, 61);
    EXPECT_EQ(Take(), (Log {"nks key 61 up"}));
    // Zero at this point shows that a key change is taken by its own row and does not fall through
    // to the light guide.
    EXPECT_EQ(mHost.mLightGuides, 0);
    // Anything no row takes ends in the light guide.
    mDuties.ParamChangedNotification(9999, ParamValue(1.0f), 0);
    EXPECT_EQ(mHost.mLightGuides, 1);
}

// Checks the ends of the ranges: the channel number runs from 1 to 15 and never reaches 0, and the
// slide controller goes up to 119.
TEST_F(HardwareDutiesTest, MpeStateFollowsItsParameters)
{
    const std::pair<const char*, float> notes[] = {{"MPE_NoteChannelsNb", 0.0f}, {"MPE_NoteChannelsNb", 1.0f}};
    Change(notes[0].first, 0, notes[0].second);
    EXPECT_EQ(mDuties.GetMpeState().mNoteChannels, 1);
    Change(notes[1].first, 0, notes[1].second);
    EXPECT_EQ(mDuties.GetMpeState().mNoteChannels, 15);
    Change("MPE_SlideCC", 0, 1.0f);
    EXPECT_EQ(mDuties.GetMpeState().mSlideController, 119);
    Change("MPE_Enabled", 0, 1.0f);
    EXPECT_TRUE(mDuties.GetMpeState().mEnabled);
}

// The notification handler turns the exception into one log line, because a host's parameter
// callback must not be left by an exception. Calls made directly on the duties have no such catch,
// as the like key test shows.
TEST_F(HardwareDutiesTest, AMissingBrowserIsLoggedOnceAndNeverLeavesTheHandler)
{
    // Starts before the change, so the handler's line falls inside the capture.
    testkit::LogCapture capture("internal debug\n");
    mHost.mHasBrowser = false;
    EXPECT_NO_THROW(Change("Browse Preset", 5, 80.0f / 127.0f));
    const auto lines = capture.Starting("exception caught in ParamChangedNotification");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].message.find("The preset Browser Controller hasn't been created yet"), std::string::npos);
    // Without a preset manager the navigation does nothing and throws nothing.
    UsePresetManager(false);
    // The browser is still missing here, so a quiet return shows that the missing manager is
    // noticed before the browser is asked for.
    EXPECT_NO_THROW(mDuties.BrowseBrowserPreset({1, 0.0f}));
    // The host, the keyboard and the GUI navigate; an RPN value, a widget's own source or any other does not.
    for (const int source : {0, 5, 11})
        EXPECT_FALSE(mDuties.IsHardwareNavigationBlocked(source)) << source;
    for (const int source : {-1, 1, 2, 3, 4, 6, 7, 8, 9, 10, 12, 1 << 16})
        EXPECT_TRUE(mDuties.IsHardwareNavigationBlocked(source)) << source;
}

// While a part button is held, editing a parameter switches its transfer for that part instead of
// showing the edit. The edited value plays no role: 0.3 and 0.4 lead to the same toggle. The held
// list keeps a continuous knob movement from toggling again and again.
TEST_F(HardwareDutiesTest, ATransferTogglesOncePerHoldAndShowsAndAnnouncesItsPartAndState)
{
    mHost.mHeld[1] = true;
    mHost.mHardware = true;
    mDuties.ShowParameterEditOnDisplay(FakeDutiesHost::kCutoff, 0.3f);
    EXPECT_EQ(Take(), (Log {"set 5001=1 @2", "display Filter Cutoff:\nPart 1 On", "say Filter CutoffPart 1 On"}));
    // The hold has been used for something, so letting go of the part button can be told apart
    // from a plain press.
    EXPECT_TRUE(mHost.mHoldUsed);
    mDuties.ShowParameterEditOnDisplay(FakeDutiesHost::kCutoff, 0.4f);
    EXPECT_EQ(Take(), Log {});
    // A new hold toggles it back.
    mHost.mHeldList.clear();
    mDuties.ShowParameterEditOnDisplay(FakeDutiesHost::kCutoff, 0.4f);
    EXPECT_EQ(Take(), (Log {"set 5001=0 @2", "display Filter Cutoff:\nPart 1 Off", "say Filter CutoffPart 1 Off"}));
    // Both held: part 2 takes part 1's new value.
    mHost.mHeldList.clear();
    // Part 1 stands at 0 from the step before, so it goes to 1 and part 2 is given that same 1.
    // Following part 1 keeps the two switches equal, which the common "Part 1 & 2" text relies on.
    mHost.mHeld[2] = true;
    mDuties.ShowParameterEditOnDisplay(FakeDutiesHost::kCutoff, 0.4f);
    EXPECT_EQ(Take(), (Log {"set 5001=1 @2", "set 5002=1 @2", "display Filter Cutoff:\nPart 1 & 2 : On",
                            "say Filter CutoffPart 1 & 2 : On"}));
    // Without a transfer parameter nothing shows and the hold stays unused.
    mHost.mHeldList.clear();
    mHost.mHoldUsed = false;
    mHost.mTransfersDeclared = false;
    mDuties.ShowParameterEditOnDisplay(FakeDutiesHost::kCutoff, 0.4f);
    EXPECT_EQ(Take(), Log {});
    EXPECT_FALSE(mHost.mHoldUsed);
}

// The settings step in two ways. The octave goes through NudgeParam and lands on 1/9 = 0.1111,
// while the MIDI channel and low note are set to an item's own value, index / (count - 1), so the
// second of four notes is 0.3333.
TEST_F(HardwareDutiesTest, PartSettingsStepByItems)
{
    mHost.mHardware = true;
    const std::string octave = IdText("Slot1_TransposeOctave");
    const std::string channel = IdText("Slot1_MidiChannel");
    // An octave of 9 items moves one item (1/9 is more than 1/127).
    mDuties.StepPartTransposeOrOctave(1, 1, false);
    // The stored 0.1111 times nine items is index 1, the text "-3", which is what both the display
    // and the spoken line carry.
    EXPECT_EQ(Take(), (Log {"set " + octave + "=0.1111 @2", "show transpose 1 -3 o 1", "say Octave Part 1 -3"}));
    // Part 3 does nothing, not even the hold flag.
    EXPECT_TRUE(mHost.mHoldUsed);
    mHost.mHoldUsed = false;
    mDuties.StepPartMidiChannel(3, 1);
    EXPECT_EQ(Take(), Log {});
    EXPECT_FALSE(mHost.mHoldUsed);
    // At the last of six items a step up is held at index 5, so the value stays 1; it is still set
    // and shown.
    mHost.mValues[mHost.Id("Slot1_MidiChannel")] = 1.0f;
    mDuties.StepPartMidiChannel(1, 1);
    EXPECT_EQ(Take(), (Log {"set " + channel + "=1 @2", "show part 1 6"}));
    EXPECT_TRUE(mHost.mHoldUsed);
    // 0.4 is item 2 of six, and five steps down would be -3; the index is held at 0, giving value
    // 0 and the text "1".
    mHost.mValues[mHost.Id("Slot1_MidiChannel")] = 0.4f;
    mDuties.StepPartMidiChannel(1, -5);
    EXPECT_EQ(Take(), (Log {"set " + channel + "=0 @2", "show part 1 1"}));
    // A setting index outside 0..3 changes nothing but still marks the hold used.
    mHost.mHoldUsed = false;
    mHost.mKeySetting = 4;
    mDuties.StepKeyboardSetting(1);
    EXPECT_EQ(Take(), Log {});
    EXPECT_TRUE(mHost.mHoldUsed);
    // Setting 0 is the low note. It starts at 0, so one step makes it item 1 of four.
    mHost.mKeySetting = 0;
    mDuties.StepKeyboardSetting(1);
    EXPECT_EQ(Take(), (Log {"set " + IdText("Slot1_LowNote") + "=0.3333 @2", "show ranges"}));
}

// The listener's timers run the duties' own long-press jobs, given when the timers come.
TEST_F(HardwareDutiesTest, TheLongPressTimersRunTheJobsTheDutiesGaveThem)
{
    // The jobs must already be there after SetUp, before any key is pressed, because the timer
    // listener has nothing else to run.
    ASSERT_EQ(mHost.mTimerJobs.count(ControllerHardwareDuties::kValidateLongPressTimer), 1u);
    ASSERT_EQ(mHost.mTimerJobs.count(ControllerHardwareDuties::kMapTabLongPressTimer), 1u);
    // Not one-shot: the timer goes on firing until it is stopped. That is why the jobs' logs start
    // with a "stop" line.
    EXPECT_FALSE(mHost.mTimerJobs[ControllerHardwareDuties::kValidateLongPressTimer].second);
    // Starts a hold, so that the job has a press to act on.
    mDuties.ValidateBrowserPreset(true);
    Take();
    mHost.mTimerJobs[ControllerHardwareDuties::kValidateLongPressTimer].first();
    EXPECT_TRUE(mDuties.IsValidateLongPressed());
    EXPECT_EQ(Take(), (Log {"stop 1", "liked Current"}));
    // Called without a press of the map tab. Only the first line is checked: whatever else the job
    // does, it stops its timer before it.
    mHost.mTimerJobs[ControllerHardwareDuties::kMapTabLongPressTimer].first();
    const Log log = Take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "stop 3");
}

// The map-tab long press acts once per hold, however often its timer fires before the release.
TEST_F(HardwareDutiesTest, TheMapTabLongPressActsOncePerHold)
{
    // Looks the job up at each call and runs it as the timer would; firing twice in one hold
    // stands for a second tick that was already on its way.
    const auto fire = [this] { mHost.mTimerJobs[ControllerHardwareDuties::kMapTabLongPressTimer].first(); };
    // The two outcomes of the long press: the Essential keyboard with a two-part preset opens the
    // split point, the other controller moves to the next part.
    for (const bool split : {false, true})
    {
        mHost.mController = split ? "Marlix Essential mk3" : "Pad";
        mHost.mTwoParts = split;
        const Log acted = split ? Log {"stop 3", "split point"} : Log {"stop 3", "mapping part 0>1"};
        // Two holds prove that the release arms the long press again. The second also logs "0>1",
        // since the fake mapping never moves the shown part.
        for (int hold = 0; hold < 2; ++hold)
        {
            Change("MapControllerTab", 5, 1.0f);
            EXPECT_EQ(Take(), Log {"timer 3 1000"});
            fire();
            EXPECT_EQ(Take(), acted) << split << " " << hold;
            fire();
            // A second tick still stops the timer but no longer acts; without that, a long hold
            // would keep cycling through the parts.
            EXPECT_EQ(Take(), Log {"stop 3"}) << split << " " << hold;
            Change("MapControllerTab", 5, 0.0f);
            Take();
        }
    }
}

// Follows one navigation session step by step, with the spoken prefix and the long-press flag
// carried over between calls.
TEST_F(HardwareDutiesTest, PresetNavigationWaitsAnnouncesOnceAndHonoursTheLongPress)
{
    // No move: the database wait happens, nothing else.
    mDuties.BrowseBrowserPreset({0, 0.0f});
    EXPECT_EQ(mHost.mBrowser.mWaits, 1);
    EXPECT_EQ(Take(), Log {});
    mDuties.BrowseBrowserFilter({0, 0.0f}, true);
    // The count is unchanged from the line before: a filter step of zero returns before the
    // database wait, whereas the preset step does wait first.
    EXPECT_EQ(mHost.mBrowser.mWaits, 1);
    mDuties.BrowseBrowserPreset({1, 0.0f});
    mDuties.BrowseBrowserPreset({1, 0.0f});
    const Log log = Take();
    // Two moves give two announcements, of which only the first says that presets are being
    // browsed.
    EXPECT_EQ(std::count(log.begin(), log.end(), "say Browsing presets, Acid Line"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "say Acid Line"), 1);
    // After a long press the release only consumes the flag.
    mDuties.ValidateBrowserPreset(true);
    // Called directly in place of the timer. It likes at once, while the key is still down, so the
    // release that follows must not load a preset as well.
    mDuties.OnValidateLongPress();
    EXPECT_TRUE(mDuties.IsValidateLongPressed());
    mDuties.ValidateBrowserPreset(false);
    EXPECT_EQ(Take(), (Log {"timer 1 1000", "stop 1", "liked Current", "stop 1"}));
    EXPECT_FALSE(mDuties.IsValidateLongPressed());
    mDuties.ValidateBrowserPreset(true);
    // The flag was used up by the previous release, so this short press loads normally: one long
    // press blocks one release.
    mDuties.ValidateBrowserPreset(false);
    EXPECT_EQ(Take(), (Log {"timer 1 1000", "stop 1", "usage Validate Preset=1", "browser:validate preset",
                            "say Load Acid Line"}));
    // The filter validate updates the keyboard screen once, on release.
    mHost.mHardware = true;
    // Press and release together may update the screen once. As the last line is "screen Bass",
    // the update comes after the filter was validated and shows the resulting state.
    mDuties.ValidateBrowserFilter(true);
    mDuties.ValidateBrowserFilter(false);
    const Log filter = Take();
    EXPECT_EQ(std::count(filter.begin(), filter.end(), "screen Bass"), 1);
    EXPECT_EQ(filter.back(), "screen Bass");
    // A toolbar pop-up blocks every source.
    mHost.mBrowser.mPopup = true;
    // Source 0 is normally let through, so the pop-up alone causes the block here.
    EXPECT_TRUE(mDuties.IsHardwareNavigationBlocked(0));
}

// The like key and a held validate key share one flag: liking while the validate timer runs marks
// the hold as a long press, so its release loads nothing.
TEST_F(HardwareDutiesTest, TheLikeKeyFlipsTheHighlightedPresetAndAHeldValidateThenLoadsNothing)
{
    // Without the preset manager nothing happens; with it and no browser the key throws.
    UsePresetManager(false);
    mDuties.ToggleHighlightedPresetLike(true);
    EXPECT_EQ(Take(), Log {});
    UsePresetManager(true);
    mHost.mHasBrowser = false;
    // Called directly, without the notification handler around it, so the exception for a missing
    // browser reaches the caller.
    EXPECT_THROW(mDuties.ToggleHighlightedPresetLike(true), std::runtime_error);
    mHost.mHasBrowser = true;

    // While a category is browsed nothing is liked, but a running validate timer still stops.
    mHost.mBrowser.mLikeable = false;
    // Stands for a validate key being held. StopTimer does not clear this number, so it counts as
    // running until the test sets it back to 0.
    mHost.mRunningTimer = ControllerHardwareDuties::kValidateLongPressTimer;
    mDuties.ToggleHighlightedPresetLike(true);
    EXPECT_EQ(Take(), Log {"stop 1"});
    // The long press is marked even though nothing could be liked, so the release that follows is
    // still swallowed.
    EXPECT_TRUE(mDuties.IsValidateLongPressed());
    mDuties.ValidateBrowserPreset(false);
    EXPECT_EQ(Take(), Log {"stop 1"});

    // A like flips the flag in the library and shows it; the held validate's release loads nothing.
    mHost.mBrowser.mLikeable = true;
    // Remembered to show that the like waits for the preset database before it looks at the
    // highlight.
    const int waits = mHost.mBrowser.mWaits;
    mDuties.ToggleHighlightedPresetLike(true);
    EXPECT_EQ(Take(), (Log {"stop 1", "browser:like", "liked Acid Line"}));
    EXPECT_GT(mHost.mBrowser.mWaits, waits);
    mDuties.ValidateBrowserPreset(false);
    EXPECT_EQ(Take(), Log {"stop 1"});
    // With no validate timer running the release loads as usual.
    mHost.mRunningTimer = 0;
    mDuties.ToggleHighlightedPresetLike(true);
    EXPECT_EQ(Take(), (Log {"browser:like", "unliked Acid Line"}));
    mDuties.ValidateBrowserPreset(false);
    EXPECT_EQ(Take(), (Log {"stop 1", "usage Validate Preset=1", "browser:validate preset", "say Load Acid Line"}));
}

// The release arrives before the timer has fired. With a single part there is nothing to switch
// to, so the keyboard shows a hint and no part is selected; the timer is stopped after that.
TEST_F(HardwareDutiesTest, AShortMapTabPressOnTheEssentialKeyboardWithOnePartAsksForALongPress)
{
    mHost.mController = "Marlix Essential mk3";
    Change("MapControllerTab", 5, 1.0f);
    Change("MapControllerTab", 5, 0.0f);
    EXPECT_EQ(Take(), (Log {"timer 3 1000", "lines Long press to edit/Single part", "stop 3"}));
}

// Parts cycle 0, 1, 2 and back to 0. With two parts the choice is written into the tab parameter
// as next / 3, so part 2 is 0.6667; otherwise the mapping is told the current and next part.
TEST_F(HardwareDutiesTest, TheNextPartComesFromTheTabWithTwoPartsAndFromTheMappingOtherwise)
{
    const std::string tab = IdText("MapControllerTab");
    struct Case
    {
        bool twoParts;
        bool firstPartFilled;
        int shown;
        Log expected;
    };
    const Case cases[] = {
        {false, false, 0, {"mapping part 0>1"}},
        {false, false, 2, {"mapping part 2>0"}},
        {true, false, 1, {"set " + tab + "=0.6667 @2"}},
        {true, false, 2, {"set " + tab + "=0 @2"}},
        // With no parts or a filled first part the keyboard's screen follows first.
        {false, true, 0, {"screen part 1", "mapping part 0>1"}},
        {true, true, 1, {"screen part 2", "set " + tab + "=0.6667 @2"}},
        {true, true, 2, {"screen part 0", "set " + tab + "=0 @2"}},
    };
    for (const Case& c : cases)
    {
        // Each row sets all three inputs, so no row depends on the one before, although the tab
        // value written earlier stays stored.
        mHost.mTwoParts = c.twoParts;
        mHost.mFirstPartFilled = c.firstPartFilled;
        mHost.mShownPart = c.shown;
        mDuties.SelectNextPart();
        EXPECT_EQ(Take(), c.expected) << c.twoParts << " " << c.firstPartFilled << " " << c.shown;
    }
    // Without a preset manager nothing is selected.
    UsePresetManager(false);
    mDuties.SelectNextPart();
    EXPECT_TRUE(Take().empty());
}

// ItemIndex splits 0..1 into equal bands and rounds down: 0.5 * 5 = 2.5 is item 2. At 1.0 the
// product is 5, one past the end, so it is held at 4; a negative value is held at 0, and an empty
// list gives 0 too.
TEST(HardwareDutiesItems, ItemIndexAndValue)
{
    EXPECT_EQ(ControllerHardwareDuties::ItemIndex(5, 0.5f), 2);
    EXPECT_EQ(ControllerHardwareDuties::ItemIndex(5, 1.0f), 4);
    EXPECT_EQ(ControllerHardwareDuties::ItemIndex(0, 0.7f), 0);
    EXPECT_EQ(ControllerHardwareDuties::ItemIndex(3, -1.0f), 0);
    // The way back divides by count - 1, so that the last item sits exactly at 1.0: 2 / 4 = 0.5,
    // which ItemIndex turns into 2 again. With a single item that divisor would be zero, so the
    // value is 0 instead.
    EXPECT_FLOAT_EQ(ControllerHardwareDuties::ItemValue(5, 2), 0.5f);
    EXPECT_FLOAT_EQ(ControllerHardwareDuties::ItemValue(1, 0), 0.0f);
}
} // namespace
