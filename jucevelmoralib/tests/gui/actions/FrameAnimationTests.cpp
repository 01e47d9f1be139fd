// Frame animations: strip frames on show and hide, reversed frames, eased fades, cancelled and first changes,
// relative speed, reversal mid-run, button toggles, a single step, and the description errors. Frames are
// painted headless from a strip the test writes.
#include "jucevelmoralib/src/actions/FrameAnimation.h"
#include "jucevelmoralib/src/actions/UIActions.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"

#include "ActionTestSupport.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::Animation;
using namespace actiontest;

namespace
{
// Red grows by 20 with each frame, from 20 to 200, so the colour of one pixel tells the frame
// number. More than 12 frames would overflow the 8-bit channel.
juce::Colour FrameColour(int frame)
{
    return juce::Colour(static_cast<juce::uint8>(20 * frame), 40, 200);
}

// A button whose state is a plain public flag. Setting it notifies no listener, so the tests call
// the animation's callback themselves.
class Toggle : public JuceVelmoraLib::ButtonBase
{
public:
    using ButtonBase::ButtonBase;
    bool GetToggleState() const override { return mOn; }
    void SetToggleState(bool on) override { mOn = on; }
    bool mOn = false;
};

// Fixture that runs an animation without waiting: tests call timerCallback by hand, one call per
// tick, and identify the frame by its painted colour. The two recorders put the end and last-step
// signals into the journal.
class Frames : public ActionFixture
{
protected:
    Frames()
    {
        std::vector<juce::Image> frames;
        for (int frame = 1; frame <= 10; ++frame)
            frames.push_back(testkit::gui::ImageFixtures::Solid(FrameColour(frame), 8, 8));
        // The XML names this strip in two parts, img-path="glow" and img-ext=".astr".
        images.WriteStrip("glow.astr", frames);
        parent.setBounds(0, 0, 50, 50);
        // The lamp has the size of a frame, so its centre pixel always lies on the strip.
        lamp.setBounds(0, 0, 8, 8);
        parent.addAndMakeVisible(lamp);
        button.setBounds(10, 0, 8, 8);
        parent.addAndMakeVisible(button);
        context.mComponents["lamp"] = &lamp;
        context.mComponents["button"] = &button;
        // Make reaches the recorders by index, so "out" has to be added first and "last" second.
        AddRecorder("out");
        AddRecorder("last");
    }
    // Ends the animation while all members still exist. By declaration order alone, the time its
    // clock reads would go before it.
    ~Frames() override { animation.reset(); }

    Animation& Make(const std::string& attributes, const std::string& component = "lamp")
    {
        animation = Animation::Create(Parse("<animation component=\"" + component + "\" " + attributes + "/>"), "anim",
                                      context);
        // The clock stands still, as no test moves the time, so steps come from the ticks alone.
        animation->SetClock([this] { return now; });
        EXPECT_TRUE(SignalConnector(*animation, *recorders[0]).Connect("AnimationEnded", "Void"));
        EXPECT_TRUE(SignalConnector(*animation, *recorders[1]).Connect("AnimationLastStep", "Void"));
        return *animation;
    }

    // The frame number the lamp shows (0: none).
    int ShownFrame()
    {
        // Paints the lamp by itself. A colour that matches none of the ten frames gives 0, which
        // the tests read as no animation frame.
        const juce::Image painted = testkit::gui::PaintComponent(lamp);
        const juce::Colour colour = testkit::gui::PixelAt(painted, 4, 4);
        for (int frame = 1; frame <= 10; ++frame)
            if (testkit::gui::NearlyEqual(colour, FrameColour(frame)))
                return frame;
        return 0;
    }

    testkit::gui::ImageFixtures images;
    SmartComponent parent {"parent"};
    SmartComponent lamp {"lamp"};
    Toggle button {"button"};
    std::unique_ptr<Animation> animation;
    std::int64_t now = 5000000000;
};
} // namespace

TEST_F(Frames, ShowPlaysTheStripThenEnds)
{
    Animation& a = Make(R"(time-ms="450" nb-step="10" type="show" img-path="glow" img-ext=".astr")");
    // The first change after building is not animated.
    lamp.setVisible(false);
    EXPECT_FALSE(lamp.isVisible());
    EXPECT_EQ(ShownFrame(), 0);

    lamp.setVisible(true);
    EXPECT_TRUE(lamp.isVisible());
    // Ten steps have nine gaps between them: 450 / 9 = 50.
    EXPECT_EQ(a.getTimerInterval(), 50);
    // Showing the lamp already displays frame 1, so nine ticks are enough to reach frame 10.
    std::vector<int> shown {ShownFrame()};
    for (int tick = 2; tick <= 10; ++tick)
    {
        a.timerCallback();
        shown.push_back(ShownFrame());
    }
    EXPECT_EQ(shown, (std::vector<int> {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // The last step is signalled when frame 10 appears. The end follows one tick later, which
    // stops the timer and takes the frame away but leaves the lamp visible.
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"last.Void"});
    a.timerCallback();
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"out.Void"});
    EXPECT_FALSE(a.isTimerRunning());
    EXPECT_EQ(ShownFrame(), 0);
    EXPECT_TRUE(lamp.isVisible());
}

