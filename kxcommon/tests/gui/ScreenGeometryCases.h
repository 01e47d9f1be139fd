#pragma once

// The table of effect-screen geometry: each case a screen, the values of its roles and points its formulas
// give on a 300 x 100 screen with the element's default padding. A case that names a screen of the product's
// GUI holds there too, that screen's roles bound to the instrument's parameters.

#include "kxcommon/src/gui/effects/CompressorAndUnisonScreens.h"
#include "kxcommon/src/gui/effects/IFXScreen.h"
#include "kxcommon/src/gui/effects/ModulationScreens.h"
#include "kxcommon/src/gui/effects/ReverbScreen.h"
#include "kxcommon/src/gui/effects/TimeScreens.h"
#include "kxcommon/src/gui/effects/WaveShaperScreens.h"

#include "kxcommon/tests/gui/ScreenRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace kxtest
{
using JuceVelmoraLib::KxCommon::IFXScreen;
using JuceVelmoraLib::KxCommon::Points;

inline Points Pairs(const std::vector<float>& values)
{
    Points points;
    for (std::size_t i = 0; i + 1 < values.size(); i += 2)
        points.emplace_back(values[i], values[i + 1]);
    return points;
}

inline Points PolygonOf(IFXScreen& screen)
{
    return Pairs(screen.GetCurvePolygon());
}

template <class T, class F>
std::function<Points(IFXScreen&)> Read(F&& read)
{
    return [read](IFXScreen& screen) { return read(dynamic_cast<T&>(screen)); };
}

struct Expected
{
    int index; // negative: counted from the end
    juce::Point<float> point;
};

struct GeometryCase
{
    const char* label;
    const char* tag;
    std::vector<Binding> bindings;
    std::function<Points(IFXScreen&)> read;
    std::size_t count; // 0: not checked
    std::vector<Expected> points;
    // The product's screen of that kind; null where the case has no screen in the product.
    const char* product = nullptr;
    const char* attributes = "";
    // The values that give the case's settings through the instrument's own mappings, where they differ.
    std::vector<Binding> productBindings = {};
};

inline std::vector<GeometryCase> ScreenGeometryCases()
{
    using namespace JuceVelmoraLib::KxCommon;
    const auto chorusGhosts = Read<CorlaChorusScreen>([](CorlaChorusScreen& s) {
        Points points;
        for (const auto& ghost : s.GetGhosts())
            points.emplace_back(ghost.mX, static_cast<float>(ghost.mAlpha));
        return points;
    });
    const auto dots = Read<PitchShiftDelayScreen>([](PitchShiftDelayScreen& s) {
        Points points;
        for (const auto& dot : s.GetDots())
            points.push_back(dot.mCentre);
        return points;
    });
    // Ratio 2 on the instrument's ratio knob, 1 to 100 on an exponential curve of rate 9.
    const float kProductRatio2 = std::log(1.0f + (std::exp(9.0f) - 1.0f) / 99.0f) / 9.0f;
    const auto copies = [](auto& s) {
        return Points {{s.GetFirstCopy(), s.GetSecondCopy()}, {s.GetBodyShift(), 0.0f}};
    };
    return {
        // Padding 24 x 15, curve area 252 x 70; size 1 gives the shape -2, decay 1 ends at the right edge.
        {"reverb, decay 1",
         "reverbscreen",
         {{"Size", 1.0f}, {"DecayView", 1.0f}, {"DecayControl", 0.5f}, {"Damping", 0.0f}},
         PolygonOf,
         256,
         {{0, {24.0f, 15.0f}},
          {1, {25.0f, 85.0f}},
          {127, {151.0f, 33.826f}},
          {-2, {276.0f, 15.0f}},
          {-1, {24.0f, 15.0f}}},
         "FX1 Reverb"},
        // Decay 0 ends the curve at 0.3 of the width: t > 0.3 first at point 77.
        {"reverb, decay 0",
         "reverbscreen",
         {{"Size", 0.0f}, {"DecayView", 0.0f}, {"DecayControl", 0.5f}, {"Damping", 0.0f}},
         PolygonOf,
         256,
         {{1, {25.0f, 85.0f}}, {77, {101.0f, 15.0f}}},
         "FX1 Reverb"},
        // Half-ellipse over 252 x 60 from the right end over the top to the left end.
        {"stereo pan, full",
         "stereopanscreen",
         {{"View", 1.0f}},
         Read<StereoPanScreen>([](StereoPanScreen& s) { return s.GetArc(); }),
         253,
         {{0, {276.0f, 20.0f}}, {126, {150.0f, 80.0f}}, {-1, {24.0f, 20.0f}}},
         "FX1 StereoPan"},
        {"stereo pan, closed at the centre",
         "stereopanscreen",
         {{"View", 0.0f}},
         PolygonOf,
         7,
         {{0, {150.0f + 126.0f * std::sin(0.015707964f), 20.0f + 60.0f * std::cos(0.015707964f)}},
          {-2, {150.0f, 20.0f}}},
         "FX1 StereoPan"},
        // Built-in mappings: depth 16, factor 80 gives four steps over 270 pixels.
        {"bit crusher",
         "bitcrusherscreen",
         {{"BitDepthView", 0.0f}, {"DownSampleView", 1.0f}},
         PolygonOf,
         274,
         {{0, {15.0f, 50.0f}}, {68, {15.0f + 68.0f / 269.0f * 270.0f, 90.0f}}, {-2, {0.0f, 50.0f}}},
         "FX1 BitCrusher"},
        // Type 2 at full drive clips over most of the sweep.
        {"multi-distortion, type 2",
         "multidistscreen",
         {{"View", 1.0f}, {"DistoType", 0.15f, 16}},
         PolygonOf,
         274,
         {{0, {15.0f, 10.0f}}, {20, {35.0f, 10.0f}}, {135, {150.0f, 50.0f}}, {-1, {15.0f, 10.0f}}},
         "FX1 MultiDist"},
        // Type 0 fills the height at any drive, being normalised by its peak.
        {"multi-distortion, type 0",
         "multidistscreen",
         {{"View", 0.0f}, {"DistoType", 0.0f, 16}},
         PolygonOf,
         274,
         {{0, {15.0f, 10.0f}}, {270, {285.0f, 90.0f}}},
         "FX1 MultiDist"},
        {"drive 0",
         "drivescreen",
         {{"View", 0.0f}},
         PolygonOf,
         274,
         {{0, {15.0f, 50.0f}},
          {67, {82.0f, 50.0f + 40.0f * std::sin(6.2831855f * 67.0f / 269.0f)}},
          {-3, {270.0f, 50.0f}}},
         "DriveScreen"},
        // Gain 2: flat wherever the sine is above a half.
        {"drive 1",
         "drivescreen",
         {{"View", 1.0f}},
         PolygonOf,
         274,
         {{30, {45.0f, 90.0f}}, {100, {115.0f, 90.0f}}},
         "DriveScreen"},
        // Fold 1 through the sine table: sin(pi s), back to the centre at the crest.
        {"wave folder, sine table",
         "wavefolderscreen",
         {{"FoldView", 1.0f / 6.0f}, {"FoldType", 0.0f, 3}},
         PolygonOf,
         274,
         {{0, {15.0f, 50.0f}}, {67, {82.0f, 50.0f}}},
         "FX1 WaveFolder"},
        {"wave folder, fold 0",
         "wavefolderscreen",
         {{"FoldView", 0.0f}, {"FoldType", 0.0f, 3}},
         PolygonOf,
         274,
         {{67, {82.0f, 50.0f + 40.0f * std::sin(6.2831855f * 67.0f / 269.0f)}}},
         "FX1 WaveFolder"},
        // Padding 39 x 10, area 222 x 80: threshold 0.5 and ratio 2 end at 0.75 of the height.
        {"compressor",
         "compressorscreen",
         {{"ThresholdView", 0.5f}, {"RatioView", 1.0f / 19.0f}, {"RatioControl", 0.0f, 0, 1.0f, 20.0f}},
         PolygonOf,
         226,
         {{0, {0.0f, 10.0f}}, {111, {111.0f, 50.0f}}, {222, {222.0f, 70.0f}}, {-3, {222.0f, 10.0f}}},
         "FX1 Compressor",
         "",
         {{"ThresholdView", 0.5f}, {"RatioView", kProductRatio2}}},
        {"compressor, make-up",
         "compressorscreen",
         {{"ThresholdView", 0.5f},
          {"RatioView", 1.0f / 19.0f},
          {"RatioControl", 0.0f, 0, 1.0f, 20.0f},
          {"MakeUp", 1.0f}},
         PolygonOf,
         226,
         {{0, {0.0f, 20.0f}}, {222, {222.0f, 80.0f}}},
         "FX1 Compressor",
         "",
         {{"ThresholdView", 0.5f}, {"RatioView", kProductRatio2}, {"MakeUp", 1.0f}}},
        // One voice: three bars, the outer at 0.2 of the centre's 92 pixels, crowded into 0.15 of 264.
        {"unison",
         "unison-screen",
         {{"VoicesView", 0.0f, 8},
          {"VoicesControl", 0.0f, 8},
          {"DetuneView", 0.0f},
          {"DetuneControl", 0.0f},
          {"BlendView", 0.0f}},
         Read<UnisonScreen>([](UnisonScreen& s) { return s.GetBars(); }),
         3,
         {{0, {129.2f, 18.4f}}, {1, {129.2f + 19.8f, 92.0f}}, {2, {129.2f + 39.6f, 18.4f}}},
         "FX1 Unison"},
        // Time 0: ten taps of 12 pixels 20 apart; the first at half the 80-pixel curve area.
        {"delay, ping-pong",
         "delayscreen",
         {{"TimeView", 0.0f}, {"FeedbackView", 0.0f}, {"Pingpong", 1.0f}},
         Read<DelayScreen>([](DelayScreen& s) { return s.GetLeftTaps(); }),
         10,
         {{0, {0.0f, 40.0f}}, {1, {32.0f, 8.0759f}}, {9, {288.0f, 0.0f}}},
         "FX1 Delay"},
        {"delay, longest time",
         "delayscreen",
         {{"TimeView", 1.0f}, {"FeedbackView", 1.0f}, {"Pingpong", 1.0f}},
         Read<DelayScreen>([](DelayScreen& s) { return s.GetRightTaps(); }),
         2,
         {{0, {0.0f, 40.0f}}, {1, {288.0f, 10.391f}}},
         "FX1 Delay"},
        // Pitch 0.5: a level row at mid height; feedback 0 fades the last dot to 26. The synced time's nine note
        // values give ten steps, so the free time at half its travel shows six echoes.
        {"pitch-shift delay",
         "pitchshiftdelayscreen",
         {{"PitchShift", 0.5f}, {"Feedback", 0.0f}, {"TimeView", 0.5f}, {"TimeSyncControl", 0.0f, 9}},
         dots,
         6,
         {{0, {5.4f, 50.0f}}, {-1, {296.4f, 50.0f}}},
         "FX1 Octaver"},
        // Delay 0: copies at 0.125 and 0.175 of the width, the fill under the second.
        {"flanger, delay 0",
         "flangerscreen",
         {{"DelayView", 0.0f}},
         Read<FlangerScreen>(copies),
         2,
         {{0, {37.5f, 52.5f}}, {1, {52.5f, 0.0f}}},
         "FX1 Flanger"},
        {"flanger, delay 1",
         "flangerscreen",
         {{"DelayView", 1.0f}},
         Read<FlangerScreen>(copies),
         2,
         {{0, {0.0f, 90.0f}}, {1, {90.0f, 0.0f}}},
         "FX1 Flanger"},
        {"flanger wave",
         "flangerscreen",
         {{"DelayView", 1.0f}},
         PolygonOf,
         214,
         {{0, {0.0f, 50.0f}}, {105, {105.0f, 50.0f}}, {-3, {210.0f, 50.0f}}},
         "FX1 Flanger"},
        // Depth 1: the outermost ghosts 0.7 x 90 from the second copy; rate 1 makes them opaque.
        {"chorus ghosts",
         "corlachorusscreen",
         {{"RateHzView", 1.0f}, {"DepthView", 1.0f}},
         chorusGhosts,
         10,
         {{0, {90.0f - 12.6f, 92.0f}}, {4, {90.0f - 63.0f, 255.0f}}, {9, {90.0f + 63.0f, 255.0f}}},
         "FX1 Chorus"},
    };
}

// The screen's points against the case's.
inline void ExpectPoints(const GeometryCase& c, IFXScreen& screen, const std::string& where)
{
    const Points points = c.read(screen);
    if (c.count != 0)
    {
        EXPECT_EQ(points.size(), c.count) << where << c.label;
    }
    for (const auto& e : c.points)
    {
        const int index = e.index < 0 ? static_cast<int>(points.size()) + e.index : e.index;
        ASSERT_GE(index, 0) << where << c.label;
        ASSERT_LT(index, static_cast<int>(points.size())) << where << c.label;
        EXPECT_NEAR(points[static_cast<std::size_t>(index)].x, e.point.x, 0.02f) << where << c.label << " #" << e.index;
        EXPECT_NEAR(points[static_cast<std::size_t>(index)].y, e.point.y, 0.02f) << where << c.label << " #" << e.index;
    }
}
} // namespace kxtest
