// The multiple-step animator: sequences forwards and backwards, reversal mid-step, one-way requests, the disable
// and position parameters, the immediate mode, root resizes, easing that overshoots, a component without area,
// painted transforms, and the description errors.
#include "jucevelmoralib/src/actions/MultipleStepComponentAnimator.h"
#include "jucevelmoralib/src/actions/UIActions.h"

#include "ActionTestSupport.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::MultipleStepComponentAnimator;
using namespace actiontest;

namespace
{
// The test clock counts nanoseconds, a million to the millisecond.
constexpr std::int64_t kMs = 1000000;

// One solid colour over the whole component, so a single pixel tells whether the box was painted
// there.
class Swatch : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    void PaintComponent(juce::Graphics& g) override { g.fillAll(juce::Colours::red); }
};

// Step A slides right along the top; step B moves down and doubles the size.
const char* const kTwoSteps = R"(<smartcomponent title="box">
    <step time-ms="200" initial-pos-x="0" initial-pos-y="0" initial-width="0.25" initial-height="0.25"
          final-pos-x="0.5" final-pos-y="0" final-width="0.25" final-height="0.25"/>
    <step time-ms="200" initial-pos-x="0.5" initial-pos-y="0" initial-width="0.25" initial-height="0.25"
          final-pos-x="0.5" final-pos-y="0.5" final-width="0.5" final-height="0.5"/>
    <step easing="OutQuad"/>
</smartcomponent>)";

class MultiStep : public ActionFixture
{
protected:
    MultiStep()
    {
        root.setBounds(0, 0, 400, 200);
        box = new Swatch("box");
        box->setBounds(0, 0, 100, 50);
        root.addAndMakeVisible(box);
        root.AddNamedChild(box);
        context.mComponents["root"] = &root;
        context.mComponents["box"] = box;
        // Make connects the animator to the recorder added last, so its journal lines start with
        // "out.".
        AddRecorder("out");
    }

    // Builds an animator on the root; the attributes go into the opening tag and the children into
    // its body. The test clock is set and both signals are connected before the animator is
    // returned, so the first animate call is already journalled.
    std::unique_ptr<MultipleStepComponentAnimator> Make(const std::string& attributes, const std::string& children)
    {
        auto animator = MultipleStepComponentAnimator::Create(Parse("<ms-component-animator component=\"root\" " +
                                                                    attributes + ">" + children +
                                                                    "</ms-component-animator>"),
                                                              "anim", context);
        // The lambda reads the fixture's clock at each call, so the animator must not outlive the
        // fixture.
        animator->SetClock([this] { return now; });
        SignalConnector connector(*animator, *recorders.back());
        // The end of an animation is journalled as "out.Void"; a change of direction as "out.Int"
        // with 1 for forwards and 0 for backwards.
        EXPECT_TRUE(connector.Connect("mscompanim_ended", "Void"));
        EXPECT_TRUE(connector.Connect("mscompanim_direction", "Int"));
        return animator;
    }

    // Moves the clock to ms after the starting time of 1000 and then makes one tick by hand. The
    // time has to be set first, because the tick reads it.
    void At(MultipleStepComponentAnimator& animator, int ms)
    {
        now = (1000 + ms) * kMs;
        animator.timerCallback();
    }

    // Unlike getBounds, getBoundsInParent includes the component's transform, which is what the
    // animator changes.
    juce::Rectangle<int> Drawn() const { return box->getBoundsInParent(); }

    SmartComponent root {"root"};
    Swatch* box = nullptr;
    std::int64_t now = 1000 * kMs;
};
} // namespace

