// The shared message popup built from its authored element: kinds, buttons and their actions, the check box,
// the height fitted to the message, the naming rules and the lookup by other widgets.
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/PopupsHelper.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "MessagePopupFixture.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using JuceVelmoraLib::IMessagePopup;
using JuceVelmoraLib::MessagePopup;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// Builds a GUI from component markup alone and reaches the popup and its buttons, so tests can
// press them as a user would.
struct PopupGui : testkit::gui::GuiFromXml
{
    PopupGui() : GuiFromXml(600, 400) {}

    bool BuildWith(const std::string& components)
    {
        return Build("<gui><components>" + components + "</components></gui>");
    }

    // Call it only after a successful BuildWith that declared the name, since the result is
    // dereferenced.
    MessagePopup& Popup(const std::string& name = "MessagePopup")
    {
        auto* popup = dynamic_cast<MessagePopup*>(mBuilder.FindComponent(name));
        EXPECT_NE(popup, nullptr) << name;
        return *popup;
    }

    JuceVelmoraLib::IButton& Button(MessagePopup& popup, int index)
    {
        return *popup.mButtons[static_cast<size_t>(index)].button;
    }

    // Clicks the centre in the button's own coordinates, so the press takes the mouse path and
    // does not call the action directly.
    void Press(MessagePopup& popup, int index)
    {
        JuceVelmoraLib::IButton& button = Button(popup, index);
        testkit::gui::Click(button, button.getLocalBounds().getCentre().toFloat());
    }
};

// Joins the texts in slot order, for example "[Yes][No]", so one comparison covers which buttons
// show, their labels and their order.
std::string VisibleButtons(MessagePopup& popup)
{
    std::string out;
    for (const auto& slot : popup.mButtons)
        if (slot.button->isVisible())
            out += "[" + slot.button->GetText() + "]";
    return out;
}
} // namespace

// SetType must act as a full reset: whatever an earlier message set up is gone, and a single Ok
// button is left.
TEST(MessagePopupTests, EachKindShowsItsTitleIconAndOneOkButton)
{
    PopupGui gui;
    ASSERT_TRUE(gui.BuildWith(testfixtures::MessagePopupElement())) << gui.mBuilder.GetLastError();
    MessagePopup& popup = gui.Popup();
    EXPECT_TRUE(popup.HasFlag(JuceVelmoraLib::ATopLevelComponent::DarkeningParent));
    EXPECT_EQ(popup.mTitleElement->GetText(), "Info");
    EXPECT_EQ(VisibleButtons(popup), "[Ok]");
    ASSERT_NE(popup.GetDetailsBox(), nullptr);
    ASSERT_NE(popup.mCheckbox, nullptr);

    struct Case
    {
        int kind;
        const char* title;
        const char* glyph;
    };
    // Kinds 3 to 6 share one glyph, so only the title tells error and warning from info. Kinds 3
    // and 6 both come out as Info.
    const Case cases[] = {{0, "Save", "\xEE\xA8\x9C"},    {1, "Delete", "\xEE\xA8\x8A"}, {4, "Error", "\xEE\xA4\x8E"},
                          {5, "Warning", "\xEE\xA4\x8E"}, {3, "Info", "\xEE\xA4\x8E"},   {6, "Info", "\xEE\xA4\x8E"}};
    for (const Case& c : cases)
    {
        // Each round first leaves traces of an older message: a second button, details and the
        // check box. Without them the checks below could pass on a popup that resets nothing.
        popup.SetButton(
            1, "No", [] { return true; }, true, true);
        popup.SetDetails("details");
        popup.mCheckboxContainer->setVisible(true);
        popup.SetType(c.kind);
        EXPECT_EQ(popup.mTitleElement->GetText(), c.title) << c.kind;
        EXPECT_EQ(popup.mTitleIconElement->GetText(), c.glyph) << c.kind;
        EXPECT_EQ(VisibleButtons(popup), "[Ok]") << c.kind;
        EXPECT_FALSE(popup.GetDetailsBox()->isVisible());
        EXPECT_FALSE(popup.mCheckboxContainer->isVisible());
        EXPECT_FALSE(popup.mMessageElement->isVisible());
    }
    // The type comes first because it resets the title and the buttons; what is set afterwards
    // overrides its defaults. The last argument decides visibility, so "Later" is filled in but
    // not shown.
    popup.SetType(4);
    popup.SetTitle("Oops");
    popup.SetButton(
        0, "Yes", [] { return true; }, true, true);
    popup.SetButton(
        1, "No", [] { return true; }, true, true);
    popup.SetButton(
        2, "Later", [] { return true; }, true, false);
    EXPECT_EQ(popup.mTitleElement->GetText(), "Oops");
    EXPECT_EQ(VisibleButtons(popup), "[Yes][No]");
}

