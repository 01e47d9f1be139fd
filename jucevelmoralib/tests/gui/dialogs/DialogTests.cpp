// The dialog window and the OK/Cancel dialog: button and row layout, the modal run through the dialog runner
// (scripted headless, the toolkit's own under the virtual display) with its result and collected values, the
// owner destroyed while the dialog is open, the name check of "Ok", and the two GUI tags.
#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/widgets/dialogs/OkCancelDialog.h"
#include "jucevelmoralib/src/widgets/dialogs/VelmoraDialog.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using JuceVelmoraLib::OkCancelDialog;
using JuceVelmoraLib::VelmoraDialog;

namespace
{
// The action used where a test needs no check of its own: returning true lets the dialog close.
bool Yes(VelmoraDialog*)
{
    return true;
}

// The dialog's buttons as "x:width" from left to right.
std::string ButtonPlaces(const VelmoraDialog& dialog)
{
    // Walks the buttons until the index passes the last one, where GetButton gives null. Hidden
    // buttons are listed too.
    std::string out;
    for (size_t i = 0; dialog.GetButton(i) != nullptr; ++i)
        out += (out.empty() ? "" : " ") + std::to_string(dialog.GetButton(i)->getX()) + ":" +
               std::to_string(dialog.GetButton(i)->getWidth());
    return out;
}

// The second argument makes the editor tell its listeners of the change, as typing would. The
// dialog relies on that to enable "Ok" again.
void Type(juce::TextEditor& editor, const std::string& text)
{
    editor.setText(juce::String::fromUTF8(text.c_str()), true);
}
} // namespace

TEST(DialogTests, ButtonsSitRightAlignedAndRowsFollowTheDescription)
{
    // Buttons are 80 wide and start 100 apart. In a dialog of 600 the last one runs from 500 to
    // 580, leaving 20 at the right.
    VelmoraDialog three("three", 600, 130, nullptr, false);
    for (const char* text : {"A", "B", "C"})
        three.AddButton(text, Yes);
    EXPECT_EQ(ButtonPlaces(three), "300:80 400:80 500:80");
    // The top is 130 + 5 - 32 = 103, so a button of height 22 ends at 125, just inside the dialog.
    EXPECT_EQ(three.GetButton(0)->getY(), 130 + 5 - 32);
    EXPECT_EQ(three.GetButton(0)->getHeight(), 22);

    // Five buttons in steps of 100 would need 500, more than the 400 there are, so they shrink to
    // 60.
    VelmoraDialog five("five", 400, 130, nullptr, false);
    for (const char* text : {"A", "B", "C", "D", "E"})
        five.AddButton(text, Yes);
    EXPECT_EQ(five.GetButton(0)->getWidth(), 60);

    VelmoraDialog rows("rows", 600, 130, nullptr, false);
    // An empty message gives the label no size, so the first row can start near the top, at y 10.
    rows.SetMessage("", -1);
    EXPECT_EQ(rows.GetDescriptionLabel().getBounds(), juce::Rectangle<int>(10, 5, 0, 0));
    rows.AddTextEditor("first", "First", "", 25, 64, Yes);
    rows.AddTextEditor("second", "Second", "", 25, 64, Yes);
    EXPECT_EQ(rows.GetEditor(0)->getBounds(), juce::Rectangle<int>(100, 10, 400, 25));
    // Rows are 30 apart: the first covers 10 to 35 and the second starts at 40.
    EXPECT_EQ(rows.GetEditor(1)->getY(), 40);
    rows.SetMessage("Name the curve", -1);
    // A message gives the label the width less 10 on either side, 580, and the height above the
    // buttons, 130 - 32 - 5 = 93.
    EXPECT_EQ(rows.GetDescriptionLabel().getBounds(), juce::Rectangle<int>(10, 5, 580, 130 - 32 - 5));
}

