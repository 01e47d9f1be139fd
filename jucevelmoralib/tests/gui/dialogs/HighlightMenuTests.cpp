// The tips menu: its items switch the tip parameters, "Remove All" asks before it emits, and the hover
// parameter follows the mouse over the target until the target is gone.
#include "jucevelmoralib/src/widgets/dialogs/HighlightMenu.h"

#include "MessagePopupFixture.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include "testkit/gui/InputEvents.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::HighlightMenu;
using testkit::gui::ScriptedModalRunner;

namespace
{
// Holds a highlight menu with its three tip parameters, a button it can watch and the shared
// popup. Tests must check built first, because menu is only usable after a successful build.
struct Menu
{
    // The button is titled "Target" whatever the argument, so passing another name gives a menu
    // whose target does not exist. The result is stored because a gtest ASSERT cannot return from
    // a constructor.
    explicit Menu(const std::string& target = "Target")
    {
        gui.AddParameter("On", 1);
        gui.AddParameter("Edit", 2);
        gui.AddParameter("Hover", 3);
        built = gui.Build(
            testfixtures::MessagePopupElement() +
            R"(<button title="Target" x="50" y="0" w="20" h="20"/>)"
            R"(<highlightmenu title="h" x="0" y="0" w="20" h="20" button=")" +
            target +
            R"(">)"
            R"(<multiple_params param="On" title="highlight-on"/><multiple_params param="Edit" title="highlight-edit"/>)"
            R"(<multiple_params param="Hover" title="highlight-hover"/></highlightmenu>)");
        menu = gui.Find<HighlightMenu>("h");
    }
    // The mouse press opens the menu and the runner then answers it with the item's id; 0 stands
    // for a menu closed without a choice.
    void Choose(int item)
    {
        testkit::gui::MouseDown(*menu, {5.0f, 5.0f});
        runner.AnswerMenu(item);
    }
    // Declared before gui, so it is in place when the widgets are built and is destroyed after
    // them.
    ScriptedModalRunner runner;
    testkit::gui::WidgetFromXml gui {400, 300};
    bool built = false;
    HighlightMenu* menu = nullptr;
};
} // namespace

// The steps build on each other: Edit on also turns On to 1, Edit off leaves On at 1, and Show
// Tips then brings On back to 0.
TEST(HighlightMenu, ItemsSwitchTheTipParameters)
{
    Menu m;
    ASSERT_TRUE(m.built) << m.gui.Error();
    testkit::gui::MouseDown(*m.menu, {5.0f, 5.0f});
    // The items are read while the menu is still unanswered, so the ticks show the state before
    // any choice.
    const auto items = ScriptedModalRunner::ItemsOf(m.runner.mMenus.back().mMenu);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].mText, "Show Tips");
    EXPECT_FALSE(items[0].mTicked);
    EXPECT_EQ(items[1].mText, "(Advanced) Edit Tips");
    EXPECT_EQ(items[2].mText, "Remove All");
    m.runner.AnswerMenu(HighlightMenu::EditTips);
    EXPECT_FLOAT_EQ(m.gui.Parameter(2).value, 1.0f);
    EXPECT_FLOAT_EQ(m.gui.Parameter(1).value, 1.0f) << "edit mode switches the tips on";
    m.Choose(HighlightMenu::EditTips);
    EXPECT_FLOAT_EQ(m.gui.Parameter(2).value, 0.0f);
    EXPECT_FLOAT_EQ(m.gui.Parameter(1).value, 1.0f) << "and off again alone";
    m.Choose(HighlightMenu::ShowTips);
    EXPECT_FLOAT_EQ(m.gui.Parameter(1).value, 0.0f);
    m.Choose(0);
    EXPECT_FLOAT_EQ(m.gui.Parameter(1).value, 0.0f) << "a dismissed menu changes nothing";
}

// Choosing the item only opens the popup; the signal waits for its first button, and the second
// one cancels.
TEST(HighlightMenu, RemoveAllAsksBeforeItEmits)
{
    Menu m;
    ASSERT_TRUE(m.built) << m.gui.Error();
    int removed = 0;
    m.menu->mRemoveAll.connect([&] { ++removed; });
    auto& popup = *m.gui.Find<JuceVelmoraLib::MessagePopup>("MessagePopup");
    const auto press = [&](int index) {
        auto* button = popup.mButtons[static_cast<size_t>(index)].button;
        testkit::gui::Click(*button, button->getLocalBounds().getCentre().toFloat());
    };
    m.Choose(HighlightMenu::RemoveAll);
    EXPECT_TRUE(popup.isVisible());
    press(1);
    EXPECT_EQ(removed, 0) << "Cancel emits nothing";
    // The popup must come up again after a cancel, and the count of 1 shows that the cancelled
    // round left nothing behind.
    m.Choose(HighlightMenu::RemoveAll);
    press(0);
    EXPECT_EQ(removed, 1);
}

TEST(HighlightMenu, TheHoverParameterFollowsTheTarget)
{
    Menu m;
    ASSERT_TRUE(m.built) << m.gui.Error();
    auto* target = m.gui.Find("Target");
    ASSERT_NE(target, nullptr);
    // Events go to the button and not to the menu, so the parameter can only change if the menu
    // listens to its target.
    testkit::gui::MouseEnter(*target, {5.0f, 5.0f});
    EXPECT_FLOAT_EQ(m.gui.Parameter(3).value, 1.0f);
    testkit::gui::MouseExit(*target, {5.0f, 5.0f});
    EXPECT_FLOAT_EQ(m.gui.Parameter(3).value, 0.0f);

    // An unknown button name is no build error; the menu just has nothing to follow.
    Menu missing("Nobody");
    ASSERT_TRUE(missing.built) << missing.gui.Error();
    missing.Choose(HighlightMenu::ShowTips);
    EXPECT_FLOAT_EQ(missing.gui.Parameter(1).value, 1.0f) << "works without a target";
}

// The edit parameter is left out of both the GUI and the element. The build fails, and the error
// names the widget's title and the missing entry.
TEST(HighlightMenu, RefusesAMissingTipParameter)
{
    testkit::gui::WidgetFromXml gui {400, 300};
    gui.AddParameter("On", 1);
    gui.AddParameter("Hover", 3);
    EXPECT_FALSE(gui.Build(testfixtures::MessagePopupElement() +
                           R"(<highlightmenu title="h" x="0" y="0" w="20" h="20" button="Target">)"
                           R"(<multiple_params param="On" title="highlight-on"/>)"
                           R"(<multiple_params param="Hover" title="highlight-hover"/></highlightmenu>)"));
    EXPECT_NE(gui.Error().find("h: Missing required parameter highlight-edit."), std::string::npos) << gui.Error();
}