TEST_F(MultiStep, PlaysItsStepsInEitherDirection)
{
    // The third step has an easing but no time-ms, and it takes no part in the play: the end is
    // signalled after step B, and the way back starts with step B.
    auto animator = Make("", kTwoSteps);
    animator->onAllGUILoaded();
    now = 1000 * kMs;
    Call<void(std::int32_t)>(*animator, "animate", 1);
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"out.Int 1"});
    // The box is drawn from a snapshot while it moves, and the snapshot has to be released at the
    // end.
    EXPECT_TRUE(box->mSnapshotActive);
    EXPECT_EQ(animator->getTimerInterval(), 40);
    EXPECT_EQ(Drawn(), juce::Rectangle<int>(0, 0, 100, 50));
    // Half of the 200 ms have passed, so x is halfway from 0 to 200.
    At(*animator, 100);
    EXPECT_EQ(Drawn(), juce::Rectangle<int>(100, 0, 100, 50));
    // At 240 the step's 200 ms are over. The box stands at the step's end, not beyond it, and the
    // current step is already the next one.
    At(*animator, 240);
    EXPECT_EQ(Drawn(), juce::Rectangle<int>(200, 0, 100, 50));
    EXPECT_EQ(animator->GetCurrentStep(box), 1);
    // This tick starts the clock of step B. At 380 the step has therefore run for 100 ms and not
    // 140: y is halfway from 0 to 100, and the size halfway from 100 x 50 to 200 x 100. Without
    // the tick at 280 the numbers below would not hold.
    At(*animator, 280);
    At(*animator, 380);
    EXPECT_EQ(Drawn(), juce::Rectangle<int>(200, 50, 150, 75));
    At(*animator, 520);
    EXPECT_EQ(Drawn(), juce::Rectangle<int>(200, 100, 200, 100));
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"out.Void"});
    EXPECT_FALSE(animator->isTimerRunning());
    EXPECT_FALSE(box->mSnapshotActive);
    // The layout bounds never move.
    EXPECT_EQ(box->getBounds(), juce::Rectangle<int>(0, 0, 100, 50));

    // Backwards: step B from its end, then step A.
    Call<void(std::int32_t)>(*animator, "animate", 0);
    // The step played first counts from the request, made at 520, so 620 is its middle.
    At(*animator, 620);
    EXPECT_EQ(Drawn(), juce::Rectangle<int>(200, 50, 150, 75));
    // Step B is over at this tick, and the next one, at 800, starts the clock of step A. That puts
    // the middle of step A at 900.
    At(*animator, 760);
    At(*animator, 800);
    At(*animator, 900);
    EXPECT_EQ(Drawn(), juce::Rectangle<int>(100, 0, 100, 50));
    At(*animator, 1040);
    EXPECT_EQ(Drawn(), juce::Rectangle<int>(0, 0, 100, 50));
    EXPECT_EQ(TakeJournal(), (std::vector<std::string> {"out.Int 0", "out.Void"}));

    // Painted through the transform: the box shows at its drawn place, not at its bounds.
    const juce::Image picture = testkit::gui::PaintComponent(root);
    EXPECT_EQ(testkit::gui::PixelAt(picture, 50, 25), juce::Colours::red);
    // This pixel lies right of the box's final place, 0 to 100, but on the path it took, so
    // nothing of the movement may stay behind.
    EXPECT_EQ(testkit::gui::PixelAt(picture, 150, 25).getAlpha(), 0);
}

TEST_F(MultiStep, AReverseRequestRunsBackOverTheTimeSpent)
{
    auto animator = Make("", kTwoSteps);
    animator->onAllGUILoaded();
    Call<void(std::int32_t)>(*animator, "animate", 1);
    At(*animator, 100);
    EXPECT_EQ(Drawn().getX(), 100);
    // Reversing in the middle of a step must not make the box jump. It spent 100 ms on the way to
    // x = 100 and needs 100 ms back, not the step's whole 200: 50 ms later it is at 50, and at 200
    // it is at 0.
    Call<void(std::int32_t)>(*animator, "animate", 0);
    EXPECT_EQ(Drawn().getX(), 100);
    At(*animator, 150);
    EXPECT_EQ(Drawn().getX(), 50);
    At(*animator, 200);
    EXPECT_EQ(Drawn().getX(), 0);
    At(*animator, 240);
    EXPECT_FALSE(animator->isTimerRunning());
    EXPECT_EQ(Drawn().getX(), 0);
}