TEST(DialogTests, AModalRunAnswersTheClosingButtonAndCollectsTheRows)
{
    struct Case
    {
        const char* how;
        int result;
    };
    // The result is the index of the button that closed the dialog, here 1 for "Save". Closing by
    // Hide or by the window's own close button gives -1.
    const Case cases[] = {{"button", 1}, {"refused then button", 1}, {"hide", -1}, {"window", -1}};
    for (const Case& c : cases)
    {
        testkit::gui::ScriptedModalRunner runner;
        VelmoraDialog dialog("Save", 600, 130, nullptr, false);
        bool refuse = std::string(c.how) == "refused then button";
        dialog.AddButton("Cancel", Yes);
        // The exchange returns the old flag and clears it. In the refusing case the first click
        // therefore returns false and the second true; in the others the flag is false from the
        // start.
        dialog.AddButton("Save", [&](VelmoraDialog*) { return !std::exchange(refuse, false); });
        dialog.AddTextEditor("file", "File", "bass", 25, 64, Yes);
        {
            testkit::LogCapture log("gui debug\n");
            // The editor already holds "bass", but values are collected only when a run ends, so
            // asking now gives an empty text and a log line.
            EXPECT_EQ(dialog.GetAttributeValue("file"), "");
            EXPECT_TRUE(log.Contains("Attribute file not found for dialog Save"));
        }
        std::vector<int> results;
        // The call returns while the dialog is still open and the answer comes through the
        // callback, so the test can act on the dialog in between.
        dialog.OpenTempDialog([&](int result) { results.push_back(result); });
        ASSERT_EQ(runner.mDialogs.size(), 1u);
        ASSERT_TRUE(dialog.IsOpen());
        EXPECT_EQ(runner.mDialogs[0].mDialog.getComponent(), dialog.GetWindow());
        Type(*dialog.GetEditor(0), "acid line");

        if (std::string(c.how) == "hide")
            dialog.Hide();
        else if (std::string(c.how) == "window")
            dialog.GetWindow()->closeButtonPressed();
        else
        {
            dialog.GetButton(1)->triggerClick();
            // The wait also ends when the flag has been used up, because a refused click leaves
            // the dialog open and waiting for it to close would not be enough.
            testkit::gui::PumpUntil([&] { return !dialog.IsOpen() || refuse == false; });
            if (dialog.IsOpen())
            {
                EXPECT_TRUE(results.empty()) << "a refusing action keeps the dialog open";
                dialog.GetButton(1)->triggerClick();
            }
            testkit::gui::PumpUntil([&] { return !dialog.IsOpen(); });
        }
        EXPECT_EQ(results, std::vector<int> {c.result}) << c.how;
        EXPECT_FALSE(dialog.IsOpen());
        EXPECT_FALSE(dialog.GetTransparentPanel().isVisible());
        // The rows are collected however the dialog ends, so even a dismissed dialog gives the
        // last text typed.
        EXPECT_EQ(dialog.GetAttributeValue("file"), "acid line") << c.how;
        // A late answer of the runner changes nothing.
        runner.AnswerDialog(0);
        // The first answer settled the run, so the callback must not be called a second time.
        EXPECT_EQ(results.size(), 1u);
    }
}

TEST(DialogTests, ASecondShowWhileOpenAnswersMinusOneAndKeepsTheWindow)
{
    testkit::gui::ScriptedModalRunner runner;
    VelmoraDialog dialog("Ask", 300, 100, nullptr, false);
    dialog.AddButton("Ok", Yes);
    std::vector<int> results;
    dialog.OpenTempDialog([&](int result) { results.push_back(result); });
    auto* window = dialog.GetWindow();
    // Adding 100 marks the second callback: its answer of -1 shows up as 99 and cannot be mistaken
    // for one to the first.
    dialog.OpenTempDialog([&](int result) { results.push_back(100 + result); });
    // The refusal comes at once, without running the message loop, and the first callback has
    // still not been called.
    EXPECT_EQ(results, std::vector<int> {99});
    EXPECT_EQ(dialog.GetWindow(), window);
    EXPECT_EQ(runner.mDialogs.size(), 1u);
    // The first run is still intact after the refused one, and closing it brings its own -1.
    dialog.Hide();
    EXPECT_EQ(results, (std::vector<int> {99, -1}));
}

TEST(DialogTests, ANonModalWindowTakesThePaletteWindowColourAndAnUnknownValueLogsWhere)
{
    auto* palette = JuceVelmoraLib::AColour::GetInstance();
    // The palette is shared by the whole process, so the colour is kept here and put back at the
    // end for the tests that follow.
    const juce::Colour saved = palette->GetColour("window-bg");
    palette->SetColour("window-bg", juce::Colour(0xFF102030u));
    VelmoraDialog dialog("Note", 300, 100, nullptr, false);
    // The palette colour is changed before this call, as the window takes its background when it
    // is opened.
    dialog.OpenNonModalTempDialog();
    ASSERT_NE(dialog.GetWindow(), nullptr);
    EXPECT_EQ(dialog.GetWindow()->getBackgroundColour(), juce::Colour(0xFF102030u));
    dialog.Hide();
    palette->SetColour("window-bg", saved);

    testkit::LogCapture log("gui debug\n");
    EXPECT_EQ(dialog.GetAttributeValue("missing"), "");
    EXPECT_TRUE(log.Contains("[GetAttributeValue] Attribute missing not found for dialog Note"));
}