// A progress message disables its button; the next message of any kind, whoever shows it (the tutorial's warning
// after an export's progress), is answered again.
TEST(MessagePopupTests, ANewMessageTakesClicksAfterAProgressDisabledItsButton)
{
    PopupGui gui;
    ASSERT_TRUE(gui.BuildWith(testfixtures::MessagePopupElement())) << gui.mBuilder.GetLastError();
    MessagePopup& popup = gui.Popup();
    // The false makes the button leave the popup open when clicked, as a progress message wants.
    popup.SetButton(
        0, "Please wait", [] { return true; }, false, true);
    popup.SetButton(
        1, "Later", [] { return true; }, true, true);
    gui.Button(popup, 0).setEnabled(false);
    gui.Button(popup, 1).setEnabled(false);
    // Nothing in the test enables the buttons again, so SetType and SetButton have to do it
    // themselves.
    popup.SetType(IMessagePopup::kKindWarning);
    popup.SetButton(
        1, "Cancel", [] { return true; }, true, true);
    EXPECT_EQ(VisibleButtons(popup), "[Ok][Cancel]");
    EXPECT_TRUE(gui.Button(popup, 0).isEnabled());
    EXPECT_TRUE(gui.Button(popup, 1).isEnabled());
}

// The popup grows by what the message needs. The margin, which is the popup height less the
// message height, stays fixed, as do the title's top and the distance of the buttons from the
// bottom edge.
TEST(MessagePopupTests, HeightFollowsTheMessageAndButtonsKeepTheirDistanceToTheBottom)
{
    PopupGui gui;
    ASSERT_TRUE(gui.BuildWith(testfixtures::MessagePopupElement())) << gui.mBuilder.GetLastError();
    MessagePopup& popup = gui.Popup();
    SmartComponent& message = *popup.mMessageElement;
    // Read before any message is set, so the later heights are checked against the authored
    // layout.
    const int margin = popup.mMarginHeight;
    ASSERT_GT(margin, 0);
    const int titleY = popup.mTitleElement->getY();
    const int bottomGap = popup.getHeight() - gui.Button(popup, 0).getY();

    // Repeats the height rule on its own: 0.15 of the margin plus the height of the text wrapped
    // to the message's width, cut to a whole number after adding. With a margin of 100 and text
    // 30.6 high, that is 45.
    const auto expectedHeight = [&](const std::string& text) {
        juce::GlyphArrangement arrangement;
        arrangement.addJustifiedText(message.TextElement().GetFont(), juce::String(text), 0.0f, 0.0f,
                                     static_cast<float>(message.getWidth()),
                                     juce::Justification(message.TextElement().GetJustification()));
        return static_cast<int>(0.15f * static_cast<float>(margin) +
                                arrangement.getBoundingBox(0, -1, true).getHeight());
    };

    // An empty message is hidden, yet its element keeps the 0.15 share of the margin as height.
    popup.SetMessage("");
    EXPECT_FALSE(message.isVisible());
    EXPECT_EQ(message.getHeight(), static_cast<int>(0.15f * static_cast<float>(margin)));

    const std::string shortText = "Saved.";
    // One long word without spaces, so it can only fit the width by being broken across lines.
    const std::string longText(400, 'w');
    int previousHeight = 0;
    for (const std::string& text : {shortText, longText})
    {
        popup.SetMessage(text);
        EXPECT_TRUE(message.isVisible());
        EXPECT_EQ(message.GetText(), text);
        EXPECT_EQ(message.getHeight(), expectedHeight(text));
        EXPECT_EQ(popup.getHeight(), message.getHeight() + margin);
        // Covers the three slots, including buttons that are not visible, since a later message
        // may show them.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(popup.getHeight() - gui.Button(popup, i).getY(), bottomGap) << i;
        EXPECT_EQ(popup.mTitleElement->getY(), titleY);
        // Starting from 0, the first round passes easily; the second one shows that the long text
        // really made the popup taller than the short one.
        EXPECT_GT(popup.getHeight(), previousHeight);
        previousHeight = popup.getHeight();
    }
    // A relayout keeps the margin it measured.
    popup.LayoutChildren();
    EXPECT_EQ(popup.mMarginHeight, popup.getHeight() - message.getHeight());
}

