// Note colours by velocity: full colour at 127, paler and darker below, alpha kept, never above 1.
#include "jucevelmoralib/src/widgets/rolls/NoteVelocityColour.h"

#include <gtest/gtest.h>

#include <cstdlib>

using JuceVelmoraLib::kPianoRollNoteSaturation;
using JuceVelmoraLib::kVelocityRollNoteSaturation;
using JuceVelmoraLib::NoteSaturationFactors;
using JuceVelmoraLib::VelocityNoteColour;

namespace
{
bool Near(float a, float b, float tolerance)
{
    return std::abs(a - b) <= tolerance;
}

// The expected share is written out beside the factors, so a changed constant in the header shows
// up as a failure.
struct RollCase
{
    const char* roll;
    NoteSaturationFactors factors;
    float saturationAtZero;
};

const RollCase kRolls[] = {
    {"piano roll", kPianoRollNoteSaturation, 0.2f},
    {"velocity lane", kVelocityRollNoteSaturation, 0.3f},
};
} // namespace

TEST(NoteVelocityColour, FullVelocityGivesTheBaseColourAndZeroKeepsTheRollsShare)
{
    // The fourth argument is alpha. The saturation is 1 - 20/200 = 0.9 and the brightness 200/255,
    // about 0.78.
    const juce::Colour base(juce::uint8(200), juce::uint8(60), juce::uint8(20), juce::uint8(180));
    for (const auto& roll : kRolls)
    {
        const auto full = VelocityNoteColour(base, 1.0f, roll.factors);
        // One step of slack per channel for rounding on the way through saturation and brightness.
        EXPECT_LE(std::abs(int(full.getRed()) - 200), 1) << roll.roll;
        EXPECT_LE(std::abs(int(full.getGreen()) - 60), 1) << roll.roll;
        EXPECT_LE(std::abs(int(full.getBlue()) - 20), 1) << roll.roll;
        EXPECT_EQ(full.getAlpha(), 180) << roll.roll;

        const auto soft = VelocityNoteColour(base, 0.0f, roll.factors);
        // Expects 0.9 * 0.2 = 0.18 for the piano roll and 0.27 for the velocity lane. The
        // tolerance is wider than for brightness because one 8-bit step in a dark colour shifts
        // saturation by nearly 0.01.
        EXPECT_TRUE(Near(soft.getSaturation(), base.getSaturation() * roll.saturationAtZero, 0.02f)) << roll.roll;
        EXPECT_TRUE(Near(soft.getBrightness(), base.getBrightness() * 0.6f, 0.01f)) << roll.roll;
        EXPECT_EQ(soft.getAlpha(), 180) << roll.roll;
    }
}

TEST(NoteVelocityColour, GreyStaysGreyAndOnlyDarkens)
{
    // A grey has no saturation, so scaling it changes nothing and only the brightness factor
    // shows.
    const auto grey = JuceVelmoraLib::kDefaultRollNoteColour;
    for (const auto& roll : kRolls)
        for (const float x : {0.0f, 0.5f, 1.0f})
        {
            const auto colour = VelocityNoteColour(grey, x, roll.factors);
            EXPECT_EQ(colour.getRed(), colour.getGreen()) << roll.roll << " " << x;
            EXPECT_EQ(colour.getGreen(), colour.getBlue()) << roll.roll << " " << x;
            EXPECT_LE(colour.getRed(), 32) << roll.roll << " " << x;
            // The factor runs from 0.6 to 1: velocity 0 gives about 19, 0.5 gives 25.6 and 1 gives
            // 32.
            EXPECT_NEAR(colour.getRed(), 32.0 * (x * 0.4 + 0.6), 1.0) << roll.roll << " " << x;
            EXPECT_EQ(colour.getAlpha(), 255);
        }
}

TEST(NoteVelocityColour, OutOfRangeVelocityNeverRaisesAboveOne)
{
    // Saturation and brightness are both 1 already. Velocity 3 would make the brightness factor 3
    // * 0.4 + 0.6 = 1.8, so the colour stays equal only if the result is limited.
    const juce::Colour saturated(juce::uint8(255), juce::uint8(0), juce::uint8(0));
    for (const auto& roll : kRolls)
    {
        const auto colour = VelocityNoteColour(saturated, 3.0f, roll.factors);
        EXPECT_LE(colour.getSaturation(), 1.0f);
        EXPECT_LE(colour.getBrightness(), 1.0f);
        EXPECT_EQ(colour, saturated) << roll.roll;
    }
}
