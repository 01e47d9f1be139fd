#pragma once

// The button of the sound-design tips: its menu shows or hides the tips, switches their edit mode and removes
// them all after a confirmation ("RemoveAll"). It also watches a target button and drives the hover parameter
// while the mouse is over it.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class MessagePopup;

class HighlightMenu : public Button,
                      public DeclarativeUI::IViewControlledWithParamList,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    enum Role : int
    {
        On = 0,
        Edit = 1,
        Hover = 2
    };
    enum Item : int
    {
        ShowTips = 1,
        EditTips = 2,
        RemoveAll = 3
    };

    // Throws CException unless all three parameters are bound.
    HighlightMenu(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<std::int32_t>& ids, const std::vector<std::string>& names,
                  const std::string& targetName);
    ~HighlightMenu() override;
    static HighlightMenu* Create(const Node* element, const std::string& name, DeclarativeUI::SShared& context);

    void mouseDown(const juce::MouseEvent& e) override;
    // Throws CException without the message popup.
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;
    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    void ShowTipsMenu();
    // What a chosen item does; 0 (dismissed) nothing.
    void HandleMenuResult(int item);

    std::string mTargetName;
    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mTarget;
    juce::Component::SafePointer<MessagePopup> mMessagePopup;
    DeclarativeUI::Signal<void()> mRemoveAll;

private:
    float Value(Role role);
    void Set(Role role, float value);
};
} // namespace JuceVelmoraLib
