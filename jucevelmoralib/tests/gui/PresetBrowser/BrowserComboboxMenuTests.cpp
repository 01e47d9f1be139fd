// The browser combo box's entry menus over a real indexed library: the flat pack menu (user packs, or every
// pack in sound-design mode) and the types menu (one sub-menu of subtypes per type, numbered across the
// types, each ending with " + New"), what a choice, " + New" and an abandoned new subtype do, the down arrow,
// the button's room beside an ellipsized text, and a menu answered after the combo box is gone.
#include "jucevelmoralib/src/PresetBrowser/BrowserCombobox.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "jucevelmoralib/tests/gui/PresetLibraryGui.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using JuceVelmoraLib::BrowserCombobox;
using Runner = testkit::gui::ScriptedModalRunner;

namespace
{
// Builds a combo box whose parts fill it exactly: 196 for the text and 24 for the button make 220.
// The name goes into the XML unescaped, so it must not contain quotes or markup, and
// textAttributes are added to the text box alone.
std::string Combo(const std::string& name, const std::string& itemType, const std::string& textAttributes = "")
{
    return R"(<browsercombobox title=")" + name + R"(" x="10" y="10" w="220" h="24" item-type=")" + itemType +
           R"("><textbox title=")" + name + R"( text" x="0" y="0" w="196" h="24" editable="1" )" + textAttributes +
           R"(/><ibutton title=")" + name + R"( button" x="196" y="0" w="24" h="24"/></browsercombobox>)";
}

// Records the text box's content at the moment of each commit, which shows that the new text is
// already in place when listeners are told. The reference cast throws if it is attached to
// anything but a combo box.
struct Commits : JuceVelmoraLib::DeclarativeUI::ISmartComponentListener
{
    Commits() : ISmartComponentListener("commits") {}
    void onTextCommitted(JuceVelmoraLib::DeclarativeUI::SmartComponent* component) override
    {
        texts.push_back(dynamic_cast<BrowserCombobox&>(*component).GetTextBox()->GetText());
    }
    std::vector<std::string> texts;
};

struct ComboGui : testfixtures::PresetLibraryGui
{
    // The build runs in the constructor's body, when the base's gui and the runner member both
    // exist already.
    explicit ComboGui(const std::string& components) { built = gui.Build(components); }
    // Dereferences the search result unchecked, so the name must be one that was built; the tests
    // assert built first.
    BrowserCombobox& Get(const std::string& name) { return *gui.Find<BrowserCombobox>(name); }
    static void ClickOn(JuceVelmoraLib::DeclarativeUI::SmartComponent& component)
    {
        testkit::gui::Click(component, component.getLocalBounds().getCentre().toFloat());
    }
    // "text" or "sub menu/text" of each item of the latest menu, with " [x]" when ticked.
    std::vector<std::string> LatestItems() const
    {
        // Needs at least one opened menu, since the latest is taken with back().
        std::vector<std::string> paths;
        std::string parent;
        for (const Runner::MenuItem& item : Runner::ItemsOf(runner.mMenus.back().mMenu))
        {
            // The items come as a flat list in which a sub-menu's header precedes its entries, so
            // the last text at depth 0 is the parent of the deeper items that follow.
            if (item.mDepth == 0)
                parent = item.mText;
            paths.push_back((item.mDepth == 0 ? "" : parent + "/") + item.mText + (item.mTicked ? " [x]" : ""));
        }
        return paths;
    }
    // Finds an item's id by its path as LatestItems writes it, so a ticked item matches only with
    // its " [x]". Both lists come from the same menu in the same order, which lets one index serve
    // both. No match gives -1, which is no menu id.
    int IdOf(const std::string& path) const
    {
        const std::vector<std::string> paths = LatestItems();
        const std::vector<Runner::MenuItem> items = Runner::ItemsOf(runner.mMenus.back().mMenu);
        for (size_t i = 0; i < paths.size(); ++i)
            if (paths[i] == path)
                return items[i].mId;
        return -1;
    }

    Runner runner;
    bool built = false;
};
} // namespace

