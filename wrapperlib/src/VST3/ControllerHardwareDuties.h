#pragma once
// What the controller does when the keyboard, the host, the GUI or the engine moves one of its reserved
// parameters: the dispatch of every change, the part settings with their display feedback, and preset
// navigation from the keyboard's encoder and buttons. It is given the faces of the peers it reaches; the
// managers come and go (SetManagers).
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/IHardwareNavigationBrowser.h"
#include "wrapperlib/src/VST3/IHardwareScreens.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
class IMidiConfigManager;
class IUndoSystem;
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class IControllerGui;
class IKeyboardPresets;
class IOutputMidiManager;
class IPresetManagerLink;

struct EditPath;
class IControllerCore;
class IControllerHardware;
class IControllerPeripherals;
class IGuiSettings;
class IMessageTimers;
class IParamLookup;
class IParamManager;
class IParamMappingMgr;
class INksKeys;
class IScreenReader;

// What the keyboard screens drive of the duties: preset navigation and the part and keyboard settings.
class IKeyboardDuties
{
public:
    virtual ~IKeyboardDuties() = default;

    virtual void BrowseBrowserFilter(const HardwareStep& step, bool flag) = 0;
    virtual void ValidateBrowserFilter(bool pressed) = 0;
    virtual void BrowseBrowserPreset(const HardwareStep& step) = 0;
    virtual void ValidateBrowserPreset(bool pressed) = 0;
    virtual void ToggleHighlightedPresetLike(bool stopTimer) = 0;
    virtual void StepPartTransposeOrOctave(int part, int steps, bool transpose) = 0;
    virtual void StepPartMidiChannel(int part, int steps) = 0;
    virtual void StepKeyboardSetting(int steps) = 0;
};

class ControllerHardwareDuties final : public IKeyboardDuties
{
public:
    struct MpeState
    {
        bool mEnabled = false;
        int32_t mGlobalChannel = 0;
        int32_t mNoteChannels = 15;
        int32_t mSlideController = 74;
    };
    static constexpr int kValidateLongPressTimer = 1;
    static constexpr int kMapTabLongPressTimer = 3;
    static constexpr int kAudioStreamerTimer = 4;
    static constexpr int kLongPressMs = 1000;
    static constexpr int32_t kRestartMidiAssignments = 32;
    static constexpr int32_t kRestartLatency = 8;

    ControllerHardwareDuties(IControllerCore& core, IControllerHardware& ops, IParamLookup& lookup,
                             IParamManager& params, IHardwareScreens& screens, IControllerPeripherals& peripherals,
                             JuceVelmoraLib::IUndoSystem& undo, IScreenReader& screenReader, INksKeys& nks,
                             IGuiSettings& guiSettings, std::atomic<bool>& engineMultiCore)
        : mCore(core), mOps(ops), mLookup(lookup), mParams(params), mScreens(screens), mPeripherals(peripherals),
          mUndo(undo), mScreenReader(screenReader), mNks(nks), mGuiSettings(guiSettings),
          mEngineMultiCore(engineMultiCore)
    {
    }
    // The preset link and manager, the output MIDI manager, the MIDI configuration, the GUI, the mappings and
    // the listener's timers come and go.
    void SetManagers(const ControllerManagers& managers);

    // ---- Reactions to reserved parameters. Any exception is logged here and goes no further. ----
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source);
    bool UpdateMpeStateFromParam(ParamId id);
    // The cached MIDI channel, the MPE state and the latency flag take the parameters' current values.
    void SyncFromParameters();

    // ---- Display feedback and part settings. ----
    void ShowHardwareDisplayText(const std::string& text);
    void ShowParameterEditOnDisplay(ParamId id, float value);
    void StepPartTransposeOrOctave(int part, int steps, bool transpose) override;
    void StepPartMidiChannel(int part, int steps) override;
    void StepKeyboardSetting(int steps) override;

    // ---- Preset navigation. These throw std::runtime_error with a preset manager and no browser. ----
    void BrowseBrowserFilter(const HardwareStep& step, bool flag) override;
    void ValidateBrowserFilter(bool pressed) override;
    void BrowseBrowserPreset(const HardwareStep& step) override;
    void ValidateBrowserPreset(bool pressed) override;
    bool IsHardwareNavigationBlocked(int source);

    // The map-tab timer fired while the button is held: it stops, and the long press acts once until the
    // release.
    void OnMapTabLongPress();
    // The validate timer fired while the key is held: the current preset's like state goes to the keyboard,
    // and the release loads nothing.
    void OnValidateLongPress();
    bool IsValidateLongPressed() const { return mValidateLongPress; }
    // The keyboard's like key: the highlighted preset's liked flag flips in the library, then the keyboard
    // shows it. Throws std::runtime_error with the preset manager and no browser. With stopTimer a validate
    // key held meanwhile loads nothing on its release.
    void ToggleHighlightedPresetLike(bool stopTimer) override;
    // The next of Live, Part 1 and Part 2: the keyboard's screen follows it unless the preset's first part is
    // empty; a two-part preset steps "MapControllerTab"; otherwise the mapping selects it only when the browser
    // has such a part.
    void SelectNextPart();

    bool IsMidiAssignModeOn() const { return mMidiAssignModeOn.load(); }
    bool IsMultiCore() const { return mMultiCore.load(); }
    const MpeState& GetMpeState() const { return mMpe; }

    // Item index of a discrete value: clamp(floor(N x v), 0, N - 1), 0 without items.
    static int ItemIndex(size_t items, float value);
    // The normalised value of item i of N: i / (N - 1), 0 for a single item.
    static float ItemValue(size_t items, int index);

