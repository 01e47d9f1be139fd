// The EQ spectrum editor in its four modes, the lo-fi screen, the multi-band EQ, the circular bands viewer
// and the LFO screen each build at a zero size and at small ones, and take random parameter values (out of
// range and not-a-number among them), random stream keys and curves, timer ticks, clicks and paints without
// a fault.
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/displays/MultiBandEQ.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

using JuceVelmoraLib::DeclarativeUI::IViewControlled;

namespace
{
// Joins one multiple_params element per pair, in the order given, with the title first and the
// parameter second. Nothing is escaped, so the strings must not contain quotes or markup. Several
// titles may name the same parameter, which lets a handful of parameters drive a widget with many
// inputs.
std::string Titled(const std::vector<std::pair<const char*, const char*>>& params)
{
    std::string xml;
    for (const auto& [title, param] : params)
        xml += std::string(R"(<multiple_params title=")") + title + R"(" param=")" + param + R"("/>)";
    return xml;
}
} // namespace

// Every description is built at 40 by 30, resized and driven for 60 rounds with fresh parameters
// each time. Unlike a plain click test, the input here also includes drags and double clicks, so
// editing gestures run on top of invalid values.
TEST(EqAndShapeScreensRobustness, EachBuildsAtZeroAndSmallSizesAndTakesRandomValues)
{
    // Neighbouring controls alternate between Level and Level2, so frequency and gain of one band
    // differ while two parameters feed them all. Edited_Band reads Items, the parameter with a
    // list of choices.
    const std::string eqNames = Titled({{"Spectrum Stream 1", "Stream"},
                                        {"Low Shelf Frequency", "Level"},
                                        {"Low Shelf Gain", "Level2"},
                                        {"Low Shelf Curve", "Level"},
                                        {"Bell Frequency", "Level2"},
                                        {"Bell Gain", "Level"},
                                        {"Bell Q", "Level2"},
                                        {"High Shelf Frequency", "Level"},
                                        {"High Shelf Gain", "Level2"},
                                        {"High Shelf Curve", "Level"},
                                        {"Edited_Band", "Items"}});
    // Used by the force-filter mode, which names low pass and high pass controls where the
    // force-eq mode names shelves and a bell.
    const std::string filterNames = Titled({{"Spectrum Stream 1", "Stream"},
                                            {"Low Pass Frequency", "Level"},
                                            {"Low Pass Resonance", "Level2"},
                                            {"High Pass Frequency", "Level2"},
                                            {"High Pass Resonance", "Level"},
                                            {"Edited_Band", "Items"}});
    // The lo-fi screen takes two streams, so input and output get separate parameters with
    // different random bytes.
    const std::string lofiNames = Titled({{"audio-input", "Stream"},
                                          {"audio-output", "Stream2"},
                                          {"freq", "Level"},
                                          {"freq-cont", "Level2"},
                                          {"jitter", "Level"},
                                          {"pre-filter-on", "Level2"},
                                          {"pre-filter-freq", "Level"},
                                          {"post-filter-on", "Level"},
                                          {"post-filter-freq", "Level2"}});
    // Shared by both LFO screens below, which differ in their waveform lists, the feedback type
    // and the unipolar attribute.
    const std::string lfoNames = Titled({{"Shape", "Level"},
                                         {"Symmetry", "Level2"},
                                         {"ShapeEdit", "Level"},
                                         {"SymmetryEdit", "Level2"},
                                         {"Unipolar", "Level"},
                                         {"Phase", "Level2"},
                                         {"Setting", "Items"},
                                         {"Smooth", "Level"},
                                         {"KeyTrack", "Level2"},
                                         {"Fade", "Level2"},
                                         {"PhaseFeedback", "Level"},
                                         {"ValueFeedback", "Level2"}});
    // All three bands of the multi-band EQ reuse this text, so they depend on Level and Level2
    // alone. The loop that feeds the bands relies on that.
    const std::string band = Titled({{"Freq", "Level"}, {"Gain", "Level2"}, {"Q", "Level"}, {"Active", "Level2"}});
    // These are strings and not literals because the parameter lists are joined in at run time.
    // Each still needs the title w and a space after its tag name for the steps below.
    const std::string elements[] = {
        R"(<eq_spectrum title="w" nb-spectrum-streams="1" filter-curve-type="feedback" nb-filter-feedbacks="1" fill-between-filters="1,1">)" +
            Titled({{"s", "Stream"}, {"c", "Curve"}, {"width", "Level"}}) + "</eq_spectrum>",
        R"(<eq_spectrum title="w" nb-spectrum-streams="1" filter-curve-type="force-eq" edited-band-param="1" point-style="simple-circle">)" +
            eqNames + "</eq_spectrum>",
        R"(<eq_spectrum title="w" nb-spectrum-streams="1" filter-curve-type="force-filter" edited-band-param="1">)" +
            filterNames + "</eq_spectrum>",
        R"(<eq_spectrum title="w" nb-spectrum-streams="1" filter-curve-type="simple-hp-lp" padding-ratio="0.1">)" +
            Titled(
                {{"Spectrum Stream 1", "Stream"}, {"High Pass Frequency", "Level"}, {"Low Pass Frequency", "Level2"}}) +
            "</eq_spectrum>",
        R"(<filterscreen_lofi title="w" db-auto-scale="1">)" + lofiNames + "</filterscreen_lofi>",
        R"(<multibandeq title="w">)" + Titled({{"Scale", "Level"}}) + R"(<band type="Peak">)" + band +
            R"(</band><band type="LowShelf">)" + band + R"(</band><band type="HiShelf">)" + band +
            "</band></multibandeq>",
        R"(<circular-bands-view title="w" nb-bands="4">)" +
            Titled({{"Band0", "Level"}, {"Band1", "Level2"}, {"Band2", "Level"}, {"Band3", "Level2"}}) +
            "</circular-bands-view>",
        R"(<lfoscreen title="w" waveforms="Sine,SampleAndHold,Saw" feedback-type="smooth-scanner">)" + lfoNames +
            "</lfoscreen>",
        R"(<lfoscreen title="w" waveforms="Triangle" unipolar="1">)" + lfoNames + "</lfoscreen>",
    };
    // A fixed seed, with one generator for all passes, so what a description receives depends on
    // its place in the list.
    std::mt19937 random(8765);
    std::uniform_real_distribution<float> values(-0.5f, 1.5f);
    for (const juce::Point<int> size : {juce::Point<int>(0, 0), juce::Point<int>(1, 1), juce::Point<int>(40, 30)})
        for (const std::string& element : elements)
        {
            // Outlives the GUI declared after it, so messages from the widget's destruction are
            // captured as well.
            testkit::LogCapture log("gui debug\n");
            testkit::gui::WidgetFromXml gui;
            gui.AddParameter("Level", 1);
            gui.AddParameter("Level2", 4);
            gui.AddParameter("Curve", 2).dataSize = 160;
            gui.Parameter(2).data.assign(160, '\0');
            gui.AddParameter("Items", 3).items = {"a", "b", "c", "d"};
            // Ids 6 and 7 are the two streams. Each holds eight bytes, zero during the build and
            // random from the first round on.
            for (const int id : {6, 7})
            {
                gui.AddParameter(id == 6 ? "Stream" : "Stream2", id).dataSize = 8;
                gui.Parameter(id).data.assign(8, '\0');
            }
            std::string xml(element);
            // Puts the bounds behind the outer tag name only; the nested band elements are left
            // without any.
            xml.insert(xml.find(' '), R"( x="0" y="0" w="40" h="30")");
            ASSERT_TRUE(gui.Build(xml)) << element << ": " << gui.Error();
            auto* widget = gui.Find("w");
            ASSERT_NE(widget, nullptr) << element;
            // The build always sees 40 by 30 and the tested size arrives as a resize, which for
            // the last size changes nothing.
            widget->setSize(size.x, size.y);
            auto* view = dynamic_cast<IViewControlled*>(widget);
            auto* timer = dynamic_cast<juce::Timer*>(widget);
            // Null for everything but the multi-band EQ, whose bands take their updates separately
            // from the widget.
            auto* eq = dynamic_cast<JuceVelmoraLib::MultiBandEQ*>(widget);
            for (int round = 0; round < 60; ++round)
            {
                // Level, Items and Level2 become not-a-number in rounds 0, 17, 34 and 51, and
                // otherwise take a draw between -0.5 and 1.5.
                for (const std::int32_t id : {1, 3, 4})
                    gui.Parameter(id).value = round % 17 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                              : values(random);
                // Curve and both streams get new bytes every round, with their lengths unchanged.
                for (const std::int32_t id : {2, 6, 7})
                    for (char& byte : gui.Parameter(id).data)
                        byte = static_cast<char>(random() & 0xFF);
                if (view != nullptr)
                    for (const auto& entry : view->GetEntries())
                        if (entry.mParamId != -1)
                            view->UpdateViewFromModel(entry.mParamId);
                // The widget's own entries were handled above. The bands are reached one by one,
                // and ids 1 and 4, Level and Level2, are the only parameters their descriptions
                // name.
                if (eq != nullptr)
                    for (std::size_t b = 0; b < eq->GetBandCount(); ++b)
                        for (const std::int32_t id : {1, 4})
                            eq->GetBand(b).UpdateViewFromModel(id);
                // One tick per round, after the new values are in, so the callback works on the
                // state just pushed.
                if (timer != nullptr)
                    timer->timerCallback();
                if (round % 10 == 0)
                {
                    testkit::gui::Click(*widget, {static_cast<float>(round % 50), static_cast<float>(round % 7)});
                    // The drag ends at a height of 40, below the widget even at its largest, so it
                    // always leaves the bounds. In round 50 it also ends beyond the right edge.
                    testkit::gui::Drag(*widget, {5.0f, 5.0f}, {static_cast<float>(round), 40.0f}, 3);
                    testkit::gui::DoubleClick(*widget, {static_cast<float>(round % 40), 10.0f});
                    // Layout and paint come after the gestures, so they meet whatever state the
                    // gestures left behind.
                    widget->LayoutChildren();
                    testkit::gui::PaintComponent(*widget);
                }
            }
            // Neither the gestures nor the ticks may have removed or replaced the widget.
            EXPECT_EQ(gui.Find("w"), widget) << element;
        }
}