// With resizing off the text still changes, but neither the popup nor the message element may move
// or grow, even for a text that would need more room.
TEST(MessagePopupTests, AutoResizeOffKeepsTheSize)
{
    PopupGui gui;
    ASSERT_TRUE(gui.BuildWith(testfixtures::MessagePopupElement("MessagePopup", R"(auto-resize="false")")))
        << gui.mBuilder.GetLastError();
    MessagePopup& popup = gui.Popup();
    const juce::Rectangle<int> before = popup.getBounds();
    const int messageHeight = popup.mMessageElement->getHeight();
    popup.SetMessage(std::string(400, 'w'));
    EXPECT_EQ(popup.mMessageElement->GetText(), std::string(400, 'w'));
    EXPECT_EQ(popup.getBounds(), before);
    EXPECT_EQ(popup.mMessageElement->getHeight(), messageHeight);
}

// A title must end in the type name, with an optional prefix. The children carry the full title in
// their own names, so several popups can live in one GUI.
TEST(MessagePopupTests, NamesMustCarryTheTypeNameAndTheMandatoryChildren)
{
    {
        // The prefix "Save " runs through to the children: the title element is found as "Save
        // MessagePopup Title".
        PopupGui gui;
        ASSERT_TRUE(gui.BuildWith(testfixtures::MessagePopupElement("Save MessagePopup")))
            << gui.mBuilder.GetLastError();
        EXPECT_EQ(gui.Popup("Save MessagePopup").mTitleElement->GetNameUtf8(), "Save MessagePopup Title");
    }
    {
        PopupGui gui;
        EXPECT_FALSE(gui.BuildWith(testfixtures::MessagePopupElement("Notice")));
        EXPECT_NE(gui.mBuilder.GetLastError().find(
                      "Popup title must have the format \"<some optional string> MessagePopup\""),
                  std::string::npos)
            << gui.mBuilder.GetLastError();
    }
    // The title is right this time, but only one of the required children is declared, so the
    // build must fail for that reason and not for the name.
    PopupGui gui;
    EXPECT_FALSE(gui.BuildWith(R"(<message-popup title="MessagePopup" x="0" y="0" w="100" h="50">
                                    <smartcomponent title="MessagePopup Title" x="0" y="0" w="10" h="10"/>
                                  </message-popup>)"));
    EXPECT_NE(gui.mBuilder.GetLastError().find("Missing mandatory component in IMessagePopup"), std::string::npos)
        << gui.mBuilder.GetLastError();
}

// The popup closes only if the action returns true and the slot was set to close on click. One
// false is enough to keep it open.
TEST(MessagePopupTests, ButtonsRunTheirActionsAndCloseOnlyWhenTheSlotAndTheActionAgree)
{
    struct Case
    {
        bool answer;
        bool closeOnClick;
        bool closed;
    };
    const Case cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const Case& c : cases)
    {
        PopupGui gui;
        ASSERT_TRUE(gui.BuildWith(testfixtures::MessagePopupElement())) << gui.mBuilder.GetLastError();
        MessagePopup& popup = gui.Popup();
        int runs = 0;
        popup.SetButton(
            1, "Go",
            [&] {
                ++runs;
                return c.answer;
            },
            c.closeOnClick, true);
        popup.Show();
        gui.Press(popup, 1);
        // The action runs exactly once in each case, whether or not the popup closes afterwards.
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(!popup.isVisible(), c.closed) << c.answer << c.closeOnClick;
    }
}

