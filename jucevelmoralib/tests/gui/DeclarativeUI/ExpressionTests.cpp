// Expressions built from small descriptions: their results by type, constants and child variables, parameter
// and signal inputs, chains through "exprVal(", evaluation on change or on demand, the errors of a malformed
// element, and a cycle stopped with one log line.
#include "jucevelmoralib/src/DeclarativeUI/Expression.h"

#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"
#include "testkit/ScopedDecimalComma.h"
#include "testkit/gui/FakeParameterController.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <optional>
#include <string>
#include <variant>

using JuceVelmoraLib::Expression;
using namespace JuceVelmoraLib::DeclarativeUI;

namespace
{
using Result = std::variant<std::int32_t, double, std::string>;

// Holds a shared context with two fake parameters, the expressions built in it and the results
// they send. Members are destroyed in reverse order, so the expressions go before the XML they
// were built from, and before the generator and context they were given. A test builds with Make,
// loads with onAllGUILoaded, and changes inputs through Slot.
class Expressions : public testing::Test
{
protected:
    void SetUp() override
    {
        generator.mParameters[5] = {"Cutoff", 0.25f};
        // Parameter 9 holds data, the text bass, where parameter 5 holds a number. The tests use
        // the pair to check that dataVal and the numeric forms each refuse the other kind.
        generator.mParameters[9] = {"Name", 0.0f, 0.0f, {}, "", 8, "bass"};
        // Only the parameter name is looked at. Any other name gives 0xFFFFFFFF, which the
        // expression reports as an unknown parameter.
        context.mParamIdLookup = [](const std::string&, const std::string& name, bool&) {
            return name == "Cutoff" ? 5u : (name == "Name" ? 9u : 0xFFFFFFFFu);
        };
        context.mParamControllerGenerator = &generator;
    }

    // Builds the expression, registers it as an action and records every result it sends.
    Expression& Make(const std::string& name, const std::string& xml)
    {
        // rapidxml parses in place and its nodes point into this buffer, so the text must outlive
        // the document and must not move. Holding each string by pointer keeps its address fixed
        // when the vector grows.
        texts.push_back(std::make_unique<std::string>(xml));
        documents.push_back(std::make_unique<rapidxml::xml_document<char>>());
        documents.back()->parse<0>(texts.back()->data());
        // When Create throws, no expression is added and the name is not registered, though the
        // text and document stay behind.
        expressions.push_back(Expression::Create(documents.back()->first_node(), name, context));
        Expression& expression = *expressions.back();
        // Registered under its name so that exprVal( in another expression can find it.
        context.mActions[name] = &expression;
        // References into a std::map stay valid when other names are added, so the handlers below
        // can keep this one.
        auto& sink = results[name];
        SignalSlotEntry entry;
        EXPECT_TRUE(expression.GetSignal("Result", entry));
        // The signal's type depends on the expression's type, so all three are tried and those
        // that do not match give null. The recorded variant therefore also shows which type was
        // sent.
        if (auto* signal = GetSignalObject<void(std::int32_t)>(entry))
            signal->connect([&sink](std::int32_t v) { sink.push_back(v); });
        if (auto* signal = GetSignalObject<void(double)>(entry))
            signal->connect([&sink](double v) { sink.push_back(v); });
        if (auto* signal = GetSignalObject<void(const std::string&)>(entry))
            signal->connect([&sink](const std::string& v) { sink.push_back(v); });
        return expression;
    }

    // Returns the text of the exception thrown while building, or the marker for no exception when
    // the build succeeds. In that case the expression stays in the fixture as the last one.
    std::string Failure(const std::string& xml)
    {
        return testkit::MessageOf([&] { Make("failing", xml); });
    }

    // Returns a copy of the slot's function, or an empty one when the name is unknown; calling an
    // empty one throws std::bad_function_call. Signature must be exactly the type held, since the
    // cast does not convert.
    template <class Signature>
    std::function<Signature> Slot(Expression& expression, const std::string& name)
    {
        SignalSlotEntry entry;
        if (!expression.GetSlot(name, entry))
            return {};
        return *std::any_cast<std::function<Signature>>(&entry.mHolder);
    }

