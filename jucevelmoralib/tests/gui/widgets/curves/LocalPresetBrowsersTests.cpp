// The two fronts of the local preset manager: the combo browser (its menu, loading, saving through the text
// popup, a confirmed delete after the list shifted, the walking and "Global" slots, the controlled target)
// and the MSEG browser (scrolling its buttons, loading in one undo step, a target the manager refuses, undo
// after the GUI is gone, a button count that differs from the presets).
#include "jucevelmoralib/src/widgets/curves/LocalPresetComboboxBrowser.h"
#include "jucevelmoralib/src/widgets/curves/MsegPresetBrowser.h"

#include "MessagePopupFixture.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalSlotEntry.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"
#include "testkit/TempDir.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/NullUndoSystem.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::LocalPresetComboboxBrowser;
using JuceVelmoraLib::MsegPresetBrowser;
namespace fs = std::filesystem;
namespace gui = testkit::gui;

namespace
{
// Ids under which Browsers registers its parameters: a float that a preset load changes, a 16-byte
// block for the preset name and a discrete target selector.
constexpr std::int32_t kA = 10;
constexpr std::int32_t kName = 11;
constexpr std::int32_t kTarget = 12;

// The value goes into the text as given, so a test can tell from parameter A which file was
// loaded. The flag defaults to "User"; factory presets pass "Factory".
std::string PresetFile(const std::string& value, const std::string& flag = "User")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n<protection flag=\"" + flag +
           "\"/>\n"
           "<size nb-params=\"1\"/>\n<param id=\"0\" value=\"" +
           value + "\"/>\n</rootnode>\n";
}

// Every step kept with its two actions; undo runs the last one's undo action.
class LambdaHistory : public gui::NullUndoSystem
{
public:
    // Only stores the pair: neither action runs here, and the step's own name is dropped.
    void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, std::string) override
    {
        mSteps.push_back({std::move(redo), std::move(undo)});
    }
    // The name is recorded even when a transaction is already open, so a nested begin shows up as
    // an extra entry in mNames.
    void BeginTransaction(const std::string& name, bool) override
    {
        mOpen = true;
        mNames.push_back(name);
    }
    // Closing does not group anything; a load that counts as one undo step must have added exactly
    // one entry to mSteps.
    void EndTransaction(bool) override { mOpen = false; }
    bool IsInTransaction() const override { return mOpen; }
    // An empty history returns before an answer is recorded, so mUndoAnswers grows only when an
    // action really ran. The step is dropped whatever the action answers, and nothing is kept for
    // a redo.
    void Undo() override
    {
        if (mSteps.empty())
            return;
        mUndoAnswers.push_back(mSteps.back().second());
        mSteps.pop_back();
    }

    // First is the redo action, second the undo action.
    std::vector<std::pair<std::function<bool()>, std::function<bool()>>> mSteps;
    std::vector<std::string> mNames;
    // What each undo action returned, in the order they ran.
    std::vector<bool> mUndoAnswers;
    bool mOpen = false;
};

