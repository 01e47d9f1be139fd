// The knob mover: timer period, steps and signals, the fakes' positions and fading for both types, a stop and
// restart mid-run, painted fakes, a destroyed component, and the description errors.
#include "jucevelmoralib/src/actions/KnobMover.h"
#include "jucevelmoralib/src/actions/UIActions.h"
#include "jucevelmoralib/src/widgets/Slider.h"

#include "ActionTestSupport.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/gui/ImageFixtures.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::KnobMover;
using JuceVelmoraLib::Slider;
using JuceVelmoraLib::SliderSettings;
using namespace actiontest;

namespace
{
// A component that fills itself with one colour.
class Swatch : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    // Opaque fill over the whole area, so one sampled pixel is enough to tell whether a copy
    // painted this component.
    void PaintComponent(juce::Graphics& g) override { g.fillAll(juce::Colour(0xFF3366CCu)); }
};

// Puts three components in the context by name: a rotary knob, a bar and a plain swatch. The two
// sliders give the mover something to turn and the swatch something to fade. Tests drive
// timerCallback() by hand, so the outcome does not depend on real time.
class Mover : public ActionFixture
{
protected:
    Mover()
    {
        container.setBounds(0, 0, 200, 100);
        context.mComponents["panel"] = &container;
        // Both sliders are bound to this parameter. Its value of 1.0 lies away from the centre
        // value 0.5, so a run has a distance to cover.
        generator.mParameters[1] = {"cutoff", 1.0f};
        SliderSettings settings;
        settings.mStyle = Slider::kRotaryKnob;
        knob = std::make_unique<Slider>("knob", settings, &generator, 1);
        knob->setBounds(10, 10, 40, 40);
        context.mComponents["knob"] = knob.get();
        SliderSettings bar;
        bar.mStyle = Slider::kHorizontalBar;
        barKnob = std::make_unique<Slider>("bar", bar, &generator, 1);
        barKnob->setBounds(60, 10, 60, 10);
        context.mComponents["bar"] = barKnob.get();
        // Not a slider, so the mover fades it instead of turning it. DescriptionErrors also uses
        // it as the target a knob node must refuse.
        label = std::make_unique<Swatch>("label");
        label->setBounds(130, 10, 20, 20);
        context.mComponents["label"] = label.get();
        AddRecorder("out");
    }

    // Builds a mover on "panel" and hooks its AnimationEnded to the newest recorder, which is
    // "out" as long as ConnectLastStep has not run. A test that needs several movers must
    // therefore make each one before connecting "last" for it, as OneAndTwoStepRuns does.
    std::unique_ptr<KnobMover> Make(const std::string& attributes,
                                    const std::string& children = R"(<knob title="knob"/><knob title="bar"/>
                                        <smartcomponent title="label"/>)")
    {
        auto mover = KnobMover::Create(
            Parse("<knob-mover component=\"panel\" " + attributes + ">" + children + "</knob-mover>"), "mover",
            context);
        // The connector is a local, yet later ticks still reach the recorder: the connection
        // outlives the object that made it.
        SignalConnector connector(*mover, *recorders.back());
        EXPECT_TRUE(connector.Connect("AnimationEnded", "Void"));
        return mover;
    }
    // Adds a second recorder that writes to the same journal, so the journal shows which of the
    // two signals came and in what order. Call it after Make, because it changes what
    // recorders.back() returns.
    void ConnectLastStep(KnobMover& mover)
    {
        recorders.push_back(std::make_unique<Recorder>("last", journal));
        EXPECT_TRUE(SignalConnector(mover, *recorders.back()).Connect("AnimationLastStep", "Void"));
    }

    // Declared first: destroyed last, after the fakes left it.
    SmartComponent container {"panel"};
    std::unique_ptr<Slider> knob;
    std::unique_ptr<Slider> barKnob;
    // Held by pointer so that a test can destroy the component in the middle of a run.
    std::unique_ptr<Swatch> label;
};
} // namespace

