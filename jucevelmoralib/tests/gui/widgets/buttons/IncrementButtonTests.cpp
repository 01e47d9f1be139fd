// Increment buttons built from descriptions: steps through a discrete parameter per click with wrap and
// skipped values, their attribute entries, and the load errors.
#include "jucevelmoralib/src/widgets/buttons/Buttons.h"
#include "jucevelmoralib/src/widgets/buttons/features/WithParamIncrement.h"

#include "testkit/gui/FakeParameterController.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using JuceVelmoraLib::AttributeValue;
using JuceVelmoraLib::IButton;
using JuceVelmoraLib::WithParamIncrement;

namespace
{
// Puts one button of type "increment" on a fake discrete parameter, clicks it and turns the value
// it wrote back into an index. BuildOn prepares parameter 3 before loading, because the load
// checks the values and the skipped indexes against it. Button and Index are meant for use after a
// successful build. The tests cover stepping, changing the step through the attribute table, and
// the messages of refused descriptions.
struct IncrementGui : testkit::gui::GuiFromXml
{
    IncrementGui() : GuiFromXml(200, 100) { mBuilder.GetContext().mParamControllerGenerator = &mGenerator; }

    // A button on a parameter of n values at the index.
    bool BuildOn(int n, int index, const std::string& attributes)
    {
        auto& parameter = mGenerator.mParameters[3];
        parameter.name = "p";
        parameter.items.assign(static_cast<size_t>(n), "x");
        // Indexes are spread evenly over 0 to 1: index 3 of 5 is 3 / 4 = 0.75. With one value or
        // none the division is skipped, as n - 1 would be zero or negative.
        parameter.value = n > 1 ? static_cast<float>(index) / static_cast<float>(n - 1) : 0.0f;
        return Build(R"(<gui><components><ibutton title="b" x="0" y="0" w="20" h="20" type="increment" param="3" )" +
                     attributes + "/></components></gui>");
    }

    // Dereferences the lookup directly, so the build must have succeeded.
    IButton& Button() { return *dynamic_cast<IButton*>(mBuilder.FindComponent("b")); }
    // The index the parameter's value was written for (index / (n - 1)).
    int Index()
    {
        const auto& p = mGenerator.mParameters[3];
        return static_cast<int>(std::lround(p.value * static_cast<float>(p.items.size() - 1)));
    }

    testkit::gui::FakeParameterControllerGenerator mGenerator;
};
} // namespace

// Wrapping is a true modulo for steps longer than the range: 2 - 6 = -4 becomes 1 of 5, and 0 - 5
// becomes 3 of 4. Skipped values are passed over in the direction of the step, so 3 goes to 0 when
// 1 and 2 are skipped. Without wrap the index stays at the end.
TEST(IncrementButtonTests, ClicksStepTheDiscreteParameter)
{
    struct Case
    {
        int n;
        int from;
        const char* attributes;
        int to;
    };
    const Case cases[] = {
        {5, 1, "", 2},
        {5, 4, "", 0},
        {5, 4, R"(wrap="0")", 4},
        {5, 0, R"(increment="-1")", 4},
        {5, 0, R"(skip-values="1,2")", 3},
        {5, 3, R"(skip-values="1,2" increment="-1" wrap="0")", 0},
        {5, 2, R"(increment="-6")", 1},
        {4, 0, R"(increment="-5")", 3},
        {5, 2, R"(trig-on-mouse-down="1" increment="2")", 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " " + c.attributes);
        IncrementGui gui;
        ASSERT_TRUE(gui.BuildOn(c.n, c.from, c.attributes)) << gui.mBuilder.GetLastError();
        // A click is a press and a release, and just one may step. In the last case a second step
        // of 2 would wrap from 4 to 1 instead of staying at 4.
        testkit::gui::Click(gui.Button(), {5.0f, 5.0f});
        EXPECT_EQ(gui.Index(), c.to);
        // Momentary: the button is off again and its look ignores the parameter.
        EXPECT_FALSE(gui.Button().GetToggleState());
        // Several cases end at index 4 of 5, value 1.0, which would switch a plain button on.
        gui.Button().UpdateViewFromModel(-1);
        EXPECT_FALSE(gui.Button().GetToggleState());
    }
}