// A GUI with one local preset manager over a temporary preset folder. The constructor prepares
// parameters and files; the test then calls Build, and only after that can it find widgets, open
// menus or press popup buttons.
struct Browsers
{
    // Names may hold a slash: "Bass/Deep" in the user list becomes User/Bass/Deep.env, a preset in
    // a subfolder.
    Browsers(const std::vector<std::string>& factory, const std::vector<std::string>& user)
    {
        // The manager's folder is "resources/Env" beside the resources folder.
        gui.mGui.mBuilder.GetContext().mResourcesFolder = (gui.mGui.mFolder.Path() / "resources").string();
        // Starts at 0, a value no preset file here holds, so 0.25 or 0.75 afterwards proves that a
        // load took place.
        gui.AddParameter("A", kA, 0.0f);
        auto& name = gui.AddParameter("EnvPreset", kName);
        name.dataSize = 16;
        name.data.assign(16, '\0');
        // Having items makes this parameter discrete, which the controlled combo browser demands.
        // With four of them, 0.3 selects index 1 and 0.0 index 0.
        gui.AddParameter("Target", kTarget).items = {"0", "1", "2", "3"};
        // Factory files hold 0.25 and user files 0.75, so the value of A also tells which of the
        // two folders a preset came from.
        for (const auto& preset : factory)
            gui.mGui.mFolder.Write("resources/Env/Factory/" + preset + ".env", PresetFile("0.25", "Factory"));
        for (const auto& preset : user)
            gui.mGui.mFolder.Write("resources/Env/User/" + preset + ".env", PresetFile("0.75"));
    }
    // Both popups are always part of the GUI. "handlers" is the comma-separated list of browser
    // titles linked to the manager, and "manager" adds raw attributes to its element. There is a
    // single controlled block, so 0 is the only target the manager knows. False means the build
    // failed, with the reason in gui.Error().
    bool Build(const std::string& components, const std::string& handlers, const std::string& manager = {})
    {
        const std::string text =
            "<gui><components>" + testfixtures::MessagePopupElement() + testfixtures::TextInputPopupElement() +
            components + R"(</components><actions><localpresetmanager title="local" extension="env" path="Env" )" +
            manager + R"( handler=")" + handlers +
            R"("><controlled-block preset-name-param="EnvPreset"><controlled param="A"/>)"
            R"(</controlled-block></localpresetmanager></actions></gui>)";
        return gui.mGui.Build(text);
    }
    fs::path Folder() const { return gui.mGui.mFolder.Path() / "resources" / "Env"; }
    JuceVelmoraLib::MessagePopup& Popup() { return *gui.Find<JuceVelmoraLib::MessagePopup>("MessagePopup"); }
    // Calls the popup's click handler directly, without mouse events. In the delete confirmation
    // button 0 goes ahead and button 1 declines; for an error message button 0 dismisses it.
    void Press(int button)
    {
        auto& popup = Popup();
        popup.OnButtonClicked(
            dynamic_cast<JuceVelmoraLib::DeclarativeUI::SmartComponent*>(popup.mButtons[size_t(button)].button));
    }
    // Reads the most recently opened menu, so OpenMenu must have run before this and before
    // ItemOf.
    std::vector<gui::ScriptedModalRunner::MenuItem> Items()
    {
        return gui::ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu);
    }
    // The custom item of the last menu with the id.
    template <class Item>
    Item* ItemOf(int id)
    {
        // The wanted widget is the first child of the item's custom component. The result is null
        // when no item has the id or when the child is of another type.
        for (juce::PopupMenu::MenuItemIterator it(runner.mMenus.back().mMenu); it.next();)
            if (it.getItem().itemID == id && it.getItem().customComponent != nullptr)
                return dynamic_cast<Item*>(it.getItem().customComponent->getChildComponent(0));
        return nullptr;
    }

    // Declared before gui, so it is constructed first and destroyed last: the runner is there for
    // the whole life of the widgets.
    gui::ScriptedModalRunner runner;
    gui::WidgetFromXml gui {600, 400};
};

const char* const kCombo =
    R"(<localpresetcombobrowser title="combo" x="0" y="0" w="120" h="20" show-preset-name="1" show-save="1"/>)";
} // namespace

