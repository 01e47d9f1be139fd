// The long-task popup: its progress bar child, and "Cancel", which flags, calls the task back and hides.
#include "jucevelmoralib/src/widgets/dialogs/PopupsHelper.h"
#include "jucevelmoralib/src/widgets/dialogs/ProgressBarPopup.h"
#include "jucevelmoralib/src/widgets/dialogs/StatusBars.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include "MessagePopupFixture.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using JuceVelmoraLib::IMessagePopup;
using JuceVelmoraLib::ProgressBarPopup;

namespace
{
// Supplies the gui and components envelope, so a test passes only the popup elements it needs and
// gets any build error from mBuilder.
struct ProgressGui : testkit::gui::GuiFromXml
{
    ProgressGui() : GuiFromXml(600, 400) {}
    bool BuildWith(const std::string& components)
    {
        return Build("<gui><components>" + components + "</components></gui>");
    }
    // Null also when the component found is of another type, so check the result before using it.
    ProgressBarPopup* Popup() { return dynamic_cast<ProgressBarPopup*>(mBuilder.FindComponent("ProgressBarPopup")); }
    // Presses slot 0, which this popup labels "Cancel". The point is local to the button, so the
    // press does not depend on where the popup lies.
    void PressCancel(ProgressBarPopup& popup)
    {
        JuceVelmoraLib::IButton& button = *popup.mButtons[0].button;
        testkit::gui::Click(button, button.getLocalBounds().getCentre().toFloat());
    }
};
} // namespace

TEST(ProgressBarPopupTests, CancelFlagsCallsBackOnceAndHidesThoughTheSlotKeepsItOpen)
{
    ProgressGui gui;
    ASSERT_TRUE(gui.BuildWith(testfixtures::ProgressBarPopupElement())) << gui.mBuilder.GetLastError();
    ProgressBarPopup* popup = gui.Popup();
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->mProgressBar, nullptr);
    EXPECT_EQ(popup->mProgressBar->GetNameUtf8(), "ProgressBarPopup ProgressBar");
    EXPECT_EQ(popup->mButtons[0].button->GetText(), "Cancel");
    // The slot itself does not close the popup, so the hiding checked further down has to come
    // from the popup's own cancel handling.
    EXPECT_FALSE(popup->mButtons[0].closeOnClick);

    // The bar gets the address of this variable. It is declared after gui and so destroyed before
    // it; the cancel action resets the status well ahead of that.
    double progress = 0.4;
    popup->mProgressBar->SetStatus(&progress, true, "Exporting");
    int calls = 0;
    // Resetting the bar is left to the action, so the later IsShowingStatus check also proves that
    // the action ran.
    popup->mCancelAction = [&] {
        ++calls;
        popup->mProgressBar->ResetStatus();
    };
    popup->Show();
    ASSERT_TRUE(popup->isVisible());
    gui.PressCancel(*popup);
    EXPECT_TRUE(popup->mCancelled);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_FALSE(popup->mProgressBar->IsShowingStatus());

    // Without a cancel action only the flag is set; the popup never clears it itself.
    popup->mCancelAction = nullptr;
    // The popup has to be shown again first, since the earlier press hid it. This press has no
    // action to call and must still hide.
    popup->Show();
    gui.PressCancel(*popup);
    EXPECT_TRUE(popup->mCancelled);
    EXPECT_FALSE(popup->isVisible());

    // A message kind brings "Ok" back until the caller sets "Cancel" again.
    popup->SetType(IMessagePopup::kKindInfo);
    EXPECT_EQ(popup->mButtons[0].button->GetText(), "Ok");

    struct Helper : JuceVelmoraLib::PopupsHelper
    {
    } helper;
    // The lookup goes through the builder's context, so the popup must have been built by now.
    // Comparing pointers shows that the helper finds this very component and does not make one of
    // its own.
    helper.InitPopups(gui.mBuilder.GetContext());
    EXPECT_EQ(helper.GetProgressBarPopup(), popup);
}

TEST(ProgressBarPopupTests, APopupWithoutItsProgressBarFailsTheBuild)
{
    ProgressGui gui;
    // With false the fixture leaves out the progress bar child; the rest of the element stays as
    // in the other tests.
    EXPECT_FALSE(gui.BuildWith(testfixtures::ProgressBarPopupElement("ProgressBarPopup", false)));
    EXPECT_NE(gui.mBuilder.GetLastError().find("Missing mandatory ProgressBar in ProgressBarPopup"), std::string::npos)
        << gui.mBuilder.GetLastError();
}

TEST(ProgressBarPopupTests, TheProductGuiDeclaresThePromptAndTheProgressPopup)
{
    // The elements as the product GUI declares them, built alone with the shipped fonts.
    const std::filesystem::path resources = ZORVEK_RESOURCES_DIR;
    std::ifstream file(resources / "zorvek3_vst3_gui.xml");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. A file that cannot be opened gives an empty string, and the npos checks below
    // then stop the test.
    const std::string gui((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The slice runs from the prompt's opening tag to the progress popup's closing tag, so the
    // prompt has to come first in the XML, and whatever stands between the two is built as well.
    const size_t begin = gui.find("<text-input-popup");
    const size_t end = gui.find("</progressbar-popup>");
    ASSERT_NE(begin, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    ProgressGui built;
    built.mRoot.setSize(1200, 600);
    // The fonts have to be in the GUI's folder before the build. Called without options, copy_file
    // throws if the target exists, so the folder must not hold these fonts yet.
    std::filesystem::create_directories(built.mFolder.Path() / "fonts");
    for (const auto& font : std::filesystem::directory_iterator(resources / "fonts"))
        std::filesystem::copy_file(font.path(), built.mFolder.Path() / "fonts" / font.path().filename());
    // find gives the start of the closing tag, so its 20 characters are added to keep the tag
    // inside the slice.
    ASSERT_TRUE(built.BuildWith(gui.substr(begin, end + std::strlen("</progressbar-popup>") - begin)))
        << built.mBuilder.GetLastError();
    struct Helper : JuceVelmoraLib::PopupsHelper
    {
    } helper;
    helper.InitPopups(built.mBuilder.GetContext());
    EXPECT_NE(helper.GetTextInputPopup(), nullptr);
    ASSERT_EQ(helper.GetProgressBarPopup(), built.Popup());
    EXPECT_NE(built.Popup()->mProgressBar, nullptr);
    // Both stay hidden until a task shows them.
    EXPECT_FALSE(helper.GetTextInputPopup()->GetComponent()->isVisible());
    EXPECT_FALSE(built.Popup()->isVisible());
}

TEST(ProgressBarPopupTests, APopupFollowsTheScaleUnlessItsAttributesSayOtherwise)
{
    ProgressGui gui;
    // Both popups come from one build and differ in is-resizing, so the default and the override
    // are checked side by side.
    ASSERT_TRUE(gui.BuildWith(testfixtures::ProgressBarPopupElement() +
                              testfixtures::MessagePopupElement("Fixed MessagePopup", R"(is-resizing="0")")))
        << gui.mBuilder.GetLastError();
    ASSERT_NE(gui.Popup(), nullptr);
    EXPECT_EQ(gui.Popup()->GetLayoutMode(), JuceVelmoraLib::DeclarativeUI::SmartComponent::LayoutUsingScale);
    auto* fixed = gui.mBuilder.FindComponent("Fixed MessagePopup");
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->GetLayoutMode(), JuceVelmoraLib::DeclarativeUI::SmartComponent::LayoutFixed);
}
