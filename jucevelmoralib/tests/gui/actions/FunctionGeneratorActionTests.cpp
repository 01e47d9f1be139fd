// The function generator action: the shapes tick by tick, cycle restarts, the second parameter's cycle length,
// a seeded random source, and the attribute errors.
#include "jucevelmoralib/src/actions/FunctionGenerator.h"
#include "jucevelmoralib/src/actions/UIActions.h"

#include "ActionTestSupport.h"
#include "testkit/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::FunctionGenerator;
using JuceVelmoraLib::FunctionType;
using namespace actiontest;

namespace
{
// Fixture that runs the action on three named parameters: 1 is the output, 2 can set the cycle
// length and 3 is a spare for the case with too many. The elements refer to parameters by name, so
// the names are set before any Create.
class Generator : public ActionFixture
{
protected:
    Generator()
    {
        generator.mParameters[1].name = "lfo";
        generator.mParameters[2].name = "rate";
        generator.mParameters[3].name = "other";
    }

    std::unique_ptr<FunctionGenerator> Make(const std::string& attributes, const std::string& children = "")
    {
        return FunctionGenerator::Create(
            Parse("<function-generator param=\"lfo\" " + attributes + ">" + children + "</function-generator>"), "gen",
            context);
    }

    // Calls the timer callback by hand and reads the output after each call, so the values depend
    // on the number of ticks and not on real time.
    std::vector<float> Ticks(FunctionGenerator& action, int count)
    {
        std::vector<float> values;
        for (int i = 0; i < count; ++i)
        {
            action.timerCallback();
            values.push_back(generator.mParameters[1].value);
        }
        return values;
    }
};

// ASSERT_EQ leaves this function when the sizes differ, before the loop can index past the end of
// the shorter list.
void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "tick " << i;
}
} // namespace

// A cycle of 1000 / 100 = 10 steps has 11 values because both ends are sent: tick i gives i / 10
// for i = 0 to 10, and the twelfth tick starts again at 0.
TEST_F(Generator, LinearRampRestartsAfterElevenSteps)
{
    auto action = Make(R"(function-time="1000" increment-time="100" function-type="linear")");
    EXPECT_TRUE(action->isTimerRunning());
    EXPECT_EQ(action->getTimerInterval(), 100);
    EXPECT_EQ(action->GetStepsPerCycle(), 10);
    ExpectNear(Ticks(*action, 13), {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 0.0f, 0.1f});
    EXPECT_EQ(generator.mJournal.back(), "set lfo 0.1000 notify");
}

