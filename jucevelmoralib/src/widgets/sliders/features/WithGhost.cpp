/*
 * Fills the band between the main parameter's value and the slider's mGhostValue. The ghost is
 * held by the slider, not here: SetGhostValue ignores its arguments and only asks for a repaint,
 * and PaintFeature reads the stored value.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithGhost.h"

#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"

#include <cmath>

namespace JuceVelmoraLib
{
void WithGhost::AddAttributes(AttributeTable& table)
{
    table.AddMember<WithGhost>("ghost-color", &WithGhost::mGhostColour, juce::Colour(0x3FFFFFFFu));
}

void WithGhost::ReadAttributes(const ISlider::Node* node, const std::string&, DeclarativeUI::SShared& shared,
                               const DeclarativeUI::ParametersAttributes&)
{
    mGhostColour = FeatureReader(node, shared).Colour("ghost-color", mGhostColour);
}

void WithGhost::SetGhostValue(std::int32_t, float)
{
    GetSlider().repaint();
}

void WithGhost::PaintFeature(juce::Graphics& g)
{
    ISlider& slider = GetSlider();
    const float ghost = slider.mGhostValue;
    // Negative, NaN and infinite ghosts are none.
    if (!std::isfinite(ghost) || ghost < 0.0f)
        return;
    const std::int32_t id = slider.GetParamIdFromIdx(0);
    if (id == -1)
        return;
    const float v = slider.GetGuiValue(id);
    // The length is signed, so a ghost below the value runs backwards: value 0.7 and ghost 0.4
    // give -0.3.
    slider.DrawFill(g, v, ghost - v, mGhostColour, slider.GetMidiAssignable(id).GetMidiLearnColour(), false);
}
} // namespace JuceVelmoraLib
