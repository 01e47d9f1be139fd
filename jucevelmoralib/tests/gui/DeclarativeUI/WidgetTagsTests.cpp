// Every tag of the text, display, meter, file, combo and envelope widgets builds from a minimal description
// and takes random parameter values (out of range and not-a-number among them), timer ticks and paints.
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

using JuceVelmoraLib::DeclarativeUI::IViewControlled;

// One generic loop serves the whole table: build, feed values, tick, paint, then check that the
// widget is still there. A new tag is covered by adding one string, without code of its own, as
// long as the string keeps the conventions of the array.
TEST(WidgetTags, EachBuildsAndTakesRandomValues)
{
    // The outer element must be titled "w", because the loop looks the widget up by that title,
    // and must have a space right after the tag name, because the geometry is inserted there. It
    // gives no x, y, w or h itself. Parameter references may only use Level, Data and Items, the
    // three names the loop registers.
    const char* const elements[] = {
        R"(<logger_output title="w"/>)",
        R"(<multisegment title="w" max-points="3" segment-color="0xFFFF8000"><multiple_params param="Level"/><multiple_params param="Items"/></multisegment>)",
        R"(<regen-drawing_multisegment title="w" max-points="2" segment-color="0xFFFF8000" grid-size="4"><multiple_params param="Items"/><multiple_params param="Level"/></regen-drawing_multisegment>)",
        R"(<loopablemultisegment title="w" max-points="3" segment-color="0xFFFF8000"><multiple_params param="Level"/><multiple_params param="Items"/></loopablemultisegment>)",
        R"(<regen-drawing_loopablemultisegment title="w" max-points="3" segment-color="0xFFFF8000"><multiple_params param="Level"/></regen-drawing_loopablemultisegment>)",
        R"(<adsrenvelope title="w"><multiple_params param="Level" title="attack"/><multiple_params param="Level" title="decay"/><multiple_params param="Level" title="sustain"/><multiple_params param="Level" title="release"/></adsrenvelope>)",
        R"(<adsrenvelope title="w" feedback-type="smooth-scanner" allow-curve-edition="1" sustain-style="line"><multiple_params param="Level" title="attack"/><multiple_params param="Level" title="decay"/><multiple_params param="Level" title="sustain"/><multiple_params param="Level" title="release"/><multiple_params param="Level" title="att_curve"/><multiple_params param="Items" title="feedback_current_phase"/></adsrenvelope>)",
        R"(<textbox title="w" editable="1"/>)",
        R"(<textbox title="w" param="Data" data-type="hex"/>)",
        R"(<textbox title="w" param="Items" data-type="dec" discrete-offset="1"/>)",
        R"(<codebox title="w"/>)",
        R"(<file_navigator title="w" param="Data"/>)",
        R"(<webbrowser title="w"/>)",
        R"(<paramtext title="w" param="Level"/>)",
        R"(<vumeterpeak title="w" param="Items"><multiple_params param="Level" title="l"/></vumeterpeak>)",
        R"(<vumeterclip title="w" reset-time="100"><multiple_params param="Level" title="Peak"/><multiple_params param="Items" title="Reset Mode"/></vumeterclip>)",
        R"(<softvumeter title="w" param="Level" peak-hold-time="80" peak-cursor-size="2" backlight="0.5" glow="0.1"><optionalcolor color="0xFFFF0000" threshold="-6"/><optionalclippingcolor color="0xFFFFFFFF" threshold="0"/></softvumeter>)",
        R"(<imagevumeter title="w" param="Level" peak-hold-time="80"/>)",
        R"(<vumeter title="w" param="Level" show-peak="1"/>)",
        R"(<autoscroll-label title="w" text="a long text that will have to scroll inside its label"/>)",
        R"(<combobox title="w" param="Items" display-drop-down="1"/>)",
        R"(<flex-horizontal title="w" horizontal-align="space-evenly"><smartcomponent title="c" x="0" y="0" w="5" h="5"/></flex-horizontal>)",
        R"(<sclist title="w"><smartcomponent title="w_Item_1" x="0" y="0" w="5" h="5"/></sclist>)",
        R"(<dynalist title="w" template-comp="t" initial-nb-elem="2"><button title="t" x="0" y="0" w="5" h="5"/></dynalist>)",
        R"(<zoomablecomponent title="w" attached_comp="c" stretch-width="1"><smartcomponent title="c" check-bounds="0" x="0" y="0" w="80" h="60"/><button title="h_zoom_in" x="0" y="0" w="5" h="5"/></zoomablecomponent>)",
        R"(<progressbar title="w" param="Level"/>)",
        R"(<statusbar title="w"><multiple_params param="Level"/><multiple_params param="Data"/></statusbar>)",
        R"(<circularstatusbar title="w" param="Level" radius="10" thickness="2"/>)",
        R"(<shadower title="w"><button title="b" x="0" y="0" w="5" h="5"/></shadower>)",
        R"(<glower title="w" glow-thickness="3" glow-color="FFFF0000"><button title="b" x="0" y="0" w="5" h="5" rounded-corners-size="2"/></glower>)",
        R"(<spinner title="w" period="1" text="x"/>)",
        R"(<param-label title="w" param="Level" min-val="0" max-val="10" unit="dB"/>)",
        R"(<cablemanager title="w" nb-inputs="1" nb-outputs="2" none-index="0" param="Items"><cableinput title="w In 1" x="0" y="0" w="5" h="5" param="Items"/><cableoutput title="w Out 1" x="10" y="0" w="5" h="5" out-target="a"/><cableoutput title="w Out 2" x="20" y="0" w="5" h="5" out-target="b"/></cablemanager>)",
        R"(<led title="w" param="Level"/>)",
        R"(<pianoroll title="w" rows-count="1" steps-count="2" show-param-in-step="1"><multiple_params title="IsRunning" param="Level"/><multiple_params title="PositionPointerCurrentStep" param="Level"/><multiple_params title="PositionPointerInStep" param="Items"/><multiple_params title="SequencerState" param="Data"/><multiple_params title="SequencerParam1State" param="Data"/><multiple_params title="TrackLength" param="Items"/></pianoroll>)",
        R"(<blurable-component title="w"><smartcomponent title="c" x="0" y="0" w="5" h="5"/></blurable-component>)",
        R"(<flex-vertical title="w" adapt-to-children-length="1" animate-resize="1"><smartcomponent title="c" x="0" y="0" w="5" h="5"/></flex-vertical>)",
        R"(<copyicon title="w" index="2" hover="1" tooltip-copy="c" tooltip-paste="p"/>)",
        R"(<liveclock title="w" param="Level"/>)",
        R"(<velocityviewer title="w" notes-height="10"/>)",
        R"(<filedroptarget title="w" wildcard="*.wav"/>)",
        R"(<modulemanager title="w" empty-index="0"><multiple_params param="Items"/><multiple_params param="Items"/><smartcomponent title="m0" x="0" y="0" w="5" h="5"/><smartcomponent title="m1" x="0" y="0" w="5" h="5"/></modulemanager>)",
        R"(<stomps title="w" nb-effects="1" empty-index="0" param="Items"><smartcomponent title="Effect a 1" x="0" y="0" w="5" h="5"/><smartcomponent title="Effect b 1" x="0" y="0" w="5" h="5"/></stomps>)",
        R"(<undosystemdisplay title="w"><button title="Undo" x="0" y="0" w="5" h="5"/><button title="Redo" x="5" y="0" w="5" h="5"/></undosystemdisplay>)",
        R"(<undosystemdisplaylist title="w" title-color="0xFFFFFFFF" header-color="0xFFFFFFFF" bar-color="0xFFFFFFFF" font="" fontsize-title="12" fontsize="12" scrollbar-width="5" row-height="5" bg-hover-color="0xFF000000" bg-active-color="0xFF000000" text-hover-color="0xFFFFFFFF" text-active-color="0xFFFFFFFF" text-color-grey="0xFF808080"/>)",
    };
    // The seed is fixed, so a failing element fails again on the next run. The generator lives
    // outside the loop and runs on from one element to the next, so a string inserted in the
    // middle of the table shifts the values that the later ones receive.
    std::mt19937 random(1234);
    // The range is wider than 0 to 1 on both sides: about a quarter of the draws fall below 0 and
    // a quarter above 1.
    std::uniform_real_distribution<float> values(-0.5f, 1.5f);
    for (const char* element : elements)
    {
        // These three locals are destroyed in reverse order: the widgets go first, while the modal
        // runner and the log capture are still in place. Keep them in this order.
        testkit::LogCapture log("gui debug\n");
        testkit::gui::ScriptedModalRunner runner;
        testkit::gui::WidgetFromXml gui;
        gui.AddParameter("Level", 1);
        gui.AddParameter("Data", 2).dataSize = 8;
        // Data starts with as many bytes as its dataSize declares, so its length is already right
        // when the widget is built.
        gui.Parameter(2).data.assign(8, '\0');
        // Items is the discrete parameter with four choices, while Level has no item list.
        gui.AddParameter("Items", 3).items = {"a", "b", "c", "d"};
        std::string xml(element);
        // The inserted text begins with its own space and lands before the existing one, so <led
        // title="w" .../> becomes <led x="0" y="0" w="40" h="30" title="w" .../>.
        xml.insert(xml.find(' '), R"( x="0" y="0" w="40" h="30")");
        // A fatal failure here ends the whole test, so the elements after the first one that
        // cannot be built are not tried in that run.
        ASSERT_TRUE(gui.Build(xml)) << element << ": " << gui.Error();
        auto* widget = gui.Find("w");
        ASSERT_NE(widget, nullptr) << element;
        // Either cast may give null, and the loop then skips that part. A widget with neither base
        // is still painted. juce::MultiTimer is not a juce::Timer, so a widget built on it gets no
        // ticks here.
        auto* view = dynamic_cast<IViewControlled*>(widget);
        auto* timer = dynamic_cast<juce::Timer*>(widget);
        // Not-a-number goes in at rounds 0, 17, 34, 51, 68 and 85, and painting happens at rounds
        // 0, 20, 40, 60 and 80. Round 0 does both, so the first paint follows a NaN update.
        for (int round = 0; round < 100; ++round)
        {
            for (const std::int32_t id : {1, 3})
                gui.Parameter(id).value = round % 17 == 0 ? std::numeric_limits<float>::quiet_NaN() : values(random);
            // Data receives one random byte repeated eight times, so its length stays right and
            // only the content varies.
            gui.Parameter(2).data = std::string(8, static_cast<char>(random() & 0xFF));
            // Writing the parameters above does not notify the widget; this call does. Entries
            // whose id is -1 have no parameter behind them and are passed over.
            if (view != nullptr)
                for (const auto& entry : view->GetEntries())
                    if (entry.mParamId != -1)
                        view->UpdateViewFromModel(entry.mParamId);
            // The callback is called directly, so no message loop has to run and no time has to
            // pass.
            if (timer != nullptr)
                timer->timerCallback();
            if (round % 20 == 0)
                testkit::gui::PaintComponent(*widget);
        }
        // Comparing pointers shows that the title still leads to the same object, neither removed
        // nor replaced during the rounds.
        EXPECT_EQ(gui.Find("w"), widget) << element;
        // The text is read after round 99, fourteen rounds after the last NaN, so this finds a
        // "nan" that stayed in the display once finite values were back.
        EXPECT_EQ(widget->GetText().find("nan"), std::string::npos) << element << ": " << widget->GetText();
    }
}
