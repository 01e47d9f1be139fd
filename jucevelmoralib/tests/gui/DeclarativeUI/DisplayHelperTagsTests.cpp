// Every tag of the curve view, pads, scales, rulers, shapes and the matrix builds from a minimal description,
// at a zero size and at a small one, and takes random parameter values (out of range and not-a-number among
// them), timer ticks, clicks and paints without a fault.
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

using JuceVelmoraLib::DeclarativeUI::IViewControlled;

// Each pairing of a size and a description gets its own parameters, widget and log, so nothing
// carries over between them. The widget is built at 40 by 30, resized, and then driven for 60
// rounds: new parameter values and bytes, a push of those values into the view, a timer tick, and
// on every tenth round a click, a layout and a paint. Apart from the build checks, a pass means
// that nothing crashed or threw and that the same widget is still found at the end.
TEST(DisplayHelperTags, EachBuildsAtZeroAndSmallSizesAndTakesRandomValues)
{
    // Each outer element must carry the title w, by which the loop finds the widget, and a space
    // right after its tag name, where the loop inserts the bounds. The graduation with Exp(3) uses
    // the x delimiter because its text has a closing parenthesis followed by a quote, which would
    // end a plain raw string.
    const char* const elements[] = {
        R"(<curve-small-view title="w"><multiple_params param="Curve" title="Curve"/><multiple_params param="Rem" title="Remanence"/><multiple_params param="Items" title="Quantization"/><multiple_params param="Level" title="Tracking"/><multiple_params param="Level" title="Active"/></curve-small-view>)",
        R"(<xypad title="w"><multiple_params param="Level" title="XYPad X"/><multiple_params param="Level2" title="XYPad Y"/><multiple_params param="Items" title="XYPad Lock"/><smartcomponent title="w Pin" x="0" y="0" w="5" h="5"/></xypad>)",
        R"(<xyparameterpin title="w" time-ms="40"><multiple_params param="Level"/><multiple_params param="Level2"/></xyparameterpin>)",
        R"(<vocalfilter title="w"><multiple_params param="Level"/><multiple_params param="Level2"/></vocalfilter>)",
        R"(<distortion-screen title="w" param="Level"/>)",
        R"(<graduation title="w" sub-graduation-step="0.05" padding="30"/>)",
        R"x(<graduation title="w" style="left-to-right" mapping-type="Exp(3)" mapping-min="10" mapping-max="1"/>)x",
        R"(<matrixline title="w" param="Level" nb-column="8" mask="0xFF"/>)",
        R"(<matrixhighlight title="w" columns="4"><matrixline title="l" x="0" y="0" w="20" h="5" param="Level" nb-column="4" mask="15"/></matrixhighlight>)",
        R"(<custom-shaped-component title="w" rounded-corners-size="3" cubic-rounded-corners="1"><point x="0" y="0"/><point x="40" y="0"/><point x="40" y="30"/></custom-shaped-component>)",
        R"(<custom-shaped-component title="w" closed-shape="0" end-cap-style="rounded"><point x="0" y="0"/><point x="40" y="30"/></custom-shaped-component>)",
        R"(<joystick-path title="w" nb-points="1"><multiple_params param="Level" title="First Point X"/><multiple_params param="Level2" title="First Point Y"/><multiple_params param="Items" title="Feedback Next Point"/><multiple_params param="Level" title="Feedback Position In Segment"/><multiple_params param="Items" title="Last Active Point Index"/></joystick-path>)",
        R"(<timeruler title="w" max_time="100000000" ruler_height="20"/>)",
        R"(<timeruler title="w" max_time="0" ruler_height="0"/>)",
        R"(<syncedtimeruler title="w" ruler_height="10" length="64" resolution="24"/>)",
        R"(<syncedtimeruler title="w" ruler_height="10" length="0" param="Items"/>)",
        R"(<syncedtimeruler title="w" ruler_height="10" length="16"><multiple_params param="Items"/></syncedtimeruler>)",
        R"(<copyblockcomp title="w" index="2" nb-blocks="3" block-name="Slot" use-letters="1"/>)",
    };
    // The fixed seed repeats the same sequence on every run with a given standard library. The
    // generator is shared by all passes, so adding or reordering a description changes the values
    // that later ones receive.
    std::mt19937 random(4321);
    // The range runs half a unit past 0 and 1 on both sides, so about half of the draws fall
    // outside 0 to 1.
    std::uniform_real_distribution<float> values(-0.5f, 1.5f);
    for (const juce::Point<int> size : {juce::Point<int>(0, 0), juce::Point<int>(1, 1), juce::Point<int>(40, 30)})
        for (const char* element : elements)
        {
            // Declared before the GUI, so it is destroyed after it and still captures what the
            // widget logs while being torn down.
            testkit::LogCapture log("gui debug\n");
            testkit::gui::ScriptedModalRunner runner;
            testkit::gui::WidgetFromXml gui;
            gui.AddParameter("Level", 1);
            gui.AddParameter("Level2", 4);
            // The second argument is the id that Parameter() takes later. The announced dataSize
            // and the length of data are kept equal, 16 here and 256 for Rem.
            gui.AddParameter("Curve", 2).dataSize = 16;
            gui.Parameter(2).data.assign(16, '\0');
            gui.AddParameter("Rem", 5).dataSize = 256;
            gui.Parameter(5).data.assign(256, '\0');
            gui.AddParameter("Items", 3).items = {"a", "b", "c", "d"};
            std::string xml(element);
            // The bounds go in at the first space, just behind the outer tag name, so nested
            // elements keep their own. The inserted text brings its own leading space and the old
            // one then separates it from the title.
            xml.insert(xml.find(' '), R"( x="0" y="0" w="40" h="30")");
            ASSERT_TRUE(gui.Build(xml)) << element << ": " << gui.Error();
            auto* widget = gui.Find("w");
            ASSERT_NE(widget, nullptr) << element;
            // A zero size reaches the widget through a resize, as a collapsed parent gives it.
            widget->setSize(size.x, size.y);
            // Either cast gives null when the widget lacks that base, and the matching step below
            // is then skipped.
            auto* view = dynamic_cast<IViewControlled*>(widget);
            auto* timer = dynamic_cast<juce::Timer*>(widget);
            // Rounds 0, 17, 34 and 51 hand out not-a-number and rounds 0, 10 up to 50 paint, so
            // round 0 is the one that paints directly after not-a-number values.
            for (int round = 0; round < 60; ++round)
            {
                // Ids 1, 3 and 4 are Level, Items and Level2. Items gets the same fractional or
                // invalid values although it stands for a choice among four entries.
                for (const std::int32_t id : {1, 3, 4})
                    gui.Parameter(id).value = round % 17 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                              : values(random);
                // The bytes are overwritten in place, so the length stays at the announced
                // dataSize.
                for (char& byte : gui.Parameter(2).data)
                    byte = static_cast<char>(random() & 0xFF);
                for (char& byte : gui.Parameter(5).data)
                    byte = static_cast<char>(random() & 0xFF);
                // The values were written straight into the parameters, so the view is told of
                // them here. Entries whose id is -1 have no parameter to read and are passed over.
                if (view != nullptr)
                    for (const auto& entry : view->GetEntries())
                        if (entry.mParamId != -1)
                            view->UpdateViewFromModel(entry.mParamId);
                // Calling the callback directly gives exactly one tick per round without running a
                // message loop.
                if (timer != nullptr)
                    timer->timerCallback();
                if (round % 10 == 0)
                {
                    // The clicks land at (0,0), (10,3), (20,6), (30,2), (40,5) and (0,1), so many
                    // of them fall outside the widget at the two smaller sizes.
                    testkit::gui::Click(*widget, {static_cast<float>(round % 50), static_cast<float>(round % 7)});
                    widget->LayoutChildren();
                    testkit::gui::PaintComponent(*widget);
                }
            }
            // Comparing the pointer shows that no click or tick removed the widget or put another
            // in its place.
            EXPECT_EQ(gui.Find("w"), widget) << element;
        }
}
