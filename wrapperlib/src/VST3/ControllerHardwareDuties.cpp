#include "wrapperlib/src/VST3/ControllerHardwareDuties.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Params/ChangeSource.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace WrapperLib
{
namespace
{
constexpr const char* kNoBrowser = "The preset Browser Controller hasn't been created yet";
constexpr const char* kEssentialMk3 = "Marlix Essential mk3";
constexpr const char* kMarlixMk3Name = "Marlix mk3";
constexpr float kEncoderCentre = 64.0f / 127.0f;
} // namespace

int ControllerHardwareDuties::ItemIndex(size_t items, float value)
{
    if (items == 0 || std::isnan(value))
        return 0;
    const double scaled = std::floor(static_cast<double>(items) * static_cast<double>(value));
    return static_cast<int>(std::clamp(scaled, 0.0, static_cast<double>(items - 1)));
}

float ControllerHardwareDuties::ItemValue(size_t items, int index)
{
    if (items <= 1)
        return 0.0f;
    return static_cast<float>(index) / static_cast<float>(items - 1);
}

IHardwareNavigationBrowser& ControllerHardwareDuties::RequireBrowser()
{
    IHardwareNavigationBrowser* browser = mHost.GetBrowser();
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

void ControllerHardwareDuties::Dispatch(ParamId id, const ParamValue& value, int source)
{
    if (source == ChangeSource::NotifyOnly)
        return;
    const float v = value.IsFloat() ? value.GetFloat() : 0.0f;

    if (Is(id, mHost.InternalId(ReservedInternalIndex::MidiAssign)))
        mMidiAssignMode.store(v >= 0.5f);
    else if (mMidiAssignMode.load() && !Is(id, mHost.InternalId(ReservedInternalIndex::MidiController)))
        return;

    if (const auto first = mHost.InstrumentId(ReservedIndex::KeyboardNote1); first && id >= *first && id - *first < 128)
    {
        const int note = static_cast<int>(id - *first);
        mHost.SendNksKeyState(note, v > 0.0f);
        if (source == ChangeSource::Engine)
            mHost.SetPlayedNote(note, v > 0.0f);
        return;
    }

    const auto browseFilter = mHost.VstId(ReservedVstIndex::BrowseFilter);
    const auto browsePreset = mHost.VstId(ReservedVstIndex::BrowsePreset);
    const auto validateFilter = mHost.VstId(ReservedVstIndex::ValidateFilter);
    const auto validatePreset = mHost.VstId(ReservedVstIndex::ValidatePreset);
    // The keyboard's one encoder browses presets, or filters while shift is held.
    bool asBrowseFilter = Is(id, browseFilter);
    bool asBrowsePreset = Is(id, browsePreset);
    bool asValidateFilter = Is(id, validateFilter);
    bool asValidatePreset = Is(id, validatePreset);
    if ((mHost.GetCurrentControllerFlags() & HardwareControllerFlags::FixBrowsingParams) &&
        (asBrowseFilter || asBrowsePreset || asValidateFilter || asValidatePreset))
    {
        const bool shift = RequireBrowser().IsShiftHeld();
        asBrowseFilter = shift ? (asBrowseFilter || asBrowsePreset) : false;
        asValidateFilter = shift ? (asValidateFilter || asValidatePreset) : false;
        asBrowsePreset = shift ? false : (Is(id, browseFilter) || Is(id, browsePreset));
        asValidatePreset = shift ? false : (Is(id, validateFilter) || Is(id, validatePreset));
    }

    auto items = [&](ParamId which) { return mHost.GetItemTexts(which).size(); };
    auto itemIndex = [&](ParamId which, float x) { return ItemIndex(items(which), x); };
    auto blocked = [&] { return IsHardwareNavigationBlocked(source); };
    const bool midi = source == ChangeSource::Midi;

    if (Is(id, mHost.InternalId(ReservedInternalIndex::MidiChannel)))
    {
        const int index = itemIndex(id, v);
        if (index == mCachedMidiChannel)
            return;
        mCachedMidiChannel = index;
        mHost.RestartComponent(kRestartMidiAssignments);
        return;
    }
    if (Is(id, mHost.InternalId(ReservedInternalIndex::GlobalInputMidiChannel)))
    {
        mHost.NotifyStandaloneHost(14, std::string(1, static_cast<char>(itemIndex(id, v))), true);
    }
    else if (Is(id, mHost.InstrumentId(ReservedIndex::MidiControllerLock)))
    {
        if (source != ChangeSource::Internal && mHost.HasMidiOutput())
        {
            if (v > 0.5f)
            {
                mHost.SelectMidiControllerByName(mHost.GetCurrentControllerName());
                mHost.SetPresetBrowsingMode(mHost.IsBrowsingHandlerActive() ? 2 : 0);
                mHost.SendSoftConnectActiveAndRefreshParts();
            }
            else
            {
                // The port lock goes 50 ms later.
                mHost.StartPortUnlock();
            }
        }
    }
    else if (Is(id, mHost.InternalId(ReservedInternalIndex::MidiController)))
    {
        OnMidiControllerChanged(id, v, source);
    }
    else if (Is(id, mHost.InternalId(ReservedInternalIndex::EnableAccessibility)))
    {
        if (source != ChangeSource::Internal)
            mHost.SetAccessibility(v > 0.5f);
    }
    else if (Is(id, mHost.InstrumentId(ReservedIndex::GuiSize)))
    {
        if (source != ChangeSource::Internal)
            return;
        const std::vector<std::string> texts = mHost.GetItemTexts(id);
        if (!texts.empty())
            mHost.SetGuiSize(texts[static_cast<size_t>(ItemIndex(texts.size(), v))]);
    }
    else if (Is(id, mHost.InstrumentId(ReservedIndex::AntiAliasing)))
    {
        if (source != ChangeSource::Internal)
            return;
        mHost.SetAntiAliasing(v >= 0.5f);
    }
    else if (Is(id, mHost.InstrumentId(ReservedIndex::FrameLimiter)))
    {
        if (source != ChangeSource::Internal)
            return;
        mHost.SetFrameLimit(std::max(1, itemIndex(id, v)));
    }
    else if (Is(id, mHost.VstId(ReservedVstIndex::SelectPresetTimeout)))
    {
        if (blocked())
            return;
        IHardwareNavigationBrowser& browser = RequireBrowser();
        browser.WaitForDatabasePopulation();
        if (v == kEncoderCentre || v == 0.0f)
            return;
        const int steps = std::clamp(static_cast<int>(std::lround(127.0 * v)) - 64, -1, 1);
        browser.MoveHighlightAndValidate(steps);
        mHost.SetValue(ChangeSource::Internal, id, ParamValue(kEncoderCentre));
    }
    else if (asBrowsePreset)
    {
        if (blocked())
            return;
        const HardwareStep step = mHost.EncoderSteps(id, v);
        if (!step.IsMove())
            return;
        if (mHost.HasHardware() && mHost.IsHardwareAttached() && mHost.ScreenTakesBrowse(step))
            return;
        BrowseBrowserPreset(step);
    }
    else if (asValidatePreset)
    {
        if (blocked())
            return;
        const bool pressed = mHost.ButtonValue(id, v) >= 0.5f;
        if (mHost.HasHardware() && mHost.IsHardwareAttached() && mHost.ScreenTakesValidate(pressed))
            return;
        if (mHost.HasHardware())
            mHost.HardwareValidatePreset(pressed);
        else
            ValidateBrowserPreset(pressed);
    }
    else if (asBrowseFilter)
    {
        if (blocked())
            return;
        BrowseBrowserFilter(mHost.EncoderSteps(id, v), true);
    }
    else if (asValidateFilter)
    {
        if (blocked())
            return;
        ValidateBrowserFilter(mHost.ButtonValue(id, v) >= 0.5f);
    }
    else if (Is(id, mHost.VstId(ReservedVstIndex::SelectMultiFilter)))
    {
        if (blocked())
            return;
        const bool pressed = v >= 0.5f;
        IHardwareNavigationBrowser& browser = RequireBrowser();
        browser.WaitForDatabasePopulation();
        if (!browser.SelectMultiFilter(pressed) && pressed)
            mHost.SetValue(ChangeSource::Internal, id, ParamValue(0.0f));
    }
    else if (Is(id, mHost.VstId(ReservedVstIndex::SelectMarlixMk2Filter)))
    {
        if (blocked())
            return;
        IHardwareNavigationBrowser& browser = RequireBrowser();
        browser.WaitForDatabasePopulation();
        const int k = std::clamp(static_cast<int>(std::floor(128.0 * v)), 0, 127);
        if (k % 2 == 1)
        {
            const int number = k / 2 + 1;
            browser.ResetFiltersAndLoadHighlighted();
            mHost.RecordUsageEvent("Snapshot", number);
            int display = 0;
            if (const auto shown = mHost.InternalId(ReservedInternalIndex::MarlixMk2FilterDisplay))
                display = itemIndex(*shown, mHost.GetFloat(*shown));
            browser.SelectStoredFilter(number, display);
        }
    }
    else if (Is(id, mHost.VstId(ReservedVstIndex::PreviousPreset)) || Is(id, mHost.VstId(ReservedVstIndex::NextPreset)))
    {
        if (blocked())
            return;
        const bool next = Is(id, mHost.VstId(ReservedVstIndex::NextPreset));
        IHardwareNavigationBrowser& browser = RequireBrowser();
        browser.WaitForDatabasePopulation();
        if (next)
            browser.SetNextHeld(v > 0.0f);
        else
            browser.SetPreviousHeld(v > 0.0f);
        if (v == 0.0f)
            return;
        mHost.RecordUsageEvent(next ? "Next" : "Previous", 1);
        const bool filtering =
            mHost.HasMidiOutput() && (mHost.GetCurrentControllerFlags() & HardwareControllerFlags::CanSelectFilteringMode);
        if (filtering && browser.IsShiftHeld() && id != kNoParamId)
            mHost.SetAndNotify(ChangeSource::Internal, id, 0.0f);
        if (next)
            browser.NextPreset(!filtering);
        else
            browser.PreviousPreset(!filtering);
        mHost.SendBrowsingStateToHardware();
    }
    else if (Is(id, mHost.VstId(ReservedVstIndex::HwControllerShift)))
    {
        if (blocked())
            return;
        IHardwareNavigationBrowser& browser = RequireBrowser();
        browser.WaitForDatabasePopulation();
        mHost.LogMidiShift(v);
        if (v != 0.0f)
        {
            browser.SetShiftHeld(true);
        }
        else
        {
            browser.SetShiftHeld(false);
            browser.RefreshView();
            if (mHost.HasHardware())
                mHost.RedrawBrowserScreen();
        }
    }
    else if (Is(id, mHost.VstId(ReservedVstIndex::OctMinus)) || Is(id, mHost.VstId(ReservedVstIndex::OctPlus)))
    {
        if (!midi || v <= 0.0f)
            return;
        const bool plus = Is(id, mHost.VstId(ReservedVstIndex::OctPlus));
        mHost.RecordUsageEvent(plus ? "Oct Plus" : "Oct Minus", 1);
        OnOctaveOrTranspose(plus ? 1 : -1, false);
    }
    else if (Is(id, mHost.InstrumentId(ReservedIndex::TransposeMinus)) ||
             Is(id, mHost.InstrumentId(ReservedIndex::TransposePlus)))
    {
        if (!midi || v <= 0.0f)
            return;
        const bool plus = Is(id, mHost.InstrumentId(ReservedIndex::TransposePlus));
        mHost.RecordUsageEvent(plus ? "Transpose Plus" : "Transpose Minus", 1);
        OnOctaveOrTranspose(plus ? 1 : -1, true);
    }
    else if (const auto tab = mHost.InstrumentId(ReservedIndex::ControllerTabSelect1); tab && id >= *tab && id - *tab < 3)
    {
        if (!midi)
            return;
        const int t = static_cast<int>(id - *tab);
        IHardwareNavigationBrowser& browser = RequireBrowser();
        browser.WaitForDatabasePopulation();
        if (v > 0.0f)
        {
            static const char* const kNames[] = {"Live", "Part 1", "Part 2"};
            mHost.Announce(std::string("Select ") + kNames[t]);
            mHost.RecordUsageEventText("Pressed", kNames[t]);
        }
        browser.SetTabHeld(t, v > 0.0f);
    }
    else if (Is(id, mHost.InstrumentId(ReservedIndex::MapControllerTab)))
    {
        if (!midi)
            return;
        OnMapControllerTab(v);
    }
    else if (Is(id, mHost.VstId(ReservedVstIndex::ClearFilters)))
    {
        if (!midi)
            return;
        IHardwareNavigationBrowser& browser = RequireBrowser();
        browser.WaitForDatabasePopulation();
        if (v >= 0.5f)
        {
            mHost.RecordUsageEvent("Clear Filter", 1);
            browser.ClearFilters();
        }
    }
    else if (Is(id, mHost.VstId(ReservedVstIndex::ActiveFilterPreset)))
    {
        if (blocked())
            return;
        IHardwareNavigationBrowser& browser = RequireBrowser();
        browser.WaitForDatabasePopulation();
        mActiveFilterPreset = v >= 0.5f;
        if (mActiveFilterPreset)
        {
            mHost.RecordUsageEvent("Active Filter Preset", 1);
            const JuceVelmoraLib::PresetDataId loaded = browser.ResetFiltersAndLoadHighlighted();
            if (mHost.HasHardware() && loaded.mInstrumentId != 0 && !browser.IsPlaylistMode())
                mHost.ShowPresetAsCurrent(loaded);
        }
    }
    else if (Is(id, mHost.VstId(ReservedVstIndex::ActiveFilterCategory)))
    {
        if (blocked())
            return;
        IHardwareNavigationBrowser& browser = RequireBrowser();
        browser.WaitForDatabasePopulation();
        mActiveFilterCategory = v >= 0.5f;
        if (mActiveFilterCategory)
        {
            mHost.RecordUsageEvent("Active Filter Category", 1);
            browser.SwitchToCategoryBrowsing();
            if (const auto shown = mHost.InternalId(ReservedInternalIndex::MarlixMk2FilterDisplay))
                mHost.SetValue(ChangeSource::Internal, *shown, ParamValue(0.0f));
        }
    }
    else if (Is(id, mHost.VstId(ReservedVstIndex::BrowseBack)))
    {
        if (blocked())
            return;
        IHardwareNavigationBrowser& browser = RequireBrowser();
        browser.WaitForDatabasePopulation();
        if (v >= 0.5f)
            browser.GoBackOneLevel();
    }
    else if (const auto display = mHost.VstId(ReservedVstIndex::HardwareDisplayControl1); display && id >= *display && id - *display < 8)
    {
        if (!midi)
            return;
        if (mHost.HasPresetManager())
            RequireBrowser().WaitForDatabasePopulation();
        if (mHost.HasHardware())
            mHost.OnDisplayButton(static_cast<int>(id - *display), v > 0.5f);
    }
    else if (Is(id, mHost.VstId(ReservedVstIndex::HardwareSaveControl)))
    {
        const bool pressed = mHost.IsCurrentPresetSavable() && v > 0.5f;
        if (mHost.HasHardware())
            mHost.SetSaveButtonState(pressed);
        if (midi && pressed)
            mHost.RunToolbarSave();
        else
            return;
    }
    else if (Is(id, mHost.VstId(ReservedVstIndex::HardwareUndoControl)) || Is(id, mHost.VstId(ReservedVstIndex::HardwareRedoControl)))
    {
        const bool undo = Is(id, mHost.VstId(ReservedVstIndex::HardwareUndoControl));
        const bool pressed = v > 0.5f;
        if (mHost.HasHardware())
        {
            if (undo)
                mHost.SetUndoButtonState(pressed);
            else
                mHost.SetRedoButtonState(pressed);
        }
        if (pressed || !midi)
            return;
        if (undo)
            mHost.Undo();
        else
            mHost.Redo();
    }
    else if (Is(id, mHost.VstId(ReservedVstIndex::HardwareBackControl)))
    {
        if (!midi)
            return;
        if (mHost.HasHardware())
            mHost.OnBackButton(v > 0.5f);
    }
    else if (Is(id, mHost.VstId(ReservedVstIndex::SendValuesToMidiController)))
    {
        if (!midi || v < 0.5f)
            return;
        if (mHost.HasPresetManager())
            RequireBrowser().WaitForDatabasePopulation();
        mHost.SendCurrentValuesToController();
    }
    else if (Is(id, mHost.InternalId(ReservedInternalIndex::MidiTakeOverMode)))
    {
        const int index = itemIndex(id, v);
        if (index <= 2)
            mHost.SetTakeOverMode(index);
    }
    Tail(id, v, source);
}

bool ControllerHardwareDuties::Tail(ParamId id, float v, int source)
{
    if (UpdateMpeStateFromParam(id))
    {
        mHost.ApplyMpeState(mMpe.mEnabled, mMpe.mGlobalChannel, mMpe.mNoteChannels, mMpe.mSlideController);
        mHost.RestartComponent(kRestartMidiAssignments);
        return true;
    }
    if (Is(id, mHost.InstrumentId(ReservedIndex::MultiCore)))
    {
        mMultiCore.store(v > 0.5f);
        mHost.SetMultiCore(v > 0.5f);
        return true;
    }
    if (Is(id, mHost.InstrumentId(ReservedIndex::LatencyUpdated)))
    {
        const float w = mHost.GetFloat(id);
        if (!mLatencyUpdated && w > 0.5f)
            mHost.RestartComponent(kRestartLatency);
        mLatencyUpdated = w > 0.5f;
        return true;
    }
    if (Is(id, mHost.InstrumentId(ReservedIndex::UrlAudioStreamerPlay)) && mHost.HasAudioStreamer())
    {
        const bool play = mHost.GetFloat(id) > 0.5f;
        if (play)
            mHost.StartTimer(kAudioStreamerTimer, 50);
        mHost.SetAudioStreamerPlaying(play);
        return true;
    }
    if (Is(id, mHost.InternalId(ReservedInternalIndex::HardwareReceiveSoftConnect)) && source == ChangeSource::Midi)
    {
        if (!mHost.HasHardware() || v >= 0.5f)
            return true;
        if (mHost.HasMidiOutput() && mHost.GetBrowsingHandlerKind() == 1)
            mHost.SetPresetBrowsingMode(mHost.IsBrowsingHandlerActive() ? 2 : 0);
        mHost.OnSoftConnect();
        return true;
    }
    if (Is(id, mHost.InstrumentId(ReservedIndex::MidiEvent)))
    {
        if (mHost.HasPresetManager())
            RequireBrowser().RefreshMidiActivity();
        return true;
    }
    mHost.UpdateNksKeyLightGuide(id);
    return false;
}

void ControllerHardwareDuties::OnMidiControllerChanged(ParamId id, float v, int source)
{
    const std::vector<std::string> texts = mHost.GetItemTexts(id);
    const std::string name = texts.empty() ? std::string() : texts[static_cast<size_t>(ItemIndex(texts.size(), v))];
    mHost.SelectMidiConfigForController(name);
    mHost.SwitchHardwareController(name);
    if (const auto nameId = mHost.InternalId(ReservedInternalIndex::MidiControllerName); nameId && mHost.HasParam(*nameId))
    {
        const size_t size = mHost.GetDataSize(*nameId);
        std::string bytes = name.substr(0, std::min(name.size(), size));
        bytes.resize(size, '\0');
        mHost.SetValue(source, *nameId, ParamValue(bytes.data(), bytes.size()));
    }
    if (source == ChangeSource::Host && mHost.DoesMidiConfigFollowController())
        mHost.SelectMidiConfigForController(name);
    const auto [first, second] = mHost.GetCurrentPortNames();
    if (!first.empty() && source != ChangeSource::Host)
        mHost.NotifyStandaloneHost(1, first + std::string(1, '\0'), false);
    if (!second.empty() && second != first)
        mHost.NotifyStandaloneHost(1, second + std::string(1, '\0'), false);
    if (!mHost.HasPresetManager())
        return;
    IHardwareNavigationBrowser& browser = RequireBrowser();
    const uint32_t flags = mHost.HasMidiOutput() ? mHost.GetCurrentControllerFlags() : 0;
    browser.ApplyControllerFlags(flags);
    if (flags & HardwareControllerFlags::CanSelectFilteringMode)
        if (const auto mode = mHost.InternalId(ReservedInternalIndex::MarlixMk2FilterMode))
            mHost.SetValue(ChangeSource::Internal, *mode, ParamValue(browser.IsShiftHeld() ? 0.0f : 1.0f));
    browser.SetControllerName(name);
}

void ControllerHardwareDuties::OnOctaveOrTranspose(int steps, bool transpose)
{
    const bool mk3 = mHost.GetCurrentControllerName() == kMarlixMk3Name;
    if (mHost.IsPartButtonHeld(1) || (mk3 && mHost.IsPartEditingActive(0)))
        StepPartTransposeOrOctave(1, steps, transpose);
    if (mHost.IsPartButtonHeld(2) || (mk3 && mHost.IsPartEditingActive(1)))
        StepPartTransposeOrOctave(2, steps, transpose);
}

void ControllerHardwareDuties::OnMapControllerTab(float v)
{
    const bool twoParts = mHost.IsTwoPartPreset();
    if (v > 0.5f)
    {
        mHost.StartTimer(kMapTabLongPressTimer, kLongPressMs);
        return;
    }
    if (mMapTabLongPress)
    {
        if (twoParts)
            mHost.LeavePartEditingAndShowRanges();
        mMapTabLongPress = false;
    }
    else if (mHost.HasMidiOutput() && mHost.GetCurrentControllerName() == kEssentialMk3 && !twoParts)
    {
        mHost.ShowTwoLines("Long press to edit", mHost.HasAnyPartEntry() ? "Single part" : "No Part");
    }
    else
    {
        SelectNextPart();
    }
    mHost.StopTimer(kMapTabLongPressTimer);
}

void ControllerHardwareDuties::OnMapTabLongPress()
{
    mMapTabLongPress = true;
    if (mHost.GetCurrentControllerName() == kEssentialMk3 && mHost.IsTwoPartPreset())
        mHost.ShowSplitPointSetting();
    else
        SelectNextPart();
}

void ControllerHardwareDuties::SelectNextPart()
{
    const auto tab = mHost.InstrumentId(ReservedIndex::MapControllerTab);
    if (!tab || !mHost.HasPresetManager())
        return;
    const int current = std::clamp(mHost.GetShownPart(), 0, 2);
    const int next = (current + 1) % 3;
    if (mHost.IsTwoPartPreset())
        mHost.SetValue(ChangeSource::Internal, *tab, ParamValue(static_cast<float>(next) * 0.33333334f));
    else
        mHost.SelectPartThroughMapping(current, next);
}

void ControllerHardwareDuties::SyncFromParameters()
{
    if (const auto channel = mHost.InternalId(ReservedInternalIndex::MidiChannel))
        mCachedMidiChannel = ItemIndex(mHost.GetItemTexts(*channel).size(), mHost.GetFloat(*channel));
    for (int index : {ReservedIndex::MpeEnabled, ReservedIndex::MpeGlobalChannel, ReservedIndex::MpeSlideCc,
                      ReservedIndex::MpeNoteChannels})
        if (const auto id = mHost.InstrumentId(index))
            UpdateMpeStateFromParam(*id);
    if (const auto latency = mHost.InstrumentId(ReservedIndex::LatencyUpdated))
        mLatencyUpdated = mHost.GetFloat(*latency) > 0.5f;
}

bool ControllerHardwareDuties::UpdateMpeStateFromParam(ParamId id)
{
    auto store = [](auto& field, auto value) {
        if (field == value)
            return false;
        field = value;
        return true;
    };
    if (Is(id, mHost.InstrumentId(ReservedIndex::MpeEnabled)))
        return store(mMpe.mEnabled, mHost.GetFloat(id) >= 0.5f);
    if (Is(id, mHost.InstrumentId(ReservedIndex::MpeGlobalChannel)))
        return store(mMpe.mGlobalChannel, mHost.GetFloat(id) > 0.5f ? 15 : 0);
    if (Is(id, mHost.InstrumentId(ReservedIndex::MpeSlideCc)))
        return store(mMpe.mSlideController,
                     std::clamp(static_cast<int32_t>(std::floor(120.0 * mHost.GetFloat(id))), 0, 119));
    if (Is(id, mHost.InstrumentId(ReservedIndex::MpeNoteChannels)))
    {
        const auto k = static_cast<int32_t>(std::floor(15.0 * mHost.GetFloat(id)));
        return store(mMpe.mNoteChannels, k < 1 ? 1 : (k < 14 ? k + 1 : 15));
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Display feedback and part settings
void ControllerHardwareDuties::ShowHardwareDisplayText(const std::string& text)
{
    if (mHost.HasHardware())
        mHost.SetHardwareDisplayText(text);
}

void ControllerHardwareDuties::ShowParameterEditOnDisplay(ParamId id, float value)
{
    if (!mHost.HasParam(id))
        return;
    const std::string name = mHost.GetName(id);
    const bool part1 = mHost.IsPartButtonHeld(1);
    const bool part2 = mHost.IsPartButtonHeld(2);
    bool toggled = false;
    // One held list for the hold: with both buttons held part 2 takes part 1's new value.
    std::optional<float> taken;
    for (int part = 1; part <= 2; ++part)
    {
        if (!(part == 1 ? part1 : part2))
            continue;
        const auto transfer = mHost.FindSlot0Param("SlotTransfer" + std::to_string(part) + "_" + name);
        if (!transfer)
            continue;
        if (!mHost.IsInHeldList(id))
        {
            mHost.AddToHeldList(id);
            mHost.SetHoldUsed();
            value = 1.0f - mHost.GetFloat(*transfer);
            taken = value;
            mHost.SetValue(ChangeSource::Internal, *transfer, ParamValue(value));
            toggled = true;
        }
        else if (taken)
        {
            mHost.SetValue(ChangeSource::Internal, *transfer, ParamValue(*taken));
        }
    }
    if (!toggled)
        return;
    const std::string state = value == 1.0f ? "On" : "Off";
    const std::string prefix = part1 && part2 ? "Part 1 & 2 : " : (part1 ? "Part 1 " : "Part 2 ");
    const std::string displayName = mHost.GetDisplayName(id);
    ShowHardwareDisplayText(displayName + ":\n" + prefix + state);
    if (mHost.IsAccessibilityOn())
        mHost.Announce(displayName + state);
}

void ControllerHardwareDuties::StepPartTransposeOrOctave(int part, int steps, bool transpose)
{
    mHost.SetHoldUsed();
    const int index = part == 1 ? (transpose ? ReservedIndex::Slot1Transpose : ReservedIndex::Slot1TransposeOctave)
                                : (transpose ? ReservedIndex::Slot2Transpose : ReservedIndex::Slot2TransposeOctave);
    const auto id = mHost.InstrumentId(index);
    if (!id || !mHost.HasParam(*id))
        return;
    mHost.Nudge(*id, {steps, 0.0f});
    const std::vector<std::string> texts = mHost.GetItemTexts(*id);
    if (texts.empty())
        return;
    const std::string& text = texts[static_cast<size_t>(ItemIndex(texts.size(), mHost.GetFloat(*id)))];
    if (mHost.HasHardware())
        mHost.ShowTranspose(part, text, transpose, steps);
    if (mHost.IsAccessibilityOn())
        mHost.Announce(std::string(transpose ? "Transpose" : "Octave") + " Part " + std::to_string(part) + " " + text);
}

void ControllerHardwareDuties::StepByItems(ParamId id, int steps)
{
    const size_t count = mHost.GetItemTexts(id).size();
    const int current = ItemIndex(count, mHost.GetFloat(id));
    const int last = count > 0 ? static_cast<int>(count) - 1 : 0;
    const int next = std::clamp(current + steps, 0, last);
    mHost.SetValue(ChangeSource::Internal, id, ParamValue(ItemValue(count, next)));
}

void ControllerHardwareDuties::StepPartMidiChannel(int part, int steps)
{
    if (part != 1 && part != 2)
        return;
    mHost.SetHoldUsed();
    const auto id = mHost.InstrumentId(part == 1 ? ReservedIndex::Slot1MidiChannel : ReservedIndex::Slot2MidiChannel);
    if (!id || !mHost.HasParam(*id))
        return;
    StepByItems(*id, steps);
    if (!mHost.HasHardware())
        return;
    const std::vector<std::string> texts = mHost.GetItemTexts(*id);
    const int index = ItemIndex(texts.size(), mHost.GetFloat(*id));
    mHost.ShowEditingPart(part, texts.empty() ? std::to_string(index) : texts[static_cast<size_t>(index)]);
}

void ControllerHardwareDuties::StepKeyboardSetting(int steps)
{
    if (!mHost.HasHardware())
        return;
    mHost.SetHoldUsed();
    static const int kTargets[] = {ReservedIndex::Slot1LowNote, ReservedIndex::Slot1HighNote,
                                   ReservedIndex::Slot2LowNote, ReservedIndex::Slot2HighNote};
    const int setting = mHost.GetKeyRangeSetting();
    if (setting < 0 || setting > 3)
        return;
    const auto id = mHost.InstrumentId(kTargets[setting]);
    if (!id || !mHost.HasParam(*id))
        return;
    StepByItems(*id, steps);
    mHost.ShowPartRanges();
}

// ---------------------------------------------------------------------------------------------------------
// Preset navigation
void ControllerHardwareDuties::BrowseBrowserFilter(const HardwareStep& step, bool flag)
{
    if (!mHost.HasPresetManager() || !step.IsMove())
        return;
    IHardwareNavigationBrowser& browser = RequireBrowser();
    browser.WaitForDatabasePopulation();
    mHost.RecordUsageEvent("Browse Filter", 1);
    const JuceVelmoraLib::BrowsingTexts state = browser.BrowseFilter(step, flag);
    mHost.TriggerPresetBrowserUpdate();
    if (mHost.HasHardware())
        mHost.ShowBrowserState(state);
}

void ControllerHardwareDuties::ValidateBrowserFilter(bool pressed)
{
    if (!mHost.HasPresetManager())
        return;
    IHardwareNavigationBrowser& browser = RequireBrowser();
    browser.WaitForDatabasePopulation();
    if (pressed)
    {
        mHost.StartTimer(kValidateLongPressTimer, kLongPressMs);
        return;
    }
    mHost.StopTimer(kValidateLongPressTimer);
    // The filter button's release ends a long press too.
    mHost.ClearValidateLongPress();
    mHost.RecordUsageEvent("Validate Filter", 1);
    const JuceVelmoraLib::BrowsingTexts state = browser.ValidateFilter();
    browser.AnnounceBrowsingState(state);
    if (mHost.HasHardware())
        mHost.ShowBrowserState(state);
}

void ControllerHardwareDuties::BrowseBrowserPreset(const HardwareStep& step)
{
    if (!mHost.HasPresetManager())
        return;
    IHardwareNavigationBrowser& browser = RequireBrowser();
    browser.WaitForDatabasePopulation();
    if (!step.IsMove())
        return;
    mHost.RecordUsageEvent("Browse Preset", 1);
    const JuceVelmoraLib::PresetDataId id = browser.BrowsePreset(step);
    if (browser.IsPlaylistMode())
    {
        browser.LoadPreset(id);
    }
    else if (id.mInstrumentId != 0 && !id.mName.empty())
    {
        browser.LoadPreset(id);
        static const std::string kPrefix = "Browsing presets, ";
        std::string text;
        if (browser.GetAnnouncementPrefix() != kPrefix)
        {
            browser.SetAnnouncementPrefix(kPrefix);
            text = kPrefix;
        }
        mHost.Announce(text + id.mName);
    }
    mHost.TriggerPresetBrowserUpdate();
}

void ControllerHardwareDuties::ValidateBrowserPreset(bool pressed)
{
    if (!mHost.HasPresetManager())
        return;
    IHardwareNavigationBrowser& browser = RequireBrowser();
    browser.WaitForDatabasePopulation();
    browser.SetValidateHeld(pressed);
    if (pressed)
    {
        mHost.StartTimer(kValidateLongPressTimer, kLongPressMs);
        return;
    }
    mHost.StopTimer(kValidateLongPressTimer);
    if (mHost.IsValidateLongPressed())
    {
        mHost.ClearValidateLongPress();
        return;
    }
    mHost.RecordUsageEvent("Validate Preset", 1);
    const JuceVelmoraLib::PresetDataId id = browser.BrowsePreset({});
    browser.ValidateHighlightedPreset();
    mHost.Announce("Load " + id.mName);
    if (browser.IsPlaylistMode())
        browser.LoadHighlightedPreset();
}

bool ControllerHardwareDuties::IsHardwareNavigationBlocked(int source)
{
    if (mHost.HasPresetManager() && RequireBrowser().IsToolbarPopupShown())
        return true;
    return !(source >= 0 && source <= 11 && ((0x821 >> source) & 1) != 0);
}
} // namespace WrapperLib
