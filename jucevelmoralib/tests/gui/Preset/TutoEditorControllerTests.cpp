// The tutorial editor's controller over a built GUI and real tutorial files: loading (faulty screens, files
// the catalogue does not list, unknown names), creating, duplicating, saving, deleting, backing up and
// exporting tutorials, step presets, adding, selecting and removing steps, picking components and signal
// targets, zone parents and the zone rewrite of the migration, and spell warnings.
#include "TutoEditorRig.h"

#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"

#include "basictools/xml_tools.h"
#include "testkit/LogCapture.h"

#include <Poco/Zip/ZipArchive.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace tutoeditortest;
using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::TutoEditor;
using Names = std::vector<std::string>;

namespace
{
// The middle screen has a zone whose x is no integer, so loading drops that screen while the ones
// before and after it survive. The first brings a component and a zone to show once it is current,
// and the third has only a listener.
const char* const kThreeScreens =
    R"(<screen cond="next" title="One" components="Knob"><zone x="1" y="2" w="3" h="4"/></screen>
<screen cond="next" title="Two"><zone x="nan" y="2" w="3" h="4"/></screen>
<screen cond="next" title="Three" listeners="Switch"/>)";

// Ids come in the order of the steps, unsorted and with duplicates kept, so a comparison checks
// order and numbering together.
std::vector<int> Ids(TutoEditorController& controller)
{
    std::vector<int> ids;
    for (const StepController& step : controller.Steps())
        ids.push_back(step.id);
    return ids;
}

// Reads the titles held in memory; a test that wants to know what reached the disk has to load the
// file again or read its text.
Names Titles(TutoEditorController& controller)
{
    Names titles;
    for (const StepController& step : controller.Steps())
        titles.push_back(step.title);
    return titles;
}

// Directory iteration has no fixed order, so the names are sorted before they are compared, and
// expected lists must be in that order too. Subfolders are listed by name but not entered, and a
// folder that does not exist makes the iterator throw.
Names FileNames(const fs::path& folder)
{
    Names names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Builds a single click without drag or modifier keys, so the controller's click handler can be
// called directly instead of sending input through the window. The component is both the event's
// target and its originator.
juce::MouseEvent Click(juce::Component& component)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, juce::Time(), {}, juce::Time(), 1, false);
}
} // namespace

// One faulty screen must cost only itself: the tutorial still counts as loaded, the fault is
// logged once, and the first step becomes current with its zones and components in place.
TEST(TutoEditorController, LoadingKeepsTheStepsThatReadAndTheirFilePositions)
{
    testkit::LogCapture log("gui debug\n");
    EditorRig rig;
    const fs::path path = rig.WriteTuto("1_Tour", Tuto(kThreeScreens));
    TutoEditorController& controller = rig.Make();
    controller.LoadTutoFromPath(path.string());
    EXPECT_TRUE(controller.IsLoaded());
    // A step's id is its screen's position in the file, not its index in Steps(). With screen 1
    // dropped, the second step sits at index 1 but keeps id 2, which still points at the right
    // element in the file.
    EXPECT_EQ(Ids(controller), (std::vector<int> {0, 2}));
    EXPECT_EQ(log.Containing("[LoadTutoFromPath] Failed to load tutorial" + path.string() + " : invalid stoi argument")
                  .size(),
              1u);
    // An assertion that stops the test, because the next line indexes the first zone.
    ASSERT_EQ(rig.zones->GetZones().size(), 1u);
    EXPECT_EQ(rig.zones->GetZones()[0].bounds, juce::Rectangle<int>(1, 2, 3, 4));
    // The step stores component names; loading has already resolved "Knob" to the live component
    // of the GUI.
    EXPECT_EQ(controller.GetPickedComponents(), (std::vector<DeclarativeUI::SmartComponent*> {rig.Find("Knob")}));
}