TEST(BrowserComboboxMenu, ThePackMenuListsTheBanksTicksTheTextAndAChoiceIsCommitted)
{
    ComboGui f(Combo("Packs", "Packs"));
    ASSERT_TRUE(f.built) << f.gui.Error();
    BrowserCombobox& packs = f.Get("Packs");
    Commits commits;
    packs.AddListener(&commits);
    packs.SetText("Mine");

    ComboGui::ClickOn(*packs.GetButton());
    ASSERT_EQ(f.runner.mMenus.size(), 1u);
    EXPECT_EQ(f.LatestItems(), std::vector<std::string> {"Mine [x]"}) << "user banks only";
    EXPECT_EQ(f.runner.mMenus.back().mTarget, &packs);
    ComboGui::ClickOn(*packs.GetTextBox());
    EXPECT_EQ(f.runner.mMenus.size(), 1u) << "the text of a pack chooser opens nothing";

    f.Manager().mSoundDesign = true;
    // With another text showing, "Core" is not ticked and can be looked up below by its plain
    // name.
    packs.SetText("Other");
    // Drops whatever the calls so far have announced, so that the list below holds only the menu's
    // choice.
    commits.texts.clear();
    ComboGui::ClickOn(*packs.GetButton());
    const std::vector<std::string> all = f.LatestItems();
    ASSERT_EQ(all.size(), 3u);
    const int core = f.IdOf("Core");
    ASSERT_GT(core, 0);
    f.runner.AnswerMenu(core);
    EXPECT_EQ(packs.GetTextBox()->GetText(), "Core");
    // Menu ids start at 1, because 0 means a dismissed menu; the index of the chosen entry is
    // therefore the id less one.
    EXPECT_EQ(packs.mSelectedIndex, core - 1);
    EXPECT_EQ(commits.texts, std::vector<std::string> {"Core"});

    // Choosing the text already shown still announces it; a dismissed menu changes nothing.
    ComboGui::ClickOn(*packs.GetButton());
    f.runner.AnswerMenu(core);
    EXPECT_EQ(commits.texts.size(), 2u);
    ComboGui::ClickOn(*packs.GetButton());
    f.runner.AnswerMenu(0);
    EXPECT_EQ(packs.GetTextBox()->GetText(), "Core");
    EXPECT_EQ(commits.texts.size(), 2u);
    // The listener is declared after the fixture and so destroyed before it; it must be detached
    // while the combo box still exists.
    packs.RemoveListener(&commits);
}

TEST(BrowserComboboxMenu, TheTypesMenuNumbersSubtypesAcrossTypesAndNewTakesATypedSubtype)
{
    ComboGui f(Combo("Types", "Types"));
    ASSERT_TRUE(f.built) << f.gui.Error();
    BrowserCombobox& types = f.Get("Types");
    types.mType = "Bass";

    ComboGui::ClickOn(*types.GetTextBox());
    ASSERT_EQ(f.runner.mMenus.size(), 1u) << "the text of a types chooser opens the menu";
    const std::vector<Runner::MenuItem> items = Runner::ItemsOf(f.runner.mMenus.back().mMenu);
    // Subtype ids count from 1 across the types in order; each type's " + New" follows them all.
    int expected = 1;
    std::vector<int> newIds;
    for (const Runner::MenuItem& item : items)
    {
        // Items at depth 0 are the types, which only open their sub-menus and take no part in the
        // numbering.
        if (item.mDepth == 0)
            continue;
        if (item.mText == BrowserCombobox::kNewEntryText)
            newIds.push_back(item.mId);
        else
            EXPECT_EQ(item.mId, expected++) << item.mText;
    }
    const int subtypes = expected - 1;
    ASSERT_EQ(newIds.size(), types.mEntries.size());
    // With two types of 2 and 3 subtypes, for example, the subtypes take ids 1 to 5, expected ends
    // at 6, and the two new entries must be 6 and 7.
    for (size_t i = 0; i < newIds.size(); ++i)
        EXPECT_EQ(newIds[i], subtypes + 1 + static_cast<int>(i));
    // The subtypes of all the types lie in one list in menu order, so a subtype's id less one is
    // its index there.
    EXPECT_EQ(static_cast<int>(types.mSubEntries.size()), subtypes);
    ASSERT_GE(types.mEntries.size(), 2u);

    // The first subtype of the second type.
    const std::string second = types.mEntries[1];
    // Two types may have subtypes of the same name, so the text alone doesn't tell which type an
    // item belongs to. Comparing the id found under the second type's path does.
    int firstOfSecond = -1;
    for (const Runner::MenuItem& item : items)
        if (item.mDepth == 1 && item.mText != BrowserCombobox::kNewEntryText &&
            f.IdOf(second + "/" + item.mText) == item.mId)
        {
            firstOfSecond = item.mId;
            break;
        }
    // Rejects both -1, when nothing was found, and 1, which would mean that the first type has no
    // subtypes and the numbering across types was not tried.
    ASSERT_GT(firstOfSecond, 1);
    f.runner.AnswerMenu(firstOfSecond);
    EXPECT_EQ(types.mType, second);
    EXPECT_EQ(types.GetTextBox()->GetText(), types.mSubEntries[static_cast<size_t>(firstOfSecond - 1)]);
    EXPECT_FALSE(types.mNewEntryMode);

    // " + New" of the first type: empty and editable text, the previous type remembered.
    ComboGui::ClickOn(*types.GetButton());
    // The ids gathered from the first menu still hold, because choosing a subtype adds no entry.
    f.runner.AnswerMenu(newIds[0]);
    EXPECT_TRUE(types.mNewEntryMode);
    EXPECT_EQ(types.mType, types.mEntries[0]);
    // The type switches to the first one at once, and the one chosen before is kept aside so that
    // abandoning the entry can bring it back.
    EXPECT_EQ(types.mRememberedType, second);
    EXPECT_TRUE(types.GetTextBox()->GetText().empty());
    EXPECT_TRUE(types.GetTextBox()->IsEditable());
    EXPECT_TRUE(types.GetTextBox()->IsEditing());

    // While typing it, a click on the text edits instead of opening a menu.
    const size_t menus = f.runner.mMenus.size();
    ComboGui::ClickOn(*types.GetTextBox());
    EXPECT_EQ(f.runner.mMenus.size(), menus);
    EXPECT_TRUE(types.GetTextBox()->IsEditable());

    // Committing it empty gives the previous type back and ends the editing.
    JuceVelmoraLib::TextBox& box = *types.GetTextBox();
    // Calls the editor's return key callback directly, which commits the text while it is still
    // empty.
    box.textEditorReturnKeyPressed(box.GetEditor());
    EXPECT_EQ(types.mType, second);
    EXPECT_FALSE(box.IsEditable());
}

