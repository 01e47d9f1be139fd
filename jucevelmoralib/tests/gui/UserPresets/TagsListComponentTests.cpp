// The tag column over a real library and its tag files: rows follow the tags manager, a click shows a tag's
// presets or the liked ones, edit mode shows or hides tags through their switches, a right click renames
// through the popup, dropped presets join a tag, the arrow keys cycle through the liked button and the tags,
// rows paint their colour dot and switch, and calls posted for a list that is gone do nothing.
#include "jucevelmoralib/src/UserPresets/TagsListComponent.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"

#include "jucevelmoralib/src/Json/TagFile.h"
#include "jucevelmoralib/src/Preset/IPresetDragSource.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/PresetDatabase/DefaultTags.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "FakePresetDragSource.h"
#include "MessagePopupFixture.h"
#include "PresetLibraryGui.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/FocusWindow.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

using namespace JuceVelmoraLib;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
using testkit::gui::ScriptedModalRunner;
using Names = std::vector<std::string>;

namespace
{
using FakeSource = testfixtures::FakePresetDragSource;

// Looks the slot up by name and runs it as a plain call without arguments. The ASSERT leaves only
// this helper, so an unknown name fails the test but the test that called it goes on.
void CallSlot(SmartComponent& component, const std::string& name)
{
    DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(component.GetSlot(name, entry)) << name;
    (*entry.GetSlotCallable<void()>())();
}

// Holds the library GUI, the tags manager and the queue of the manager's posted calls. The tests
// run that queue by hand with Drain, so they can check the state both before and after the posted
// work.
struct TagsRig
{
    // The default layout gives rows 30 high with 4 between them, so rows 0, 1 and 2 start at y 0,
    // 34 and 68. The positions the tests click and drag to rest on these numbers.
    explicit TagsRig(const std::string& listAttributes = R"(item-h="30" item-spacing="4")")
    {
        // The tag files are written before the manager and the list are made, so both start with
        // every default tag on disk.
        for (const auto& tag : kDefaultTags)
            EXPECT_TRUE(TagFile(std::string(tag.name), &Controller()).Save(true));
        // The manager gets a poster that only stores the call and returns true. Nothing posted
        // runs until Drain. The lambda keeps this rig's address, so the rig must stay where it was
        // built.
        tags = std::make_unique<TagsManager>(&Controller(), [this](std::function<void()> call) {
            posted.push_back(std::move(call));
            return true;
        });
        // The controller is given the manager before the GUI is built, because the list comes from
        // markup that names no manager and still has to end up as this manager's view.
        Controller().SetTagsManager(tags.get());
        built = library->gui.Build(
            testfixtures::MessagePopupElement() + testfixtures::TextInputPopupWithIconElement() +
            testfixtures::BrowserElement(
                R"(<ibutton title="Liked Sounds Button" x="0" y="0" w="180" h="24"/>)"
                R"(<ibutton title="All Sounds Button" x="200" y="0" w="180" h="24"/>)"
                R"(<label title="Browse Panel Title Current Tag" x="200" y="280" w="200" h="20"/>)"
                R"(<tagslistcomponent title="Tags" x="0" y="30" w="180" h="10" tag-icon-x="6" )"
                R"(switch-color="#FF00FF00" )" +
                listAttributes + "/>"));
        // Both pointers only borrow: the GUI tree owns the components. A test that deletes the
        // list has to reset the pointer itself.
        list = library->gui.Find<TagsListComponent>("Tags");
        browser = library->gui.Find<PresetBrowser>("Browser");
        // Work posted while the GUI was built is run here, so each test starts with an empty
        // queue.
        Drain();
    }

    // Takes things down in the order of who points at whom: the controller lets go of the manager,
    // the manager goes, then the views, and the library with its controller last. It also works
    // when a test has already removed the manager, since both first steps accept being repeated.
    ~TagsRig()
    {
        Controller().SetTagsManager(nullptr);
        tags.reset();
        // The views go before the browser controller they use.
        library->gui.mGui.mRoot.ClearNamedChildren();
        library.reset();
    }