    SShared context;
    testkit::gui::FakeParameterControllerGenerator generator;
    std::vector<std::unique_ptr<std::string>> texts;
    std::vector<std::unique_ptr<rapidxml::xml_document<char>>> documents;
    std::vector<std::unique_ptr<Expression>> expressions;
    // Results by expression name, in the order they were sent.
    std::map<std::string, std::vector<Result>> results;
};
} // namespace

TEST_F(Expressions, ResultsFollowTheirTypeOnceTheGuiIsLoaded)
{
    // The tests that use the dollar form of a variable set both of these before building.
    context.mSyntaxVersion = 2;
    context.mDollarSyntax = true;
    context.AddStringConstant("NAME", "Acid", false);
    auto& twice = Make("twice", R"X(<expression evaluate="a*2" type="double" a="3"/>)X");
    // Any value other than zero counts as true: 0.5 is sent as 1, where cutting off the fraction
    // would have given 0.
    auto& truth = Make("truth", R"X(<expression evaluate="0.5" type="bool"/>)X");
    // Conversion to int cuts toward zero, so -1.7 becomes -1 and not -2.
    auto& whole = Make("whole", R"X(<expression evaluate="0-1.7" type="int"/>)X");
    auto& text = Make("text", R"X(<expression evaluate="${NAME} line" type="string"/>)X");
    // The child element named mine supplies the variable through its default, without any constant
    // in the context.
    auto& shadowed = Make("shadowed",
                          R"X(<expression evaluate="${mine}" type="string"><mine default="Mine"/></expression>)X");
    EXPECT_TRUE(results["twice"].empty()); // nothing before the GUI is loaded
    for (Expression* e : {&twice, &truth, &whole, &text, &shadowed})
        e->onAllGUILoaded();
    EXPECT_EQ(results["twice"], std::vector<Result> {6.0});
    EXPECT_EQ(results["truth"], std::vector<Result> {1});
    EXPECT_EQ(results["whole"], std::vector<Result> {-1});
    EXPECT_EQ(results["text"], std::vector<Result> {std::string("Acid line")});
    EXPECT_EQ(results["shadowed"], std::vector<Result> {std::string("Mine")});
}

// A number handed to a string expression is written with six decimals and a decimal point, whatever the
// host's locale.
TEST_F(Expressions, NumbersSetOnAStringExpressionKeepADecimalPointInAHostLocaleWithADecimalComma)
{
    context.mSyntaxVersion = 2;
    context.mDollarSyntax = true;
    auto& text = Make("text", R"X(<expression evaluate="${v} Hz" type="string"><v default=""/></expression>)X");
    // Held in an optional so that the decimal comma covers just the slot call and is lifted before
    // the checks run.
    std::optional<testkit::ScopedDecimalComma> comma(std::in_place);
    // A setter slot is named after its value type and its variable. This one evaluates at once,
    // although the expression was never told that the GUI is loaded.
    Slot<void(double)>(text, "SetDouble_v")(0.25);
    comma.reset();
    ASSERT_FALSE(results["text"].empty());
    EXPECT_EQ(results["text"].back(), Result(std::string("0.250000 Hz")));
}

TEST_F(Expressions, ChainsTruncateForIntegerUpstreamsAndFeedDependentsOnChange)
{
    auto& truth = Make("truth", R"X(<expression evaluate="x" type="bool" x="0.5"/>)X");
    auto& follower = Make("follower", R"X(<expression evaluate="v+10" type="double" v="exprVal(truth)"/>)X");
    truth.onAllGUILoaded();
    follower.onAllGUILoaded();
    // The dependent took the bool's value truncated: 0.5 gives 0, so 10.
    ASSERT_FALSE(results["follower"].empty());
    EXPECT_EQ(results["follower"].back(), Result(10.0));

    results["follower"].clear();
    // The follower gets 2, the input cut to an integer, and not the 1 that the bool itself sends:
    // 2 + 10 = 12. Comparing the whole vector also shows that it is evaluated only once per
    // change.
    Slot<void(double)>(truth, "SetDouble_x")(2.0);
    EXPECT_EQ(results["follower"], std::vector<Result> {12.0});
}