TEST_F(Frames, HideWaitsForTheLastFrameAndReversePlaysBackwards)
{
    Animation& a = Make(R"(time-ms="90" nb-step="10" type="hide" reverse="true" img-path="glow" img-ext=".astr")");
    // Uses up the first change, which is never animated; without it the hide below would happen at
    // once.
    lamp.setVisible(true);
    lamp.setVisible(false);
    // The lamp has to stay visible while its frames play, and it is hidden only by the tick after
    // the last frame. Reversed, step 1 shows frame 10 and step 10 shows frame 1.
    EXPECT_TRUE(lamp.isVisible());
    EXPECT_EQ(a.getTimerInterval(), 10);
    EXPECT_EQ(ShownFrame(), 10);
    a.timerCallback();
    EXPECT_EQ(ShownFrame(), 9);
    for (int tick = 3; tick <= 10; ++tick)
        a.timerCallback();
    EXPECT_EQ(ShownFrame(), 1);
    EXPECT_TRUE(lamp.isVisible());
    a.timerCallback();
    EXPECT_FALSE(lamp.isVisible());
    // Showing a hide animation's component happens at once.
    lamp.setVisible(true);
    EXPECT_TRUE(lamp.isVisible());
    EXPECT_FALSE(a.isTimerRunning());
}

TEST_F(Frames, FadesFollowTheEasingOfTheOpacity)
{
    Animation& a = Make(R"(time-ms="1000" nb-step="11" type="show" alpha-fading="true" easing="OutQuad"
                           img-path="glow" img-ext=".astr")");
    lamp.setVisible(false);
    lamp.setVisible(true);
    EXPECT_FLOAT_EQ(lamp.getAlpha(), 0.0f);
    for (int tick = 1; tick <= 5; ++tick)
        a.timerCallback();
    // Five of ten gaps are half the time, and OutQuad gives 1 - (1 - 0.5)² = 0.75. The tolerance
    // is half a step of the 8 bits in which JUCE stores a component's opacity.
    EXPECT_NEAR(lamp.getAlpha(), 0.75f, 0.5f / 255.0f);
    // Painted with its parent, frame 6 shows at three quarters opacity.
    const juce::Colour painted = testkit::gui::PixelAt(testkit::gui::PaintComponent(parent), 4, 4);
    // 0.75 of 255 is about 191. The colour is compared with its alpha set to full, and the
    // tolerance of 3 covers the rounding of blended channels while frames still differ by 20.
    EXPECT_NEAR(painted.getAlpha(), 191, 2);
    EXPECT_TRUE(testkit::gui::NearlyEqual(painted.withAlpha(static_cast<juce::uint8>(255)), FrameColour(6), 3));
    for (int tick = 6; tick <= 10; ++tick)
        a.timerCallback();
    EXPECT_FLOAT_EQ(lamp.getAlpha(), 1.0f);
}

TEST_F(Frames, CancelSwallowsOneChangeAndDisabledChangesPassAtOnce)
{
    Animation& a = Make(R"(time-ms="450" nb-step="10" type="show" img-path="glow" img-ext=".astr")");
    lamp.setVisible(false);
    // The cancel applies to the next change only: the first show is lost altogether and the lamp
    // stays hidden, the second one runs.
    Call<void()>(a, "CancelAnimation");
    lamp.setVisible(true);
    EXPECT_FALSE(lamp.isVisible());
    EXPECT_FALSE(a.isTimerRunning());
    lamp.setVisible(true);
    EXPECT_TRUE(lamp.isVisible());
    EXPECT_TRUE(a.isTimerRunning());

    Call<void(std::int32_t)>(a, "SetEnabled", 0);
    lamp.setVisible(false);
    EXPECT_FALSE(lamp.isVisible());
}

TEST_F(Frames, TriggerOnSignalWaitsForTrigAnimation)
{
    Animation& a = Make(
        R"(time-ms="450" nb-step="10" type="show" trig-on-signal="true" trig-even-on-first-time="true")");
    // The qualified call goes past the lamp's own setVisible, so the animation doesn't see it and
    // the show below is still the first change. With trig-even-on-first-time that one waits for
    // the signal too.
    lamp.juce::Component::setVisible(false);
    lamp.setVisible(true);
    EXPECT_FALSE(lamp.isVisible());
    Call<void()>(a, "TrigAnimation");
    EXPECT_TRUE(lamp.isVisible());
    EXPECT_TRUE(a.isTimerRunning());
    // Hiding a show animation's component needs no signal.
    lamp.setVisible(false);
    EXPECT_FALSE(lamp.isVisible());
}

