// Combo boxes whose drop-down is a panel of item buttons: the buttons found by number or item text, their
// toggles, enablement and visibility on opening, the panel placed against the combo box, choices by click or
// double click, the ways the panel closes, and the build errors of a missing or unsuitable panel.
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/combos/ComboboxCustom.h"
#include "jucevelmoralib/src/widgets/windows/TopLevelComponent.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::Button;
using JuceVelmoraLib::ComboboxCustom;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// Builds a panel and a custom combo box on one parameter and keeps plain pointers to both. They
// belong to the built GUI, so a test asserts built before it uses them.
struct PanelRig
{
    // The panel Waves with the named buttons, then the combo box on Wave.
    PanelRig(const std::string& attributes, const std::vector<std::string>& buttons,
             std::vector<std::string> items = {"Saw", "Square", "Sine"}, float value = 0.0f)
    {
        // The parameter has to exist before the build, because the combo box refers to it by name.
        gui.AddParameter("Wave", 5, value).items = std::move(items);
        // The panel starts hidden and stands before the combo box in the description, since the
        // combo box looks for it among the components already loaded.
        std::string panel = R"(<toplevel title="Waves" x="0" y="0" w="80" h="80" hide="1">)";
        int y = 0;
        for (const std::string& button : buttons)
        {
            // The buttons are stacked 20 pixels apart, so four of them fill the panel's height of
            // 80.
            panel += R"(<button title=")" + button + R"(" x="0" y=")" + std::to_string(y) + R"(" w="80" h="20"/>)";
            y += 20;
        }
        panel += "</toplevel>";
        built = gui.Build(panel +
                          R"(<combobox-custom title="c" param="Wave" custom-comp="Waves" x="100" y="20" w="120" )"
                          R"(h="24" )" +
                          attributes + "/>");
        box = gui.Find<ComboboxCustom>("c");
        panelComponent = gui.Find("Waves");
    }
    Button* ButtonNamed(const std::string& name) { return gui.Find<Button>(name); }
    void ClickOn(SmartComponent& component)
    {
        // Released over the component, as a button needs.
        component.SetForcedHover(true);
        testkit::gui::Click(component, {2.0f, 2.0f});
    }
    // The change coming back from the model, as the controller reports it to the view.
    void Echo() { box->UpdateViewFromModel(5); }
    std::vector<std::string>& Journal() { return gui.mParameters.mJournal; }

    testkit::gui::WidgetFromXml gui;
    bool built = false;
    ComboboxCustom* box = nullptr;
    SmartComponent* panelComponent = nullptr;
};

// Item buttons are found by the panel's title, "_Item" and a number that starts at 1, so item 0
// belongs to Waves_Item1.
const std::vector<std::string> kNumbered {"Waves_Item1", "Waves_Item2", "Waves_Item3"};
} // namespace

// Goes through a complete choice: open by a press, pick the second item, see the panel close, and
// let the model report the value back.
TEST(ComboboxCustom, OpeningShowsThePanelBelowTheBoxAndAClickChoosesAnItemAndCloses)
{
    PanelRig rig(R"(rf-alignment="BO")", kNumbered, {"Saw", "Square", "Sine"}, 0.0f);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    ASSERT_EQ(rig.box->GetItemButtons().size(), 3u);
    std::vector<std::int32_t> clicked;
    SignalSlotEntry signal;
    ASSERT_TRUE(rig.box->GetSignal("ClickOnItem", signal));
    GetSignalObject<void(std::int32_t)>(signal)->connect([&](std::int32_t i) { clicked.push_back(i); });

    testkit::gui::MouseDown(*rig.box, {5.0f, 5.0f});
    ASSERT_TRUE(rig.box->IsOpen());
    EXPECT_TRUE(rig.panelComponent->isVisible());
    // Below the box, centred on it: x = 100 + 60 - 40, y = 20 + 24.
    EXPECT_EQ(rig.panelComponent->getPosition(), juce::Point<int>(120, 44));
    // Opening sets the toggles from the current value: 0.0 is item 0, so the first button is lit.
    EXPECT_TRUE(rig.ButtonNamed("Waves_Item1")->GetToggleState());
    EXPECT_FALSE(rig.ButtonNamed("Waves_Item2")->GetToggleState());

    rig.Journal().clear();
    rig.ClickOn(*rig.ButtonNamed("Waves_Item2"));
    // The second of three items is 1 / (3 - 1) = 0.5. The choice is a single write with no begin
    // or end around it.
    EXPECT_EQ(rig.Journal(), (std::vector<std::string> {"set Wave 0.5000 notify"}));
    EXPECT_FALSE(rig.panelComponent->isVisible());
    EXPECT_FALSE(rig.box->IsOpen());
    // The signal reports the item's index from 0, so the button named Item2 gives 1.
    EXPECT_EQ(clicked, (std::vector<std::int32_t> {1}));
    rig.Echo();
    EXPECT_EQ(rig.box->GetText(), "Square");
}

