// The hardware output manager's parameter tooltips and keyboard LEDs.
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "wrapperlib/src/Midi/Controllers/SysexComponent.h"
#include "wrapperlib/src/Midi/HardwareDisplayPayloads.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/Params/ParamValueText.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <algorithm>

namespace WrapperLib
{
namespace
{
// Controllers whose tooltips only update the stored texts: modulation, expression, the pedals, pitch bend.
bool NeverPopsUp(int32_t controller)
{
    switch (controller)
    {
    case 1:
    case 11:
    case 64:
    case 66:
    case 67:
    case 68:
    // 129 lies above the 0 to 127 range of MIDI controller numbers, so it can't collide with a
    // real one.
    case 129: return true;
    default: return false;
    }
}

// A proxy stands for whatever parameter it is mapped to, so RunTooltip follows it to the target
// before it formats a value. The role flag alone isn't enough: the default value must be a float
// too.
bool IsMappingProxy(const ParamDescriptor& descriptor)
{
    return (descriptor.mMappingRoles & MappingRole::MappingParam) != 0 && descriptor.mDefaultValue.IsFloat();
}

// Bounds the walk in RunTooltip, which would not end if mappings formed a loop. Sixteen links are
// followed; a descriptor that is still a proxy after that raises an exception, which
// SendParameterTooltip logs.
constexpr int kMaxProxyDepth = 16;
} // namespace

// ---------------------------------------------------------------------------------------------------------
// Tooltips
void OutputHWManager::SendParameterTooltip(ParamId id, float value, int32_t controller, bool takeOverMode4,
                                           bool pickedUp)
{
    // A tooltip is only feedback, so a standard exception ends here in the log and the caller's
    // parameter change goes on.
    try
    {
        RunTooltip(id, value, controller, takeOverMode4, pickedUp);
    }
    catch (const std::exception& e)
    {
        CLOG("controllers", LogLevel::Error, "OutputHWManager - tooltip: ", e.what());
    }
}

// Turns one parameter change into the stored name, value text and payload, then starts the timers
// that show them. An early return leaves the stored texts and payload as they were.
void OutputHWManager::RunTooltip(ParamId id, float x, int32_t controller, bool takeOverMode4, bool pickedUp)
{
    if (mHost == nullptr)
        return;
    // The first parameter takes the lock; while that timer runs, changes of other parameters are
    // dropped, so two moving at once don't make the screen flicker between them. The same
    // parameter passes but doesn't extend the lock.
    if (!isTimerRunning(kTooltipLock))
        startTimer(kTooltipLock, mTooltipLockMs);
    else if (static_cast<int32_t>(id) != mTooltipParamId)
        return;
    // These are stored before the loop below changes id. The lock must compare the id the caller
    // sent, and RefreshTooltip later reads the value through that same id, not through the mapped
    // target.
    mTooltipSource = controller;
    mTooltipMode4 = takeOverMode4;
    mTooltipParamId = static_cast<int32_t>(id);

    const ParamDescriptor* descriptor = mHost->GetParamDescriptor(id);
    if (descriptor == nullptr)
        return;
    std::string name;
    bool unassigned = false;
    for (int depth = 0; IsMappingProxy(*descriptor); ++depth)
    {
        if (depth >= kMaxProxyDepth)
            THROW_CEXCEPTION("[ParamMappingMgr] mapping chain too deep at " + descriptor->mName);
        // The proxy's own hardware name wins over the target's name. In a chain, the name of the
        // last proxy before the target is the one kept.
        name = mHost->GetHardwareParamName(id, IsCurrentPresetTwoPartMulti());
        ParamId target = kNoParamId;
        if (!mHost->GetParamMapping(id, target))
        {
            // A proxy without a target has no unit or range of its own, so the raw position is
            // shown on a 0 to 127 scale: 1.0 gives "127".
            mTooltipName = "Unassigned";
            mTooltipValue = std::to_string(ScaleToInt(x, 127.0f, 0, 127));
            unassigned = true;
            break;
        }
        id = target;
        descriptor = mHost->GetParamDescriptor(id);
        if (descriptor == nullptr)
            return;
    }
    if (!unassigned)
    {
        // The slot is the millions part of the id once the top bit is masked off: 2000123 gives
        // slot 2. In slot 0, parameters that can't be automated show no tooltip.
        const uint32_t slot = (id & 0x7FFFFFFFu) / 1000000u;
        if (slot == 0 && (descriptor->mVstFlags & VstFlags::CanAutomate) == 0)
            return;
        if (name.empty())
            name = descriptor->mDisplayName.empty() ? descriptor->mName : descriptor->mDisplayName;
        // Embedded NUL characters would make equal names compare as different and would end up
        // inside the payload.
        name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
        if (name != mTooltipName)
        {
            // RefreshTooltip uses this flag to announce the name before any value.
            mTooltipName = name;
            mTooltipNameChanged = true;
        }

        // -1 means that no text is expected from the engine. It is reset for each assigned
        // parameter, or RefreshTooltip would replace this value with the text of an earlier one.
        mEngineTextParamId = -1;
        std::string text;
        const auto update = mHost->FindInstrumentParam(slot, "TOOLTIP_UPDATE");
        if (descriptor->mItemList != nullptr)
        {
            const auto& items = descriptor->GetItemList().mTexts;
            const int n = static_cast<int>(items.size());
            // The upper limit matters at the end of the range: with 4 items, 1.0 scales to 4 and
            // is limited to index 3.
            if (n > 0)
                text = items[static_cast<size_t>(ScaleToInt(x, static_cast<float>(n), 0, n - 1))];
        }
        else if (update && descriptor->mEngineParamIndex != -1)
        {
            // The engine formats this value itself. Its parameter index is written to
            // TOOLTIP_UPDATE as the request, and the ids are kept so that RefreshTooltip can
            // repeat the request and read the answer from TOOLTIP_TEXT.
            const float engineIndex = static_cast<float>(descriptor->mEngineParamIndex);
            mHost->SetParamValue(2, *update, ParamValue(engineIndex));
            if (const auto engineText = mHost->FindInstrumentParam(slot, "TOOLTIP_TEXT"))
            {
                mEngineTextParamId = static_cast<int32_t>(*engineText);
                mEngineRequestParamId = static_cast<int32_t>(*update);
            }
            mEngineRequestValue = engineIndex;
        }
        else
        {
            const float mapped = descriptor->mMapping.NormalizedToMapped(x);
            // A unit that begins with a pair such as "s-ms" is reduced to its first half, so a
            // value is followed by one unit only.
            std::string unit = descriptor->mUnit;
            if (unit.compare(0, 4, "s-ms") == 0)
                unit = "s";
            else if (unit.compare(0, 4, "ms-s") == 0)
                unit = "ms";
            text = MappedValueToString(descriptor->mMapping, mapped, 0);
            if (!unit.empty())
                text += " " + unit;
        }
        // The engine branch leaves text empty because its answer is read later, in RefreshTooltip;
        // until then the stored value stays.
        if (!text.empty())
            mTooltipValue = text;
    }
    // The star marks a value whose control hasn't picked up the parameter yet. It becomes part of
    // the stored text, so the screen and the host's text both carry it.
    if (!pickedUp)
        mTooltipValue += "*";
    BuildTooltipPayload(x);
    // In a burst of changes the first is shown at once. While a refresh timer runs, later ones
    // only update the stored texts and payload, which limits the traffic to the keyboard.
    if (!isTimerRunning(kTooltipRefresh1) && !isTimerRunning(kTooltipRefresh2))
    {
        if (!NeverPopsUp(mTooltipSource))
            ShowTooltipPopup();
        startTimer(kTooltipRefresh1, mFastPeriodMs);
    }
    // Sets how long RefreshTooltip keeps asking the engine for its text.
    if (mEngineTextParamId != -1)
        startTimer(kTooltipEngineText, 300);
    startTimer(kTooltipPeriod, 2000);
}

// Prepares both forms of the tooltip: the event for a screen tree and the byte payload for
// keyboards without one. It works from the stored members, so name, value, source and mode must be
// set first.
void OutputHWManager::BuildTooltipPayload(float x)
{
    const auto value127 = static_cast<uint8_t>(ScaleToInt(x, 127.0f, 0, 127));
    // The event's name and value are views of the two member strings and hold only until those
    // strings change. ShowTooltipPopup therefore takes the texts from the members again.
    mTooltipEvent = {!mTooltipMode4, mTooltipName, mTooltipValue, value127};
    mTooltipEventValid = true;
    // With no value text the previous payload stays in place.
    if (mTooltipValue.empty())
        return;
    if (IsMarlixEssentialMk3())
    {
        // With the initial width of 14, names of up to 13 characters are kept whole; longer ones
        // become their first 13 characters and three dots.
        const std::string name = mTooltipName.size() < mNameWidth ? mTooltipName : mTooltipName.substr(0, 13) + "...";
        mTooltipPayload = BuildHeadedFieldList(mTooltipMode4 ? 20 : 21,
                                               {{1, name}, {2, mTooltipValue}, {3, ByteText(value127)}});
        mTooltipPayload.push_back('\1');
        return;
    }
    // Only the low byte of the controller number is sent: 129 stays 129, while -1 would become
    // 255.
    const std::string source = "c" + ByteText(static_cast<uint8_t>(mTooltipSource & 0xFF)) + ByteText(value127) + ";";
    mTooltipPayload = BuildFieldList({{1, mTooltipName}, {2, mTooltipValue}, {3, ""}, {4, source}});
}

void OutputHWManager::ShowTooltipPopup()
{
    if (mRoot == nullptr)
    {
        // The payload is sent without being remembered, so that EndTooltipPeriod can put back the
        // text that was there before the tooltip.
        SetHardwareDisplayText(mTooltipPayload, false);
        return;
    }
    if (!mTooltipEventValid)
        return;
    HardwareEvent event;
    event.kind = HardwareEvent::kTooltip;
    event.absolute = mTooltipEvent.absolute;
    event.name = mTooltipName;
    event.valueText = mTooltipValue;
    event.value127 = mTooltipEvent.value127;
    DispatchToRoot(event);
}

// Shows the latest stored texts, after fetching the engine's text if one is expected, and handles
// the spoken announcements. The first refresh timer is followed by a pass of the second; the
// second repeats only while the engine text timer runs, so a late answer still reaches the screen.
void OutputHWManager::RefreshTooltip(int timerId)
{
    if (mHost == nullptr)
        return;
    bool chain = timerId == kTooltipRefresh1;
    if (mEngineTextParamId != -1 && mTooltipParamId != -1)
    {
        // The request is repeated before each read, so the text that comes back belongs to this
        // parameter.
        mHost->SetParamValue(2, static_cast<ParamId>(mEngineRequestParamId), ParamValue(mEngineRequestValue));
        const std::string data = mHost->GetParamData(static_cast<ParamId>(mEngineTextParamId));
        // The data may be padded after a NUL. Without one, find gives npos and the whole string is
        // kept.
        mTooltipValue = data.substr(0, data.find('\0'));
        BuildTooltipPayload(mHost->GetParamFloatValue(static_cast<ParamId>(mTooltipParamId)));
        chain = chain || isTimerRunning(kTooltipEngineText);
    }
    if (!NeverPopsUp(mTooltipSource))
        ShowTooltipPopup();
    mHost->ShowHardwareText(mTooltipName + " " + mTooltipValue);
    if (mHost->HasPresetManager())
    {
        const int64_t now = Now();
        // The clock counts nanoseconds. The time is measured from the previous refresh, not from
        // the last announcement, so refreshes 33 ms apart don't speak each value. After 500 ms the
        // value is spoken, and after more than 2000 ms the name comes first again.
        const int64_t elapsedMs = (now - mLastTooltipTick) / 1'000'000;
        mLastTooltipTick = now;
        if (mTooltipNameChanged || elapsedMs > 2000)
        {
            if (mHost->IsAccessibilityEnabled())
                mHost->Announce(mTooltipName);
            mTooltipNameChanged = false;
        }
        else if (elapsedMs > 300 && !mTooltipValue.empty() && mHost->IsAccessibilityEnabled())
        {
            mHost->Announce(mTooltipValue);
        }
    }
    if (chain)
        startTimer(kTooltipRefresh2, mFastPeriodMs);
}

// Restores what the tooltip covered: the tree redraws itself, the essential keyboard gets its
// message set again, and other keyboards get the last remembered text.
void OutputHWManager::EndTooltipPeriod()
{
    if (mRoot != nullptr)
        mRoot->Display(true);
    else if (IsMarlixEssentialMk3())
        WriteMessageSet();
    else
        SetHardwareDisplayText(mLastDisplayText, true);
    if (mHost != nullptr)
        mHost->ShowHardwareText("");
}

// ---------------------------------------------------------------------------------------------------------
// LEDs
void OutputHWManager::SetHardwareScreenButtonLEDState(int button, int level)
{
    if (mHost == nullptr)
        return;
    if (button < 0 || button > 3)
    {
        CLOG("controllers", LogLevel::Warning, "OutputHWManager - no LED for screen button ", button);
        return;
    }
    // The ids of the four button LEDs must be consecutive from DisplayLED1, since the button
    // number is added to it.
    const auto id = Reserved(ReservedIndex::DisplayLED1 + button);
    if (!id)
        return;
    // The step of 0.25 below is right only for a list of four items: level 1 is sent as 0.25 and
    // level 3 as 0.75. With another count the same fraction would select a different LED state.
    if (ItemCount(*id) != 4)
    {
        const ParamDescriptor* descriptor = mHost->GetParamDescriptor(*id);
        CLOG("midi", LogLevel::Error,
             "OutputHWManager hardware screen button LED States don't match with parameter values items nb for ",
             descriptor != nullptr ? descriptor->mName : std::string());
        return;
    }
    mHost->SetParamValue(2, *id, ParamValue(static_cast<float>(level) * 0.25f));
}

void OutputHWManager::UpdatePartLEDState()
{
    if (mHost == nullptr || !IsMarlixEssentialMk3())
        return;
    const auto id = Reserved(ReservedIndex::PartLED);
    if (!id)
        return;
    if (ItemCount(*id) != 7)
    {
        const ParamDescriptor* descriptor = mHost->GetParamDescriptor(*id);
        CLOG("midi", LogLevel::Error,
             "OutputHWManager Part button LED States don't match with parameter values items nb for ",
             descriptor != nullptr ? descriptor->mName : std::string());
        return;
    }
    const int controlled = GetControlledPart();
    // 0 is used when neither case applies, 1 to 3 name the controlled part of a two-part multi,
    // and 4 to 6 apply while parts are being edited. Editing takes precedence. Browsing part 2
    // gives level 6, sent as 6/7.
    int level = 0;
    if (mEssentialBrowser->Current().IsEditingParts())
    {
        const int browsed = RequireBrowser().GetBrowsedPart();
        level = browsed == 1 ? 5 : browsed == 2 ? 6 : 4;
    }
    else if (IsCurrentPresetTwoPartMulti())
        level = controlled + 1;
    mPartLEDState = level;
    mHost->SetParamValue(2, *id, ParamValue(static_cast<float>(level) / 7.0f));
}

void OutputHWManager::SendPresetModifiedState(int pressed)
{
    if (!IsMarlixMk3())
        return;
    const auto id = Reserved(ReservedIndex::SaveLED);
    if (!id)
        return;
    int level = 0;
    // The LED stays at level 0 unless saving is possible, the preset is modified or sound design
    // mode is on, and mPresetModified is set as well. A held button raises level 1 to 2, sent as
    // 1.0.
    if (mHost->CanSaveCurrentPreset() && (mHost->IsPresetModified() || mHost->IsSoundDesignMode()) && mPresetModified)
        level = pressed != 0 ? 2 : 1;
    mHost->SetParamValue(2, *id, ParamValue(static_cast<float>(level) * 0.5f));
}

void OutputHWManager::UpdateUndoRedoLED(bool undo, bool pressed)
{
    if (mHost == nullptr)
        return;
    const bool possible = undo ? mHost->CanUndo() : mHost->CanRedo();
    const auto id = Reserved(undo ? ReservedIndex::UndoLED : ReservedIndex::RedoLED);
    if (!id)
        return;
    const int32_t level = !possible ? 0 : pressed ? 2 : 1;
    int32_t& stored = undo ? mUndoLED : mRedoLED;
    // Only a change is sent, since this can be called again with the LED already in the right
    // state.
    if (level == stored)
        return;
    stored = level;
    const int items = ItemCount(*id);
    // The divisor is the last item's index: with 3 items, level 1 gives 0.5 and level 2 gives 1.0.
    // Fewer than two items would divide by zero or less, so 0 is sent.
    mHost->SetParamValue(2, *id,
                         ParamValue(items >= 2 ? static_cast<float>(level) / static_cast<float>(items - 1) : 0.0f));
}

void OutputHWManager::RefreshShortcutLEDs()
{
    if (mHost == nullptr || !IsMarlixMk3())
        return;
    const auto shortcuts = Reserved(ReservedIndex::ControlPartShortcuts);
    // Written as a negated comparison, so that a NaN also counts as shortcuts being off.
    if (!shortcuts || !(mHost->GetParamFloatValue(*shortcuts) > 0.5f))
        return;
    const int octave = mShortcutPart != 0 ? ReservedIndex::Slot2TransposeOctave : ReservedIndex::Slot1TransposeOctave;
    const int transpose = mShortcutPart != 0 ? ReservedIndex::Slot2Transpose : ReservedIndex::Slot1Transpose;
    // Each setting drives two LEDs, one for values below zero and one for values above, so both
    // are refreshed to clear the one that no longer applies.
    SetShortcutLED(octave, ReservedIndex::OctaveMinusLED);
    SetShortcutLED(octave, ReservedIndex::OctavePlusLED);
    SetShortcutLED(transpose, ReservedIndex::TransposeMinusLED);
    SetShortcutLED(transpose, ReservedIndex::TransposePlusLED);
}

// Lights a plus LED when the setting lies above its "0" item and a minus LED when it lies below.
// If the setting or its "0" item can't be found, the LED gets its inactive colour.
void OutputHWManager::SetShortcutLED(int settingIndex, int ledIndex)
{
    const auto led = Reserved(ledIndex);
    if (!led)
        return;
    const int ledItems = ItemCount(*led);
    if (ledItems == 0)
    {
        const ParamDescriptor* descriptor = mHost->GetParamDescriptor(*led);
        CLOG("midi", LogLevel::Error,
             "OutputHWManager shortcut LED States don't match with parameter values items nb for ",
             descriptor != nullptr ? descriptor->mName : std::string());
        return;
    }
    const bool plus = ledIndex == ReservedIndex::OctavePlusLED || ledIndex == ReservedIndex::TransposePlusLED;
    bool active = false;
    if (const auto setting = Reserved(settingIndex))
        if (const ParamDescriptor* descriptor = mHost->GetParamDescriptor(*setting))
        {
            const auto& items = descriptor->GetItemList().mTexts;
            const int n = static_cast<int>(items.size());
            // Zero is looked up by its text because its position depends on the list. With "-2" to
            // "2" it is index 2; a value of 1.0 scales to 5, is limited to 4, and so lights plus
            // but not minus.
            const auto zero = std::find(items.begin(), items.end(), "0");
            if (n > 0 && zero != items.end())
            {
                const int i = ScaleToInt(mHost->GetParamFloatValue(*setting), static_cast<float>(n), 0, n - 1);
                const int z = static_cast<int>(zero - items.begin());
                active = plus ? i > z : i < z;
            }
        }
    // Parts 0 and 1 have colours 0 and 1 when inactive, 2 and 3 when active. With 4 items, an
    // active part 1 is sent as 3/4. The part must be 0 or 1, or the two groups would overlap.
    const int colour = mShortcutPart + (active ? 2 : 0);
    mHost->SetParamValue(2, *led, ParamValue(static_cast<float>(colour) / static_cast<float>(ledItems)));
}

void OutputHWManager::RefreshScreenLEDs()
{
    if (!IsMarlixEssentialMk3())
        return;
    UpdatePartLEDState();
    for (int i = 0; i < 4; ++i)
        SetHardwareScreenButtonLEDState(i, mEssentialBrowser->Buttons()[static_cast<size_t>(i)].led);
}
} // namespace WrapperLib
