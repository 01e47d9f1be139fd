// The OpenGL knob's and oscilloscope's pictures as geometry: pointer angles, bipolar tracks, learn colours,
// envelope windows and band pairs that always match.
#include "jucevelmoralib/src/graphics/OpenGLKnobPicture.h"
#include "jucevelmoralib/src/graphics/OpenGLScopePicture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace JuceVelmoraLib;

namespace
{
// Single precision, so the angles below are compared with EXPECT_NEAR rather than for equality.
constexpr float kPi = 3.14159265f;
const juce::Colour kDisc(0xFFE0A020);
} // namespace

// The pointer is an arc 0.04 pi wide that stays within the knob's sweep: at 0 it starts at 2 pi /
// 3 and runs forwards, at 1 it ends at 7 pi / 3 and runs backwards.
TEST(OpenGLKnobPicture, PointerSpansItsValueAtBothEnds)
{
    for (const float value : {0.0f, 1.0f})
    {
        const KnobPicture picture = BuildOpenGLKnob(100.0f, value, false, kDisc, juce::Colours::transparentBlack,
                                                    false);
        // The pointer is the last band, so back() finds it however many track sectors come before
        // it.
        const ArcBand& pointer = picture.mBands.back();
        EXPECT_EQ(pointer.mSegments, 2);
        if (value == 0.0f)
        {
            EXPECT_NEAR(pointer.mStart, 2.0f * kPi / 3.0f, 1e-5f);
            EXPECT_NEAR(pointer.mEnd, 2.0f * kPi / 3.0f + 0.04f * kPi, 1e-5f);
        }
        else
        {
            EXPECT_NEAR(pointer.mStart, 7.0f * kPi / 3.0f - 0.04f * kPi, 1e-5f);
            EXPECT_NEAR(pointer.mEnd, 7.0f * kPi / 3.0f, 1e-5f);
        }
        EXPECT_NEAR(pointer.mInnerRadius, 25.390625f, 1e-4f);
        EXPECT_NEAR(pointer.mCentre.y, 53.515625f, 1e-4f);
    }
}

TEST(OpenGLKnobPicture, BipolarTracksRunFromTheTopAndStopAtTheCentre)
{
    const auto none = juce::Colours::transparentBlack;
    const KnobPicture centre = BuildOpenGLKnob(100.0f, 0.5f, true, kDisc, none, false);
    const KnobPicture low = BuildOpenGLKnob(100.0f, 0.2f, true, kDisc, none, false);
    const KnobPicture high = BuildOpenGLKnob(100.0f, 0.8f, true, kDisc, none, false);
    const KnobPicture unipolar = BuildOpenGLKnob(100.0f, 0.8f, false, kDisc, none, false);
    // body, top, two dots, [two track sectors], centre dot, pointer
    EXPECT_EQ(centre.mBands.size(), 6u);
    ASSERT_EQ(low.mBands.size(), 8u);
    // Below the centre the fixed angle is the sector's end, above it the start, so a sector runs
    // from the smaller angle to the larger in both cases.
    EXPECT_NEAR(low.mBands[4].mEnd, 1.5f * kPi, 1e-5f);
    EXPECT_NEAR(high.mBands[4].mStart, 1.5f * kPi, 1e-5f);
    EXPECT_NEAR(high.mBands[4].mEnd, KnobPointerAngle(0.8f), 1e-5f);
    // One band fewer than the 8 of a bipolar knob with a track, and the track starts at the lower
    // end of the sweep instead of the top.
    ASSERT_EQ(unipolar.mBands.size(), 7u);
    EXPECT_NEAR(unipolar.mBands[4].mStart, 2.0f * kPi / 3.0f, 1e-5f);
}

// The expected mix uses opaque red at 0.5: the body's red channel goes from 37 to about 146, while
// green and blue fall from 37 to about 18.
TEST(OpenGLKnobPicture, LearnOverlayMixesEveryColourHalfway)
{
    const juce::Colour overlay = juce::Colour(0x80FF0000);
    const KnobPicture plain = BuildOpenGLKnob(64.0f, 0.3f, false, kDisc, juce::Colours::transparentBlack, false);
    const KnobPicture learning = BuildOpenGLKnob(64.0f, 0.3f, false, kDisc, overlay, true);
    EXPECT_EQ(plain.mBands[0].mInnerColour, 0xFF252525u);
    EXPECT_EQ(juce::Colour(learning.mBands[0].mInnerColour),
              juce::Colour(0xFF252525).interpolatedWith(juce::Colours::red, 0.5f));
    EXPECT_EQ(juce::Colour(learning.mBands.back().mInnerColour), kDisc.interpolatedWith(juce::Colours::red, 0.5f));
    EXPECT_TRUE(learning.mLearnFrame);
    EXPECT_FALSE(plain.mLearnFrame);
}

TEST(OpenGLScopePicture, BandsPairLinesOfEqualLengthAndWindowsFollowTheWidth)
{
    EXPECT_EQ(ScopeEnvelopeWindow(150), 10);
    EXPECT_EQ(ScopeEnvelopeWindow(14), 1);
    // The point count uses integer division: width 150 gives 2 + 148 / 10 = 16 points, 14 gives 2
    // + 12 / 1 = 14, and 3 gives 3.
    for (const int width : {150, 40, 14, 3})
    {
        std::vector<float> samples(static_cast<size_t>(width));
        for (int x = 0; x < width; ++x)
            samples[static_cast<size_t>(x)] = std::sin(0.3f * static_cast<float>(x));
        const auto bands = BuildOpenGLScope(samples.data(), width, 80, 0.8f, 2.0f);
        ASSERT_EQ(bands.size(), 6u) << width;
        for (const auto& band : bands)
        {
            EXPECT_EQ(band.mFirst.size(), band.mSecond.size()) << width;
            for (const auto& p : band.mFirst)
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << width;
        }
        // Start on the centre line, one point per window, end at the last pixel; a scope narrower than 15
        // pixels has windows of one sample.
        EXPECT_EQ(bands[0].mFirst.size(), size_t(2 + (width - 2) / ScopeEnvelopeWindow(width))) << width;
        EXPECT_FLOAT_EQ(bands[0].mFirst.back().x, static_cast<float>(width - 1));
        // The wave line starts at the centre, the glow line t = 6.8 above it.
        EXPECT_FLOAT_EQ(bands[2].mSecond.front().y, 40.0f);
        // The centre line is half the height of 80, and the glow's offset is added to it: 40 +
        // 6.8.
        EXPECT_FLOAT_EQ(bands[4].mFirst.front().y, 46.8f);
    }
    // Without samples the result is empty even though the size is valid, so a caller can't count
    // on six bands.
    EXPECT_TRUE(BuildOpenGLScope(nullptr, 100, 80, 1.0f, 1.0f).empty());
}