// Selecting the parameter comes first on a press, and the parameter may take the press for itself.
// The journal then holds the selection and nothing more.
TEST(ComboboxCustom, APressThatMidiLearnTakesOpensNothing)
{
    PanelRig rig("", kNumbered);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_FALSE(rig.panelComponent->isVisible()) << "closed after the build";
    rig.gui.Parameter(5).clickTaken = true;
    testkit::gui::MouseDown(*rig.box, {5.0f, 5.0f});
    EXPECT_FALSE(rig.box->IsOpen());
    EXPECT_FALSE(rig.panelComponent->isVisible());
    EXPECT_EQ(rig.Journal(), (std::vector<std::string> {"select Wave"}));
    // The identical press opens the panel once the parameter no longer takes it, so the earlier
    // refusal left nothing behind that blocks the box.
    rig.gui.Parameter(5).clickTaken = false;
    testkit::gui::MouseDown(*rig.box, {5.0f, 5.0f});
    EXPECT_TRUE(rig.box->IsOpen());
}

// With item-use-text-array the buttons are named after the item texts instead of numbers.
// Exclusion and disabling go by text too, and the buttons are updated when the panel opens.
TEST(ComboboxCustom, ItemButtonsByTextAreHiddenWhenExcludedAndGreyedWhenDisabled)
{
    PanelRig rig(R"(item-use-text-array="1" exclude-elements="Square" disable-elements="Sine" set-item-text="1")",
                 {"Waves_Saw", "Waves_Square", "Waves_Sine"});
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_EQ(rig.box->GetItemButtonName(1), "Waves_Square");
    rig.box->OpenCustomComp();
    EXPECT_TRUE(rig.ButtonNamed("Waves_Saw")->isVisible());
    EXPECT_FALSE(rig.ButtonNamed("Waves_Square")->isVisible());
    EXPECT_FALSE(rig.ButtonNamed("Waves_Sine")->isEnabled());
    EXPECT_TRUE(rig.ButtonNamed("Waves_Saw")->isEnabled());
    // The panel was built with titles only; set-item-text makes the box write the item's text on
    // its button.
    EXPECT_EQ(rig.ButtonNamed("Waves_Sine")->GetText(), "Sine");

    // A display order moves the item, not its greying.
    PanelRig ordered(R"(item-use-text-array="1" display-order="2_0_1" disable-elements="Saw")",
                     {"Waves_Saw", "Waves_Square", "Waves_Sine"});
    ASSERT_TRUE(ordered.built) << ordered.gui.Error();
    ordered.box->OpenCustomComp();
    // The three buttons are checked together, because greying by position in the display order
    // would disable a different one than Saw.
    EXPECT_FALSE(ordered.ButtonNamed("Waves_Saw")->isEnabled());
    EXPECT_TRUE(ordered.ButtonNamed("Waves_Square")->isEnabled());
    EXPECT_TRUE(ordered.ButtonNamed("Waves_Sine")->isEnabled());
}

// In this mode a single click chooses and leaves the panel open for further tries; a double click
// chooses and closes.
TEST(ComboboxCustom, DoubleClickClosingKeepsThePanelOpenOnASingleClick)
{
    PanelRig rig(R"(close-on-double-click="1")", kNumbered);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.box->OpenCustomComp();
    rig.ClickOn(*rig.ButtonNamed("Waves_Item3"));
    EXPECT_FLOAT_EQ(rig.gui.Parameter(5).value, 1.0f);
    EXPECT_TRUE(rig.panelComponent->isVisible());
    // The panel is still open, so the toggles have to move from the first to the third button
    // without reopening it.
    rig.Echo();
    EXPECT_TRUE(rig.ButtonNamed("Waves_Item3")->GetToggleState()) << "toggles refreshed";
    EXPECT_FALSE(rig.ButtonNamed("Waves_Item1")->GetToggleState());
    rig.ButtonNamed("Waves_Item2")->SetForcedHover(true);
    testkit::gui::DoubleClick(*rig.ButtonNamed("Waves_Item2"), {2.0f, 2.0f});
    EXPECT_FLOAT_EQ(rig.gui.Parameter(5).value, 0.5f);
    EXPECT_FALSE(rig.panelComponent->isVisible());
    EXPECT_FALSE(rig.box->IsOpen());
}

