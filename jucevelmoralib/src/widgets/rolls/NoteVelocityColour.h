#pragma once

// The colour of a piano-roll note or velocity bar: the roll's note colour, paler and darker as the velocity
// falls. Both free rolls call it from their GetNoteColour with their own saturation factors.

#include <juce_graphics/juce_graphics.h>

namespace JuceVelmoraLib
{
// Saturation scale of a roll: x * slope + offset at velocity x (0..1).
struct NoteSaturationFactors
{
    float slope;
    float offset;
};

inline constexpr NoteSaturationFactors kPianoRollNoteSaturation {0.8f, 0.2f};
inline constexpr NoteSaturationFactors kVelocityRollNoteSaturation {0.7f, 0.3f};

// The note colour when the roll has no "notes-color": opaque dark grey.
inline const juce::Colour kDefaultRollNoteColour {juce::uint8(32), juce::uint8(32), juce::uint8(32), juce::uint8(255)};

// base scaled in saturation by the factors, rebuilt as a colour, then scaled in brightness by x * 0.4 + 0.6;
// neither scale goes above 1 and the alpha stays the base colour's.
juce::Colour VelocityNoteColour(juce::Colour base, float velocity, NoteSaturationFactors factors);
} // namespace JuceVelmoraLib