TEST_F(MultiStep, OneWayIgnoresBackwardRequests)
{
    auto animator = Make(R"(is-one-way="true")", kTwoSteps);
    animator->onAllGUILoaded();
    // Zero and negative numbers both ask for the backward direction. A null state shows that the
    // request did not even begin an animation.
    for (int n : {0, -3})
    {
        Call<void(std::int32_t)>(*animator, "animate", n);
        EXPECT_EQ(animator->GetState(box), nullptr) << n;
    }
    // The form without an argument plays forwards, so a one-way animator accepts it.
    Call<void()>(*animator, "animateVoid");
    ASSERT_NE(animator->GetState(box), nullptr);
    EXPECT_TRUE(animator->GetState(box)->mActive);
    // An interrupt drops the component's state altogether, where a null state means that nothing
    // is being animated.
    Call<void()>(*animator, "interuptVoid");
    EXPECT_EQ(animator->GetState(box), nullptr);
    EXPECT_FALSE(animator->isTimerRunning());
}

TEST_F(MultiStep, DisabledOrImmediateRequestsFinishAtOnce)
{
    generator.mParameters[3] = {"AnimDisable", 0.0f};
    generator.mParameters[4] = {"AnimPosition", 0.0f};
    auto animator = Make(
        "",
        std::string(R"(<multiple_params param="AnimDisable"/><multiple_params param="AnimPosition"/>)") + kTwoSteps);
    // The ids are the keys in the generator's map. Later steps write to these two entries, so the
    // test stops here if they were resolved differently.
    ASSERT_EQ(animator->GetDisableId(), 3);
    ASSERT_EQ(animator->GetPositionId(), 4);
    animator->onAllGUILoaded();

    // A running animation stops at its next tick once disabled.
    Call<void(std::int32_t)>(*animator, "animate", 1);
    // Discards the direction signal, so the journal checked below holds only what the tick adds.
    TakeJournal();
    generator.mParameters[3].value = 1.0f;
    // The animator learns of a model change through this call, so each write to a parameter's
    // value is followed by it.
    animator->UpdateViewFromModel(3);
    // The tick after the change ends the animation with its usual end signal, long before the 400
    // ms of both steps have passed.
    At(*animator, 40);
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"out.Void"});
    EXPECT_FALSE(animator->isTimerRunning());
    // A request made while disabled puts the box at the end of the last step without any tick.
    Call<void(std::int32_t)>(*animator, "animate", 1);
    EXPECT_EQ(Drawn(), juce::Rectangle<int>(200, 100, 200, 100));

    generator.mParameters[3].value = 0.0f;
    animator->UpdateViewFromModel(3);
    animator->SetImmediate(true);
    // In the immediate mode the backward request also lands at once, on the start of the first
    // step, and leaves no state behind. The mode is separate from the disable parameter, so
    // IsDisabled stays false.
    Call<void(std::int32_t)>(*animator, "animate", 0);
    EXPECT_EQ(Drawn(), juce::Rectangle<int>(0, 0, 100, 50));
    EXPECT_EQ(animator->GetState(box), nullptr);
    EXPECT_FALSE(animator->IsDisabled());

    // The position parameter plays the sequence when it crosses one half.
    animator->SetImmediate(false);
    // The value goes from 0 to 0.75 and passes 0.5 upwards, which is a forward request. The
    // immediate mode has to be off, or no active state would be left to look at.
    generator.mParameters[4].value = 0.75f;
    animator->UpdateViewFromModel(4);
    EXPECT_TRUE(animator->GetDirection());
    ASSERT_NE(animator->GetState(box), nullptr);
    EXPECT_TRUE(animator->GetState(box)->mActive);
}

TEST_F(MultiStep, APositionAtOneWhenLoadedPlacesTheEndWithoutAnimating)
{
    generator.mParameters[4] = {"AnimPosition", 1.0f};
    generator.mParameters[3] = {"AnimDisable", 0.0f};
    // The position parameter is listed first here and the disable parameter second, the reverse of
    // the test above. If the order of the list decided their roles, the value 1 would disable the
    // animator, and IsDisabled below would be true.
    auto animator = Make(
        "",
        std::string(R"(<multiple_params param="AnimPosition"/><multiple_params param="AnimDisable"/>)") + kTwoSteps);
    animator->onAllGUILoaded();
    EXPECT_EQ(Drawn(), juce::Rectangle<int>(200, 100, 200, 100));
    EXPECT_FALSE(animator->isTimerRunning());
    EXPECT_FALSE(animator->IsDisabled());
    // A resized root re-places the component at its current step.
    root.setSize(200, 100);
    // The fractions of the final place are applied to the new root: 0.5 x 200 = 100 and 0.5 x 100
    // = 50, for the position as for the size.
    EXPECT_EQ(Drawn(), juce::Rectangle<int>(100, 50, 100, 50));
}

