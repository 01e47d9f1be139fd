/*
 * Routes mouse events on watched components to a display: a floating bubble or a message bar. The
 * managers look the target up again on each event, record the component in mCurrent and either run
 * their timer handler at once or show the parameter directly. For a bar, the parameter manager
 * composes a text line from the view's infos, and may fill the bar's popup as well. The bubble
 * runs on its own poll timer: ShowAt and HideAfter just set mExpiryTime, and timerCallback
 * compares it with the clock and starts the fade.
 */
#include "jucevelmoralib/src/widgets/Tooltip.h"

#include "jucevelmoralib/src/widgets/MessageManager.h"
#include "jucevelmoralib/src/widgets/combos/Combobox.h"

#include <cmath>

namespace JuceVelmoraLib
{
using DeclarativeUI::IViewControlled;
using DeclarativeUI::ParamDisplayInfo;
using DeclarativeUI::SmartComponent;

// A null target, or one that is not a bar, gives null, so callers can pass GetTarget() unchecked
// and test the result.
MessageManager* EffectiveBarOf(juce::Component* target)
{
    auto* bar = dynamic_cast<MessageManager*>(target);
    return bar != nullptr ? &bar->GetEffective() : nullptr;
}

namespace
{
// Aims the bar's bubble at the component and restarts the bubble's delay, or disarms it.
void ArmPopup(MessageManager& bar, SmartComponent* component, bool arm)
{
    // The flag is set in both cases; with arm false the component is not touched.
    bar.mShowThisTooltip = arm;
    if (!arm)
        return;
    bar.AttachPopupToComponent(*component);
    TooltipComponent& popup = bar.GetPopup();
    popup.stopTimer();
    // A delay of 0 or less becomes 1 ms, so the popup still opens by way of its timer.
    popup.startTimer(juce::jmax(1, component->mTooltipDelayMs));
}

void StopPopupTimer(MessageManager& bar)
{
    bar.GetPopup().stopTimer();
}

// Null when the component is null, has no container, or its container is not a SmartComponent.
SmartComponent* ContainerOf(const SmartComponent* component)
{
    return component != nullptr ? dynamic_cast<SmartComponent*>(component->mTooltipContainer) : nullptr;
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string joined;
    for (const auto& part : parts)
    {
        // The separator depends on what is joined so far, not on the position: {"", "A"} gives
        // "A", while {"A", "", "B"} gives "A, , B".
        if (!joined.empty())
            joined += ", ";
        joined += part;
    }
    return joined;
}

// A click on a combo box takes its tooltip away so that its menu is not covered.
template <class Manager>
bool HideForCombobox(Manager& manager, SmartComponent* component)
{
    // The result tells a click handler to stop, before it would record the component and show its
    // tooltip again.
    if (dynamic_cast<Combobox*>(component) == nullptr)
        return false;
    manager.HideTooltip(Manager::kHideDelayMs);
    // HideTarget merely schedules a bubble's fade, so the target is made invisible here at once.
    if (juce::Component* target = manager.GetTarget())
    {
        target->setVisible(false);
        target->repaint();
    }
    return true;
}
} // namespace

// ---- Bubble ----

Tooltip::Tooltip() : mClock([] { return juce::Time::getMillisecondCounter(); })
{
    setAlwaysOnTop(true);
    setComponentEffect(nullptr);
}

Tooltip::~Tooltip()
{
    // Stops the poll while mClock, which timerCallback calls, still exists.
    stopTimer();
}

// Cancels a pending hide, so an earlier HideAfter cannot fade the new text. The layout has to be
// built before setPosition, because BubbleComponent asks getContentSize for the size and that
// reads mLayout. With a null component the bubble keeps its place.
void Tooltip::ShowAt(juce::Component* component, const std::string& text)
{
    mText = text;
    mExpiryTime = 0;
    juce::AttributedString attributed;
    attributed.setJustification(juce::Justification::topLeft);
    attributed.append(juce::String::fromUTF8(text.c_str()), juce::Font(kFontHeight));
    mLayout.createLayoutWithBalancedLineLengths(attributed, kMaxWidth, 10000000.0f);
    if (component != nullptr)
        setPosition(component);
    toFront(false);
    // The window ignores key presses and toFront is called without taking focus, so showing a
    // tooltip does not interrupt typing.
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    setVisible(true);
    setAlpha(1.0f);
    repaint();
}

void Tooltip::HideAfter(int milliseconds)
{
    // An mExpiryTime of 0 means that nothing is pending. The sum may wrap past the counter's end,
    // which timerCallback allows for.
    mExpiryTime = milliseconds > 0 ? mClock() + static_cast<std::uint32_t>(milliseconds) : 0;
    if (!isTimerRunning())
        startTimer(kExpiryPollMs);
}

void Tooltip::getContentSize(int& width, int& height)
{
    // The fraction is cut after the padding is added: a text 100.5 wide gives 116.
    width = static_cast<int>(mLayout.getWidth() + static_cast<float>(kPadding));
    height = static_cast<int>(mLayout.getHeight() + static_cast<float>(kPadding));
}

void Tooltip::paintContent(juce::Graphics& g, int width, int height)
{
    g.setColour(getLookAndFeel().findColour(juce::TooltipWindow::textColourId));
    mLayout.draw(g, juce::Rectangle<int>(0, 0, width, height).toFloat());
}

void Tooltip::mouseDown(const juce::MouseEvent&)
{
    mExpiryTime = 0;
    if (!isTimerRunning())
        startTimer(kExpiryPollMs);
}

// Fades at the first poll after the expiry time, so up to about kExpiryPollMs late. With expiry
// 1500, a clock of 1490 gives -10 and waits, and 1501 gives 1 and fades. Across the wrap, expiry
// 16 and clock 4294967288 give -24 and wait too, where a plain comparison would fade at once.
void Tooltip::timerCallback()
{
    // The counter wraps: a difference that reads as negative has not yet come.
    if (mExpiryTime == 0 || static_cast<std::int32_t>(mClock() - mExpiryTime) <= 0)
        return;
    stopTimer();
    mExpiryTime = 0;
    juce::Desktop::getInstance().getAnimator().fadeOut(this, kFadeMs);
}

// ---- Text tooltips ----

TextTooltipManager::~TextTooltipManager()
{
    // Called here and not left to the base destructor, where the HideTarget override can no longer
    // be reached.
    HideTooltip(kHideDelayMs);
}

// The delay matters to a bubble; a bar is cleared at once.
void TextTooltipManager::HideTarget(int delayMs)
{
    juce::Component* target = GetTarget();
    if (MessageManager* bar = EffectiveBarOf(target))
        bar->ClearMessage();
    else if (auto* bubble = dynamic_cast<Tooltip*>(target))
        bubble->HideAfter(delayMs);
}

// A bubble is placed by mCurrent but takes its text from the argument, so mCurrent has to be set
// first, as the handlers below do.
void TextTooltipManager::ShowTooltip(SmartComponent* component)
{
    if (!mEnabled || component == nullptr)
        return;
    juce::Component* target = GetTarget();
    if (MessageManager* bar = EffectiveBarOf(target))
    {
        bar->SetMessage(component->mTooltipText);
        if (bar->mTextPopupActive)
        {
            // The text travels as a single row in mValueText, the field that
            // TooltipComponent::ShowMessages displays.
            ParamDisplayInfo row;
            row.mParamId = -1;
            row.mValueText = component->mTooltipText;
            row.mColour = bar->mPopupTextColour;
            row.mReserved = 0;
            bar->ShowTooltip({row}, ContainerOf(component));
        }
    }
    else if (auto* bubble = dynamic_cast<Tooltip*>(target))
        bubble->ShowAt(mCurrent, component->mTooltipText);
}

void TextTooltipManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (HideForCombobox(*this, component))
        return;
    mCurrent = component;
    // Runs the timer's handler directly, so the display does not wait for the next tick.
    timerCallback();
}