TEST(DialogTests, TheWindowTitleIsDrawnOnTheLeft)
{
    // The window is painted into an image and the title is found by its pixels, since the drawing
    // itself is what has to be checked.
    VelmoraDialog dialog("Note", 400, 100, nullptr, false);
    dialog.OpenNonModalTempDialog();
    auto* window = dialog.GetWindow();
    ASSERT_NE(window, nullptr);
    const juce::Rectangle<int> bar = window->getTitleBarArea();
    ASSERT_GT(bar.getHeight(), 4);
    // The image starts cleared, so what is found in it was put there by the paint call.
    juce::Image image(juce::Image::ARGB, window->getWidth(), window->getHeight(), true);
    {
        juce::Graphics g(image);
        window->paint(g);
    }
    // The first column of the title bar that differs from its right end holds the title's first glyph.
    const int y = bar.getCentreY();
    // Samples the bar close to its right end, where a title on the left does not reach, and uses
    // that as the background to compare with.
    const juce::Colour fill = image.getPixelAt(bar.getRight() - 2, y);
    int first = -1;
    // Columns are the outer loop, so the first hit is the leftmost one. Both loops test "first"
    // and stop as soon as it is set; -1 means that no pixel differed.
    for (int x = bar.getX(); x < bar.getRight() && first < 0; ++x)
        for (int row = bar.getY(); row < bar.getBottom() && first < 0; ++row)
            if (image.getPixelAt(x, row) != fill)
                first = x;
    // The window is closed before the fatal check, so a failure there does not leave it open.
    dialog.Hide();
    ASSERT_GE(first, 0);
    // A title centred in the bar would normally begin further right than the first quarter.
    EXPECT_LT(first - bar.getX(), bar.getWidth() / 4);
}

TEST(DialogTests, DestroyingTheOwnerWhileTheDialogIsOpenAnswersMinusOne)
{
    // The toolkit's own runner on the virtual display, as in the plug-in.
    std::vector<int> results;
    // Held by pointer so that the test can destroy it in the middle of a run. The results are
    // declared earlier and so outlive the dialog, whose end still calls back into them.
    auto dialog = std::make_unique<VelmoraDialog>("Ask", 300, 100, nullptr, false);
    dialog->AddButton("Ok", Yes);
    dialog->AddTextEditor("name", "Name", "x", 25, 32, Yes);
    dialog->OpenTempDialog([&](int result) { results.push_back(result); });
    ASSERT_TRUE(dialog->IsOpen());
    // The false asks whether the window is anywhere among the modal components and not only
    // whether it is the foremost.
    EXPECT_TRUE(dialog->GetWindow()->isCurrentlyModal(false));
    // The owner is destroyed from a timer, inside the message loop, while the modal run is still
    // going on.
    juce::Timer::callAfterDelay(20, [&] { dialog.reset(); });
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return dialog == nullptr; }));
    // The answer may come a little after the owner is gone, so the loop runs on until it has
    // arrived.
    testkit::gui::PumpUntil([&] { return !results.empty(); });
    EXPECT_EQ(results, std::vector<int> {-1});
    // A modal component left behind would go on blocking input to other windows.
    EXPECT_EQ(juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
}

TEST(DialogTests, OkPassesOnlyValidNamesAndShowsTheReasonOtherwise)
{
    struct Case
    {
        std::string name;
        std::string error;
    };
    // The lengths 32 and 33 lie on either side of the limit. Each bad name has its own message,
    // and an empty error marks a name that must pass.
    const Case cases[] = {
        {std::string(32, 'a'), ""},
        {"Bass (2) [v1] & co.", ""},
        {std::string(33, 'a'), "The name's length cannot exceed 32 characters"},
        {"", "Please enter a name for this config"},
        {"a/b", "Please use alphanumeric characters or any of ' _-.&(){}[]'"},
    };
    for (const Case& c : cases)
    {
        testkit::gui::ScriptedModalRunner runner;
        int oks = 0;
        // Counts the calls, to show that the action runs once for a valid name and not at all for
        // a refused one.
        OkCancelDialog dialog("Save curve", "Name the curve", [&](VelmoraDialog*) {
            ++oks;
            return true;
        });
        EXPECT_EQ(dialog.getWidth(), 600);
        EXPECT_FALSE(dialog.GetButton(OkCancelDialog::kDontShowAgain)->isVisible());
        // The hidden button still holds its place, so three places are listed although only two
        // buttons can be seen.
        EXPECT_EQ(ButtonPlaces(dialog), "300:80 400:80 500:80");
        dialog.AddNameEditor("curve", "Name", c.name);
        EXPECT_EQ(dialog.GetEditor(0)->getX(), 20);
        std::vector<int> results;
        dialog.OpenTempDialog([&](int result) { results.push_back(result); });
        // Calls the handler directly, not through a posted click, so the outcome can be checked
        // without running the message loop.
        dialog.buttonClicked(dialog.GetButton(OkCancelDialog::kOk));
        if (c.error.empty())
        {
            EXPECT_EQ(results, std::vector<int> {OkCancelDialog::kOk}) << c.name;
            EXPECT_EQ(oks, 1);
            EXPECT_EQ(dialog.GetAttributeValue("curve"), c.name);
            // A valid name has closed the dialog, and the rest of the loop applies only to one
            // that was refused.
            continue;
        }
        EXPECT_TRUE(results.empty()) << c.name;
        EXPECT_EQ(oks, 0);
        // The reason takes the place of the description in the same label, in red, and the dialog
        // stays open.
        EXPECT_EQ(dialog.GetDescriptionLabel().getText().toStdString(), c.error);
        EXPECT_EQ(dialog.GetDescriptionLabel().findColour(juce::Label::textColourId), juce::Colour(0xFFFF0000u));
        EXPECT_EQ(dialog.GetDescriptionLabel().getHeight(), 50);
        // "Ok" stays disabled after a refusal until the text changes, so the same bad name cannot
        // be sent again.
        EXPECT_FALSE(dialog.GetButton(OkCancelDialog::kOk)->isEnabled());
        Type(*dialog.GetEditor(0), "fixed");
        // The editor reports its change through the message loop, so the button is enabled only
        // after some messages have run.
        EXPECT_TRUE(testkit::gui::PumpUntil([&] { return dialog.GetButton(OkCancelDialog::kOk)->isEnabled(); }));
        // The results are declared after the dialog and are destroyed first. Closing here makes
        // the final -1 arrive while they still exist.
        dialog.Hide();
    }
}

