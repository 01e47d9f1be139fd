// The new-bank prompt on the GUI's shared popups: the text-input popup titled and restricted as the prompt
// asks, a refused name reported in the message popup with the prompt kept open, and Cancel closing it.
#include "jucevelmoralib/src/PresetDatabase/PopupPrompts.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "MessagePopupFixture.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <string>

using namespace JuceVelmoraLib;

namespace
{
struct PromptsGui : testkit::gui::GuiFromXml
{
    PromptsGui() : GuiFromXml(600, 400) {}

    template <typename T>
    T& Find(const std::string& name)
    {
        auto* popup = dynamic_cast<T*>(mBuilder.FindComponent(name));
        EXPECT_NE(popup, nullptr) << name;
        return *popup;
    }

    static void Press(IMessagePopup& popup, int index)
    {
        IButton& button = *popup.mButtons[static_cast<size_t>(index)].button;
        testkit::gui::Click(button, button.getLocalBounds().getCentre().toFloat());
    }
};
} // namespace

TEST(PopupPromptsTests, TheNewBankPromptRunsOnTheSharedPopups)
{
    PromptsGui gui;
    ASSERT_TRUE(gui.Build("<gui><components>" + testfixtures::MessagePopupElement() +
                          testfixtures::TextInputPopupElement() + "</components></gui>"))
        << gui.mBuilder.GetLastError();
    auto& input = gui.Find<TextInputPopup>("TextInputPopup");
    auto& messages = gui.Find<MessagePopup>("MessagePopup");
    TextInputPopupPrompt prompt(input);
    MessagePopupReport report(messages);
    int cancels = 0;
    input.SetOnCancel([&] {
        ++cancels;
        return true;
    });

    PresetBrowserController controller(nullptr);
    controller.PromptNewBank({}, &report, &prompt);
    ASSERT_TRUE(input.isVisible());
    EXPECT_EQ(input.mTitleElement->GetText(), "New bank");
    TextBox& box = *input.GetTextBox();
    EXPECT_EQ(box.GetText(), "New bank");
    // Only the characters a bank name may hold can be typed.
    box.GetEditor().setText("");
    box.GetEditor().insertTextAtCaret("Acid/Bass:1");
    EXPECT_EQ(box.GetEditor().getText(), "AcidBass1");

    // A refused name is reported and the prompt stays open.
    box.SetTextBoxText("..");
    PromptsGui::Press(input, 0);
    EXPECT_TRUE(input.isVisible());
    ASSERT_TRUE(messages.isVisible());
    EXPECT_EQ(messages.mTitleElement->GetText(), "Cannot create bank");
    EXPECT_FALSE(messages.mMessageElement->GetText().empty());
    EXPECT_TRUE(messages.mMessageElement->isVisible());
    PromptsGui::Press(messages, 0);
    EXPECT_FALSE(messages.isVisible());

    // The cancel action left by an earlier user of the popup is replaced by a plain close.
    PromptsGui::Press(input, 1);
    EXPECT_FALSE(input.isVisible());
    EXPECT_EQ(cancels, 0);

    // An empty message is hidden.
    report.ShowMessage(IMessagePopup::kKindError, "Cannot create bank", "");
    EXPECT_FALSE(messages.mMessageElement->isVisible());
}
