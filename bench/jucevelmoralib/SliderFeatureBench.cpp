// The heaviest feature set (modulation, highlight, discretization and magnets) on a 64 x 64 knob with ring,
// arc, shadows and text painted at display scale 2, goal under 1.5 ms; and the merged attribute tables of all
// 414 slider classes built once, goal under 50 ms in all.

#include "jucevelmoralib/src/widgets/sliders/Sliders.h"
#include "jucevelmoralib/src/widgets/sliders/features/ModulationManagerDest.h"
#include "jucevelmoralib/src/widgets/sliders/views/CurveSlopeSlider.h"
#include "jucevelmoralib/src/widgets/sliders/views/ImageTextSlider.h"
#include "jucevelmoralib/src/widgets/sliders/views/SlidingKnob.h"
#include "jucevelmoralib/src/widgets/sliders/views/SoftBar.h"
#include "jucevelmoralib/src/widgets/sliders/views/SoftImageKnob.h"
#include "jucevelmoralib/src/widgets/sliders/views/TextSlider.h"

#include "testkit/gui/WidgetFromXml.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace
{
using namespace JuceVelmoraLib;

// Times the paint of one knob with its features switched on, and the building of the slider
// attribute tables. The first benchmark fills parameters 5 to 8, builds the knob from XML, sets
// its look through its fields, activates modulation and updates the view, all before the loop that
// clears and paints. The second makes one slider for each view over a fake controller and passes a
// lookup by name to the table builder, which is the only call its loop times.
void BM_HeaviestFeatureSetKnobPaintAtScale2(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI init;
    testkit::gui::WidgetFromXml gui;
    gui.AddParameter("Cutoff", 5, 0.6f);
    gui.AddParameter("Amount", 6, 0.7f);
    auto& region = gui.AddParameter("Region", 7, 0.0f);
    // Eight bytes hold the two floats of the region's bounds, 0.3 and 0.8. The size stated here
    // and the bytes assigned below have to agree.
    region.dataSize = 8;
    const float bounds[2] = {0.3f, 0.8f};
    region.data.assign(reinterpret_cast<const char*>(bounds), sizeof(bounds));
    auto& feedback = gui.AddParameter("Result", 8, 0.0f);
    // Four floats of four bytes each, the same size as the samples copied in below.
    feedback.dataSize = 16;
    const float samples[4] = {0.5f, 0.55f, 0.6f, 0.65f};
    feedback.data.assign(reinterpret_cast<const char*>(samples), sizeof(samples));
    // The param attributes must match the names given to AddParameter above, and the title "s" is
    // what Find looks up afterwards.
    const bool built = gui.Build(
        R"(<softknob title="s" param="Cutoff" type="magneticmodulationhighlightdiscretized" x="0" y="0" w="64" h="64" )"
        R"(steps="11" highlight-color="FF40A0FF" feedback-display-span="1" feedback-over-modulation="1">)"
        R"(<multiple_params param="Amount" title="mod-amount"/><multiple_params param="Region" title="highlighted-region"/>)"
        R"(<multiple_params param="Result" title="feedback"/>)"
        R"(<magnet-values norm-values="0.25,0.5,0.75" dead-zone-size="0.05"/></softknob>)");
    if (!built)
    {
        // Reports the builder's message and leaves before the knob is looked up, since a failed
        // build gives nothing to paint.
        state.SkipWithError(gui.Error().c_str());
        return;
    }
    auto* knob = gui.Find<SoftKnob>("s");
    // The knob of the plain knob benchmark: ring, arc, both ring shadows, centre with its shadow and text.
    knob->mReferenceHeight = 64;
    knob->SetBgColour(juce::Colour(0xFF303030u));
    knob->Foreground().SetColour(juce::Colour(0xFFFF8000u));
    knob->mCenterSize = 0.5f;
    knob->mCenterColour = juce::Colour(0xFF202020u);
    knob->mCenterHoverColour = knob->mCenterColour;
    knob->mCenterShadow = true;
    knob->mSpanGlow = 2.0f;
    knob->mRingDropShadow.mEnabled = true;
    knob->mRingDropShadow.mRadius = 4.0f;
    knob->mRingDropShadow.mOffsetX = 1;
    knob->mRingDropShadow.mOffsetY = 2;
    knob->mRingInnerShadow.mEnabled = true;
    knob->mRingInnerShadow.mRadius = 3.0f;
    knob->mCenterTextDisplay = true;
    knob->mCenterTextDisplayValue = true;
    knob->mCenterTextValueDisplayMapping = false;
    knob->mCenterTextSize = 12.0f;
    // The cast goes from the knob view to its modulation side. Being a cast to a reference, it
    // throws std::bad_cast if the type attribute produced a class without that feature.
    dynamic_cast<ModulationManagerDest&>(*knob).SetModulationActive(true);
    // Parameter 8 is "Result", which carries the four feedback samples set above.
    knob->UpdateViewFromModel(8);
    constexpr float kScale = 2.0f;
    // The 64 x 64 knob at scale 2 covers 128 x 128 pixels. The software image type keeps the
    // drawing in memory on the CPU.
    juce::Image image(juce::Image::ARGB, 128, 128, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        // The image is reused, so without clearing, translucent shadows and glow would build up
        // from pass to pass.
        image.clear(image.getBounds());
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(kScale));
        knob->PaintComponent(g);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}
BENCHMARK(BM_HeaviestFeatureSetKnobPaintAtScale2)->Unit(benchmark::kMicrosecond);

// Every class's merged table, built afresh from one plain slider of each view.
void BM_AllSliderAttributeTables(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI init;
    // Declared before the views, which are given its address, so it is destroyed after them.
    testkit::gui::FakeParameterControllerGenerator generator;
    generator.mParameters[5].name = "Level";
    const std::vector<std::int32_t> ids {5};
    const ISliderAttribute attributes;
    // The transparent std::less<> lets viewOf search with a string_view without making a
    // std::string.
    std::map<std::string, std::unique_ptr<ISlider>, std::less<>> views;
    views["slider"] = std::make_unique<ISlider>("s", attributes, &generator, ids);
    views["softbar"] = std::make_unique<SoftBar>("s", attributes, &generator, ids);
    views["softknob"] = std::make_unique<SoftKnob>("s", attributes, &generator, ids);
    views["softimageknob"] = std::make_unique<SoftImageKnob>("s", attributes, &generator, ids);
    views["slidingknob"] = std::make_unique<SlidingKnob>("s", attributes, &generator, ids);
    views["imageslider"] = std::make_unique<ImageSlider>("s", attributes, &generator, ids);
    views["imagetextslider"] = std::make_unique<ImageTextSlider>("s", attributes, &generator, ids);
    views["textslider"] = std::make_unique<TextSlider>("s", attributes, &generator, ids);
    views["curveslopeslider"] = std::make_unique<CurveSlopeSlider>("s", attributes, &generator, ids);
    // A key must be one of the nine names inserted above, because the result of find is
    // dereferenced directly.
    const auto viewOf = [&views](std::string_view key) -> const ISlider& { return *views.find(key)->second; };
    std::size_t built = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(built = BuildEverySliderAttributeTable(viewOf));
    // The number returned by the last pass, not a sum over all passes.
    state.counters["tables"] = static_cast<double>(built);
}
BENCHMARK(BM_AllSliderAttributeTables)->Unit(benchmark::kMillisecond);
} // namespace