    // The library hands the controller out under another type, and the cast gets back the class
    // whose model and tag calls the tests use. The rig relies on the cast succeeding.
    PresetBrowserController& Controller()
    {
        return *dynamic_cast<PresetBrowserController*>(library->Manager().FindPresetBrowserController());
    }
    // Runs until the queue is empty, so calls posted by a running call are run in the same Drain.
    void Drain()
    {
        while (!posted.empty())
        {
            // The call is taken out of the queue before it runs, so whatever it posts lands behind
            // the calls still waiting and it cannot be run twice.
            auto call = std::move(posted.front());
            posted.pop_front();
            call();
        }
    }
    TagDetailComponent& Row(int i) { return *list->GetRow(i); }
    Names Texts() const
    {
        Names texts;
        for (const auto& row : list->GetItems())
            texts.push_back(row->GetText());
        return texts;
    }
    // No real pointer is over the row, so the hover is forced before the click is sent. The point
    // (10, 10) lies inside a row of 30, and the modifiers choose between a left and a right click.
    void ClickRow(int i, juce::ModifierKeys mods = {})
    {
        Row(i).SetForcedHover(true);
        testkit::gui::Click(Row(i), {10.0f, 10.0f}, mods);
    }
    // Builds the path from the preset's identity, with the same factory flag used for the identity
    // and for the folder, so the result names a preset of the fixture's library.
    std::string PresetPath(bool factory, const std::string& pack, const std::string& name)
    {
        return testfixtures::LibraryIdentity(factory, pack, name)
            .GetFilePath(library->dir.Path() / "Zorvek", factory)
            .string();
    }
    // Reads the result list as the last query left it. It starts no query, so a test must first do
    // something that refreshes the list.
    Names ResultNames()
    {
        Names names;
        for (const auto& entry : Controller().GetModel().GetResultList())
            names.push_back(entry.mId.mName);
        return names;
    }
    // Asks the database directly, which lets a test check the stored rows apart from the tag files
    // and from what the list shows.
    int Count(const std::string& sql) { return Controller().GetModel().GetDatabase().ExecuteInt(SqlText(sql)); }
    MessagePopup& Popup() { return *library->gui.Find<MessagePopup>("MessagePopup"); }
    TextInputPopup& Input() { return *library->gui.Find<TextInputPopup>("TextInputPopup"); }
    // The key goes to the focused component, then up its parents until one uses it.
    bool Press(int key) { return testkit::gui::DeliverKey(testkit::gui::MakeKey(key)); }
    // The position is in the list's own coordinates. With the default layout y 40 is in row 1 (34
    // to 63), y 66 in the gap (64 to 67) and y 80 in row 2 (68 to 97).
    juce::DragAndDropTarget::SourceDetails At(juce::Component* source, int y)
    {
        return {juce::var("ROW_PRESET_DRAG"), source, {20, y}};
    }

    std::unique_ptr<testfixtures::PresetLibraryGui> library = std::make_unique<testfixtures::PresetLibraryGui>();
    std::deque<std::function<void()>> posted;
    std::unique_ptr<TagsManager> tags;
    bool built = false;
    TagsListComponent* list = nullptr;
    PresetBrowser* browser = nullptr;
};
} // namespace

// Only three of the seven default tags are shown in the menu at the start, so the list has three
// rows although every tag has a file.
TEST(TagsListComponent, RowsFollowTheShownTagsAndTheListFitsThem)
{
    TagsRig rig;
    ASSERT_TRUE(rig.built) << rig.library->gui.Error();
    ASSERT_NE(rig.list, nullptr);
    EXPECT_EQ(rig.tags->mView, rig.list);
    EXPECT_EQ(rig.list->GetLikedButton(), rig.library->gui.Find("Liked Sounds Button"));
    EXPECT_EQ(rig.Texts(), (Names {"Red", "Orange", "Yellow"}));
    EXPECT_EQ(rig.Row(1).GetNameUtf8(), "Tags_Item_1");
    // Row 1 starts after one row and one gap, 30 + 4 = 34, and takes the full width of the list.
    EXPECT_EQ(rig.Row(1).getBounds(), juce::Rectangle<int>(0, 34, 180, 30));
    EXPECT_EQ(rig.Row(2).getY(), 68);
    // Three rows and the two gaps between them give 3 * 30 + 2 * 4 = 98. No gap follows the last
    // row, and the height of 10 in the markup is replaced.
    EXPECT_EQ(rig.list->getHeight(), 98) << "the list is as high as its rows";
    EXPECT_EQ(rig.Row(1).mIconX, 6);
    EXPECT_EQ(rig.Row(1).mSwitchColour, juce::Colour(0xFF00FF00u));
    EXPECT_FLOAT_EQ(rig.Row(1).mMargin, 5.0f);
    EXPECT_FALSE(rig.list->mSeparators);
    EXPECT_EQ(rig.list->createAccessibilityHandler()->getRole(), juce::AccessibilityRole::group);
    EXPECT_EQ(rig.Row(0).createAccessibilityHandler()->getDescription(), "Opens the Red preset tag");
    EXPECT_EQ(rig.Row(0).createAccessibilityHandler()->getTitle(), "Red");

    // With every tag hidden the list keeps one pixel.
    for (const char* name : {"Red", "Orange", "Yellow"})
        rig.Controller().GetModel().SetTagShownInMenu(TagFile(name, &rig.Controller()).mKey, false);
    // The flags were changed in the model, past the manager, so the manager has to reload its tags
    // before the list can rebuild its rows from them.
    rig.tags->ReloadTags();
    rig.list->Refresh(true);
    EXPECT_EQ(rig.list->GetItemCount(), 0);
    EXPECT_EQ(rig.list->getHeight(), 1);
    // Index -1 stands for the liked button, which can take the focus even when there are no rows.
    // Index 0 is the first row and fails here.
    EXPECT_TRUE(rig.list->FocusItem(-1));
    EXPECT_FALSE(rig.list->FocusItem(0)) << "only the liked button is left";
}

