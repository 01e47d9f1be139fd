// The shared text prompt built from its authored element: "Ok" and Return hand on the trimmed text, each
// closing only when the accept action agrees; "Cancel" and Escape; the delayed edit start; the
// focus handed back after a relayout while shown.
#include "jucevelmoralib/src/widgets/dialogs/PopupsHelper.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "MessagePopupFixture.h"
#include "testkit/gui/FocusWindow.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using JuceVelmoraLib::ATopLevelComponent;
using JuceVelmoraLib::IMessagePopup;
using JuceVelmoraLib::TextInputPopup;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// Builds the prompt without a window by default; only a test that needs real keyboard focus calls
// OnDesktop.
struct PromptGui : testkit::gui::GuiFromXml
{
    PromptGui() : GuiFromXml(600, 400) {}

    bool BuildWith(const std::string& components)
    {
        return Build("<gui><components>" + components + "</components></gui>");
    }

    // Needs a successful BuildWith first, since the check reports a missing popup but the
    // reference is returned all the same.
    TextInputPopup& Popup()
    {
        auto* popup = dynamic_cast<TextInputPopup*>(mBuilder.FindComponent("TextInputPopup"));
        EXPECT_NE(popup, nullptr);
        return *popup;
    }

    // Index 0 is "Ok" and index 1 is "Cancel".
    void Press(TextInputPopup& popup, int index)
    {
        JuceVelmoraLib::IButton& button = *popup.mButtons[static_cast<size_t>(index)].button;
        testkit::gui::Click(button, button.getLocalBounds().getCentre().toFloat());
    }

    // Return in the box's live editor, as the user presses it while typing.
    static void PressReturn(TextInputPopup& popup)
    {
        // Editing is started directly, so the key reaches a live editor without waiting for the
        // popup's delayed start.
        popup.GetTextBox()->SetEditing(true);
        popup.GetTextBox()->GetEditor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        // The editor reports Return through a posted message.
        testkit::gui::PumpMessagesFor(20);
    }

    // Keyboard focus needs a component that is showing, hence the window. The assertion leaves
    // only this method, not the test that called it.
    void OnDesktop()
    {
        mWindow = std::make_unique<testkit::gui::FocusWindow>(mRoot);
        ASSERT_TRUE(mRoot.isShowing());
    }

    // The window was given mRoot, which belongs to the base class and is destroyed later, so the
    // window has to go first.
    ~PromptGui() { mWindow.reset(); }

    std::unique_ptr<testkit::gui::FocusWindow> mWindow;
};
} // namespace

TEST(TextInputPopupTests, OkHandsOnTheTrimmedTextReturnTheTypedOneAndEachClosesOnlyWhenAccepted)
{
    // answer is what the accept action returns; received is the text it should have been given.
    struct Case
    {
        bool byReturn;
        bool answer;
        std::string typed;
        std::string received;
    };
    // "Ok" trims the ends and keeps the inner blank, so "  Bass 2\t " arrives as "Bass 2"; Return
    // hands on the text exactly as typed. In the last case the final byte A0 is a no-break space
    // in Latin-1, so trimming by a locale's idea of blanks could cut the letter in half.
    const Case cases[] = {
        {false, true, "  Bass 2\t ", "Bass 2"},
        {false, false, "  Bass 2\t ", "Bass 2"},
        {true, true, "  Bass 2\t ", "  Bass 2\t "},
        {true, false, "  Bass 2\t ", "  Bass 2\t "},
        // Trimming is locale-free: the second byte of a UTF-8 "à" is no blank.
        {false, true, " Caf\xC3\xA0 ", "Caf\xC3\xA0"},
    };
    for (const Case& c : cases)
    {
        PromptGui gui;
        ASSERT_TRUE(gui.BuildWith(testfixtures::TextInputPopupElement())) << gui.mBuilder.GetLastError();
        TextInputPopup& popup = gui.Popup();
        // Collects every call, so the comparison with a single-element vector also catches an
        // action that runs twice.
        std::vector<std::string> received;
        popup.mAcceptAction = [&](const std::string& text) {
            received.push_back(text);
            return c.answer;
        };
        popup.GetTextBox()->SetTextBoxText(c.typed);
        popup.Show();
        if (c.byReturn)
            PromptGui::PressReturn(popup);
        else
            gui.Press(popup, 0);
        EXPECT_EQ(received, std::vector<std::string> {c.received}) << c.byReturn << c.answer;
        // A false answer keeps the prompt open, a true one closes it, whichever way it was
        // confirmed.
        EXPECT_EQ(popup.isVisible(), !c.answer) << c.byReturn << c.answer;
        // Trimming applies to the text handed on, not to the box, so a refused entry stays as the
        // user typed it.
        EXPECT_EQ(popup.GetTextBox()->GetText(), c.typed);
    }
}

