// The toolkit's dialog runner: dialogs and file choosers end through callbacks from the message loop, the
// file chooser is the toolkit's own browser inside the process, menus take their target's look or the shared
// one, and callbacks of deleted owners do nothing.
#include "jucevelmoralib/src/ALookAndFeel.h"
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

// The menu's window on the screen; null while none shows.
juce::Component* ShownMenuWindow()
{
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component* window = desktop.getComponent(i); window->getName() == "menu" && window->isVisible())
            return window;
    return nullptr;
}

struct ShownMenu
{
    juce::LookAndFeel* mLook = nullptr;
    juce::Rectangle<int> mBounds;
};

// A menu of two items and a separator shown through the toolkit's runner, its look and size, then dismissed.
ShownMenu ShowMenuOn(juce::Component* target)
{
    juce::PopupMenu menu;
    menu.addItem(1, "First");
    menu.addSeparator();
    menu.addItem(2, "Second item");
    const juce::PopupMenu::Options options = target != nullptr
                                                 ? juce::PopupMenu::Options().withTargetComponent(target)
                                                 : juce::PopupMenu::Options().withTargetScreenArea({200, 200, 1, 1});
    ToolkitRunner().ShowMenu(std::move(menu), options, [](int) {});
    ShownMenu shown;
    juce::Component* window = nullptr;
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return (window = ShownMenuWindow()) != nullptr; }));
    if (window != nullptr)
        shown = {&window->getLookAndFeel(), window->getBounds()};
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE(testkit::gui::PumpUntil([] { return ShownMenuWindow() == nullptr; }));
    return shown;
}
} // namespace

// Where neither the target nor its parents have a look, a menu takes the shared one, whose menu font follows
// the editor's size: at twice the size it is twice as large. A target's own look (here its parent's) stays.
TEST(ModalRunner, MenusTakeTheirTargetsLookElseTheSharedOneAtTheEditorsSize)
{
    juce::Component parent;
    parent.setBounds(100, 100, 300, 200);
    parent.addToDesktop(0);
    parent.setVisible(true);
    juce::Component target;
    target.setBounds(10, 10, 60, 20);
    parent.addAndMakeVisible(target);
    JuceVelmoraLib::ALookAndFeel& shared = *JuceVelmoraLib::ALookAndFeel::GetInstance();

    shared.ScaleDefaultFont(0.5f);
    const ShownMenu small = ShowMenuOn(&target);
    shared.ScaleDefaultFont(1.0f);
    const ShownMenu large = ShowMenuOn(&target);
    EXPECT_EQ(small.mLook, &shared);
    EXPECT_EQ(large.mLook, &shared);
    ASSERT_FALSE(small.mBounds.isEmpty());
    EXPECT_NEAR(large.mBounds.getWidth(), 2.0 * small.mBounds.getWidth(), 0.08 * 2.0 * small.mBounds.getWidth());
    EXPECT_NEAR(large.mBounds.getHeight(), 2.0 * small.mBounds.getHeight(), 0.08 * 2.0 * small.mBounds.getHeight());
    EXPECT_EQ(ShowMenuOn(nullptr).mLook, &shared) << "a menu at a place of the screen";

    JuceVelmoraLib::BaseLookAndFeel own("own");
    parent.setLookAndFeel(&own);
    EXPECT_EQ(ShowMenuOn(&target).mLook, &own);
    parent.setLookAndFeel(nullptr);
    JuceVelmoraLib::ALookAndFeel::Destroy();
}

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

// One chooser at a time: while one is open, a second chooser and a menu open nothing (each answers at once with
// nothing chosen) and the open chooser stays the one that answers; once it closed, the next one opens.
TEST(ModalRunner, WhileAChooserIsOpenNoSecondChooserOrMenuOpens)
{
    testkit::TempDir dir;
    FileChooserRequest request;
    request.mTitle = "Import";
    request.mStart = juce::File(dir.Path().string());
    request.mFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    std::optional<std::vector<juce::File>> first;
    ToolkitRunner().ChooseFiles(request, [&](const std::vector<juce::File>& files) { first = files; });
    auto* box = dynamic_cast<juce::FileChooserDialogBox*>(juce::Component::getCurrentlyModalComponent());
    ASSERT_NE(box, nullptr);

    const auto choosers = [] {
        int count = 0;
        juce::Desktop& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (dynamic_cast<juce::FileChooserDialogBox*>(desktop.getComponent(i)) != nullptr)
                ++count;
        return count;
    };
    request.mTitle = "Export";
    std::optional<std::vector<juce::File>> second;
    ToolkitRunner().ChooseFiles(request, [&](const std::vector<juce::File>& files) { second = files; });
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->empty());
    std::optional<int> menu;
    juce::PopupMenu items;
    items.addItem(1, "Import");
    ToolkitRunner().ShowMenu(std::move(items), juce::PopupMenu::Options().withTargetScreenArea({200, 200, 1, 1}),
                             [&](int id) { menu = id; });
    ASSERT_TRUE(menu.has_value());
    EXPECT_EQ(*menu, 0);
    testkit::gui::PumpMessagesFor(100);
    EXPECT_EQ(ShownMenuWindow(), nullptr);
    EXPECT_EQ(choosers(), 1);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), box);
    EXPECT_FALSE(first.has_value());

    box->exitModalState(0);
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return first.has_value(); }));
    testkit::gui::PumpMessagesFor(50);
    std::optional<std::vector<juce::File>> third;
    ToolkitRunner().ChooseFiles(request, [&](const std::vector<juce::File>& files) { third = files; });
    auto* next = dynamic_cast<juce::FileChooserDialogBox*>(juce::Component::getCurrentlyModalComponent());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getName(), "Export");
    EXPECT_FALSE(third.has_value());
    next->exitModalState(0);
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return third.has_value(); }));
    testkit::gui::PumpMessagesFor(50);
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
