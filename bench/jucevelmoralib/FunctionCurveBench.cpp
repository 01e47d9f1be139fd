// A 72-point function 1000 pixels wide tessellated and painted on the software canvas, goal under 2 ms.

#include "jucevelmoralib/src/graphics/Canvas.h"
#include "jucevelmoralib/src/widgets/curves/FunctionPoints.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
void FunctionCurve72Points1000Wide(benchmark::State& state)
{
    constexpr float kWidth = 1000.0f;
    constexpr float kHeight = 250.0f;
    constexpr float kMargin = 20.0f;
    std::vector<JuceVelmoraLib::CurveVertex> points;
    for (int i = 0; i < 72; ++i)
    {
        // Dividing by 72 and not 71 puts the last point at about 967, short of the right margin at
        // 980.
        const float x = kMargin + (kWidth - 2.0f * kMargin) * float(i) / 72.0f;
        // The sine swings the height between 5 % and 95 % of the inner area, 30.5 to 219.5, so no
        // point touches the margins.
        const float y = kMargin + (kHeight - 2.0f * kMargin) * (0.5f + 0.45f * std::sin(float(i) * 0.7f));
        // The third value cycles through 0, -6, 4, 0, 4, -6, so a third of the points have zero
        // and the rest mix both signs.
        points.push_back({x, y, i % 3 == 0 ? 0.0f : (i % 2 == 0 ? 4.0f : -6.0f)});
    }
    juce::Image image(juce::Image::ARGB, int(kWidth), int(kHeight), true);
    // Declared outside the loop so its storage can be reused by later iterations.
    std::vector<float> vertices;
    JuceVelmoraLib::RecordingUniformSink uniforms;
    uniforms.SetFloat("thickness", 2.4f);
    uniforms.SetFloat("glow_size", 6.0f);
    uniforms.SetInt("fill_under_curve", 1);
    uniforms.SetInt("alpha_fill", 1);
    uniforms.SetColour("color", juce::Colour(0xFFFF7A1Au));
    uniforms.SetInt("curve_feedback", 1);
    uniforms.SetFloat("feedback_x0", 400.0f);
    uniforms.SetFloat("feedback_width", 100.0f);
    for (auto _ : state)
    {
        JuceVelmoraLib::FunctionPoints::Tessellate(points, true, false, kWidth, kHeight, kMargin, 1000.0f, vertices);
        juce::Graphics g(image);
        // Maps y to 250 - y, so larger values are painted higher up.
        g.addTransform(juce::AffineTransform::verticalFlip(kHeight));
        // The buffer holds two floats per vertex, hence half its size as the count.
        JuceVelmoraLib::GraphicsCanvas::PaintCurveStrip(g, vertices.data(), int(vertices.size() / 2), kHeight,
                                                        uniforms);
        benchmark::DoNotOptimize(image.getPixelAt(500, 125));
    }
    state.counters["vertices"] = double(vertices.size() / 2);
}
} // namespace

BENCHMARK(FunctionCurve72Points1000Wide)->Unit(benchmark::kMicrosecond);