TEST(TagsListComponent, AClickShowsTheTagsPresetsAndTheLikedButtonTheLikedOnes)
{
    TagsRig rig;
    ASSERT_TRUE(rig.built) << rig.library->gui.Error();
    // Orange gets one preset and the other tags none, so the result list tells which tag is being
    // shown.
    rig.tags->AddPresetsToTag({rig.PresetPath(true, "Core", "Acid Line")}, "Orange");
    Names selected;
    int tagViews = 0, likedViews = 0, allSounds = 0;
    rig.list->mSelectTag.connect([&](const std::string& name) { selected.push_back(name); });
    rig.list->mOpenTagsView.connect([&] { ++tagViews; });
    rig.list->mOpenFavoritesView.connect([&] { ++likedViews; });
    rig.list->mOpenAllSoundsView.connect([&] { ++allSounds; });

    // The current tag, the filter and the results are checked before Drain: the click changes them
    // at once. The signals are counted only after the posted calls have run.
    rig.ClickRow(1);
    EXPECT_EQ(rig.tags->mCurrentTag, "Orange");
    EXPECT_EQ(rig.Controller().GetModel().mListFilter.category, TagsManager::kTagView);
    EXPECT_EQ(rig.ResultNames(), (Names {"Acid Line"})) << "the tag view lists the tag's presets";
    rig.Drain();
    EXPECT_EQ(tagViews, 1);
    EXPECT_EQ(selected, (Names {"Orange"}));
    EXPECT_TRUE(rig.Row(1).GetToggleState());
    EXPECT_TRUE(rig.Row(1).mSelected);
    EXPECT_FALSE(rig.Row(0).GetToggleState());

    // A tag picked elsewhere (the favourites category) becomes the list's current tag.
    rig.Controller().SetCurrentTagName("Red");
    // Setting the tag through the controller reaches the list by way of a posted call, so the
    // title and the row marks are compared after the queue has run.
    rig.Drain();
    EXPECT_EQ(selected.back(), "Red");
    EXPECT_TRUE(rig.Row(0).GetToggleState());
    // Red holds no presets, so an empty result shows that the refresh used Red and not Orange,
    // which would still list one.
    rig.Controller().RefreshPresetList(true, true);
    EXPECT_TRUE(rig.ResultNames().empty()) << "the tag view lists the manager's current tag";

    testkit::gui::Click(*rig.library->gui.Find("Liked Sounds Button"), {5.0f, 5.0f});
    EXPECT_EQ(rig.tags->mCurrentTag, "Liked");
    rig.Drain();
    EXPECT_EQ(likedViews, 1);
    EXPECT_EQ(selected.back(), "Liked");
    // The liked view counts as a current tag of its own that has no row, so no row may stay
    // marked.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(rig.Row(i).GetToggleState());

    // A press held long without moving, which the toolkit marks as dragged, is still a click.
    testkit::gui::MouseOptions held;
    held.modifiers = juce::ModifierKeys::leftButtonModifier;
    held.dragged = true;
    // Press and release are at the same point. Only the press time, one second back, and the
    // dragged flag set this event apart from a short click.
    held.downAt = juce::Point<float>(10.0f, 10.0f);
    held.downTime = juce::Time::getCurrentTime() - juce::RelativeTime::seconds(1.0);
    rig.Row(2).SetForcedHover(true);
    rig.Row(2).mouseUp(testkit::gui::MakeMouseEvent(rig.Row(2), {10.0f, 10.0f}, held));
    EXPECT_EQ(rig.tags->mCurrentTag, "Yellow");
    rig.Drain();

    // Leaving through the slot clears the current tag but must not ask for the all-sounds view,
    // unlike hiding the current tag in edit mode, which does ask for it.
    CallSlot(*rig.list, "ExitTagsMode");
    EXPECT_TRUE(rig.tags->mCurrentTag.empty());
    rig.Drain();
    EXPECT_EQ(allSounds, 0) << "leaving the tags on purpose is not a vanished tag";
}