TEST(TutoEditorController, NamesAndPathsOutsideTheCatalogueAreHandled)
{
    testkit::LogCapture log("gui debug\n");
    struct Case
    {
        const char* name;
        int tutorials;
        bool loads;
        const char* loadedStem;
    };
    // With 300 tutorials an unknown name gives index -1, whose low byte is 255: the first one still loads.
    const Case cases[] = {
        {"Missing", 0, false, ""},
        {"Missing", 2, true, "t000"},
        {"Missing", 300, true, "t000"},
        {"t001", 2, true, "t001"},
    };
    // Each case gets its own rig, since the tutorials written for one would otherwise be in the
    // catalogue of the next.
    for (const Case& c : cases)
    {
        EditorRig rig;
        for (int i = 0; i < c.tutorials; ++i)
        {
            char name[16];
            // The zero padding makes name order equal number order, so t000 is the first tutorial
            // even when there are 300.
            std::snprintf(name, sizeof name, "t%03d", i);
            rig.WriteTuto(name, Tuto(R"(<screen cond="next" title="x"/>)"));
        }
        TutoEditorController& controller = rig.Make();
        controller.LoadTutoFromName(c.name);
        EXPECT_EQ(controller.IsLoaded(), c.loads) << c.tutorials;
        EXPECT_EQ(fs::path(controller.GetTutorialPath()).stem().string(), c.loadedStem) << c.tutorials;
    }

    EditorRig rig;
    rig.WriteTuto("a", Tuto(R"(<screen cond="next" title="x"/>)"));
    TutoEditorController& controller = rig.Make();
    // Written outside the tutorials folder, so the path can be loaded but has no entry in the
    // catalogue.
    const fs::path outside = rig.presetsRoot.Write("elsewhere.xml", Tuto(R"(<screen cond="next" title="y"/>)"));
    controller.LoadTutoFromPath(outside.string());
    // Being unlisted is no failure: the steps load as usual and only the index carries the special
    // value.
    EXPECT_EQ(controller.GetTutorialIndex(), kTutoNotListed);
    EXPECT_EQ(Titles(controller), (Names {"y"}));

    // A broken file leaves nothing loaded and is never written over by a save.
    const fs::path broken = rig.WriteTuto("broken", "<rootnode><screen");
    // The previous load succeeded, so this also shows that a failed one clears the old steps and
    // zones instead of leaving them on screen under a new path.
    controller.LoadTutoFromPath(broken.string());
    EXPECT_FALSE(controller.IsLoaded());
    EXPECT_TRUE(controller.Steps().empty());
    EXPECT_TRUE(rig.zones->GetZones().empty());
    EXPECT_FALSE(controller.SaveTuto());
    EXPECT_EQ(testkit::ReadFile(broken), "<rootnode><screen");

    // A path where nothing exists changes only the remembered path.
    controller.LoadTutoFromPath(outside.string());
    // The file outside was loaded again just before, because the broken one had left nothing
    // loaded. The steps now stay, but the remembered path names no file, so the save below is
    // refused instead of creating none.xml.
    controller.LoadTutoFromPath((rig.presetsRoot.Path() / "none.xml").string());
    EXPECT_TRUE(controller.IsLoaded());
    EXPECT_FALSE(controller.SaveTuto());
}

