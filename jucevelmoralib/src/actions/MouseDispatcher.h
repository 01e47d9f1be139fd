#pragma once

// An action that shares the mouse gestures of one component, the mask (typically transparent, lying over
// others), with target components: right-button presses, drags and releases go to the right-click targets,
// left-button ones to the others. Each target is brought to the front for its drag, and the mask back after
// it, so that the mask keeps the gesture.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
class SmartComponent;
} // namespace JuceVelmoraLib::DeclarativeUI

namespace JuceVelmoraLib
{
class MouseDispatcher : public DeclarativeUI::ISmartComponentListener
{
public:
    enum Button
    {
        RightClick = 0,
        LeftClick = 1,
    };

    struct Target
    {
        juce::Component::SafePointer<DeclarativeUI::SmartComponent> mComponent;
        Button mButton = LeftClick;
    };

    static std::unique_ptr<MouseDispatcher> Create(const rapidxml::xml_node<char>* element, const std::string& title,
                                                   DeclarativeUI::SShared& context);
    static void GetDispatcherTargets(DeclarativeUI::SShared& context, const rapidxml::xml_node<char>* element,
                                     MouseDispatcher& dispatcher);

    MouseDispatcher(const std::string& name, DeclarativeUI::SmartComponent* mask);
    ~MouseDispatcher() override;

    void DispatchDrag(Button kind, const juce::MouseEvent& e);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    std::vector<Target> mTargets;
    DeclarativeUI::SmartComponent* GetMask() const { return mMask; }

private:
    // Sends the event to every target of the button as a press (down) or a release.
    void Forward(const juce::MouseEvent& e, bool down);

    DeclarativeUI::SmartComponent* mMask;
};
} // namespace JuceVelmoraLib
