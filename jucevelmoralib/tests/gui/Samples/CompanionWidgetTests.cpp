// The small companions the lists copy: polled progress bars and their bound forms with the hide timer, the
// circular bar's required sizes, the shadower's relative sizes and visibility, the glower's outline and relative
// size, the spinner's turn and the parameter label's truncated value; and the dynamic list's copies of each kind.
#include "jucevelmoralib/src/Samples/ParamLabel.h"
#include "jucevelmoralib/src/widgets/misc/Spinner.h"
#include "jucevelmoralib/src/widgets/dialogs/StatusBars.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/containers/DynaList.h"
#include "jucevelmoralib/src/widgets/displays/Glower.h"
#include "jucevelmoralib/src/widgets/displays/Shadower.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace JuceVelmoraLib;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// Sets the value through the named slot. False means that the slot is missing or has another
// signature, so the caller's assertion fails in place of a call through a null pointer.
bool SetProgress(SmartComponent& component, double value)
{
    SignalSlotEntry entry;
    if (!component.GetSlot("SetProgress", entry))
        return false;
    const auto* callable = entry.GetSlotCallable<void(double)>();
    if (callable == nullptr)
        return false;
    (*callable)(value);
    return true;
}
} // namespace

TEST(ProgressBar, ShowsItsOwnValueOrSweepsForAnUnknownOne)
{
    ProgressBar bar("p");
    bar.setBounds(0, 0, 200, 10);
    bar.setVisible(true);
    ASSERT_TRUE(SetProgress(bar, 0.5));
    EXPECT_EQ(bar.GetText(), "50%");
    // A value the bar holds itself needs no polling; the timer serves the sweep and borrowed
    // values.
    EXPECT_FALSE(bar.isTimerRunning(IStatusBar::kPollTimer));
    EXPECT_EQ(bar.FilledSpan(200.0f), juce::Range<float>(0.0f, 100.0f));

    // A negative value means unknown progress: no percentage is shown, and the poll timer runs
    // every 100 ms to move the sweep.
    ASSERT_TRUE(SetProgress(bar, -1.0));
    EXPECT_EQ(bar.GetText(), "");
    EXPECT_TRUE(bar.isTimerRunning(IStatusBar::kPollTimer));
    EXPECT_EQ(bar.getTimerInterval(IStatusBar::kPollTimer), 100);
    // Replaces the bar's clock with a fixed time, so the position of the sweep can be checked
    // exactly.
    bar.mClock = [] { return std::int64_t {1000}; };
    // Phase 0.7: a segment from 30 % to 70 % of the width.
    EXPECT_NEAR(bar.FilledSpan(200.0f).getStart(), 60.0f, 1e-3f);
    EXPECT_NEAR(bar.FilledSpan(200.0f).getEnd(), 140.0f, 1e-3f);

    // The percentage is rounded to the nearest whole number: 99.6 gives 100 and 0.4 gives 0, where
    // truncation would give 99 for the first.
    for (const auto& [value, text] : {std::pair<double, const char*>(0.996, "100%"), {0.004, "0%"}})
    {
        SetProgress(bar, value);
        EXPECT_EQ(bar.GetText(), text);
    }
}

TEST(ProgressBar, PollsABorrowedValueUntilReset)
{
    ProgressBar bar("p");
    bar.setBounds(0, 0, 100, 10);
    bar.setVisible(true);
    bar.mConcatenatePercentAndStatus = true;
    // The bar keeps this address and reads it again at each poll, so the variable has to stay
    // alive until ResetStatus() drops the pointer.
    double progress = 0.1;
    bar.SetStatus(&progress, true, "");
    EXPECT_EQ(bar.GetText(), "10%");
    EXPECT_TRUE(bar.isTimerRunning(IStatusBar::kPollTimer));
    progress = 0.42;
    // The test calls the timer callback itself, so no message loop and no waiting are needed. The
    // new value shows up after this poll.
    bar.timerCallback(IStatusBar::kPollTimer);
    EXPECT_EQ(bar.GetText(), "42%");
    bar.ResetStatus();
    EXPECT_EQ(bar.GetPolledValue(), nullptr);
    EXPECT_FALSE(bar.IsShowingStatus());
    EXPECT_FALSE(bar.isTimerRunning(IStatusBar::kPollTimer));
}