TEST(BrowserComboboxMenu, AnOtherItemTypeGetsAFlatMenuOfItsOwnEntries)
{
    // The item type is matched with its case: "types" is not "Types", so this combo box gets no
    // sub-menus and shows the entries the test puts in.
    ComboGui f(Combo("Other", "types"));
    ASSERT_TRUE(f.built) << f.gui.Error();
    BrowserCombobox& other = f.Get("Other");
    other.mEntries = {"One", "Two"};
    ComboGui::ClickOn(*other.GetButton());
    EXPECT_EQ(f.LatestItems(), (std::vector<std::string> {"One", "Two"}));
    f.runner.AnswerMenu(2);
    EXPECT_EQ(other.GetTextBox()->GetText(), "Two");
}

TEST(BrowserComboboxMenu, TheDownArrowOpensTheMenuOnlyWithoutModifiers)
{
    ComboGui f(Combo("Packs", "Packs"));
    ASSERT_TRUE(f.built) << f.gui.Error();
    BrowserCombobox& packs = f.Get("Packs");
    // With shift held the key is reported as unhandled and no menu opens.
    EXPECT_FALSE(packs.keyPressed(juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_TRUE(f.runner.mMenus.empty());
    EXPECT_TRUE(packs.keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    EXPECT_EQ(f.runner.mMenus.size(), 1u);
    // An arrow key passed on by the button reaches the same menu by another route; the first menu
    // is still unanswered, so a second one is added to the count.
    EXPECT_TRUE(packs.onArrowKey(packs.GetButton(), false));
    EXPECT_EQ(f.runner.mMenus.size(), 2u);
}

TEST(BrowserComboboxMenu, TheButtonGivesUpItsRoomOnceToAnEllipsizedText)
{
    ComboGui f(Combo("Packs", "Packs", R"(ellipsize="1")") + Combo("Plain", "Packs"));
    ASSERT_TRUE(f.built) << f.gui.Error();
    BrowserCombobox& packs = f.Get("Packs");
    const int width = packs.GetTextBox()->getWidth();
    // Called twice on purpose: the text gives up the combo box's height once, 196 - 24 = 172, and
    // a second call must not take it down to 148.
    packs.SetEllipsis();
    packs.SetEllipsis();
    EXPECT_EQ(packs.GetTextBox()->getWidth(), width - packs.getHeight());
    EXPECT_EQ(packs.GetButton()->getWidth(), packs.getHeight());
    packs.SetNoEllipsis();
    EXPECT_EQ(packs.GetTextBox()->getWidth(), width);

    BrowserCombobox& plain = f.Get("Plain");
    plain.SetEllipsis();
    // Both combo boxes are built with the same sizes, so the width measured on the first one
    // serves for this one too.
    EXPECT_EQ(plain.GetTextBox()->getWidth(), width) << "a text that is not ellipsized keeps its width";

    // Disabled, the button hides and the text box leaves editing; enabled again, both come back.
    packs.setEnabled(false);
    EXPECT_FALSE(packs.GetButton()->isVisible());
    EXPECT_FALSE(packs.GetTextBox()->isEnabled());
    packs.setEnabled(true);
    EXPECT_TRUE(packs.GetButton()->isVisible());
    EXPECT_TRUE(packs.GetTextBox()->isEnabled());
}

TEST(BrowserComboboxMenu, AMenuAnsweredAfterTheComboBoxIsGoneDoesNothing)
{
    // The holder gives the combo box a parent from which it can be taken out while its menu is
    // open.
    ComboGui f(R"(<smartcomponent title="Holder" x="0" y="0" w="300" h="60">)" + Combo("Packs", "Packs") +
               "</smartcomponent>");
    ASSERT_TRUE(f.built) << f.gui.Error();
    auto* holder = f.gui.Find("Holder");
    ComboGui::ClickOn(*f.Get("Packs").GetButton());
    ASSERT_EQ(f.runner.mMenus.size(), 1u);
    // The child is handed over with its ownership, and the reset destroys it at once, with the
    // menu still unanswered.
    holder->TakeNamedChild("Packs", false).reset();
    EXPECT_EQ(f.gui.Find("Packs"), nullptr);
    // The answer is still delivered, so the menu's callback does run and has to find out by itself
    // that the combo box is gone.
    EXPECT_TRUE(f.runner.AnswerMenu(1));
}
