// The browser's result list: filling it with 10,000 rows and painting one screen of them. Goal: under 50 ms.
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{
// The style shared by the whole list. With rows 20 high, a view 600 high shows about 30 of the
// 10,000 rows. The colours are written as alpha, red, green and blue, all fully opaque.
JuceVelmoraLib::ResultListStyle Style()
{
    JuceVelmoraLib::ResultListStyle style;
    style.mFontSize = 12.0f;
    style.mRowHeight = 20.0f;
    style.mBgHoverColour = juce::Colour(0xFF303030u);
    style.mBgActiveColour = juce::Colour(0xFF0040FFu);
    style.mTextHoverColour = juce::Colour(0xFFFFFFFFu);
    style.mTextActiveColour = juce::Colour(0xFFFFFF00u);
    style.mTextGreyColour = juce::Colour(0xFF808080u);
    return style;
}

void PresetResultListFillAndPaint(benchmark::State& state)
{
    // Must outlive the container and the image, so it comes first.
    const juce::ScopedJuceInitialiser_GUI gui;
    JuceVelmoraLib::ZoomableComponent container {"zoom", "list", false, false, false, false};
    container.setBounds(0, 0, 800, 600);
    // Painting and filling need no browser controller.
    auto* list = new JuceVelmoraLib::PresetBrowserResultList("list", nullptr, Style(), 2);
    list->mDescriptionBounds = {0, 0, 800, 600};
    list->setBounds(0, 0, 800, 600);
    container.addAndMakeVisible(list);
    // The list is added twice, as a JUCE child and as a named child; both have to happen before
    // the two update calls that finish the loading.
    container.AddNamedChild(list);
    container.UpdateAfterChildrenLoading();
    list->UpdateAfterChildrenLoading();
    list->SetBgColour(juce::Colour(0xFF101010u));
    list->SetTextColour(juce::Colour(0xFFE0E0E0u));
    std::vector<JuceVelmoraLib::SBrowserRow> rows(10000);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        rows[i].mName = "Preset " + std::to_string(i) + " of a library with rather long names";
        rows[i].mType = "Bass";
        rows[i].mThird = "Designer " + std::to_string(i % 17);
        // Every third row is liked, so both kinds appear on the painted screen.
        rows[i].mLiked = i % 3 == 0;
    }
    // Painting goes into memory, so no window or display is needed.
    juce::Image image(juce::Image::ARGB, 800, 600, true);
    for (auto _ : state)
    {
        list->SetRows(rows);
        // A new context for each pass, because the origin and clip set below add to what a context
        // already has.
        juce::Graphics g(image);
        const juce::Rectangle<int> view = container.GetViewport().getViewArea();
        // Shifts the drawing so that the top left of the visible part falls on the image's corner:
        // scrolled to y = 400, a row at 400 is drawn at 0. The clip comes after the shift because
        // its rectangle is in list coordinates; set first, it would be read in image coordinates.
        g.setOrigin(-view.getPosition());
        g.reduceClipRegion(view);
        list->PaintComponent(g);
    }
}
BENCHMARK(PresetResultListFillAndPaint)->Unit(benchmark::kMillisecond);
} // namespace