// Menu ids are the preset index plus one: "Default" 1, "Soft" 2, "Mine" 3, "Deep" 4, "Wide" 5,
// then "Save" 6 and "Save As" 7.
TEST(LocalPresetComboboxBrowser, MenuListsGroupsSavesAndLoads)
{
    Browsers b({"Default", "Soft"}, {"Mine", "Bass/Deep", "Bass/Wide"});
    ASSERT_TRUE(b.Build(std::string(kCombo) +
                            R"(<localpresetcombobrowser title="global" x="0" y="30" w="120" h="20" use-global="1"/>)",
                        "combo,global", R"(show-subfolders="1")"))
        << b.gui.Error();
    auto& combo = *b.gui.Find<LocalPresetComboboxBrowser>("combo");
    EXPECT_EQ(combo.GetText(), "None");
    combo.OpenMenu();
    auto items = b.Items();
    std::vector<std::string> texts;
    for (const auto& item : items)
        texts.push_back(item.mText);
    // Factory presets come first, then user presets with those in the root ahead of the subfolder.
    // Entries show the bare name, without "Bass/".
    EXPECT_EQ(texts, (std::vector<std::string> {"Default", "Soft", "Mine", "Deep", "Wide", "Save", "Save As"}));
    // Nothing is selected yet, so "Save" has no preset to write to.
    EXPECT_FALSE(items[5].mEnabled);
    // One header for the consecutive names of a folder.
    int headers = 0;
    for (juce::PopupMenu::MenuItemIterator it(b.runner.mMenus.back().mMenu); it.next();)
        headers += it.getItem().isSectionHeader ? 1 : 0;
    EXPECT_EQ(headers, 1);
    // Factory entries carry no delete mark, user entries do.
    EXPECT_FALSE(b.ItemOf<JuceVelmoraLib::LocalPresetPopupItem>(1)->mDeletable);
    EXPECT_TRUE(b.ItemOf<JuceVelmoraLib::LocalPresetPopupItem>(3)->mDeletable);
    // Id 3 is index 2, "Mine", a user preset, hence 0.75 in A.
    b.runner.AnswerMenu(3);
    EXPECT_FLOAT_EQ(b.gui.Parameter(kA).value, 0.75f);
    EXPECT_EQ(combo.mCurrentPresetIndex, 2);
    EXPECT_EQ(combo.GetText(), "Mine");
    // Another browser of the same target takes the name the manager reports; other targets are ignored.
    auto& other = *b.gui.Find<LocalPresetComboboxBrowser>("global");
    // Target 1 is not the one this browser shows, so its index stays at -1 even though "Soft" is
    // in the list.
    other.OnTargetPresetNameChanged(1, "Soft");
    EXPECT_EQ(other.mCurrentPresetIndex, -1);
    other.OnTargetPresetNameChanged(0, "Mine");
    EXPECT_EQ(other.mCurrentPresetIndex, 2);

    // "Save" is enabled for a user preset; "Save As" saves through the text popup, unsafe names refused.
    combo.OpenMenu();
    EXPECT_TRUE(b.Items()[5].mEnabled);
    b.runner.AnswerMenu(7);
    auto& input = *b.gui.Find<JuceVelmoraLib::TextInputPopup>("TextInputPopup");
    ASSERT_TRUE(input.isVisible());
    // The popup opens filled with the name of the current preset.
    EXPECT_EQ(input.GetTextBox()->GetText(), "Mine");
    input.GetTextBox()->SetTextBoxText("Bass (2)");
    input.Accept();
    EXPECT_TRUE(fs::exists(b.Folder() / "User" / "Bass (2).env"));
    EXPECT_EQ(combo.GetText(), "Bass (2)");
    // The last name holds a control character. Its literal is split in two because a hex escape
    // takes every hex digit that follows: written together, "\x01b" would be the single character
    // 0x1b.
    for (const std::string& bad : std::vector<std::string> {"..", "a/b",
                                                            "a\x01"
                                                            "b"})
    {
        EXPECT_FALSE(combo.SavePresetAs(bad, true)) << bad;
        EXPECT_TRUE(b.Popup().isVisible());
        // Dismissed in every pass, otherwise the visible popup of one name would hide a missing
        // message for the next.
        b.Press(0);
    }
    EXPECT_FALSE(fs::exists(b.Folder() / "a"));

    // With "use-global", "Global" has no delete mark.
    ASSERT_TRUE(combo.SavePresetAs("Global", true));
    auto& global = *b.gui.Find<LocalPresetComboboxBrowser>("global");
    global.OpenMenu();
    for (const auto& item : b.Items())
        if (item.mText == "Global")
        {
            EXPECT_FALSE(b.ItemOf<JuceVelmoraLib::LocalPresetPopupItem>(item.mId)->mDeletable);
        }
}