private:
    // One change as the dispatch hands it to a duty; mOffset is the position inside a reserved range.
    struct Change
    {
        ParamId mId;
        float mValue;
        int mSource;
        // The source's named path: the duties read it, never the integer.
        const EditPath* mPath;
        int mOffset;
    };
    // A duty answers whether the shared tail (MPE, multi-core, latency, streamer ...) follows.
    using Duty = bool (ControllerHardwareDuties::*)(const Change&);
    // Where an entry's reserved id comes from; Browsing entries match a role of the browsing parameters.
    enum class Table
    {
        Vst,
        Internal,
        Instrument,
        Browsing
    };
    struct DutyEntry
    {
        Table mTable;
        int mIndex;
        int mCount;
        Duty mDuty;
    };
    static constexpr int kBrowsePreset = 0;
    static constexpr int kValidatePreset = 1;
    static constexpr int kBrowseFilter = 2;
    static constexpr int kValidateFilter = 3;
    static constexpr size_t kBrowsingRoles = 4;

    static std::span<const DutyEntry> Duties();
    std::optional<ParamId> ReservedId(Table table, int index) const;
    // The roles of the four browsing parameters; a keyboard with fixed browsing parameters swaps them by
    // the shift state.
    std::array<bool, kBrowsingRoles> BrowsingRoles(ParamId id);
    int ItemIndexOf(ParamId id, float value) const;
    IHardwareNavigationBrowser& WaitingBrowser();

    bool OnMidiChannel(const Change& c);
    bool OnGlobalInputMidiChannel(const Change& c);
    bool OnMidiControllerLock(const Change& c);
    bool OnMidiController(const Change& c);
    bool OnEnableAccessibility(const Change& c);
    bool OnGuiSize(const Change& c);
    bool OnAntiAliasing(const Change& c);
    bool OnFrameLimiter(const Change& c);
    bool OnSelectPresetTimeout(const Change& c);
    bool OnBrowsePreset(const Change& c);
    bool OnValidatePreset(const Change& c);
    bool OnBrowseFilter(const Change& c);
    bool OnValidateFilter(const Change& c);
    bool OnSelectMultiFilter(const Change& c);
    bool OnSelectStoredFilter(const Change& c);
    bool OnPreviousPreset(const Change& c);
    bool OnNextPreset(const Change& c);
    bool StepPreset(const Change& c, bool next);
    bool OnShift(const Change& c);
    bool OnOctaveMinus(const Change& c);
    bool OnOctavePlus(const Change& c);
    bool OnTransposeMinus(const Change& c);
    bool OnTransposePlus(const Change& c);
    bool StepOctaveOrTranspose(const Change& c, int steps, bool transpose, const char* event);
    bool OnControllerTab(const Change& c);
    bool OnMapControllerTabChange(const Change& c);
    bool OnClearFilters(const Change& c);
    bool OnActiveFilterPreset(const Change& c);
    bool OnActiveFilterCategory(const Change& c);
    bool OnBrowseBack(const Change& c);
    bool OnDisplayButton(const Change& c);
    bool OnSaveButton(const Change& c);
    bool OnUndoButton(const Change& c);
    bool OnRedoButton(const Change& c);
    bool OnBackButton(const Change& c);
    bool OnSendValuesToController(const Change& c);
    bool OnMidiTakeOverMode(const Change& c);

    void Dispatch(ParamId id, const ParamValue& value, int source);
    bool Tail(ParamId id, float v, int source);
    void OnMidiControllerChanged(ParamId id, float v, int source);
    void OnMapControllerTab(float v);
    void OnOctaveOrTranspose(int steps, bool transpose);
    IHardwareNavigationBrowser& RequireBrowser();
    // The preset link: usage events under "HW", and its browser's navigation (null without one).
    bool HasPresetManager() const { return mPresets != nullptr; }
    void RecordUsageEvent(const std::string& action, int value);
    void RecordUsageEventText(const std::string& action, const std::string& value);
    IHardwareNavigationBrowser* GetBrowser();
    // The preset manager the controller made: none without it.
    bool IsCurrentPresetSavable() const;
    bool IsTwoPartPreset() const;
    bool HasAnyPartEntry() const;
    // The registry's lookups in the set the controller uses; descriptors of the normal set.
    std::optional<ParamId> FindSlot0Param(const std::string& name) const;
    bool HasParam(ParamId id);
    std::string GetName(ParamId id) const;
    std::string GetDisplayName(ParamId id) const;
    std::vector<std::string> GetItemTexts(ParamId id) const;
    float GetFloat(ParamId id) const;
    size_t GetDataSize(ParamId id) const;
    // Sets the value on the parameter object and notifies its listeners with the source.
    void SetAndNotify(int source, ParamId id, float value);
    // The mapping's part-select hold state (part 0 "Live", 1, 2), the part it shows and its own part
    // selection, which asks the browser; nothing without mappings.
    bool IsPartButtonHeld(int part) const;
    bool IsInHeldList(ParamId id) const;
    void AddToHeldList(ParamId id);
    void SetHoldUsed();
    int GetShownPart() const;
    void SelectPartThroughMapping(int current, int next);
    // The listener's timers (1 validate long press, 3 map-tab long press, 4 audio streamer); nothing without it.
    void StartTimer(int timer, int milliseconds);
    void StopTimer(int timer);
    bool IsTimerRunning(int timer) const;
    // The current hardware controller of the output MIDI manager: none, no flags and no ports without it.
    bool HasMidiOutput() const { return mOutputMidi != nullptr; }
    std::string CurrentControllerName() const;
    uint32_t CurrentControllerFlags() const;
    std::pair<std::string, std::string> CurrentPortNames() const;
    // Kind of the current controller's browsing handler (0: none) and whether it reports itself active.
    int BrowsingHandlerKind() const;
    bool IsBrowsingHandlerActive() const;
    // The configuration that follows the controller, and the global take-over mode; nothing without one.
    void SelectMidiConfigForController(const std::string& name);
    void SetTakeOverMode(int mode);
    // The output port unlocks 50 ms later on the GUI's timer, at once without a GUI.
    void StartPortUnlock();
    // The encoder's move the controller decodes from the value.
    HardwareStep EncoderSteps(ParamId id, float value);
    bool Is(ParamId id, std::optional<ParamId> reserved) const { return reserved && *reserved == id; }
    void StepByItems(ParamId id, int steps);

    IControllerCore& mCore;
    IControllerHardware& mOps;
    IParamLookup& mLookup;
    IParamManager& mParams;
    IHardwareScreens& mScreens;
    IControllerPeripherals& mPeripherals;
    JuceVelmoraLib::IUndoSystem& mUndo;
    IScreenReader& mScreenReader;
    INksKeys& mNks;
    IGuiSettings& mGuiSettings;
    // The controller's switch the engines read.
    std::atomic<bool>& mEngineMultiCore;
    IPresetManagerLink* mPresets = nullptr;
    IKeyboardPresets* mKeyboardPresets = nullptr;
    IOutputMidiManager* mOutputMidi = nullptr;
    JuceVelmoraLib::IMidiConfigManager* mMidiConfig = nullptr;
    IControllerGui* mGui = nullptr;
    IParamMappingMgr* mMapping = nullptr;
    IMessageTimers* mTimers = nullptr;
    std::atomic<bool> mMidiAssignModeOn {false};
    std::atomic<bool> mMultiCore {false};
    int mCachedMidiChannel = -1;
    bool mActiveFilterPreset = false;
    bool mActiveFilterCategory = false;
    bool mMapTabLongPress = false;
    bool mValidateLongPress = false;
    bool mLatencyUpdated = false;
    MpeState mMpe;
};
} // namespace WrapperLib
