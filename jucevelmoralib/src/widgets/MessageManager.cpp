/*
 * Runs a message bar that consists of a scrolling label and a bubble. Requests come in through
 * SetMessage, ShowTooltip and ShowTimedNotice, and a running notice timer makes the plain bar
 * ignore further messages. The label and the component that hosts the bubble are found in
 * InitAfterAllGUILoaded; before that both are null. The parameter-bound class overrides SetMessage
 * and ShowTooltip: SetDisplayedParameter starts a poll that writes the hovered parameter's id into
 * one bound parameter, UpdateViewFromModel takes the answer from another, and the stored answer in
 * mValueText then decides which outside requests get through.
 */
#include "jucevelmoralib/src/widgets/MessageManager.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <climits>
#include <cstdio>

namespace JuceVelmoraLib
{
using DeclarativeUI::ParamDisplayInfo;
using DeclarativeUI::SmartComponent;

MessageManager::MessageManager(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name), mPopup(std::make_unique<TooltipComponent>(name + "_Popup"))
{
    // The bar and the bubble let clicks pass to whatever lies beneath them, while their child
    // components still receive the mouse.
    setInterceptsMouseClicks(false, true);
    mPopup->setInterceptsMouseClicks(false, true);
    mPopup->setVisible(false);
    RegisterSignal<void(std::int32_t)>("is-showing-tooltip", &mShowingTooltipSignal);
    RegisterSlot<void(const std::string&)>("show-msg-window", [](const std::string&) {});
    // The lambda calls the virtual SetMessage when the slot fires, so a parameter-bound bar
    // handles the text with its own override.
    RegisterSlot<void(const std::string&)>("show-msg-notif", [this](const std::string& text) { SetMessage(text); });
    RegisterSlot<void(std::int32_t)>("ShowDescription", [this](std::int32_t mode) { mDescriptionMode = mode; });
}

// The bubble is a child of the tooltip root, which does not own it, so it is detached there before
// the unique_ptr deletes it.
MessageManager::~MessageManager()
{
    stopTimer(kPollTimer);
    stopTimer(kNoticeTimer);
    if (juce::Component* host = mPopup->getParentComponent())
        host->removeChildComponent(mPopup.get());
}

// The caller owns the returned bar. Until the release a unique_ptr holds it, so an attribute that
// throws does not leak it.
MessageManager* MessageManager::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared& context)
{
    std::unique_ptr<MessageManager> bar;
    if (element->first_node("multiple_params") != nullptr)
    {
        const DeclarativeUI::ParametersAttributes record(element, name, context);
        bar = std::make_unique<MessageManagerControlled>(name, record.mGenerator, record.mParamIds);
    }
    else
        bar = std::make_unique<MessageManager>(name);
    bar->ReadAttributes(element, context);
    return bar.release();
}

void MessageManager::ReadAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context)
{
    MessageManager* bar = this;
    SmartComponent::GetSmartComponentAttribute(element, *bar, context);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    // This and the two popup switches pass no style node, so they are taken from the element
    // alone; the colours and the tooltip root below may also come from its predefined style.
    bar->mDescriptionMode = XMLUtils::GetOptionalAttributeWithMax<int>("show-description", element, nullptr, 0,
                                                                       context.mDoubleConstants, INT_MAX);
    bar->mPopupActive = XMLUtils::GetOptionalBoolAttribute("popup-active", element, nullptr, true,
                                                           context.mDoubleConstants);
    bar->mTextPopupActive = XMLUtils::GetOptionalBoolAttribute("text-popup-active", element, nullptr, false,
                                                               context.mDoubleConstants);
    if (const auto* colour = XMLUtils::FindAttribute("popup-bg-color", element, style))
        bar->mPopupBgColour = AColour::GetColourFromAttribute(colour, context);
    // The bar's own text colour is the default. It has to be taken after the common attributes
    // were read and before popup-text-color may replace it.
    bar->mPopupTextColour = bar->TextElement().GetTextColour();
    if (const auto* colour = XMLUtils::FindAttribute("popup-text-color", element, style))
        bar->mPopupTextColour = AColour::GetColourFromAttribute(colour, context);
    bar->mTooltipRootName = XMLUtils::GetOptionalStringAttribute(context, "tooltip-root", element, style, "");
}