void TextTooltipManager::onMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    if (MessageManager* bar = EffectiveBarOf(GetTarget()); bar != nullptr && bar->mTextPopupActive)
        ArmPopup(*bar, component, IsWatched(component));
    mCurrent = component;
    timerCallback();
}

void TextTooltipManager::onMouseExit(SmartComponent*, const juce::MouseEvent&)
{
    HideTooltip(kHideDelayMs);
}

// ---- Parameter tooltips ----

ParamTooltipManager::~ParamTooltipManager()
{
    HideTooltip(kHideDelayMs);
}

void ParamTooltipManager::HideTarget(int)
{
    if (MessageManager* bar = EffectiveBarOf(GetTarget()))
        bar->ClearMessage();
}

// A component that is a view itself wins over the item registered for it.
IViewControlled* ParamTooltipManager::ViewOf(SmartComponent* component) const
{
    if (auto* view = dynamic_cast<IViewControlled*>(component))
        return view;
    return FindItem(component);
}

// A null view clears the bar, which onMouseExit relies on. A disabled manager leaves the bar as it
// is.
void ParamTooltipManager::ShowTooltip(IViewControlled* view)
{
    MessageManager* bar = EffectiveBarOf(GetTarget());
    if (!mEnabled || bar == nullptr)
        return;
    if (view == nullptr || !view->mShowsTooltip)
    {
        bar->ClearMessage();
        return;
    }
    if (!bar->mPopupActive)
        return;
    const SmartComponent* owner = view->GetOwner();
    if (view->mTooltipDescription)
    {
        // For a parameter "Cutoff" at "440 Hz" described as "Filter pitch", mode 0 shows "Cutoff"
        // and mode 2 "Cutoff: 440 Hz [Filter pitch]", or just "Filter pitch" on a
        // MessageManagerControlled. Mode 1 builds its name and text pairs from the description
        // infos; other values give "Cutoff: 440 Hz".
        const std::int32_t mode = bar->mDescriptionMode;
        mMessageInfos.clear();
        if (mode == 1)
            view->GetParamDescriptionInfos(mMessageInfos);
        else
            view->GetParamDisplayInfos(mMessageInfos);
        const bool namesOnly = mode == 0 || (owner != nullptr && owner->mTooltipOnlyParamName);
        std::vector<std::string> parts;
        parts.reserve(mMessageInfos.size());
        for (const auto& info : mMessageInfos)
            parts.push_back(info.mValueText.empty() || namesOnly ? info.mDisplayName
                                                                 : info.mDisplayName + ": " + info.mValueText);
        std::string text = Join(parts);
        if (mode == 2)
        {
            mMessageInfos.clear();
            view->GetParamDescriptionInfos(mMessageInfos);
            parts.clear();
            bool described = false;
            for (const auto& info : mMessageInfos)
            {
                parts.push_back(info.mValueText);
                described = described || !info.mValueText.empty();
            }
            // Descriptions that are all empty count as none.
            if (described)
            {
                const std::string descriptions = Join(parts);
                text = dynamic_cast<MessageManagerControlled*>(bar) != nullptr ? descriptions
                                                                               : text + " [" + descriptions + "]";
            }
        }
        bar->SetMessage(text);
    }
    if (view->mTooltipPopup)
    {
        // Filled separately, because mMessageInfos may hold descriptions by now while the popup
        // takes the display infos in all modes.
        mPopupInfos.clear();
        view->GetParamDisplayInfos(mPopupInfos);
        bar->ShowTooltip(mPopupInfos, ContainerOf(owner));
    }
}

