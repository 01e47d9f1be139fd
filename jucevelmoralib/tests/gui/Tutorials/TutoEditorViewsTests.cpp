// The tutorial editor's views over a built GUI: the step list and its buttons, the step editor (title,
// texts, signal slots, pick modes, spell warnings), the toolbar (menu, name entry, delete, export, run,
// parse, migration) with the dialog runner scripted, the button look, and the window's opener.
#include "TutoEditorRig.h"

#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorWindow.h"
#include "jucevelmoralib/src/widgets/dialogs/VelmoraDialog.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

using namespace tutoeditortest;
using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::TutoEditor;
using Names = std::vector<std::string>;
using testkit::gui::ScriptedModalRunner;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// Clicks the button as the toolkit does (asynchronously) and waits until its listeners have heard it.
void Press(juce::Button& button)
{
    // triggerClick posts a message and returns, so the probe tells when the click has really been
    // delivered.
    struct Probe : juce::Button::Listener
    {
        void buttonClicked(juce::Button*) override { heard = true; }
        bool heard = false;
    } probe;
    // The click may delete its own button, as a row's Remove does; the safe pointer then becomes
    // null.
    juce::Component::SafePointer<juce::Button> safe(&button);
    button.addListener(&probe);
    button.triggerClick();
    // Ends at the click, at the button's deletion, or after 5000 ms at the latest.
    testkit::gui::PumpUntil([&] { return probe.heard || safe == nullptr; }, 5000);
    // The probe lives on the stack, so a button that survives must not keep it as a listener after
    // the return.
    if (safe != nullptr)
        safe->removeListener(&probe);
    // Rows replaced by the click are deleted once it has returned.
    testkit::gui::PumpMessagesFor(10);
}

// Titles in the order of the rows, so one comparison covers both the content and the order of the
// steps.
std::vector<std::string> RowTitles(ContentWindow& content)
{
    std::vector<std::string> titles;
    for (TutoStepItem* row : content.GetRows())
        titles.push_back(row->GetTitleLabel().getText().toStdString());
    return titles;
}

// Puts the tutorial under test between two one-step neighbours, so that the lists and the menu
// have more than one entry. The files are written before Make, which builds the engine over them,
// and the content window comes last because it refers to the controller.
struct ViewsRig : EditorRig
{
    explicit ViewsRig(const std::string& tutorial, bool debug = false)
    {
        WriteTuto("first", Tuto(R"(<screen cond="next" title="F"/>)"));
        WriteTuto("second", tutorial);
        WriteTuto("third", Tuto(R"(<screen cond="next" title="T"/>)"));
        Make(debug);
        content = std::make_unique<ContentWindow>(*controller);
        content->setSize(900, 600);
    }
    // The base destructor deletes the controller, so the window that refers to it goes first.
    ~ViewsRig() { content.reset(); }

    TutoStepEditor& Editor() { return content->GetStepEditor(); }
    TutoEditorToolbar& Toolbar() { return content->GetToolbar(); }

    ScriptedModalRunner runner;
    std::unique_ptr<ContentWindow> content;
};

// Already has its root node, so it is passed to the rig without Tuto().
const char* const kSteps = R"(<rootnode><screen cond="next" title="One"/><screen cond="next" title="Two"/>)"
                           R"(<screen cond="next" title="Three"/></rootnode>)";
} // namespace