// The browser key of tag n: a listed tag becomes current in the tag view; a number past the list opens the tag
// view on the tag it had.
TEST(TagsListComponent, ShowingATagPastTheListOpensTheTagViewOnItsCurrentTag)
{
    TagsRig rig;
    ASSERT_TRUE(rig.built) << rig.library->gui.Error();
    auto& controller = rig.Controller();
    // The number counts from zero over the shown tags, so 1 is Orange in Red, Orange, Yellow.
    EXPECT_TRUE(controller.ShowTagAt(1));
    EXPECT_EQ(rig.tags->mCurrentTag, "Orange");
    EXPECT_EQ(controller.GetModel().mListFilter.category, TagsManager::kTagView);
    // Moves the filter away from the tag view first. Otherwise the next call could not be seen to
    // bring it back.
    controller.SetBrowsingMode(1, true);
    ASSERT_NE(controller.GetModel().mListFilter.category, TagsManager::kTagView);
    // The result false says that no tag was picked, not that nothing happened: the filter still
    // changes to the tag view while Orange stays current.
    EXPECT_FALSE(controller.ShowTagAt(7));
    EXPECT_EQ(controller.GetModel().mListFilter.category, TagsManager::kTagView);
    EXPECT_EQ(rig.tags->mCurrentTag, "Orange");
    EXPECT_FALSE(controller.ShowTagAt(-1));
    rig.Drain();
}

// A second click on the current tag or on the liked button, and a click on the all-sounds button, leave the
// tag view: no tag current, the title emptied and the all-sounds view asked for.
TEST(TagsListComponent, ASecondClickOrTheAllSoundsButtonListsEveryPresetAgain)
{
    TagsRig rig;
    ASSERT_TRUE(rig.built) << rig.library->gui.Error();
    ASSERT_EQ(rig.list->GetAllSoundsButton(), rig.library->gui.Find("All Sounds Button"));
    Names selected;
    int allSounds = 0;
    rig.list->mSelectTag.connect([&](const std::string& name) { selected.push_back(name); });
    rig.list->mOpenAllSoundsView.connect([&] { ++allSounds; });
    // A tag is clicked through its row, the two buttons by their title. Draining after each click
    // lets the next step start from a settled list.
    const auto click = [&](const char* what) {
        if (std::string(what) == "Orange")
            rig.ClickRow(1);
        else
            testkit::gui::Click(*rig.library->gui.Find(what), {5.0f, 5.0f});
        rig.Drain();
    };
    // The four cases cross both ways in, a tag or the liked button, with both ways out, a second
    // click on the same thing or the all-sounds button.
    for (const auto& [in, out, tag] : std::vector<std::tuple<const char*, const char*, std::string>> {
             {"Orange", "Orange", "Orange"},
             {"Liked Sounds Button", "Liked Sounds Button", TagsListComponent::kLikedTag},
             {"Orange", "All Sounds Button", "Orange"},
             {"Liked Sounds Button", "All Sounds Button", TagsListComponent::kLikedTag}})
    {
        SCOPED_TRACE(std::string(in) + " then " + out);
        click(in);
        ASSERT_EQ(rig.tags->mCurrentTag, tag);
        // The counter runs on over all four cases, so each case compares with the value it had
        // just before leaving.
        const int before = allSounds;
        // Cleared after the way in, so the names compared below come only from the way out:
        // exactly one, and empty.
        selected.clear();
        click(out);
        EXPECT_TRUE(rig.tags->mCurrentTag.empty());
        EXPECT_EQ(allSounds, before + 1);
        EXPECT_EQ(selected, (Names {""})) << "the title is emptied";
        for (int i = 0; i < rig.list->GetItemCount(); ++i)
            EXPECT_FALSE(rig.Row(i).mSelected) << i;
    }
    // With every preset listed already, the button asks for them again and names no tag.
    selected.clear();
    click("All Sounds Button");
    // Four cases raised the counter once each, and this click makes it 5, so the view is asked for
    // even when no tag was current.
    EXPECT_EQ(allSounds, 5);
    EXPECT_TRUE(selected.empty());
}

