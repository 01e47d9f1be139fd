// The essential keyboard's browsing state machine.
#include "wrapperlib/src/Midi/MXE3Browser.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Midi/IHardwareHost.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"

namespace WrapperLib
{
namespace
{
// Button type codes the keyboard draws pictograms for.
constexpr uint16_t kTypeNone = 0;
constexpr uint16_t kTypeBack = 2;
constexpr uint16_t kTypeEmptyPart = 10;
constexpr uint16_t kTypeLiked = 28;
constexpr uint16_t kTypeNotLiked = 29;
constexpr uint16_t kTypePart = 39;
constexpr uint16_t kTypeControlledPart = 42;
constexpr uint16_t kTypeNext = 57;
constexpr uint16_t kTypePrevious = 58;
constexpr uint16_t kTypeStepDown = 59;
constexpr uint16_t kTypeStepUp = 60;
constexpr uint16_t kTypeConfirm = 61;

using State = MXE3Browser::State;

// The layout shared by the preset screens; refresh sends the LEDs of buttons 0 and 1 only when they change.
void ShowPresetButtons(MXE3Browser& browser, bool refresh)
{
    OutputHWManager& manager = browser.Manager();
    IHardwareBrowser& presets = manager.RequireBrowser();
    const bool playlist = presets.IsPlaylistMode();
    const int browsed = presets.GetBrowsedPart();
    const int controlled = manager.GetControlledPart();
    const bool onlyIfChanged = refresh;

    // The meaning of button 1 is chosen by priority: a part being browsed, then a controlled part
    // of a two-part preset, then playlist mode, and only then the like state of the highlighted
    // preset.
    if (browsed != 0)
    {
        // The confirm pictogram needs an instrument in both parts, where an id of 0 counts as
        // none. Without a host the empty-part pictogram is shown.
        bool bothParts = false;
        if (IHardwareHost* host = browser.Host())
        {
            const auto preset = host->GetCurrentPreset();
            bothParts = preset.mId.mInstrumentPart1 != 0 && preset.mId.mInstrumentPart2 != 0;
        }
        if (bothParts)
            browser.SetButton(1, onlyIfChanged, "P" + std::to_string(browsed), kTypeConfirm, 0, 1);
        else
            browser.SetButton(1, onlyIfChanged, "", kTypeEmptyPart, 0, 1);
    }
    else if (manager.IsCurrentPresetTwoPartMulti() && (controlled == 1 || controlled == 2))
        browser.SetButton(1, onlyIfChanged, "P" + std::to_string(controlled), kTypeControlledPart, 0, 1);
    else if (playlist)
        browser.SetButton(1, onlyIfChanged, "", kTypeNone, 0, 0);
    else
    {
        // Zero steps and a zero value query the highlighted preset without moving it. The LED is 2
        // for a liked preset and 1 otherwise.
        const bool liked = presets.BrowsePreset(0, 0.0f).mId.mFavorite;
        browser.SetButton(1, onlyIfChanged, "", liked ? kTypeLiked : kTypeNotLiked, 0, liked ? 2 : 1);
    }
    if (playlist)
        browser.SetButton(0, onlyIfChanged, "", kTypeNone, 0, 0);
    else
        browser.SetButton(0, onlyIfChanged, "Types", kTypeNone, 0, 1);
    // The two step buttons ignore refresh and are sent on each call.
    browser.SetButton(2, false, "", kTypePrevious, 0, 1);
    browser.SetButton(3, false, "", kTypeNext, 0, 1);
}

// Previous and next preset, with the delayed load.
bool StepPreset(MXE3Browser& browser, int index)
{
    if (index == 2)
        browser.Manager().MoveBrowserSelection(-1, true);
    else if (index == 3)
        browser.Manager().MoveBrowserSelection(1, true);
    // Other indexes answer false, so the press counts as not handled.
    return index == 2 || index == 3;
}

// Common base of the screens that browse presets: derived states supply the id and the button
// actions, while the layout comes from ShowPresetButtons. Show sends all four buttons, and Refresh
// leaves out unchanged LEDs of buttons 0 and 1.
class PresetScreenState : public State
{
public:
    using State::State;
    void Show() override { ShowPresetButtons(mBrowser, false); }
    void Refresh() override { ShowPresetButtons(mBrowser, true); }
};

class BrowsingPresetsState : public PresetScreenState
{
public:
    using PresetScreenState::PresetScreenState;
    int GetId() const override { return MXE3Browser::kBrowsingPresets; }
    void OnEnter(State* previous) override
    {
        // When coming back from adding or replacing a part, the display is left as it is; from any
        // other state the highlighted preset is shown.
        if (previous == nullptr || previous->GetId() != MXE3Browser::kAddingOrReplacingPart)
            mBrowser.Manager().ShowHighlightedPreset();
    }
    bool OnButton(int index, bool pressed) override
    {
        if (!pressed)
            return false;
        if (index == 0)
            return mBrowser.EnterBrowsingFilters();
        if (index == 1)
        {
            if (IHardwareHost* host = mBrowser.Host())
                host->ToggleHighlightedPresetLike();
            // The press is consumed even when there is no host to act on it.
            return true;
        }
        return StepPreset(mBrowser, index);
    }
};

// Filter selection. Entering and leaving must stay paired, because they switch the manager's
// filter browsing on and off; leaving by other ways than Back also validates the filter.
class BrowsingFiltersState : public State
{
public:
    using State::State;
    int GetId() const override { return MXE3Browser::kBrowsingFilters; }
    void OnEnter(State*) override { mBrowser.Manager().SetFilterBrowsing(true); }
    void OnLeave(State*) override
    {
        // Passes the same 0 as an encoder release. This must precede the switch-off below, so that
        // validation still happens in filter browsing.
        if (!mLeavingByBack)
            mBrowser.Manager().ValidateFilter(0);
        mBrowser.Manager().SetFilterBrowsing(false);
    }
    bool OnEncoderTurn(int steps, float value) override
    {
        mBrowser.Manager().BrowseFilter(steps, value, 0);
        return true;
    }
    bool OnEncoderClick(bool pressed) override
    {
        mBrowser.Manager().ValidateFilter(pressed ? 1 : 0);
        return true;
    }
    bool OnButton(int index, bool pressed) override
    {
        if (!pressed)
            return false;
        OutputHWManager& manager = mBrowser.Manager();
        switch (index)
        {
        case 0:
            // Set before BrowseBack, so that if the call changes the state, OnLeave already finds
            // the flag and skips validation.
            mLeavingByBack = true;
            manager.BrowseBack();
            return true;
        case 1:
            // Cleared explicitly, because a Back press that did not leave this screen has left the
            // flag set.
            mLeavingByBack = false;
            // Confirming returns to the task the filters were opened for: choosing a part's sound
            // while a part is browsed, otherwise plain preset browsing.
            if (manager.RequireBrowser().GetBrowsedPart() != 0)
                return mBrowser.EnterAddingOrReplacingPart();
            return mBrowser.EnterBrowsingPresets();
        case 2:
        case 3:
            // The buttons move the entry by one through the browser and show the line it answers,
            // whereas the encoder goes through BrowseFilter.
            manager.ShowBrowserItem(manager.RequireBrowser().GetFilterLine(index == 2 ? -1 : 1, 0.0f, true));
            return true;
        default: return false;
        }
    }
    void Show() override
    {
        mBrowser.SetButton(0, false, "", kTypeBack, 0, 1);
        mBrowser.SetButton(1, false, "", kTypeConfirm, 0, 1);
        mBrowser.SetButton(2, false, "", kTypeStepDown, 0, 1);
        mBrowser.SetButton(3, false, "", kTypeStepUp, 0, 1);
    }

private:
    bool mLeavingByBack = false;
};

// Behaves like preset browsing, except that button 1 opens part replacement instead of toggling
// the like.
class ControllingPartState : public PresetScreenState
{
public:
    using PresetScreenState::PresetScreenState;
    int GetId() const override { return MXE3Browser::kControllingPart; }
    bool OnButton(int index, bool pressed) override
    {
        if (!pressed)
            return false;
        if (index == 0)
            return mBrowser.EnterBrowsingFilters();
        if (index == 1)
            return mBrowser.EnterAddingOrReplacingPart();
        return StepPreset(mBrowser, index);
    }
};

class AddingOrReplacingPartState : public PresetScreenState
{
public:
    using PresetScreenState::PresetScreenState;
    int GetId() const override { return MXE3Browser::kAddingOrReplacingPart; }
    bool IsEditingParts() const override { return true; }
    void OnEnter(State*) override
    {
        OutputHWManager& manager = mBrowser.Manager();
        // A part already being browsed is kept, for example after a detour through the filters;
        // otherwise the controlled part becomes the one to replace.
        if (manager.RequireBrowser().GetBrowsedPart() == 0)
            manager.SelectMappingPart(manager.GetControlledPart());
        // Updated before ShowPreset, so that the manager holds the current modified state while
        // the preset is shown.
        if (IHardwareHost* host = mBrowser.Host())
            manager.mPresetModified = host->IsPresetModified();
        manager.ShowPreset(manager.GetDisplayedPreset(), false, false);
    }
    void OnLeave(State* next) override
    {
        // The filter screen leads back here while a part is browsed, so the controlled part
        // survives that detour and is reset on all other exits.
        if (next == nullptr || next->GetId() != MXE3Browser::kBrowsingFilters)
            mBrowser.Manager().ResetControlledPart();
    }
    bool OnButton(int index, bool pressed) override
    {
        if (!pressed)
            return false;
        if (index == 0)
            return mBrowser.EnterBrowsingFilters();
        if (index == 1)
            return mBrowser.EnterBrowsingPresets();
        return StepPreset(mBrowser, index);
    }
};

// The encoder has two roles here, switched by a click: it either picks one of four boundaries or
// changes the setting through the host. The mode and the boundary live in the manager, so they
// outlast this state object.
class EditingPartsState : public State
{
public:
    using State::State;
    int GetId() const override { return MXE3Browser::kEditingParts; }
    bool IsEditingParts() const override { return true; }
    void OnEnter(State*) override { mBrowser.Manager().RefreshPartRanges(); }
    bool OnEncoderTurn(int steps, float) override
    {
        OutputHWManager& manager = mBrowser.Manager();
        if (manager.mRangeEditMode)
        {
            if (IHardwareHost* host = mBrowser.Host())
                host->StepKeyboardSetting(steps);
        }
        else
        {
            // Wraps into 0..3 in both directions. From 0 with -1 step, the first remainder is -1,
            // adding 4 gives 3, and the last remainder keeps 3.
            manager.mEditedBoundary = ((manager.mEditedBoundary + steps) % 4 + 4) % 4;
        }
        manager.RefreshPartRanges();
        return true;
    }
    bool OnEncoderClick(bool pressed) override
    {
        // Only the press toggles. The release is consumed without effect, so that one click does
        // not toggle twice.
        if (pressed)
        {
            OutputHWManager& manager = mBrowser.Manager();
            manager.mRangeEditMode = !manager.mRangeEditMode;
            manager.RefreshPartRanges();
        }
        return true;
    }
    bool OnButton(int index, bool pressed) override
    {
        if (!pressed)
            return false;
        switch (index)
        {
        case 0: return mBrowser.EnterBrowsingPresets();
        case 1: return mBrowser.EnterEditingPart(1);
        case 2: return mBrowser.EnterEditingPart(2);
        // Opens the confirmation prompt; nothing is removed yet.
        case 3: return mBrowser.EnterRemovePart2();
        default: return false;
        }
    }
    void Show() override
    {
        mBrowser.SetButton(0, false, "", kTypeBack, 0, 1);
        mBrowser.SetButton(1, false, "P1", kTypePart, 0, 1);
        mBrowser.SetButton(2, false, "P2", kTypePart, 0, 1);
        mBrowser.SetButton(3, false, "P2", kTypeEmptyPart, 0, 1);
    }
};

// Edits one part, either its octave (mode 0) or its MIDI channel (mode 1). The part must be 1 or
// 2, which EnterEditingPart ensures; GetId would report any other number as part 2.
class EditingPartState : public State
{
public:
    EditingPartState(MXE3Browser& browser, int part) : State(browser), mPart(part) {}
    int GetId() const override { return mPart == 1 ? MXE3Browser::kEditingPart1 : MXE3Browser::kEditingPart2; }
    bool IsEditingParts() const override { return true; }
    void OnEnter(State*) override
    {
        // ShowModeButtons reads the mode from the browser, not from mMode, so the two must be set
        // together. OnEnter runs before Show, so the first drawing already sees the right mode.
        mBrowser.SetEditMode(mMode);
        ShowMode();
    }
    void OnLeave(State*) override { mBrowser.Manager().RequireBrowser().SetControlledSlot(0); }
    bool OnEncoderTurn(int steps, float) override
    {
        IHardwareHost* host = mBrowser.Host();
        if (mMode == 0)
        {
            // The false selects octave steps instead of transposition.
            if (host != nullptr)
                host->SetPartTransposeOrOctave(mPart, steps, false);
            mBrowser.Manager().ShowPartOctave(mPart);
        }
        else if (host != nullptr)
        {
            host->StepPartMidiChannel(mPart, steps);
        }
        return true;
    }
    bool OnButton(int index, bool pressed) override
    {
        if (!pressed)
            return false;
        switch (index)
        {
        case 0: return mBrowser.EnterEditingParts();
        // The part is selected before the change, because the next state's OnEnter falls back to
        // the controlled part when none is browsed.
        case 1: mBrowser.Manager().SelectMappingPart(mPart); return mBrowser.EnterAddingOrReplacingPart();
        case 2:
        case 3:
        {
            const int mode = index == 2 ? 0 : 1;
            // Pressing the button of the active mode is consumed without redrawing.
            if (mMode != mode)
            {
                mMode = mode;
                mBrowser.SetEditMode(mode);
                ShowMode();
                // Going from octave to channel changes LED 2 from 2 to 1 and LED 3 from 1 to 2, so
                // both are sent.
                Refresh();
            }
            return true;
        }
        default: return false;
        }
    }
    void Show() override
    {
        mBrowser.SetButton(0, false, "", kTypeBack, 0, 1);
        mBrowser.SetButton(1, false, "P" + std::to_string(mPart), kTypeControlledPart, 0, 1);
        ShowModeButtons(false);
    }
    void Refresh() override { ShowModeButtons(true); }

private:
    void ShowMode()
    {
        if (mMode == 0)
            mBrowser.Manager().ShowPartOctave(mPart);
        else
            mBrowser.Manager().ShowPartMidiChannel(mPart);
    }
    void ShowModeButtons(bool onlyIfChanged)
    {
        // The active mode's button gets 2 and the other 1, used both as value and as LED state.
        const int32_t octave = mBrowser.GetEditMode() == 0 ? 2 : 1;
        const int32_t channel = mBrowser.GetEditMode() == 1 ? 2 : 1;
        mBrowser.SetButton(2, onlyIfChanged, "Oct", kTypeNone, octave, octave);
        mBrowser.SetButton(3, onlyIfChanged, "Chan", kTypeNone, channel, channel);
    }