TEST(TutoEditorViews, TheStepListFollowsTheLoadedTutorial)
{
    // Ten characters longer than the 50 a row shows.
    const std::string long60(60, 'x');
    ViewsRig rig(Tuto(R"(<screen cond="next" title="One"/><screen cond="next" title=")" + long60 +
                      R"("/><screen cond="next" title="Line&#10;break"/>)"));
    ContentWindow& content = *rig.content;
    EXPECT_TRUE(content.GetRows().empty());
    for (juce::Component* hidden : std::initializer_list<juce::Component*> {
             &content.GetNewStepButton(), &content.GetMoveUpButton(), &content.GetMoveDownButton(), &rig.Editor()})
        EXPECT_FALSE(hidden->isVisible());

    rig.controller->LoadTutoFromName("second");
    EXPECT_EQ(RowTitles(content), (Names {"One", std::string(50, 'x'), "Linebreak"}));
    EXPECT_TRUE(content.GetRows()[0]->IsSelected());
    EXPECT_EQ(content.GetRows()[1]->GetNumberLabel().getText(), "Step 2: ");
    EXPECT_TRUE(content.GetNewStepButton().isVisible());
    EXPECT_TRUE(rig.Editor().isVisible());
    // 900 wide: the three buttons are 80 wide at 20, 100 and 180.
    EXPECT_EQ(content.GetNewStepButton().getBounds(), juce::Rectangle<int>(20, 570, 80, 30));
    EXPECT_EQ(content.GetMoveUpButton().getX(), 100);
    EXPECT_EQ(content.GetMoveDownButton().getX(), 180);
    EXPECT_EQ(rig.Editor().getBounds(), juce::Rectangle<int>(300, 0, 600, 600));
    // Rows are 35 high and stacked from the top, so the third one starts at 2 * 35 = 70.
    EXPECT_EQ(content.GetRows()[2]->getBounds(), juce::Rectangle<int>(20, 70, 240, 35));

    // A click on a row selects its step.
    Press(*content.GetRows()[2]);
    EXPECT_EQ(rig.controller->CurrentStepPosition(), 2u);
    EXPECT_TRUE(content.GetRows()[2]->IsSelected());
    // The last step is selected, so moving it down leaves the order and the selection as they are.
    Press(content.GetMoveDownButton());
    EXPECT_EQ(rig.controller->CurrentStepPosition(), 2u);
    Press(content.GetMoveUpButton());
    // The selection goes with the moved step, from row 2 to row 1.
    EXPECT_EQ(RowTitles(content), (Names {"One", "Linebreak", std::string(50, 'x')}));
    EXPECT_TRUE(content.GetRows()[1]->IsSelected());
    rig.controller->SelectStep(0);
    // The first step cannot go further up, and the order stays.
    Press(content.GetMoveUpButton());
    EXPECT_EQ(RowTitles(content)[0], "One");

    // New Step goes after the current one; two steps of one id are both drawn as current.
    Press(content.GetNewStepButton());
    EXPECT_EQ(RowTitles(content), (Names {"One", "No Title", "Linebreak", std::string(50, 'x')}));
    // Rows are marked by the step's id and not by its place in the list. Removing a step and
    // adding another gives an id that is already in use, so selecting it marks two rows.
    rig.controller->RemoveStep(0);
    rig.controller->AddStep();
    rig.controller->SelectStep(3);
    int current = 0;
    for (TutoStepItem* row : content.GetRows())
        current += row->IsSelected() ? 1 : 0;
    EXPECT_EQ(current, 2);
}

TEST(TutoEditorViews, ARowRemovedInsideItsOwnClickIsDeletedAfterwards)
{
    ViewsRig rig(kSteps);
    rig.controller->LoadTutoFromName("second");
    ContentWindow& content = *rig.content;
    // Becomes null when the row is deleted, which is how the test sees the deletion without
    // touching the old row.
    juce::Component::SafePointer<TutoStepItem> row(content.GetRows()[1]);
    // The button belongs to the row it removes. Deleting the row inside the click would destroy
    // the button while its own callback is still running, so the deletion has to wait; Press pumps
    // messages long enough for it.
    Press(row->GetRemoveButton());
    EXPECT_EQ(row, nullptr);
    EXPECT_EQ(RowTitles(content), (Names {"One", "Three"}));
    // The rows are fetched again for each press, because the list changes with every removal.
    Press(content.GetRows()[0]->GetRemoveButton());
    Press(content.GetRows()[0]->GetRemoveButton());
    EXPECT_TRUE(content.GetRows().empty());
    // With no step left the current step is null, so callers have to check for it.
    EXPECT_EQ(rig.controller->CurrentStep(), nullptr);
}