TEST(TutoEditorController, CreatingDuplicatingSavingAndDeletingTutorials)
{
    EditorRig rig;
    rig.WriteTuto("a", Tuto(R"(<screen cond="next" title="A"/>)"));
    TutoEditorController& controller = rig.Make();

    // Every allowed character, 74 of them, makes a name; separators, a leading dot and the empty name do not.
    const std::string all = kAllowedNameCharacters;
    // Pins the size of the set, so adding or removing an allowed character has to be a deliberate
    // change here as well.
    ASSERT_EQ(all.size(), 74u);
    EXPECT_TRUE(controller.CreateTuto(all, false));
    // The template is compared byte for byte, with its tabs, its line breaks and no newline at the
    // end.
    EXPECT_EQ(testkit::ReadFile(rig.TutorialsFolder() / (all + ".xml")),
              "<rootnode>\n\t<screen cond=\"next\" title=\"Empty Title\">\n\t</screen>\n</rootnode>");
    EXPECT_EQ(controller.GetTutorialPath(), (rig.TutorialsFolder() / (all + ".xml")).string());
    EXPECT_EQ(Titles(controller), (Names {"Empty Title"}));
    // The last name ends in a two-byte UTF-8 letter, whose bytes are not in the allowed set.
    for (const char* refused : {"a/b", "..", ".hidden", "", "caf\xc3\xa9"})
        EXPECT_FALSE(controller.CreateTuto(refused, false)) << refused;
    // A refused "a/b" must not be cut down to its last part and created as b.
    EXPECT_FALSE(fs::exists(rig.TutorialsFolder() / "b.xml"));
    // The name is valid, but a.xml already exists and must not be overwritten.
    EXPECT_FALSE(controller.CreateTuto("a", false));

    // Duplicate copies the loaded file after saving it; the engine lists the new one.
    controller.LoadTutoFromName("a");
    // Both edits are made only in memory. The save that comes before the copy writes the component
    // list but not the title, so after duplicating the title is "A" again while "Knob" is still
    // there.
    controller.Steps()[0].title = "Edited";
    controller.Steps()[0].components = {"Knob"};
    EXPECT_TRUE(controller.CreateTuto("a copy", true));
    EXPECT_NE(rig.engine->GetTutoIdFromName("a copy"), -1);
    EXPECT_EQ(Titles(controller), (Names {"A"}));
    EXPECT_EQ(controller.Steps()[0].components, (Names {"Knob"}));
    const std::string copied = testkit::ReadFile(rig.TutorialsFolder() / "a copy.xml");
    // The two files can only be equal if the source was saved first: the edited components have to
    // be in both.
    EXPECT_EQ(copied, testkit::ReadFile(rig.TutorialsFolder() / "a.xml"));

    // Saving leaves no temporary file beside the tutorial.
    EXPECT_TRUE(controller.SaveTuto());
    for (const std::string& name : FileNames(rig.TutorialsFolder()))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;

    // Duplicating made the copy the loaded tutorial, so this deletes "a copy.xml" and leaves a.xml
    // alone. Afterwards the path is empty and there is nothing to save.
    controller.DeleteTuto();
    EXPECT_FALSE(fs::exists(rig.TutorialsFolder() / "a copy.xml"));
    EXPECT_FALSE(controller.IsLoaded());
    EXPECT_TRUE(controller.GetTutorialPath().empty());
    EXPECT_FALSE(controller.SaveTuto());
    // The catalogue keeps it until it is read again.
    EXPECT_NE(rig.engine->GetTutoIdFromName("a copy"), -1);

    // Duplicate with nothing loaded writes the template.
    EXPECT_TRUE(controller.CreateTuto("fresh", true));
    // Asking for a duplicate is no error when there is no source; the result is the same as
    // creating a new tutorial.
    EXPECT_EQ(Titles(controller), (Names {"Empty Title"}));
}