    int mPart;
    int mMode = 0;
};

// Yes or no prompt before the second part is removed. Encoder turns and clicks are swallowed, so
// they have no effect while the question is open.
class RemovePart2State : public State
{
public:
    using State::State;
    int GetId() const override { return MXE3Browser::kRemovePart2; }
    void OnEnter(State*) override { mBrowser.Manager().ShowRemovePart2Prompt(); }
    bool OnEncoderTurn(int, float) override { return true; }
    bool OnEncoderClick(bool) override { return true; }
    bool OnButton(int index, bool pressed) override
    {
        if (!pressed)
            return false;
        if (index == 0)
            return mBrowser.EnterEditingParts();
        if (index == 1)
        {
            // Removal comes first, so that the preset screen entered next shows its preset after
            // the part is gone.
            mBrowser.Manager().RemoveSlotOnCurrentPreset(2);
            return mBrowser.EnterBrowsingPresets();
        }
        return false;
    }
    void Show() override
    {
        mBrowser.SetButton(0, false, "No", kTypeNone, 0, 1);
        mBrowser.SetButton(1, false, "Yes", kTypeNone, 0, 1);
        mBrowser.SetButton(2, false, "", kTypeNone, 0, 0);
        mBrowser.SetButton(3, false, "", kTypeNone, 0, 0);
    }
};
} // namespace

// The initial state is installed directly, without OnEnter or Show. It also keeps mCurrent
// non-null, which EnterIfNew relies on.
MXE3Browser::MXE3Browser(OutputHWManager& manager, IHardwareHost* host)
    : mManager(manager), mHost(host), mCurrent(std::make_unique<BrowsingPresetsState>(*this))
{
}

MXE3Browser::~MXE3Browser() = default;

// Answers false when that state is already current. While the browser is not enabled the check is
// skipped, so even the same id goes through ChangeState, which enables it. The caller has built
// the new state before this check and it may be discarded, so state constructors must have no
// outside effects.
bool MXE3Browser::EnterIfNew(int id, std::unique_ptr<State> state)
{
    if (mEnabled && mCurrent->GetId() == id)
        return false;
    return ChangeState(std::move(state));
}

bool MXE3Browser::EnterBrowsingPresets()
{
    return EnterIfNew(kBrowsingPresets, std::make_unique<BrowsingPresetsState>(*this));
}

bool MXE3Browser::EnterBrowsingFilters()
{
    return EnterIfNew(kBrowsingFilters, std::make_unique<BrowsingFiltersState>(*this));
}

bool MXE3Browser::EnterControllingPart()
{
    return EnterIfNew(kControllingPart, std::make_unique<ControllingPartState>(*this));
}

bool MXE3Browser::EnterAddingOrReplacingPart()
{
    return EnterIfNew(kAddingOrReplacingPart, std::make_unique<AddingOrReplacingPartState>(*this));
}

bool MXE3Browser::EnterEditingParts()
{
    return EnterIfNew(kEditingParts, std::make_unique<EditingPartsState>(*this));
}

bool MXE3Browser::EnterEditingPart(int part)
{
    if (part != 1 && part != 2)
        return false;
    return EnterIfNew(part == 1 ? kEditingPart1 : kEditingPart2, std::make_unique<EditingPartState>(*this, part));
}

bool MXE3Browser::EnterRemovePart2()
{
    return EnterIfNew(kRemovePart2, std::make_unique<RemovePart2State>(*this));
}

// Swaps the state, then runs OnLeave, OnEnter and Show in that order. Hooks may change the state
// again from inside, so ownership moves before any hook runs and replaced states are destroyed
// only when the outermost change ends. A handler that causes one change stays alive as mPrevious;
// after a second one it may be gone, so it must not touch its members then.
bool MXE3Browser::ChangeState(std::unique_ptr<State> state)
{
    State* next = state.get();
    State* previous = nullptr;
    ++mChangeDepth;
    if (mEnabled)
    {
        // The state dropped here may still be running a hook further up the stack. If A's OnLeave
        // towards B changes to C, A moves to this list, B becomes the previous state and C the
        // current one.
        if (mPrevious)
            mRetired.push_back(std::move(mPrevious));
        mPrevious = std::move(mCurrent);
        previous = mPrevious.get();
    }
    else if (mCurrent)
    {
        // While not enabled, the old state gets no OnLeave and is not kept as the previous state,
        // and the new one is shown without OnEnter.
        mRetired.push_back(std::move(mCurrent));
    }
    mCurrent = std::move(state);
    try
    {
        // A change made by a hook wins: the state it replaced is neither entered nor shown.
        if (mEnabled && previous != nullptr)
            previous->OnLeave(next);
        if (mEnabled && mCurrent.get() == next)
            next->OnEnter(previous);
        // The pointer comparison is reliable because a replaced state is still owned by mPrevious
        // or mRetired, so its address cannot be reused by a newer one.
        if (mCurrent.get() == next)
            next->Show();
    }
    catch (...)
    {
        // After a throwing hook the state installed last stays current and the browser counts as
        // enabled. The depth must be restored here too, or replaced states would never be released
        // again.
        mEnabled = true;
        if (--mChangeDepth == 0)
            mRetired.clear();
        throw;
    }
    // Set only after Show, so the buttons of a change made while not enabled are recorded by
    // SetButton but not sent.
    mEnabled = true;
    if (--mChangeDepth == 0)
        mRetired.clear();
    return true;
}

// Records a button and sends its LED state when needed. An index outside 0..3 is ignored silently,
// and an LED state outside 0..3 is logged; both leave the record untouched.
void MXE3Browser::SetButton(int index, bool onlyIfChanged, const std::string& text, uint16_t type, int32_t value,
                            int32_t led)
{
    if (index < 0 || index > 3)
        return;
    if (led < 0 || led >= 4)
    {
        CLOG("midi", LogLevel::Error, "LED state ", led, " does not exist.");
        return;
    }
    Button& button = mButtons[static_cast<size_t>(index)];
    button.text = text;
    button.type = type;
    button.value = value;
    // Only the LED state decides whether something changed; a new text, type or value alone does
    // not cause a send when onlyIfChanged is set. The stored LED is updated afterwards, since this
    // comparison needs the old one.
    if (mEnabled && (!onlyIfChanged || button.led != led))
        mManager.SetHardwareScreenButtonLEDState(index, led);
    button.led = led;
}
} // namespace WrapperLib