TEST(TagsListComponent, BrowsingTheFavouritesMarksTheTagUnderTheCursor)
{
    TagsRig rig;
    ASSERT_TRUE(rig.built) << rig.library->gui.Error();
    PresetBrowserController& controller = rig.Controller();
    // The favourite categories are filled first, since the browsing steps below walk through the
    // liked entry and the tags in them.
    controller.RefreshFavoriteCategories();
    // Collects the list's own answer for each row. Nothing here drains the queue, so the marks
    // have to follow the controller's calls directly.
    const auto marked = [&rig] {
        std::vector<bool> rows;
        for (int i = 0; i < rig.list->GetItemCount(); ++i)
            rows.push_back(rig.list->IsItemSelected(i));
        return rows;
    };

    // The cursor starts on the liked entry, which has no row. One step forward reaches Red in row
    // 0, the next one Orange in row 1.
    controller.SetCurrentFilterCategory(SearchFilters::MyFavorites);
    EXPECT_EQ(controller.GetBrowsingTexts().label, "Liked Sounds");
    EXPECT_EQ(marked(), (std::vector<bool> {false, false, false}));
    controller.BrowseFilter(1, 0.0f, false);
    EXPECT_EQ(controller.GetBrowsingTexts().label, "Red");
    EXPECT_EQ(marked(), (std::vector<bool> {true, false, false}));
    controller.BrowseFilter(1, 0.0f, false);
    EXPECT_EQ(marked(), (std::vector<bool> {false, true, false}));
    EXPECT_TRUE(rig.Row(1).GetToggleState()) << "the marked row shows as on";

    controller.ResetBrowsing(false);
    EXPECT_EQ(marked(), (std::vector<bool> {false, false, false}));
}

TEST(TagsListComponent, EditModeShowsEveryTagAndItsSwitchShowsOrHidesIt)
{
    TagsRig rig;
    ASSERT_TRUE(rig.built) << rig.library->gui.Error();
    Names editTexts;
    int hides = 0, allSounds = 0;
    rig.list->mSetEditButtonText.connect([&](const std::string& text) { editTexts.push_back(text); });
    rig.list->mHideEditButton.connect([&] { ++hides; });
    rig.list->mOpenAllSoundsView.connect([&] { ++allSounds; });
    CallSlot(*rig.list, "ShouldHideEditButton");
    EXPECT_EQ(hides, 1);

    // Yellow is made current before editing starts, so that hiding it later removes the tag being
    // shown.
    rig.ClickRow(2);
    rig.Drain();
    ASSERT_EQ(rig.tags->mCurrentTag, "Yellow");
    CallSlot(*rig.list, "ToggleEditMode");
    rig.Drain();
    EXPECT_EQ(editTexts, (Names {"Done"}));
    // Edit mode lists hidden tags too: seven rows in place of three. The first three keep their
    // places, which puts Green at index 3.
    EXPECT_EQ(rig.list->GetItemCount(), 7);
    EXPECT_TRUE(rig.Row(3).mEditMode);
    CallSlot(*rig.list, "ShouldHideEditButton");
    EXPECT_EQ(hides, 1) << "the edit button stays while editing";

    // The switch of Green shows it, the one of Yellow (the current tag) hides it: files and rows follow.
    ASSERT_EQ(rig.Row(3).mTag.name, "Green");
    // The click lands at x 10, far from the painted switch at the row's other end. While editing,
    // a click on the row itself turns the switch.
    rig.ClickRow(3);
    EXPECT_TRUE(rig.Row(3).mTag.show_in_menu);
    // The file is read again from disk and the database is asked next, so the change is checked in
    // the row, in the file and in the table.
    EXPECT_TRUE(TagFile("Green", &rig.Controller()).mData.show_in_menu);
    EXPECT_EQ(rig.Count("SELECT show_in_menu FROM Tags_V2 WHERE name = 'Green'"), 1);
    rig.ClickRow(2);
    EXPECT_FALSE(rig.Row(2).mTag.show_in_menu);
    EXPECT_EQ(rig.tags->mCurrentTag, "Yellow") << "a click in edit mode picks no tag";

    // Ending edit mode rebuilds the rows from the shown tags: Green has come in and Yellow has
    // gone. As Yellow was current, the tag is dropped and the all-sounds view is asked for once.
    CallSlot(*rig.list, "ToggleEditMode");
    rig.Drain();
    EXPECT_EQ(editTexts, (Names {"Done", "Edit"}));
    EXPECT_EQ(rig.Texts(), (Names {"Red", "Orange", "Green"}));
    EXPECT_TRUE(rig.tags->mCurrentTag.empty()) << "the hidden current tag is dropped";
    EXPECT_EQ(allSounds, 1);
}