// A backup empties the tutorials folder of its files, so it must not happen when there is no
// tutorial to keep.
TEST(TutoEditorController, BackupMovesTheFolderOnlyWhenItHoldsATutorial)
{
    struct Case
    {
        const char* name;
        Names files;
        bool moved;
    };
    // The extension is compared with its case, so UPPER.XML does not count as a tutorial. In the
    // second case one .xml file is enough to move everything, notes.txt included. Its names are in
    // sorted order because they are compared with the result of FileNames.
    const Case cases[] = {
        {"other extensions only", {"notes.txt", "UPPER.XML"}, false},
        {"one tutorial", {"a.xml", "notes.txt"}, true},
    };
    for (const Case& c : cases)
    {
        EditorRig rig;
        TutoEditorController& controller = rig.Make();
        for (const std::string& file : c.files)
            rig.gui.mFolder.Write("gui_xml/tutorials/" + file, "x");
        // Only files move, so this subfolder stays behind in either case. It is also the extra one
        // in the count below: two files and "sub" make three entries when nothing was moved.
        fs::create_directories(rig.TutorialsFolder() / "sub");
        controller.BackupTutorials();
        // The stamp is part of the folder name, so the path matches only if the controller sees
        // the time 1700000000.
        const fs::path backup = rig.gui.mFolder.Path() / "gui_xml" /
                                ("tutorials_backup_" + FormatBackupTimestamp(1700000000));
        EXPECT_EQ(fs::exists(backup), c.moved) << c.name;
        if (c.moved)
        {
            EXPECT_EQ(FileNames(backup), c.files) << c.name;
            EXPECT_EQ(FileNames(rig.TutorialsFolder()), (Names {"sub"})) << c.name;
        }
        else
            EXPECT_EQ(FileNames(rig.TutorialsFolder()).size(), c.files.size() + 1) << c.name;
    }
    EditorRig rig;
    TutoEditorController& controller = rig.Make();
    // With the folder gone there is nothing to back up, but the call still has to leave a
    // tutorials folder behind.
    fs::remove_all(rig.TutorialsFolder());
    controller.BackupTutorials();
    EXPECT_TRUE(fs::is_directory(rig.TutorialsFolder()));
}

// Time stamps become folder and archive names, so the month must not follow the language of the
// machine.
TEST(TutoEditorController, TheTimeStampIsTheSameInEveryLocale)
{
    const char* previous = std::setlocale(LC_TIME, nullptr);
    // The pointer from setlocale may be overwritten by the next call, so the name is copied before
    // the locale changes.
    const std::string saved = previous == nullptr ? "C" : previous;
    // In German the month would read "März". Where this locale is not installed, setlocale returns
    // null and the current one stays in force.
    std::setlocale(LC_TIME, "de_DE.UTF-8");
    std::tm local {};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 stand for March 2024.
    local.tm_year = 2024 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 14;
    local.tm_min = 7;
    local.tm_sec = 9;
    // A negative value lets mktime work out daylight saving itself, so hour 14 is still 14 when
    // the time is turned back into local time.
    local.tm_isdst = -1;
    // The stamp runs day, month name, hour, minute, second, and holds no year. A failed
    // expectation does not end the test, so the locale is restored below in any case.
    EXPECT_EQ(FormatBackupTimestamp(std::mktime(&local)), "05-March_14-07-09");
    std::setlocale(LC_TIME, saved.c_str());
}

TEST(TutoEditorController, ExportingOneOrAllTutorials)
{
    EditorRig rig;
    rig.WriteTuto("a", Tuto(R"(<screen cond="next" title="A"/>)"));
    rig.WriteTuto("b", Tuto(R"(<screen cond="next" title="B"/>)"));
    TutoEditorController& controller = rig.Make();
    fs::create_directories(controller.GetStepPresetFolder());
    // The stream is a temporary, closed at the end of the statement, so the preset is complete on
    // disk before the export reads it.
    std::ofstream(fs::path(controller.GetStepPresetFolder()) / "a_Step1") << "preset";
    testkit::TempDir out;

    controller.LoadTutoFromName("b");
    // With false only the loaded tutorial is exported, and it lands directly in the target folder
    // under its own file name.
    controller.ExportTutos(out.Path().string(), false);
    EXPECT_EQ(testkit::ReadFile(out.Path() / "b.xml"), testkit::ReadFile(rig.TutorialsFolder() / "b.xml"));
    // A loaded file the catalogue does not list is exported under its own name.
    const fs::path outside = rig.presetsRoot.Write("mine.xml", Tuto(R"(<screen cond="next" title="M"/>)"));
    controller.LoadTutoFromPath(outside.string());
    controller.ExportTutos(out.Path().string(), false);
    EXPECT_TRUE(fs::exists(out.Path() / "mine.xml"));

    // With true the catalogue decides what is exported, not the loaded file: mine.xml is still
    // loaded here but is missing from the result. The call leaves both a stamped folder and a zip
    // of the same name.
    controller.ExportTutos(out.Path().string(), true);
    const std::string stem = "export_tutorials_" + FormatBackupTimestamp(1700000000);
    EXPECT_EQ(FileNames(out.Path() / stem), (Names {"a.xml", "b.xml", "presets"}));
    std::ifstream archive(out.Path() / (stem + ".zip"), std::ios::binary);
    // Without this stop, a missing archive would show up as a confusing error from the zip reader.
    ASSERT_TRUE(archive);
    Poco::Zip::ZipArchive zip(archive);
    Names entries;
    for (auto it = zip.headerBegin(); it != zip.headerEnd(); ++it)
        entries.push_back(it->first);
    std::sort(entries.begin(), entries.end());
    // Entry names are relative to the export folder and do not contain its stamped name. The
    // presets folder has an entry of its own, ending in a slash.
    EXPECT_EQ(entries, (Names {"a.xml", "b.xml", "presets/", "presets/a_Step1"}));
}

