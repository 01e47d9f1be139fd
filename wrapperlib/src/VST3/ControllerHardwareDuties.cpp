/*
 * Turns changes of reserved parameters into actions on the preset browser, the keyboard's screens,
 * the parts and the MIDI settings. A change enters through ParamChangedNotification; Dispatch
 * handles the MIDI assign mode and the keyboard notes itself, then gives the change to the first
 * matching entry of a table of duties, whose answer decides whether Tail also sees it. The source
 * of a change is looked up as an edit path, and many duties act only for certain paths, such as
 * edits from the keyboard. Long presses span several calls: a press starts a timer, the timer's
 * job sets a flag, and the release reads it. The managers come through SetManagers and may be
 * null, which the small helpers at the end turn into neutral answers.
 */
#include "wrapperlib/src/VST3/ControllerHardwareDuties.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/StandaloneHostNotifier.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/Midi/IOutputMidiManager.h"
#include "wrapperlib/src/Params/EditPath.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VST3/IControllerHardware.h"
#include "wrapperlib/src/VST3/IControllerPeripherals.h"
#include "wrapperlib/src/VST3/IGuiSettings.h"
#include "wrapperlib/src/VST3/IKeyboardPresets.h"
#include "wrapperlib/src/VST3/IMessageTimers.h"
#include "wrapperlib/src/Common/IParamLookup.h"
#include "wrapperlib/src/VST3/INksKeys.h"
#include "wrapperlib/src/VST3/IScreenReader.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <stdexcept>

namespace WrapperLib
{
namespace
{
constexpr const char* kNoBrowser = "The preset Browser Controller hasn't been created yet";
// Both names are compared whole with the current controller's name, so any change in spelling
// would switch off the behaviour tied to them.
constexpr const char* kEssentialMk3 = "Marlix Essential mk3";
constexpr const char* kMarlixMk3Name = "Marlix mk3";
// The resting value of the relative encoder, about 0.504. It is compared exactly, so the test and
// the write-back in OnSelectPresetTimeout have to use this same float.
constexpr float kEncoderCentre = 64.0f / 127.0f;
} // namespace

// Maps a value from 0 to 1 to a list position by cutting the range into equal parts. With 5 items
// 0.5 gives floor(2.5) = 2, and 1.0 gives 5, which is held at 4. An empty list would make items -
// 1 wrap around, and a NaN cannot be converted to int, so both give 0. Callers still have to test
// for an empty list before indexing with the result.
int ControllerHardwareDuties::ItemIndex(size_t items, float value)
{
    if (items == 0 || std::isnan(value))
        return 0;
    const double scaled = std::floor(static_cast<double>(items) * static_cast<double>(value));
    return static_cast<int>(std::clamp(scaled, 0.0, static_cast<double>(items - 1)));
}

// The inverse of ItemIndex: item 2 of 5 gives 2 / 4 = 0.5, which ItemIndex reads as 2 again. The
// divisor is one less than the count so that the last item lands on 1.0; a list of one item would
// divide by zero and gives 0 instead.
float ControllerHardwareDuties::ItemValue(size_t items, int index)
{
    if (items <= 1)
        return 0.0f;
    return static_cast<float>(index) / static_cast<float>(items - 1);
}

// For code that cannot go on without a browser. In a call that came through Dispatch, the
// exception ends in the log of ParamChangedNotification.
IHardwareNavigationBrowser& ControllerHardwareDuties::RequireBrowser()
{
    IHardwareNavigationBrowser* browser = GetBrowser();
    if (browser == nullptr)
        throw std::runtime_error(kNoBrowser);
    return *browser;
}

// ---------------------------------------------------------------------------------------------------------
// Reactions to reserved parameters
void ControllerHardwareDuties::ParamChangedNotification(ParamId id, const ParamValue& value, int source)
{
    // A toolkit or host callback must never see an exception.
    try
    {
        // An exception ends the handling of this change where it was thrown: steps already done
        // stay done, and Tail does not run.
        Dispatch(id, value, source);
    }
    catch (const std::exception& error)
    {
        CLOG("internal", LogLevel::Error, "exception caught in ParamChangedNotification :", error.what());
    }
    catch (...)
    {
        CLOG("internal", LogLevel::Error, "exception caught in ParamChangedNotification :unknown exception");
    }
}

// The duties in the order a change looks for its own: the first entry whose reserved id (or range of ids, or
// browsing role) is the changed parameter takes it.
std::span<const ControllerHardwareDuties::DutyEntry> ControllerHardwareDuties::Duties()
{
    using D = ControllerHardwareDuties;
    // The third field is the number of consecutive ids an entry takes. An entry with 3 whose first
    // id is 200 takes 200 to 202 and passes the duty offsets 0 to 2. The array is static, so the
    // returned span stays valid after the call.
    static constexpr DutyEntry duties[] = {
        {Table::Internal, ReservedInternalIndex::MidiChannel, 1, &D::OnMidiChannel},
        {Table::Internal, ReservedInternalIndex::GlobalInputMidiChannel, 1, &D::OnGlobalInputMidiChannel},
        {Table::Instrument, ReservedIndex::MidiControllerLock, 1, &D::OnMidiControllerLock},
        {Table::Internal, ReservedInternalIndex::MidiController, 1, &D::OnMidiController},
        {Table::Internal, ReservedInternalIndex::EnableAccessibility, 1, &D::OnEnableAccessibility},
        {Table::Instrument, ReservedIndex::GuiSize, 1, &D::OnGuiSize},
        {Table::Instrument, ReservedIndex::AntiAliasing, 1, &D::OnAntiAliasing},
        {Table::Instrument, ReservedIndex::FrameLimiter, 1, &D::OnFrameLimiter},
        {Table::Vst, ReservedVstIndex::SelectPresetTimeout, 1, &D::OnSelectPresetTimeout},
        {Table::Browsing, kBrowsePreset, 1, &D::OnBrowsePreset},
        {Table::Browsing, kValidatePreset, 1, &D::OnValidatePreset},
        {Table::Browsing, kBrowseFilter, 1, &D::OnBrowseFilter},
        {Table::Browsing, kValidateFilter, 1, &D::OnValidateFilter},
        {Table::Vst, ReservedVstIndex::SelectMultiFilter, 1, &D::OnSelectMultiFilter},
        {Table::Vst, ReservedVstIndex::SelectMarlixMk2Filter, 1, &D::OnSelectStoredFilter},
        {Table::Vst, ReservedVstIndex::PreviousPreset, 1, &D::OnPreviousPreset},
        {Table::Vst, ReservedVstIndex::NextPreset, 1, &D::OnNextPreset},
        {Table::Vst, ReservedVstIndex::HwControllerShift, 1, &D::OnShift},
        {Table::Vst, ReservedVstIndex::OctMinus, 1, &D::OnOctaveMinus},
        {Table::Vst, ReservedVstIndex::OctPlus, 1, &D::OnOctavePlus},
        {Table::Instrument, ReservedIndex::TransposeMinus, 1, &D::OnTransposeMinus},
        {Table::Instrument, ReservedIndex::TransposePlus, 1, &D::OnTransposePlus},
        {Table::Instrument, ReservedIndex::ControllerTabSelect1, 3, &D::OnControllerTab},
        {Table::Instrument, ReservedIndex::MapControllerTab, 1, &D::OnMapControllerTabChange},
        {Table::Vst, ReservedVstIndex::ClearFilters, 1, &D::OnClearFilters},
        {Table::Vst, ReservedVstIndex::ActiveFilterPreset, 1, &D::OnActiveFilterPreset},
        {Table::Vst, ReservedVstIndex::ActiveFilterCategory, 1, &D::OnActiveFilterCategory},
        {Table::Vst, ReservedVstIndex::BrowseBack, 1, &D::OnBrowseBack},
        {Table::Vst, ReservedVstIndex::HardwareDisplayControl1, 8, &D::OnDisplayButton},
        {Table::Vst, ReservedVstIndex::HardwareSaveControl, 1, &D::OnSaveButton},
        {Table::Vst, ReservedVstIndex::HardwareUndoControl, 1, &D::OnUndoButton},
        {Table::Vst, ReservedVstIndex::HardwareRedoControl, 1, &D::OnRedoButton},
        {Table::Vst, ReservedVstIndex::HardwareBackControl, 1, &D::OnBackButton},
        {Table::Vst, ReservedVstIndex::SendValuesToMidiController, 1, &D::OnSendValuesToController},
        {Table::Internal, ReservedInternalIndex::MidiTakeOverMode, 1, &D::OnMidiTakeOverMode},
    };
    return duties;
}

// Browsing entries have no id of their own here, since shift can change what an id means; Dispatch
// matches them through BrowsingRoles.
std::optional<ParamId> ControllerHardwareDuties::ReservedId(Table table, int index) const
{
    switch (table)
    {
    case Table::Vst: return mParams.GetReservedVstParamId(index, 0);
    case Table::Internal: return mParams.GetReservedInternalParamId(index, 0);
    case Table::Instrument: return mParams.GetReservedParamId(index, 0);
    case Table::Browsing: break;
    }
    return std::nullopt;
}

// Sends one change through the fixed steps in order: assign mode, keyboard notes, the table of
// duties, then Tail. Tail also gets a change that no duty matched.
void ControllerHardwareDuties::Dispatch(ParamId id, const ParamValue& value, int source)
{
    if (EditPathOf(source).mNotifyOnly)
        return;
    // Data that is not a float counts as 0, so the duties see it as a release or as the first
    // item.
    const float v = value.IsFloat() ? value.GetFloat() : 0.0f;

    // While assign mode is on, only the assign parameter itself and the choice of MIDI controller
    // get through; every other change ends here. The assign parameter is tested first, or the mode
    // could never be switched off again.
    if (Is(id, mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiAssign, 0)))
        mMidiAssignModeOn.store(v >= 0.5f);
    else if (mMidiAssignModeOn.load() &&
             !Is(id, mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiController, 0)))
        return;

    // The 128 note parameters follow each other, so the distance from the first is the note: with
    // a first id of 1000, id 1060 is note 60. Any value above 0 is a pressed key.
    if (const auto first = mParams.GetReservedParamId(ReservedIndex::KeyboardNote1, 0);
        first && id >= *first && id - *first < 128)
    {
        const int note = static_cast<int>(id - *first);
        mNks.SendKeyState(note, v > 0.0f);
        // The played note is passed on only for values read back from the engine, while the key
        // state above goes out for every source that gets this far.
        if (EditPathOf(source).mIsEngineReadBack)
            mPeripherals.SetPlayedNote(note, v > 0.0f);
        return;
    }

    // Worked out once before the loop, so that all four browsing entries are judged by the same
    // shift state.
    const std::array<bool, kBrowsingRoles> roles = BrowsingRoles(id);
    const Change change {id, v, source, &EditPathOf(source), 0};
    for (const DutyEntry& entry : Duties())
    {
        int offset = 0;
        if (entry.mTable == Table::Browsing)
        {
            if (!roles[static_cast<size_t>(entry.mIndex)])
                continue;
        }
        else
        {
            // A reserved parameter that does not exist skips its entry. The lower bound is tested
            // before the difference is taken.
            const std::optional<ParamId> reserved = ReservedId(entry.mTable, entry.mIndex);
            if (!reserved || id < *reserved || id - *reserved >= static_cast<ParamId>(entry.mCount))
                continue;
            offset = static_cast<int>(id - *reserved);
        }
        Change taken = change;
        taken.mOffset = offset;
        // False means the change is finished; true lets Tail look at the same change.
        if (!(this->*entry.mDuty)(taken))
            return;
        break;
    }
    Tail(id, v, source);
}

