// A widget's look painted at display scale 2: a component drawable with a vertical gradient background, a
// rounded border and a one-word text. Goal: under 50 microseconds a paint. The arguments are the logical
// width and height; the toolkit's gradient fill costs about 5 ns a device pixel, so the size decides.

#include "jucevelmoralib/src/graphics/ADrawable.h"

#include <benchmark/benchmark.h>

namespace
{
void ComponentDrawablePaint(benchmark::State& state)
{
    const auto width = static_cast<float>(state.range(0));
    const auto height = static_cast<float>(state.range(1));
    JuceVelmoraLib::ADrawable drawable("button");
    drawable.SetReferenceSize({0, 0, width, height});
    drawable.SetBounds({0, 0, width, height});
    auto& background = drawable.Background();
    background.SetUseGradient(true);
    background.GetOwnGradient().mStops = {{0.0f, 0xFF202830u}, {1.0f, 0xFF405060u}};
    drawable.SetBorder(true);
    drawable.BorderStroke().SetThickness(2.0f);
    drawable.SetBorderColour(juce::Colours::white);
    drawable.SetRoundedCorners(JuceVelmoraLib::ADrawable::AllSides);
    drawable.SetRoundedCornersSize(6.0f);
    drawable.SetText("Cutoff");
    drawable.SetTextColour(juce::Colours::white);

    constexpr float kScale = 2.0f;
    juce::Image image(juce::Image::ARGB, static_cast<int>(width * kScale), static_cast<int>(height * kScale), true,
                      juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(kScale));
        drawable.Draw(g);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}
BENCHMARK(ComponentDrawablePaint)->Args({80, 24})->Args({240, 80})->Unit(benchmark::kMicrosecond);
} // namespace
