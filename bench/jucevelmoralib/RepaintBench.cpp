// One parameter change on a panel of 16 bars, in sections with labels as the editor lays them out: what the
// window is asked to repaint. Goal: only the changed bar (the counter "widgets_repainted" is 1 and
// "repainted_area_per_widget" at most 1), in well under 50 us per change.

#include "jucevelmoralib/src/widgets/sliders/views/SoftBar.h"

#include "testkit/gui/WidgetFromXml.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace
{
// A window that only records what it is asked to repaint, so that no display is needed.
class RecordingPeer : public juce::ComponentPeer
{
public:
    RecordingPeer(juce::Component& component, int styleFlags) : juce::ComponentPeer(component, styleFlags) {}
    // There is no native window behind this peer.
    void* getNativeHandle() const override { return nullptr; }
    void setVisible(bool) override {}
    void setTitle(const juce::String&) override {}
    // The stored bounds are the only state the geometry methods use: getBounds, contains and both
    // conversions read them.
    void setBounds(const juce::Rectangle<int>& bounds, bool) override { mBounds = bounds; }
    juce::Rectangle<int> getBounds() const override { return mBounds; }
    // Adds the window's position, and globalToLocal subtracts it, so the two undo each other: in a
    // window at (10, 20), local (5, 5) is global (15, 25).
    juce::Point<float> localToGlobal(juce::Point<float> p) override { return p + mBounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal(juce::Point<float> p) override { return p - mBounds.getPosition().toFloat(); }
    void setMinimised(bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen(bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon(const juce::Image&) override {}
    // The point is relative to the window, so the position is dropped first. The right and bottom
    // edges are outside: at 600 by 400, (599, 399) is in and (600, 400) is not.
    bool contains(juce::Point<int> p, bool) const override { return mBounds.withZeroOrigin().contains(p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop(bool) override { return false; }
    void toFront(bool) override {}
    void toBehind(juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    // Areas are only collected, never merged or painted, so each request stays visible until the
    // list is cleared.
    void repaint(const juce::Rectangle<int>& area) override { mRepainted.push_back(area); }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha(float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return {"Software Renderer"}; }
    void textInputRequired(juce::Point<int>, juce::TextInputTarget&) override {}

    std::vector<juce::Rectangle<int>> mRepainted;

private:
    juce::Rectangle<int> mBounds;
};

class Window : public juce::Component
{
public:
    // JUCE calls this from addToDesktop, and the component then owns the returned peer.
    juce::ComponentPeer* createNewPeer(int styleFlags, void*) override { return new RecordingPeer(*this, styleFlags); }
};

// Lays out two rows of eight bars, each with its label below. Bar 11 is in column 3 of the second
// row: x = 20 + 70 * 3 = 230, y = 40 + 200 = 240, with its label at y = 360. Bars are 40 wide at a
// step of 70, so none overlap, and repainting exactly one bar cannot touch another. The last label
// ends at x = 570 and y = 384, inside the 600 by 400 panel.
std::string Panel()
{
    std::string bars;
    for (int i = 0; i < 16; ++i)
    {
        const std::string x = std::to_string(20 + 70 * (i % 8));
        bars += "<softbar title=\"Bar" + std::to_string(i) + "\" param=\"P" + std::to_string(i) + "\" x=\"" + x +
                "\" y=\"" + std::to_string(40 + 200 * (i / 8)) +
                "\" w=\"40\" h=\"110\" bg-color=\"#FF1A1C20\" fg-color=\"#FFF0A040\" rounded-corners-size=\"6\"/>"
                "<label title=\"Label" +
                std::to_string(i) + "\" x=\"" + x + "\" y=\"" + std::to_string(160 + 200 * (i / 8)) +
                "\" w=\"60\" h=\"24\" text=\"P" + std::to_string(i) + "\" text-color=\"#FFE8E2D0\"/>";
    }
    return "<smartcomponent title=\"Panel\" x=\"0\" y=\"0\" w=\"600\" h=\"400\" bg-color=\"#FF23262B\">" + bars +
           "</smartcomponent>";
}

// Changes one parameter per pass, tells its bar, and then compares the areas recorded by the peer
// with the place of each bar in the window.
void BM_OneChangeRepaintsOnlyItsWidget(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI init;
    testkit::gui::WidgetFromXml gui(600, 400);
    // The names match the param attributes that Panel writes, and they are registered before the
    // panel is built.
    for (int i = 0; i < 16; ++i)
        gui.AddParameter("P" + std::to_string(i), i, 0.5f);
    if (!gui.Build(Panel()))
    {
        state.SkipWithError(gui.Error().c_str());
        return;
    }
    std::vector<JuceVelmoraLib::SoftBar*> bars;
    // The vector's index equals the number in the title, so bars[5] is the one bound to parameter
    // 5.
    for (int i = 0; i < 16; ++i)
        bars.push_back(gui.Find<JuceVelmoraLib::SoftBar>("Bar" + std::to_string(i)));
    Window window;
    window.setBounds(0, 0, 600, 400);
    juce::Component& root = gui.mGui.mRoot;
    // The window only shows the root, which belongs to the test gui.
    window.addAndMakeVisible(root);
    root.setBounds(0, 0, 600, 400);
    // Creates the recording peer, so the peer can be fetched only after this. The window must also
    // be visible, because JUCE drops repaint requests from hidden components.
    window.addToDesktop(0);
    window.setVisible(true);
    auto* peer = dynamic_cast<RecordingPeer*>(window.getPeer());
    if (peer == nullptr || bars[5] == nullptr)
    {
        state.SkipWithError("no window or no bar");
        return;
    }
    const juce::Rectangle<int> barArea = window.getLocalArea(bars[5], bars[5]->getLocalBounds());
    int step = 0;
    int widgets = 0;
    double areaShare = 0.0;
    for (auto _ : state)
    {
        // Also discards what showing the window recorded, so only this pass's change is counted.
        peer->mRepainted.clear();
        // The value alternates between 0.75 and 0.25, starting with 0.75, so each pass brings a
        // real change; setting the same value again could leave nothing to repaint.
        gui.Parameter(5).value = (++step % 2) == 0 ? 0.25f : 0.75f;
        bars[5]->UpdateViewFromModel(5);
        // The counting below is not part of the cost of a change, so the clock stops for it.
        state.PauseTiming();
        widgets = 0;
        for (JuceVelmoraLib::SoftBar* bar : bars)
        {
            const juce::Rectangle<int> area = window.getLocalArea(bar, bar->getLocalBounds());
            for (const juce::Rectangle<int>& repainted : peer->mRepainted)
                if (repainted.intersects(area))
                {
                    ++widgets;
                    // A bar counts once, however many recorded areas touch it.
                    break;
                }
        }
        double repaintedArea = 0.0;
        // Overlapping areas are summed in full, so painting the same bar twice shows up as a share
        // of 2. One request for exactly the bar gives 1.
        for (const juce::Rectangle<int>& repainted : peer->mRepainted)
            repaintedArea += static_cast<double>(repainted.getWidth()) * repainted.getHeight();
        areaShare = repaintedArea / (static_cast<double>(barArea.getWidth()) * barArea.getHeight());
        state.ResumeTiming();
    }
    // Both counters describe the last pass.
    state.counters["widgets_repainted"] = widgets;
    state.counters["repainted_area_per_widget"] = areaShare;
    // Deletes the peer, so the pointer to it must not be used from here on. The root is then
    // detached while both it and the window still exist.
    window.removeFromDesktop();
    window.removeChildComponent(&root);
}
BENCHMARK(BM_OneChangeRepaintsOnlyItsWidget)->Unit(benchmark::kMicrosecond);
} // namespace