TEST(IncrementButtonTests, StepAndWrapAreAttributesOfTheButton)
{
    IncrementGui gui;
    ASSERT_TRUE(gui.BuildOn(8, 0, "")) << gui.mBuilder.GetLastError();
    IButton& button = gui.Button();
    const auto& table = button.GetAttributeTable();
    EXPECT_EQ(table.GetName(), "ibutton");
    // The setter acts on the live button, so the next click already moves by 3, from index 0 to 3
    // of 8.
    table.GetAttribute("increment").mSetter(button, AttributeValue(3));
    EXPECT_EQ(table.GetAttribute("increment").mGetter(button).GetInt(), 3);
    testkit::gui::Click(button, {5.0f, 5.0f});
    EXPECT_EQ(gui.Index(), 3);
    // A floating-point value is accepted and stored as an integer, while text is refused even if
    // it holds a number; the refused call must leave the step at 2.
    table.GetAttribute("increment").mSetter(button, AttributeValue(2.0));
    EXPECT_EQ(dynamic_cast<WithParamIncrement&>(button).mIncrement, 2);
    EXPECT_ANY_THROW(table.GetAttribute("increment").mSetter(button, AttributeValue(std::string("2"))));
    EXPECT_EQ(dynamic_cast<WithParamIncrement&>(button).mIncrement, 2);
    table.GetAttribute("increment").mSetter(button, AttributeValue(-4));
    EXPECT_EQ(table.GetAttribute("increment").mGetter(button).GetInt(), -4);
    table.GetAttribute("wrap").mSetter(button, AttributeValue(0));
    EXPECT_FALSE(table.GetAttribute("wrap").mGetter(button).GetBool());
    EXPECT_EQ(table.GetAttribute("type").mGetter(button).GetString(), "increment");
    EXPECT_TRUE(table.GetAttribute("type").IsReadOnly());
    EXPECT_FALSE(table.GetAttribute("type").IsCopied());
    // A plain button's table has no step.
    EXPECT_FALSE(IButton("plain").GetAttributeTable().Contains("increment"));
}

// Valid indexes run from 0 to n - 1, so 5 is already too high for 5 values. At least one value
// must remain unskipped, and a parameter without items doesn't count as discrete.
TEST(IncrementButtonTests, BadDescriptionsFailWithTheirMessages)
{
    struct Case
    {
        int n;
        const char* attributes;
        const char* message;
    };
    const Case cases[] = {
        {5, R"(skip-values="5")",
         "[WithParamIncrement] b: invalid skipped value 5. Parameter only has 5 discrete values."},
        {5, R"(skip-values="-1")", "[WithParamIncrement] b: invalid skipped value -1."},
        // The message names the index an expression gives, not its text.
        {5, R"(skip-values="2*3.5")", "[WithParamIncrement] b: invalid skipped value 7. Parameter only has 5"},
        {3, R"(skip-values="0,1,2")", "[WithParamIncrement] b: all its values are skipped, wtf bro ?"},
        {0, "", "[WithParamIncrement] b doesn't control a discrete parameter."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        IncrementGui gui;
        EXPECT_FALSE(gui.BuildOn(c.n, 0, c.attributes));
        EXPECT_NE(gui.mBuilder.GetLastError().find(c.message), std::string::npos) << gui.mBuilder.GetLastError();
    }
    IncrementGui unbound;
    // BuildOn always writes a "param" attribute, so this description is spelled out to leave it
    // away.
    EXPECT_FALSE(unbound.Build(
        R"(<gui><components><ibutton title="b" x="0" y="0" w="2" h="2" type="increment"/></components></gui>)"));
    EXPECT_NE(unbound.mBuilder.GetLastError().find("[WithParamIncrement] b doesn't control any parameter."),
              std::string::npos);
}