TEST(TutoEditorController, TheCurrentSoundBecomesTheStepPreset)
{
    EditorRig rig;
    rig.WriteTuto(
        "intro",
        Tuto(R"(<screen cond="next" title="1"/><screen cond="next" title="2"/><screen cond="next" title="3"/>)"));
    TutoEditorController& controller = rig.Make();
    controller.LoadTutoFromName("intro");
    // Id 2 is the third screen, and the preset's file name counts from one, hence intro_Step3.
    controller.SelectStep(2);
    controller.SaveStateAsStepPreset();
    const fs::path preset = fs::path(controller.GetStepPresetFolder()) / "intro_Step3";
    EXPECT_EQ(testkit::ReadFile(preset), "sound 1");
    // The step stores the path relative to the preset root, with a leading slash, while the file
    // itself is found through the full folder.
    EXPECT_EQ(controller.Steps()[2].preset, controller.GetStepPresetRelativeFolder() + "/intro_Step3");
    EXPECT_EQ(controller.GetStepPresetRelativeFolder(),
              "/" + InstrumentCatalog::GetDisplayName(InstrumentCatalog::ProductId, true) + "/Tutorials");
    // The sound is first saved as an ordinary preset and then moved to the step folder. Nothing
    // may remain here, or every step preset would also appear among the user's own.
    EXPECT_TRUE(FileNames(rig.presets.mDir.Path()).empty());

    // A move that fails leaves the previous step preset as it was.
    fs::remove(preset);
    // A folder that is not empty now stands at the target name, so no file can be moved over it.
    // It must survive the attempt, and the step must go on pointing at the same preset.
    fs::create_directories(preset / "inside");
    controller.SaveStateAsStepPreset();
    EXPECT_TRUE(fs::is_directory(preset / "inside"));
    EXPECT_EQ(controller.Steps()[2].preset, controller.GetStepPresetRelativeFolder() + "/intro_Step3");

    controller.SaveTuto();
    const std::string saved = testkit::ReadFile(rig.TutorialsFolder() / "intro.xml");
    EXPECT_NE(saved.find("preset=\"" + controller.GetStepPresetRelativeFolder() + "/intro_Step3\""), std::string::npos)
        << saved;
}