TEST(TagsListComponent, TheRowMenuRenamesThroughThePopup)
{
    TagsRig rig;
    ASSERT_TRUE(rig.built) << rig.library->gui.Error();
    // Records each menu in place of showing it and lets the test answer later, which is what makes
    // it possible to remove the manager while a menu is open.
    ScriptedModalRunner runner;
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    Names selected;
    rig.list->mSelectTag.connect([&](const std::string& name) { selected.push_back(name); });

    // Set straight on the manager without rebuilding the rows, so the right click is judged by the
    // manager's state at that moment.
    rig.tags->mEditMode = true;
    rig.ClickRow(0, right);
    EXPECT_TRUE(runner.mMenus.empty()) << "no menu in edit mode";
    rig.tags->mEditMode = false;

    rig.ClickRow(0, right);
    ASSERT_EQ(runner.mMenus.size(), 1u);
    const auto items = ScriptedModalRunner::ItemsOf(runner.mMenus[0].mMenu);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].mText, "Rename");
    runner.AnswerMenu(TagsListComponent::kMenuRename);
    ASSERT_TRUE(rig.Input().isVisible());
    EXPECT_EQ(rig.Input().mTitleElement->GetText(), "Rename Tag");
    EXPECT_EQ(rig.library->gui.Find("TextInputPopup Title Icon")->GetText(), "\xEE\xA7\xBE");
    TextBox& box = *rig.Input().GetTextBox();
    EXPECT_EQ(box.GetText(), "Red");

    // Orange is already the name of another tag, so the rename is refused. Accept still returns
    // true, and the refusal is reported in the message popup.
    box.SetText("Orange");
    EXPECT_TRUE(rig.Input().Accept()) << "the text popup closes on a refusal";
    EXPECT_EQ(rig.Popup().mTitleElement->GetText(), "Error");
    EXPECT_EQ(rig.Popup().mMessageElement->GetText(), "This tag already exists");
    rig.Popup().setVisible(false);

    rig.ClickRow(0, right);
    runner.AnswerMenu(TagsListComponent::kMenuRename);
    rig.Input().GetTextBox()->SetText("Crimson");
    EXPECT_TRUE(rig.Input().Accept());
    // One name only: neither the right clicks nor the refused rename picked a tag. It is checked
    // before Drain, so the rename itself sends the new title.
    EXPECT_EQ(selected, (Names {"Crimson"}));
    // The file is still found under Red. A rename changes the display name and leaves the name
    // that identifies the tag as it was.
    EXPECT_EQ(TagFile("Red", &rig.Controller()).mData.display_name, "Crimson");
    rig.Drain();
    EXPECT_EQ(rig.Texts(), (Names {"Crimson", "Orange", "Yellow"}));

    // A menu answered after the manager went away does nothing.
    rig.ClickRow(1, right);
    // The menu is still open here. Its answer arrives when there is no manager left to rename
    // with, and the list has no rows any more.
    rig.Controller().SetTagsManager(nullptr);
    rig.tags.reset();
    runner.AnswerMenu(TagsListComponent::kMenuRename);
    EXPECT_EQ(rig.list->GetItemCount(), 0);
}

