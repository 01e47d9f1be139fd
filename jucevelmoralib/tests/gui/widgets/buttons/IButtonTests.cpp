// Typed buttons built from small descriptions: toggling and momentary presses, the values they write to a
// bound parameter, following the parameter, discrete values, signals, slots, the on-state look and the
// load errors.
#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include "testkit/gui/FakeParameterController.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::IButton;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using JuceVelmoraLib::DeclarativeUI::Signal;

namespace
{
// Loads small GUIs from XML text on top of a fake parameter generator, then drives the buttons by
// mouse events or direct calls. Two traces are compared with the expected ones: mJournal of the
// generator holds what reached the parameter, and mLines holds the signals that Record listens to.
// Tests set up mGenerator.mParameters before BuildButtons, because loading already depends on the
// number of items, and look buttons up by title afterwards. Record has to be called before the
// change under test, since it only hears later emissions.
struct ButtonGui : testkit::gui::GuiFromXml
{
    // The generator must be in the context before Build runs, because buttons with a "param"
    // attribute are bound while they load. Members are constructed before this body, so mGenerator
    // already exists here.
    ButtonGui() : GuiFromXml(200, 100) { mBuilder.GetContext().mParamControllerGenerator = &mGenerator; }

    // Puts the elements into the two sections of a complete GUI text. With no actions the section
    // is still written, just empty, and a false result leaves its reason in
    // mBuilder.GetLastError().
    bool BuildButtons(const std::string& buttons, const std::string& actions = {})
    {
        return Build("<gui><components>" + buttons + "</components><actions>" + actions + "</actions></gui>");
    }

    // The lookup goes by the "title" attribute, and the cast fails for a component that is not a
    // button. Call it only after a successful build.
    IButton& Button(const std::string& name = "b")
    {
        auto* button = dynamic_cast<IButton*>(mBuilder.FindComponent(name));
        EXPECT_NE(button, nullptr) << name;
        return *button;
    }

    // Records "on", "off" and "changed(<v>)" from the button's signals.
    void Record(IButton& button)
    {
        SignalSlotEntry entry;
        for (const char* name : {"ToggledOn", "ToggledOff"})
        {
            ASSERT_TRUE(button.GetSignal(name, entry));
            // The text is copied into the slot, since the loop variable has moved on by the time
            // the signal fires.
            const std::string line = std::string(name) == "ToggledOn" ? "on" : "off";
            mConnections.push_back(JuceVelmoraLib::DeclarativeUI::GetSignalObject<void()>(entry)->connect(
                [this, line] { mLines.push_back(line); }));
        }
        // This signal is connected last, yet tests expect "changed(1)" before "on": the lines
        // follow the order in which the button emits its signals, not the order of connecting
        // here.
        ASSERT_TRUE(button.GetSignal("ToggleStateChanged", entry));
        mConnections.push_back(JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(int32_t)>(entry)->connect(
            [this](int32_t v) { mLines.push_back("changed(" + std::to_string(v) + ")"); }));
    }

    // The slots capture this fixture and write to mLines, while the buttons belong to the base and
    // outlive the members. Cutting the connections first keeps a late signal from reaching a
    // destroyed vector. Disconnecting is a no-op where the signal has already died with its
    // button.
    ~ButtonGui()
    {
        for (auto& connection : mConnections)
            connection.disconnect();
    }

    testkit::gui::FakeParameterControllerGenerator mGenerator;
    std::vector<std::string> mLines;
    std::vector<boost::signals2::connection> mConnections;
};

// Lies within the 40 by 20 buttons, while kOutside is beyond even the 200 by 100 root.
constexpr juce::Point<float> kInside {10.0f, 10.0f};
constexpr juce::Point<float> kOutside {500.0f, 500.0f};

using Lines = std::vector<std::string>;
} // namespace