// RemoveStep and SelectStep take ids, while CurrentStepPosition gives an index. The two drift
// apart as soon as a step is removed, and this test follows both through a row of edits.
TEST(TutoEditorController, StepIdsAreKeptWhenStepsComeAndGo)
{
    EditorRig rig;
    rig.WriteTuto(
        "t", Tuto(R"(<screen cond="next" title="0"/><screen cond="next" title="1"/><screen cond="next" title="2"/>)"));
    TutoEditorController& controller = rig.Make();
    controller.LoadTutoFromName("t");

    // Removing the first and current step makes the next one current.
    controller.RemoveStep(0);
    // The remaining steps are not renumbered, so the current step is now id 1 at position 0.
    EXPECT_EQ(Ids(controller), (std::vector<int> {1, 2}));
    ASSERT_NE(controller.CurrentStep(), nullptr);
    EXPECT_EQ(controller.CurrentStep()->id, 1);
    // A new step goes after the current one and takes the number of steps as its id.
    controller.AddStep();
    // Two steps were left when the new one was added, so it takes id 2, which the step after it
    // already has. Order decides between them.
    EXPECT_EQ(Ids(controller), (std::vector<int> {1, 2, 2}));
    EXPECT_EQ(controller.CurrentStepPosition(), 1u);
    // Selecting and removing id 2 find the first of the two.
    controller.SelectStep(2);
    EXPECT_EQ(controller.CurrentStepPosition(), 1u);
    EXPECT_EQ(controller.CurrentStep()->title, "No Title");
    controller.RemoveStep(2);
    // The added step is gone and the loaded one titled "2" is still there. The current step falls
    // back to the one before the removed step.
    EXPECT_EQ(Titles(controller), (Names {"1", "2"}));
    EXPECT_EQ(controller.CurrentStep()->title, "1");
    // An id that no step has is ignored.
    controller.RemoveStep(7);
    EXPECT_EQ(controller.Steps().size(), 2u);

    controller.SaveTuto();
    // A second rig reads the saved text from scratch, so the titles come from the file and show
    // that the removed screens left it too.
    EditorRig reread;
    reread.WriteTuto("t", testkit::ReadFile(rig.TutorialsFolder() / "t.xml"));
    TutoEditorController& second = reread.Make();
    second.LoadTutoFromName("t");
    EXPECT_EQ(Titles(second), (Names {"1", "2"}));

    controller.RemoveStep(1);
    controller.RemoveStep(2);
    // With no step left, the current step is a null pointer, the zones are cleared, and saving a
    // step preset returns before any sound is saved.
    EXPECT_EQ(controller.CurrentStep(), nullptr);
    EXPECT_TRUE(rig.zones->GetZones().empty());
    controller.SaveStateAsStepPreset();
    EXPECT_EQ(rig.presets.mSaves, 0);
}

// The order in the file follows the order of the steps, and the moved step stays current. Moves
// past either end change nothing.
TEST(TutoEditorController, MovingAStepMovesItsElement)
{
    EditorRig rig;
    rig.WriteTuto(
        "t", Tuto(R"(<screen cond="next" title="A"/><screen cond="next" title="B"/><screen cond="next" title="C"/>)"));
    TutoEditorController& controller = rig.Make();
    controller.LoadTutoFromName("t");
    controller.MoveCurrentStep(-1);
    EXPECT_EQ(Titles(controller), (Names {"A", "B", "C"}));
    controller.SelectStep(2);
    controller.MoveCurrentStep(1);
    EXPECT_EQ(Titles(controller), (Names {"A", "B", "C"}));
    controller.MoveCurrentStep(-1);
    EXPECT_EQ(Titles(controller), (Names {"A", "C", "B"}));
    EXPECT_EQ(controller.CurrentStep()->title, "C");
    // The id travels with the step: C is now at position 1 but still has id 2.
    EXPECT_EQ(controller.CurrentStep()->id, 2);
    controller.SaveTuto();
    const std::string saved = testkit::ReadFile(rig.TutorialsFolder() / "t.xml");
    EXPECT_LT(saved.find("title=\"C\""), saved.find("title=\"B\"")) << saved;
}

