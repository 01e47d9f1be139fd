#pragma once

// The editor's message bar: for the component under the mouse it shows a help text or the name and value of
// its parameter in a scrolling label ("Toolbar_bottom_Description"), and it can pop a bubble up next to that
// component. Timed notices hold the label for their duration. A bar can hand every request on to another one
// (the first part's GUI shows the messages of the further parts). Created by the UI builder from the root
// element "messagemanager" as "Message Manager".

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/TooltipComponent.h"
#include "jucevelmoralib/src/widgets/text/AutoScrollLabel.h"

#include <rapidxml/rapidxml.hpp>

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{

class MessageManager : public DeclarativeUI::SmartComponent,
                       public DeclarativeUI::ISmartComponentListener,
                       public juce::MultiTimer
{
public:
    static constexpr const char* kName = "Message Manager";
    static constexpr const char* kLabelName = "Toolbar_bottom_Description";
    enum TimerId : int
    {
        kPollTimer = 0,
        kNoticeTimer = 1
    };
    static constexpr int kNoticeMs = 2000;

    explicit MessageManager(const std::string& name);
    ~MessageManager() override;

    // The bar of a "messagemanager" element: the parameter-bound form when it has "multiple_params"
    // children, else the plain one; throws CException on a bad attribute.
    static MessageManager* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                  DeclarativeUI::SShared& context);

    // Shows the rows in the bubble, with the container as its content when given.
    virtual void ShowTooltip(const std::vector<DeclarativeUI::ParamDisplayInfo>& rows,
                             DeclarativeUI::SmartComponent* container);
    // Puts the text into the label, unless a timed notice holds it.
    virtual void SetMessage(const std::string& text);
    // Empties the label and hides the bubble, unless a timed notice holds them.
    void ClearMessage();
    // Aims the bubble at the component by its tooltip offsets and side.
    void AttachPopupToComponent(DeclarativeUI::SmartComponent& component);
    // Shows the text for the time; other messages wait until it ends.
    void ShowTimedNotice(const std::string& text, int milliseconds = kNoticeMs);

    // The bar that displays for this one; itself without a redirect or when the redirect is gone.
    MessageManager& GetEffective();
    void SetRedirect(MessageManager* redirect) { mRedirect = redirect; }

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void timerCallback(int timerId) override;
    void parentHierarchyChanged() override;
    bool CreateSignal(const std::string& name) override;
    bool CreateSlot(const std::string& name) override;
    // The popup is told about the OpenGL context itself while it has no parent to tell it.
    void NewOpenGLContextCreated() override;
    void OpenGLContextClosing() override;
    // An OpenGL-rendered bar announces the context to itself before its first OpenGL render.
    void RenderOpenGL(juce::Point<int> offset) override;

    AutoScrollLabel* GetDescriptionLabel() const { return mDescriptionLabel.getComponent(); }
    TooltipComponent& GetPopup() { return *mPopup; }
    DeclarativeUI::SmartComponent* GetTooltipRoot() const { return mTooltipRoot; }

    bool mPopupActive = true;
    bool mTextPopupActive = false;
    bool mShowThisTooltip = false;
    std::int32_t mDescriptionMode = 0;
    juce::Colour mPopupBgColour {0xFF000000u};
    juce::Colour mPopupTextColour;
    std::string mTooltipRootName;
    // Set by the builder from its context: the bar belongs to an instrument slot's own view.
    bool mSlotView = false;

protected:
    void ReadAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context);
    void SetLabelText(const std::string& text);
    void EmitShowing(bool showing);
    bool IsNoticeShowing() const { return isTimerRunning(kNoticeTimer); }

    DeclarativeUI::SmartComponent* mParent = nullptr;

private:
    DeclarativeUI::Signal<void(std::int32_t)> mShowingTooltipSignal;
    juce::Component::SafePointer<AutoScrollLabel> mDescriptionLabel;
    std::unique_ptr<TooltipComponent> mPopup;
    juce::Component::SafePointer<MessageManager> mRedirect;
    DeclarativeUI::SmartComponent* mTooltipRoot = nullptr;
    // The context was announced to the bar before its first OpenGL render.
    bool mGLContextSeen = false;
};

// The parameter-bound bar: while a bound view is hovered it writes that view's parameter id into its first
// bound parameter (the request) every 20 ms and shows the text that comes back in its second one (the
// answer); "waitingforengine" until it does. An answer ending in "@" is continued by the next message.
class MessageManagerControlled : public MessageManager, public DeclarativeUI::IViewControlled
{
public:
    static constexpr const char* kWaiting = "waitingforengine";
    static constexpr int kPollMs = 20;

    MessageManagerControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<std::int32_t>& paramIds);
    ~MessageManagerControlled() override;

    // Starts showing the view's parameter; null ends it.
    void SetDisplayedParameter(DeclarativeUI::IViewControlled* view);

    void ShowTooltip(const std::vector<DeclarativeUI::ParamDisplayInfo>& rows,
                     DeclarativeUI::SmartComponent* container) override;
    void SetMessage(const std::string& text) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback(int timerId) override;

    // The displayed view, null when none or when its component is gone.
    DeclarativeUI::IViewControlled* GetCurrentView() const;
    std::int32_t GetDisplayedParamId() const { return mCurrentParamId; }
    const std::string& GetParamNameText() const { return mParamName; }
    const std::string& GetValueText() const { return mValueText; }
    const std::string& GetNormalisedValueText() const { return mNormalisedValueText; }

private:
    bool IsDisplaying() const { return mCurrentParamId != -1; }
    DeclarativeUI::ParamDisplayInfo ValueRow(const std::string& value, const std::string& normalised,
                                             const std::string& second) const;
    void PutIntoLabel(const std::string& text);

    DeclarativeUI::IViewControlled* mCurrentView = nullptr;
    // The view's component: a view whose component is gone is no longer displayed.
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mCurrentOwner;
    std::int32_t mCurrentParamId = -1;
    std::string mParamName;
    std::string mValueText;
    std::string mNormalisedValueText;
    std::string mParamText2;
};
} // namespace JuceVelmoraLib