// The menu starts as "Default" 1, "b" 2, "c" 3. The confirmation comes later than the request, so
// an index remembered in between may point at another preset by then.
TEST(LocalPresetComboboxBrowser, AConfirmedDeleteRemovesOnlyThePresetItWasAskedFor)
{
    Browsers b({"Default"}, {"b", "c"});
    ASSERT_TRUE(b.Build(kCombo, "combo")) << b.gui.Error();
    auto& combo = *b.gui.Find<LocalPresetComboboxBrowser>("combo");
    // The mouse goes down one pixel from the right edge of the item, on its delete mark, so the
    // menu answer that follows asks for a deletion instead of a load. A failing ASSERT_NE leaves
    // only this lambda, not the test.
    const auto askToDelete = [&](int id) {
        combo.OpenMenu();
        auto* item = b.ItemOf<JuceVelmoraLib::LocalPresetPopupItem>(id);
        ASSERT_NE(item, nullptr);
        gui::MouseDown(*item, {float(item->getWidth()) - 1.0f, 2.0f});
        b.runner.AnswerMenu(id);
    };
    askToDelete(2);
    ASSERT_TRUE(b.Popup().isVisible());
    // Declining must leave the file in place.
    b.Press(1);
    EXPECT_TRUE(fs::exists(b.Folder() / "User" / "b.env"));

    // The list shifts before the confirmation: "a" now sits where "b" was, and nothing is removed.
    askToDelete(2);
    // Written while the confirmation is open. The list becomes "Default", "a", "b", "c", so index
    // 1, asked for as "b", now means "a".
    b.gui.mGui.mFolder.Write("resources/Env/User/a.env", PresetFile("0.5"));
    b.Press(0);
    for (const char* name : {"a", "b", "c"})
        EXPECT_TRUE(fs::exists(b.Folder() / "User" / (std::string(name) + ".env"))) << name;

    // The reopened menu has read the folder again, so "b" is now id 3 and this time name and
    // position agree at the confirmation.
    askToDelete(3);
    b.Press(0);
    EXPECT_FALSE(fs::exists(b.Folder() / "User" / "b.env"));
    EXPECT_TRUE(fs::exists(b.Folder() / "User" / "a.env"));
}

TEST(LocalPresetComboboxBrowser, TheHoverEndsWhenTheMenuClosesUnlessALoadFailed)
{
    Browsers b({"Default"}, {"u"});
    ASSERT_TRUE(b.Build(kCombo, "combo")) << b.gui.Error();
    auto& combo = *b.gui.Find<LocalPresetComboboxBrowser>("combo");
    // Counts the mouse exits the browser reports, which is how the end of the hover is observed.
    struct Exits : JuceVelmoraLib::DeclarativeUI::ISmartComponentListener
    {
        Exits() : ISmartComponentListener("exits") {}
        void onMouseExit(JuceVelmoraLib::DeclarativeUI::SmartComponent*, const juce::MouseEvent&) override { ++count; }
        int count = 0;
    } exits;
    combo.AddListener(&exits);
    // Ids: 1 "Default", 2 "u", 3 "Save", 4 "Save As".
    const std::vector<std::pair<int, int>> cases = {{0, 1}, {4, 1}, {1, 1}};
    for (const auto& [answer, expected] : cases)
    {
        exits.count = 0;
        combo.OpenMenu();
        b.runner.AnswerMenu(answer);
        EXPECT_EQ(exits.count, expected) << answer;
    }
    // A load that fails leaves the error popup up and the hover as it was.
    exits.count = 0;
    combo.OpenMenu();
    // Removed after the menu was opened, so the entry can still be chosen but its file is gone
    // when the load starts.
    fs::remove(b.Folder() / "User" / "u.env");
    b.runner.AnswerMenu(2);
    EXPECT_TRUE(b.Popup().isVisible());
    EXPECT_EQ(exits.count, 0);
    // exits is destroyed before b, so the browser must not keep a pointer to it.
    combo.RemoveListener(&exits);
}

