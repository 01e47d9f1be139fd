// The pack-name prompt: its browser combo box and that box's text field, what "Ok" and Return hand to the
// accept action, and the combo box's own binding of its children and its text commits.
#include "jucevelmoralib/src/PresetBrowser/BrowserCombobox.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "jucevelmoralib/src/PresetBrowser/BrowserComboboxMessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "testkit/BrowserControllerStub.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::BrowserCombobox;
using JuceVelmoraLib::BrowserComboboxMessagePopup;

namespace
{
// Gives the builder a browser controller to find and nothing beyond the stub. Without one
// installed the combo box cannot be built, as the first case of the last test shows.
struct NoBrowser : browsertest::BrowserControllerStub
{};

// Both children take their titles from the combo box's own, so "Packs" yields "Packs text" and
// "Packs button". itemType is the whole attribute, name included, so a caller can change or leave
// out the attribute itself and not just its value.
std::string Combo(const std::string& name, const std::string& itemType = R"(item-type="Packs")")
{
    return R"(<browsercombobox title=")" + name + R"(" x="10" y="30" w="220" h="24" )" + itemType + R"(>
        <textbox title=")" +
           name + R"( text" x="0" y="0" w="196" h="24" editable="1"/>
        <ibutton title=")" +
           name + R"( button" x="196" y="0" w="24" h="24"/>
      </browsercombobox>)";
}

// The default combo box bears kComboName, the title the popup looks for; under another title, such
// as "Elsewhere", the build fails. The popup starts hidden, so the test calls Show() before it
// sends clicks or keys.
std::string PopupElement(const std::string& combo = Combo(BrowserComboboxMessagePopup::kComboName))
{
    return R"(<combobox-popup title="BrowserComboboxMessagePopup" x="0" y="0" w="240" h="120" visible="0">
      <smartcomponent title="BrowserComboboxMessagePopup Title" x="10" y="5" w="220" h="20"/>
      <smartcomponent title="BrowserComboboxMessagePopup Message" x="10" y="5" w="220" h="20"/>
      )" + combo +
           R"(
      <ibutton title="BrowserComboboxMessagePopup Buttons 1" x="10" y="90" w="60" h="20"/>
      <ibutton title="BrowserComboboxMessagePopup Buttons 2" x="90" y="90" w="60" h="20"/>
    </combobox-popup>)";
}

// The controller is installed in the constructor because it has to be there by the time BuildWith
// runs; withBrowser = false leaves it out to provoke that failure.
struct ComboGui : testkit::gui::GuiFromXml
{
    explicit ComboGui(bool withBrowser = true) : GuiFromXml(600, 400)
    {
        if (withBrowser)
            mPresets.SetPresetBrowserController(std::make_unique<NoBrowser>());
    }
    bool BuildWith(const std::string& components)
    {
        return Build("<gui><components>" + components + "</components></gui>");
    }
    // Precondition: BuildWith has succeeded with a PopupElement, since the result of the cast is
    // dereferenced at once.
    BrowserComboboxMessagePopup& Popup()
    {
        return *dynamic_cast<BrowserComboboxMessagePopup*>(mBuilder.FindComponent("BrowserComboboxMessagePopup"));
    }
    // Index 0 is the button that reads "Ok" and 1 the one that reads "Cancel". The click goes to
    // the button's centre, in the button's own coordinates.
    void Press(int index)
    {
        JuceVelmoraLib::IButton& button = *Popup().mButtons[static_cast<size_t>(index)].button;
        testkit::gui::Click(button, button.getLocalBounds().getCentre().toFloat());
    }
};
} // namespace

