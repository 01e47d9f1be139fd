#pragma once

// The "click_and_drag_selector" action: a row of buttons or sliders (the steps of a sequencer) becomes a paint
// surface. Pressing one and dragging across the others gives every button crossed the pressed button's new
// state and every slider crossed the value under the pointer, as if it had been pressed there.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ISlider;
class Slider;

namespace DeclarativeUI
{
class SShared;
class SmartComponent;
} // namespace DeclarativeUI

class ClickAndDragSelector : public DeclarativeUI::ISmartComponentListener
{
public:
    // Throws CException on a bad description.
    static std::unique_ptr<ClickAndDragSelector> Create(const rapidxml::xml_node<char>* element,
                                                        const std::string& title, DeclarativeUI::SShared& context);
    ClickAndDragSelector(const std::string& name, DeclarativeUI::SmartComponent* parent);
    ~ClickAndDragSelector() override;

    void AddChild(const rapidxml::xml_node<char>* child, DeclarativeUI::SShared& context);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    float GetDragValue() const { return mDragValue; }
    bool IsSweepStarted() const { return mSweepStarted; }
    const std::vector<DeclarativeUI::SmartComponent*>& GetChildren() const { return mChildren; }

private:
    void DragClassicSliders(Slider& pressed, juce::Component* hit, const juce::MouseEvent& e);
    void DragTemplateSliders(ISlider& pressed, juce::Component* hit, const juce::MouseEvent& e);
    // The probe point of a drag along the row, in the parent: the pointer's travel on the row's axis from the
    // press, at the press's height (vertical) or x (horizontal).
    juce::Point<int> ProbePoint(const juce::MouseEvent& e, bool alongX) const;
    template <class T>
    T* ComponentAt(juce::Point<int> point) const;
    template <class Call>
    void Forward(Call&& call)
    {
        const bool before = mForwarding;
        mForwarding = true;
        call();
        mForwarding = before;
    }

    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mParent;
    std::vector<DeclarativeUI::SmartComponent*> mChildren;
    bool mSweepStarted = false;
    float mDragValue = -1.0f;
    bool mReleasing = false;
    bool mForwarding = false;
    juce::Component::SafePointer<Slider> mLastSlider;
    std::vector<juce::Component::SafePointer<Slider>> mTouchedSliders;
    juce::Component::SafePointer<ISlider> mLastTemplateSlider;
    std::vector<juce::Component::SafePointer<ISlider>> mTouchedTemplateSliders;
};
} // namespace JuceVelmoraLib
