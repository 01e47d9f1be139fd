/*
 * Drives the browser screens of a hardware keyboard as a state machine and keeps the keyboard's
 * global colour in step with it. Named slots, hardware events and preset or slot changes end in
 * SetState, in UpdateGlobalColor or in calls on the output manager. The leave and enter hooks do
 * the work of a transition: they open and close views, choose the controlled part, and save or
 * restore the preset. The colour is derived from mState and a few remembered colours, and goes out
 * through Emit only when it differs from the last one sent.
 */
#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3Browser.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Midi/Controllers/Marlix3/MX3Format.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"

#include <cstdio>

namespace WrapperLib
{
namespace
{
std::string LowerHex(uint32_t colour)
{
    // No padding and no prefix: 0x00FF00 gives "ff00". Sixteen characters hold the longest result,
    // eight digits and the terminator.
    char text[16];
    std::snprintf(text, sizeof(text), "%x", colour);
    return text;
}
} // namespace

MX3Browser::MX3Browser(std::string name, OutputHWManager* manager) : MidiControllerBrowser(std::move(name), manager)
{
    // The colour is remembered in every state, but UpdateGlobalColor uses it only in
    // kKeyboardSettings. Without a two-part multi the part number has no effect.
    AddSlot<int32_t>("SetKeyboardSettingsSlot", [this](int32_t part) {
        mKeyboardSettingsColour = DisplayedIsTwoPartMulti() ? (part != 0 ? kGreen : kOrange) : kBlue;
        UpdateGlobalColor();
    });
    AddSlot<int32_t>("SetEditPresetControl", [this](int32_t control) {
        mEditPresetColour = control == 0 ? kOrange : control == 1 ? kGreen : kBlue;
        UpdateGlobalColor();
    });
    // Only stores the category; OnEnterState hands it to the manager the next time filters are
    // entered. Values outside 0 to 5 keep the previous one.
    AddSlot<int32_t>("SetCurrentFilterCategory", [this](int32_t category) {
        if (category >= 0 && category <= 5)
            mFilterCategory = category;
        else
            CLOG("controllers ", LogLevel::Error, "[MX3Browser] Trying to set a filter category that does not exists. ",
                 category);
    });
    AddSlot<int32_t>("SplitShortcutPressed", [this](int32_t pressed) {
        if (IHardwareHost* host = mOutputHWManager->GetHost())
            host->SetSplitPointMode(pressed > 0);
    });
    AddSlot<int32_t, int32_t>("PartShortcutPressed", [this](int32_t part, int32_t pressed) {
        IHardwareHost* host = mOutputHWManager->GetHost();
        if (host == nullptr || !mOutputHWManager->IsMarlixMk3())
            return;
        if (const auto id = host->GetReservedInstrumentId(ReservedIndex::ControlPartShortcuts))
            host->SetParamValue(2, *id, ParamValue(pressed >= 1 ? 1.0f : 0.0f));
        // The shortcut fields are set before RefreshShortcutLEDs is called. A part other than 0 or
        // 1 keeps the previous shortcut part.
        mOutputHWManager->mShortcutsActive = pressed > 0;
        if (part == 0 || part == 1)
            mOutputHWManager->mShortcutPart = part;
        mOutputHWManager->RefreshShortcutLEDs();
    });
    AddSlot<>("EnterEditPresetState", [this] { SetState(kEditPreset, false); });
    AddSlot<>("EnterKeyboardSettingsState", [this] { SetState(kKeyboardSettings, false); });
}

bool MX3Browser::DisplayedIsTwoPartMulti() const
{
    return mOutputHWManager->GetDisplayedPreset().mId.IsTwoPartMulti();
}

void MX3Browser::Emit(const SysexBytes& bytes)
{
    mHardwareMessageSignal(bytes);
}

// Runs one transition at a time. A call made while another is running is queued and returns at
// once, so its caller must not expect the new state to be in place yet.
void MX3Browser::SetState(State state, bool back)
{
    if (state < 0 || state >= kNoState)
    {
        CLOG("controllers ", LogLevel::Error, "[MX3Browser] Trying to set a state that does not exists. ", state);
        return;
    }
    CLOG("controllers", LogLevel::Debug, "Set state ", state);
    if (mChanging)
    {
        // There is one place in the queue: a later request replaces an earlier one.
        mQueuedState = std::make_pair(state, back);
        return;
    }
    // The bound stops hooks that keep asking for each other's states; a request still pending when
    // it is reached is dropped.
    std::optional<std::pair<State, bool>> next = std::make_pair(state, back);
    // A change asked for by a hook runs once the hooks of the change before it have returned.
    for (int guard = 0; next && guard < kMaxSysexSlotNesting; ++guard)
    {
        const auto [target, targetBack] = *next;
        next.reset();
        // next is already empty here, so asking for the current state ends the loop without
        // running any hook.
        if (target == mState)
            continue;
        const State old = mState;
        // Set before the hooks run, so UpdateGlobalColor called from them already picks the colour
        // of the new state.
        mState = static_cast<int32_t>(target);
        mChanging = true;
        try
        {
            OnStateChanged(old, target, targetBack);
        }
        catch (...)
        {
            // Without this reset, every later SetState would only be queued and the browser would
            // stay in its state.
            mChanging = false;
            mQueuedState.reset();
            mEnteringState = kNoState;
            throw;
        }
        mChanging = false;
        next = mQueuedState;
        mQueuedState.reset();
    }
}

bool MX3Browser::AllowsPresetDisplay()
{
    // During a state change, presets may be shown only when the state being entered is
    // kBrowsingPresets. OnLeaveState sets mEnteringState and OnEnterState clears it as its last
    // step but the colour update.
    return !(mInStateChange && mEnteringState != kBrowsingPresets);
}

uint32_t MX3Browser::GetPartColour(int part)
{
    return part == 1 ? kOrange : part == 2 ? kGreen : kBlue;
}

void MX3Browser::AddOrReplacePart(int part)
{
    mOutputHWManager->SelectMappingPart(part);
    // Part 0 changes the mapping only and leaves the state alone.
    if (part > 0)
        SetState(kBrowsingPart, false);
}

// Undoes what the old state set up, depending on where the browser goes next and whether it goes
// back.
void MX3Browser::OnLeaveState(State oldState, State newState, bool back)
{
    mEnteringState = static_cast<int32_t>(newState);
    OutputHWManager& m = *mOutputHWManager;
    switch (oldState)
    {
    case kBrowsingFilters:
    {
        m.SetFilterBrowsing(false);
        if (m.RequireBrowser().GetBrowsedPart() != 0)
        {
            // Moving from filters to the part's preset list keeps the part under control; any
            // other target releases it. The kBrowsingPart case below does the same in the other
            // direction.
            if (newState == kBrowsingPart)
                break;
            m.ResetControlledPart();
        }
        // Going forward to the presets starts at the first one, while going back keeps the
        // selection.
        if (newState == kBrowsingPresets && !back)
            m.RequireBrowser().SelectFirstPreset();
        break;
    }
    case kBrowsingPart:
        if (newState == kBrowsingFilters)
            break;
        // Must come before ResetControlledPart, so that backing out of the removal can select this
        // part again.
        if (newState == kRemovingPart2)
            mSavedBrowsedPart = m.RequireBrowser().GetBrowsedPart();
        m.ResetControlledPart();
        // Backing out of part browsing reloads the preset saved on entry. The path is kept when
        // the removal screen follows, and cleared once used.
        if (back && !mSavedPresetPath.empty() && newState != kRemovingPart2)
        {
            m.RequireBrowser().LoadPresetFromPath(mSavedPresetPath);
            mSavedPresetPath.clear();
        }
        break;
    case kRemovingPart2:
        if (back)
        {
            m.SelectMappingPart(mSavedBrowsedPart);
            // Called during a transition, this is queued, so kBrowsingPart is entered after the
            // hooks of the current change have finished.
            if (mSavedBrowsedPart > 0)
                SetState(kBrowsingPart, false);
        }
        break;
    case kKeyboardSettings: m.RequireBrowser().SetKeyboardSettingsViewOpen(false); break;
    case kEditPreset: m.RequireBrowser().SetEditPresetViewOpen(false); break;
    default: break;
    }
    UpdateGlobalColor();
}

void MX3Browser::OnEnterState(State newState)
{
    OutputHWManager& m = *mOutputHWManager;
    IHardwareHost* host = m.GetHost();
    switch (newState)
    {
    case kBrowsingPresets:
    {
        // The modified flag is refreshed before ShowPreset is called.
        if (host != nullptr && host->HasPresetManager())
            m.mPresetModified = host->IsPresetModified();
        const JuceVelmoraLib::PresetData displayed = m.GetDisplayedPreset();
        m.ShowPreset(displayed, false, false);
        break;
    }
    case kBrowsingFilters:
        // The flag is raised only around these two calls, so the manager has it set while filter
        // browsing and the category are applied.
        m.mFilterModeChanged = true;
        m.SetFilterBrowsing(true);
        m.SetFilterCategory(mFilterCategory);
        m.mFilterModeChanged = false;
        break;
    case kBrowsingPart:
        // Keeps a copy of the preset as it was before part browsing, for OnLeaveState to restore.
        // Nothing is saved when no part is browsed.
        if (m.RequireBrowser().GetBrowsedPart() != 0 && host != nullptr && host->HasPresetManager())
            mSavedPresetPath = host->SaveCurrentPresetToTemp();
        break;
    case kKeyboardSettings: m.RequireBrowser().SetKeyboardSettingsViewOpen(true); break;
    case kEditPreset: m.RequireBrowser().SetEditPresetViewOpen(true); break;
    default: break;
    }
    mEnteringState = kNoState;
    UpdateGlobalColor();
}

void MX3Browser::UpdateGlobalColor()
{
    uint32_t colour = mControlledSlotColour;
    if (mState == kBrowsingFilters)
    {
        const int part = mOutputHWManager->RequireBrowser().GetBrowsedPart();
        colour = part == 1 ? kOrange : part == 2 ? kGreen : kBlue;
    }
    else if (mState == kKeyboardSettings)
        colour = mKeyboardSettingsColour;
    else if (mState == kEditPreset)
        colour = mEditPresetColour;
    // Repeated calls are cheap: the hooks call this freely, and an unchanged colour sends no
    // message.
    if (colour == mSentGlobalColour)
        return;
    mSentGlobalColour = colour;
    char text[8];
    std::snprintf(text, sizeof(text), "%06X", colour & 0xFFFFFF);
    CLOG("controllers", LogLevel::Debug, "Set global color: ", text);
    Emit(MX3Format::Message(MX3Format::MessageType::GlobalColour).Set(0, MX3Format::Colour {colour}).Serialize());
}

// Derives two colours that can differ. The global one follows the browsed part first, then
// browsing, then the slot; the one signalled at the end depends only on the slot and the preset.
// With part 1 browsed and slot 0, the global colour is kOrange and the signalled one kBlue.
void MX3Browser::OnControlledSlotChanged(int slot)
{
    OutputHWManager& m = *mOutputHWManager;
    const bool multi = DisplayedIsTwoPartMulti();
    const bool browsing = m.mBrowsing;
    const int browsed = m.RequireBrowser().GetBrowsedPart();
    int reported = slot;
    bool known = true;
    uint32_t colour = mControlledSlotColour;
    if (browsed == 1)
        colour = kOrange;
    else if (browsed == 2)
        colour = kGreen;
    else if (browsing)
    {
        // While browsing without a part, listeners are told slot 0 whatever slot was passed.
        colour = kWhite;
        reported = 0;
    }
    else if (!multi || slot == 0)
        colour = kBlue;
    else if (slot == 1)
        colour = kOrange;
    else if (slot == 2)
        colour = kGreen;
    else
    {
        known = false;
        CLOG("controllers ", LogLevel::Error, "[MX3Browser] Slot does not exist ", slot);
    }
    if (known)
        mControlledSlotColour = colour;
    UpdateGlobalColor();
    mControlledSlotChanged(reported);
    const uint32_t slotColour = multi && slot != 0 ? (slot == 1 ? kOrange : kGreen) : kBlue;
    mControlledSlotColorChanged(LowerHex(slotColour));
}

void MX3Browser::OnPresetChanged(const JuceVelmoraLib::PresetDataId& /*id*/)
{
    // The displayed preset decides, not the id passed in. kOrange matches part 0 in
    // SetKeyboardSettingsSlot.
    mKeyboardSettingsColour = DisplayedIsTwoPartMulti() ? kOrange : kBlue;
    UpdateGlobalColor();
}

void MX3Browser::OnSelectionMoved(bool flag)
{
    if (!flag && !mInStateChange)
        return;
    // Sends value 0 in messages 1 to 8, one for each button index 0 to 7.
    for (uint16_t button = 0; button < 8; ++button)
        Emit(MX3Format::Message(static_cast<uint16_t>(button + 1)).Set(0, static_cast<uint8_t>(0)).Serialize());
}

bool MX3Browser::HandleEvent(const HardwareEvent* event)
{
    if (event == nullptr)
        return false;
    if (mState == kRemovingPart2)
    {
        if (event->kind == HardwareEvent::kEncoderPress)
        {
            // The removal happens on release. The press is consumed too, as are encoder turns
            // below, so neither is reported as unhandled while the question is open.
            if (!event->encoderPressed)
            {
                mOutputHWManager->RemoveSlotOnCurrentPreset(2);
                SetState(kBrowsingPresets, false);
            }
            return true;
        }
        if (event->kind == HardwareEvent::kEncoderTurn)
            return true;
    }
    if (event->kind == HardwareEvent::kSoftConnect)
    {
        OnSelectionMoved(true);
        Display(true);
        return true;
    }
    return false;
}
} // namespace WrapperLib