TEST(ProgressBar, BoundBarHidesAfterItsDelay)
{
    testkit::gui::WidgetFromXml gui;
    auto& progress = gui.AddParameter("Progress", 1, 0.0f);
    ASSERT_TRUE(gui.Build(
        R"(<progressbar title="p" x="0" y="0" w="100" h="10" param="Progress" time-to-hide="300" close-on-hide="1"/>)"))
        << gui.Error();
    auto* bar = gui.Find<StatusBarControlled<ProgressBar>>("p");
    ASSERT_NE(bar, nullptr);
    progress.value = 0.3f;
    bar->UpdateViewFromModel(1);
    EXPECT_TRUE(bar->IsShowingStatus());
    EXPECT_EQ(bar->GetText(), "30%");
    // Reaching 1.0 is what starts the hide timer, with the 300 ms from time-to-hide. Until that
    // timer fires, the bar keeps showing its status.
    progress.value = 1.0f;
    bar->UpdateViewFromModel(1);
    ASSERT_TRUE(bar->isTimerRunning(IStatusBar::kHideTimer));
    EXPECT_EQ(bar->getTimerInterval(IStatusBar::kHideTimer), 300);
    bar->timerCallback(IStatusBar::kHideTimer);
    EXPECT_FALSE(bar->IsShowingStatus());
    // close-on-hide="1" asks for this second effect: the component itself disappears along with
    // its status.
    EXPECT_FALSE(bar->isVisible());
}

TEST(StatusBars, DescriptionErrors)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // Each description is wrong in one respect, a parameter of the wrong kind, a missing attribute
    // or a missing child. Some messages start with the component's title and some do not, so the
    // check looks for the text anywhere in the error.
    const Case cases[] = {
        {R"(<progressbar title="p" x="0" y="0" w="10" h="10" param="Data"/>)",
         "StatusBar first param should be a float (Progress)"},
        {R"(<statusbar title="p" x="0" y="0" w="10" h="10"><multiple_params param="Progress"/><multiple_params param="Other"/></statusbar>)",
         "StatusBar second param should be a data (Status)"},
        {R"(<circularstatusbar title="p" x="0" y="0" w="10" h="10" thickness="2"/>)",
         "p: Attribute (radius) required not defined"},
        {R"(<shadower title="s" x="0" y="0" w="10" h="10"/>)", "Shadower component s must have only one child."},
        {R"(<glower title="g" x="0" y="0" w="10" h="10" glow-thickness="2" glow-color="FFFF0000"/>)",
         "Glower component g must have only one child."},
        {R"(<glower title="g" x="0" y="0" w="10" h="10" glow-color="FFFF0000"><smartcomponent title="c"/></glower>)",
         "g: Attribute (glow-thickness) required not defined"},
        {R"(<glower title="g" x="0" y="0" w="10" h="10" glow-thickness="2"><smartcomponent title="c"/></glower>)",
         "g: Attribute (glow-color) required not defined"},
        {R"(<spinner title="s" x="0" y="0" w="10" h="10"/>)", "Attribute (period) required not defined"},
        {R"(<param-label title="l" x="0" y="0" w="10" h="10" param="Progress" max-val="3"/>)",
         "Attribute (min-val) required not defined"},
    };
    for (const Case& c : cases)
    {
        testkit::gui::WidgetFromXml gui;
        gui.AddParameter("Progress", 1);
        gui.AddParameter("Other", 3);
        // A data size makes this a data parameter, the wrong kind for a progress value. "Other"
        // above is a float, the wrong kind for the status text.
        gui.AddParameter("Data", 2).dataSize = 8;
        EXPECT_FALSE(gui.Build(c.xml)) << c.xml;
        EXPECT_NE(gui.Error().find(c.message), std::string::npos) << gui.Error();
    }
}

TEST(Shadower, SizesFollowTheHeightAndTheChildDecides)
{
    Shadower shadower("s", 2.0f, 2.0f, 4.0f, 0.4f, false, 1);
    shadower.setBounds(0, 0, 100, 100);
    auto* button = new Button("b", true);
    button->setBounds(10, 10, 50, 50);
    // With no builder at work, the test attaches the child itself. UpdateAfterChildrenLoading()
    // comes last because it relies on the single child being in place.
    shadower.addAndMakeVisible(button);
    shadower.AddNamedChild(button);
    shadower.UpdateAfterChildrenLoading();
    EXPECT_EQ(shadower.GetRadiusPixels(), 4);
    EXPECT_EQ(shadower.GetOffsetPixels(), juce::Point<int>(2, 2));
    // Doubling the height from 100 to 200 doubles the radius from 4 to 8 and both offsets from 2
    // to 4.
    shadower.setSize(200, 200);
    EXPECT_EQ(shadower.GetRadiusPixels(), 8);
    EXPECT_EQ(shadower.GetOffsetPixels(), juce::Point<int>(4, 4));

    struct Case
    {
        int mode;
        bool on;
        bool shown;
    };
    // Mode 1 shows the shadow while the toggle is off and mode 2 while it is on. Mode 0 comes last
    // and leaves the shadow shown, so the visibility checks after the loop start from a visible
    // shadow.
    for (const Case c : {Case {1, false, true}, {1, true, false}, {2, true, true}, {2, false, false}, {0, true, true}})
    {
        shadower.mToggleMode = c.mode;
        button->SetToggleState(c.on);
        shadower.onToggleStateChanged(button);
        EXPECT_EQ(shadower.IsShadowShown(), c.shown) << c.mode << " " << c.on;
    }
    button->setVisible(false);
    EXPECT_FALSE(shadower.IsShadowShown());
    button->setVisible(true);
    EXPECT_TRUE(shadower.IsShadowShown());

    // So small a radius at a height of 5 would come to less than a pixel; one pixel is the
    // minimum.
    Shadower small("t", 0.0f, 0.0f, 0.1f, 0.4f, false, 0);
    small.setBounds(0, 0, 5, 5);
    auto* child = new SmartComponent("c");
    small.addAndMakeVisible(child);
    small.AddNamedChild(child);
    small.UpdateAfterChildrenLoading();
    EXPECT_EQ(small.GetRadiusPixels(), 1);
}