TEST(TutoEditorViews, TheStepEditorEditsTitleAndTexts)
{
    ViewsRig rig(Tuto(
        R"(<screen cond="next" title="Old" preset="/Bank/Lead"><body text="a" style="body"/>)"
        R"(<body text="b" style="tips"/><body text="c" style="header"/></screen><screen cond="next" title="Two"/>)"));
    // The catalogue refuses a screen whose preset is missing: the file is opened by its path.
    rig.controller->LoadTutoFromPath((rig.TutorialsFolder() / "second.xml").string());
    TutoStepEditor& editor = rig.Editor();
    // A reference into the step list: while it is in use the test changes the step's texts but
    // adds or removes no step.
    StepController& step = rig.controller->Steps()[0];
    EXPECT_EQ(editor.GetTitleLabel().getText(), "Step 1 title ");
    EXPECT_EQ(editor.GetPresetLabel().getText(), "Preload preset: /Bank/Lead");
    ASSERT_EQ(editor.GetSubstepRows().size(), 3u);
    EXPECT_EQ(editor.GetSubstepRows()[1]->GetTextEditor().getText(), "b");
    testkit::gui::PumpMessagesFor(20);
    EXPECT_EQ(editor.GetSubstepRows()[1]->GetStyleBox().getSelectedId(), kTutoStyleTips);

    struct Case
    {
        const char* typed;
        const char* shown;
        const char* stored;
    };
    // The rows run in order on the same step. An accented letter and a slash are refused: the
    // field shows the message while the step keeps "New title". An empty title is accepted and
    // stored as such.
    const Case cases[] = {
        {"New title", "New title", "New title"},
        {"caf\xc3\xa9", "Wrong character in step name !", "New title"},
        {"a/b", "Wrong character in step name !", "New title"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        editor.GetTitleEditor().setText(juce::String::fromUTF8(c.typed), true);
        // A refused text is replaced by the message later, so the test waits for it. An accepted
        // text matches at once, which is why a further pump is needed before the step is checked.
        testkit::gui::PumpUntil([&] { return editor.GetTitleEditor().getText() == juce::String::fromUTF8(c.shown); });
        testkit::gui::PumpMessagesFor(10);
        EXPECT_EQ(editor.GetTitleEditor().getText().toStdString(), c.shown) << c.typed;
        EXPECT_EQ(step.title, c.stored) << c.typed;
    }
    // The element has the new title too, although nothing was saved in between.
    EXPECT_STREQ(step.element->first_attribute("title")->value(), "");

    // A title with line breaks is shown, and stored, without them.
    step.title = "Two\nlines";
    // The notification puts the step's title into the field, and the text without the break comes
    // back into the step through messages, so the test waits for it.
    rig.controller->NotifyObservers();
    testkit::gui::PumpUntil([&] { return step.title == "Twolines"; });
    EXPECT_EQ(step.title, "Twolines");

    // Add Text appends an empty header; Remove on the second of three keeps the first and the third.
    Press(editor.GetAddTextButton());
    ASSERT_EQ(step.substeps.size(), 4u);
    EXPECT_EQ(step.substeps[3].style, kTutoStyleHeader);
    EXPECT_EQ(editor.GetSubstepRows().size(), 4u);
    // The row is deleted by its own button, so it is held by a safe pointer.
    juce::Component::SafePointer<SubstepComponent> second(editor.GetSubstepRows()[1]);
    Press(second->GetRemoveButton());
    EXPECT_EQ(second, nullptr);
    ASSERT_EQ(step.substeps.size(), 3u);
    EXPECT_EQ(step.substeps[0].text, "a");
    // The texts were a, b, c and the new one; without b, c moves from place 2 to place 1.
    EXPECT_EQ(step.substeps[1].text, "c");
    ASSERT_EQ(editor.GetSubstepRows().size(), 3u);
    // The remaining rows have to be renumbered along with the texts. A row that kept its old index
    // would write what is typed into the wrong substep.
    EXPECT_EQ(editor.GetSubstepRows()[1]->GetIndex(), 1);
    EXPECT_EQ(editor.GetSubstepRows()[1]->getName(), "Substep 1");
    // Typing goes into the row's substep.
    editor.GetSubstepRows()[2]->GetTextEditor().setText("typed", true);
    // Row 2 is the text added above, which was at index 3 before the removal; its change arrives
    // as a message.
    testkit::gui::PumpUntil([&] { return step.substeps[2].text == "typed"; });
    EXPECT_EQ(step.substeps[2].text, "typed");

    // Another step without preset shows no preset.
    rig.controller->SelectStep(1);
    // The first step's preset must not stay on show for a step that has none.
    EXPECT_EQ(editor.GetPresetLabel().getText(), "");
    EXPECT_EQ(editor.GetTitleLabel().getText(), "Step 2 title ");
}

TEST(TutoEditorViews, CheckSpellReplacesItsWarnings)
{
    ViewsRig rig(Tuto(R"(<screen cond="next" title="S"><body text="a knobb" style="body"/></screen>)"));
    rig.controller->LoadTutoFromName("second");
    TutoStepEditor& editor = rig.Editor();
    Press(editor.GetCheckSpellButton());
    // The checker accepts "a" and rejects "knobb", so there is one label for the two words.
    ASSERT_EQ(editor.GetWarningLabels().size(), 1u);
    // The label is the word, an arrow and the suggestions, each followed by a blank, hence the
    // blank at the end.
    EXPECT_EQ(editor.GetWarningLabels()[0]->getText(), "knobb -> KNOBB knobbs ");
    Press(editor.GetCheckSpellButton());
    // The second check finds the same word again; one label means that the earlier one was removed
    // and not added to.
    EXPECT_EQ(editor.GetWarningLabels().size(), 1u);
    rig.controller->Steps()[0].substeps.clear();
    // The texts were cleared directly in the model, so the views have to be told before the next
    // check.
    rig.controller->NotifyObservers();
    Press(editor.GetCheckSpellButton());
    EXPECT_TRUE(editor.GetWarningLabels().empty());
}

TEST(TutoEditorViews, PickModesFollowTheEditorsButtons)
{
    // The file names Switch, Other and Gone. Sorted by name that is Gone, Other, Switch, and as
    // Gone is not in the GUI, Other takes slot 0 and Switch slot 1.
    ViewsRig rig(Tuto(R"(<screen cond="next" title="S"><signal dest="Switch" slot="SwitchOn"/>)"
                      R"(<signal dest="Other" slot="SwitchOn"/><signal dest="Gone" slot="SwitchOn"/></screen>)"));
    rig.controller->LoadTutoFromName("second");
    TutoStepEditor& editor = rig.Editor();
    TutoEditorController& controller = *rig.controller;
    // Destinations in name order; the one missing from the GUI takes no slot.
    EXPECT_EQ(editor.GetSlotButton(0).getButtonText(), "Other");
    EXPECT_EQ(editor.GetSlotButton(1).getButtonText(), "Switch");
    EXPECT_EQ(editor.GetSlotButton(2).getButtonText(), "Select Component");
    // A filled slot shows its value box; a free one hides it, as there is no destination to give a
    // value to.
    EXPECT_TRUE(editor.GetValueBox(1).isVisible());
    EXPECT_FALSE(editor.GetValueBox(2).isVisible());

    struct Case
    {
        juce::Button* button;
        PickMode mode;
        int slot;
    };
    // The rows build on one another: the same button pressed twice switches its mode on and off
    // again. Leaving a signal pick keeps the slot number at 1, while going to the component pick
    // puts it back to 0.
    const Case cases[] = {
        {&editor.GetSlotButton(1), PickMode::SignalTarget, 1},
        {&editor.GetSlotButton(1), PickMode::None, 1},
        {&editor.GetSlotButton(1), PickMode::SignalTarget, 1},
        {&editor.GetSlotButton(3), PickMode::SignalTarget, 3},
        {&editor.GetComponentSelectionButton(), PickMode::Components, 0},
        {&editor.GetComponentSelectionButton(), PickMode::None, 0},
        {&editor.GetZonesButton(), PickMode::Zones, 0},
        {&editor.GetZonesButton(), PickMode::None, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        Press(*cases[i].button);
        EXPECT_EQ(controller.mPickMode, cases[i].mode) << i;
        EXPECT_EQ(controller.mSelectedSignalSlot, cases[i].slot) << i;
        if (i == 3)
        {
            // Moving to another slot switches the first one's button off.
            EXPECT_FALSE(editor.GetSlotButton(1).getToggleState());
            EXPECT_TRUE(editor.GetSlotButton(3).getToggleState());
        }
        // Entering the zone mode shows the overlay and turns the button into the one that saves;
        // the next press, checked after the loop, undoes both.
        if (i == 6)
        {
            EXPECT_EQ(editor.GetZonesButton().getButtonText(), "Save Zones");
            EXPECT_TRUE(rig.zones->isVisible());
        }
    }
    EXPECT_EQ(editor.GetZonesButton().getButtonText(), "Zones Selection");
    EXPECT_FALSE(rig.zones->isVisible());

    // SwitchOff in slot 0's box gives its destination the value 2 in the step and in the slot.
    editor.GetValueBox(0).setSelectedId(kSignalSwitchOff, juce::sendNotificationSync);
    // The value is held in the step's signals and in the slot, so both are checked, and Switch in
    // the other slot must keep its own.
    EXPECT_EQ(controller.Steps()[0].signals.at("Other"), kSignalSwitchOff);
    EXPECT_EQ(controller.GetSignalSlot(0)->value, kSignalSwitchOff);
    EXPECT_EQ(controller.Steps()[0].signals.at("Switch"), kSignalSwitchOn);
}

TEST(TutoEditorViews, TheToolbarMenuLoadsCreatesAndDeletes)
{
    ViewsRig rig(kSteps);
    TutoEditorToolbar& toolbar = rig.Toolbar();
    // The runner records the menu instead of showing it, and AnswerMenu later plays the user's
    // choice.
    Press(toolbar.GetMenuButton());
    ASSERT_EQ(rig.runner.mMenus.size(), 1u);
    std::vector<std::pair<int, std::string>> items;
    for (const auto& item : ScriptedModalRunner::ItemsOf(rig.runner.mMenus[0].mMenu))
        items.emplace_back(item.mId, item.mText);
    // The commands use the ids 1 to 7, so the tutorials start at 8 in the order of the list: 9 is
    // "second". Load has 0, which JUCE also uses for a menu closed without a choice, so it is no
    // command of its own.
    EXPECT_EQ(items, (std::vector<std::pair<int, std::string>> {{1, "New"},
                                                                {2, "Duplicate"},
                                                                {0, "Load"},
                                                                {8, "first"},
                                                                {9, "second"},
                                                                {10, "third"},
                                                                {7, "Parse Google Docs"},
                                                                {3, "Delete"},
                                                                {4, "Export"},
                                                                {5, "Export All"},
                                                                {6, "Run Tuto"}}));
    rig.runner.AnswerMenu(9);
    EXPECT_EQ(toolbar.GetNameLabel().getText(), "second");
    EXPECT_TRUE(toolbar.GetSaveButton().isVisible());
    EXPECT_EQ(rig.content->GetRows().size(), 3u);

    testkit::LogCapture log("TutoEditor debug\n");
    Press(toolbar.GetMenuButton());
    // Three tutorials take 8 to 10, so 11 is the first id past the end; it is logged and nothing
    // is loaded.
    rig.runner.AnswerMenu(11);
    EXPECT_TRUE(log.Contains("[ButtonClicked] id 11 not found"));

    // Duplicate, then a refused name, then an existing one, then a new one.
    Press(toolbar.GetMenuButton());
    rig.runner.AnswerMenu(TutoEditorToolbar::kMenuDuplicate);
    // New and Duplicate share the same name entry, and this flag decides what saving the name
    // does.
    EXPECT_TRUE(toolbar.IsDuplicating());
    EXPECT_TRUE(toolbar.GetTitleEditor().isVisible());
    EXPECT_FALSE(rig.Editor().isVisible());
    // A slash, a letter outside ASCII, a leading dot and an empty name are refused, and the entry
    // stays open for another try.
    for (const char* refused : {"a/b", "caf\xc3\xa9", ".x", ""})
    {
        // No change message is sent, since the name is read when Save is pressed.
        toolbar.GetTitleEditor().setText(juce::String::fromUTF8(refused), false);
        Press(toolbar.GetSaveTitleButton());
        EXPECT_EQ(toolbar.GetTitleEditor().getText(), "Wrong character in tutorial name !") << refused;
        // The two refusals look different: a name with wrong characters is overwritten by the
        // message, a name already taken brings up this label.
        EXPECT_FALSE(toolbar.GetNameExistsLabel().isVisible()) << refused;
        EXPECT_TRUE(toolbar.GetTitleEditor().isVisible()) << refused;
    }
    toolbar.GetTitleEditor().setText("first", false);
    Press(toolbar.GetSaveTitleButton());
    EXPECT_TRUE(toolbar.GetNameExistsLabel().isVisible());
    EXPECT_TRUE(toolbar.GetTitleEditor().isVisible());
    toolbar.GetTitleEditor().setText("second copy", false);
    Press(toolbar.GetSaveTitleButton());
    // The copy has the same bytes as its source, and the toolbar goes on with the copy as the
    // current tutorial.
    EXPECT_EQ(testkit::ReadFile(rig.TutorialsFolder() / "second copy.xml"),
              testkit::ReadFile(rig.TutorialsFolder() / "second.xml"));
    EXPECT_EQ(toolbar.GetNameLabel().getText(), "second copy");
    EXPECT_FALSE(toolbar.IsDuplicating());
    EXPECT_FALSE(toolbar.GetNameExistsLabel().isVisible());
    EXPECT_TRUE(rig.Editor().isVisible());

    // Cancel, then New, then Save makes the template.
    Press(toolbar.GetMenuButton());
    rig.runner.AnswerMenu(TutoEditorToolbar::kMenuDuplicate);
    // Cancelling has to clear the duplicate flag as well. If it stayed set, the New that follows
    // would copy the current tutorial instead of writing the template with "Empty Title".
    Press(toolbar.GetCancelButton());
    Press(toolbar.GetMenuButton());
    rig.runner.AnswerMenu(TutoEditorToolbar::kMenuNew);
    EXPECT_FALSE(toolbar.IsDuplicating());
    toolbar.GetTitleEditor().setText("blank", false);
    Press(toolbar.GetSaveTitleButton());
    EXPECT_NE(testkit::ReadFile(rig.TutorialsFolder() / "blank.xml").find("Empty Title"), std::string::npos);

    // Delete asks first; No keeps the file, Yes removes it.
    Press(toolbar.GetMenuButton());
    // Choosing Delete only brings up the question; the file stays until Yes is pressed.
    rig.runner.AnswerMenu(TutoEditorToolbar::kMenuDelete);
    EXPECT_TRUE(toolbar.GetDeleteLabel().isVisible());
    Press(toolbar.GetNoButton());
    EXPECT_TRUE(fs::exists(rig.TutorialsFolder() / "blank.xml"));
    Press(toolbar.GetMenuButton());
    rig.runner.AnswerMenu(TutoEditorToolbar::kMenuDelete);
    Press(toolbar.GetYesButton());
    EXPECT_FALSE(fs::exists(rig.TutorialsFolder() / "blank.xml"));
    // The deleted tutorial was the current one, so its name and rows go too, and the menu is there
    // again for the next choice.
    EXPECT_EQ(toolbar.GetNameLabel().getText(), "");
    EXPECT_TRUE(rig.content->GetRows().empty());
    EXPECT_TRUE(toolbar.GetMenuButton().isVisible());
}

TEST(TutoEditorViews, ExportAndRunGoThroughTheChooserAndTheEngine)
{
    ViewsRig rig(kSteps);
    TutoEditorToolbar& toolbar = rig.Toolbar();
    rig.controller->LoadTutoFromName("second");
    Press(toolbar.GetMenuButton());
    rig.runner.AnswerMenu(TutoEditorToolbar::kMenuExport);
    ASSERT_EQ(rig.runner.mFileRequests.size(), 1u);
    EXPECT_EQ(rig.runner.mFileRequests[0].mRequest.mTitle, "Export current tutorial into: ");
    // The export goes into a folder, so the chooser has to allow directories to be selected.
    EXPECT_NE(rig.runner.mFileRequests[0].mRequest.mFlags & juce::FileBrowserComponent::canSelectDirectories, 0);
    testkit::TempDir out;
    rig.runner.AnswerFiles({juce::File(out.Path().string())});
    EXPECT_TRUE(fs::exists(out.Path() / "second.xml"));
    Press(toolbar.GetMenuButton());
    rig.runner.AnswerMenu(TutoEditorToolbar::kMenuExportAll);
    EXPECT_EQ(rig.runner.mFileRequests[1].mRequest.mTitle, "Export all tutorials into: ");
    // An empty answer is a chooser closed without a choice, so nothing may be written.
    rig.runner.AnswerFiles({});
    // Still one entry, the second.xml from the first export.
    EXPECT_EQ(std::distance(fs::directory_iterator(out.Path()), fs::directory_iterator()), 1);

    Press(toolbar.GetMenuButton());
    rig.runner.AnswerMenu(TutoEditorToolbar::kMenuRun);
    // The engine knows tutorials by index, so the expected one is looked up by name.
    EXPECT_EQ(rig.engine->GetRunningIndex(), rig.engine->GetTutoIdFromName("second"));
}

TEST(TutoEditorViews, TheParseDialogRunsTheParserOrSaysWhyNot)
{
    ViewsRig rig(kSteps);
    TutoEditorToolbar& toolbar = rig.Toolbar();
    testkit::TempDir data;
    // The first folder is where the parser is looked for, under Velmora/parse_tuto; the second is
    // the GUI's resource folder that holds the tutorials.
    toolbar.SetParserPaths(TutoParserPaths::In(data.Path().string(), rig.gui.mFolder.Path().string()));
    Press(toolbar.GetMenuButton());
    rig.runner.AnswerMenu(TutoEditorToolbar::kMenuParse);
    // The dialog stays open after a failed attempt, and the second attempt below uses the same
    // one.
    VelmoraDialog* dialog = toolbar.GetParseDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mWindowTitle, "Parse Tutorials from Google Docs");
    EXPECT_EQ(dialog->getName(), "TEST");
    ASSERT_NE(dialog->GetEditor(0), nullptr);

    // No parser folder: the message, and no backup.
    dialog->GetEditor(0)->setText("abc", false);
    Press(*dialog->GetButton(0));
    EXPECT_TRUE(dialog->GetDescriptionLabel().getText().startsWith("The parser hasn't been found in : "));
    // The parser is looked for before the old files are moved, so a failed attempt leaves the
    // tutorials in place.
    EXPECT_TRUE(fs::exists(rig.TutorialsFolder() / "second.xml"));

    // A stand-in parser that writes one tutorial: the old files are backed up and the new one is listed.
    const fs::path folder = data.Path() / "Velmora" / "parse_tuto";
    fs::create_directories(folder);
    ::chmod(data.Path().c_str(), 0700);
    ::chmod((data.Path() / "Velmora").c_str(), 0700);
    ::chmod(folder.c_str(), 0700);
    const fs::path program = folder / "parse_tuto";
    // The script takes its second argument as the name and its fourth as the folder to write to,
    // so "parsed" typed into the dialog becomes parsed.xml there.
    std::ofstream(program)
        << "#!/bin/sh\nprintf '<rootnode><screen cond=\"next\" title=\"P\"/></rootnode>' > \"$4/$2.xml\"\n";
    ::chmod(program.c_str(), 0700);
    std::ofstream(folder / "token.json") << "{}";
    ::chmod((folder / "token.json").c_str(), 0600);
    dialog->GetEditor(0)->setText("parsed", false);
    Press(*dialog->GetButton(0));
    // The parser runs on after the click has returned, so messages are pumped until it has ended,
    // for 10 seconds at most.
    testkit::gui::PumpUntil([&] { return !toolbar.IsParsing(); }, 10000);
    testkit::gui::PumpMessagesFor(10);
    EXPECT_TRUE(fs::exists(rig.TutorialsFolder() / "parsed.xml"));
    EXPECT_FALSE(fs::exists(rig.TutorialsFolder() / "second.xml"));
    // -1 would mean that the engine does not know the name; the engine must have read the folder
    // again after the parser ended.
    EXPECT_NE(rig.engine->GetTutoIdFromName("parsed"), -1);
}

TEST(TutoEditorViews, MigrationRewritesTheZonesOfEveryTutorialOnce)
{
    const std::string text =
        "<rootnode>\n<screen cond=\"next\" title=\"A\">\n<zone x=\"10\" y=\"100\" w=\"5\" h=\"5\"/>\n"
        "</screen>\n<screen cond=\"next\" title=\"B\">\n<zone x=\"10\" y=\"5\" w=\"5\" h=\"5\"/>\n"
        "<zone x=\"1\" y=\"1\" w=\"1\" h=\"1\" parent=\"Knob\"/>\n</screen>\n</rootnode>\n";
    // The rig is made with debug set, and the migration button is expected to be visible in it.
    ViewsRig rig(text, true);
    TutoEditorToolbar& toolbar = rig.Toolbar();
    ASSERT_TRUE(toolbar.GetMigrationButton().isVisible());
    Press(toolbar.GetMigrationButton());
    const std::string migrated = testkit::ReadFile(rig.TutorialsFolder() / "second.xml");
    // The zone at y 100 goes to the main viewport with an offset of 20, the one at y 5 to the
    // toolbar container with an offset of 5; x, y, w and h keep their values. The zone that
    // already has a parent stays exactly as written, which is also what keeps migrated zones from
    // being changed again.
    EXPECT_EQ(migrated,
              "<rootnode>\n<screen cond=\"next\" title=\"A\">\n"
              "<zone x=\"10\" y=\"100\" w=\"5\" h=\"5\" id=\"\" parent=\"Main Viewport\" offset-y=\"20\" />\n"
              "</screen>\n<screen cond=\"next\" title=\"B\">\n"
              "<zone x=\"10\" y=\"5\" w=\"5\" h=\"5\" id=\"\" parent=\"Toolbar_Container\" offset-y=\"5\" />\n"
              "<zone x=\"1\" y=\"1\" w=\"1\" h=\"1\" parent=\"Knob\"/>\n</screen>\n</rootnode>\n");
    // The button goes after the run, so the migration cannot be started from it a second time.
    EXPECT_FALSE(toolbar.GetMigrationButton().isVisible());
    EXPECT_FALSE(rig.engine->HasCurrentTutorial() && rig.engine->GetCurrentScreen() != nullptr);
}

TEST(TutoEditorViews, TheButtonLookRoundsOnlyFreeSides)
{
    TELookAndFeel look;
    juce::TextButton button("b");
    button.setSize(40, 20);
    // Starts out transparent, so the alpha of a pixel tells whether the button was drawn there.
    juce::Image image(juce::Image::ARGB, 40, 20, true);
    {
        // The graphics context ends with this block, so drawing is finished before the pixels are
        // read.
        juce::Graphics g(image);
        // The last two arguments are highlighted and down: this image is the pressed button, the
        // next one the hovered button, and the pressed one has to be darker.
        look.drawButtonBackground(g, button, juce::Colour(0xFFC0C0C0), false, true);
    }
    juce::Image hover(juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g(hover);
        look.drawButtonBackground(g, button, juce::Colour(0xFFC0C0C0), true, false);
    }
    EXPECT_LT(image.getPixelAt(20, 10).getBrightness(), hover.getPixelAt(20, 10).getBrightness());
    // Connected on its left: a square top-left corner, a rounded (empty) top-right one.
    button.setConnectedEdges(juce::Button::ConnectedOnLeft);
    juce::Image connected(juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g(connected);
        look.drawButtonBackground(g, button, juce::Colour(0xFFC0C0C0), false, false);
    }
    // The corner pixels are blended at their edges, so the limits of 200 and 100 leave room
    // instead of asking for fully opaque or fully empty.
    EXPECT_GT(connected.getPixelAt(1, 1).getAlpha(), 200);
    EXPECT_LT(connected.getPixelAt(38, 1).getAlpha(), 100);
    // One pixel wide: nothing to fill.
    button.setConnectedEdges(0);
    button.setSize(1, 20);
    // Wider than the button, so anything drawn past its single column would show at x = 2.
    juce::Image thin(juce::Image::ARGB, 4, 20, true);
    {
        juce::Graphics g(thin);
        look.drawButtonBackground(g, button, juce::Colour(0xFFC0C0C0), false, false);
    }
    EXPECT_EQ(thin.getPixelAt(2, 10).getAlpha(), 0);
}

TEST(TutoEditorViews, TheOpenerShowsOneWindowAndClosesIt)
{
    EditorRig rig;
    rig.WriteTuto("t", Tuto(R"(<screen cond="next" title="A"/>)"));
    rig.Make();
    TutoEditorOpener opener;
    // Without a main display there is nothing to size the window by, so Open refuses and the same
    // opener can be tried again.
    opener.mMainDisplay = [] { return std::optional<juce::Rectangle<int>>(); };
    EXPECT_FALSE(opener.Open(&rig.presets, &rig.gui.mBuilder));
    opener.mMainDisplay = [] { return std::optional<juce::Rectangle<int>>(juce::Rectangle<int>(0, 0, 1600, 1000)); };
    ASSERT_TRUE(opener.Open(&rig.presets, &rig.gui.mBuilder));
    TutoEditorWindow* window = opener.GetWindow();
    EXPECT_EQ(window->getName(), "Tutorial Editor");
    EXPECT_EQ(window->getWidth(), 1200);
    EXPECT_EQ(window->getHeight(), 800);
    // A second Open returns false and leaves the existing window, and the work in it, alone.
    EXPECT_FALSE(opener.Open(&rig.presets, &rig.gui.mBuilder));
    EXPECT_EQ(opener.GetWindow(), window);

    // The GUI's clicks reach the editor: a picked knob joins the step.
    TutoEditorController& controller = window->GetController();
    // This GUI declares no engine: the file is opened by its path.
    controller.LoadTutoFromPath((rig.TutorialsFolder() / "t.xml").string());
    ASSERT_EQ(controller.Steps().size(), 1u);
    controller.mPickMode = PickMode::Components;
    auto* knob = rig.Find("Knob");
    // The controller has to be listening to the knob for a real click to reach it; the click
    // itself is then played by calling the handler.
    EXPECT_TRUE(controller.IsWatching(knob));
    controller.onSmartComponentClicked(knob, juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {},
                                                              0.0f, 0.0f, 0.0f, 0.0f, 0.0f, knob, knob, juce::Time(),
                                                              {}, juce::Time(), 1, false));
    EXPECT_EQ(controller.Steps()[0].components, (Names {"Knob"}));

    // Parts of the GUI going away while the editor is open, then the close button.
    std::unique_ptr<DeclarativeUI::SmartComponent> gone = rig.gui.mRoot.TakeNamedChild("Knob", true);
    // TakeNamedChild hands over the ownership, so the knob is still alive here. Its name leaves
    // the registry first and the component is deleted after that, so no lookup can return a dead
    // pointer.
    ASSERT_NE(gone, nullptr);
    rig.Context().mComponents.erase("Knob");
    gone.reset();
    // Closing takes the highlights off the GUI's components while the picked knob is already gone;
    // Switch must be left without one.
    window->closeButtonPressed();
    EXPECT_EQ(opener.GetWindow(), nullptr);
    EXPECT_FALSE(rig.Find("Switch")->mEditorHighlight);
}

