// Parameter-bound and circular buttons built from small descriptions: the two values a bound button writes
// (one gesture each), inversion, "midi-only", following outside changes, the fade, and the circular button's
// steps with wrapping and skipped values; the load errors of both.
#include "jucevelmoralib/src/widgets/buttons/ButtonControlled.h"
#include "jucevelmoralib/src/widgets/buttons/CircularButton.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

using JuceVelmoraLib::ButtonControlled;
using JuceVelmoraLib::CircularButton;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
namespace gui = testkit::gui;
using Lines = std::vector<std::string>;

namespace
{
// Adds to the widget builder what the button tests need: a ready parameter, the journal of calls
// made on the parameters, and signal connections that write into mLines.
struct Widgets : gui::WidgetFromXml
{
    // A parameter "p" (id 5), discrete with that many items when items > 0.
    gui::FakeParameter& P(int items = 0, float value = 0.0f)
    {
        // The item texts are all the same because only their number matters here. With 0 items the
        // list stays empty and the parameter counts as continuous.
        gui::FakeParameter& parameter = AddParameter("p", 5, value);
        parameter.items.assign(static_cast<size_t>(items), "item");
        return parameter;
    }
    Lines& Journal() { return mParameters.mJournal; }

    // Finds the signal by name and connects the function to it. Signature must be the one the
    // signal was made with, since the entry itself is looked up by name only.
    template <class Signature, class Function>
    void Connect(JuceVelmoraLib::DeclarativeUI::SmartComponent& component, const char* name, Function function)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(component.GetSignal(name, entry)) << name;
        mConnections.push_back(GetSignalObject<Signature>(entry)->connect(function));
    }

    ~Widgets()
    {
        // The destructor body runs before the members and the base class are destroyed. The
        // connections are therefore cut while the buttons and mLines, which the connected
        // functions write to, still exist.
        for (auto& connection : mConnections)
            connection.disconnect();
    }

    Lines mLines;
    std::vector<boost::signals2::connection> mConnections;
};

// One complete click. The hover state is forced because no real pointer rests on the button, and a
// release counts only over the button.
void Press(JuceVelmoraLib::DeclarativeUI::SmartComponent& button)
{
    button.SetForcedHover(true);
    gui::Click(button, {5, 5});
}
} // namespace