TEST(Glower, GlowsAroundItsChildAtASizeThatFollowsTheHeight)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(R"(<glower title="g" x="0" y="0" w="100" h="60" glow-thickness="10" glow-color="FFFF0000">
        <smartcomponent title="c" x="20" y="20" w="60" h="20"/></glower>)"))
        << gui.Error();
    auto* glower = gui.Find<Glower>("g");
    ASSERT_NE(glower, nullptr);
    EXPECT_FLOAT_EQ(glower->GetGlowSize(), 10.0f);
    // The child covers x 20 to 80 and y 20 to 40. The three points lie 3 pixels outside its left,
    // top and right edges, within the glow of 10. The point at x = 5 is 15 pixels out, and (50,
    // 30) is the child's centre, 10 pixels from its nearest edges.
    const juce::Image painted = testkit::gui::PaintComponent(*glower);
    // The soft strokes reach out from the outline; far outside and deep inside nothing is painted.
    for (const juce::Point<int> p : {juce::Point<int>(17, 30), juce::Point<int>(50, 17), juce::Point<int>(83, 30)})
    {
        const juce::Colour c = testkit::gui::PixelAt(painted, p.x, p.y);
        EXPECT_GT(c.getAlpha(), 0) << p.toString();
        EXPECT_EQ(c.getGreen(), 0) << p.toString();
    }
    EXPECT_EQ(testkit::gui::PixelAt(painted, 5, 30).getAlpha(), 0);
    EXPECT_EQ(testkit::gui::PixelAt(painted, 50, 30).getAlpha(), 0);
    // The one-pixel outline in the glow colour itself is more opaque than the glow beside it.
    EXPECT_GT(testkit::gui::PixelAt(painted, 20, 30).getAlpha(), testkit::gui::PixelAt(painted, 17, 30).getAlpha());
    // The height goes from 60 to 120, and the glow from 10 to 20 with it.
    glower->setSize(200, 120);
    EXPECT_FLOAT_EQ(glower->GetGlowSize(), 20.0f);
}

TEST(Glower, RoundsTheCornersItsChildRounds)
{
    struct Case
    {
        int flags;
        bool topLeft, topRight, bottomLeft, bottomRight;
    };
    // Flag value 1 rounds both top corners, 5 (1 + 4) adds the bottom left one, and 15 rounds all
    // four, so the bits do not map one to one onto corners.
    for (const Case c : {Case {0, false, false, false, false},
                         {1, true, true, false, false},
                         {5, true, true, true, false},
                         {15, true, true, true, true}})
    {
        Glower glower("g", 10.0f, juce::Colours::red);
        glower.setBounds(0, 0, 100, 60);
        auto* child = new SmartComponent("c");
        child->setBounds(20, 20, 60, 20);
        child->SetRoundedCorners(c.flags);
        // With radius 8, the arc at the top left corner (20, 20) is centred on (28, 28). The
        // tested point (21, 21) is about 9.9 away from that centre, so it falls outside a rounded
        // corner but inside a square one. The other three points mirror it.
        child->SetRoundedCornersSize(8.0f);
        glower.addAndMakeVisible(child);
        glower.AddNamedChild(child);
        glower.UpdateAfterChildrenLoading();
        const juce::Path outline = glower.GetGlowOutline();
        // A point just inside each corner of the child lies outside the outline where that corner is rounded.
        EXPECT_EQ(!outline.contains(21.0f, 21.0f), c.topLeft) << c.flags;
        EXPECT_EQ(!outline.contains(79.0f, 21.0f), c.topRight) << c.flags;
        EXPECT_EQ(!outline.contains(21.0f, 39.0f), c.bottomLeft) << c.flags;
        EXPECT_EQ(!outline.contains(79.0f, 39.0f), c.bottomRight) << c.flags;
        // The centre must be inside for every flag value; an empty outline would otherwise pass as
        // one with four rounded corners.
        EXPECT_TRUE(outline.contains(50.0f, 30.0f));
    }
}

