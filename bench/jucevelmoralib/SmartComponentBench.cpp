// A page of 500 widgets (gradient background, rounded border, a text each) in a 1200 x 800 view: painted at
// display scale 2, goal under 16 ms a frame; laid out again after a resize, goal under 2 ms.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

// Times painting and resizing of a page that holds a 25 x 20 grid of styled widgets. MakePage
// builds the whole page before either timed loop. The paint benchmark draws the page with its
// children into one image at double scale, and the layout benchmark switches the page between two
// sizes, so that every pass is a real resize.
constexpr int kColumns = 25;
constexpr int kRows = 20;
constexpr int kWidth = 1200;
constexpr int kHeight = 800;

std::unique_ptr<SmartComponent> MakePage()
{
    auto page = std::make_unique<SmartComponent>("page");
    page->setBounds(0, 0, kWidth, kHeight);
    // Both divisions are exact: 1200 / 25 gives cells 48 wide and 800 / 20 gives cells 40 high.
    const int w = kWidth / kColumns;
    const int h = kHeight / kRows;
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column)
        {
            auto* widget = new SmartComponent("w" + std::to_string(row * kColumns + column));
            // Two units are left free on each side, so a widget is 44 x 36. The one in row 1,
            // column 2 sits at (98, 42).
            widget->setBounds(column * w + 2, row * h + 2, w - 4, h - 4);
            widget->SetReferenceSize({0.0f, 0.0f, static_cast<float>(w - 4), static_cast<float>(h - 4)});
            auto& background = widget->Background();
            background.SetUseGradient(true);
            background.GetOwnGradient().mStops = {{0.0f, 0xFF202830u}, {1.0f, 0xFF405060u}};
            widget->SetBorder(true);
            widget->BorderStroke().SetThickness(1.0f);
            widget->SetBorderColour(juce::Colours::white);
            widget->SetRoundedCorners(JuceVelmoraLib::ADrawable::AllSides);
            widget->SetRoundedCornersSize(4.0f);
            widget->SetTextColour(juce::Colours::white);
            widget->SetText(std::to_string(row * kColumns + column));
            // The widget is added twice for two purposes: as a JUCE child, so that it is painted,
            // and as a named child, which is how the layout benchmark reaches it by index.
            page->addAndMakeVisible(widget);
            page->AddNamedChild(widget);
        }
    return page;
}

void SmartComponentPagePaint(benchmark::State& state)
{
    const auto page = MakePage();
    constexpr float kScale = 2.0f;
    juce::Image image(juce::Image::ARGB, static_cast<int>(kWidth * kScale), static_cast<int>(kHeight * kScale), true,
                      juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(kScale));
        page->paintEntireComponent(g, false);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}
BENCHMARK(SmartComponentPagePaint)->Unit(benchmark::kMillisecond);

void SmartComponentPageLayout(benchmark::State& state)
{
    const auto page = MakePage();
    bool wide = false;
    for (auto _ : state)
    {
        // JUCE calls resized() only when the size really changes, so the page alternates between
        // 1200 x 800 and 2400 x 1600. Setting one size repeatedly would measure almost nothing
        // after the first pass.
        wide = !wide;
        page->setSize(wide ? kWidth * 2 : kWidth, wide ? kHeight * 2 : kHeight);
        benchmark::DoNotOptimize(page->GetNamedChildAt(0)->getWidth());
    }
}
BENCHMARK(SmartComponentPageLayout)->Unit(benchmark::kMicrosecond);
} // namespace
