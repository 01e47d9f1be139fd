// A shadowed widget's paint: the first one renders its effects, later ones blit the cached images.
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/ComponentFXStack.h"
#include "jucevelmoralib/src/graphics/ShadowEffect.h"

#include <benchmark/benchmark.h>

namespace
{
using JuceVelmoraLib::ComponentDropShadow;
using JuceVelmoraLib::ComponentFXStack;
using JuceVelmoraLib::ComponentInnerShadow;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

// A knob-sized widget at scale 2 with a drop shadow and an inner shadow that follow a rounded outline.
struct ShadowedWidget
{
    ShadowedWidget()
    {
        widget.setBounds(40, 40, 160, 160);
        auto drop = std::make_unique<ComponentDropShadow>(widget);
        drop->mShadow.mRadius = 6.0f;
        drop->mShadow.mOffsetX = 2;
        drop->mShadow.mOffsetY = 3;
        drop->mShadow.mColour = juce::Colour(0x80000000);
        auto inner = std::make_unique<ComponentInnerShadow>(widget);
        inner->mShadow.mRadius = 4.0f;
        stack.Append(std::move(drop));
        stack.Append(std::move(inner));
        juce::Path rounded;
        rounded.addRoundedRectangle(0.0f, 0.0f, 160.0f, 160.0f, 24.0f);
        const auto outline = [rounded] { return JuceVelmoraLib::DrawableArea::OfPath(rounded, {0, 0, 160, 160}); };
        stack.SetOutlines({outline, outline});
    }

    void Paint()
    {
        juce::Graphics g(canvas);
        g.addTransform(juce::AffineTransform::scale(2.0f));
        g.setOrigin(widget.getPosition());
        const auto area = stack.GetPaintArea(widget);
        for (const int layer : {0, 1, 2})
            stack.ApplyLayer(g, layer, area);
    }

    SmartComponent widget {"knob"};
    ComponentFXStack stack;
    juce::Image canvas {juce::Image::ARGB, 480, 480, true};
};

void ShadowedWidgetFirstPaint(benchmark::State& state)
{
    ShadowedWidget w;
    for (auto _ : state)
    {
        // A first paint: neither the effects' images nor the shadows painted for their shapes are kept.
        for (const auto& effect : w.stack.GetEffects())
            effect->DropCache();
        JuceVelmoraLib::ShadowEffect::ClearCachedShadows();
        w.Paint();
    }
}
BENCHMARK(ShadowedWidgetFirstPaint)->Unit(benchmark::kMicrosecond);

// Goal: under a tenth of the first paint.
void ShadowedWidgetCachedPaint(benchmark::State& state)
{
    ShadowedWidget w;
    w.Paint();
    for (auto _ : state)
        w.Paint();
}
BENCHMARK(ShadowedWidgetCachedPaint)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