// Tells which browsing duties an id stands for. Without the flag for a single encoder each id
// keeps its own role. With it, shift alone decides: turning the encoder that sends the preset id
// while shift is held gives the filter role and takes the preset role away.
std::array<bool, ControllerHardwareDuties::kBrowsingRoles> ControllerHardwareDuties::BrowsingRoles(ParamId id)
{
    const auto browseFilter = mParams.GetReservedVstParamId(ReservedVstIndex::BrowseFilter, 0);
    const auto browsePreset = mParams.GetReservedVstParamId(ReservedVstIndex::BrowsePreset, 0);
    const auto validateFilter = mParams.GetReservedVstParamId(ReservedVstIndex::ValidateFilter, 0);
    const auto validatePreset = mParams.GetReservedVstParamId(ReservedVstIndex::ValidatePreset, 0);
    std::array<bool, kBrowsingRoles> roles {};
    roles[kBrowseFilter] = Is(id, browseFilter);
    roles[kBrowsePreset] = Is(id, browsePreset);
    roles[kValidateFilter] = Is(id, validateFilter);
    roles[kValidatePreset] = Is(id, validatePreset);
    // The keyboard's one encoder browses presets, or filters while shift is held.
    if ((CurrentControllerFlags() & HardwareControllerFlags::FixBrowsingParams) &&
        (roles[kBrowseFilter] || roles[kBrowsePreset] || roles[kValidateFilter] || roles[kValidatePreset]))
    {
        // Asked only when the id is one of the four, so a missing browser does not raise an
        // exception for unrelated parameters.
        const bool shift = RequireBrowser().IsShiftHeld();
        const bool browse = roles[kBrowseFilter] || roles[kBrowsePreset];
        const bool validate = roles[kValidateFilter] || roles[kValidatePreset];
        roles[kBrowseFilter] = shift && browse;
        roles[kValidateFilter] = shift && validate;
        roles[kBrowsePreset] = !shift && browse;
        roles[kValidatePreset] = !shift && validate;
    }
    return roles;
}

int ControllerHardwareDuties::ItemIndexOf(ParamId id, float value) const
{
    return ItemIndex(GetItemTexts(id).size(), value);
}

// The wait comes before any use of the browser, as moving, filtering and loading work on the
// entries of the preset database.
IHardwareNavigationBrowser& ControllerHardwareDuties::WaitingBrowser()
{
    IHardwareNavigationBrowser& browser = RequireBrowser();
    browser.WaitForDatabasePopulation();
    return browser;
}

// ---------------------------------------------------------------------------------------------------------
// The duties: each answers whether the tail follows.
bool ControllerHardwareDuties::OnMidiChannel(const Change& c)
{
    // The host is asked to read its MIDI assignments again only when the item changes. With 16
    // items 0.50 and 0.52 both give item 8, so moving between them restarts nothing.
    // SyncFromParameters fills the cached item beforehand.
    const int index = ItemIndexOf(c.mId, c.mValue);
    if (index != mCachedMidiChannel)
    {
        mCachedMidiChannel = index;
        mCore.HostRestart(kRestartMidiAssignments);
    }
    return false;
}

bool ControllerHardwareDuties::OnGlobalInputMidiChannel(const Change& c)
{
    // The message is one raw byte holding the item number, not its digits: item 3 is sent as the
    // byte 3.
    mOps.NotifyStandaloneHost(JuceVelmoraLib::StandaloneHostNotifier::kGlobalInputMidiChannel,
                              std::string(1, static_cast<char>(ItemIndexOf(c.mId, c.mValue))), true);
    return true;
}

bool ControllerHardwareDuties::OnMidiControllerLock(const Change& c)
{
    // Internal edits and setups without a MIDI output change no port, yet the tail still follows.
    if (c.mPath->mIsInternal || !HasMidiOutput())
        return true;
    if (c.mValue > 0.5f)
    {
        // The controller is selected before the browsing mode and the soft-connect message are
        // sent, so both go out with the right port chosen.
        mPeripherals.SelectMidiControllerByName(CurrentControllerName());
        mPeripherals.SetPresetBrowsingMode(IsBrowsingHandlerActive() ? 2 : 0);
        mScreens.SendSoftConnectActiveAndRefreshParts();
    }
    else
    {
        // The port lock goes 50 ms later.
        StartPortUnlock();
    }
    return true;
}