TEST(Spinner, TurnsOncePerPeriodAndStopsUpright)
{
    Spinner spinner("s", 2.0f);
    // A period of 2 is divided into 100 steps, so one step is 2 pi / 100 = pi / 50.
    EXPECT_NEAR(spinner.GetStep(), juce::MathConstants<double>::pi / 50.0, 1e-12);
    // While the spinner is hidden, switching it on starts no timer. The two ticks are therefore
    // made by hand, and they add up to 2 * pi / 50 = pi / 25.
    spinner.setVisible(false);
    spinner.SetSpinning(true);
    EXPECT_FALSE(spinner.isTimerRunning());
    spinner.timerCallback();
    spinner.timerCallback();
    EXPECT_NEAR(spinner.TextElement().GetRotation(), juce::MathConstants<float>::pi / 25.0f, 1e-6f);
    spinner.SetSpinning(false);
    EXPECT_EQ(spinner.TextElement().GetRotation(), 0.0f);
    EXPECT_FALSE(spinner.isTimerRunning());

    // Opened before the spinner is built, so a message from either the constructor or the tick is
    // caught. A period of 0 yields no usable step, and the text must stay upright.
    testkit::LogCapture log("gui debug\n");
    Spinner still("z", 0.0f);
    still.timerCallback();
    EXPECT_EQ(still.TextElement().GetRotation(), 0.0f);
    EXPECT_TRUE(log.Contains("is not above 0"));
}

TEST(ParamLabel, ShowsTheTruncatedValueAndItsUnit)
{
    struct Case
    {
        const char* range;
        float value;
        const char* text;
    };
    // 0.505 of 0 to 100 is 50.5 and shows as 50. At 0.49 the range from -24 to 24 gives -0.48,
    // which is cut towards zero: neither -1 nor "-0" appears. Without a unit, the separating space
    // remains.
    const Case cases[] = {{R"(min-val="0" max-val="100" unit="%")", 0.505f, "50 %"},
                          {R"(min-val="0" max-val="100" unit="%")", 1.0f, "100 %"},
                          {R"(min-val="-24" max-val="24")", 0.5f, "0 "},
                          {R"(min-val="-24" max-val="24")", 0.49f, "0 "}};
    for (const Case& c : cases)
    {
        testkit::gui::WidgetFromXml gui;
        gui.AddParameter("Level", 1, c.value);
        ASSERT_TRUE(gui.Build(std::string(R"(<param-label title="l" x="0" y="0" w="40" h="10" param="Level" )") +
                              c.range + "/>"))
            << gui.Error();
        EXPECT_EQ(gui.Find("l")->GetText(), c.text) << c.range << " at " << c.value;
    }
}

TEST(DynaList, CopiesShadowersProgressBarsAndSpinners)
{
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(R"(<dynalist title="L" x="0" y="0" w="100" h="100" template-comp="Row" initial-nb-elem="2">
        <shadower title="Row" x="0" y="0" w="50" h="40" radius="8" alpha="0.5" toggle-mode="2">
          <progressbar title="Bar" x="0" y="0" w="40" h="10"/>
        </shadower>
        </dynalist>
        <dynalist title="S" x="0" y="100" w="100" h="100" template-comp="Spin" initial-nb-elem="1">
          <spinner title="Spin" x="0" y="0" w="10" h="10" period="4"/></dynalist>)"))
        << gui.Error();
    // Copies are titled with their index, counted from 0, in front of the template's title, and so
    // are the children inside them: the second row is "1Row" and holds "1Bar".
    auto* shadower = gui.Find<Shadower>("1Row");
    ASSERT_NE(shadower, nullptr);
    EXPECT_EQ(shadower->getHeight(), 40);
    // Radius, alpha and toggle mode are read from a copy, to show that attributes set on the
    // template are carried over and not reset to defaults.
    EXPECT_EQ(shadower->GetRadiusPixels(), 8);
    EXPECT_FLOAT_EQ(shadower->mAlpha, 0.5f);
    EXPECT_EQ(shadower->mToggleMode, 2);
    EXPECT_NE(gui.Find<ProgressBar>("1Bar"), nullptr);
    EXPECT_EQ(gui.Find<DynaList>("L")->GetElements().size(), 2u);
    auto* spinner = gui.Find<Spinner>("0Spin");
    ASSERT_NE(spinner, nullptr);
    EXPECT_FLOAT_EQ(spinner->GetPeriod(), 4.0f);
}