// The GUI rebuilds the parts the open editor points into: the page with the picked knob and the signal target,
// the main viewport and the zone overlay go, and new ones of the same names come. The editor goes on over what
// is left and closes without touching the old parts or taking the new ones as its own.
TEST(TutoEditorViews, AnEditorClosedAfterTheGuiRebuiltItsPartsTouchesNeitherTheOldNorTheNew)
{
    EditorRig rig;
    const fs::path file = rig.WriteTuto("t", Tuto(R"(<screen cond="next" title="A"/>)"));
    rig.Make();
    TutoEditorOpener opener;
    opener.mMainDisplay = [] { return std::optional<juce::Rectangle<int>>(juce::Rectangle<int>(0, 0, 1600, 1000)); };
    ASSERT_TRUE(opener.Open(&rig.presets, &rig.gui.mBuilder));
    TutoEditorWindow* window = opener.GetWindow();
    TutoEditorController& controller = window->GetController();
    controller.LoadTutoFromPath(file.string());
    ASSERT_EQ(controller.Steps().size(), 1u);
    // Builds a click whose event and original component are both the one given, as for a direct
    // hit.
    const auto click = [](SmartComponent& component) {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                &component, &component, juce::Time(), {}, juce::Time(), 1, false);
    };
    // From here to the rebuild the controller is made to refer to parts that are about to go: the
    // picked knob, Switch as the target of slot 1, and the overlay with a zone in it.
    controller.mPickMode = PickMode::Components;
    controller.onSmartComponentClicked(rig.Find("Knob"), click(*rig.Find("Knob")));
    controller.mPickMode = PickMode::SignalTarget;
    // No slot button is pressed in this test, so the slot that receives the target is set by hand.
    controller.mSelectedSignalSlot = 1;
    controller.onSmartComponentClicked(rig.Find("Switch"), click(*rig.Find("Switch")));
    ASSERT_NE(controller.GetSignalSlot(1), nullptr);
    controller.mPickMode = PickMode::Zones;
    controller.ApplyPickMode();
    rig.zones->SetZones({TutoZone {}});

    // The rebuild: the old parts leave the registry and are deleted, new ones take their names.
    auto& components = rig.Context().mComponents;
    // The parts inside the viewport have entries of their own, so their names are erased along
    // with it, before the components are deleted.
    for (const char* name : {"Main Viewport", "Page", "Knob", "Switch", "Other", "Zones"})
        components.erase(name);
    rig.gui.mRoot.TakeNamedChild("Main Viewport", true).reset();
    rig.gui.mRoot.TakeNamedChild("Zones", true).reset();
    // The rig's own pointer to the overlay would dangle from here on.
    rig.zones = nullptr;
    // Plain components on the stack with the old names: a lookup by name finds them, but they are
    // not the objects the editor was attached to. Switch and the overlay get no successor.
    SmartComponent viewport {"Main Viewport"};
    SmartComponent knob {"Knob"};
    viewport.addAndMakeVisible(knob);
    rig.gui.mRoot.addAndMakeVisible(viewport);
    components["Main Viewport"] = &viewport;
    components["Knob"] = &knob;

    // Deleted components count as no pick, no slot and no overlay; a lookup by name here would
    // wrongly return the new knob.
    EXPECT_TRUE(controller.GetPickedComponents().empty());
    EXPECT_EQ(controller.GetSignalSlot(1), nullptr);
    EXPECT_EQ(controller.GetZoneOverlay(), nullptr);
    // These calls go over the zones, the picks and the signal targets in turn, and they have to
    // manage with the components behind them gone.
    controller.AttachZonesToParents();
    controller.mPickMode = PickMode::Components;
    controller.ApplyPickMode();
    controller.SetHighlight(TutoEditorController::HighlightGroup::Signals, true);
    // The tutorial is still in the model, so it can be saved without the old GUI parts.
    EXPECT_TRUE(controller.SaveTuto());
    EXPECT_FALSE(controller.IsWatching(&knob)) << "the new parts were never attached";
    window->closeButtonPressed();
    EXPECT_EQ(opener.GetWindow(), nullptr);
    // The step still names "Knob", so clearing highlights by name would have reached the new one.
    EXPECT_FALSE(knob.mEditorHighlight);
    // The new parts are destroyed at the end of this test, before the rig, so their entries leave
    // its registry first.
    components.erase("Main Viewport");
    components.erase("Knob");
}
