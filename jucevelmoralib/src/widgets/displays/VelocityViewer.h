#pragma once

// A vertical scale of MIDI velocities 1..127 that marks one selected velocity, or a selected range of two,
// with a short line and its number; the selection arrives through the slot "SetSelectedVelocityRange".

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>

namespace JuceVelmoraLib
{
class VelocityViewer : public DeclarativeUI::SmartComponent
{
public:
    explicit VelocityViewer(const std::string& name);

    void ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                              BasicShared& context) override;
    bool CreateSlot(const std::string& name) override;
    void SetSelectedVelocityRange(std::int32_t first, std::int32_t last);
    void PaintComponent(juce::Graphics& g) override;

    // The y of the line of a velocity's scale position v (0 for velocity 1, 1 for 128).
    static int LineY(float height, float notesHeight, float v);
    // The label rows of a range: yFirst and yLast for the two labels lh high inside a height h2.
    static void SpreadLabels(int h2, int lh, int& yFirst, int& yLast);

    std::int32_t mFirst = 0;
    std::int32_t mLast = 0;
    float mNotesHeight = 20.0f;
};
} // namespace JuceVelmoraLib