// One popup is opened four times in a row. The first two openings accept, by button and by Return,
// and the last two do not, so accepted must still hold two entries at the end.
TEST(BrowserComboboxPopupTests, OkAndReturnHandTheTextOrTheDefaultToTheAcceptAction)
{
    ComboGui gui;
    ASSERT_TRUE(gui.BuildWith(PopupElement())) << gui.mBuilder.GetLastError();
    BrowserComboboxMessagePopup& popup = gui.Popup();
    ASSERT_NE(popup.GetComboBox(), nullptr);
    JuceVelmoraLib::TextBox* box = popup.GetTextBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(popup.GetFlags(), 0x1A);
    EXPECT_EQ(popup.mButtons[0].button->GetText(), "Ok");
    EXPECT_EQ(popup.mButtons[1].button->GetText(), "Cancel");

    std::vector<std::string> accepted;
    popup.mAcceptAction = [&accepted](const std::string& text) { accepted.push_back(text); };
    // The test types nothing before the first "Ok", so the accept action receives this default:
    // accepted[0] is "My Pack".
    popup.mDefaultText = "My Pack";
    popup.Show();
    EXPECT_TRUE(popup.isTimerRunning());
    EXPECT_EQ(popup.getTimerInterval(), 500);
    // Calling the timer's callback by hand spares the test the 500 ms wait; after this one tick
    // the text field must be in editing.
    popup.timerCallback();
    EXPECT_TRUE(box->IsEditing());

    gui.Press(0);
    EXPECT_FALSE(popup.isVisible());
    // Text set on the combo box has to show in its text field, and it wins over the default: the
    // second accept hands on "Basses 2", not "My Pack".
    popup.GetComboBox()->SetText("Basses 2");
    EXPECT_EQ(box->GetText(), "Basses 2");
    popup.Show();
    EXPECT_TRUE(testkit::gui::PressKey(popup, testkit::gui::MakeKey(juce::KeyPress::returnKey)));
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(accepted, (std::vector<std::string> {"My Pack", "Basses 2"}));

    // Return with a modifier is no accept; Escape closes without one; "Cancel" accepts nothing.
    popup.Show();
    testkit::gui::PressKey(popup, testkit::gui::MakeKey(juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier));
    EXPECT_TRUE(popup.isVisible());
    EXPECT_TRUE(testkit::gui::PressKey(popup, testkit::gui::MakeKey(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(popup.isVisible());
    popup.Show();
    gui.Press(1);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(accepted.size(), 2u);
}

TEST(BrowserComboboxPopupTests, TheComboBoxBindsItsChildrenAndPassesItsCommitsOn)
{
    // Records the names of the reporting components, which tells whether a commit arrives under
    // the combo box's name, "Types", or under its text field's, "Types text".
    struct Commits : JuceVelmoraLib::DeclarativeUI::ISmartComponentListener
    {
        Commits() : ISmartComponentListener("commits") {}
        void onTextCommitted(JuceVelmoraLib::DeclarativeUI::SmartComponent* component) override
        {
            names.push_back(component->GetNameUtf8());
        }
        std::vector<std::string> names;
    };
    ComboGui gui;
    // An item type that matches no known value is no build error: "types" yields kNeither. Leaving
    // the attribute out does fail, as the next test shows.
    ASSERT_TRUE(gui.BuildWith(Combo("Types", R"(item-type="Types")") + Combo("Other", R"(item-type="types")")))
        << gui.mBuilder.GetLastError();
    auto* types = dynamic_cast<BrowserCombobox*>(gui.mBuilder.FindComponent("Types"));
    auto* other = dynamic_cast<BrowserCombobox*>(gui.mBuilder.FindComponent("Other"));
    ASSERT_NE(types, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(types->GetItemType(), BrowserCombobox::kTypes);
    EXPECT_EQ(other->GetItemType(), BrowserCombobox::kNeither) << "the value is matched as written";
    ASSERT_NE(types->GetTextBox(), nullptr);
    ASSERT_NE(types->GetButton(), nullptr);

    Commits commits;
    types->AddListener(&commits);
    // An abandoned new subtype gives the previous type back.
    types->mType = "Lead";
    // The two values differ so that the restore can be seen: after the commit mType must read
    // "Bass" and no longer "Lead".
    types->mRememberedType = "Bass";
    types->SetTextEditable(true);
    EXPECT_TRUE(types->GetTextBox()->IsEditable());
    types->GetTextBox()->SetTextBoxText("");
    // The handler is called directly, with the combo box's own text field as the sender. This one
    // call restores mType, notifies the listener and ends the field's editability.
    types->onTextCommitted(types->GetTextBox());
    EXPECT_EQ(types->mType, "Bass");
    EXPECT_EQ(commits.names, std::vector<std::string> {"Types"});
    EXPECT_FALSE(types->GetTextBox()->IsEditable());
    // commits is declared after gui and so is destroyed first; removing it here keeps the combo
    // box from holding a pointer to a dead listener.
    types->RemoveListener(&commits);
}

// The four cases break one requirement apiece: the controller, the item type, the class of the
// text field and the title of the popup's combo box.
TEST(BrowserComboboxPopupTests, MissingPiecesFailTheBuildWithTheirTexts)
{
    struct Case
    {
        bool browser;
        std::string components;
        const char* error;
    };
    const Case cases[] = {
        {false, Combo("Packs"), "The preset Browser Controller hasn't been created yet"},
        {true, Combo("Packs", ""), "Attribute (item-type) required not defined"},
        {true, R"(<browsercombobox title="C" x="0" y="0" w="9" h="9" item-type="Packs">
             <smartcomponent title="C text" x="0" y="0" w="9" h="9"/></browsercombobox>)",
         "[BrowserCombobox] Missing mandatory component <textbox> in BrowserCombobox"},
        {true, PopupElement(Combo("Elsewhere")), "Missing mandatory BrowserCombobox in BrowserComboboxMessagePopup"},
    };
    // A fresh GUI per case keeps the error of one failed build out of the next.
    for (const Case& c : cases)
    {
        ComboGui gui(c.browser);
        EXPECT_FALSE(gui.BuildWith(c.components));
        EXPECT_NE(gui.mBuilder.GetLastError().find(c.error), std::string::npos) << gui.mBuilder.GetLastError();
    }
}