TEST_F(Frames, SpeedAndReversalChangeARunningAnimation)
{
    Animation& a = Make(R"(time-ms="900" nb-step="10" type="show" img-path="glow" img-ext=".astr")");
    lamp.setVisible(false);
    lamp.setVisible(true);
    EXPECT_EQ(a.getTimerInterval(), 100);
    Call<void(double)>(a, "SetRelativeSpeed", 2.0);
    // The period is the base of 900 / 9 = 100 divided by the speed.
    EXPECT_EQ(a.Period(), 50);
    a.timerCallback();
    EXPECT_EQ(a.getTimerInterval(), 50);
    Call<void(double)>(a, "SetRelativeSpeed", 0.0);
    EXPECT_FALSE(a.isTimerRunning());
    // Speed 0 stops the timer but keeps the step. Setting a speed again moves on one step at once,
    // without waiting for a tick, so the checks below count from this value.
    const int frozen = a.GetCurrentStep();
    Call<void(double)>(a, "SetRelativeSpeed", 1.0);
    EXPECT_EQ(a.GetCurrentStep(), frozen + 1);
    EXPECT_EQ(ShownFrame(), frozen + 1);
    // Reversed halfway: it goes on from the mirrored step.
    Call<void(std::int32_t)>(a, "SetReversed", 1);
    // With frozen at 2 the current step is 3, and reversing makes it 10 - 3 - 1 = 6. The next tick
    // goes to step 7, which shows frame 4 in reverse.
    EXPECT_EQ(a.GetCurrentStep(), 10 - (frozen + 1) - 1);
    a.timerCallback();
    EXPECT_EQ(ShownFrame(), 10 - (10 - (frozen + 1) - 1));
    // A tiny speed keeps the period finite and within range.
    Call<void(double)>(a, "SetRelativeSpeed", 1e-30);
    // 100 divided by such a speed is far beyond an int, so the period stops at the largest one. A
    // negative speed ends at the other limit, 1.
    EXPECT_EQ(a.Period(), 2147483647);
    Call<void(double)>(a, "SetRelativeSpeed", -4.0);
    EXPECT_EQ(a.Period(), 1);
}

TEST_F(Frames, ButtonTogglesRestartTheAnimation)
{
    // The types on and off need a button, so this test can't use the lamp.
    Animation& a = Make(R"(time-ms="450" nb-step="10" type="on" img-path="glow" img-ext=".astr")", "button");
    button.mOn = true;
    a.onToggleStateChanged(&button);
    EXPECT_EQ(a.GetCurrentStep(), 1);
    EXPECT_TRUE(a.isTimerRunning());
    button.mOn = false;
    a.onToggleStateChanged(&button);
    EXPECT_EQ(a.GetCurrentStep(), 1);
}

TEST_F(Frames, ASingleStepTicksOnceWithTheWholeTime)
{
    Animation& a = Make(R"(time-ms="300" nb-step="1" type="show" alpha-begin="0.2" alpha-end="0.6")");
    lamp.setVisible(false);
    lamp.setVisible(true);
    // One step has no gap to divide by, so the whole time becomes the interval. The opacity goes
    // straight to alpha-end, and the single tick sends both signals, last step first. The two
    // alpha attributes work here without alpha-fading.
    EXPECT_EQ(a.getTimerInterval(), 300);
    EXPECT_NEAR(lamp.getAlpha(), 0.6f, 0.5f / 255.0f);
    a.timerCallback();
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"last.Void", "out.Void"}));
    EXPECT_FALSE(a.isTimerRunning());
}

TEST_F(Frames, DescriptionErrors)
{
    // Each entry has a single fault. The lamp is no button, which is why type "on" is refused for
    // it.
    const std::pair<std::string, std::string> cases[] = {
        {R"(<animation component="lamp" time-ms="1" nb-step="2" type="spin"/>)",
         "Type not known for animation a. Enabled are show or hide"},
        {R"(<animation component="lamp" time-ms="1" nb-step="2" type="on"/>)",
         "a should be a button to have access to type on or off"},
        {R"(<animation component="lamp" time-ms="1" nb-step="2" type="show" img-path="missing"/>)",
         "Can't find image strip missing for slider lamp"},
        {R"(<animation component="lamp" time-ms="1" nb-step="0" type="show"/>)",
         "[Animation] a: nb-step must be at least 1"},
        {R"(<animation component="lamp" nb-step="2" type="show"/>)", "Attribute (time-ms) required not defined"},
        {R"(<animation time-ms="1" nb-step="2" type="show"/>)", "Attribute (component) required not defined"},
    };
    // The factory returns an owning pointer; deleting it frees the action should a faulty
    // description be accepted after all.
    for (const auto& [xml, message] : cases)
        EXPECT_EQ(testkit::MessageOf(
                      [&] { delete JuceVelmoraLib::CreateUIAction(Parse(xml), "animation", "a", context, nullptr); }),
                  message)
            << xml;
}
