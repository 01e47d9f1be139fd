#pragma once

// The draggable loop pins of the loopable editors and the look they share: a pin reports the start, each
// step and the end of its drag to its owner, which places it and draws the loop band and the pin marks.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class LooperPin : public DeclarativeUI::SmartComponent
{
public:
    class Owner
    {
    public:
        virtual ~Owner();
        virtual void BeginPinDrag(int pinIndex) = 0;
        // The pin index that was being dragged.
        virtual int EndPinDrag(int pinIndex) = 0;
        // The pin's new top-left corner in the owner.
        virtual void PinDragged(int pinIndex, juce::Point<int> position) = 0;
    };

    // Pin index 0 starts the loop, 1 ends it.
    LooperPin(const std::string& name, int pinIndex, Owner* owner);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

private:
    int mPinIndex = 0;
    Owner* mOwner = nullptr;
    juce::Point<int> mPressPosition;
};

class LooperPinAttributes
{
public:
    // Reads the pin look (the element, then its predefined style); absent attributes keep their value.
    void SetLooperPinAttributes(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context);
    // The loop band between the pins and the two pin marks.
    void PaintLoopRegion(const juce::Component& startPin, const juce::Component& endPin, juce::Graphics& g,
                         float height, float top) const;

    float mPinSize = 0.07f;
    juce::Colour mPinColour {0xFFFFFFFFu};
    juce::Colour mLoopColour {0xFFFF0000u};
    bool mSupportEmptyLoop = false;
    bool mLoopOnLastPoint = false;
    float mPinLineSize = 1.77f;
};
} // namespace JuceVelmoraLib