TEST_F(MultiStep, InitialStepAndASingleDisableParameter)
{
    generator.mParameters[5] = {"Whatever", 1.0f};
    // A single parameter named by the attribute serves as the disable parameter, whatever its
    // name. Its value of 1 does not keep the initial step from being placed: 0.25 x 400 = 100 and
    // 0.5 x 200 = 100.
    auto animator = Make(R"(param="Whatever")", R"(<smartcomponent title="box" init-step="0">
        <step time-ms="100" initial-pos-x="0.25" initial-pos-y="0.5" initial-width="0.25" initial-height="0.25"
              final-pos-x="0" final-pos-y="0" final-width="0.25" final-height="0.25"/></smartcomponent>)");
    EXPECT_EQ(animator->GetDisableId(), 5);
    animator->onAllGUILoaded();
    EXPECT_EQ(Drawn(), juce::Rectangle<int>(100, 100, 100, 50));
}

TEST_F(MultiStep, ElasticCurvesStopAtTheTargetButMaySwingBehindTheStart)
{
    struct Case
    {
        const char* easing;
        bool behindStart;
    };
    // ElasticEaseOut swings around the target and ElasticEaseIn around the start. Values past the
    // target are cut to it, so x never exceeds 200, while values before the start are drawn as
    // negative positions.
    for (const Case& c : {Case {"ElasticEaseOut", false}, Case {"ElasticEaseIn", true}})
    {
        auto animator = Make("", std::string(R"(<smartcomponent title="box"><step time-ms="1000" easing=")") +
                                     c.easing +
                                     R"(" initial-width="0.25" initial-height="0.25" final-pos-x="0.5"
                                     final-width="0.25" final-height="0.25"/></smartcomponent>)");
        animator->onAllGUILoaded();
        // The case before left the clock at 2040 ms. At counts from 1000, so the animation has to
        // start there again.
        now = 1000 * kMs;
        Call<void(std::int32_t)>(*animator, "animate", 1);
        int lowest = 0;
        int highest = 0;
        // Ticks of 20 ms are close enough to catch the swings, and the last one lies past the 1000
        // ms of the step, so the final place is reached.
        for (int ms = 20; ms <= 1040; ms += 20)
        {
            At(*animator, ms);
            lowest = std::min(lowest, Drawn().getX());
            highest = std::max(highest, Drawn().getX());
        }
        EXPECT_EQ(highest, 200) << c.easing;
        EXPECT_EQ(lowest < 0, c.behindStart) << c.easing;
        EXPECT_EQ(Drawn().getX(), 200) << c.easing;
    }
}

TEST_F(MultiStep, AComponentWithoutAreaKeepsItsTransform)
{
    // With a width of 0 no scale can lead from the bounds to the wanted size, so the transform has
    // to stay the identity through all ticks.
    box->setSize(0, 50);
    auto animator = Make("", kTwoSteps);
    animator->onAllGUILoaded();
    Call<void(std::int32_t)>(*animator, "animate", 1);
    for (int tick = 1; tick <= 10; ++tick)
        At(*animator, 40 * tick);
    EXPECT_TRUE(box->getTransform().isIdentity());
}

TEST_F(MultiStep, DescriptionErrors)
{
    const std::pair<std::string, std::string> cases[] = {
        {R"(<ms-component-animator component="nowhere"/>)", "The Animator root component nowhere has not been found."},
        {R"(<ms-component-animator component="root"><smartcomponent title="ghost"/></ms-component-animator>)",
         "[MultipleStepComponentAnimator] Unknown component ghost"},
        {R"(<ms-component-animator component="root"><smartcomponent/></ms-component-animator>)",
         "Attribute (title) required not defined"},
    };
    for (const auto& [xml, message] : cases)
        EXPECT_EQ(testkit::MessageOf([&] {
                      // Goes through the factory by tag name. The delete frees the action in case
                      // none of the expected errors is thrown.
                      delete JuceVelmoraLib::CreateUIAction(Parse(xml), "ms-component-animator", "a", context, nullptr);
                  }),
                  message)
            << xml;
}
