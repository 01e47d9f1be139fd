/*
 * Runs a tree of screen components whose drawing leaves as sysex bytes. Display calls DisplayImpl
 * at a limited rate, and bytes given to Send climb the parent chain to the browser at the root,
 * which writes them to a host parameter. Hardware events go the other way, from a component down
 * to its children, until one accepts them. The browser also keeps the state history behind
 * UndoState and announces presets through signals, while SysexShared maps names to components,
 * actions and text constants. A root browser has to be registered with the manager before a
 * SysexScreen is built.
 */
#include "wrapperlib/src/Midi/Controllers/SysexComponent.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "wrapperlib/src/Midi/Controllers/SysexTabGroup.h"
#include "wrapperlib/src/Midi/HardwareDisplayPayloads.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"

#include <algorithm>

namespace WrapperLib
{
namespace
{
// Counts the SysexSlotDepth objects alive on this thread. tCycleError holds the first overflow
// message until TakeCycleError collects it, so the cycle can still be reported if the exception is
// swallowed on the way up.
thread_local int tSlotDepth = 0;
thread_local std::string tCycleError;
} // namespace

// Scope guard against signal and slot connections that call each other in a circle. The throw
// comes before the increment, and an object whose constructor throws gets no destructor call, so
// the count stays balanced.
SysexSlotDepth::SysexSlotDepth(const std::string& name)
{
    if (tSlotDepth >= kMaxSysexSlotNesting)
    {
        const std::string text = "[SYXML] connection cycle at " + name;
        if (tCycleError.empty())
            tCycleError = text;
        THROW_CEXCEPTION(text);
    }
    ++tSlotDepth;
}

SysexSlotDepth::~SysexSlotDepth()
{
    --tSlotDepth;
}

bool SysexSlotDepth::TakeCycleError(std::string& text)
{
    if (tCycleError.empty())
        return false;
    text = std::move(tCycleError);
    // A moved-from string has unspecified contents, and emptiness is what marks "no error", so it
    // is emptied explicitly.
    tCycleError.clear();
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// SysexComponent
SysexComponent::SysexComponent(std::string name) : mName(std::move(name))
{
    RegisterSignal<void()>("Shown", &mShown);
    RegisterSignal<void()>("Hidden", &mHidden);
    RegisterSignal<void(int32_t)>("VisibilityChanged", &mVisibilityChanged);
    AddSlot<const std::string&>("SetText", [this](const std::string& text) { SetText(text); });
    AddSlot<const std::string&>("SetColor", [this](const std::string& text) { SetColor(text); });
    AddSlot<>("ResetColor", [this] { mHasColour = false; });
    AddSlot<int32_t>("ShowComponent", [this](int32_t value) { SetVisible(value != 0); });
    AddSlot<int32_t>("HideComponent", [this](int32_t value) { SetVisible(value == 0); });
}

SysexComponent::~SysexComponent()
{
    // Connections and timer go before the children, so no refresh fires while the subtree is being
    // taken apart.
    DisconnectAll();
    stopTimer(kRefreshTimer);
    DestroyChildren();
}

void SysexComponent::DestroyChildren()
{
    // Removes the newest child first, so a child is destroyed while the siblings added before it
    // still exist.
    while (!mChildren.empty())
        mChildren.pop_back();
}

void SysexComponent::SetText(const std::string& text)
{
    mText = text;
    Display(true);
}

void SysexComponent::SetColor(const std::string& text)
{
    if (text.empty())
    {
        mHasColour = false;
        return;
    }
    mColour = JuceVelmoraLib::AColour::ParseColourOrThrow(text).getARGB();
    mHasColour = true;
    Display(true);
}

void SysexComponent::SetVisible(bool visible)
{
    if (visible == mVisible)
        return;
    mVisible = visible;
    UpdateVisibility();
}

void SysexComponent::Send(const SysexBytes& bytes)
{
    // Each level hands the bytes to its parent until an override consumes them; in a tree without
    // such a root they are dropped.
    if (mParent != nullptr)
        mParent->Send(bytes);
}

// Sends at once when no refresh timer is running, then starts one; calls made while it runs are
// merged into a single later send. Three calls within one period give two sends: the first
// immediately, and one for the other two when the timer fires. A component that is not ready or
// not showing sends nothing itself but still passes the call to its children.
void SysexComponent::Display(bool withChildren)
{
    CLOG("controllers", LogLevel::Info, "Display component ", mName);
    const bool propagate = PropagatesDisplay();
    if (mReady && IsShowing())
    {
        if (isTimerRunning(kRefreshTimer))
            mRefreshPending = true;
        else if (mShowOnRequest && !mShowRequested)
            return;
        else
        {
            DisplayImpl();
            mRefreshPending = false;
            // An on-request component uses up its request with this send and starts no timer, so a
            // new request can be served straight away.
            if (mShowOnRequest)
                mShowRequested = false;
            else
            {
                CLOG("controllers", LogLevel::Debug, "startTimer(Refresh) in ", mName);
                startTimer(kRefreshTimer, kRefreshPeriodMs);
            }
        }
    }
    if (propagate && withChildren)
        for (size_t i = 0; i < mChildren.size(); ++i)
            mChildren[i]->Display(true);
}

void SysexComponent::timerCallback(int timerId)
{
    // Ends the quiet period begun by Display and sends the latest content if a call was held back
    // meanwhile. Derived classes with timers of their own have to forward other ids here.
    if (timerId != kRefreshTimer)
        return;
    try
    {
        if (mRefreshPending)
        {
            CLOG("controllers", LogLevel::Debug, mName, " DisplayImpl() in timerCallback()");
            DisplayImpl();
            mRefreshPending = false;
        }
    }
    catch (const std::exception& e)
    {
        CLOG("controllers", LogLevel::Error, mName, ": ", e.what());
    }
    // Runs after a failed send too, so the next Display is sent immediately instead of being held
    // back.
    stopTimer(kRefreshTimer);
}

bool SysexComponent::DispatchEvent(const HardwareEvent* event)
{
    // A hidden component blocks its whole subtree. Otherwise the component is asked before its
    // children, and the first to return true ends the search; one that is not ready is skipped,
    // though its children are still asked.
    if (!IsShowing())
        return false;
    if (mReady && HandleEvent(event))
        return true;
    for (size_t i = 0; i < mChildren.size(); ++i)
        if (mChildren[i]->DispatchEvent(event))
            return true;
    return false;
}

bool SysexComponent::IsShowing() const
{
    // Hiding one ancestor hides everything below it without touching the descendants' own mVisible
    // flags.
    for (const SysexComponent* c = this; c != nullptr; c = c->mParent)
        if (!c->mVisible)
            return false;
    return true;
}

void SysexComponent::UpdateVisibility()
{
    // Also stops the walk: children of a component that is not ready are not notified.
    if (!mReady)
        return;
    const bool showing = IsShowing();
    mVisibilityChanged(showing ? 1 : 0);
    if (showing)
        mShown();
    else
    {
        mHidden();
        // A refresh held back before hiding must not be sent afterwards, since timerCallback does
        // not check visibility.
        stopTimer(kRefreshTimer);
    }
    for (size_t i = 0; i < mChildren.size(); ++i)
        mChildren[i]->UpdateVisibility();
    // Redraws after becoming visible; when hidden, Display sends nothing because IsShowing is
    // false.
    Display(true);
}

SysexComponent* SysexComponent::AddChild(std::unique_ptr<SysexComponent> child)
{
    // The parent owns the child; the returned pointer is valid only as long as the child stays in
    // mChildren. Nothing is drawn or signalled here.
    child->mParent = this;
    mChildren.push_back(std::move(child));
    return mChildren.back().get();
}

// ---------------------------------------------------------------------------------------------------------
// SysexScreen
namespace
{
// Called inside the base initializer, so a missing manager or root throws before mBrowser
// dereferences the manager.
std::string RequireRoot(std::string name, OutputHWManager* manager)
{
    if (manager == nullptr || manager->GetRoot() == nullptr)
        THROW_CEXCEPTION("[SYXML] Controller browser not initialized ");
    return name;
}
} // namespace

SysexScreen::SysexScreen(std::string name, OutputHWManager* manager)
    : SysexComponent(RequireRoot(std::move(name), manager)), mBrowser(manager->GetRoot())
{
    AddSlot<>("DisplayScreen", [this] { Display(true); });
    AddSlot<>("UpdateScreenContent", [this] { UpdateScreenContent(false); });
    AddSlot<>("UpdateScreenContentAndDisplay", [this] { UpdateScreenContent(true); });
}

// ---------------------------------------------------------------------------------------------------------
// MidiControllerBrowser
MidiControllerBrowser::MidiControllerBrowser(std::string name, OutputHWManager* manager)
    : SysexComponent(std::move(name)), mOutputHWManager(manager)
{
    CLOG("controllers", LogLevel::Info, "[OutputHWManager] inBrowser ", static_cast<const void*>(this));
    if (mOutputHWManager != nullptr)
        mOutputHWManager->SetRoot(this);
    RegisterSignal<void(int32_t)>("StateChanged", &mStateChanged);
    RegisterSignal<void(int32_t)>("LikeChanged", &mLikeChanged);
    RegisterSignal<void(int32_t)>("ShowSlotControls", &mShowSlotControls);
    RegisterSignal<void(int32_t)>("ControlledSlotChanged", &mControlledSlotChanged);
    RegisterSignal<void(const std::string&)>("ControlledSlotColorChanged", &mControlledSlotColorChanged);
    RegisterSignal<void(int32_t)>("HotswappedSlotChanged", &mHotswappedSlotChanged);
    RegisterSignal<void(const std::string&)>("LoadedPresetName", &mLoadedPresetName);
    RegisterSignal<void(int32_t)>("IsCurrentPresetHighlighted", &mIsCurrentPresetHighlighted);
    RegisterSignal<void(int32_t)>("PresetMultiChanged", &mPresetMultiChanged);
    RegisterSignal<void(int32_t)>("LikedModeChanged", &mLikedModeChanged);
    RegisterSignal<void()>("RefreshFilters", &mRefreshFilters);
    RegisterSignal<void(const std::string&)>("SetTextForAddOrReplaceSlot", &mSetTextForAddOrReplaceSlot);
    RegisterSignal<void(const std::string&)>("SetTextAddPartButton", &mSetTextAddPartButton);

    OutputHWManager* m = mOutputHWManager;
    AddSlot<>("UndoState", [this] { UndoState(); });
    AddSlot<int32_t>("ChangeState", [this](int32_t state) { SetState(state, false); });
    AddSlot<>("SelectNextPreset", [m] { m->MoveBrowserSelection(1, true); });
    AddSlot<>("SelectPreviousPreset", [m] { m->MoveBrowserSelection(-1, true); });
    // The category numbers do not follow the order of these slots: types 0, genres 1, banks 2,
    // instruments 3.
    AddSlot<>("OpenTypesFilter", [m] { m->SetFilterCategory(0); });
    AddSlot<>("OpenInstrumentsFilter", [m] { m->SetFilterCategory(3); });
    AddSlot<>("OpenGenresFilter", [m] { m->SetFilterCategory(1); });
    AddSlot<>("OpenBanksFilter", [m] { m->SetFilterCategory(2); });
    AddSlot<int32_t>("SetLikedFilter", [this](int32_t value) { SetLikedFilter(value); });
    AddSlot<>("LikeHighlightedPreset", [this] { LikeHighlightedPreset(); });
    AddSlot<int32_t>("SetControlledSlot", [this, m](int32_t slot) {
        // The manager learns the new slot before the browser reacts to it.
        m->SetBrowserControlledSlot(slot);
        OnControlledSlotChanged(slot);
    });
    AddSlot<int32_t>("SetHotswappedSlot", [this](int32_t part) { AddOrReplacePart(part); });
    AddSlot<int32_t>("RemoveInstrumentFromSlot", [this](int32_t part) { RemovePart(part); });
    AddSlot<>("ValidateHighlightedPreset", [m] { m->ValidatePreset(0); });

    mHardwareMessageSignal.connect([this](const SysexBytes& bytes) { WriteHardwareDisplay(bytes); });
}

MidiControllerBrowser::~MidiControllerBrowser()
{
    // The screens listen to this browser's signals: they go first.
    DisconnectAll();
    stopTimer(kRefreshTimer);
    // The base destructor would do this too, but only after this class's signal members are gone.
    DestroyChildren();
    // If another browser has become the root in the meantime, its registration is left in place.
    if (mOutputHWManager != nullptr && mOutputHWManager->GetRoot() == this)
        mOutputHWManager->SetRoot(nullptr);
}

bool MidiControllerBrowser::HandleEvent(const HardwareEvent* event)
{
    // Other events return false, so DispatchEvent offers them to the children. A soft connect ends
    // here, and the children get a redraw instead of the event.
    if (event == nullptr || event->kind != HardwareEvent::kSoftConnect)
        return false;
    OnSelectionMoved(true);
    Display(true);
    return true;
}

void MidiControllerBrowser::Send(const SysexBytes& bytes)
{
    // End of the parent chain: the bytes go to the signal, and the constructor has connected
    // WriteHardwareDisplay to it.
    mHardwareMessageSignal(bytes);
}

void MidiControllerBrowser::WriteHardwareDisplay(const SysexBytes& bytes)
{
    IHardwareHost* host = mOutputHWManager != nullptr ? mOutputHWManager->GetHost() : nullptr;
    if (host == nullptr)
        return;
    const auto id = host->GetReservedInternalId(ReservedInternalIndex::HardwareDisplay);
    if (!id)
        return;
    size_t length = bytes.size();
    // The length of the parameter's default value serves as its capacity. With a 128-byte default,
    // a 200-byte message is cut to its first 128 bytes; without a data default the full length is
    // passed.
    if (const ParamDescriptor* descriptor = host->GetParamDescriptor(*id);
        descriptor != nullptr && descriptor->mDefaultValue.IsData())
        length = std::min<size_t>(length, descriptor->mDefaultValue.GetLength());
    host->SetParamValue(2, *id, ParamValue(bytes.data(), length));
}

void MidiControllerBrowser::AddOrReplacePart(int part)
{
    mOutputHWManager->SelectMappingPart(part);
}

void MidiControllerBrowser::RemovePart(int part)
{
    // The part should not be negative: the cast would turn -1 into 4294967295.
    mOutputHWManager->RemoveSlotOnCurrentPreset(static_cast<unsigned>(part));
}

void MidiControllerBrowser::ShowPreset(const JuceVelmoraLib::PresetDataId& id)
{
    // Announces a preset to the screens. The id may be a highlighted preset that is not loaded,
    // which is why the name sent by mLoadedPresetName is read from the host and not from the id.
    OutputHWManager& m = *mOutputHWManager;
    IHardwareHost* host = m.GetHost();
    mPresetChangedNotification();
    mLikeChanged(id.mFavorite ? 1 : 0);
    mIsCurrentPresetHighlighted(m.mBrowsing ? 1 : 0);
    const bool hasPresets = host != nullptr && host->HasPresetManager();
    mLoadedPresetName(hasPresets ? host->GetCurrentPreset().mId.mName : std::string());
    const bool multi = id.IsTwoPartMulti();
    mPresetMultiChanged(multi ? 1 : 0);
    UpdateAddPartButtonText();
    OnControlledSlotChanged(m.GetControlledPart());
    OnPresetChanged(id);
    // Slot controls need a two-part preset and no browsing in progress.
    mShowSlotControls(multi && !m.mBrowsing ? 1 : 0);
    // While OnStateChanged runs its leave and enter hooks, the signals still go out but the redraw
    // is left out.
    if (!mInStateChange)
        Display(true);
}

void MidiControllerBrowser::UpdateAddPartButtonText()
{
    IHardwareBrowser& browser = mOutputHWManager->RequireBrowser();
    if (!browser.IsMultiPartEnabled())
        return;
    IHardwareHost* host = mOutputHWManager->GetHost();
    const JuceVelmoraLib::PresetDataId current = host->GetCurrentPreset().mId;
    // Looks at the loaded preset, not the displayed one. Both conditions must hold: instrument id
    // 60 with a second part of 0 still gives "ADD P2".
    mSetTextAddPartButton(current.mInstrumentId == 60 && current.mInstrumentPart2 != 0 ? "PART 2" : "ADD P2");
}

void MidiControllerBrowser::OnStateChanged(State oldState, State newState, bool back)
{
    if (oldState == newState)
        return;
    // Records the way back. Moving 0 to 1 to 2 leaves 0, 1 in the history; undoing from 2 returns
    // to 1, then to 0. Entering state 0 empties the history, and an undo adds nothing, or it would
    // bounce between two states.
    if (!mUndoing)
    {
        if (newState == 0)
            mStateHistory.clear();
        else
            mStateHistory.push_back(oldState);
    }
    mInStateChange = true;
    try
    {
        OnLeaveState(oldState, newState, back);
        OnEnterState(newState);
    }
    catch (...)
    {
        // The flag has to drop on failure as well, or ShowPreset would stop redrawing for good.
        mInStateChange = false;
        throw;
    }
    mInStateChange = false;
    // Sent after the flag is cleared, so a ShowPreset call made by a listener redraws normally.
    mStateChanged(static_cast<int32_t>(newState));
}

bool MidiControllerBrowser::UndoState()
{
    OutputHWManager& m = *mOutputHWManager;
    // State 0 has nothing to go back to, so undo refreshes the display there and still reports
    // success. In other states an empty history returns false.
    if (GetState() == 0)
    {
        if (m.mBrowsing)
            m.RefreshPresetDisplay(false);
        else
            m.SendSoftConnect(false);
        return true;
    }
    if (mStateHistory.empty())
        return false;
    const State previous = mStateHistory.back();
    mStateHistory.pop_back();
    // Tells OnStateChanged to leave the history alone while SetState runs; it is reset on both the
    // normal and the throwing path.
    mUndoing = true;
    try
    {
        SetState(previous, true);
    }
    catch (...)
    {
        mUndoing = false;
        throw;
    }
    mUndoing = false;
    return true;
}

void MidiControllerBrowser::SetLikedFilter(int32_t value)
{
    IHardwareBrowser& browser = mOutputHWManager->RequireBrowser();
    if (!browser.HasView())
        return;
    // Zero and negative values both select the ordinary browse view.
    if (value > 0)
        browser.OpenLikedView();
    else
        browser.OpenBrowseView();
}

void MidiControllerBrowser::LikeHighlightedPreset()
{
    OutputHWManager& m = *mOutputHWManager;
    // While browsing, the host toggles the highlighted preset, and without a host nothing happens.
    // Otherwise the displayed preset's flag is inverted and applied to the current preset.
    if (m.mBrowsing)
    {
        if (m.GetHost() != nullptr)
            m.GetHost()->ToggleHighlightedPresetLike();
        return;
    }
    m.RequireBrowser().SetCurrentPresetFavorite(!m.GetDisplayedPreset().mId.mFavorite);
}

// ---------------------------------------------------------------------------------------------------------
// SysexShared
SysexShared::SysexShared(OutputHWManager* manager, IHardwareHost* controller, SysexComponent* top)
    : mOutputHWManager(manager), mController(controller), mTopComponent(top)
{
}

SysexShared::~SysexShared() = default;

DUI::Signals* SysexShared::GetSignalsOf(const std::string& name)
{
    // Components and actions share this table, so a connection can name either kind.
    const auto found = mSignals.find(name);
    if (found == mSignals.end())
        THROW_CEXCEPTION("[SYXML] '" + name + "' not found in components and actions.");
    return found->second;
}

DUI::Slots* SysexShared::GetSlotsOf(const std::string& name)
{
    const auto found = mSlots.find(name);
    if (found == mSlots.end())
        THROW_CEXCEPTION("[SYXML] '" + name + "' not found in components and actions.");
    return found->second;
}

std::string SysexShared::SubstituteConstants(const std::string& text) const
{
    // A text that is itself a constant's name is replaced in one step, and its value is returned
    // without further substitution.
    const auto whole = mStringConstants.find(text);
    if (whole != mStringConstants.end())
        return whole->second;
    std::string work = text;
    bool replaced = false;
    for (const auto& [name, value] : mStringConstants)
    {
        // An empty name matches at every position, so the loop below would keep inserting.
        if (name.empty())
            continue;
        size_t at = 0;
        while ((at = work.find(name, at)) != std::string::npos)
        {
            work.replace(at, name.size(), value);
            // Steps over the inserted value, so a constant whose value contains its own name is
            // not expanded again and again.
            at += value.size();
            replaced = true;
            if (work.size() > SysexBuildLimits::kMaxTextBytes)
                THROW_CEXCEPTION("[SYXML] substituted text longer than 65536 bytes");
        }
    }
    if (replaced)
    {
        // Lets a name be assembled from parts. With n = "1" and Pad1 = "20", the text "Padn"
        // becomes "Pad1" and then "20".
        const auto named = mStringConstants.find(work);
        if (named != mStringConstants.end())
            return named->second;
    }
    return work;
}

bool SysexShared::AddComponent(SysexComponent* component)
{
    // On a duplicate name the first registration stays and false is returned. Names should also
    // differ from those of actions, because a later entry replaces an earlier one in the shared
    // signal and slot tables.
    if (mComponents.count(component->mName) != 0)
        return false;
    mComponents[component->mName] = component;
    mSignals[component->mName] = component;
    mSlots[component->mName] = component;
    return true;
}

bool SysexShared::AddAction(ISysexAction* action)
{
    if (mActions.count(action->GetName()) != 0)
        return false;
    mActions[action->GetName()] = action;
    mSignals[action->GetName()] = action;
    mSlots[action->GetName()] = action;
    return true;
}

std::optional<ParamId> SysexShared::ResolveParam(const std::string& name) const
{
    // Without a controller no name resolves, and the result is empty rather than an exception.
    return mController != nullptr ? mController->FindInstrumentParam(0, name) : std::nullopt;
}
} // namespace WrapperLib