// Tries the ways to close the panel with close-on-click on and off, then opens and closes it
// through the slots.
TEST(ComboboxCustom, ThePanelBackgroundTheCloseButtonAndTheSlotsCloseIt)
{
    for (const bool closeOnClick : {true, false})
    {
        PanelRig rig(closeOnClick ? "" : R"(close-on-click="0")",
                     {"Waves_Item1", "Waves_Item2", "Waves_Item3", "Waves_Close"});
        ASSERT_TRUE(rig.built) << rig.gui.Error();
        ASSERT_NE(rig.box->GetCloseButton(), nullptr);
        rig.box->OpenCustomComp();
        rig.ClickOn(*rig.panelComponent);
        // A click on the bare panel closes it only if the attribute allows that.
        EXPECT_EQ(rig.panelComponent->isVisible(), !closeOnClick) << closeOnClick;
        // Needed for the first pass, where the panel has just closed. In the second pass it is
        // still open, and opening it again must do no harm. The close button then works under both
        // settings.
        rig.box->OpenCustomComp();
        rig.ClickOn(*rig.ButtonNamed("Waves_Close"));
        EXPECT_FALSE(rig.panelComponent->isVisible()) << closeOnClick;
        EXPECT_FALSE(rig.box->IsOpen());
    }
    PanelRig rig("", kNumbered);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    SignalSlotEntry slot;
    ASSERT_TRUE(rig.box->GetSlot("OpenCustomCompVoid", slot));
    (*slot.GetSlotCallable<void()>())();
    EXPECT_TRUE(rig.panelComponent->isVisible());
    ASSERT_TRUE(rig.box->GetSlot("CloseCustomComp", slot));
    (*slot.GetSlotCallable<void()>())();
    EXPECT_FALSE(rig.panelComponent->isVisible());
    EXPECT_FALSE(rig.box->IsOpen()) << "the panel's hiding closes the box";
    // This variant of the slot takes a text, which lets a signal that carries a string open the
    // panel; the box opens whatever the text says.
    ASSERT_TRUE(rig.box->GetSlot("OpenCustomComp", slot));
    (*slot.GetSlotCallable<void(const std::string&)>())("ignored");
    EXPECT_TRUE(rig.box->IsOpen());
}

// The list of items may change while the box is open, so the button list must follow the item
// count and not stay as it was at load.
TEST(ComboboxCustom, AParameterChangeWhileOpenRefreshesTheTogglesAndAShrunkListIsSafe)
{
    PanelRig rig("", kNumbered);
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.box->OpenCustomComp();
    rig.gui.Parameter(5).value = 1.0f;
    rig.box->UpdateViewFromModel(5);
    EXPECT_TRUE(rig.ButtonNamed("Waves_Item3")->GetToggleState());
    EXPECT_FALSE(rig.ButtonNamed("Waves_Item1")->GetToggleState());
    // Fewer items than buttons: the buttons are found again and the missing ones are not used.
    rig.gui.Parameter(5).items = {"Saw"};
    rig.gui.Parameter(5).value = 0.0f;
    rig.box->UpdateViewFromModel(5);
    rig.box->OpenCustomComp();
    EXPECT_EQ(rig.box->GetItemButtons().size(), 1u);
    // Waves_Item3 still exists in the panel, but its index 2 lies beyond the single item left. Its
    // click must neither choose nor close.
    rig.ClickOn(*rig.ButtonNamed("Waves_Item3"));
    EXPECT_TRUE(rig.box->IsOpen()) << "a button that is no item does nothing";
}

// Each row gets one step further in finding the panel: no name given, nothing loaded yet, other
// components but no match, and a match of the wrong kind.
TEST(ComboboxCustom, BuildErrorsName_TheMissingOrUnsuitablePanel)
{
    struct Case
    {
        std::string xml;
        std::string error;
    };
    // The shared beginning of the combo box is left open, so a row can end the tag at once or add
    // custom-comp first.
    const std::string box = R"(<combobox-custom title="c" param="Wave" x="0" y="0" w="40" h="20" )";
    const Case cases[] = {
        {box + "/>", "Attribute (custom-comp) required not defined"},
        {box + R"(custom-comp="Waves"/>)",
         "The RootComponent has not yet loaded its children so the custom component Waves cannot be found."},
        {R"(<component title="other" x="0" y="0" w="5" h="5"/>)" + box + R"(custom-comp="Waves"/>)",
         "The custom component Waves has not been found."},
        {R"(<component title="Waves" x="0" y="0" w="5" h="5"/>)" + box + R"(custom-comp="Waves"/>)",
         "The window associated to ComboboxCustom c needs to be a ReferencePositionHandler."},
    };
    for (const Case& c : cases)
    {
        // A fresh GUI for each row, so components loaded by one description cannot be found by the
        // next.
        testkit::gui::WidgetFromXml gui;
        gui.AddParameter("Wave", 5).items = {"Saw", "Square"};
        EXPECT_FALSE(gui.Build(c.xml)) << c.xml;
        EXPECT_NE(gui.Error().find(c.error), std::string::npos) << gui.Error();
    }
}