// Indexes run from "Default" 0, "One" 1 and "Two" 2 to "u1" 3 and "u2" 4, so T is 5.
TEST(LocalPresetComboboxBrowser, SlotsWalkThePresetsAndTheControlledTargetFollowsItsParameter)
{
    Browsers b({"Default", "One", "Two"}, {"u1", "u2"});
    ASSERT_TRUE(b.Build(std::string(kCombo) +
                            R"(<localpresetcombobrowser_controlled title="ctl" param="Target" target-id-offset="2")"
                            R"( x="0" y="30" w="120" h="20"/>)",
                        "combo,ctl"))
        << b.gui.Error();
    auto& combo = *b.gui.Find<LocalPresetComboboxBrowser>("combo");
    // Looks the slot up by name, as a signal connection would, runs it and returns the index it
    // leaves selected.
    const auto call = [&](const char* slot) {
        JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
        EXPECT_TRUE(combo.GetSlot(slot, entry)) << slot;
        if (const auto* callable = entry.GetSlotCallable<void()>())
            (*callable)();
        return combo.mCurrentPresetIndex;
    };
    // Nothing selected counts as index -1: previous goes to T - 2, next to the first.
    EXPECT_EQ(call("SetPreviousItem"), 3);
    EXPECT_EQ(call("SetPreviousItem"), 2);
    EXPECT_EQ(call("UnselectPreset"), -1);
    EXPECT_EQ(combo.GetText(), "None");
    EXPECT_EQ(call("SetNextItem"), 0);
    EXPECT_EQ(combo.GetText(), "Default");
    // From a real selection the wrap reaches the last preset: 0 - 1 + 5 = 4.
    EXPECT_EQ(call("SetPreviousItem"), 4);
    EXPECT_EQ(call("UnselectPreset"), -1);
    EXPECT_EQ(call("SetPreviousItem"), 3);

    auto& controlled = *b.gui.Find<JuceVelmoraLib::LocalPresetComboboxBrowserControlled>("ctl");
    b.gui.Parameter(kTarget).value = 0.3f;
    // The value was written straight into the parameter, so the browser is told to read it again.
    controlled.UpdateViewFromModel(kTarget);
    EXPECT_EQ(controlled.mTargetId, 0);
}

TEST(LocalPresetComboboxBrowser, CreationErrorsFailTheBuild)
{
    Browsers unlinked({"Default"}, {});
    // A manager exists, but its handler attribute names the message popup, so the combo is linked
    // to nothing.
    EXPECT_FALSE(unlinked.Build(kCombo, "MessagePopup"));

    Browsers none({"Default"}, {});
    // Written out by hand because Browsers::Build always adds a manager.
    const std::string text = "<gui><components>" + testfixtures::MessagePopupElement() +
                             testfixtures::TextInputPopupElement() + kCombo + "</components></gui>";
    EXPECT_FALSE(none.gui.mGui.Build(text));
    EXPECT_NE(none.gui.Error().find("Local Preset Combo Browser : no manager linked."), std::string::npos)
        << none.gui.Error();

    // Parameter A was registered without items, so it is continuous and cannot select a target.
    Browsers continuous({"Default"}, {});
    EXPECT_FALSE(continuous.Build(
        R"(<localpresetcombobrowser_controlled title="ctl" param="A" x="0" y="0" w="9" h="9"/>)", "ctl"));
    EXPECT_NE(continuous.gui.Error().find("parameter must be discrete."), std::string::npos) << continuous.gui.Error();
}