bool ControllerHardwareDuties::OnMidiController(const Change& c)
{
    OnMidiControllerChanged(c.mId, c.mValue, c.mSource);
    return true;
}

// An internal change is not stored; only a choice coming from elsewhere reaches the screen
// reader's settings.
bool ControllerHardwareDuties::OnEnableAccessibility(const Change& c)
{
    if (!c.mPath->mIsInternal)
        mScreenReader.StoreScreenReaderState(c.mValue > 0.5f);
    return true;
}

// The reverse of the accessibility duty: only internal edits set the size, and a change from
// elsewhere ends here without the tail. An empty list of texts leaves the size alone.
bool ControllerHardwareDuties::OnGuiSize(const Change& c)
{
    if (!c.mPath->mIsInternal)
        return false;
    const std::vector<std::string> texts = GetItemTexts(c.mId);
    if (!texts.empty())
        mGuiSettings.SetGuiSize(texts[static_cast<size_t>(ItemIndex(texts.size(), c.mValue))]);
    return true;
}

bool ControllerHardwareDuties::OnAntiAliasing(const Change& c)
{
    if (!c.mPath->mIsInternal)
        return false;
    mGuiSettings.SetAntiAliasing(c.mValue >= 0.5f);
    return true;
}

bool ControllerHardwareDuties::OnFrameLimiter(const Change& c)
{
    if (!c.mPath->mIsInternal)
        return false;
    // Item 0 would give a limit of 0, so the smallest limit is 1.
    mGuiSettings.SetFrameLimit(std::max(1, ItemIndexOf(c.mId, c.mValue)));
    return true;
}

// Reads the parameter as a relative encoder around its centre, one step per change whatever the
// speed. A value of 0.53 gives round(67.31) - 64 = 3, held to 1; 60 / 127 gives -4, held to -1. A
// value of 0 is no movement.
bool ControllerHardwareDuties::OnSelectPresetTimeout(const Change& c)
{
    if (IsHardwareNavigationBlocked(c.mSource))
        return false;
    IHardwareNavigationBrowser& browser = WaitingBrowser();
    if (c.mValue == kEncoderCentre || c.mValue == 0.0f)
        return false;
    const int steps = std::clamp(static_cast<int>(std::lround(127.0 * c.mValue)) - 64, -1, 1);
    browser.MoveHighlightAndValidate(steps);
    // Back to the centre, so that the next turn in the same direction is a change again. If this
    // write is reported here, the centre test above ends it.
    mParams.SetParamValue(ParamChangeSource::Internal, c.mId, ParamValue(kEncoderCentre));
    return true;
}

// The screen is offered the step first; when it takes it, for example while it shows something of
// its own, the browser does not move.
bool ControllerHardwareDuties::OnBrowsePreset(const Change& c)
{
    if (IsHardwareNavigationBlocked(c.mSource))
        return false;
    const HardwareStep step = EncoderSteps(c.mId, c.mValue);
    if (!step.IsMove())
        return false;
    if (mScreens.HasHardware() && mScreens.IsHardwareAttached() && mScreens.ScreenTakesBrowse(step))
        return false;
    BrowseBrowserPreset(step);
    return true;
}

// Runs for the press as well as the release, since ValidateBrowserPreset needs both to tell a
// short press from a long one. With a screen the button goes through the screen side, otherwise
// straight to the browser.
bool ControllerHardwareDuties::OnValidatePreset(const Change& c)
{
    if (IsHardwareNavigationBlocked(c.mSource))
        return false;
    const bool pressed = mOps.ToggleForController(c.mId, c.mValue) >= 0.5f;
    if (mScreens.HasHardware() && mScreens.IsHardwareAttached() && mScreens.ScreenTakesValidate(pressed))
        return false;
    if (mScreens.HasHardware())
        mScreens.HardwareValidatePreset(pressed);
    else
        ValidateBrowserPreset(pressed);
    return true;
}

bool ControllerHardwareDuties::OnBrowseFilter(const Change& c)
{
    if (IsHardwareNavigationBlocked(c.mSource))
        return false;
    // A step without movement needs no test here: BrowseBrowserFilter ignores it.
    BrowseBrowserFilter(EncoderSteps(c.mId, c.mValue), true);
    return true;
}

bool ControllerHardwareDuties::OnValidateFilter(const Change& c)
{
    if (IsHardwareNavigationBlocked(c.mSource))
        return false;
    ValidateBrowserFilter(mOps.ToggleForController(c.mId, c.mValue) >= 0.5f);
    return true;
}

bool ControllerHardwareDuties::OnSelectMultiFilter(const Change& c)
{
    if (IsHardwareNavigationBlocked(c.mSource))
        return false;
    const bool pressed = c.mValue >= 0.5f;
    IHardwareNavigationBrowser& browser = WaitingBrowser();
    // When the browser refuses a press, the parameter goes back to 0 so that the button does not
    // stay on. A release is passed to the browser but never corrected.
    if (!browser.SelectMultiFilter(pressed) && pressed)
        mParams.SetParamValue(ParamChangeSource::Internal, c.mId, ParamValue(0.0f));
    return true;
}

// One parameter carries many buttons. The value is scaled to 0 to 127; an odd number is a press
// and its half plus one the filter: 5 / 127 gives floor(5.04) = 5, so filter 3. Even numbers
// select nothing. The filters run from 1 to 64.
bool ControllerHardwareDuties::OnSelectStoredFilter(const Change& c)
{
    if (IsHardwareNavigationBlocked(c.mSource))
        return false;
    IHardwareNavigationBrowser& browser = WaitingBrowser();
    const int k = std::clamp(static_cast<int>(std::floor(128.0 * c.mValue)), 0, 127);
    if (k % 2 == 1)
    {
        const int number = k / 2 + 1;
        browser.ResetFiltersAndLoadHighlighted();
        RecordUsageEvent("Snapshot", number);
        // Stays 0 when there is no display parameter to read.
        int display = 0;
        if (const auto shown = mParams.GetReservedInternalParamId(ReservedInternalIndex::MarlixMk2FilterDisplay, 0))
            display = ItemIndexOf(*shown, GetFloat(*shown));
        browser.SelectStoredFilter(number, display);
    }
    return true;
}

bool ControllerHardwareDuties::OnPreviousPreset(const Change& c)
{
    return StepPreset(c, false);
}

bool ControllerHardwareDuties::OnNextPreset(const Change& c)
{
    return StepPreset(c, true);
}

// Shared by the previous and next buttons. The held state is set for the release too, which is why
// it comes before the test for 0; everything after that test belongs to the press alone.
bool ControllerHardwareDuties::StepPreset(const Change& c, bool next)
{
    if (IsHardwareNavigationBlocked(c.mSource))
        return false;
    IHardwareNavigationBrowser& browser = WaitingBrowser();
    if (next)
        browser.SetNextHeld(c.mValue > 0.0f);
    else
        browser.SetPreviousHeld(c.mValue > 0.0f);
    if (c.mValue == 0.0f)
        return false;
    RecordUsageEvent(next ? "Next" : "Previous", 1);
    const bool filtering = HasMidiOutput() &&
                           (CurrentControllerFlags() & HardwareControllerFlags::CanSelectFilteringMode);
    // With shift held on such a keyboard the button's parameter is set back to 0 at once, with a
    // notification even if the value is already 0.
    if (filtering && browser.IsShiftHeld() && c.mId != kNoParamId)
        SetAndNotify(ParamChangeSource::Internal, c.mId, 0.0f);
    if (next)
        browser.NextPreset(!filtering);
    else
        browser.PreviousPreset(!filtering);
    mScreens.SendBrowsingStateToHardware();
    return true;
}

