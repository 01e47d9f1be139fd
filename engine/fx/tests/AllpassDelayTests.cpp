#include "engine/fx/AllpassDelay.h"
#include "engine/fx/AllpassDelayLine.h"
#include "engine/fx/tests/FilterTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

// The modulated all-pass step of the reverb and the modulation effects.
namespace
{
dsp::AllpassDelay Element(int size, float coefficient, float baseDelay)
{
    dsp::AllpassDelay element;
    element.Resize(size);
    element.mCoefficient = coefficient;
    element.mBaseDelay = baseDelay;
    return element;
}

TEST(AllpassDelay, ConstantIntegerDelayIsTheAllpassFilter)
{
    for (auto [g, d] : {std::pair {0.5f, 7}, std::pair {-0.7f, 1}, std::pair {0.618f, 149}})
    {
        dsp::AllpassDelay element = Element(d + 5, g, static_cast<float>(d));
        std::vector<float> h(1 << 14);
        for (size_t i = 0; i < h.size(); ++i)
            h[i] = element.ProcessModulated(i == 0 ? 1.0f : 0.0f, 0.0f);
        // (g + z^-D) / (1 + g z^-D): g, then (1 - g^2)(-g)^j at every multiple j + 1 of D.
        EXPECT_FLOAT_EQ(h[0], g);
        double expected = 1.0 - static_cast<double>(g) * g;
        for (size_t j = 1; j * d < 60 * static_cast<size_t>(d) && j * d < h.size(); ++j)
        {
            EXPECT_NEAR(h[j * d], expected, 1e-6) << j;
            expected *= -g;
        }
        for (double f : filtertest::LogGrid(20.0, 20000.0, 25))
            EXPECT_NEAR(std::abs(filtertest::ResponseAt(h, f, 48000.0)), 1.0, 1e-5) << g << " " << d << " " << f;
    }
}

TEST(AllpassDelay, TapsAndTheirEdges)
{
    // With g = 0 the element is a delay that returns its tap; the input i is the sample number, so a
    // tap of v(j) is the number of the sample j steps back.
    struct Case
    {
        float base, offset;
        float expected; // at step 40, where v(j) = 40 - j
    } cases[] = {
        {10.0f, 0.25f, 0.75f * 30 + 0.25f * 29}, // B + m = 10.25
        {10.0f, 0.0f, 30.0f},                    // exactly 10
        {4.0f, -3.5f, 39.0f},                    // below 1: v(1)
        {4.0f, -40.0f, 39.0f},                   // negative
        {4.0f, std::nanf(""), 39.0f},
        {0.0f, 1e12f, 39.0f},                 // outside the 32-bit range
        {3.0f, 64.0f, 40.0f - 67.0f + 64.0f}, // beyond the line (64): taps repeat modulo its size
    };
    for (const Case& c : cases)
    {
        dsp::AllpassDelay element = Element(64, 0.0f, c.base);
        float out = 0.0f;
        for (int i = 0; i <= 40; ++i)
            out = element.ProcessModulated(static_cast<float>(i), i == 40 ? c.offset : 0.0f);
        EXPECT_FLOAT_EQ(out, c.expected) << c.base << " + " << c.offset;
    }
}

TEST(AllpassDelay, FreshOrClearedLinesReadBlankAndUnsizedLinesAreSafe)
{
    dsp::AllpassDelay element = Element(16, 0.0f, 6.0f);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(element.ProcessModulated(1.0f, 0.0f), 0.0f) << i;
    EXPECT_EQ(element.ProcessModulated(1.0f, 0.0f), 1.0f);

    element.Clear();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(element.ProcessModulated(2.0f, 0.0f), 0.0f) << i;

    dsp::AllpassDelay unsized;
    unsized.mCoefficient = 0.5f;
    unsized.mBaseDelay = 3.0f;
    EXPECT_EQ(unsized.ProcessModulated(1.0f, 0.0f), 0.5f);
    EXPECT_EQ(unsized.mCoefficient, 0.5f);
    dsp::AllpassDelay constructed;
    EXPECT_EQ(constructed.mIntegerDelay, 0);
    EXPECT_EQ(constructed.mMaxDelay, 0);
    EXPECT_EQ(constructed.mBaseDelay, 0.0f);
    EXPECT_EQ(constructed.mSize, 0);
}

// The reverb's stage and the modulated element are one step: same input and delays, same bits.
TEST(AllpassDelay, ReverbStageGivesTheElementsBits)
{
    dsp::AllpassDelay element = Element(48, 0.6f, 20.0f);
    dsp::AllpassDelayLine stage;
    stage.Resize(48);
    stage.SetLength(20);
    stage.SetCoefficient(0.6f);
    for (int i = 0; i < 400; ++i)
    {
        const float x = std::sin(0.05f * static_cast<float>(i));
        // Offsets sweep below one sample, through fractions and past the line's end.
        const float offset = 27.0f * std::sin(0.013f * static_cast<float>(i)) + 3.3f;
        const float a = element.ProcessModulated(x, offset);
        const float b = stage.Process(x, offset);
        EXPECT_EQ(a, b) << i;
    }
    // An unsized stage reads blank and writes nothing.
    dsp::AllpassDelayLine unsized;
    unsized.SetCoefficient(0.5f);
    EXPECT_EQ(unsized.Process(1.0f, 0.0f), 0.5f);
    EXPECT_EQ(unsized.ProcessWhole(1.0f), 0.5f);
}
} // namespace