TEST_F(Mover, ShowRunsItsStepsAndSignals)
{
    auto mover = Make(R"(time-ms="300" nb-step="10" type="show")");
    ConnectLastStep(*mover);
    // The knob and the bar each get a fake slider, in the order of the child nodes, and the swatch
    // gets a fake component. Index 0 is thus the copy of "knob".
    ASSERT_EQ(mover->GetFakeSliders().size(), 2u);
    ASSERT_EQ(mover->GetFakeComponents().size(), 1u);
    auto& fake = *mover->GetFakeSliders()[0];
    auto& fakeLabel = *mover->GetFakeComponents()[0];
    EXPECT_EQ(fake.getName(), juce::String("Fake knob"));
    EXPECT_EQ(fake.getParentComponent(), &container);
    EXPECT_EQ(fake.getBounds(), knob->getBounds());
    // Creating the mover already places the fakes in the container, but they stay hidden until the
    // start. With type "show" the container is hidden too.
    EXPECT_FALSE(fake.isVisible());
    EXPECT_FALSE(container.isVisible());

    Call<void()>(*mover, "StartAnimation");
    EXPECT_TRUE(container.isVisible());
    EXPECT_TRUE(fake.isVisible());
    // The period is the total time divided by the steps: 300 / 10 = 30 ms.
    EXPECT_EQ(mover->getTimerInterval(), 30);
    // A show runs from the centre 0.5 to the parameter's value 1.0, so each of the ten ticks adds
    // 0.05.
    EXPECT_FLOAT_EQ(fake.mStartValue, 0.5f);
    EXPECT_FLOAT_EQ(fake.mTargetValue, 1.0f);
    EXPECT_FLOAT_EQ(fakeLabel.getAlpha(), 0.0f);
    std::vector<float> alphas;
    for (int tick = 1; tick <= 9; ++tick)
    {
        mover->timerCallback();
        alphas.push_back(fakeLabel.getAlpha());
        // The journal is emptied on each pass, so this checks one tick at a time.
        // AnimationLastStep must come on the ninth tick of ten, with one move still to go, and the
        // earlier ticks must stay silent.
        EXPECT_EQ(TakeJournal(), tick == 9 ? std::vector<std::string> {"last.Void"} : std::vector<std::string> {})
            << tick;
    }
    // The fade runs one step behind the ticks: after tick n the alpha is (n - 1) / 10. Index 1 is
    // the second tick, giving 0.1, and index 8 is the ninth, giving 0.8.
    EXPECT_NEAR(alphas[1], 0.1f, 0.01f);
    EXPECT_NEAR(alphas[8], 0.8f, 0.01f);
    // One move short of the target.
    EXPECT_NEAR(fake.mCurrentValue, 0.95f, 1e-5f);
    // The tenth tick ends the run: it sends AnimationEnded alone, stops the timer, hides the fakes
    // and the container, and leaves the step count at 0.
    mover->timerCallback();
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"out.Void"});
    EXPECT_FALSE(mover->isTimerRunning());
    EXPECT_FALSE(fake.isVisible());
    EXPECT_FALSE(container.isVisible());
    EXPECT_EQ(mover->GetStepCount(), 0);
}

TEST_F(Mover, OneAndTwoStepRuns)
{
    // With a single step the period is the whole duration, and the first tick is already the end.
    auto one = Make(R"(time-ms="100" nb-step="1" type="show")");
    one->Start();
    EXPECT_EQ(one->getTimerInterval(), 100);
    one->timerCallback();
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"out.Void"});

    // With two steps the first tick is the last but one. It signals AnimationLastStep and leaves
    // the value halfway, at 0.5 + 0.25 = 0.75.
    auto two = Make(R"(time-ms="100" nb-step="2" type="show")");
    ConnectLastStep(*two);
    two->Start();
    two->timerCallback();
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"last.Void"});
    EXPECT_NEAR(two->GetFakeSliders()[0]->mCurrentValue, 0.75f, 1e-5f);
    two->timerCallback();
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"out.Void"});
}