// The held state stored here also decides what BrowsingRoles makes of the encoder. Only the
// release refreshes the view and the screen, after the state has been cleared, so that both are
// drawn without shift.
bool ControllerHardwareDuties::OnShift(const Change& c)
{
    if (IsHardwareNavigationBlocked(c.mSource))
        return false;
    IHardwareNavigationBrowser& browser = WaitingBrowser();
    CLOG("midi", LogLevel::Warning, "[MidiController] SHIFT ", c.mValue);
    if (c.mValue != 0.0f)
    {
        browser.SetShiftHeld(true);
        return true;
    }
    browser.SetShiftHeld(false);
    browser.RefreshView();
    if (mScreens.HasHardware())
        mScreens.RedrawBrowserScreen();
    return true;
}

bool ControllerHardwareDuties::OnOctaveMinus(const Change& c)
{
    return StepOctaveOrTranspose(c, -1, false, "Oct Minus");
}

bool ControllerHardwareDuties::OnOctavePlus(const Change& c)
{
    return StepOctaveOrTranspose(c, 1, false, "Oct Plus");
}

bool ControllerHardwareDuties::OnTransposeMinus(const Change& c)
{
    return StepOctaveOrTranspose(c, -1, true, "Transpose Minus");
}

bool ControllerHardwareDuties::OnTransposePlus(const Change& c)
{
    return StepOctaveOrTranspose(c, 1, true, "Transpose Plus");
}

// Shared by the four octave and transpose buttons. Only a press on the keyboard counts; the
// release and changes from other sources end here.
bool ControllerHardwareDuties::StepOctaveOrTranspose(const Change& c, int steps, bool transpose, const char* event)
{
    if (!c.mPath->mIsKeyboard || c.mValue <= 0.0f)
        return false;
    RecordUsageEvent(event, 1);
    OnOctaveOrTranspose(steps, transpose);
    return true;
}

bool ControllerHardwareDuties::OnControllerTab(const Change& c)
{
    if (!c.mPath->mIsKeyboard)
        return false;
    IHardwareNavigationBrowser& browser = WaitingBrowser();
    if (c.mValue > 0.0f)
    {
        // The offset picks the name, and the table's entry gives this duty three ids. A larger
        // count there needs more names here.
        static const char* const kNames[] = {"Live", "Part 1", "Part 2"};
        mScreenReader.AnnounceText(std::string("Select ") + kNames[c.mOffset]);
        RecordUsageEventText("Pressed", kNames[c.mOffset]);
    }
    // Told on press and release alike, while the announcement and the usage event belong to the
    // press.
    browser.SetTabHeld(c.mOffset, c.mValue > 0.0f);
    return true;
}

bool ControllerHardwareDuties::OnMapControllerTabChange(const Change& c)
{
    // SelectNextPart writes this same parameter as an internal edit. The keyboard test keeps that
    // write from being taken for a press of the button.
    if (!c.mPath->mIsKeyboard)
        return false;
    OnMapControllerTab(c.mValue);
    return true;
}

bool ControllerHardwareDuties::OnClearFilters(const Change& c)
{
    if (!c.mPath->mIsKeyboard)
        return false;
    IHardwareNavigationBrowser& browser = WaitingBrowser();
    if (c.mValue >= 0.5f)
    {
        RecordUsageEvent("Clear Filter", 1);
        browser.ClearFilters();
    }
    return true;
}

// Loads the highlighted preset when the button goes on; switching it off only updates the stored
// state.
bool ControllerHardwareDuties::OnActiveFilterPreset(const Change& c)
{
    if (IsHardwareNavigationBlocked(c.mSource))
        return false;
    IHardwareNavigationBrowser& browser = WaitingBrowser();
    mActiveFilterPreset = c.mValue >= 0.5f;
    if (mActiveFilterPreset)
    {
        RecordUsageEvent("Active Filter Preset", 1);
        const JuceVelmoraLib::PresetDataId loaded = browser.ResetFiltersAndLoadHighlighted();
        // An instrument id of 0 means no preset came back, so there is nothing to show; in
        // playlist mode the screen is left alone as well.
        if (mScreens.HasHardware() && loaded.mInstrumentId != 0 && !browser.IsPlaylistMode())
            mScreens.ShowPresetAsCurrent(loaded);
    }
    return true;
}

bool ControllerHardwareDuties::OnActiveFilterCategory(const Change& c)
{
    if (IsHardwareNavigationBlocked(c.mSource))
        return false;
    IHardwareNavigationBrowser& browser = WaitingBrowser();
    mActiveFilterCategory = c.mValue >= 0.5f;
    if (mActiveFilterCategory)
    {
        RecordUsageEvent("Active Filter Category", 1);
        browser.SwitchToCategoryBrowsing();
        // The filter display starts again at its first item when browsing changes to categories.
        if (const auto shown = mParams.GetReservedInternalParamId(ReservedInternalIndex::MarlixMk2FilterDisplay, 0))
            mParams.SetParamValue(ParamChangeSource::Internal, *shown, ParamValue(0.0f));
    }
    return true;
}

bool ControllerHardwareDuties::OnBrowseBack(const Change& c)
{
    if (IsHardwareNavigationBlocked(c.mSource))
        return false;
    IHardwareNavigationBrowser& browser = WaitingBrowser();
    if (c.mValue >= 0.5f)
        browser.GoBackOneLevel();
    return true;
}

bool ControllerHardwareDuties::OnDisplayButton(const Change& c)
{
    if (!c.mPath->mIsKeyboard)
        return false;
    // RequireBrowser throws without a browser, so the wait is tried only when there is a preset
    // manager. The button still reaches the screen without one.
    if (HasPresetManager())
        RequireBrowser().WaitForDatabasePopulation();
    if (mScreens.HasHardware())
        mScreens.OnDisplayButton(c.mOffset, c.mValue > 0.5f);
    return true;
}

// The screen shows the button as pressed only if the current preset can be saved, and follows
// changes from any source. Saving itself needs a press on the keyboard; without a browser it is
// passed over without an exception.
bool ControllerHardwareDuties::OnSaveButton(const Change& c)
{
    const bool pressed = IsCurrentPresetSavable() && c.mValue > 0.5f;
    if (mScreens.HasHardware())
        mScreens.SetSaveButtonState(pressed);
    if (!c.mPath->mIsKeyboard || !pressed)
        return false;
    if (IHardwareNavigationBrowser* browser = GetBrowser())
        browser->RunToolbarSave();
    return true;
}

// The press only changes the button's state on the screen; the undo runs at the release. A value
// of 1 shows it pressed and ends, the following 0 shows it released and undoes one step, if there
// is one.
bool ControllerHardwareDuties::OnUndoButton(const Change& c)
{
    const bool pressed = c.mValue > 0.5f;
    if (mScreens.HasHardware())
        mScreens.SetUndoButtonState(pressed);
    if (pressed || !c.mPath->mIsKeyboard)
        return false;
    if (mUndo.CanUndo())
        mUndo.Undo();
    return true;
}

// Works like the undo button: the screen follows both edges and the release redoes.
bool ControllerHardwareDuties::OnRedoButton(const Change& c)
{
    const bool pressed = c.mValue > 0.5f;
    if (mScreens.HasHardware())
        mScreens.SetRedoButtonState(pressed);
    if (pressed || !c.mPath->mIsKeyboard)
        return false;
    if (mUndo.CanRedo())
        mUndo.Redo();
    return true;
}

bool ControllerHardwareDuties::OnBackButton(const Change& c)
{
    if (!c.mPath->mIsKeyboard)
        return false;
    if (mScreens.HasHardware())
        mScreens.OnBackButton(c.mValue > 0.5f);
    return true;
}