TEST(BoundButtonTests, AClickWritesTheValueOfTheNewStateInOneGesture)
{
    Widgets widgets;
    widgets.P();
    ASSERT_TRUE(widgets.Build(R"(<buttoncontrolled title="b" x="0" y="0" w="40" h="20" param="p" state-on-value="0.75"
                                 state-off-value="0.25"/>)"))
        << widgets.Error();
    auto* button = widgets.Find<ButtonControlled>("b");
    ASSERT_NE(button, nullptr);
    // Drops whatever the build recorded, so the comparison below covers the two clicks alone.
    widgets.Journal().clear();
    Press(*button);
    EXPECT_TRUE(button->GetToggleState());
    Press(*button);
    // Each click first selects the parameter and then writes inside one begin and end pair, which
    // a host can treat as a single change. The first click switches on and writes 0.75, the second
    // switches off and writes 0.25.
    EXPECT_EQ(widgets.Journal(), (Lines {"select p", "begin p", "set p 0.7500 notify", "end p", "select p", "begin p",
                                         "set p 0.2500 notify", "end p"}));
    // The parameter already holds the value of the new state: nothing is written.
    widgets.Journal().clear();
    // The value is changed behind the button's back and the view is not updated, so the button is
    // still off. Switching it on would write 0.75, which is already there, and even the empty
    // gesture is left out.
    widgets.Parameter(5).value = 0.75f;
    ASSERT_FALSE(button->GetToggleState());
    button->SetToggleState(true);
    EXPECT_TRUE(widgets.Journal().empty());
}

// Two buttons share one parameter. The first swaps which state writes which value, the second
// announces its value by signal and leaves the parameter alone.
TEST(BoundButtonTests, InvertAndMidiOnlyChangeWhatIsWrittenAndSent)
{
    Widgets widgets;
    widgets.P();
    ASSERT_TRUE(widgets.Build(
        R"(<buttoncontrolled title="inv" x="0" y="0" w="40" h="20" param="p" invert="1" state-off-value="0.5"/>
                                 <buttoncontrolled title="midi" x="0" y="0" w="40" h="20" param="p" midi-only="1"/>)"))
        << widgets.Error();
    auto* inverted = widgets.Find<ButtonControlled>("inv");
    auto* midi = widgets.Find<ButtonControlled>("midi");
    ASSERT_NE(inverted, nullptr);
    ASSERT_NE(midi, nullptr);
    widgets.Connect<void(int32_t, float)>(*inverted, "ParameterValueChangedWithParamId", [&](int32_t id, float v) {
        widgets.mLines.push_back("inv " + std::to_string(id) + " " + std::to_string(v));
    });
    widgets.Connect<void(int32_t, float)>(*midi, "ParameterValueChangedWithParamId", [&](int32_t id, float v) {
        widgets.mLines.push_back("midi " + std::to_string(id) + " " + std::to_string(v));
    });
    // Inverted and at 0: on; switching off writes the on value.
    EXPECT_TRUE(inverted->GetToggleState());
    widgets.Journal().clear();
    // Only the off value is given in the description, so the on value is 1. Inverted, the off
    // state writes that 1.0 and the on state writes 0.5.
    inverted->SetToggleState(false);
    EXPECT_EQ(widgets.Journal(), (Lines {"begin p", "set p 1.0000 notify", "end p"}));
    inverted->SetToggleState(true);
    EXPECT_EQ(widgets.Journal().back(), "end p");
    EXPECT_FLOAT_EQ(widgets.Parameter(5).value, 0.5f);
    // The signal carries the value that belongs to the toggle state before the swap: switching off
    // reports 0.5 although 1.0 was written, and switching on reports 1.0 although 0.5 was written.
    EXPECT_EQ(widgets.mLines, (Lines {"inv 5 0.500000", "inv 5 1.000000"}));

    widgets.mLines.clear();
    widgets.Journal().clear();
    widgets.Parameter(5).value = 0.0f;
    Press(*midi);
    // The click still selects the parameter, but no begin, set or end follows. The new value of
    // 1.0 leaves through the signal alone.
    EXPECT_EQ(widgets.Journal(), (Lines {"select p"}));
    EXPECT_EQ(widgets.mLines, (Lines {"midi 5 1.000000"}));
}

// Values set from outside reach the button through UpdateViewFromModel. It may toggle and signal,
// but writing the value back would turn an incoming change into a new edit.
TEST(BoundButtonTests, OutsideChangesTurnTheButtonWithoutWritingBack)
{
    Widgets widgets;
    gui::FakeParameter& parameter = widgets.P(5);
    widgets.AddParameter("c", 6).name = "c";
    ASSERT_TRUE(
        widgets.Build(R"(<buttoncontrolled title="d" x="0" y="0" w="40" h="20" param="p" state-on-discrete-value="2"/>
                                 <buttoncontrolled title="c" x="0" y="0" w="40" h="20" param="c" state-on-value="0.8"/>)"))
        << widgets.Error();
    auto* discrete = widgets.Find<ButtonControlled>("d");
    auto* continuous = widgets.Find<ButtonControlled>("c");
    ASSERT_NE(discrete, nullptr);
    ASSERT_NE(continuous, nullptr);
    // The discrete index is converted to a normalised value: index 2 of 5 items is 2 / (5 - 1) =
    // 0.5.
    EXPECT_FLOAT_EQ(discrete->mStateOnValue, 0.5f);
    widgets.Connect<void(double)>(*discrete, "ParameterValueChanged",
                                  [&](double v) { widgets.mLines.push_back(std::to_string(v)); });
    widgets.Journal().clear();
    parameter.value = 0.5f;
    discrete->UpdateViewFromModel(-1);
    EXPECT_TRUE(discrete->GetToggleState());
    // The value has not changed since the update before, so this call must not signal again;
    // mLines holds two entries after three updates.
    discrete->UpdateViewFromModel(-1);
    parameter.value = 0.9f;
    discrete->UpdateViewFromModel(-1);
    // With a discrete parameter the value has to match the on value. 0.9 lies above 0.5 and still
    // switches the button off.
    EXPECT_FALSE(discrete->GetToggleState());
    EXPECT_EQ(widgets.mLines, (Lines {"0.500000", "0.900000"}));
    // Any value above 0 turns a button of a continuous parameter on.
    widgets.Parameter(6).value = 0.1f;
    // 0.1 is far below the on value of 0.8 given in the description, so that value is not used as
    // a threshold here.
    continuous->UpdateViewFromModel(-1);
    EXPECT_TRUE(continuous->GetToggleState());
    EXPECT_TRUE(widgets.Journal().empty());
}

// With automatic-reset-ms set, a parameter that falls to 0 does not switch the button off at once.
// The button's timer lowers its level step by step, and the button stays on until the level drops
// below half.
TEST(BoundButtonTests, AFadeDimsTheButtonAndSwitchesItOffAtHalfItsLevel)
{
    Widgets widgets;
    gui::FakeParameter& parameter = widgets.P(0, 1.0f);
    ASSERT_TRUE(
        widgets.Build(R"(<buttoncontrolled title="b" x="0" y="0" w="40" h="20" param="p" automatic-reset-ms="100"/>)"))
        << widgets.Error();
    auto* button = widgets.Find<ButtonControlled>("b");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->GetToggleState());
    parameter.value = 0.0f;
    button->UpdateViewFromModel(-1);
    EXPECT_TRUE(button->GetToggleState());
    EXPECT_TRUE(button->mTimer.isTimerRunning());
    std::vector<float> alphas;
    // The limit of 20 ticks ends the loop if the fade never switches the button off; the size
    // check afterwards then fails instead of the test hanging.
    for (int tick = 0; tick < 20 && button->GetToggleState(); ++tick)
    {
        button->mTimer.timerCallback();
        alphas.push_back(button->getAlpha());
    }
    // Ten steps from 1: off at the sixth tick (level 0.4), opaque again.
    ASSERT_EQ(alphas.size(), 6u);
    EXPECT_NEAR(alphas[0], 0.9f, 0.01f);
    // After five ticks the level is 0.5 and the button is still on, so exactly half does not
    // switch it off yet.
    EXPECT_NEAR(alphas[4], 0.5f, 0.01f);
    EXPECT_FLOAT_EQ(alphas[5], 1.0f);
    EXPECT_FALSE(button->GetToggleState());

    // Back on during a fade: the fade stops.
    button->Button::SetToggleState(true);
    button->UpdateViewFromModel(-1);
    button->mTimer.timerCallback();
    parameter.value = 1.0f;
    button->UpdateViewFromModel(-1);
    // The timer has to stop here. Ticks that kept coming would dim the button and switch it off
    // although its parameter is at 1 again.
    EXPECT_FALSE(button->mTimer.isTimerRunning());
    EXPECT_TRUE(button->GetToggleState());
}

// Each case must make the build fail with a message that names the cause.
TEST(BoundButtonTests, BadBoundButtonsFailWithTheirMessages)
{
    struct Case
    {
        int items;
        const char* attributes;
        const char* message;
    };
    // With 5 items the valid indices are 0 to 4, so 5 and -1 lie just outside at either end. In
    // the last two rows "soon" has no digits to convert, and 99999999999 is larger than a 32-bit
    // int can hold.
    const Case cases[] = {
        {5, R"(state-on-discrete-value="5")",
         "buttoncontrolled b: using state-on-discrete-value=\"5\" but param has 5 discrete values."},
        {5, R"(state-off-discrete-value="-1")",
         "buttoncontrolled b: using state-off-discrete-value=\"-1\" but param has 5 discrete values."},
        {5, R"(state-on-value="1" state-on-discrete-value="2")",
         "buttoncontrolled b: state-on-value and state-on-discrete-value are exclusive."},
        {0, R"(state-on-discrete-value="1")",
         "buttoncontrolled b: can't use state-on-discrete-value with non-discrete parameter.p"},
        {0, R"(state-off-discrete-value="1")",
         "buttoncontrolled b: can't use state-off-discrete-value with non-discrete parameter p"},
        {0, R"(automatic-reset-ms="soon")", "invalid stoi argument"},
        {0, R"(automatic-reset-ms="99999999999")", "stoi argument out of range"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Widgets widgets;
        widgets.P(c.items);
        EXPECT_FALSE(widgets.Build(std::string(R"(<buttoncontrolled title="b" x="0" y="0" w="4" h="4" param="p" )") +
                                   c.attributes + "/>"));
        // The message is searched for within the whole error text, so the builder may put its own
        // context around it.
        EXPECT_NE(widgets.Error().find(c.message), std::string::npos) << widgets.Error();
    }
}

// A table of single clicks. The step is added to the current index, skipped values are passed
// over, and the ends either wrap or stop.
TEST(CircularButtonTests, EachClickStepsTheParameter)
{
    struct Case
    {
        // items is the number of discrete values; from and to are indices into them, starting at
        // 0.
        int items;
        int from;
        const char* attributes;
        int to;
    };
    // Some rows traced: from 3, a step of 1 gives 4, which wraps to 0. A step of -5 over 4 values
    // becomes -1, so 0 goes to 3. 2147483647 leaves 3 when reduced by 4, and 1 + 3 wraps to 0.
    // Without wrap, 1 + 2147483647 would not fit in an int32_t, yet the result has to be the last
    // index 3.
    const Case cases[] = {
        {4, 3, "", 0},
        {4, 3, R"(wrap="0")", 3},
        {4, 0, R"(values-skipped="1,2")", 3},
        // Without wrap the walk stops on a skipped end.
        {4, 2, R"(wrap="0" values-skipped="3")", 3},
        {4, 0, R"(step="-1")", 3},
        {4, 3, R"(step="-1" wrap="0" values-skipped="0,1")", 2},
        // A step beyond the value count is reduced first, keeping its sign.
        {4, 0, R"(step="-5")", 3},
        {4, 1, R"(step="2147483647")", 0},
        {4, 2, R"(step="0" values-skipped="2")", 1},
        // Without wrap the whole step is clamped to the ends.
        {4, 0, R"(step="5" wrap="0")", 3},
        {4, 3, R"(step="-5" wrap="0")", 0},
        {4, 1, R"(step="2147483647" wrap="0")", 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " " + c.attributes);
        Widgets widgets;
        // Converts an index to the normalised value: with 4 items, index 2 is 2 / 3. At least two
        // items are needed, or the divisor would be 0.
        widgets.P(c.items, static_cast<float>(c.from) / static_cast<float>(c.items - 1));
        ASSERT_TRUE(widgets.Build(std::string(R"(<circularbutton title="b" x="0" y="0" w="40" h="20" param="p" )") +
                                  c.attributes + "/>"))
            << widgets.Error();
        auto* button = widgets.Find<CircularButton>("b");
        ASSERT_NE(button, nullptr);
        widgets.Journal().clear();
        // Press and release are sent separately because they do different things: the press lights
        // the button and selects the parameter, the release steps the value and turns the light
        // off.
        gui::MouseDown(*button, {5, 5});
        EXPECT_TRUE(button->GetToggleState());
        EXPECT_EQ(widgets.Journal(), (Lines {"select p"}));
        gui::MouseUp(*button, {5, 5});
        EXPECT_FALSE(button->GetToggleState());
        // The selection plus begin, set and end. This also holds for the row that stays at 3, so
        // the circular button writes even when the value does not change.
        ASSERT_EQ(widgets.Journal().size(), 4u);
        EXPECT_EQ(widgets.Journal()[1], "begin p");
        EXPECT_EQ(widgets.Journal()[3], "end p");
        EXPECT_NEAR(widgets.Parameter(5).value, static_cast<float>(c.to) / static_cast<float>(c.items - 1), 1e-6f);
    }
}

// Changes the skipped values through the slot after loading, with a button that acts on the press.
TEST(CircularButtonTests, SkippedValuesChangeAtRunTimeAndAllSkippedWritesNothing)
{
    Widgets widgets;
    widgets.P(4, 0.0f);
    ASSERT_TRUE(
        widgets.Build(R"(<circularbutton title="b" x="0" y="0" w="40" h="20" param="p" istrigonmousedown="1"/>)"))
        << widgets.Error();
    auto* button = widgets.Find<CircularButton>("b");
    ASSERT_NE(button, nullptr);
    SignalSlotEntry entry;
    ASSERT_TRUE(button->GetSlot("SetValueSkipped", entry));
    // The first argument is the index of the value, the second is 1 to skip it and 0 to allow it
    // again.
    const auto skip = entry.GetSlotCallable<void(int32_t, int32_t)>();
    (*skip)(1, 1);
    // Moves on press; the release adds nothing.
    gui::MouseDown(*button, {5, 5});
    // From index 0 the next value would be 1, but that one is skipped, so the press lands on 2,
    // which is 2 / 3.
    EXPECT_NEAR(widgets.Parameter(5).value, 2.0f / 3.0f, 1e-6f);
    const size_t writes = widgets.Journal().size();
    gui::MouseUp(*button, {5, 5});
    EXPECT_EQ(widgets.Journal().size(), writes);
    (*skip)(1, 0);
    widgets.Parameter(5).value = 0.0f;
    // Value 1 is allowed again, so the same step from 0 now ends on 1, which is 1 / 3.
    EXPECT_TRUE(button->Step());
    EXPECT_NEAR(widgets.Parameter(5).value, 1.0f / 3.0f, 1e-6f);

    for (int i = 0; i < 4; ++i)
        (*skip)(i, 1);
    widgets.Journal().clear();
    // With nothing left to land on, the search must end by itself. Step reports false and opens no
    // gesture.
    EXPECT_FALSE(button->Step());
    EXPECT_TRUE(widgets.Journal().empty());
}

// Skipping everything is tolerated at run time but refused in a description. With 3 values,
// skipping two still leaves one to land on and loads; skipping all three does not.
TEST(CircularButtonTests, SkippingEveryValueAtLoadFails)
{
    for (const auto& [list, loads] : {std::pair {"0,1", true}, std::pair {"0,1,2", false}})
    {
        SCOPED_TRACE(list);
        Widgets widgets;
        widgets.P(3);
        const bool built = widgets.Build(
            std::string(R"(<circularbutton title="b" x="0" y="0" w="4" h="4" param="p" values-skipped=")") + list +
            "\"/>");
        EXPECT_EQ(built, loads);
        if (!loads)
        {
            EXPECT_NE(
                widgets.Error().find("[CircularButton] You should not skip as many values as the number of discrete "
                                     "values of the parameter controlled"),
                std::string::npos)
                << widgets.Error();
        }
    }
}