// With evaluate-on-change off, neither loading nor setting a to 5 sends anything, and Evaluate
// then gives 5 + 1 = 6. The eager expression sends on change, but setting a to the 4 it already
// has is no change.
TEST_F(Expressions, OnDemandExpressionsWaitForEvaluateAndUnchangedSettersDoNothing)
{
    auto& lazy = Make("lazy", R"X(<expression evaluate="a+1" type="int" a="1" evaluate-on-change="0"/>)X");
    lazy.onAllGUILoaded();
    Slot<void(std::int32_t)>(lazy, "SetInt_a")(5);
    EXPECT_TRUE(results["lazy"].empty());
    Slot<void()>(lazy, "Evaluate")();
    EXPECT_EQ(results["lazy"], std::vector<Result> {6});

    auto& eager = Make("eager", R"X(<expression evaluate="a" type="int" a="4"/>)X");
    eager.onAllGUILoaded();
    // Drops the result sent on loading, so that anything recorded afterwards comes from the
    // setter.
    results["eager"].clear();
    Slot<void(std::int32_t)>(eager, "SetInt_a")(4);
    EXPECT_TRUE(results["eager"].empty());
}

TEST_F(Expressions, ParameterInputsStartAtZeroAndFollowTheirParameter)
{
    auto& level = Make("level", R"X(<expression evaluate="c*100" type="double" c="normVal(Cutoff)"/>)X");
    // Building makes the variable known with the value 0. The parameter's 0.25 is read on loading
    // and gives 25.
    EXPECT_DOUBLE_EQ(level.GetEvaluator().mNumeric.at("c"), 0.0);
    level.onAllGUILoaded();
    EXPECT_EQ(results["level"], std::vector<Result> {25.0});
    generator.mParameters[5].value = 0.5f;
    // Writing to the fake parameter notifies nobody; this call makes the expression read id 5
    // again, and 0.5 gives 50.
    level.UpdateViewFromModel(5);
    EXPECT_EQ(results["level"].back(), Result(50.0));

    auto& name = Make("name", R"X(<expression evaluate="Preset ${n}" type="string" n="dataVal(Name)"/>)X");
    name.onAllGUILoaded();
    EXPECT_EQ(results["name"].back(), Result(std::string("Preset bass")));
}

TEST_F(Expressions, SignalInputsFromComponentsDeclaredLaterConnectWhenTheGuiIsLoaded)
{
    // At this point no component called slider exists. The source is looked up by name on loading,
    // so it is enough that the component is registered before then.
    auto& follow = Make("follow",
                        R"X(<expression evaluate="v*3" type="int"><v src="slider" signal="Moved"/></expression>)X");
    SmartComponent slider("slider");
    Signal<void(std::int32_t)> moved;
    slider.RegisterSignal<void(std::int32_t)>("Moved", &moved);
    context.mComponents["slider"] = &slider;
    follow.onAllGUILoaded();
    moved(7);
    EXPECT_EQ(results["follow"].back(), Result(21));

    // A source that never appears is therefore an error of loading and not of building.
    auto& orphan = Make("orphan",
                        R"X(<expression evaluate="v" type="int"><v src="nowhere" signal="Moved"/></expression>)X");
    EXPECT_EQ(testkit::MessageOf([&] { orphan.onAllGUILoaded(); }),
              "[Expression] no component nor action found under the name nowhere");
}