bool ControllerHardwareDuties::OnSendValuesToController(const Change& c)
{
    if (!c.mPath->mIsKeyboard || c.mValue < 0.5f)
        return false;
    if (HasPresetManager())
        RequireBrowser().WaitForDatabasePopulation();
    if (mOutputMidi != nullptr)
        mOutputMidi->SendCurrentValues();
    return true;
}

bool ControllerHardwareDuties::OnMidiTakeOverMode(const Change& c)
{
    const int index = ItemIndexOf(c.mId, c.mValue);
    // Only the items 0 to 2 are take-over modes that are passed on; a higher item is ignored.
    if (index <= 2)
        SetTakeOverMode(index);
    return true;
}

// Handles the parameters that may follow a duty or have none. True tells that a branch took the
// change, though Dispatch does not use the answer.
bool ControllerHardwareDuties::Tail(ParamId id, float v, int source)
{
    // True only when a stored MPE value really changed, so repeating a value does not restart the
    // host. An MPE parameter that did not change goes on to the last step.
    if (UpdateMpeStateFromParam(id))
    {
        mOps.UpdateMpeStateFromParamCache();
        mCore.HostRestart(kRestartMidiAssignments);
        return true;
    }
    if (Is(id, mParams.GetReservedParamId(ReservedIndex::MultiCore, 0)))
    {
        mMultiCore.store(v > 0.5f);
        mEngineMultiCore.store(v > 0.5f);
        return true;
    }
    if (Is(id, mParams.GetReservedParamId(ReservedIndex::LatencyUpdated, 0)))
    {
        // Reads the parameter itself rather than the value passed in. Only the step from off to on
        // restarts the host: 0 to 1 reports a new latency, a second 1 does nothing, and going back
        // to 0 makes the next 1 count again.
        const float w = GetFloat(id);
        if (!mLatencyUpdated && w > 0.5f)
            mCore.HostRestart(kRestartLatency);
        mLatencyUpdated = w > 0.5f;
        return true;
    }
    if (Is(id, mParams.GetReservedParamId(ReservedIndex::UrlAudioStreamerPlay, 0)) && mOps.HasAudioPreview())
    {
        const bool play = GetFloat(id) > 0.5f;
        // The timer is started before playback is switched on. Stopping playback does not stop the
        // timer here.
        if (play)
            StartTimer(kAudioStreamerTimer, 50);
        mOps.SetAudioPreviewPlaying(play);
        return true;
    }
    if (Is(id, mParams.GetReservedInternalParamId(ReservedInternalIndex::HardwareReceiveSoftConnect, 0)) &&
        EditPathOf(source).mIsKeyboard)
    {
        // Acts on the release. The press, or a setup without a screen, still counts as handled so
        // that it does not reach the key lights.
        if (!mScreens.HasHardware() || v >= 0.5f)
            return true;
        if (HasMidiOutput() && BrowsingHandlerKind() == 1)
            mPeripherals.SetPresetBrowsingMode(IsBrowsingHandlerActive() ? 2 : 0);
        mScreens.OnSoftConnect();
        return true;
    }
    if (Is(id, mParams.GetReservedParamId(ReservedIndex::MidiEvent, 0)))
    {
        if (HasPresetManager())
            RequireBrowser().RefreshMidiActivity();
        return true;
    }
    // Whatever no branch took is offered to the key light guide, which gets the id alone.
    mNks.UpdateKeyLightGuide(id);
    return false;
}

// Switches everything that depends on the chosen keyboard. The item's text is the controller name,
// empty when there are no items. The output controller is selected before the port names and flags
// are read further down, so these describe the new keyboard and not the last one.
void ControllerHardwareDuties::OnMidiControllerChanged(ParamId id, float v, int source)
{
    const std::vector<std::string> texts = GetItemTexts(id);
    const std::string name = texts.empty() ? std::string() : texts[static_cast<size_t>(ItemIndex(texts.size(), v))];
    SelectMidiConfigForController(name);
    mPeripherals.SelectMidiOutputController(name);
    if (const auto nameId = mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiControllerName, 0);
        nameId && HasParam(*nameId))
    {
        // The name parameter holds a fixed number of bytes. A longer name is cut, a shorter one
        // filled with zeros: three letters in five bytes are followed by two zeros. A name that
        // fills all bytes has no zero at its end.
        const size_t size = GetDataSize(*nameId);
        std::string bytes = name.substr(0, std::min(name.size(), size));
        bytes.resize(size, '\0');
        mParams.SetParamValue(source, *nameId, ParamValue(bytes.data(), bytes.size()));
    }
    if (EditPathOf(source).mIsHostAutomation && mMidiConfig != nullptr && mMidiConfig->FollowsController())
        SelectMidiConfigForController(name);
    const auto [first, second] = CurrentPortNames();
    // The zero is appended as a string of one character, because a plain literal would be read as
    // empty and add nothing. The second port is sent only if it differs from the first.
    if (!first.empty() && !EditPathOf(source).mIsHostAutomation)
        mOps.NotifyStandaloneHost(JuceVelmoraLib::StandaloneHostNotifier::kMidiInputPort, first + std::string(1, '\0'),
                                  false);
    if (!second.empty() && second != first)
        mOps.NotifyStandaloneHost(JuceVelmoraLib::StandaloneHostNotifier::kMidiInputPort, second + std::string(1, '\0'),
                                  false);
    if (!HasPresetManager())
        return;
    IHardwareNavigationBrowser& browser = RequireBrowser();
    // Without a MIDI output the browser gets 0, which takes away the features of a keyboard
    // selected before.
    const uint32_t flags = HasMidiOutput() ? CurrentControllerFlags() : 0;
    browser.ApplyControllerFlags(flags);
    // Brings the filter mode parameter in line with the shift state: 0 while it is held, 1
    // otherwise.
    if (flags & HardwareControllerFlags::CanSelectFilteringMode)
        if (const auto mode = mParams.GetReservedInternalParamId(ReservedInternalIndex::MarlixMk2FilterMode, 0))
            mParams.SetParamValue(ParamChangeSource::Internal, *mode, ParamValue(browser.IsShiftHeld() ? 0.0f : 1.0f));
    browser.SetControllerName(name);
}

// Each part is tested on its own, so both can move at once and neither moves when no button is
// held and no part is being edited. Parts count from 1 for the buttons but from 0 for the screens.
void ControllerHardwareDuties::OnOctaveOrTranspose(int steps, bool transpose)
{
    const bool mk3 = CurrentControllerName() == kMarlixMk3Name;
    if (IsPartButtonHeld(1) || (mk3 && mScreens.IsPartEditingActive(0)))
        StepPartTransposeOrOctave(1, steps, transpose);
    if (IsPartButtonHeld(2) || (mk3 && mScreens.IsPartEditingActive(1)))
        StepPartTransposeOrOctave(2, steps, transpose);
}

// The press only starts the timer; the release decides. If the timer fired in between,
// OnMapTabLongPress has set the flag and the release just clears it, leaving part editing for a
// two-part preset. Otherwise it was a short press and the next part is selected or the hint is
// shown.
void ControllerHardwareDuties::OnMapControllerTab(float v)
{
    const bool twoParts = IsTwoPartPreset();
    if (v > 0.5f)
    {
        StartTimer(kMapTabLongPressTimer, kLongPressMs);
        return;
    }
    if (mMapTabLongPress)
    {
        if (twoParts)
            mScreens.LeavePartEditingAndShowRanges();
        mMapTabLongPress = false;
    }
    else if (HasMidiOutput() && CurrentControllerName() == kEssentialMk3 && !twoParts)
    {
        mScreens.ShowTwoLines("Long press to edit", HasAnyPartEntry() ? "Single part" : "No Part");
    }
    else
    {
        SelectNextPart();
    }
    // Keeps the timer of a short press from firing after the button was let go.
    StopTimer(kMapTabLongPressTimer);
}