TEST(TagsListComponent, PresetsDroppedOnARowJoinThatTag)
{
    TagsRig rig;
    ASSERT_TRUE(rig.built) << rig.library->gui.Error();
    // Red is made current so that row 0 stays on during the whole drag. A row that lights up and
    // goes out again can then be told apart from the current one.
    rig.ClickRow(0);
    rig.Drain();
    FakeSource source;
    source.paths = {rig.PresetPath(true, "Core", "Acid Line"), rig.PresetPath(false, "Mine", "My Bass")};
    EXPECT_TRUE(rig.list->isInterestedInDragSource(rig.At(&source, 40)));
    // A plain component that is no preset source is turned down although the drag's description is
    // the same, so the source decides and not the text.
    juce::Component other;
    EXPECT_FALSE(rig.list->isInterestedInDragSource(rig.At(&other, 40)));

    // The drag calls are made by hand in the toolkit's order: enter, moves, then either exit or
    // drop.
    rig.list->itemDragEnter(rig.At(&source, 40));
    rig.list->itemDragMove(rig.At(&source, 40));
    EXPECT_TRUE(rig.Row(1).GetToggleState()) << "the row under the drag";
    EXPECT_TRUE(rig.Row(0).GetToggleState()) << "the current tag";
    rig.list->itemDragMove(rig.At(&source, 66));
    EXPECT_FALSE(rig.Row(1).GetToggleState()) << "between rows";
    rig.list->itemDragMove(rig.At(&source, 80));
    EXPECT_TRUE(rig.Row(2).GetToggleState());
    rig.list->itemDragExit(rig.At(&source, 80));
    EXPECT_FALSE(rig.Row(2).GetToggleState());
    EXPECT_TRUE(rig.Row(0).GetToggleState());

    rig.list->itemDragEnter(rig.At(&source, 40));
    rig.list->itemDragMove(rig.At(&source, 40));
    rig.list->itemDropped(rig.At(&source, 40));
    EXPECT_FALSE(rig.Row(1).GetToggleState());
    EXPECT_EQ(TagFile("Orange", &rig.Controller()).mData.presets.size(), 2u);
    // Counts the links in the database through the tag's key, to compare with the presets in the
    // tag's file. A drop has to update both.
    const std::string members =
        "SELECT count(*) FROM Preset_Tags_V2 pt JOIN Tags_V2 t ON t.key_id = pt.tag_key WHERE t.name = 'Orange'";
    EXPECT_EQ(rig.Count(members), 2);

    // The same presets again add nothing; a prepared list is taken over.
    source.mPreparedPresets = source.GetDraggedPresets();
    source.mPresetsPrepared = true;
    rig.list->itemDragEnter(rig.At(&source, 40));
    rig.list->itemDragMove(rig.At(&source, 40));
    rig.list->itemDropped(rig.At(&source, 40));
    EXPECT_FALSE(source.mPresetsPrepared);
    EXPECT_EQ(rig.Count(members), 2);
    EXPECT_EQ(TagFile("Orange", &rig.Controller()).mData.presets.size(), 2u);

    // Last moved over a row, dropped on another target: the toolkit sends no exit, the drag's end clears the row.
    DeclarativeUI::ViewComp host("root");
    // The host becomes the parent of the whole GUI for a moment, so that the end of the drag told
    // to it can be seen to reach the list below.
    host.addAndMakeVisible(rig.library->gui.mGui.mRoot);
    rig.list->itemDragEnter(rig.At(&source, 80));
    rig.list->itemDragMove(rig.At(&source, 80));
    ASSERT_TRUE(rig.Row(2).GetToggleState());
    host.dragOperationEnded(rig.At(&source, 80));
    EXPECT_FALSE(rig.Row(2).GetToggleState());
    // The host only borrowed the root, which belongs to the library's GUI, so it is handed back
    // before the host goes out of scope.
    host.removeChildComponent(&rig.library->gui.mGui.mRoot);
}

TEST(TagsListComponent, ArrowKeysCycleThroughTheLikedButtonAndTheTags)
{
    TagsRig rig;
    ASSERT_TRUE(rig.built) << rig.library->gui.Error();
    // Components can take the keyboard focus only inside a window that is on screen, so the GUI is
    // put into one for this test.
    testkit::gui::FocusWindow window(rig.library->gui.mGui.mRoot);
    juce::Component& liked = *rig.list->GetLikedButton();
    const auto focused = [&] { return juce::Component::getCurrentlyFocusedComponent(); };

    ASSERT_TRUE(rig.list->FocusItem(-1));
    EXPECT_EQ(focused(), &liked);
    EXPECT_TRUE(rig.Press(juce::KeyPress::downKey));
    EXPECT_EQ(focused(), &rig.Row(0));
    // Two presses go from row 0 over row 1 to row 2. The focus index follows the focused row, with
    // -1 for the liked button.
    rig.Press(juce::KeyPress::downKey);
    rig.Press(juce::KeyPress::downKey);
    EXPECT_EQ(focused(), &rig.Row(2));
    EXPECT_EQ(rig.list->mFocusIndex, 2);
    rig.Press(juce::KeyPress::downKey);
    EXPECT_EQ(focused(), &liked) << "past the last tag the liked button";
    EXPECT_EQ(rig.list->mFocusIndex, -1);
    rig.Press(juce::KeyPress::upKey);
    EXPECT_EQ(focused(), &rig.Row(2)) << "up from the liked button goes to the last tag";
    rig.Press(juce::KeyPress::upKey);
    EXPECT_EQ(focused(), &rig.Row(1));

    // Tab from a row hands the focus to the list, whose arrows start again at the liked button.
    EXPECT_TRUE(rig.Press(juce::KeyPress::tabKey));
    EXPECT_EQ(focused(), rig.list);
    // From the list itself the up key goes to the liked button. From the liked button the same key
    // went to the last tag, so Tab really resets the position.
    rig.Press(juce::KeyPress::upKey);
    EXPECT_EQ(focused(), &liked);
}

