#include "jucevelmoralib/src/widgets/rolls/NoteVelocityColour.h"

#include <algorithm>

namespace JuceVelmoraLib
{
juce::Colour VelocityNoteColour(juce::Colour base, float velocity, NoteSaturationFactors factors)
{
    float hue = 0.0f;
    float saturation = 0.0f;
    float brightness = 0.0f;
    base.getHSB(hue, saturation, brightness);
    const float scaledSaturation = std::min(1.0f, (velocity * factors.slope + factors.offset) * saturation);
    // Rebuilt between the two steps: the brightness step works on the 8-bit channels of this colour.
    const juce::Colour saturated(hue, scaledSaturation, brightness, base.getAlpha());

    saturated.getHSB(hue, saturation, brightness);
    const float scaledBrightness = std::min(1.0f, (velocity * 0.4f + 0.6f) * brightness);
    return juce::Colour(hue, saturation, scaledBrightness, saturated.getAlpha());
}
} // namespace JuceVelmoraLib