void ControllerHardwareDuties::OnMapTabLongPress()
{
    StopTimer(kMapTabLongPressTimer);
    // Once per hold: a late second firing before the release changes nothing.
    if (mMapTabLongPress)
        return;
    mMapTabLongPress = true;
    if (CurrentControllerName() == kEssentialMk3 && IsTwoPartPreset())
        mScreens.ShowSplitPointSetting();
    else
        SelectNextPart();
}

void ControllerHardwareDuties::OnValidateLongPress()
{
    // The long press shows the current preset's like state and loads nothing; the release consumes the flag.
    mValidateLongPress = true;
    StopTimer(kValidateLongPressTimer);
    if (mKeyboardPresets != nullptr)
    {
        const auto [liked, name] = mKeyboardPresets->GetCurrentPresetLike();
        mScreens.ShowLikeState(liked, name);
    }
}

// Switches the like state of the highlighted preset and shows the result. Without the keyboard's
// preset manager nothing happens, but a manager without a browser raises an exception.
void ControllerHardwareDuties::ToggleHighlightedPresetLike(bool stopTimer)
{
    if (mKeyboardPresets == nullptr)
        return;
    IHardwareNavigationBrowser* found = mKeyboardPresets->GetNavigationBrowser();
    if (found == nullptr)
        throw std::runtime_error(kNoBrowser);
    IHardwareNavigationBrowser& browser = *found;
    // A validate press still being timed is ended and marked as long. The coming release then
    // finds the flag in ValidateBrowserPreset and does not load the preset, even if the
    // highlighted entry turns out not to be likeable.
    if (stopTimer && IsTimerRunning(kValidateLongPressTimer))
    {
        StopTimer(kValidateLongPressTimer);
        mValidateLongPress = true;
    }
    if (!browser.CanLikeHighlighted())
        return;
    browser.WaitForDatabasePopulation();
    const std::string name = browser.GetHighlightedPresetName();
    // No answer means nothing was switched, so the screen stays as it is.
    if (const std::optional<bool> liked = browser.ToggleHighlightedPresetLike())
        mScreens.ShowLikeState(*liked, name);
}

// Goes round the parts 0, 1, 2 and back to 0. The clamp keeps a shown part outside that range from
// giving a wrong next one.
void ControllerHardwareDuties::SelectNextPart()
{
    const auto tab = mParams.GetReservedParamId(ReservedIndex::MapControllerTab, 0);
    if (!tab || !HasPresetManager())
        return;
    const int current = std::clamp(GetShownPart(), 0, 2);
    const int next = (current + 1) % 3;
    // The essential keyboard's screen follows the part unless the preset's first part is empty.
    if (mKeyboardPresets != nullptr && mKeyboardPresets->IsFirstPartFilledOrAbsent())
        mScreens.FollowCycledPart(next);
    // For a two-part preset the parameter is written and the values are 0, 0.333 and 0.667, which
    // ItemIndex would read as 0, 1 and 2 of three items. Other presets change the part through the
    // mapping manager.
    if (IsTwoPartPreset())
        mParams.SetParamValue(ParamChangeSource::Internal, *tab, ParamValue(static_cast<float>(next) * 0.33333334f));
    else
        SelectPartThroughMapping(current, next);
}

// Fills the remembered values from the parameters without telling the host. Otherwise the first
// change that merely repeats the current channel, MPE setting or latency state would be taken for
// a new one and restart the host.
void ControllerHardwareDuties::SyncFromParameters()
{
    if (const auto channel = mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiChannel, 0))
        mCachedMidiChannel = ItemIndex(GetItemTexts(*channel).size(), GetFloat(*channel));
    for (int index : {ReservedIndex::MpeEnabled, ReservedIndex::MpeGlobalChannel, ReservedIndex::MpeSlideCc,
                      ReservedIndex::MpeNoteChannels})
        if (const auto id = mParams.GetReservedParamId(index, 0))
            UpdateMpeStateFromParam(*id);
    if (const auto latency = mParams.GetReservedParamId(ReservedIndex::LatencyUpdated, 0))
        mLatencyUpdated = GetFloat(*latency) > 0.5f;
}