// Follows one redirect only: if A points to B and B points to C, A yields B. The SafePointer turns
// null when the target is deleted, which brings the bar back to itself.
MessageManager& MessageManager::GetEffective()
{
    MessageManager* redirect = mRedirect.getComponent();
    return redirect != nullptr && redirect != this ? *redirect : *this;
}

void MessageManager::parentHierarchyChanged()
{
    SmartComponent::parentHierarchyChanged();
    // Null while the bar is detached or sits in another kind of component; SetMessage and
    // ShowTooltip then do nothing.
    mParent = dynamic_cast<SmartComponent*>(getParentComponent());
}

void MessageManager::NewOpenGLContextCreated()
{
    SmartComponent::NewOpenGLContextCreated();
    if (mPopup != nullptr && mPopup->getParentComponent() == nullptr)
        mPopup->NewOpenGLContextCreated();
}

void MessageManager::OpenGLContextClosing()
{
    SmartComponent::OpenGLContextClosing();
    if (mPopup != nullptr && mPopup->getParentComponent() == nullptr)
        mPopup->OpenGLContextClosing();
}

void MessageManager::RenderOpenGL(juce::Point<int> offset)
{
    if (IsOpenGLRendered() && !mGLContextSeen)
    {
        // The flag is set once and not reset here, so later renders skip the announcement.
        mGLContextSeen = true;
        NewOpenGLContextCreated();
    }
    SmartComponent::RenderOpenGL(offset);
}

// Copies the look of the bar to the bubble. This is the only place where the popup colours and the
// font are handed over, so a later change of those members does not reach the bubble until this
// runs again.
void MessageManager::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mParent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (mParent == nullptr)
        THROW_CEXCEPTION("The parent component of toplevel " + GetNameUtf8() + " should be a smartcomponent");
    // The popup scales with the GUI: its font and its offsets from the target follow the zoom.
    mPopup->SetScaleContext(FindScaleContext());
    mPopup->mBackgroundColour = mPopupBgColour;
    mPopup->mDefaultTextColour = mPopupTextColour;
    mPopup->SetBgColour(mPopupBgColour);
    mPopup->SetTextColour(mPopupTextColour);
    mPopup->TextElement().SetJustification(TextElement().GetJustification());
    mPopup->SetFont(TextElement().GetFont(), true);
}

// Needs the complete component table, because the root and the label are looked up by name.
// Without a tooltip-root name the GUI's root component hosts the bubble. A label that is missing
// or of another type leaves the pointer null, and label texts are then dropped.
void MessageManager::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    if (shared == nullptr)
        return;
    mTooltipRoot = mTooltipRootName.empty() ? shared->mRootComponent
                                            : shared->GetRequiredComponent(mTooltipRootName, "MessageManager", "");
    const auto found = shared->mComponents.find(kLabelName);
    mDescriptionLabel = found != shared->mComponents.end() ? dynamic_cast<AutoScrollLabel*>(found->second) : nullptr;
}

void MessageManager::EmitShowing(bool showing)
{
    mShowingTooltipSignal(showing ? 1 : 0);
}

void MessageManager::SetLabelText(const std::string& text)
{
    AutoScrollLabel* label = mDescriptionLabel.getComponent();
    // A repeated text returns early, so a scroll in progress is not thrown back to its start.
    if (label == nullptr || label->GetText() == text)
        return;
    label->SetText(text);
    label->StopScroll();
    label->StartScroll();
    label->repaint();
}

// The notice timer doubles as the lock on the label. The signal goes out with 1 even if the text
// is unchanged or empty.
void MessageManager::SetMessage(const std::string& text)
{
    if (mParent == nullptr || isTimerRunning(kNoticeTimer))
        return;
    SetLabelText(text);
    EmitShowing(true);
}