TEST_F(Mover, HideFadesOutAndAStopKeepsTheRemainingSteps)
{
    // Below the centre this time, so the hide has to turn the knob upwards, from 0.25 to 0.5.
    generator.mParameters[1].value = 0.25f;
    auto mover = Make(R"(time-ms="400" nb-step="4" type="hide")");
    mover->Start();
    auto& fake = *mover->GetFakeSliders()[0];
    auto& fakeLabel = *mover->GetFakeComponents()[0];
    // A hide is the reverse of a show: it starts at the parameter's value and ends at the centre,
    // while the alpha falls from 1.
    EXPECT_FLOAT_EQ(fake.mStartValue, 0.25f);
    EXPECT_FLOAT_EQ(fake.mTargetValue, 0.5f);
    EXPECT_FLOAT_EQ(fakeLabel.getAlpha(), 1.0f);
    mover->timerCallback();
    mover->timerCallback();
    // The same lag of one step as in a show: after two ticks of four the alpha is 1 - 1/4 = 0.75.
    EXPECT_NEAR(fakeLabel.getAlpha(), 0.75f, 0.01f);
    Call<void()>(*mover, "StopAnimation");
    EXPECT_FALSE(mover->isTimerRunning());
    // The count holds the steps left, 4 - 2 = 2, and a stop does not reset it.
    EXPECT_EQ(mover->GetStepCount(), 2);
    // A new start begins from the real positions with the steps left.
    mover->Start();
    EXPECT_FLOAT_EQ(fake.mCurrentValue, 0.25f);
    // Two ticks are enough to finish, although nb-step is 4. The single "out.Void" also proves
    // that the earlier stop sent no AnimationEnded, since the journal was not read before.
    mover->timerCallback();
    mover->timerCallback();
    EXPECT_EQ(TakeJournal(), std::vector<std::string> {"out.Void"});
}

TEST_F(Mover, FakesPaintLikeTheirComponents)
{
    auto mover = Make(R"(time-ms="100" nb-step="4" type="hide")");
    mover->Start();
    // A hide starts at full alpha, so right after Start the copy must show the swatch's own
    // colour.
    const juce::Image label = testkit::gui::PaintComponent(*mover->GetFakeComponents()[0]);
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(label, 5, 5), juce::Colour(0xFF3366CCu)));
    // The bar style draws nothing; a knob without images neither.
    const juce::Image bar = testkit::gui::PaintComponent(*mover->GetFakeSliders()[1]);
    EXPECT_EQ(testkit::gui::PixelAt(bar, 5, 5).getAlpha(), 0);
    // Runs the four steps to the end, so the timer is not left running when the test finishes.
    for (int tick = 0; tick < 4; ++tick)
        mover->timerCallback();
}

TEST_F(Mover, FakeKnobsPaintTheStripFrameOfTheirMovingValue)
{
    testkit::gui::ImageFixtures images;
    std::vector<juce::Image> frames;
    // The red channel tells the frames apart: 20, 80, 140 and 200 for k = 0 to 3.
    for (int k = 0; k < 4; ++k)
        frames.push_back(
            testkit::gui::ImageFixtures::Solid(juce::Colour(static_cast<juce::uint8>(60 * k + 20), 90, 30), 8, 8));
    images.WriteStrip("knob_4.astr", frames);
    SliderSettings settings;
    settings.mStyle = Slider::kRotaryKnob;
    // Has to match the number of frames written to the strip.
    settings.mImageNb = 4;
    auto stripKnob = std::make_unique<Slider>("stripknob", settings, &generator, 1);
    ASSERT_TRUE(stripKnob->SetImagePathAndLoad("image", "knob_4.astr"));
    stripKnob->setBounds(10, 10, 40, 40);
    context.mComponents["stripknob"] = stripKnob.get();

    auto mover = Make(R"(time-ms="100" nb-step="4" type="show")", R"(<knob title="stripknob"/>)");
    mover->Start();
    auto& fake = *mover->GetFakeSliders()[0];
    // Finds the frame on display by the colour at the centre of the 40 by 40 fake. Returns -1 when
    // no frame matches, so a blank fake fails the comparison too.
    const auto frameShown = [&] {
        const juce::Colour colour = testkit::gui::PixelAt(testkit::gui::PaintComponent(fake), 20, 20);
        for (int k = 0; k < 4; ++k)
            if (testkit::gui::NearlyEqual(colour, frames[static_cast<size_t>(k)].getPixelAt(0, 0)))
                return k;
        return -1;
    };
    // The fake starts at the centre value and turns toward the knob's value (1): frames 2 then 3.
    EXPECT_EQ(frameShown(), 2);
    // Three ticks of 0.125 bring the value from 0.5 to 0.875, inside the last quarter of the
    // range.
    for (int tick = 0; tick < 3; ++tick)
        mover->timerCallback();
    EXPECT_GT(fake.mCurrentValue, 0.75f);
    EXPECT_EQ(frameShown(), 3);
    mover->timerCallback();
    // Destroys the mover while the knob it copied and the image fixtures still exist.
    mover.reset();
}