TEST(TextInputPopupTests, WithoutAnAcceptActionOkAndReturnJustClose)
{
    for (const bool byReturn : {false, true})
    {
        PromptGui gui;
        ASSERT_TRUE(gui.BuildWith(testfixtures::TextInputPopupElement())) << gui.mBuilder.GetLastError();
        TextInputPopup& popup = gui.Popup();
        popup.Show();
        if (byReturn)
            PromptGui::PressReturn(popup);
        else
            gui.Press(popup, 0);
        EXPECT_FALSE(popup.isVisible()) << byReturn;
    }
}

TEST(TextInputPopupTests, AnAcceptActionThatAsksAgainKeepsTheNewPromptShown)
{
    for (const bool byReturn : {false, true})
    {
        PromptGui gui;
        ASSERT_TRUE(gui.BuildWith(testfixtures::TextInputPopupElement())) << gui.mBuilder.GetLastError();
        TextInputPopup& popup = gui.Popup();
        std::vector<std::string> received;
        // The action replaces mAcceptAction while it is itself running and afterwards still uses
        // its captures. The popup therefore has to keep the running closure alive until it
        // returns.
        popup.mAcceptAction = [&](const std::string& text) {
            received.push_back(text);
            popup.SetType(IMessagePopup::kKindError);
            popup.SetMessage("The name is taken.");
            popup.mAcceptAction = [&](const std::string& again) {
                received.push_back("again " + again);
                return true;
            };
            // Showing the popup again from inside the action must win over the true returned next,
            // which would otherwise close it.
            popup.Show();
            return true;
        };
        popup.GetTextBox()->SetTextBoxText("Lead");
        popup.Show();
        if (byReturn)
            PromptGui::PressReturn(popup);
        else
            gui.Press(popup, 0);
        EXPECT_TRUE(popup.isVisible()) << byReturn;
        EXPECT_EQ(popup.mMessageElement->GetText(), "The name is taken.");
        popup.GetTextBox()->SetTextBoxText("Lead 2");
        // This Return has to reach the replacement action, which accepts and closes. The list at
        // the end shows that each action ran once and in this order.
        PromptGui::PressReturn(popup);
        EXPECT_FALSE(popup.isVisible());
        EXPECT_EQ(received, (std::vector<std::string> {"Lead", "again Lead 2"}));
    }
}