TEST(DialogTests, ReturnActsAsOkOnlyWithATextAndEscapeCancels)
{
    testkit::gui::ScriptedModalRunner runner;
    OkCancelDialog dialog("Save curve", "Name the curve", Yes);
    dialog.AddNameEditor("curve", "Name", "");
    std::vector<int> results;
    dialog.OpenTempDialog([&](int result) { results.push_back(result); });
    // Return on an empty text must neither close the dialog nor count as "Ok".
    dialog.textEditorReturnKeyPressed(*dialog.GetEditor(0));
    // There is no event to wait for when nothing should happen, so the loop runs for a fixed time
    // to let a wrong answer show itself.
    testkit::gui::PumpMessagesFor(30);
    EXPECT_TRUE(results.empty());
    EXPECT_TRUE(dialog.IsOpen());
    // Escape gives the index of the cancel button and not the -1 of a dialog that is merely
    // closed.
    dialog.textEditorEscapeKeyPressed(*dialog.GetEditor(0));
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<int> {OkCancelDialog::kCancel});

    // The same dialog can be opened again after it has closed, and its second answer is added to
    // the same list.
    dialog.OpenTempDialog([&](int result) { results.push_back(result); });
    Type(*dialog.GetEditor(0), "Acid");
    dialog.textEditorReturnKeyPressed(*dialog.GetEditor(0));
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results.back(), OkCancelDialog::kOk);
    EXPECT_EQ(dialog.GetAttributeValue("curve"), "Acid");
}

TEST(DialogTests, TheTagsNeedAWindowTitle)
{
    {
        testkit::gui::GuiFromXml gui(400, 300);
        // Without a window title the build fails, and the error names the missing attribute.
        EXPECT_FALSE(
            gui.Build(R"(<gui><components><dialog title="d" x="0" y="0" w="200" h="100"/></components></gui>)"));
        EXPECT_NE(gui.mBuilder.GetLastError().find("Attribute (window-title) required not defined"), std::string::npos)
            << gui.mBuilder.GetLastError();
    }
    testkit::gui::GuiFromXml gui(700, 300);
    ASSERT_TRUE(gui.Build(R"(<gui><components>
        <dialog title="d" x="0" y="0" w="200" h="100" window-title="Rename" padding-w="30px" modal="false"
                darkening-parent="1"/>
        <okcanceldialog title="ok" x="0" y="0" w="600" h="130" window-title="Save" label="Name it"/>
      </components></gui>)"))
        << gui.mBuilder.GetLastError();
    auto* dialog = dynamic_cast<VelmoraDialog*>(gui.mBuilder.FindComponent("d"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mWindowTitle, "Rename");
    // The "px" after the number is accepted, so "30px" gives a margin of 30.
    EXPECT_EQ(dialog->mRowMargin, 30);
    EXPECT_FALSE(dialog->mModal);
    // With darkening on, the panel is a child of the dialog's parent and not of the dialog, so it
    // can cover what lies around it.
    EXPECT_EQ(dialog->GetTransparentPanel().getParentComponent(), &gui.mRoot);
    auto* ok = dynamic_cast<OkCancelDialog*>(gui.mBuilder.FindComponent("ok"));
    ASSERT_NE(ok, nullptr);
    // The label attribute fills the description, which keeps the height of 50 that this kind of
    // dialog also uses for its error messages.
    EXPECT_EQ(ok->GetDescriptionLabel().getText(), "Name it");
    EXPECT_EQ(ok->GetDescriptionLabel().getHeight(), 50);
}
