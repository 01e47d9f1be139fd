#pragma once
// Decides what the hardware keyboards show and light. It never sends MIDI: every screen content becomes the
// bytes of "Hardware Display" and every LED the value of a reserved parameter, which the output MIDI manager
// sends. Keyboards with a screen description get a screen tree; the essential keyboard gets message sets
// and its browsing state machine; every other keyboard gets one-payload displays.
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "wrapperlib/src/Midi/IHardwareHost.h"
#include "wrapperlib/src/Midi/IOutputMidiManager.h"
#include "wrapperlib/src/Midi/MXE3Browser.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"

#include <juce_events/juce_events.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace WrapperLib
{
class SysexComponent;
class MidiControllerBrowser;
struct SysexShared;
struct HardwareEvent;

// Controller description flags read here.
namespace ControllerDescriptionFlags
{
inline constexpr uint32_t DisplayValues = 0x001;
inline constexpr uint32_t CanSelectFilteringMode = 0x002;
inline constexpr uint32_t DontDisplayLikeAnimation = 0x040;
} // namespace ControllerDescriptionFlags

inline constexpr const char* kEssentialKeyboard = "Marlix Essential mk3";
inline constexpr const char* kMarlixMk3 = "Marlix mk3";
inline constexpr const char* kPelmo3 = "Pelmo 3";
inline constexpr const char* kMissingBrowserError = "The preset Browser Controller hasn't been created yet";

// The parameter value shown by a tooltip, handed to a screen tree.
struct TooltipEvent
{
    bool absolute = true;
    std::string_view name;
    std::string_view value;
    uint8_t value127 = 0;
};

// Three payloads sent together to the essential keyboard.
struct HardwareMessageSet
{
    std::string display;
    std::string titleLine;
    std::string buttons;
};

class OutputHWManager : public IOutputHWManager,
                        public JuceVelmoraLib::IHardwareOutputManager,
                        public juce::MultiTimer,
                        public JuceVelmoraLib::IUndoSystem::Listener
{
public:
    enum Timer : int
    {
        kTooltipPeriod = 0,
        kTooltipRefresh1 = 1,
        kTooltipRefresh2 = 2,
        kTooltipEngineText = 3,
        kUnused = 4,
        kLikeState = 5,
        kMessageSet = 6,
        kLEDRefresh = 7,
        kDelayedLoad = 8,
        kTooltipLock = 9,
    };

    // Steady time in nanoseconds, for the tooltip announcements.
    using Clock = std::function<int64_t()>;

    explicit OutputHWManager(IHardwareHost* host, Clock clock = {});
    ~OutputHWManager() override;
    OutputHWManager(const OutputHWManager&) = delete;
    OutputHWManager& operator=(const OutputHWManager&) = delete;

    // ---- What the preset browser, playlists, mappings and controller tell the keyboards. ----
    void ShowPreset(const JuceVelmoraLib::PresetData& preset, bool enterBrowsing, bool isCurrent);
    void RefreshPresetDisplay(bool enterBrowsing) override;
    void ShowBrowserItem(const FilterInfo& item);
    void ShowSplitPoint(uint8_t note, bool on);
    bool ShowLikeState(bool liked, const std::string& presetName);
    void RefreshPartRanges();
    void ShowPartOctave(int part);
    void ShowPartMidiChannel(int part);
    void ShowRemovePart2Prompt();
    void ValidatePreset(int pressed);
    void BrowseFilter(int steps, float value, int flag);
    void ValidateFilter(int pressed);
    void OnControlledPartChanged();
    bool SetBrowserControlledSlot(int slot);
    void SetFilterBrowsing(bool on);
    std::string GetFavoriteMark() const { return "F "; }
    void StartAddingOrReplacingPart(unsigned part) override;
    void ResetControlledPart() override;
    void SyncWithBrowser();
    void SetLikedMode(bool on);
    bool IsMarlixEssentialMk3() const;
    bool IsPelmo3() const;
    bool IsMarlixMk3() const;
    bool CanSelectFilteringMode() const;
    void OnBrowserSelectionMoved(bool flag) override;
    void RefreshRootFilters();

    // ---- Called directly by the controller and the state machine. ----
    void SetHardwareDisplayText(const std::string& payload, bool remember) override;
    void ShowSplitPointSetting();
    // The keyboard's part key cycled to part next: the essential keyboard controls part 1 or 2 and goes back to
    // browsing presets for 0, unless a part is being added or replaced.
    void FollowCycledPart(int next);
    void OnScreenButton(int index, bool pressed);
    void SendBackKeyEvent(int pressed);
    void ShowPartRanges(const int& boundary, bool editMode);
    void ShowEditingPart(unsigned part, const std::string& channelText);
    void ShowTransposeOrOctave(int part, const std::string& valueText, bool isTranspose, int value);
    void ShowTwoLineMessage(const std::string& line1, const std::string& line2);
    void ShowHighlightedPreset();
    void MoveBrowserSelection(int step, bool delayedLoad);
    bool BrowseBack();
    void SelectMappingPart(int part);
    void RemoveSlotOnCurrentPreset(unsigned slot);
    void SetFilterCategory(int category);
    void SetActivePlaylist(int row);
    std::string GetPresetNameLine(const JuceVelmoraLib::PresetData& preset);
    void SendSoftConnect(bool active) override;
    void OnSoftConnect();
    // Builds the screen tree of the controller's screen description; true when there is none.
    bool BuildSysexBrowser(const std::string& controllerName, bool force) override;
    void OnUndoHistoryChanged() override;

    // ---- Tooltips. ----
    void SendParameterTooltip(ParamId id, float value, int32_t controller, bool takeOverMode4, bool pickedUp) override;
    void ShowTooltipPopup();

    // ---- LEDs. ----
    void SetHardwareScreenButtonLEDState(int button, int level);
    void UpdatePartLEDState();
    void SendPresetModifiedState(int pressed) override;
    void UpdateUndoRedoLED(bool undo, bool pressed);
    void RefreshShortcutLEDs();
    void RefreshScreenLEDs();
    // IOutputHWManager's form: the preset manager's current preset.
    void RefreshPresetDisplay() override { RefreshPresetDisplay(false); }

    // ---- The preset browser's view of the keyboard. ----
    void ShowPreset(const JuceVelmoraLib::PresetDataId& id) override;
    void ShowBrowsingTexts(const JuceVelmoraLib::BrowsingTexts& texts) override { ShowBrowserItem(texts); }
    void ResetBrowsingEntry(int /*index*/) override { RefreshRootFilters(); }
    std::string GetLikedPresetText() override { return GetFavoriteMark(); }
    void SetLikedSoundsMode(bool on) override { SetLikedMode(on); }
    bool HandlesRootEntry() override { return CanSelectFilteringMode(); }
    void RefreshBrowsingScreen() override { SyncWithBrowser(); }
    bool IsEssentialKeyboard() override { return IsMarlixEssentialMk3(); }
    bool IsCompactKeyboard() override { return IsPelmo3(); }
    // The description flag that lets the keyboard choose its filtering mode also marks its pop-ups.
    bool CanShowPopup() override { return CanSelectFilteringMode(); }
    // A playlist pop-up is a browsing line: the entry, its song, an optional third line and the mark.
    void ShowPopup(const std::string& line1, const std::string& line2, const std::string& line3, bool flag) override
    {
        ShowBrowserItem(FilterInfo {line1, line2, line3, flag});
    }
    void OnBrowserContentChanged() override { SyncWithBrowser(); }

    void timerCallback(int timerId) override;

    // ---- State other parts read and write. ----
    bool mFilterModeChanged = false;
    int32_t mFilterCategory = 0;
    std::array<FilterInfo, 5> mRememberedFilterEntries {};
    bool mBrowsing = false;
    bool mPresetModified = false;
    int32_t mShortcutPart = 0;
    bool mShortcutsActive = false;
    int32_t mEditedBoundary = 0;
    bool mRangeEditMode = false;

    const JuceVelmoraLib::PresetData& GetDisplayedPreset() const { return mDisplayedPreset; }
    bool IsFilterBrowsing() const { return mFilterBrowsing; }
    const std::string& GetLastDisplayText() const { return mLastDisplayText; }
    const std::string& GetTooltipName() const { return mTooltipName; }
    const std::string& GetTooltipValue() const { return mTooltipValue; }
    const std::string& GetPartActionText() const { return mPartActionText; }
    int32_t GetPartLEDState() const { return mPartLEDState; }
    MXE3Browser& GetEssentialBrowser() { return *mEssentialBrowser; }
    IHardwareHost* GetHost() const { return mHost; }

    // ---- The screen tree. ----
    MidiControllerBrowser* GetRoot() const { return mRoot; }
    // Set by the tree's browser while it is built; cleared by it when it goes.
    void SetRoot(MidiControllerBrowser* root) { mRoot = root; }
    SysexComponent* GetTopComponent() const { return mOwnedRoot.get(); }
    SysexShared* GetSysexShared() const { return mSysexShared.get(); }
    // Offers the event to the tree; false when there is no tree or nothing consumed it.
    bool DispatchToRoot(const HardwareEvent& event);
    // The browse encoder: turned, pressed or released (the tree only).
    bool SendEncoderEvent(int steps, float value);
    bool SendEncoderPressEvent(bool pressed);

    // The controlled part: "MapControllerTab" x 3, cut and limited to 0..2.
    int GetControlledPart() const;
    // The current preset is a two-part multi.
    bool IsCurrentPresetTwoPartMulti() const;
    // The browser controller, or the missing-browser error.
    IHardwareBrowser& RequireBrowser() const;

private:
    void SendMessageSet(HardwareMessageSet set);
    void WriteMessageSet();
    void ShowEssentialPreset(const JuceVelmoraLib::PresetData& preset, bool enterBrowsing);
    void ShowPlainPreset(const JuceVelmoraLib::PresetData& preset);
    void ShowPlainBrowserItem(const FilterInfo& item, bool titleArrows, bool valueArrows, uint8_t info);
    bool ComputeBrowsing(const JuceVelmoraLib::PresetData& preset) const;
    std::string GetInstrumentName(const JuceVelmoraLib::PresetData& preset);
    bool IsPlaylistContext(const JuceVelmoraLib::PresetData& preset);
    std::pair<std::string, std::string> GetPlaylistLines(bool browsing, bool includeEntry);
    std::string GetButtonBlock();
    std::optional<ParamId> Reserved(int index) const;
    int ItemCount(ParamId id) const;
    void SetShortcutLED(int settingIndex, int ledIndex);
    void RunTooltip(ParamId id, float value, int32_t controller, bool takeOverMode4, bool pickedUp);
    void RefreshTooltip(int timerId);
    void BuildTooltipPayload(float value);
    void EndTooltipPeriod();
    void Refresh();
    int64_t Now() const { return mClock(); }

    IHardwareHost* mHost = nullptr;
    Clock mClock;
    std::string mLastDisplayText;
    std::string mTooltipPayload;
    HardwareMessageSet mMessageSet;
    std::string mTooltipName;
    std::string mTooltipValue;
    int32_t mTooltipSource = 0;
    bool mTooltipMode4 = false;
    int32_t mEngineTextParamId = -1;
    int32_t mTooltipParamId = 0;
    int32_t mEngineRequestParamId = 0;
    float mEngineRequestValue = 0.0f;
    bool mTooltipNameChanged = true;
    int64_t mLastTooltipTick = 0;
    JuceVelmoraLib::PresetData mDisplayedPreset;
    bool mMessageSetPending = false;
    bool mLEDRefreshPending = false;
    bool mFilterBrowsing = false;
    TooltipEvent mTooltipEvent;
    bool mTooltipEventValid = false;
    std::string mPartActionText;
    int32_t mUndoLED = 0;
    int32_t mRedoLED = 0;
    std::unique_ptr<MXE3Browser> mEssentialBrowser;
    std::unique_ptr<SysexShared> mSysexShared;
    std::unique_ptr<SysexComponent> mOwnedRoot;
    MidiControllerBrowser* mRoot = nullptr;
    int32_t mPartLEDState = 0;
    uint8_t mNameWidth = 14;
    uint8_t mFastPeriodMs = 33;
    uint8_t mTooltipLockMs = 200;
};
} // namespace WrapperLib