// The journal records the order of the calls, which is what matters here: the button's action
// first, then the check box action, then hiding.
TEST(MessagePopupTests, CheckboxActionRunsForItsTriggerButtonsWhenTickedBeforeHiding)
{
    PopupGui gui;
    ASSERT_TRUE(gui.BuildWith(testfixtures::MessagePopupElement())) << gui.mBuilder.GetLastError();
    MessagePopup& popup = gui.Popup();
    std::vector<std::string> journal;
    // Sets the whole popup up again for every press. SetType has to come first, because it hides
    // the check box and resets the buttons of the round before.
    const auto prepare = [&](bool ticked) {
        popup.SetType(IMessagePopup::kKindDelete);
        popup.SetButton(
            0, "Yes",
            [&] {
                journal.push_back("yes");
                return true;
            },
            true, true);
        popup.SetButton(
            1, "No",
            [&] {
                journal.push_back("no");
                return true;
            },
            true, true);
        popup.mCheckboxEnabled = true;
        // Only slot 0 triggers the check box action, so pressing "No" must not remember anything
        // even when the box is ticked.
        popup.mCheckboxTriggerButtons = {0};
        // Writes down whether the popup is still visible, which turns the moment of the call into
        // something the journal can show.
        popup.mCheckboxAction = [&] {
            journal.push_back(popup.isVisible() ? "remember(shown)" : "remember(hidden)");
            return true;
        };
        popup.mCheckbox->SetToggleState(ticked);
        popup.Show();
    };
    prepare(true);
    gui.Press(popup, 0);
    prepare(true);
    gui.Press(popup, 1);
    prepare(false);
    gui.Press(popup, 0);
    // Ticked and "Yes" gives "yes" and "remember(shown)"; ticked and "No" gives just "no"; not
    // ticked and "Yes" gives just "yes".
    EXPECT_EQ(journal, (std::vector<std::string> {"yes", "remember(shown)", "no", "yes"}));
}

// The action returns true on a button that closes on click, which would normally hide the popup.
// Since the action has shown a new message in the meantime, closing now would swallow the error.
TEST(MessagePopupTests, AnOkActionThatShowsTheNextErrorLeavesItVisible)
{
    PopupGui gui;
    ASSERT_TRUE(gui.BuildWith(testfixtures::MessagePopupElement())) << gui.mBuilder.GetLastError();
    MessagePopup& popup = gui.Popup();
    popup.SetType(IMessagePopup::kKindSave);
    popup.SetButton(
        0, "Ok",
        [&] {
            popup.SetType(IMessagePopup::kKindError);
            popup.SetMessage("The preset could not be deleted.");
            // This replaces the slot whose action is running at this moment. The running callable
            // must outlive the replacement, because it still uses its captured popup for the Show
            // below.
            popup.SetButton(
                0, "Ok", [] { return true; }, true, true);
            popup.Show();
            return true;
        },
        true, true);
    popup.Show();
    gui.Press(popup, 0);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.mTitleElement->GetText(), "Error");
    EXPECT_EQ(popup.mMessageElement->GetText(), "The preset could not be deleted.");
    // The second press runs the replaced action, which shows nothing new, so this time the popup
    // closes.
    gui.Press(popup, 0);
    EXPECT_FALSE(popup.isVisible());
}