TEST(TagsListComponent, RowsPaintTheirDotAndInEditModeTheirSwitch)
{
    TagsManager::TagInfo tag {"Red", "Red", "E41D1D", true};
    // The row stands alone, without list or manager, so the test sets by hand the fields that
    // decide what is painted.
    TagDetailComponent row("Row", tag);
    row.setBounds(0, 0, 100, 30);
    row.mIconX = 4;
    const auto paint = [&] {
        // The image starts fully transparent, so an alpha of 0 at a pixel means that the row
        // painted nothing there.
        juce::Image image(juce::Image::ARGB, 100, 30, true);
        juce::Graphics g(image);
        row.PaintComponent(g);
        return image;
    };
    const juce::Colour red(0xFFE41D1Du);
    // The dot: 10 pixels wide at y 10; a disc while current, a ring otherwise.
    row.mSelected = true;
    juce::Image image = paint();
    // With the icon at x 4 the dot covers x 4 to 14 and y 10 to 20, which makes (9, 15) its
    // centre. The next two pixels lie just above and just below it.
    EXPECT_EQ(image.getPixelAt(9, 15), red);
    EXPECT_EQ(image.getPixelAt(4, 8).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(9, 21).getAlpha(), 0);
    row.mSelected = false;
    image = paint();
    EXPECT_EQ(image.getPixelAt(9, 15).getAlpha(), 0) << "a ring has an empty centre";
    // The top edge of the ring. Together with the empty centre it shows that an outline was
    // painted and the dot was not simply left out.
    EXPECT_GT(image.getPixelAt(9, 10).getAlpha(), 0);

    // The switch: a track at x 80 to 92 in the switch colour when shown, grey when hidden, and its knob
    // (4.1 pixels with a 5 pixel margin) at the track's right or left end.
    row.mEditMode = true;
    row.mMargin = 5.0f;
    row.mSwitchColour = juce::Colour(0xFF00FF00u);
    image = paint();
    EXPECT_EQ(image.getPixelAt(86, 20), juce::Colour(0xFF00FF00u)) << "the track";
    EXPECT_EQ(image.getPixelAt(84, 15), juce::Colour(0xFFFFFFFFu)) << "the knob on the right";
    EXPECT_EQ(image.getPixelAt(70, 15).getAlpha(), 0);
    row.mTag.show_in_menu = false;
    image = paint();
    EXPECT_EQ(image.getPixelAt(86, 20), juce::Colour(TagsListComponent::kHiddenSwitchArgb));
    EXPECT_EQ(image.getPixelAt(86, 15), juce::Colour(0xFFFFFFFFu)) << "the knob on the left";

    // A colour that does not parse leaves the dot out, logged once.
    row.mTag.color = "not a colour";
    // The capture starts before the first paint. Painting twice must give one log line, since a
    // row may be painted many times.
    testkit::LogCapture log("gui debug\n");
    EXPECT_NO_THROW(paint());
    EXPECT_NO_THROW(paint());
    EXPECT_EQ(log.Containing("Attribute color malformed not a colour").size(), 1u);
}

TEST(TagsListComponent, PostedCallsForAListOrManagerThatIsGoneDoNothing)
{
    TagsRig rig;
    ASSERT_TRUE(rig.built) << rig.library->gui.Error();
    rig.tags->mCurrentTag = "Red";
    // Both calls are queued while the first list is still attached and run only after it has been
    // deleted.
    rig.tags->PostToView([](TagsListComponent& view) { view.Refresh(false); });
    rig.tags->PostViewRebuild();

    // A second list takes the registration; the first one going away leaves it to the second.
    auto second = std::make_unique<TagsListComponent>("Second", rig.tags.get());
    EXPECT_EQ(rig.tags->mView, second.get());
    int selected = 0;
    second->mSelectTag.connect([&](const std::string&) { ++selected; });
    // The first list is no longer the registered one, so its end must not clear the manager's
    // view. Clearing it without a check would cut off the second list.
    rig.browser->DeleteNamedChild(rig.list);
    rig.list = nullptr;
    EXPECT_EQ(rig.tags->mView, second.get());
    rig.Drain();
    EXPECT_GE(selected, 1) << "the queued calls reach the list attached when they run";
    EXPECT_EQ(second->GetItemCount(), 3);

    // Now the registered list itself goes, and the manager must end up with no view. Calls posted
    // from here on find nothing to work on.
    second.reset();
    EXPECT_EQ(rig.tags->mView, nullptr);
    rig.tags->PostViewRebuild();
    rig.tags->PostToView([](TagsListComponent& view) { view.Refresh(true); });
    rig.Drain();

    // A manager that is gone: its queued calls do nothing.
    rig.tags->PostViewRebuild();
    // The manager is destroyed with its call still in the queue, and Drain runs that call
    // afterwards. It must notice that its manager is gone and not touch it.
    rig.Controller().SetTagsManager(nullptr);
    rig.tags.reset();
    rig.Drain();
}
