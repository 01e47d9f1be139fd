// A 64 x 64 knob with ring, value arc, ring and centre shadows and a centre text painted at display scale 2,
// goal under 1 ms (and the same first paint, with no shadow kept from before); one drag event from the press to
// the repaint request, goal under 50 us.

#include "jucevelmoralib/src/graphics/ShadowEffect.h"
#include "jucevelmoralib/src/widgets/sliders/views/SoftKnob.h"

#include "testkit/gui/FakeParameterController.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using JuceVelmoraLib::SoftKnob;

struct KnobFixture
{
    KnobFixture()
    {
        generator.mParameters[5].name = "Cutoff";
        generator.mParameters[5].value = 0.6f;
        knob = std::make_unique<SoftKnob>("knob", JuceVelmoraLib::ISliderAttribute(), &generator,
                                          std::vector<std::int32_t> {5});
        knob->setBounds(0, 0, 64, 64);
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
    }

    juce::MouseEvent Event(juce::Point<float> position, juce::Point<float> down, bool dragged)
    {
        const juce::Time now(juce::Time::currentTimeMillis());
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position,
                                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                juce::MouseInputSource::defaultTiltY, knob.get(), knob.get(), now, down, now, 1,
                                dragged);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    testkit::gui::FakeParameterControllerGenerator generator;
    std::unique_ptr<SoftKnob> knob;
};

void SoftKnobPaintAtScale2(benchmark::State& state)
{
    KnobFixture f;
    constexpr float kScale = 2.0f;
    juce::Image image(juce::Image::ARGB, 128, 128, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        image.clear(image.getBounds());
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(kScale));
        f.knob->PaintComponent(g);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}
BENCHMARK(SoftKnobPaintAtScale2)->Unit(benchmark::kMicrosecond);

// The same paint with no shadow kept from an earlier paint: the cost of the first paint at a new size.
void SoftKnobFirstPaintAtScale2(benchmark::State& state)
{
    KnobFixture f;
    constexpr float kScale = 2.0f;
    juce::Image image(juce::Image::ARGB, 128, 128, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        JuceVelmoraLib::ShadowEffect::ClearCachedShadows();
        image.clear(image.getBounds());
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(kScale));
        f.knob->PaintComponent(g);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}
BENCHMARK(SoftKnobFirstPaintAtScale2)->Unit(benchmark::kMicrosecond);

// A drag step: the pointer handler, the parameter write and the view update that asks for the repaint.
void SoftKnobDragEvent(benchmark::State& state)
{
    KnobFixture f;
    f.knob->mUnboundedDrag = false;
    const juce::Point<float> down(32.0f, 32.0f);
    f.knob->mouseDown(f.Event(down, down, false));
    float y = 32.0f;
    for (auto _ : state)
    {
        y = y > 0.0f ? y - 1.0f : 32.0f;
        f.knob->mouseDrag(f.Event({32.0f, y}, down, true));
        f.knob->UpdateViewFromModel(5);
    }
    f.knob->mouseUp(f.Event({32.0f, y}, down, true));
}
BENCHMARK(SoftKnobDragEvent)->Unit(benchmark::kMicrosecond);
} // namespace