TEST(TextInputPopupTests, CancelRunsItsActionAndEscapeOnlyHides)
{
    PromptGui gui;
    ASSERT_TRUE(gui.BuildWith(testfixtures::TextInputPopupElement())) << gui.mBuilder.GetLastError();
    TextInputPopup& popup = gui.Popup();
    EXPECT_EQ(popup.GetFlags(), ATopLevelComponent::DarkeningParent);
    EXPECT_EQ(popup.mButtons[0].button->GetText(), "Ok");
    EXPECT_EQ(popup.mButtons[1].button->GetText(), "Cancel");
    int cancels = 0;
    // The false returned here does not keep the popup open, unlike the same answer from an accept
    // action.
    popup.SetOnCancel([&] {
        ++cancels;
        return false;
    });

    popup.Show();
    gui.Press(popup, 1);
    EXPECT_EQ(cancels, 1);
    EXPECT_FALSE(popup.isVisible());

    popup.Show();
    // Makes sure the delayed start has not happened yet, so Escape goes to the box itself and not
    // to a live editor.
    ASSERT_FALSE(popup.GetTextBox()->IsEditing());
    EXPECT_TRUE(testkit::gui::PressKey(*popup.GetTextBox(), juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(popup.isVisible());
    // The count is still 1: Escape closes the popup without running the cancel action.
    EXPECT_EQ(cancels, 1);

    // With an empty action "Cancel" must still close the popup, and the count stays as it was.
    popup.SetOnCancel({});
    popup.Show();
    gui.Press(popup, 1);
    EXPECT_FALSE(popup.isVisible());
    EXPECT_EQ(cancels, 1);
}

TEST(TextInputPopupTests, EditingStartsHalfASecondAfterShowingUnlessHiddenBefore)
{
    PromptGui gui;
    ASSERT_TRUE(gui.BuildWith(testfixtures::TextInputPopupElement())) << gui.mBuilder.GetLastError();
    TextInputPopup& popup = gui.Popup();
    popup.GetTextBox()->SetTextBoxText("Pad");
    popup.Show();
    EXPECT_TRUE(popup.isTimerRunning());
    EXPECT_EQ(popup.getTimerInterval(), TextInputPopup::kEditDelayMs);
    EXPECT_FALSE(popup.GetTextBox()->IsEditing());
    // Calling the callback directly saves the wait. It has to stop the timer as well as start the
    // editing, or the start would repeat.
    popup.timerCallback();
    EXPECT_FALSE(popup.isTimerRunning());
    EXPECT_TRUE(popup.GetTextBox()->IsEditing());
    // The caret stands behind the three letters of "Pad", so typing adds to the text already
    // there.
    EXPECT_EQ(popup.GetTextBox()->GetEditor().getCaretPosition(), 3);

    popup.Hide();
    EXPECT_FALSE(popup.GetTextBox()->IsEditing());
    // Hiding before the delay has run out must stop the timer, or editing would start in a hidden
    // popup.
    popup.Show();
    popup.Hide();
    EXPECT_FALSE(popup.isTimerRunning());
}

TEST(TextInputPopupTests, FocusGoesBackAfterARelayoutWhileTheBoxWasEditing)
{
    PromptGui gui;
    // The extra component gives the focus somewhere to be before the popup opens.
    ASSERT_TRUE(gui.BuildWith(R"(<smartcomponent title="field" x="0" y="0" w="40" h="20"/>)" +
                              testfixtures::TextInputPopupElement()))
        << gui.mBuilder.GetLastError();
    gui.OnDesktop();
    auto* field = gui.mBuilder.FindComponent("field");
    ASSERT_NE(field, nullptr);
    // A JUCE component does not take keyboard focus unless it asks for it, so this has to come
    // before the grab.
    field->setWantsKeyboardFocus(true);
    field->grabKeyboardFocus();
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return field->hasKeyboardFocus(false); }));

    TextInputPopup& popup = gui.Popup();
    // Shown only once the field has the focus, because that is the component the popup has to
    // remember.
    popup.Show();
    popup.timerCallback();
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return popup.GetTextBox()->EditorHasFocus(); }));
    // The relayout happens while the popup's own editor has the focus. It must not record that
    // editor as the previous focus, or hiding would have no way back to the field.
    gui.mRoot.setSize(500, 300);
    popup.LayoutChildren();
    EXPECT_EQ(popup.GetPreviousFocus(), field);
    popup.Hide();
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return field->hasKeyboardFocus(false); }));
}

TEST(TextInputPopupTests, TheTextEntryIsRequiredAndTheHelperFindsThePopup)
{
    {
        PromptGui gui;
        // The title and message parts are present, so the missing text entry is the one thing left
        // to fail on.
        EXPECT_FALSE(gui.BuildWith(R"(<text-input-popup title="TextInputPopup" x="0" y="0" w="100" h="60">
                                        <smartcomponent title="TextInputPopup Title" x="0" y="0" w="10" h="10"/>
                                        <smartcomponent title="TextInputPopup Message" x="0" y="10" w="10" h="10"/>
                                      </text-input-popup>)"));
        EXPECT_NE(gui.mBuilder.GetLastError().find("Missing mandatory TextBox in TextInputPopup"), std::string::npos)
            << gui.mBuilder.GetLastError();
    }
    PromptGui gui;
    ASSERT_TRUE(gui.BuildWith(testfixtures::TextInputPopupElement())) << gui.mBuilder.GetLastError();
    struct Helper : JuceVelmoraLib::PopupsHelper
    {
    } helper;
    helper.InitPopups(gui.mBuilder.GetContext());
    EXPECT_EQ(helper.GetTextInputPopup(), &gui.Popup());
    // This GUI declares no message popup, so the helper gives null for it while still finding the
    // prompt.
    EXPECT_EQ(helper.GetMessagePopup(), nullptr);
}