// Press and release are checked separately to tell the modes apart. By default the release
// toggles; with "trig-on-mouse-down" the press does and the release must not toggle back;
// "monostable" is on only between the two and so writes twice. Setting both attributes behaves
// like "monostable" alone, and "true" is read like "1".
TEST(IButtonTests, MouseModesChangeStateOnPressOrRelease)
{
    struct Case
    {
        const char* attributes;
        bool afterDown;
        bool afterUp;
        Lines journal;
    };
    const Case cases[] = {
        // The press reaches the parameter's MIDI hook first.
        {"", false, true, {"select p", "set p 1.0000 notify"}},
        {R"(trig-on-mouse-down="1")", true, true, {"select p", "set p 1.0000 notify"}},
        {R"(monostable="1")", true, false, {"select p", "set p 1.0000 notify", "set p 0.0000 notify"}},
        {R"(monostable="true" trig-on-mouse-down="true")",
         true,
         false,
         {"select p", "set p 1.0000 notify", "set p 0.0000 notify"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        ButtonGui gui;
        // The journal names the parameter by this text, hence "set p".
        gui.mGenerator.mParameters[7].name = "p";
        ASSERT_TRUE(gui.BuildButtons(std::string(R"(<ibutton title="b" x="0" y="0" w="40" h="20" param="7" )") +
                                     c.attributes + "/>"))
            << gui.mBuilder.GetLastError();
        IButton& button = gui.Button();
        testkit::gui::MouseDown(button, kInside);
        EXPECT_EQ(button.GetToggleState(), c.afterDown);
        // The release toggles wherever the pointer is let go.
        testkit::gui::MouseUp(button, kOutside);
        EXPECT_EQ(button.GetToggleState(), c.afterUp);
        // The whole journal is compared, so an extra write on press or release fails the case as
        // well as a missing one.
        EXPECT_EQ(gui.mGenerator.mJournal, c.journal);
    }
}

TEST(IButtonTests, ChangesEmitOnceAndTheSameStateDoesNothing)
{
    ButtonGui gui;
    gui.mGenerator.mParameters[7].name = "p";
    ASSERT_TRUE(gui.BuildButtons(R"(<ibutton title="b" x="0" y="0" w="40" h="20" param="7"/>)"))
        << gui.mBuilder.GetLastError();
    IButton& button = gui.Button();
    gui.Record(button);
    button.SetToggleState(true);
    // Repeating the current state must neither emit nor write; the single pair of lines and the
    // single write below prove it.
    button.SetToggleState(true);
    EXPECT_EQ(gui.mLines, (Lines {"changed(1)", "on"}));
    EXPECT_EQ(gui.mGenerator.mJournal, (Lines {"set p 1.0000 notify"}));
    testkit::gui::Click(button, kInside);
    EXPECT_EQ(gui.mLines, (Lines {"changed(1)", "on", "changed(0)", "off"}));
    // Only the last entry is compared, because a click also leaves a "select p" entry ahead of the
    // write.
    EXPECT_EQ(gui.mGenerator.mJournal.back(), "set p 0.0000 notify");
}

// Reading the parameter changes the state and emits the signals but must not write, or a view
// update would feed back into the model. Both buttons share parameter 7 and one journal, so the
// empty journal is checked before the inverted button starts writing.
TEST(IButtonTests, FollowsTheParameterWithoutWritingItBack)
{
    ButtonGui gui;
    auto& parameter = gui.mGenerator.mParameters[7];
    parameter.name = "p";
    ASSERT_TRUE(gui.BuildButtons(R"(<ibutton title="b" x="0" y="0" w="40" h="20" param="7" active-value="0.25"/>
                                    <ibutton title="inv" x="0" y="0" w="40" h="20" param="7" invert="1"/>)"))
        << gui.mBuilder.GetLastError();
    IButton& button = gui.Button();
    IButton& inverted = gui.Button("inv");
    gui.Record(button);

    parameter.value = 0.25f;
    button.UpdateViewFromModel(-1);
    EXPECT_TRUE(button.GetToggleState());
    EXPECT_EQ(gui.mLines, (Lines {"changed(1)", "on"}));
    parameter.value = 0.3f; // only the exact active value is on
    button.UpdateViewFromModel(-1);
    EXPECT_FALSE(button.GetToggleState());
    EXPECT_TRUE(gui.mGenerator.mJournal.empty());

    // Inverted: the inactive value shows the button on, and switching on writes it.
    parameter.value = 0.0f;
    inverted.UpdateViewFromModel(-1);
    EXPECT_TRUE(inverted.GetToggleState());
    // The button is already on, and setting the same state would write nothing, so it has to go
    // off first. With "invert" the two values trade places: off writes 1.0 and on writes 0.0.
    inverted.SetToggleState(false);
    inverted.SetToggleState(true);
    EXPECT_EQ(gui.mGenerator.mJournal, (Lines {"set p 1.0000 notify", "set p 0.0000 notify"}));
}

// An index becomes index / (items - 1): index 2 of 5 gives 2 / 4 = 0.5, and index 2 of 3 gives 2 /
// 2 = 1.0. Without attributes the button uses the two ends, 1.0 for on and 0.0 for off. The third
// case shows that the active value may lie below the inactive one.
TEST(IButtonTests, DiscreteParametersMapIndexesToValues)
{
    struct Case
    {
        int items;
        const char* attributes;
        float active;
        float inactive;
    };
    const Case cases[] = {
        {5, R"(active-discrete-value="2")", 0.5f, 0.0f},
        {5, "", 1.0f, 0.0f},
        {3, R"(active-discrete-value="0" inactive-discrete-value="2")", 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        ButtonGui gui;
        gui.mGenerator.mParameters[3].items.assign(static_cast<size_t>(c.items), "x");
        ASSERT_TRUE(gui.BuildButtons(std::string(R"(<ibutton title="b" x="0" y="0" w="4" h="4" param="3" )") +
                                     c.attributes + "/>"))
            << gui.mBuilder.GetLastError();
        EXPECT_FLOAT_EQ(gui.Button().GetActiveValue(), c.active);
        EXPECT_FLOAT_EQ(gui.Button().GetInactiveValue(), c.inactive);
    }
}

// A parameter with one value leaves nothing to tell on from off, and an active value of 0 collides
// with the default inactive value of 0. A negative index, an unknown type and an image that can't
// be found also stop the load.
TEST(IButtonTests, BadDescriptionsFailWithTheirMessages)
{
    struct Case
    {
        int items;
        const char* element;
        const char* message;
    };
    const Case cases[] = {
        {1, R"(<ibutton title="b" x="0" y="0" w="4" h="4" param="3"/>)",
         "[IButton] b: active-value and inactive-value cannot be the same."},
        {0, R"(<ibutton title="b" x="0" y="0" w="4" h="4" param="3" active-value="0"/>)",
         "[IButton] b: active-value and inactive-value cannot be the same."},
        {4, R"(<ibutton title="b" x="0" y="0" w="4" h="4" param="3" inactive-discrete-value="-1"/>)",
         "[IButton] b: discrete values"},
        {0, R"(<ibutton title="b" x="0" y="0" w="4" h="4" type="Icon"/>)", "IButton: Button unknown type='Icon'"},
        {0, R"(<ibutton title="b" x="0" y="0" w="4" h="4" active-bg-image="missing.png"/>)",
         "Can't find image missing.png for component b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.element);
        ButtonGui gui;
        gui.mGenerator.mParameters[3].items.assign(static_cast<size_t>(c.items), "x");
        EXPECT_FALSE(gui.BuildButtons(c.element));
        // A substring is enough, so a case may give just the stable part of its message.
        EXPECT_NE(gui.mBuilder.GetLastError().find(c.message), std::string::npos) << gui.mBuilder.GetLastError();
    }
}

// A disabled button ignores clicks unless "react-to-mouse-when-disabled" is set. They are disabled
// after loading, and having no parameter, their toggle state is the only thing to check.
TEST(IButtonTests, UnreachableButtonsIgnoreTheMouse)
{
    ButtonGui gui;
    ASSERT_TRUE(gui.BuildButtons(R"(<ibutton title="b" x="0" y="0" w="40" h="20"/>
                                    <ibutton title="r" x="0" y="0" w="40" h="20" react-to-mouse-when-disabled="1"/>)"))
        << gui.mBuilder.GetLastError();
    for (const char* name : {"b", "r"})
        gui.Button(name).setEnabled(false);
    testkit::gui::Click(gui.Button("b"), kInside);
    testkit::gui::Click(gui.Button("r"), kInside);
    EXPECT_FALSE(gui.Button("b").GetToggleState());
    EXPECT_TRUE(gui.Button("r").GetToggleState());
}

// "ToggleStateChanged" hands its number to the slot, so "b" copies "a" in both directions.
// "ToggledOff" carries nothing and triggers "SwitchOn" on "c". "c" is checked before any click, as
// only the announcement made at load can have switched it on by then.
TEST(IButtonTests, SignalsReachSlotsOfOtherButtonsAndTheInitialStateIsAnnounced)
{
    ButtonGui gui;
    ASSERT_TRUE(
        gui.BuildButtons(R"(<ibutton title="a" x="0" y="0" w="40" h="20"/><ibutton title="b" x="0" y="0" w="40" h="20"/>
                                    <ibutton title="c" x="0" y="0" w="40" h="20"/>)",
                         R"(<connect signal="ToggleStateChanged" src="a" slot="SetToggleState" dest="b"/>
                                    <connect signal="ToggledOff" src="a" slot="SwitchOn" dest="c"/>)"))
        << gui.mBuilder.GetLastError();
    // "a" starts off: "c" was switched on when the whole GUI was loaded.
    EXPECT_TRUE(gui.Button("c").GetToggleState());
    testkit::gui::Click(gui.Button("a"), kInside);
    EXPECT_TRUE(gui.Button("b").GetToggleState());
    testkit::gui::Click(gui.Button("a"), kInside);
    EXPECT_FALSE(gui.Button("b").GetToggleState());
}

TEST(IButtonTests, ASlotThatDeletesTheButtonEndsTheChange)
{
    ButtonGui gui;
    ASSERT_TRUE(gui.BuildButtons(R"(<ibutton title="b" x="0" y="0" w="40" h="20"/>)")) << gui.mBuilder.GetLastError();
    IButton* button = &gui.Button();
    gui.Record(*button);
    SignalSlotEntry entry;
    ASSERT_TRUE(button->GetSignal("ToggleStateChanged", entry));
    // Slots run in the order they were connected, so the recording slot from Record notes
    // "changed(1)" before this one deletes the button. "on" would come next, and its absence shows
    // that the button stops emitting once it is gone.
    gui.mConnections.push_back(JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(int32_t)>(entry)->connect(
        [&gui, button](int32_t) { gui.mRoot.DeleteNamedChild(button); }));
    testkit::gui::Click(*button, kInside);
    EXPECT_EQ(gui.mLines, (Lines {"changed(1)"}));
    // The lookup goes by name because the pointer is dangling by now.
    EXPECT_EQ(gui.mRoot.FindChild("b", false), nullptr);
}

// Samples the middle of the 40 by 20 button, away from its edges, once per state. No parameter is
// bound, so the colour depends on the toggle state alone.
TEST(IButtonTests, PaintsTheLookOfItsState)
{
    ButtonGui gui;
    ASSERT_TRUE(gui.BuildButtons(
        R"(<ibutton title="b" x="0" y="0" w="40" h="20" bg-color="#ff0000" active-bg-color="#0000ff"/>)"))
        << gui.mBuilder.GetLastError();
    IButton& button = gui.Button();
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(testkit::gui::PaintComponent(button), 20, 10),
                                          juce::Colours::red));
    button.SetToggleState(true);
    EXPECT_TRUE(testkit::gui::NearlyEqual(testkit::gui::PixelAt(testkit::gui::PaintComponent(button), 20, 10),
                                          juce::Colours::blue));
}