void MessageManager::ClearMessage()
{
    if (isTimerRunning(kNoticeTimer))
        return;
    EmitShowing(false);
    if (AutoScrollLabel* label = mDescriptionLabel.getComponent())
    {
        label->SetText("");
        label->StopScroll();
        label->SetTextOffset(0.0f);
    }
    // The bubble is hidden but stays a child of the tooltip root; the next ShowTooltip makes it
    // visible there again.
    mPopup->stopTimer();
    mPopup->setVisible(false);
    if (mPopup->isOnDesktop())
        mPopup->removeFromDesktop();
}

// The old timer must stop first, or SetMessage would refuse the new text as long as the previous
// notice runs. A 2000 ms notice that is replaced after 1500 ms therefore gives the new one its
// full time, ending 3500 ms after the first began.
void MessageManager::ShowTimedNotice(const std::string& text, int milliseconds)
{
    stopTimer(kNoticeTimer);
    SetMessage(text);
    startTimer(kNoticeTimer, milliseconds);
}

void MessageManager::timerCallback(int timerId)
{
    if (timerId != kNoticeTimer)
        return;
    // A MultiTimer keeps firing until it is stopped, and a notice ends only once.
    stopTimer(kNoticeTimer);
    EmitShowing(false);
    if (AutoScrollLabel* label = mDescriptionLabel.getComponent())
    {
        label->SetText("");
        label->StopScroll();
        label->SetTextOffset(0.0f);
    }
    // The end of the notice is passed on, so the label of the redirect target is emptied and its
    // notice timer stopped as well. The call goes on along a chain of redirects, which therefore
    // must not form a ring.
    if (MessageManager* redirect = mRedirect.getComponent(); redirect != nullptr && redirect != this)
        redirect->timerCallback(kNoticeTimer);
}

void MessageManager::ShowTooltip(const std::vector<ParamDisplayInfo>& rows, SmartComponent* container)
{
    if (mParent == nullptr || !(mPopupActive || mTextPopupActive) || !mShowThisTooltip || rows.empty())
        return;
    // Without a container the bubble is one line high: a font height of 15 gives 22.5, cut to 22.
    // The width stays as it is.
    if (container == nullptr)
        mPopup->setSize(mPopup->getWidth(), static_cast<int>(1.5f * mPopup->TextElement().GetFont().getHeight()));
    // The host, content and stacking order are set only while the bubble is hidden; a visible one
    // just receives new rows.
    if (!mPopup->isVisible())
    {
        if (mTooltipRoot != nullptr)
        {
            // addChildComponent does not change visibility, so the bubble is made visible
            // explicitly. Without a tooltip root it stays hidden.
            mPopup->setVisible(true);
            mTooltipRoot->addChildComponent(mPopup.get());
        }
        mPopup->SetContentComponent(container);
        mPopup->setAlwaysOnTop(true);
        mPopup->toFront(false);
    }
    mPopup->ShowMessages(rows);
}

void MessageManager::AttachPopupToComponent(SmartComponent& component)
{
    // The component's offsets are given for an unzoomed GUI: an offset of 10 at a scale factor of
    // 1.5 becomes 15.
    const float zoom = mPopup->GetScaleFactor();
    mPopup->AttachTo(&component, static_cast<float>(component.mTooltipOffsetXLeft) * zoom,
                     static_cast<float>(component.mTooltipOffsetX) * zoom,
                     static_cast<float>(component.mTooltipOffsetY) * zoom, component.GetPopupPosition().x,
                     component.GetPopupPosition().y, component.mTooltipOnLeft);
}

// The constructor has already registered this signal, so the name is only confirmed; other names
// go to the base class. CreateSlot does the same for the three slots.
bool MessageManager::CreateSignal(const std::string& name)
{
    if (name == "is-showing-tooltip")
        return true;
    return SmartComponent::CreateSignal(name);
}

bool MessageManager::CreateSlot(const std::string& name)
{
    if (name == "show-msg-window" || name == "show-msg-notif" || name == "ShowDescription")
        return true;
    return SmartComponent::CreateSlot(name);
}

// ---- The parameter-bound bar ----