// Copies one MPE parameter into the stored state. The answer is true only if the id is an MPE
// parameter and its converted value differs, so small moves within one step count as no change.
bool ControllerHardwareDuties::UpdateMpeStateFromParam(ParamId id)
{
    auto store = [](auto& field, auto value) {
        if (field == value)
            return false;
        field = value;
        return true;
    };
    if (Is(id, mParams.GetReservedParamId(ReservedIndex::MpeEnabled, 0)))
        return store(mMpe.mEnabled, GetFloat(id) >= 0.5f);
    if (Is(id, mParams.GetReservedParamId(ReservedIndex::MpeGlobalChannel, 0)))
        return store(mMpe.mGlobalChannel, GetFloat(id) > 0.5f ? 15 : 0);
    // Gives a controller from 0 to 119: 0.62 becomes floor(74.4) = 74, and 1.0 is held at 119. In
    // MIDI the numbers from 120 on are channel mode messages.
    if (Is(id, mParams.GetReservedParamId(ReservedIndex::MpeSlideCc, 0)))
        return store(mMpe.mSlideController, std::clamp(static_cast<int32_t>(std::floor(120.0 * GetFloat(id))), 0, 119));
    if (Is(id, mParams.GetReservedParamId(ReservedIndex::MpeNoteChannels, 0)))
    {
        // Gives 1 to 15 channels and never 0: a value of 0 gives 1, 0.5 gives 7 and so 8 channels,
        // and 1.0 gives 15.
        const auto k = static_cast<int32_t>(std::floor(15.0 * GetFloat(id)));
        return store(mMpe.mNoteChannels, k < 1 ? 1 : (k < 14 ? k + 1 : 15));
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Display feedback and part settings
void ControllerHardwareDuties::ShowHardwareDisplayText(const std::string& text)
{
    if (mScreens.HasHardware())
        mScreens.SetHardwareDisplayText(text);
}

// While a part button is held, touching a control switches whether that part takes it. The held
// list allows one switch per control and hold, so further movement of the same control changes
// nothing and shows nothing. The value passed in is not used; it is replaced by the new on or off
// state.
void ControllerHardwareDuties::ShowParameterEditOnDisplay(ParamId id, float value)
{
    if (!HasParam(id))
        return;
    const std::string name = GetName(id);
    const bool part1 = IsPartButtonHeld(1);
    const bool part2 = IsPartButtonHeld(2);
    bool toggled = false;
    // One held list for the hold: with both buttons held part 2 takes part 1's new value.
    std::optional<float> taken;
    for (int part = 1; part <= 2; ++part)
    {
        if (!(part == 1 ? part1 : part2))
            continue;
        const auto transfer = FindSlot0Param("SlotTransfer" + std::to_string(part) + "_" + name);
        if (!transfer)
            continue;
        if (!IsInHeldList(id))
        {
            AddToHeldList(id);
            SetHoldUsed();
            // With both buttons held and part 1 off, part 1 becomes 1 and the id joins the list.
            // Part 2 then finds it listed and takes the same 1, whatever it was before, so both
            // parts end up alike.
            value = 1.0f - GetFloat(*transfer);
            taken = value;
            mParams.SetParamValue(ParamChangeSource::Internal, *transfer, ParamValue(value));
            toggled = true;
        }
        else if (taken)
        {
            mParams.SetParamValue(ParamChangeSource::Internal, *transfer, ParamValue(*taken));
        }
    }
    if (!toggled)
        return;
    // Reaching this line means that at least one button is held, so the last choice can only be
    // part 2.
    const std::string prefix = part1 && part2 ? "Part 1 & 2 : " : (part1 ? "Part 1 " : "Part 2 ");
    const std::string state = prefix + (value == 1.0f ? "On" : "Off");
    const std::string displayName = GetDisplayName(id);
    ShowHardwareDisplayText(displayName + ":\n" + state);
    if (mScreenReader.IsScreenReaderOn())
        mScreenReader.AnnounceText(displayName + state);
}

// Moves the part's transpose or octave and shows the outcome. The hold counts as used even if the
// parameter does not exist.
void ControllerHardwareDuties::StepPartTransposeOrOctave(int part, int steps, bool transpose)
{
    SetHoldUsed();
    const int index = part == 1 ? (transpose ? ReservedIndex::Slot1Transpose : ReservedIndex::Slot1TransposeOctave)
                                : (transpose ? ReservedIndex::Slot2Transpose : ReservedIndex::Slot2TransposeOctave);
    const auto id = mParams.GetReservedParamId(index, 0);
    if (!id || !HasParam(*id))
        return;
    mOps.NudgeParam(*id, {steps, 0.0f});
    // The text is read after the nudge, so the screen and the announcement show the value the
    // parameter really took, also at the end of its range.
    const std::vector<std::string> texts = GetItemTexts(*id);
    if (texts.empty())
        return;
    const std::string& text = texts[static_cast<size_t>(ItemIndex(texts.size(), GetFloat(*id)))];
    if (mScreens.HasHardware())
        mScreens.ShowTranspose(part, text, transpose, steps);
    if (mScreenReader.IsScreenReaderOn())
        mScreenReader.AnnounceText(std::string(transpose ? "Transpose" : "Octave") + " Part " + std::to_string(part) +
                                   " " + text);
}

// Moves by whole items and stops at both ends instead of going round. With 5 items and a value of
// 0.5, one step goes from item 2 to 3 and writes 0.75. A parameter without items is set to 0.
void ControllerHardwareDuties::StepByItems(ParamId id, int steps)
{
    const size_t count = GetItemTexts(id).size();
    const int current = ItemIndex(count, GetFloat(id));
    const int last = count > 0 ? static_cast<int>(count) - 1 : 0;
    const int next = std::clamp(current + steps, 0, last);
    mParams.SetParamValue(ParamChangeSource::Internal, id, ParamValue(ItemValue(count, next)));
}

// Parts other than 1 and 2 are ignored before the hold is marked. The new channel is read back for
// the screen, as a plain number if the parameter has no item texts.
void ControllerHardwareDuties::StepPartMidiChannel(int part, int steps)
{
    if (part != 1 && part != 2)
        return;
    SetHoldUsed();
    const auto id = mParams.GetReservedParamId(
        part == 1 ? ReservedIndex::Slot1MidiChannel : ReservedIndex::Slot2MidiChannel, 0);
    if (!id || !HasParam(*id))
        return;
    StepByItems(*id, steps);
    if (!mScreens.HasHardware())
        return;
    const std::vector<std::string> texts = GetItemTexts(*id);
    const int index = ItemIndex(texts.size(), GetFloat(*id));
    mScreens.ShowEditingPart(part, texts.empty() ? std::to_string(index) : texts[static_cast<size_t>(index)]);
}

void ControllerHardwareDuties::StepKeyboardSetting(int steps)
{
    if (!mScreens.HasHardware())
        return;
    SetHoldUsed();
    // The order has to match the setting numbers of the screens: setting 2 picks the low note of
    // slot 2.
    static const int kTargets[] = {ReservedIndex::Slot1LowNote, ReservedIndex::Slot1HighNote,
                                   ReservedIndex::Slot2LowNote, ReservedIndex::Slot2HighNote};
    const int setting = mScreens.GetKeyRangeSetting();
    if (setting < 0 || setting > 3)
        return;
    const auto id = mParams.GetReservedParamId(kTargets[setting], 0);
    if (!id || !HasParam(*id))
        return;
    StepByItems(*id, steps);
    mScreens.ShowPartRanges();
}

// ---------------------------------------------------------------------------------------------------------
// Preset navigation
void ControllerHardwareDuties::BrowseBrowserFilter(const HardwareStep& step, bool flag)
{
    if (!HasPresetManager() || !step.IsMove())
        return;
    IHardwareNavigationBrowser& browser = RequireBrowser();
    browser.WaitForDatabasePopulation();
    RecordUsageEvent("Browse Filter", 1);
    // The browser moves first, then the window and the screen are updated from its new state.
    const JuceVelmoraLib::BrowsingTexts state = browser.BrowseFilter(step, flag);
    mPeripherals.TriggerPresetBrowserUpdate();
    if (mScreens.HasHardware())
        mScreens.ShowBrowserState(state);
}

// The press only starts the long-press timer; the filter is validated at the release. Unlike in
// ValidateBrowserPreset, a release after a long press still validates.
void ControllerHardwareDuties::ValidateBrowserFilter(bool pressed)
{
    if (!HasPresetManager())
        return;
    IHardwareNavigationBrowser& browser = RequireBrowser();
    browser.WaitForDatabasePopulation();
    if (pressed)
    {
        StartTimer(kValidateLongPressTimer, kLongPressMs);
        return;
    }
    StopTimer(kValidateLongPressTimer);
    // The filter button's release ends a long press too.
    mValidateLongPress = false;
    RecordUsageEvent("Validate Filter", 1);
    const JuceVelmoraLib::BrowsingTexts state = browser.ValidateFilter();
    browser.AnnounceBrowsingState(state);
    if (mScreens.HasHardware())
        mScreens.ShowBrowserState(state);
}

void ControllerHardwareDuties::BrowseBrowserPreset(const HardwareStep& step)
{
    if (!HasPresetManager())
        return;
    IHardwareNavigationBrowser& browser = RequireBrowser();
    browser.WaitForDatabasePopulation();
    if (!step.IsMove())
        return;
    RecordUsageEvent("Browse Preset", 1);
    const JuceVelmoraLib::PresetDataId id = browser.BrowsePreset(step);
    // In playlist mode the entry is loaded without an announcement. Otherwise an empty id or name
    // means there was nothing to move to, and nothing is loaded.
    if (browser.IsPlaylistMode())
    {
        browser.LoadPreset(id);
    }
    else if (id.mInstrumentId != 0 && !id.mName.empty())
    {
        browser.LoadPreset(id);
        static const std::string kPrefix = "Browsing presets, ";
        std::string text;
        // The introduction is spoken only when something else was announced before. The first step
        // says it together with the preset's name, the following ones say the name alone.
        if (browser.GetAnnouncementPrefix() != kPrefix)
        {
            browser.SetAnnouncementPrefix(kPrefix);
            text = kPrefix;
        }
        mScreenReader.AnnounceText(text + id.mName);
    }
    mPeripherals.TriggerPresetBrowserUpdate();
}

// A short press loads, a long one does not. The press starts the timer; if OnValidateLongPress or
// ToggleHighlightedPresetLike sets the flag before the release, the release only clears it and
// returns. The held state is passed to the browser for both edges.
void ControllerHardwareDuties::ValidateBrowserPreset(bool pressed)
{
    if (!HasPresetManager())
        return;
    IHardwareNavigationBrowser& browser = RequireBrowser();
    browser.WaitForDatabasePopulation();
    browser.SetValidateHeld(pressed);
    if (pressed)
    {
        StartTimer(kValidateLongPressTimer, kLongPressMs);
        return;
    }
    StopTimer(kValidateLongPressTimer);
    if (mValidateLongPress)
    {
        mValidateLongPress = false;
        return;
    }
    RecordUsageEvent("Validate Preset", 1);
    // A step of nothing asks for the highlighted preset without moving, which gives the name to
    // announce.
    const JuceVelmoraLib::PresetDataId id = browser.BrowsePreset({});
    browser.ValidateHighlightedPreset();
    mScreenReader.AnnounceText("Load " + id.mName);
    if (browser.IsPlaylistMode())
        browser.LoadHighlightedPreset();
}

// An open toolbar popup blocks every source; otherwise the edit path decides. Duties call this
// before touching the browser or the screen.
bool ControllerHardwareDuties::IsHardwareNavigationBlocked(int source)
{
    if (HasPresetManager() && RequireBrowser().IsToolbarPopupShown())
        return true;
    return !EditPathOf(source).mNavigatesHardware;
}
HardwareStep ControllerHardwareDuties::EncoderSteps(ParamId id, float value)
{
    const EncoderStep step = mOps.DecodeEncoderValue(id, value);
    return {step.mCount, step.mFraction};
}

std::string ControllerHardwareDuties::CurrentControllerName() const
{
    return mOutputMidi != nullptr ? mOutputMidi->GetCurrentControllerName() : std::string();
}

// Without an output manager no flag is set, so each test for a keyboard feature fails and the ids
// keep their plain meaning.
uint32_t ControllerHardwareDuties::CurrentControllerFlags() const
{
    return mOutputMidi != nullptr ? mOutputMidi->GetControllerFlags(mOutputMidi->GetCurrentControllerName()) : 0;
}

std::pair<std::string, std::string> ControllerHardwareDuties::CurrentPortNames() const
{
    return mOutputMidi != nullptr ? mOutputMidi->GetCurrentPortNames() : std::pair<std::string, std::string> {};
}

int ControllerHardwareDuties::BrowsingHandlerKind() const
{
    return mOutputMidi != nullptr ? mOutputMidi->GetBrowsingHandlerKind() : 0;
}

bool ControllerHardwareDuties::IsBrowsingHandlerActive() const
{
    return mOutputMidi != nullptr && mOutputMidi->IsBrowsingHandlerActive();
}

void ControllerHardwareDuties::SetManagers(const ControllerManagers& managers)
{
    TakeManager(mPresets, managers.mPresets);
    TakeManager(mKeyboardPresets, managers.mKeyboardPresets);
    TakeManager(mOutputMidi, managers.mOutputMidi);
    TakeManager(mMidiConfig, managers.mMidiConfig);
    TakeManager(mGui, managers.mGui);
    TakeManager(mMapping, managers.mMapping);
    // The comparison has to come before the timers are taken below, or they would already be equal
    // and the jobs would never be set. The jobs hold this object, so it must live as long as they
    // can fire.
    if (mTimers != managers.mTimers && managers.mTimers != nullptr)
    {
        managers.mTimers->SetTimerJob(
            kValidateLongPressTimer, [this] { OnValidateLongPress(); }, false);
        managers.mTimers->SetTimerJob(
            kMapTabLongPressTimer, [this] { OnMapTabLongPress(); }, false);
    }
    TakeManager(mTimers, managers.mTimers);
}

void ControllerHardwareDuties::RecordUsageEvent(const std::string& action, int value)
{
    if (mPresets != nullptr)
        mPresets->RecordUsageEvent("HW", action, value);
}

void ControllerHardwareDuties::RecordUsageEventText(const std::string& action, const std::string& value)
{
    if (mPresets != nullptr)
        mPresets->RecordUsageEventText("HW", action, value);
}

// The link's browser is that of the preset manager the controller made.
IHardwareNavigationBrowser* ControllerHardwareDuties::GetBrowser()
{
    // Needs both managers and gives null if one is absent. RequireBrowser turns that null into an
    // exception.
    return mPresets != nullptr && mKeyboardPresets != nullptr ? mKeyboardPresets->GetNavigationBrowser() : nullptr;
}

bool ControllerHardwareDuties::IsCurrentPresetSavable() const
{
    return mKeyboardPresets != nullptr && mKeyboardPresets->IsCurrentPresetSavable();
}

bool ControllerHardwareDuties::IsTwoPartPreset() const
{
    return mKeyboardPresets != nullptr && mKeyboardPresets->IsTwoPartPreset();
}

bool ControllerHardwareDuties::HasAnyPartEntry() const
{
    return mKeyboardPresets != nullptr && mKeyboardPresets->HasAnyPartEntry();
}

std::optional<ParamId> ControllerHardwareDuties::FindSlot0Param(const std::string& name) const
{
    return mLookup.FindSlotParamByName(0, name, mCore.UseShadowSet());
}

bool ControllerHardwareDuties::HasParam(ParamId id)
{
    return mLookup.FindParam(id, mCore.UseShadowSet()) != nullptr;
}

std::string ControllerHardwareDuties::GetName(ParamId id) const
{
    return mLookup.GetDescriptor(id, false).mName;
}

std::string ControllerHardwareDuties::GetDisplayName(ParamId id) const
{
    return mLookup.GetDescriptor(id, false).mDisplayName;
}

std::vector<std::string> ControllerHardwareDuties::GetItemTexts(ParamId id) const
{
    return mLookup.GetDescriptor(id, false).GetItemList().mTexts;
}

float ControllerHardwareDuties::GetFloat(ParamId id) const
{
    return mLookup.GetHostFloat(id, mCore.UseShadowSet());
}

// Gives 0 for a parameter without data.
size_t ControllerHardwareDuties::GetDataSize(ParamId id) const
{
    const auto view = mLookup.GetDataView(id, mCore.UseShadowSet());
    return view ? view->second : 0;
}

// Notifies even if the value stays the same, and does nothing for an id that has no parameter.
void ControllerHardwareDuties::SetAndNotify(int source, ParamId id, float value)
{
    if (BaseParameter* parameter = mLookup.FindParam(id, mCore.UseShadowSet()))
        parameter->SetValue(ParamValue(value), source, NotifyMode::Always);
}

bool ControllerHardwareDuties::IsPartButtonHeld(int part) const
{
    return mMapping != nullptr && mMapping->IsSlotButtonHeld(static_cast<uint32_t>(part));
}

bool ControllerHardwareDuties::IsInHeldList(ParamId id) const
{
    return mMapping != nullptr && mMapping->IsInHeldList(id);
}

void ControllerHardwareDuties::AddToHeldList(ParamId id)
{
    if (mMapping != nullptr)
        mMapping->AddToHeldList(id);
}

void ControllerHardwareDuties::SetHoldUsed()
{
    if (mMapping != nullptr)
        mMapping->SetHoldUsed();
}

// Without a mapping manager part 0 counts as shown.
int ControllerHardwareDuties::GetShownPart() const
{
    return mMapping != nullptr ? static_cast<int>(mMapping->GetCurrentSlot()) : 0;
}

void ControllerHardwareDuties::SelectPartThroughMapping(int current, int next)
{
    if (mMapping != nullptr)
        mMapping->ProcessHwSlotSelection(static_cast<uint32_t>(current), static_cast<uint32_t>(next));
}

// Without timers no long press can be recognised, and every press then ends as a short one.
void ControllerHardwareDuties::StartTimer(int timer, int milliseconds)
{
    if (mTimers != nullptr)
        mTimers->StartTimer(timer, milliseconds);
}

void ControllerHardwareDuties::StopTimer(int timer)
{
    if (mTimers != nullptr)
        mTimers->StopTimer(timer);
}

bool ControllerHardwareDuties::IsTimerRunning(int timer) const
{
    return mTimers != nullptr && mTimers->IsTimerRunning(timer);
}

void ControllerHardwareDuties::SelectMidiConfigForController(const std::string& name)
{
    if (mMidiConfig != nullptr)
        mMidiConfig->SelectConfigForController(name);
}

void ControllerHardwareDuties::SetTakeOverMode(int mode)
{
    if (mMidiConfig != nullptr)
        mMidiConfig->SetGlobalTakeOverMode(mode);
}

void ControllerHardwareDuties::StartPortUnlock()
{
    // The callback holds the peripherals and not this object, so it does not depend on this object
    // still existing 50 ms later. Without a GUI to delay the call, the port is unlocked at once.
    if (mGui != nullptr)
        mGui->CallAfterDelay(50, [peripherals = &mPeripherals] { peripherals->UnlockMidiOutputPort(); });
    else
        mPeripherals.UnlockMidiOutputPort();
}
} // namespace WrapperLib
