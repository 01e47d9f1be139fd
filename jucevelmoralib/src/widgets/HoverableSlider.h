#pragma once

// The "hoverable_knob" element: a strip knob that shows a second strip while the pointer is over it and can
// only be hit inside a circle.

#include "jucevelmoralib/src/widgets/Slider.h"

#include <string>

namespace JuceVelmoraLib
{
class HoverableSlider : public Slider
{
public:
    using Slider::Slider;

    // Throws CException on a bad description.
    static HoverableSlider* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                   DeclarativeUI::SShared& context);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void PaintComponent(juce::Graphics& g) override;

    // The destination of the shown frame: the whole component while hovered, else shrunk by the ratio of
    // the two images' widths and centred.
    juce::Rectangle<int> FrameDestination() const;
    const std::string& GetHoverRole() const { return mHoverRole; }
    float GetHitRadius() const { return mHitRadius; }

private:
    std::string mHoverRole = "image";
    float mHitRadius = 1.0f;
};
} // namespace JuceVelmoraLib
