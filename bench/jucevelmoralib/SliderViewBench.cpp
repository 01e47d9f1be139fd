// The slider views' hot paths: one drag event on a bar from the toolkit's handler to the repaint request, and a
// bar with shadows and a fade and a text slider painted at scale 2. Goals: a drag event under 50 us; a 64 x 64
// view painted under 1 ms.

#include "jucevelmoralib/src/widgets/sliders/views/SoftBar.h"
#include "jucevelmoralib/src/widgets/sliders/views/TextSlider.h"

#include "testkit/gui/WidgetFromXml.h"

#include <benchmark/benchmark.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace
{
// Times drags on a bar and paints of two kinds of slider, each built from a one-element XML
// description. Build adds the "Level" parameter and returns the view, or marks the run as skipped
// and returns null, in which case its callers leave before their timed loop. The drag benchmark
// sends made-up mouse events from this helper straight to the bar's handlers, while the paint
// benchmarks share PaintAtScaleTwo and differ only in view type and XML.
juce::MouseEvent Event(juce::Component& component, juce::Point<float> at, juce::Point<float> down, juce::Time time)
{
    // The one time serves as both event time and press time, and the final argument says the mouse
    // has moved, even for the press and the release.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                            juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, time, down, time, 1, true);
}

// The element must bind to "Level" and carry the title "s", because both names are fixed here.
template <class View>
View* Build(testkit::gui::WidgetFromXml& gui, const std::string& element, benchmark::State& state)
{
    gui.AddParameter("Level", 5, 0.5f);
    if (!gui.Build(element))
    {
        state.SkipWithError(gui.Error().c_str());
        return nullptr;
    }
    return gui.Find<View>("s");
}

void BM_BarDragEvent(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI init;
    testkit::gui::WidgetFromXml gui;
    auto* bar = Build<JuceVelmoraLib::SoftBar>(
        gui, R"(<softbar title="s" param="Level" x="0" y="0" w="20" h="200" unbounded-drag="0"/>)", state);
    if (bar == nullptr)
        return;
    const juce::Point<float> down(10.0f, 100.0f);
    // The drags need a press first; the release after the loop ends the same gesture.
    bar->mouseDown(Event(*bar, down, down, juce::Time::getCurrentTime()));
    float y = 100.0f;
    float step = -1.0f;
    for (auto _ : state)
    {
        y += step;
        // Turns the pointer round at the ends: y falls from 100 to 9, the step becomes +1 and the
        // next y is 10; at 191 it turns back to 190. Each drag therefore differs by one pixel from
        // the last and stays within the 200 high bar.
        if (y < 10.0f || y > 190.0f)
            step = -step;
        bar->mouseDrag(Event(*bar, {10.0f, y}, down, juce::Time::getCurrentTime()));
    }
    bar->mouseUp(Event(*bar, {10.0f, y}, down, juce::Time::getCurrentTime()));
    benchmark::DoNotOptimize(gui.Parameter(5).value);
}
BENCHMARK(BM_BarDragEvent)->Unit(benchmark::kMicrosecond);

template <class View>
void PaintAtScaleTwo(benchmark::State& state, const std::string& element)
{
    const juce::ScopedJuceInitialiser_GUI init;
    testkit::gui::WidgetFromXml gui;
    View* view = Build<View>(gui, element, state);
    if (view == nullptr)
        return;
    // Sized for a 64 x 64 view at scale 2, so elements passed in should have that size. It is not
    // cleared between passes, and each paint goes over the one before.
    juce::Image image(juce::Image::ARGB, 128, 128, true);
    for (auto _ : state)
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(2.0f));
        view->paintEntireComponent(g, false);
    }
    benchmark::DoNotOptimize(image.getPixelAt(64, 64));
}

void BM_BarWithShadowsPaint(benchmark::State& state)
{
    PaintAtScaleTwo<JuceVelmoraLib::SoftBar>(
        state, R"(<softbar title="s" param="Level" x="0" y="0" w="64" h="64" inner-width="40" inner-height="48"
            bg-color="FF303030" fg-color="FFFF8000" fg-gradient="1" bg-gradient-size="0.5" rounded-corners-size="4"
            bar-inner-shadow="1" bar-inner-shadow-radius="4" bar-drop-shadow="1" bar-drop-shadow-radius="3"
            bar-drop-shadow-offset="2,2" center-color="FFFFFFFF"/>)");
}
BENCHMARK(BM_BarWithShadowsPaint)->Unit(benchmark::kMicrosecond);

void BM_TextSliderPaint(benchmark::State& state)
{
    PaintAtScaleTwo<JuceVelmoraLib::TextSlider>(
        state, R"(<textslider title="s" param="Level" x="0" y="0" w="64" h="64" text-color="FFFFFFFF"
            bg-color="FF303030" precision-displayed="2"/>)");
}
BENCHMARK(BM_TextSliderPaint)->Unit(benchmark::kMicrosecond);
} // namespace