namespace
{
// Slot s sits at x = 20 + 50 * s, so slot 1 is at 70 and six slots fit before the right arrow at
// 380. Preset buttons all start as 10 by 10 at the origin, so bounds equal to a slot's prove that
// the browser placed them. Titles count from 1, while the browser's vectors count from 0.
std::string Mseg(int slots, int buttons, const std::string& attributes = {})
{
    std::string text = R"(<msegpresetbrowser title="mseg" param="Target" x="0" y="0" w="400" h="40" )" + attributes +
                       R"(><button title="mseg_ScrollLeft" x="0" y="0" w="20" h="40"/>)"
                       R"(<button title="mseg_ScrollRight" x="380" y="0" w="20" h="40"/>)";
    for (int s = 1; s <= slots; ++s)
        text += R"(<smartcomponent title="mseg_Slot)" + std::to_string(s) + R"(" x=")" + std::to_string(20 + 50 * s) +
                R"(" y="0" w="40" h="40"/>)";
    for (int p = 1; p <= buttons; ++p)
        text += R"(<button title="mseg_Preset)" + std::to_string(p) + R"(" x="0" y="0" w="10" h="10"/>)";
    return text + "</msegpresetbrowser>";
}
} // namespace

// Six presets in four slots allow offsets 0 to 2.
TEST(MsegPresetBrowser, ScrollsItsButtonsThroughTheSlots)
{
    Browsers b({"Default", "p1", "p2", "p3", "p4", "p5"}, {});
    ASSERT_TRUE(b.Build(Mseg(4, 6), "mseg")) << b.gui.Error();
    auto& mseg = *b.gui.Find<MsegPresetBrowser>("mseg");
    // Indexes of the visible preset buttons, in order.
    const auto shown = [&] {
        std::vector<int> visible;
        for (size_t i = 0; i < mseg.mPresetButtons.size(); ++i)
            if (mseg.mPresetButtons[i]->isVisible())
                visible.push_back(static_cast<int>(i));
        return visible;
    };
    const juce::MouseEvent click = gui::MakeMouseEvent(mseg, {0.0f, 0.0f});
    EXPECT_EQ(shown(), (std::vector<int> {0, 1, 2, 3}));
    EXPECT_FALSE(mseg.mLeftButton->isEnabled());
    EXPECT_TRUE(mseg.mRightButton->isEnabled());
    EXPECT_EQ(mseg.mPresetButtons[1]->getBounds(), mseg.mSlots[1]->getBounds());
    mseg.onSmartComponentClicked(mseg.mRightButton, click);
    mseg.onSmartComponentClicked(mseg.mRightButton, click);
    EXPECT_EQ(shown(), (std::vector<int> {2, 3, 4, 5}));
    EXPECT_FALSE(mseg.mRightButton->isEnabled());
    // The handler is called directly, so the disabled state does not stop it; the offset itself
    // has to stay at its limit of 2.
    mseg.onSmartComponentClicked(mseg.mRightButton, click);
    EXPECT_EQ(mseg.mScrollOffset, 2u);
    // A step larger than the remaining distance: 2 - 3 must end at 0, not wrap below it.
    mseg.mScrollStep = 3;
    mseg.onSmartComponentClicked(mseg.mLeftButton, click);
    EXPECT_EQ(mseg.mScrollOffset, 0u);

    // As many buttons as slots: everything is in view, so both arrows are off.
    Browsers same({"Default", "p1"}, {});
    ASSERT_TRUE(same.Build(Mseg(2, 2), "mseg")) << same.gui.Error();
    auto& full = *same.gui.Find<MsegPresetBrowser>("mseg");
    EXPECT_FALSE(full.mLeftButton->isEnabled());
    EXPECT_FALSE(full.mRightButton->isEnabled());

    // Fewer buttons than slots: nothing to scroll, so the right button stays off and its click moves nothing.
    Browsers few({"Default", "p1", "p2"}, {});
    ASSERT_TRUE(few.Build(Mseg(5, 3), "mseg")) << few.gui.Error();
    auto& short_ = *few.gui.Find<MsegPresetBrowser>("mseg");
    EXPECT_FALSE(short_.mRightButton->isEnabled());
    short_.onSmartComponentClicked(short_.mRightButton, gui::MakeMouseEvent(short_, {0.0f, 0.0f}));
    EXPECT_EQ(short_.mScrollOffset, 0u);
    for (size_t i = 0; i < short_.mPresetButtons.size(); ++i)
        EXPECT_EQ(short_.mPresetButtons[i]->getBounds(), short_.mSlots[i]->getBounds()) << i;

    // Three presets but two buttons: the mismatch fails the build instead of leaving a preset out
    // of reach.
    Browsers fewer({"Default", "p1", "p2"}, {});
    EXPECT_FALSE(fewer.Build(Mseg(2, 2), "mseg"));
    EXPECT_NE(fewer.gui.Error().find("Mseg Preset Browser : Number of buttons and presets don't match."),
              std::string::npos)
        << fewer.gui.Error();
}

