#pragma once

// The "double_knob" and "double_fader" elements: one slider editing two parameters. A plain drag edits the
// first, a drag with the right button or shift the second; a double click resets both.

#include "jucevelmoralib/src/widgets/Slider.h"

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class DoubleSlider : public Slider
{
public:
    using Slider::Slider;

    // Throws CException on a bad description, also for a second parameter its settings do not fit.
    static DoubleSlider* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                DeclarativeUI::SShared& context);

    // Makes entry 0 or 1 the one shown and edited.
    void SelectParam(int index);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    float GetDragSensitivity(const juce::MouseEvent& e) override;

private:
    // Selects the second entry for a right-button or shift press or release.
    void SelectForModifiers(const juce::MouseEvent& e);
};
} // namespace JuceVelmoraLib
