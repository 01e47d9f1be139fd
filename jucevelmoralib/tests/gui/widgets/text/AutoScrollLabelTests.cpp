// The auto-scrolling label: a text that fits never moves; a wider one waits, moves a pixel a period, rests at
// its end and comes back; bad timing attributes keep the defaults with a warning.
#include "jucevelmoralib/src/widgets/text/AutoScrollLabel.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using JuceVelmoraLib::AutoScrollLabel;

namespace
{
// The label comes from a built description, so its attributes go through the same parsing as a
// real one. The pointer stays null when the build fails, hence each test asserts built before
// using it.
struct LabelRig
{
    explicit LabelRig(const std::string& attributes, int width = 100)
    {
        // The literal breaks off inside the w attribute so the number can be put between its
        // quotes: a width of 40 gives w="40" h="20".
        built = gui.Build(R"(<autoscroll-label title="l" x="0" y="0" w=")" + std::to_string(width) + R"(" h="20" )" +
                          attributes + "/>");
        label = gui.Find<AutoScrollLabel>("l");
    }
    testkit::gui::WidgetFromXml gui;
    bool built = false;
    AutoScrollLabel* label = nullptr;
};
} // namespace

TEST(AutoScrollLabel, ATextThatFitsNeverMoves)
{
    LabelRig rig(R"(text="ok")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_FALSE(rig.label->NeedsScroll());
    rig.label->StartScroll();
    EXPECT_FALSE(rig.label->isTimerRunning());
    // An offset is limited to the overflow of the text. This text has none, so a request for -5
    // ends at 0.
    rig.label->SetTextOffset(-5.0f);
    EXPECT_EQ(rig.label->GetOffset(), 0.0f);
}

TEST(AutoScrollLabel, AWideTextWaitsMovesAPixelAPeriodRestsAndComesBack)
{
    LabelRig rig("", 40);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.label->SetText("a text that is much wider than its little label");
    ASSERT_TRUE(rig.label->NeedsScroll());
    rig.label->StartScroll();
    ASSERT_TRUE(rig.label->isTimerRunning());
    EXPECT_EQ(rig.label->getTimerInterval(), 60);
    // Measured with a space at either end, because the end position checked below is that of the
    // padded text.
    const float width = rig.label->TextElement().GetFont().getStringWidthFloat(
        " a text that is much wider than its little label ");
    // Negative when the text is wider than the label: a text of 240 pixels in 40 gives -200, the
    // leftmost offset.
    const float overflow = 40.0f - width;

    // 500 ms of rest: nine ticks at 0, 60 ... 480 ms.
    for (int i = 0; i < 9; ++i)
    {
        rig.label->timerCallback();
        EXPECT_EQ(rig.label->GetOffset(), 0.0f) << i;
    }
    // The tenth tick stands for 540 ms, 40 ms past the rest, so the offset is 40/60 of a pixel to
    // the left. Time is counted in periods per call, not read from a clock, which lets the test
    // call the timer without waiting.
    rig.label->timerCallback();
    EXPECT_NEAR(rig.label->GetOffset(), (540.0f - 500.0f) / 60.0f * -1.0f, 1e-3f) << "moving a pixel per period";
    // Rounded up, so a fraction of a pixel still gets its tick. The five extra ticks end 340 to
    // 400 ms after the arrival, inside a rest of 500 ms.
    const int travelTicks = static_cast<int>(std::ceil(-overflow));
    for (int i = 0; i < travelTicks + 5; ++i)
        rig.label->timerCallback();
    EXPECT_NEAR(rig.label->GetOffset(), overflow, 1e-3f) << "at the end";
    int ticksBack = 0;
    // The bound on the ticks ends the loop even if the text never comes back.
    while (ticksBack < 2 * travelTicks && std::abs(rig.label->GetOffset()) > 1e-3f)
    {
        rig.label->timerCallback();
        ++ticksBack;
    }
    EXPECT_NEAR(rig.label->GetOffset(), 0.0f, 1e-3f) << "back at the start";
    // The way back takes as long as the way there, plus the rest at the end.
    EXPECT_GE(ticksBack, travelTicks);

    rig.label->StopScroll();
    EXPECT_FALSE(rig.label->isTimerRunning());
    EXPECT_EQ(rig.label->GetOffset(), 0.0f);
}

TEST(AutoScrollLabel, WithoutReverseScrollTheTextStaysAtItsEnd)
{
    LabelRig rig(R"(reverse-scroll="0")", 40);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.label->SetText("a text that is much wider than its little label");
    rig.label->StartScroll();
    // 400 ticks are 24 seconds of label time, enough for about 390 pixels of travel after the
    // first rest.
    for (int i = 0; i < 400; ++i)
        rig.label->timerCallback();
    EXPECT_LT(rig.label->GetOffset(), -10.0f);
}

TEST(AutoScrollLabel, OutOfRangeTimesKeepTheDefaultsWithAWarning)
{
    struct Case
    {
        std::string attributes;
        std::string warning;
    };
    const Case cases[] = {
        {R"(scroll-period="5")", "Scroll Period for component : l is out of range. Using default value of 60"},
        {R"(scroll-period="1500")", "Scroll Period for component : l is out of range. Using default value of 60"},
        {R"(scroll-delay="-1")", "Scroll Delay for component : l is out of range. Using default value of 500"},
        {R"(scroll-delay="2500")", "Scroll Delay for component : l is out of range. Using default value of 500"},
    };
    for (const Case& c : cases)
    {
        // Made before the rig, since the warning is logged while the label is being built.
        testkit::LogCapture log("GUI debug\n");
        LabelRig rig(c.attributes);
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        EXPECT_TRUE(log.Contains(c.warning)) << c.attributes;
        EXPECT_EQ(rig.label->mScrollPeriodMs, 60.0f);
        EXPECT_EQ(rig.label->mScrollDelayMs, 500.0f);
    }
}
