// The toolkit's dialog runner: dialogs and file choosers end through callbacks from the message loop, the
// file chooser is the toolkit's own browser inside the process, and callbacks of deleted owners do nothing.
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"

#include "testkit/TempDir.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace JuceVelmoraLib::DeclarativeUI;

namespace
{
IModalRunner& ToolkitRunner()
{
    IModalRunner* runner = GetGuiServices().mModalRunner;
    EXPECT_NE(runner, nullptr);
    return *runner;
}
} // namespace

TEST(ModalRunner, DialogResultArrivesFromTheMessageLoopAfterItsModalStateEnds)
{
    juce::Component dialog;
    dialog.setSize(100, 80);
    std::optional<int> result;
    ToolkitRunner().ShowDialog(dialog, [&](int value) { result = value; });
    EXPECT_TRUE(dialog.isCurrentlyModal(false));
    EXPECT_FALSE(result.has_value()) << "no loop runs inside the call";

    dialog.exitModalState(7);
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, 7);
}

TEST(ModalRunner, FileChooserIsTheToolkitsOwnBrowserAndCancelGivesNoFiles)
{
    testkit::TempDir dir;
    FileChooserRequest request;
    request.mTitle = "Please select a file to load...";
    request.mStart = juce::File(dir.Path().string());
    request.mPattern = "   ";
    request.mFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    std::optional<std::vector<juce::File>> chosen;
    ToolkitRunner().ChooseFiles(request, [&](const std::vector<juce::File>& files) { chosen = files; });
    EXPECT_FALSE(chosen.has_value());

    // The browser is a component of this process, in its modal state: no program was started for it.
    juce::Component* modal = juce::Component::getCurrentlyModalComponent();
    auto* box = dynamic_cast<juce::FileChooserDialogBox*>(modal);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getName(), "Please select a file to load...");

    box->exitModalState(0);
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return chosen.has_value(); }));
    EXPECT_TRUE(chosen->empty());
    // The chooser is released from the queue afterwards; a second one may open.
    testkit::gui::PumpMessagesFor(50);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST(ModalRunner, CallbackOfADeletedOwnerDoesNothing)
{
    testkit::gui::ScriptedModalRunner runner;
    int calls = 0;
    auto owner = std::make_unique<juce::Component>();
    GetGuiServices().mModalRunner->ShowMenu(juce::PopupMenu(), juce::PopupMenu::Options(),
                                            WhileAlive(owner.get(), [&](juce::Component&, int) { ++calls; }));
    GetGuiServices().mModalRunner->ShowMenu(juce::PopupMenu(), juce::PopupMenu::Options(),
                                            WhileAlive(owner.get(), [&](juce::Component&, int) { ++calls; }));
    EXPECT_TRUE(runner.AnswerMenu(3));
    EXPECT_EQ(calls, 1);
    owner.reset();
    EXPECT_TRUE(runner.AnswerMenu(3));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(runner.AnswerMenu(3)) << "nothing waits any more";
}