// Each case has 400 / 100 = 4 steps, hence five values, and the sixth tick shows the restart. The
// square differs: it flips between max and min on each tick, so its sixth value is 0.2, where a
// restart after five values would give 0.8 twice in a row.
TEST_F(Generator, ShapesTickByTick)
{
    struct Case
    {
        const char* attributes;
        std::vector<float> expected;
    };
    // The sine one step into a four-step cycle, a quarter turn, so about 1. The sine type moves it
    // into 0 to 1 as 0.5 * (s + 1), while pure-sine sends it unscaled and goes down to -s.
    const float s = std::sin(6.2831855f / 4.0f);
    // Without min-val and max-val the ramp spans 0 to 1, and reverse runs it down as 1 - i / 4.
    // The exponential row expects 1 - exp(-5 * i / 4), which ends near 0.993 and not at 1; its
    // bounds of -0.5 and 1.5 do not stretch the curve.
    const Case cases[] = {
        {R"(function-time="400" increment-time="100" function-type="square" min-val="0.2" max-val="0.8")",
         {0.8f, 0.2f, 0.8f, 0.2f, 0.8f, 0.2f}},
        {R"(function-time="400" increment-time="100" function-type="linear" reverse="true")",
         {1.0f, 0.75f, 0.5f, 0.25f, 0.0f, 1.0f}},
        {R"(function-time="400" increment-time="100" function-type="sine")",
         {0.5f, 0.5f * (s + 1.0f), 0.5f, 0.5f * (1.0f - s), 0.5f, 0.5f}},
        {R"(function-time="400" increment-time="100" function-type="cosine")", {1.0f, 0.5f, 0.0f, 0.5f, 1.0f, 1.0f}},
        {R"(function-time="400" increment-time="100" function-type="pure-sine")", {0.0f, s, 0.0f, -s, 0.0f, 0.0f}},
        {R"(function-time="400" increment-time="100" function-type="exponential" min-val="-0.5" max-val="1.5")",
         {0.0f, 1.0f - std::exp(-1.25f), 1.0f - std::exp(-2.5f), 1.0f - std::exp(-3.75f), 1.0f - std::exp(-5.0f),
          0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        generator.mParameters[1].value = 0.0f;
        auto action = Make(c.attributes);
        ExpectNear(Ticks(*action, 6), c.expected);
    }
}

// With a second parameter the cycle length runs from the increment time to max-time, not from
// function-time: at 0.5 it is 100 + 0.5 * (10000 - 100) = 5050 ms, and 5050 / 100 is cut to 50
// steps.
TEST_F(Generator, SecondParameterSetsTheCycleLength)
{
    generator.mParameters[2].value = 0.5f;
    auto action = Make(R"(function-time="1000" increment-time="100" max-time="10000" function-type="linear")",
                       R"(<multiple_params param="rate"/>)");
    action->timerCallback();
    EXPECT_EQ(action->GetFunctionTime(), 5050);
    EXPECT_EQ(action->GetStepsPerCycle(), 50);
    // At 0 the cycle is one step: too short for a shape, so it squares.
    generator.mParameters[2].value = 0.0f;
    action->timerCallback();
    EXPECT_EQ(action->GetStepsPerCycle(), 1);
    EXPECT_EQ(action->GetActiveType(), FunctionType::kSquare);
    // The configured type outlives the squared cycle: at 1 the length is 10000 ms, so 100 steps,
    // and the linear shape comes back.
    generator.mParameters[2].value = 1.0f;
    action->timerCallback();
    EXPECT_EQ(action->GetStepsPerCycle(), 100);
    EXPECT_EQ(action->GetActiveType(), FunctionType::kLinear);
}

// Two sources with the same seed give the same sequence, so the test predicts each value from its
// own one. This holds only while the action draws exactly one float per tick; another draw would
// put the two out of step.
TEST_F(Generator, RandomValuesComeFromTheGivenSourceWithinTheRange)
{
    juce::Random first(42);
    juce::Random second(42);
    JuceVelmoraLib::FunctionGeneratorAttributes attributes;
    attributes.functionTime = 1000;
    attributes.incrementTime = 100;
    attributes.functionType = FunctionType::kRandom;
    attributes.minValue = 0.25f;
    attributes.maxValue = 0.5f;
    FunctionGenerator action("gen", attributes, {1}, &generator, first);
    for (int i = 0; i < 10; ++i)
    {
        action.timerCallback();
        // nextFloat stays below 1, so 0.25 + r * 0.25 stays below 0.5, which is why the upper
        // check is strict.
        const float expected = 0.25f + second.nextFloat() * 0.25f;
        EXPECT_FLOAT_EQ(generator.mParameters[1].value, expected);
        EXPECT_GE(generator.mParameters[1].value, 0.25f);
        EXPECT_LT(generator.mParameters[1].value, 0.5f);
    }
}

TEST_F(Generator, AttributeErrors)
{
    struct Case
    {
        std::string xml;
        const char* message;
    };
    // Each element breaks one rule and is otherwise complete, so the message points to that rule.
    // An increment of 500 fails against 1000 because it leaves only two steps, type names are
    // case-sensitive, min-val needs max-val, and the last element names three parameters: lfo,
    // rate and other.
    const Case cases[] = {
        {R"(<function-generator param="lfo" function-time="1000" function-type="sine"/>)",
         "Attribute (increment-time) required not defined"},
        {R"(<function-generator param="lfo" increment-time="100" function-type="sine"/>)",
         "Attribute (function-time) required not defined"},
        {R"(<function-generator param="lfo" increment-time="100" function-time="1000"/>)",
         "Attribute (function-type) required not defined"},
        {R"(<function-generator param="lfo" increment-time="500" function-time="1000" function-type="sine"/>)",
         "Invalid increment time for this action"},
        {R"(<function-generator param="lfo" increment-time="0" function-time="1000" function-type="sine"/>)",
         "Invalid increment time for this action"},
        {R"(<function-generator param="lfo" increment-time="-20" function-time="1000" function-type="sine"/>)",
         "Invalid increment time for this action"},
        {R"(<function-generator param="lfo" increment-time="100" function-time="1000" function-type="Sine"/>)",
         "Invalid function type : Sine"},
        {R"(<function-generator param="lfo" increment-time="100" function-time="1000" function-type="sine"
             min-val="0.2"/>)",
         "Attribute (max-val) required not defined"},
        {R"(<function-generator param="lfo" increment-time="100" function-time="1000" function-type="sine"
             min-val="0.6" max-val="0.5"/>)",
         "Invalid range : min is higher than max"},
        {R"(<function-generator increment-time="100" function-time="1000" function-type="sine"/>)",
         "Attribute (param) required not defined"},
        {R"(<function-generator param="lfo" increment-time="100" function-time="1000" function-type="sine">
             <multiple_params param="rate"/><multiple_params param="other"/></function-generator>)",
         "Too many parameters attached to this function, only 2 parameters can be used"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(testkit::MessageOf([&] { FunctionGenerator::Create(Parse(c.xml), "gen", context); }), c.message)
            << c.xml;
    // Equal bounds are a range; a text that is no number reads as 0.
    const auto a = FunctionGenerator::ReadAttributes(
        Parse(R"(<f increment-time=" 100ms" function-time="1000" function-type="sine" min-val="0.5" max-val="0.5"
                 max-time="x"/>)"));
    // The number is read from the front of the text: the leading blank is skipped and the letters
    // after the digits are ignored.
    EXPECT_EQ(a.incrementTime, 100);
    EXPECT_EQ(a.maxTime, 0);
    EXPECT_FLOAT_EQ(a.minValue, 0.5f);
    EXPECT_FLOAT_EQ(a.maxValue, 0.5f);
}

TEST_F(Generator, TheFactoryKnowsTheElement)
{
    std::unique_ptr<ISmartComponentListener> action(JuceVelmoraLib::CreateUIAction(
        Parse(R"(<function-generator param="lfo" increment-time="100" function-time="1000" function-type="sine"/>)"),
        "function-generator", "gen", context, nullptr));
    EXPECT_NE(dynamic_cast<FunctionGenerator*>(action.get()), nullptr);
}