namespace
{
// Tells whether an answer waits for a continuation. The empty test comes first because back() on
// an empty string is undefined.
bool EndsWithAt(const std::string& text)
{
    return !text.empty() && text.back() == '@';
}
} // namespace

MessageManagerControlled::MessageManagerControlled(const std::string& name,
                                                   DeclarativeUI::IParameterControllerGenerator* generator,
                                                   const std::vector<std::int32_t>& paramIds)
    : MessageManager(name), IViewControlled(generator, paramIds, this)
{
}

MessageManagerControlled::~MessageManagerControlled()
{
    // Stops the poll while the members that its callback reads still exist.
    stopTimer(kPollTimer);
}

// The raw view pointer may be used only through this check: when the owning component is deleted,
// mCurrentOwner turns null while mCurrentView keeps its old address.
DeclarativeUI::IViewControlled* MessageManagerControlled::GetCurrentView() const
{
    return mCurrentOwner.getComponent() != nullptr ? mCurrentView : nullptr;
}

// Mind the crossed names: the stored mParamName becomes the row's display name, and the row's own
// mParamName takes the second text.
ParamDisplayInfo MessageManagerControlled::ValueRow(const std::string& value, const std::string& normalised,
                                                    const std::string& second) const
{
    ParamDisplayInfo row;
    row.mParamId = mCurrentParamId;
    row.mDisplayName = mParamName;
    row.mValueText = value;
    row.mColour = juce::Colour(TooltipComponent::kNoColour);
    row.mReserved = 0;
    row.mNormalisedValueText = normalised;
    row.mParamName = second;
    return row;
}

// Does not look at the notice timer, unlike the plain bar's SetMessage. A caller that has to give
// way to a notice must ask IsNoticeShowing first.
void MessageManagerControlled::PutIntoLabel(const std::string& text)
{
    if (mParent == nullptr)
        return;
    SetLabelText(text);
    EmitShowing(true);
}

void MessageManagerControlled::SetDisplayedParameter(DeclarativeUI::IViewControlled* view)
{
    std::vector<ParamDisplayInfo> rows;
    if (view != nullptr)
        view->GetParamDisplayInfos(rows);
    // A view that reports no parameter (nothing hovered inside it) shows none.
    if (!rows.empty())
    {
        const std::int32_t id = rows.front().mParamId;
        // Hovering the same parameter again keeps the answer already received; otherwise each
        // repeated call would reset the text to kWaiting. If the old component is gone, the new
        // view is taken although the id is equal.
        if (id == mCurrentParamId && (id == -1 || GetCurrentView() != nullptr))
            return;
        mCurrentView = view;
        mCurrentOwner = view->GetOwner();
        mCurrentParamId = id;
        mValueText = kWaiting;
        mParamName = view->GetParamTooltipName(-1);
        mParamText2 = view->GetParamName(-1);
        mNormalisedValueText = view->GetParamValueString(-1);
        startTimer(kPollTimer, kPollMs);
        return;
    }
    // The state is cleared before SetMessage because the override reads it: a leftover "50@" would
    // be taken as an answer to continue, and the empty message would put "50" back into the label.
    mCurrentView = nullptr;
    mCurrentOwner = nullptr;
    mCurrentParamId = -1;
    mParamName.clear();
    mValueText.clear();
    mNormalisedValueText.clear();
    if (!mPopupActive && !mTextPopupActive)
        SetMessage("");
    // Only a visible label or bubble is cleared, so the signal does not report an end when nothing
    // was showing.
    const AutoScrollLabel* label = GetDescriptionLabel();
    if ((label != nullptr && label->isVisible()) || GetPopup().isVisible())
        ClearMessage();
    stopTimer(kPollTimer);
}