TEST_F(Mover, ADestroyedComponentEmptiesTheMover)
{
    auto mover = Make(R"(time-ms="100" nb-step="4" type="show")");
    mover->Start();
    // Deleting one real component during a run makes the mover stop and drop every fake, including
    // those of the two sliders that are still alive.
    label.reset();
    EXPECT_FALSE(mover->isTimerRunning());
    EXPECT_TRUE(mover->GetFakeComponents().empty());
    EXPECT_TRUE(mover->GetFakeSliders().empty());
    // The fixture never adds the real components to the container, so the fakes were its children
    // and a count of 0 shows that they were removed.
    EXPECT_EQ(container.getNumChildComponents(), 0);
    // Starting an emptied mover is allowed and leaves the timer idle.
    mover->Start();
    EXPECT_FALSE(mover->isTimerRunning());
}

TEST_F(Mover, DescriptionErrors)
{
    // Each entry pairs an element with the exact text of its exception. The type is
    // case-sensitive, so "Show" is refused, and a step count that is not a number gets the same
    // message as 0. A knob node must name a component that exists and is a slider.
    const std::pair<std::string, std::string> cases[] = {
        {R"(<knob-mover time-ms="1" nb-step="1" type="show"/>)", "Attribute (component) required not defined"},
        {R"(<knob-mover component="none" time-ms="1" nb-step="1" type="show"/>)",
         "Widget (none) not found on node knob-mover"},
        {R"(<knob-mover component="panel" nb-step="1" type="show"/>)", "Attribute (time-ms) required not defined"},
        {R"(<knob-mover component="panel" time-ms="1" type="show"/>)", "Attribute (nb-step) required not defined"},
        {R"(<knob-mover component="panel" time-ms="1" nb-step="1"/>)", "Attribute (type) required not defined"},
        {R"(<knob-mover component="panel" time-ms="1" nb-step="1" type="Show"/>)",
         "Invalid type for knob mover: valid types are 'show' and 'hide'."},
        {R"(<knob-mover component="panel" time-ms="100" nb-step="0" type="show"/>)",
         "[KnobMover] nb-step must be at least 1"},
        {R"(<knob-mover component="panel" time-ms="100" nb-step="x" type="show"/>)",
         "[KnobMover] nb-step must be at least 1"},
        {R"(<knob-mover component="panel" time-ms="1" nb-step="1" type="show"><knob/></knob-mover>)",
         "Attribute (title) required not defined"},
        {R"(<knob-mover component="panel" time-ms="1" nb-step="1" type="show"><knob title="zz"/></knob-mover>)",
         "The child component zz has not been found."},
        {R"(<knob-mover component="panel" time-ms="1" nb-step="1" type="show"><knob title="label"/></knob-mover>)",
         "The child component label is not a slider."},
        {R"(<knob-mover component="panel" time-ms="1" nb-step="1" type="show"><thing/></knob-mover>)",
         "[Fake Animator] Unknown node thing"},
    };
    for (const auto& [xml, message] : cases)
        EXPECT_EQ(testkit::MessageOf([&] { KnobMover::Create(Parse(xml), "mover", context); }), message) << xml;
    // The factory has to map the tag "knob-mover" to this class. It returns a raw pointer that the
    // caller owns, hence the unique_ptr. An element without children is accepted.
    std::unique_ptr<ISmartComponentListener> action(JuceVelmoraLib::CreateUIAction(
        Parse(R"(<knob-mover component="panel" time-ms="100" nb-step="4" type="show"/>)"), "knob-mover", "m", context,
        nullptr));
    EXPECT_NE(dynamic_cast<KnobMover*>(action.get()), nullptr);
}
