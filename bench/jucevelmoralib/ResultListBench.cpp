// The result list on 10,000 rows inside its scrolling container: one paint of the visible rows, and one key
// press that moves the selection and scrolls. Goal: under 2 ms each.
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"
#include "jucevelmoralib/src/widgets/lists/ResultList.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace
{
// Times one paint and one key press on a list that serves as its own row model. BenchList fills
// its rows while it is constructed; Rig then places the list in a container, loads and lays out
// both, and selects row 5000 so that the work happens far from the top. Each benchmark builds its
// own Rig before the timed loop, so neither the filling nor the first layout is measured.
struct Row
{
    std::string mName;
    std::string mBank;
    // Column 0 gives the name and any other index gives the bank, which matches the two columns
    // set in BenchList.
    std::string Text(std::int32_t column) const { return column == 0 ? mName : mBank; }
};

class BenchList : public JuceVelmoraLib::ResultList, public JuceVelmoraLib::SRows<Row>
{
public:
    BenchList() : ResultList("list", Style(), nullptr, "")
    {
        // Set in the body because the SRows base is constructed after ResultList.
        mRowModel = this;
        for (int i = 0; i < 10000; ++i)
            mRows.push_back({"Preset number " + std::to_string(i) + " with a rather long name", "Factory Bank"});
        mColumns.resize(2);
        mMarqueeEnabled = true;
    }
    void OnRowsChanged() override { LayoutChildren(); }

    // Static because it is called for the base class initialiser, before the BenchList object
    // exists.
    static JuceVelmoraLib::ResultListStyle Style()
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
};

// A container 400 x 300 showing the list, as a browser would.
struct Rig
{
    Rig()
    {
        container.setBounds(0, 0, 400, 300);
        auto* owned = new BenchList();
        list = owned;
        owned->mDescriptionBounds = {0, 0, 400, 300};
        owned->setBounds(0, 0, 400, 300);
        container.addAndMakeVisible(owned);
        container.AddNamedChild(owned);
        container.UpdateAfterChildrenLoading();
        owned->UpdateAfterChildrenLoading();
        owned->LayoutChildren();
        owned->SetBgColour(juce::Colour(0xFF101010u));
        owned->SetTextColour(juce::Colour(0xFFE0E0E0u));
        owned->SetSelectedRows({5000}, true);
    }
    JuceVelmoraLib::ZoomableComponent container {"zoom", "list", false, false, false, false};
    BenchList* list = nullptr;
};

void ResultListPaintVisibleRows(benchmark::State& state)
{
    // Declared before the rig so that it is destroyed last, after the components that need JUCE
    // running.
    const juce::ScopedJuceInitialiser_GUI gui;
    Rig rig;
    juce::Image image(juce::Image::ARGB, 400, 300, true);
    const juce::Rectangle<int> view = rig.container.GetViewport().getViewArea();
    for (auto _ : state)
    {
        juce::Graphics g(image);
        // Moves the scrolled view to the image's corner: with a view at y 99,900, list y 100,000
        // lands at image y 100. The clip below is then given in list coordinates.
        g.setOrigin(-view.getPosition());
        g.reduceClipRegion(view);
        rig.list->PaintComponent(g);
    }
}
BENCHMARK(ResultListPaintVisibleRows)->Unit(benchmark::kMillisecond);

void ResultListKeyPress(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    Rig rig;
    const juce::KeyPress down(juce::KeyPress::downKey);
    for (auto _ : state)
        rig.list->keyPressed(down);
}
BENCHMARK(ResultListKeyPress)->Unit(benchmark::kMillisecond);
} // namespace