TEST_F(Expressions, MalformedElementsThrowTheirMessages)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // The messages are compared whole, including the missing space before normVal(Nothing). The
    // last case expects no exception, since a reference to an unknown expression is resolved only
    // on loading. It must stay last, because the check after the loop takes the most recently
    // built expression.
    const Case cases[] = {
        {R"X(<expression evaluate="1" type="float"/>)X", "[Expression] Invalid type float"},
        {R"X(<expression evaluate="p" type="double" p="normVal(Nothing)"/>)X",
         "[Expression] Unknown parameter in attributenormVal(Nothing)"},
        {R"X(<expression evaluate="a" type="int" a="1"><a/></expression>)X",
         "Argument a is already defined. Remove it from the standard value attributes"},
        {R"X(<expression evaluate="p" type="string" p="dataVal(Cutoff)"/>)X",
         "[Expression] Parameter Cutoff has been defined as a data but is not actually a data."},
        {R"X(<expression evaluate="p" type="double" p="mappedVal(Name)"/>)X",
         "[Expression] Parameter Name has been not defined as a data but is actually a data."},
        {R"X(<expression evaluate="p" type="double" p="exprVal(nobody)"/>)X", "<no exception>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Failure(c.xml), c.message) << c.xml;
    // "normVal(" without ")" is a constant, which then fails as a number.
    EXPECT_NE(Failure(R"X(<expression evaluate="p" type="double" p="normVal(Cutoff"/>)X"), "<no exception>");
    // The build just before this threw and added nothing, so the last expression is still the one
    // that refers to nobody.
    EXPECT_EQ(testkit::MessageOf([&] { expressions.back()->onAllGUILoaded(); }),
              "[Expression] Expression nobody not found");
}

// An expression that fails to evaluate logs its own failure; the expression that fed it still feeds the others.
TEST_F(Expressions, AFailingDependentDoesNotStopTheOthers)
{
    // x gets no starting value, only a type, and the test sets it later through the slot.
    auto& source = Make("source", R"X(<expression evaluate="x" type="double"><x type="double"/></expression>)X");
    // The variable missing is defined nowhere, so each evaluation of this expression fails. It is
    // built and loaded ahead of doubled, which must be reached all the same.
    auto& broken = Make("broken", R"X(<expression evaluate="a+missing" type="double" a="exprVal(source)"/>)X");
    auto& doubled = Make("doubled", R"X(<expression evaluate="a*2" type="double" a="exprVal(source)"/>)X");
    broken.onAllGUILoaded();
    doubled.onAllGUILoaded();
    source.onAllGUILoaded();
    // Capturing starts after loading, and the results are cleared as well, so the checks see only
    // what the one setter call below causes.
    testkit::LogCapture log("gui debug\n");
    for (auto& [name, sent] : results)
        sent.clear();
    Slot<void(double)>(source, "SetDouble_x")(5.0);
    EXPECT_EQ(results["source"], (std::vector<Result> {Result(5.0)}));
    EXPECT_EQ(results["doubled"], (std::vector<Result> {Result(10.0)}));
    EXPECT_TRUE(results["broken"].empty());
    // The failure is logged once under the name of the expression that failed, and nothing is
    // logged under the source's name.
    EXPECT_EQ(log.Starting("[Expression]broken").size(), 1u);
    EXPECT_TRUE(log.Starting("[Expression]source").empty());
}

TEST_F(Expressions, CycleOfExpressionsIsStoppedAndLoggedOncePerOuterEvaluation)
{
    // Each starts its input at 0 through a child variable of the same name, so both always evaluate.
    auto& ping = Make(
        "ping", R"X(<expression evaluate="b+1" type="double" b="exprVal(pong)"><b type="double"/></expression>)X");
    // This closes the loop: ping reads pong and pong reads ping, each adding 1, so without a stop
    // the values would climb and the calls nest without end.
    auto& pong = Make(
        "pong", R"X(<expression evaluate="a+1" type="double" a="exprVal(ping)"><a type="double"/></expression>)X");
    testkit::LogCapture log("gui debug\n");
    ping.onAllGUILoaded();
    EXPECT_TRUE(log.Starting("[Expression]").empty()); // no cycle yet: only pong feeds ping
    // Once pong is loaded as well, each feeds the other, and its first evaluation already runs
    // into the cycle.
    pong.onAllGUILoaded();
    const auto cycleLines = log.Starting("[Expression]");
    ASSERT_FALSE(cycleLines.empty());
    EXPECT_NE(cycleLines.back().message.find("evaluation cycle through"), std::string::npos);
    // Loading may log more than one line, so the log is emptied to count only what a single
    // Evaluate produces.
    log.Clear();
    Slot<void()>(ping, "Evaluate")();
    EXPECT_EQ(log.Starting("[Expression]").size(), 1u);
}