TEST(MsegPresetBrowser, LoadsInOneUndoStepAndUndoAfterTheGuiIsGoneDoesNothing)
{
    // Declared outside the block so that it outlives the GUI and still holds a step when the
    // widgets are gone.
    LambdaHistory history;
    int loaded = 0;
    {
        Browsers b({"Default", "p1"}, {});
        b.gui.mParameters.mUndoSystem = &history;
        ASSERT_TRUE(b.Build(Mseg(2, 2), "mseg")) << b.gui.Error();
        auto& mseg = *b.gui.Find<MsegPresetBrowser>("mseg");
        // The signal fires for a load and again when that load is undone, so one load and one undo
        // make 2.
        mseg.mPresetLoadedSignal.connect([&] { ++loaded; });
        const juce::MouseEvent click = gui::MakeMouseEvent(mseg, {0.0f, 0.0f});

        // Parameter index 0 without "index-at-zero" is target -1, which the manager refuses.
        b.gui.Parameter(kTarget).value = 0.0f;
        mseg.UpdateViewFromModel(kTarget);
        EXPECT_EQ(mseg.mTargetId, -1);
        mseg.onSmartComponentClicked(mseg.mPresetButtons[1], click);
        EXPECT_TRUE(b.Popup().isVisible());
        EXPECT_EQ(loaded, 0);
        // A refused load must not leave a transaction open, or later changes would fall into it.
        EXPECT_FALSE(history.IsInTransaction());
        b.Press(0);

        // 0.3 is index 1 of the four items, and one less gives target 0, the only one there is.
        b.gui.Parameter(kTarget).value = 0.3f;
        mseg.UpdateViewFromModel(kTarget);
        EXPECT_EQ(mseg.mTargetId, 0);
        // Cleared so that the counts below belong to the next load alone.
        history.mNames.clear();
        history.mSteps.clear();
        mseg.onSmartComponentClicked(mseg.mPresetButtons[1], click);
        EXPECT_EQ(loaded, 1);
        EXPECT_FLOAT_EQ(b.gui.Parameter(kA).value, 0.25f);
        EXPECT_EQ(history.mNames, std::vector<std::string> {MsegPresetBrowser::kUndoName});
        EXPECT_EQ(history.mSteps.size(), 1u);
        history.Undo();
        EXPECT_EQ(loaded, 2);

        // Inside an open transaction no new one is opened.
        history.mOpen = true;
        mseg.onSmartComponentClicked(mseg.mPresetButtons[0], click);
        // Still the one name from the earlier load: Undo removes steps but not names.
        EXPECT_EQ(history.mNames.size(), 1u);
        history.mOpen = false;
        history.mNames.clear();
        mseg.onSmartComponentClicked(mseg.mPresetButtons[0], click);
        // This step is the one undone after the block. With an empty history that Undo would
        // return early, and the last answer would still be the one from the first Undo.
        ASSERT_EQ(history.mSteps.size(), 1u);
    }
    // The browsers were destroyed at the end of the block, so the stored action has to notice that
    // and answer false without touching them.
    history.Undo();
    EXPECT_EQ(history.mUndoAnswers.back(), false);
}