// Even with close-on-click set, a press on the darkened panel does not close the popup. Escape
// does, and the key is reported as handled.
TEST(MessagePopupTests, PanelClicksLeaveItOpenAndEscapeClosesWhenAsked)
{
    PopupGui gui;
    ASSERT_TRUE(
        gui.BuildWith(testfixtures::MessagePopupElement("MessagePopup", R"(close-on-click="1" close-on-escape="1")")))
        << gui.mBuilder.GetLastError();
    MessagePopup& popup = gui.Popup();
    popup.Show();
    // The point lies near the bottom right corner of the 600 by 400 root.
    testkit::gui::MouseDown(popup.GetTransparentPanel(), {590.0f, 390.0f});
    EXPECT_TRUE(popup.isVisible());
    EXPECT_TRUE(testkit::gui::PressKey(popup, juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(popup.isVisible());
}

TEST(MessagePopupTests, PopupsHelperFindsTheSharedPopupAndShowsAnInfoMessage)
{
    struct Helper : JuceVelmoraLib::PopupsHelper
    {};
    {
        PopupGui gui;
        // The component has the name of the text input popup but is a plain one, so the lookup has
        // to check the type as well as the name.
        ASSERT_TRUE(gui.BuildWith(R"(<smartcomponent title="TextInputPopup" x="0" y="0" w="10" h="10"/>)"));
        Helper helper;
        helper.InitPopups(gui.mBuilder.GetContext());
        EXPECT_EQ(helper.GetMessagePopup(), nullptr);
        EXPECT_EQ(helper.GetTextInputPopup(), nullptr);
        // Without a popup the call has nothing to show and must simply return; the test passes if
        // it does.
        helper.ShowInfoMessage("Export", "Done.");
    }
    PopupGui gui;
    ASSERT_TRUE(gui.BuildWith(testfixtures::MessagePopupElement())) << gui.mBuilder.GetLastError();
    Helper helper;
    helper.InitPopups(gui.mBuilder.GetContext());
    // The helper must hand out the very popup from the GUI and not one of its own.
    ASSERT_EQ(helper.GetMessagePopup(), &gui.Popup());
    helper.ShowInfoMessage("Export", "3 presets exported.");
    MessagePopup& popup = gui.Popup();
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.mTitleElement->GetText(), "Export");
    EXPECT_EQ(popup.mMessageElement->GetText(), "3 presets exported.");
    EXPECT_EQ(VisibleButtons(popup), "[Ok]");
    gui.Press(popup, 0);
    EXPECT_FALSE(popup.isVisible());
}

TEST(MessagePopupTests, TheProductGuiDeclaresTheSharedPopupWithItsIconGlyphs)
{
    // The element as the product GUI declares it, built alone with the shipped fonts.
    const std::filesystem::path resources = ZORVEK_RESOURCES_DIR;
    // A file that cannot be opened gives an empty string, which the two ASSERTs on the tag
    // positions then report.
    std::ifstream file(resources / "zorvek3_vst3_gui.xml");
    const std::string gui((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Takes the first popup element in the file, up to the first closing tag.
    const size_t begin = gui.find("<message-popup");
    const size_t end = gui.find("</message-popup>");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    PopupGui built;
    // The product GUI's own size.
    built.mRoot.setSize(1200, 600);
    // The fonts have to be in the folder before the build, so that the icon font is found when the
    // element is created.
    std::filesystem::create_directories(built.mFolder.Path() / "fonts");
    for (const auto& font : std::filesystem::directory_iterator(resources / "fonts"))
        std::filesystem::copy_file(font.path(), built.mFolder.Path() / "fonts" / font.path().filename());
    // The closing tag's 16 characters belong to the cut: with begin at 100 and end at 500, the
    // length is 416.
    ASSERT_TRUE(built.BuildWith(gui.substr(begin, end + std::strlen("</message-popup>") - begin)))
        << built.mBuilder.GetLastError();
    MessagePopup& popup = built.Popup();
    ASSERT_NE(popup.mTitleIconElement, nullptr);
    ASSERT_NE(popup.mSeparatorElement, nullptr);
    for (const auto& slot : popup.mButtons)
        EXPECT_NE(slot.button, nullptr);

    // Uses the font the icon element really ended up with, so a wrong font name in the markup
    // would show here too.
    const juce::Font iconFont = popup.mTitleIconElement->TextElement().GetFont();
    for (const int kind : {IMessagePopup::kKindSave, IMessagePopup::kKindDelete, IMessagePopup::kKindError,
                           IMessagePopup::kKindWarning, IMessagePopup::kKindInfo})
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        iconFont.getGlyphPositions(juce::String::fromUTF8(IMessagePopup::KindGlyph(kind)), glyphs, offsets);
        // Each icon must map to one glyph, and index 0 is the font's "missing character" glyph,
        // hence the check for more than 0.
        ASSERT_EQ(glyphs.size(), 1) << kind;
        EXPECT_GT(glyphs[0], 0) << "no glyph for kind " << kind;
    }

    popup.SetType(IMessagePopup::kKindError);
    popup.SetMessage("The preset could not be saved: the disk is full.");
    popup.Show();
    EXPECT_TRUE(popup.isVisible());
    // The shipped layout has to obey the same height rule as the test element: message height plus
    // margin.
    EXPECT_EQ(popup.getHeight(), popup.mMessageElement->getHeight() + popup.mMarginHeight);
}