// What a click does depends on mPickMode. The steps below build on each other, since picks and
// bound slots carry over from one block to the next.
TEST(TutoEditorController, PickingComponentsAndSignalTargets)
{
    EditorRig rig;
    rig.WriteTuto("t", Tuto(R"(<screen cond="next" title="A" listeners="Switch"/>)"));
    TutoEditorController& controller = rig.Make();
    controller.LoadTutoFromName("t");
    auto* knob = rig.Find("Knob");
    auto* switchButton = rig.Find("Switch");
    auto* other = rig.Find("Other");
    StepController& step = controller.Steps()[0];

    controller.mPickMode = PickMode::Components;
    // A click toggles: the first one adds the name to the step and lights the component, the
    // second undoes both.
    controller.onSmartComponentClicked(knob, Click(*knob));
    EXPECT_EQ(step.components, (Names {"Knob"}));
    EXPECT_TRUE(knob->mEditorHighlight);
    controller.onSmartComponentClicked(knob, Click(*knob));
    EXPECT_TRUE(step.components.empty());
    EXPECT_FALSE(knob->mEditorHighlight);
    // A listener is already picked: the click unpicks it and it leaves the listeners.
    controller.onSmartComponentClicked(switchButton, Click(*switchButton));
    EXPECT_TRUE(step.listeners.empty());
    controller.onSmartComponentClicked(switchButton, Click(*switchButton));
    // Picking it again makes it a component of the step; it does not return to the listeners.
    EXPECT_EQ(step.components, (Names {"Switch"}));

    controller.mPickMode = PickMode::SignalTarget;
    controller.mSelectedSignalSlot = 1;
    // The knob is not taken as a signal target and slot 1 stays empty, while the same click on
    // Other binds it.
    controller.onSmartComponentClicked(knob, Click(*knob));
    EXPECT_EQ(controller.GetSignalSlot(1), nullptr);
    controller.onSmartComponentClicked(other, Click(*other));
    ASSERT_NE(controller.GetSignalSlot(1), nullptr);
    EXPECT_EQ(controller.GetSignalSlot(1)->name, "Other");
    // The step keeps signals by component name with their value, which is 1 right after binding.
    EXPECT_EQ(step.signals, (std::map<std::string, int> {{"Other", 1}}));
    EXPECT_TRUE(other->mEditorHighlight);
    // In this mode the highlight shows signal targets, so the switch goes dark although the step
    // still lists it as a component.
    EXPECT_FALSE(switchButton->mEditorHighlight);
    // Held by slot 1, it is ignored by slot 2; a second click on slot 1 unbinds it.
    controller.mSelectedSignalSlot = 2;
    controller.onSmartComponentClicked(other, Click(*other));
    EXPECT_EQ(controller.GetSignalSlot(2), nullptr);
    controller.mSelectedSignalSlot = 1;
    // The value is set by component name, and the slot that holds this name shows the change.
    controller.SetSignalValue("Other", 2);
    EXPECT_EQ(controller.GetSignalSlot(1)->value, 2);
    controller.onSmartComponentClicked(other, Click(*other));
    EXPECT_EQ(controller.GetSignalSlot(1), nullptr);
    EXPECT_TRUE(step.signals.empty());

    controller.mPickMode = PickMode::Zones;
    // The clicks above needed only mPickMode; the zone overlay is shown or hidden when
    // ApplyPickMode runs.
    controller.ApplyPickMode();
    EXPECT_TRUE(rig.zones->isVisible());
    controller.mPickMode = PickMode::None;
    controller.ApplyPickMode();
    EXPECT_FALSE(rig.zones->isVisible());

    // A component going away leaves the picked list; the controller's end switches every highlight off.
    controller.mPickMode = PickMode::Components;
    // Switch is still picked from before, so this makes two, and the deletion notice for the knob
    // leaves one.
    controller.onSmartComponentClicked(knob, Click(*knob));
    controller.OnComponentDeleted(knob);
    EXPECT_TRUE(controller.GetPickedComponents().size() == 1u);
    // From here on the references controller and step dangle; only the rig and its components may
    // be used.
    rig.controller.reset();
    EXPECT_FALSE(switchButton->mEditorHighlight);
}