// Works for a MessageManagerControlled alone. A component without a view that shows tooltips
// changes nothing, so the previous parameter stays on display and in mCurrent.
void ParamTooltipManager::ShowParameter(SmartComponent* component)
{
    auto* bar = dynamic_cast<MessageManagerControlled*>(EffectiveBarOf(GetTarget()));
    IViewControlled* view = ViewOf(component);
    if (bar == nullptr || view == nullptr || !view->mShowsTooltip)
        return;
    mCurrent = component;
    ShowTooltip(view);
    bar->SetDisplayedParameter(view);
}

void ParamTooltipManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (HideForCombobox(*this, component))
        return;
    mCurrent = component;
    timerCallback();
}

void ParamTooltipManager::onMouseEnter(SmartComponent* component, const juce::MouseEvent&)
{
    MessageManager* bar = EffectiveBarOf(GetTarget());
    if (bar != nullptr && bar->mPopupActive)
    {
        IViewControlled* view = FindItem(component);
        // Disarms the popup when the view does not ask for one.
        ArmPopup(*bar, component, view != nullptr && view->mTooltipPopup);
    }
    if (dynamic_cast<MessageManagerControlled*>(bar) != nullptr)
        ShowParameter(component);
    else
    {
        mCurrent = component;
        timerCallback();
    }
}

void ParamTooltipManager::onMouseExit(SmartComponent* component, const juce::MouseEvent&)
{
    auto* bar = dynamic_cast<MessageManagerControlled*>(EffectiveBarOf(GetTarget()));
    if (bar == nullptr)
    {
        HideTooltip(kHideDelayMs);
        return;
    }
    // A late exit from a component that is no longer the displayed one must not clear its
    // successor.
    if (component != mCurrent)
        return;
    IViewControlled* view = ViewOf(component);
    if (view == nullptr || !view->mShowsTooltip)
        return;
    mCurrent = nullptr;
    ShowTooltip(nullptr);
    bar->SetDisplayedParameter(nullptr);
}

void ParamTooltipManager::onMouseMove(SmartComponent* component, const juce::MouseEvent&)
{
    // A null mCurrent means that nothing is on display; a move then does not bring a parameter
    // back, an enter or a drag does.
    if (mCurrent != nullptr && dynamic_cast<MessageManagerControlled*>(EffectiveBarOf(GetTarget())) != nullptr)
        ShowParameter(component);
}

void ParamTooltipManager::onMouseDrag(SmartComponent* component, const juce::MouseEvent&)
{
    MessageManager* bar = EffectiveBarOf(GetTarget());
    // Keeps a popup that is still waiting for its delay from opening in the middle of a drag.
    if (bar != nullptr)
        StopPopupTimer(*bar);
    if (dynamic_cast<MessageManagerControlled*>(bar) != nullptr)
        ShowParameter(component);
    else if (!isTimerRunning())
    {
        // The timer is started once and left running through the drag, so further drag events do
        // not keep pushing the refresh back.
        mCurrent = component;
        startTimer(kRefreshMs);
    }
}

void ParamTooltipManager::onComponentBeingDeleted(SmartComponent* component)
{
    // The bar must not go on following a view that is going away.
    if (auto* bar = dynamic_cast<MessageManagerControlled*>(EffectiveBarOf(GetTarget())))
        if (IViewControlled* view = FindItem(component); view != nullptr && bar->GetCurrentView() == view)
            bar->SetDisplayedParameter(nullptr);
    // The base comes last, so that FindItem is asked before the base handles the deletion.
    TooltipManager::onComponentBeingDeleted(component);
}
} // namespace JuceVelmoraLib