void MessageManagerControlled::timerCallback(int timerId)
{
    if (timerId != kPollTimer)
    {
        MessageManager::timerCallback(timerId);
        return;
    }
    // A parameter that went away with its controller (the plug-in shut down under the mouse) ends the display
    // instead of throwing out of the toolkit's timer.
    bool read = false;
    Guarded("timerCallback", [&] {
        DeclarativeUI::IViewControlled* view = GetCurrentView();
        mNormalisedValueText = view != nullptr ? view->GetParamValueString(-1) : std::string();
        // Set once the view has been read, so a failure of that read ends the display, while a
        // failure in the request below does not.
        read = true;
        if (!GetEntries().empty())
            SetValueOf(GetParamIdFromIdx(0), static_cast<float>(mCurrentParamId), false);
    });
    if (!read)
        SetDisplayedParameter(nullptr);
}

// Reacts only to the second bound parameter, the answer, and only while a parameter is displayed.
// An answer ending in "@" is just stored; the next ShowTooltip or SetMessage completes it.
void MessageManagerControlled::UpdateViewFromModel(std::int32_t paramId)
{
    if (!IsDisplaying() || GetEntries().size() < 2 || paramId != GetEntries()[1].mParamId)
        return;
    Guarded("UpdateViewFromModel", [&] {
        mValueText = GetParamController(paramId).GetDataAsText();
        if (EndsWithAt(mValueText))
            return;
        if (mPopupActive || mTextPopupActive)
        {
            DeclarativeUI::IViewControlled* view = GetCurrentView();
            const SmartComponent* owner = view != nullptr ? view->GetOwner() : nullptr;
            auto* container = owner != nullptr ? dynamic_cast<SmartComponent*>(owner->mTooltipContainer) : nullptr;
            // The base version is called on purpose: the override discards rows while an answer is
            // stored, which is the case here. In mode 0 the label then needs only the name, since
            // the bubble has the value; without a bubble it reads like "Cutoff: 440 Hz".
            MessageManager::ShowTooltip({ValueRow(mValueText, mNormalisedValueText, mParamText2)}, container);
            if (mDescriptionMode == 0)
                PutIntoLabel(mParamName);
        }
        else if (mDescriptionMode == 0)
            PutIntoLabel(mParamName + ": " + mValueText);
    });
}

// With "440 Hz@" stored, a row "440 Hz" is put ahead of the caller's rows. With any other stored
// text, kWaiting included, the caller's rows are dropped so that they do not replace the
// parameter's value.
void MessageManagerControlled::ShowTooltip(const std::vector<ParamDisplayInfo>& rows, SmartComponent* container)
{
    if (EndsWithAt(mValueText))
    {
        std::vector<ParamDisplayInfo> withValue;
        withValue.reserve(rows.size() + 1);
        withValue.push_back(ValueRow(mValueText.substr(0, mValueText.size() - 1), {}, {}));
        withValue.insert(withValue.end(), rows.begin(), rows.end());
        MessageManager::ShowTooltip(withValue, container);
    }
    else if (!IsDisplaying() || mValueText.empty())
        MessageManager::ShowTooltip(rows, container);
}

void MessageManagerControlled::SetMessage(const std::string& text)
{
    if (mDescriptionMode == 0 && EndsWithAt(mValueText))
    {
        // The marker is replaced, so "440 Hz@" and the message "A4" become "440 Hz, A4", and a
        // further message is not appended. The joined text is stored even while a notice keeps it
        // out of the label.
        mValueText.back() = text.empty() ? ' ' : ',';
        mValueText += " " + text;
        if (!IsNoticeShowing())
            PutIntoLabel(mValueText);
        return;
    }
    // Mode 2 shows both, as in "Cutoff: 440 Hz [help text]", and leaves out the brackets for an
    // empty message.
    if (mDescriptionMode == 2 && !mValueText.empty() && mValueText != kWaiting)
    {
        PutIntoLabel(mParamName + ": " + mValueText + (text.empty() ? std::string() : " [" + text + "]"));
        return;
    }
    // Mode 1 lets messages through even while a parameter is displayed. In modes 0 and 2 a message
    // that arrives while the answer is pending is dropped.
    if ((!IsDisplaying() || mValueText.empty() || mDescriptionMode == 1) && !IsNoticeShowing())
        PutIntoLabel(text);
}
} // namespace JuceVelmoraLib