// The parent is chosen from the zone's height on the page, and offset-y is the zone's y minus the
// parent's anchor. The anchors here are 0, 80 and 760: 100 - 80 = 20 for the page and 382 - 760 =
// -378 for the bottom bar. A zone that already names a parent keeps it.
TEST(TutoEditorController, ZonesFindTheirParentsByPositionWhenSaved)
{
    EditorRig rig;
    rig.WriteTuto("t", Tuto(R"(<screen cond="next" title="A">)"
                            R"(<zone x="5" y="5" w="10" h="10" id="top"/>)"
                            R"(<zone x="10" y="100" w="20" h="20" id="page"/>)"
                            R"(<zone x="10" y="382" w="30" h="15" id="bottom"/>)"
                            R"(<zone x="10" y="30" w="5" h="5" parent="Knob" offset-y="3"/></screen>)"));
    TutoEditorController& controller = rig.Make();
    controller.LoadTutoFromName("t");
    EXPECT_TRUE(controller.SaveTuto());
    const std::string saved = testkit::ReadFile(rig.TutorialsFolder() / "t.xml");
    for (const char* expected :
         {R"(id="top" parent="Toolbar_Container" offset-y="5")", R"(id="page" parent="Main Viewport" offset-y="20")",
          R"(id="bottom" parent="Toolbar_bottom_BG" offset-y="-378")"})
        EXPECT_NE(saved.find(expected), std::string::npos) << expected << "\n" << saved;
    EXPECT_NE(saved.find(R"(parent="Knob")"), std::string::npos) << saved;
}

// The rewrite edits the text in place and does not parse and print it again, so escapes, spacing
// and unrelated elements must come out byte for byte.
TEST(TutoEditorController, TheZoneRewriteLeavesEveryOtherElementAsItWas)
{
    testkit::LogCapture log("gui debug\n");
    EditorRig rig;
    // The anchor is the parent's position taken in its own coordinates: (0, 40) of the viewport is y 80 here.
    const std::string text = "<rootnode>\n<screen cond=\"next\" title=\"A&amp;B\">\n"
                             "  <zone x=\"1\" y=\"2\" w=\"3\" h=\"4\"></zone>\n"
                             "  <body text=\"keep &lt;me&gt;\" style=\"body\"/>\n"
                             "  <zone x=\"10\" y=\"100\" w=\"20\" h=\"20\" id=\"2\"/>\n"
                             "</screen>\n</rootnode>\n";
    rig.WriteTuto("t", text);
    TutoEditorController& controller = rig.Make();
    controller.LoadTutoFromName("t");
    // The parents have to be attached first, because the rewrite only writes out what the zones
    // already hold.
    controller.AttachZonesToParents();
    std::string migrated = text;
    controller.RewriteZoneElements(migrated, 0);
    // The first zone has a separate closing tag, so it is left alone and logged. The second still
    // gets its own values, 100 - 80 = 20, although the one before it was skipped.
    const std::string expected = "<rootnode>\n<screen cond=\"next\" title=\"A&amp;B\">\n"
                                 "  <zone x=\"1\" y=\"2\" w=\"3\" h=\"4\"></zone>\n"
                                 "  <body text=\"keep &lt;me&gt;\" style=\"body\"/>\n"
                                 "  <zone x=\"10\" y=\"100\" w=\"20\" h=\"20\" id=\"2\" parent=\"Main Viewport\" "
                                 "offset-y=\"20\" />\n"
                                 "</screen>\n</rootnode>\n";
    EXPECT_EQ(migrated, expected);
    EXPECT_TRUE(log.Contains("does not close itself"));
    // Text without any screen comes back unchanged.
    std::string empty;
    controller.RewriteZoneElements(empty, 0);
    EXPECT_TRUE(empty.empty());
}

TEST(TutoEditorController, SpellWarningsCarrySuggestions)
{
    EditorRig rig;
    TutoEditorController& controller = rig.Make();
    controller.SpellCheck("Turn the knobb, then Zorvek,, sings.");
    // Each suggestion is followed by a space, hence the one at the end. The comma is not part of
    // the reported word, and Zorvek gives no warning.
    EXPECT_EQ(controller.SpellWarnings(), (Names {"knobb -> KNOBB knobbs "}));
    controller.SpellCheck("knobb");
    // Warnings add up over calls: the second check does not clear the first.
    EXPECT_EQ(controller.SpellWarnings().size(), 2u);
    // Without a checker, a check does nothing and the warnings already collected stay.
    controller.SetSpellChecker(nullptr);
    controller.SpellCheck("knobb");
    EXPECT_EQ(controller.SpellWarnings().size(), 2u);
}
