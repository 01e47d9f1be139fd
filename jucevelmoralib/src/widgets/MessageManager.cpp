#include "jucevelmoralib/src/widgets/MessageManager.h"

#include "jucevelmoralib/src/AColour.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <climits>

namespace JuceVelmoraLib
{
using DeclarativeUI::ParamDisplayInfo;
using DeclarativeUI::SmartComponent;

MessageManager::MessageManager(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name),
      mPopup(std::make_unique<TooltipComponent>(name + "_Popup"))
{
    setInterceptsMouseClicks(false, true);
    mPopup->setInterceptsMouseClicks(false, true);
    mPopup->setVisible(false);
    RegisterSignal<void(std::int32_t)>("is-showing-tooltip", &mShowingTooltipSignal);
    RegisterSlot<void(const std::string&)>("show-msg-window", [](const std::string&) {});
    RegisterSlot<void(const std::string&)>("show-msg-notif", [this](const std::string& text) { SetMessage(text); });
    RegisterSlot<void(std::int32_t)>("ShowDescription", [this](std::int32_t mode) { mDescriptionMode = mode; });
}

MessageManager::~MessageManager()
{
    stopTimer(kPollTimer);
    stopTimer(kNoticeTimer);
    if (juce::Component* host = mPopup->getParentComponent())
        host->removeChildComponent(mPopup.get());
}

MessageManager* MessageManager::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared& context)
{
    auto bar = std::make_unique<MessageManager>(name);
    SmartComponent::GetSmartComponentAttribute(element, *bar, context);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    bar->mDescriptionMode = XMLUtils::GetOptionalAttributeWithMax<int>("show-description", element, nullptr, 0,
                                                                       context.mDoubleConstants, INT_MAX);
    bar->mPopupActive =
        XMLUtils::GetOptionalBoolAttribute("popup-active", element, nullptr, true, context.mDoubleConstants);
    bar->mTextPopupActive =
        XMLUtils::GetOptionalBoolAttribute("text-popup-active", element, nullptr, false, context.mDoubleConstants);
    if (const auto* colour = XMLUtils::FindAttribute("popup-bg-color", element, style))
        bar->mPopupBgColour = AColour::GetColourFromAttribute(colour, context);
    bar->mPopupTextColour = bar->TextElement().GetTextColour();
    if (const auto* colour = XMLUtils::FindAttribute("popup-text-color", element, style))
        bar->mPopupTextColour = AColour::GetColourFromAttribute(colour, context);
    bar->mTooltipRootName = XMLUtils::GetOptionalStringAttribute(context, "tooltip-root", element, style, "");
    return bar.release();
}

MessageManager& MessageManager::GetEffective()
{
    MessageManager* redirect = mRedirect.getComponent();
    return redirect != nullptr && redirect != this ? *redirect : *this;
}

void MessageManager::parentHierarchyChanged()
{
    SmartComponent::parentHierarchyChanged();
    mParent = dynamic_cast<SmartComponent*>(getParentComponent());
}

void MessageManager::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mParent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (mParent == nullptr)
        THROW_CEXCEPTION("The parent component of toplevel " + GetNameUtf8() + " should be a smartcomponent");
    mPopup->mBackgroundColour = mPopupBgColour;
    mPopup->mDefaultTextColour = mPopupTextColour;
    mPopup->SetBgColour(mPopupBgColour);
    mPopup->SetTextColour(mPopupTextColour);
    mPopup->TextElement().SetJustification(TextElement().GetJustification());
    mPopup->SetFont(TextElement().GetFont(), true);
}

void MessageManager::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    if (shared == nullptr)
        return;
    mTooltipRoot = mTooltipRootName.empty() ? shared->mRootComponent
                                            : shared->GetRequiredComponent(mTooltipRootName, "MessageManager", "");
    const auto found = shared->mComponents.find(kLabelName);
    mDescriptionLabel =
        found != shared->mComponents.end() ? dynamic_cast<AutoScrollLabel*>(found->second) : nullptr;
}

void MessageManager::EmitShowing(bool showing)
{
    mShowingTooltipSignal(showing ? 1 : 0);
}

void MessageManager::SetLabelText(const std::string& text)
{
    AutoScrollLabel* label = mDescriptionLabel.getComponent();
    if (label == nullptr || label->GetText() == text)
        return;
    label->SetText(text);
    label->StopScroll();
    label->StartScroll();
    label->repaint();
}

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
    mPopup->stopTimer();
    mPopup->setVisible(false);
    if (mPopup->isOnDesktop())
        mPopup->removeFromDesktop();
}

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
    stopTimer(kNoticeTimer);
    EmitShowing(false);
    if (AutoScrollLabel* label = mDescriptionLabel.getComponent())
    {
        label->SetText("");
        label->StopScroll();
        label->SetTextOffset(0.0f);
    }
    if (MessageManager* redirect = mRedirect.getComponent(); redirect != nullptr && redirect != this)
        redirect->timerCallback(kNoticeTimer);
}

void MessageManager::ShowTooltip(const std::vector<ParamDisplayInfo>& rows, SmartComponent* container)
{
    if (mParent == nullptr || !(mPopupActive || mTextPopupActive) || !mShowThisTooltip || rows.empty())
        return;
    if (container == nullptr)
        mPopup->setSize(mPopup->getWidth(), static_cast<int>(1.5f * mPopup->TextElement().GetFont().getHeight()));
    if (!mPopup->isVisible())
    {
        if (mTooltipRoot != nullptr)
        {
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
    const float zoom = mPopup->GetScaleFactor();
    mPopup->AttachTo(&component, static_cast<float>(component.mTooltipOffsetXLeft) * zoom,
                     static_cast<float>(component.mTooltipOffsetX) * zoom,
                     static_cast<float>(component.mTooltipOffsetY) * zoom, INT_MAX, INT_MAX, component.mTooltipOnLeft);
}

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
} // namespace JuceVelmoraLib
