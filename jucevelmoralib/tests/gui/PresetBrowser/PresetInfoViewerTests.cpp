// The browser's info panel over a real populated library: it shows the loaded preset or the common fields of
// a selection, writes edited fields to the files and rows, reports refused or failed writes instead of
// saving, and asks before deleting.
#include "jucevelmoralib/src/PresetBrowser/BrowserCombobox.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/PresetBrowser/PresetInfoViewer.h"
#include "jucevelmoralib/src/PresetBrowser/SmartFilledComponent.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "MessagePopupFixture.h"
#include "testkit/ConsolePresetLibrary.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using JuceVelmoraLib::PresetInfoViewer;

namespace
{
// Pasted into the open tag of the result list in InfoFixture, so the text holds attributes only:
// the tag's own text ends with a space before it, and the closing slash follows it.
constexpr const char* kListStyle =
    R"(title-color="0xFFFFFFFF" header-color="0xFFFFFFFF" bar-color="0xFFFFFFFF" )"
    R"(font="" fontsize-title="12" fontsize="12" scrollbar-width="5" row-height="20" )"
    R"(bg-hover-color="0xFF202020" bg-active-color="0xFF0000FF" text-hover-color="0xFFFFFFFF" )"
    R"(text-active-color="0xFFFFFF00" text-color-grey="0xFF808080")";

// The child titles are derived from the selector's own: "Preset Type Selector" gets a box "Preset
// Type Selector text" and a button "Preset Type Selector button". The box is 180 wide and the
// button 20, which fills the width of 200.
std::string Selector(const std::string& title, const std::string& kind, int y)
{
    return R"(<browsercombobox title=")" + title + R"(" item-type=")" + kind + R"(" x="0" y=")" + std::to_string(y) +
           R"(" w="200" h="20"><textbox title=")" + title + R"( text" x="0" y="0" w="180" h="20" editable="1"/>)" +
           R"(<ibutton title=")" + title + R"( button" x="180" y="0" w="20" h="20"/></browsercombobox>)";
}

// Gives the viewer the full set of children it is built with here. The attributes land inside the
// opening tag after a space, so they need none in front, and an empty string leaves a plain
// element.
std::string Viewer(const std::string& attributes = {})
{
    std::string sets;
    // The three sets stack below the playlist title, which ends at 230: they sit at 300, 325 and
    // 350.
    int y = 300;
    for (const char* set :
         {"Characteristics Set Styles", "Characteristics Set Genres", "Characteristics Set Characteristics"})
    {
        sets += R"(<smartfilledcomponent title=")" + std::string(set) + R"(" x="0" y=")" + std::to_string(y) +
                R"(" w="400" h="20" item-h="20"/>)";
        y += 25;
    }
    return R"(<preset-viewer title="Info" x="400" y="0" w="400" h="600" )" + attributes + ">" +
           R"(<smartfilledcomponent title="preset_viewer_characteristics" x="0" y="0" w="400" h="20" item-h="20"/>)"
           R"(<textbox title="Preset Name Editor" x="0" y="30" w="300" h="20" editable="1"/>)"
           R"(<textbox title="Preset Comments Editor" x="0" y="60" w="300" h="20" editable="1"/>)"
           R"(<textbox title="Preset Sound Designer Editor" x="0" y="90" w="300" h="20" editable="1"/>)"
           R"(<textbox title="Preset Artist Editor" x="0" y="120" w="300" h="20" editable="1"/>)"
           R"(<label title="Preset Playlist Title" x="0" y="210" w="300" h="20"/>)" +
           Selector("Preset Type Selector", "Types", 150) + Selector("Preset Pack Selector", "Packs", 180) + sets +
           "</preset-viewer>";
}

// A controller whose refuse-editing hook the test switches.
class RefusingController : public JuceVelmoraLib::PresetBrowserController
{
public:
    using PresetBrowserController::PresetBrowserController;
    bool RefusesPresetEditing() override { return refuse; }
    // Read again at each call of the hook, so a change takes effect the next time the controller
    // is asked, with no rebuild.
    bool refuse = false;
};

// Builds a library on disk, hands its controller to the GUI and builds the browser, viewer and
// popup on top. The write hook captures this, so a fixture must stay at the address where it was
// built.
struct InfoFixture
{
    // With refusable the library is indexed again by a RefusingController.
    // The viewer element gets the attributes; sections holds what the description has before its components.
    explicit InfoFixture(int presets, bool refusable = false, const std::string& viewerAttributes = {},
                         const std::string& sections = {})
        : library(presets, ZORVEK_SQLITE_SHIM, &gui.mGui.mPresets, Seams())
    {
        // The library has already been indexed once by its own controller at this point. Only the
        // controller is replaced; the folder and the preset files stay.
        if (refusable)
        {
            // Starting from Seams() keeps the switchable write hook, so failWrites works with this
            // controller too.
            JuceVelmoraLib::PresetBrowserControllerSeams seams = Seams();
            seams.model.libraryPath = ZORVEK_SQLITE_SHIM;
            seams.resourcesFolder = (library.dir.Path() / "resources").string();
            // Destroyed before its successor is made, so two controllers never work on the same
            // presets object and folder at once.
            library.browser.reset();
            auto controller = std::make_unique<RefusingController>(&gui.mGui.mPresets, seams);
            controller->Open((library.dir.Path() / "db.db3").string(), {"Zorvek"});
            controller->Start(false);
            // Without this wait the list refresh at the end of the constructor could run on a
            // half-filled index, and the row numbers used by the tests would not be reliable.
            controller->WaitForDatabasePopulation();
            library.browser = std::move(controller);
        }
        // Must come before Build, because the viewer refuses to be built without a controller. The
        // move leaves library.browser null, so from here on the controller is reached through
        // Controller().
        gui.mGui.mPresets.SetPresetBrowserController(std::move(library.browser));
        // The result is stored rather than asserted, since the fatal assertions of the test
        // framework return from the function and can't be used in a constructor. Each test checks
        // it first.
        built = gui.Build(
            testfixtures::MessagePopupElement() +
                R"(<presetbrowser title="Browser" x="0" y="0" w="400" h="600">)"
                R"(<smartfilledcomponent title="List Packs Filter" x="0" y="560" w="400" h="20" item-h="20"/>)"
                R"(<smartfilledcomponent title="List Types Filter" x="0" y="580" w="400" h="20" item-h="20"/>)"
                R"(<presetbrowserresultlist title="PRL Body" x="0" y="0" w="400" h="400" )" +
                std::string(kListStyle) + "/></presetbrowser>" + Viewer(viewerAttributes),
            sections);
        browser = gui.Find<JuceVelmoraLib::PresetBrowser>("Browser");
        viewer = gui.Find<PresetInfoViewer>("Info");
        popup = gui.Find<JuceVelmoraLib::MessagePopup>("MessagePopup");
        // Fills the result list that Entries() and Load() index into. The null check lets a failed
        // build reach the test's own assertion, which prints the build error, instead of crashing
        // here.
        if (browser != nullptr)
            browser->GetController()->RefreshPresetList(true, true);
    }
    JuceVelmoraLib::PresetBrowserControllerSeams Seams()
    {
        JuceVelmoraLib::PresetBrowserControllerSeams seams;
        // Looks at failWrites on each call, not when the hook is made, so a test can switch
        // failure on after loading. While it is set the file isn't touched; otherwise the real
        // writer runs and changes the file on disk.
        seams.writePresetFile = [this](const std::filesystem::path& path, JuceVelmoraLib::PresetData& record) {
            return !failWrites && JuceVelmoraLib::PresetData::WritePresetFile(path, record);
        };
        return seams;
    }
    // Dereferences browser unchecked, so it may be called only after the test has asserted built.
    JuceVelmoraLib::PresetBrowserController& Controller() { return *browser->GetController(); }
    // Returns a reference to the model's own list, not a copy. Tests that save or delete take the
    // paths and names they need out of it beforehand.
    const std::vector<JuceVelmoraLib::PresetListEntry>& Entries() { return Controller().GetModel().GetResultList(); }
    // Loads the row's preset as the current one and shows it.
    void Load(int row)
    {
        browser->SelectRow(row, false);
        // A copy, so the values stay valid whatever the calls below do to the result list. The row
        // must be within the list, as nothing checks it.
        const JuceVelmoraLib::PresetListEntry entry = Entries()[static_cast<size_t>(row)];
        Controller().GetModel().SetCurrentPreset(entry, entry.mFilePath, row);
        // The model and the preset manager each hold a notion of the current preset, and both are
        // set to the same entry. This overwrites the whole identity, so tests that change a flag
        // of it do so after Load.
        gui.mGui.mPresets.GetCurrentPresetForEdit().mId = entry.mId;
        // Comes last, because the viewer shows the selection and identity as they stand when it is
        // called.
        viewer->UpdateInfo();
    }
    // Starts the counting and returns 0, or -1 if the viewer has no "Save" signal; the count
    // itself is in saves. Calling it twice would connect two slots and count each emission twice.
    int CountSaves()
    {
        JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
        if (!viewer->GetSignal("Save", entry))
            return -1;
        // Kept as a scoped connection, which cuts the slot off when the fixture goes. The slot
        // writes to saves through this and must not outlive it.
        connections.emplace_back(
            JuceVelmoraLib::DeclarativeUI::GetSignalObject<void()>(entry)->connect([this] { ++saves; }));
        return 0;
    }

    // Declared ahead of library because members are initialised in this order: the library's
    // constructor receives the hook that reads this flag.
    bool failWrites = false;
    // Also has to precede library, whose constructor is given the address of this object's
    // presets.
    testkit::gui::WidgetFromXml gui {800, 600};
    consoletest::ConsolePresetLibrary library;
    bool built = false;
    JuceVelmoraLib::PresetBrowser* browser = nullptr;
    PresetInfoViewer* viewer = nullptr;
    JuceVelmoraLib::MessagePopup* popup = nullptr;
    int saves = 0;
    // The last member, so it is destroyed first: the slots are disconnected while the viewer and
    // its signal still exist.
    std::vector<boost::signals2::scoped_connection> connections;
};
} // namespace

TEST(PresetInfoViewer, ShowsTheLoadedPresetAndSavesItsEditedFieldsToFileAndRow)
{
    InfoFixture f(4);
    ASSERT_TRUE(f.built) << f.gui.Error();
    ASSERT_NE(f.viewer, nullptr);
    ASSERT_EQ(f.Entries().size(), 4u);
    f.Load(1);
    // A copy of the path, because the save below moves the file and changes the row.
    const std::string oldPath = f.Entries()[1].mFilePath;
    EXPECT_EQ(f.viewer->GetNameBox()->GetText(), f.Entries()[1].mId.mName);
    EXPECT_EQ(f.viewer->GetPackSelector()->GetTextBox()->GetText(), f.Entries()[1].mId.mPackName);
    ASSERT_EQ(f.viewer->GetInfo().presetKeys.size(), 1u);
    EXPECT_TRUE(f.viewer->IsEditMode());
    EXPECT_TRUE(f.viewer->GetNameBox()->isEnabled());

    // The asterisk of the modified mark goes first, then the spaces around the name.
    f.viewer->GetNameBox()->SetTextBoxText("  Bass *");
    f.viewer->GetCommentBox()->SetTextBoxText("Deep and round");
    f.viewer->GetDesignerBox()->SetTextBoxText("Ada");
    // The selector holds its type apart from the text it shows, so both are set.
    f.viewer->GetTypeSelector()->mType = "Lead";
    f.viewer->GetTypeSelector()->SetText("Lead");
    // A new bank means a new folder: the save has to move the file as well as rewrite it.
    f.viewer->GetPackSelector()->SetText("Bank 3");
    ASSERT_EQ(f.CountSaves(), 0);
    f.viewer->SavePreset(1);
    EXPECT_EQ(f.saves, 1);
    EXPECT_FALSE(f.popup->isVisible());

    // The preset was moved, not copied, so nothing may remain under the old name and bank.
    EXPECT_FALSE(std::filesystem::exists(oldPath));
    // Going up twice drops the file name and then its bank folder, which leaves the root that
    // "Bank 3" and "Bass" are appended to.
    const JuceVelmoraLib::PresetDataId stored = f.Controller().GetPresetDataIdByPath(
        (std::filesystem::path(oldPath).parent_path().parent_path() / "Bank 3" / "Bass").generic_string());
    // Typed as "  Bass *": without the asterisk it is "  Bass ", and trimmed it is "Bass".
    // Trimming first would have left "Bass " with a space at its end.
    EXPECT_EQ(stored.mName, "Bass");
    EXPECT_EQ(stored.mComment, "Deep and round");
    EXPECT_EQ(stored.mSoundDesigner, "Ada");
    EXPECT_EQ(stored.mType, "Lead");
    EXPECT_EQ(stored.mPackName, "Bank 3");
    // The checks above read the controller's row; this reads the file itself, so a save that
    // reached only one of the two is caught.
    JuceVelmoraLib::PresetData file;
    ASSERT_TRUE(JuceVelmoraLib::PresetData::ReadPresetFile(
        std::filesystem::path(oldPath).parent_path().parent_path() / "Bank 3" / "Bass", file, 0));
    EXPECT_EQ(file.mId.mComment, "Deep and round");
    EXPECT_EQ(file.mId.mSoundDesigner, "Ada");
}

TEST(PresetInfoViewer, AnEditOfThePresetKeepsWhatTheUserIsTypingInTheNameBox)
{
    InfoFixture f(2);
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.Load(1);
    JuceVelmoraLib::TextBox& box = *f.viewer->GetNameBox();
    const std::string name = f.Entries()[1].mId.mName;
    ASSERT_EQ(box.GetText(), name);

    // A host moving a parameter marks the preset edited while the user types a new name.
    box.SetEditing(true);
    // Selecting the old name first makes the inserted text replace it; otherwise the two would be
    // joined.
    box.GetEditor().selectAll();
    box.GetEditor().insertTextAtCaret("Acid Line");
    // Lets messages queued by the editor be delivered before the state is checked. The same is
    // needed after each edit below, since an update that hasn't run yet would let the check pass
    // for nothing.
    testkit::gui::PumpMessagesFor(20);
    ASSERT_TRUE(box.IsEditing());
    f.gui.mGui.mPresets.SetParamEdited(3, 0, 0);
    testkit::gui::PumpMessagesFor(20);
    EXPECT_EQ(box.GetEditor().getText(), juce::String("Acid Line"));
    EXPECT_TRUE(box.IsEditing());

    // Once the typing is given up, the next edit shows the preset's name again.
    box.GetEditor().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    testkit::gui::PumpMessagesFor(20);
    ASSERT_FALSE(box.IsEditing());
    // The same call as before. The only difference is that the box is no longer being edited, so
    // it is the typing that held the update back.
    f.gui.mGui.mPresets.SetParamEdited(3, 0, 0);
    testkit::gui::PumpMessagesFor(20);
    EXPECT_EQ(box.GetText(), name);
    // The name is UTF-8, which a juce::String has to be told; its plain constructor from char*
    // expects ASCII.
    EXPECT_EQ(box.GetEditor().getText(), juce::String::fromUTF8(name.c_str()));
}

TEST(PresetInfoViewer, AFailedWriteShowsTheErrorAndEmitsNoSave)
{
    InfoFixture f(3);
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.Load(0);
    const std::string path = f.Entries()[0].mFilePath;
    const std::string name = f.Entries()[0].mId.mName;
    ASSERT_EQ(f.CountSaves(), 0);
    // Switched on only now, so building and loading the library ran with working writes.
    f.failWrites = true;
    f.viewer->GetCommentBox()->SetTextBoxText("Never written");
    f.viewer->SavePreset(1);
    EXPECT_EQ(f.saves, 0);
    EXPECT_TRUE(f.popup->isVisible());
    EXPECT_EQ(f.popup->mTitleElement->GetText(), "Operation canceled");
    EXPECT_NE(f.popup->mMessageElement->GetText().find(name), std::string::npos) << f.popup->mMessageElement->GetText();
    EXPECT_TRUE(std::filesystem::exists(path));
    // The row keeps its empty comment: a failed file write must not leave the database ahead of
    // the file.
    EXPECT_EQ(f.Controller().GetPresetDataIdByPath(path).mComment, "");

    // A refused edit (no name) says why and saves nothing either.
    f.failWrites = false;
    // Hidden by hand, so that the visibility check below proves a new message and not the one left
    // from the failed write.
    f.popup->setVisible(false);
    f.Load(0);
    // Without the asterisk only spaces remain, and trimmed they give an empty name, which is
    // refused before any write.
    f.viewer->GetNameBox()->SetTextBoxText(" * ");
    EXPECT_FALSE(f.viewer->SaveChanges());
    EXPECT_TRUE(f.popup->isVisible());
    EXPECT_EQ(f.popup->mTitleElement->GetText(), "Operation canceled");
    // The refusal also puts the stored name back in the box, so the rejected text doesn't linger.
    EXPECT_EQ(f.viewer->GetNameBox()->GetText(), name);
}

TEST(PresetInfoViewer, ASelectionShowsItsCommonFieldsAndKeepsTheNameBoxDisabled)
{
    InfoFixture f(3);
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.Load(0);
    f.browser->GetResultList()->SetSelectedRows({0, 1, 2}, false);
    f.viewer->UpdateInfo();
    ASSERT_EQ(f.viewer->GetInfo().presetKeys.size(), 3u);
    // There is no single name to show, so the box is empty and the count appears as its
    // placeholder instead.
    EXPECT_EQ(f.viewer->GetNameBox()->GetText(), "");
    EXPECT_EQ(f.viewer->GetNameBox()->GetEditor().getTextToShowWhenEmpty(), "Multiple Selection (3)");
    // All three presets have the type "Bass", so it is shown, while their packs differ and the
    // pack box stays empty.
    EXPECT_EQ(f.viewer->GetTypeSelector()->GetTextBox()->GetText(), "Bass");
    EXPECT_EQ(f.viewer->GetPackSelector()->GetTextBox()->GetText(), "");
    // Even with edit mode switched on, the name stays locked: one name can't be given to three
    // presets. The comment can be shared, so its box opens.
    f.viewer->SetEditing(true);
    EXPECT_FALSE(f.viewer->GetNameBox()->isEnabled());
    EXPECT_TRUE(f.viewer->GetCommentBox()->isEnabled());

    // A common comment reaches all three, their names and banks stay.
    std::vector<std::string> paths;
    for (const auto& entry : f.Entries())
        paths.push_back(entry.mFilePath);
    f.viewer->GetCommentBox()->SetTextBoxText("Shared");
    EXPECT_TRUE(f.viewer->SaveChanges());
    for (const std::string& path : paths)
    {
        // Still at the old paths, which shows that the empty name and pack boxes were taken as
        // "leave as is" and not written as empty values.
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_EQ(f.Controller().GetPresetDataIdByPath(path).mComment, "Shared") << path;
    }
}

TEST(PresetInfoViewer, DeleteAsksWithTheCountOrRefusesWithoutPermission)
{
    InfoFixture f(3);
    ASSERT_TRUE(f.built) << f.gui.Error();
    struct Case
    {
        std::vector<std::int32_t> rows;
        bool factory;
        std::string message;
    };
    const Case cases[] = {
        {{1}, false, "Are you sure you want to delete 1 preset?"},
        {{0, 1}, false, "Are you sure you want to delete 2 presets?"},
        {{1}, true, "You are not allowed to delete the selected presets"},
    };
    for (const Case& c : cases)
    {
        f.Load(c.rows.front());
        // Set after Load, which replaces the identity, and only in memory; the preset file is not
        // changed.
        f.gui.mGui.mPresets.GetCurrentPresetForEdit().mId.mIsFactory = c.factory;
        f.browser->GetResultList()->SetSelectedRows(c.rows, false);
        // The selection was changed behind the viewer, so it has to gather the rows again before
        // the question counts them.
        f.viewer->UpdateInfo();
        f.viewer->ConfirmDelete();
        EXPECT_TRUE(f.popup->isVisible());
        EXPECT_EQ(f.popup->mMessageElement->GetText(), c.message);
        // Holds in all three cases: asking and refusing both leave edit mode.
        EXPECT_FALSE(f.viewer->IsEditMode());
        f.popup->setVisible(false);
    }
    // A factory preset is edited only in sound-design mode.
    f.Load(1);
    f.gui.mGui.mPresets.GetCurrentPresetForEdit().mId.mIsFactory = true;
    EXPECT_FALSE(f.viewer->CanEdit());
    f.gui.mGui.mPresets.mSoundDesign = true;
    EXPECT_TRUE(f.viewer->CanEdit());
    // The questions were shown but never answered, so all three presets are still listed.
    EXPECT_EQ(f.Entries().size(), 3u);
}

TEST(PresetInfoViewer, AConfirmedDeletionRemovesThePresetsTheQuestionCounted)
{
    InfoFixture f(3);
    ASSERT_TRUE(f.built) << f.gui.Error();
    std::vector<std::string> paths;
    for (const auto& entry : f.Entries())
        paths.push_back(entry.mFilePath);
    f.Load(0);
    f.browser->GetResultList()->SetSelectedRows({0, 1}, false);
    f.viewer->UpdateInfo();
    f.viewer->ConfirmDelete();
    ASSERT_TRUE(f.popup->isVisible());
    // The selection moves before the answer.
    f.browser->GetResultList()->SetSelectedRows({2}, false);
    ASSERT_TRUE(f.popup->mButtons[0].action);
    f.popup->mButtons[0].action();
    EXPECT_FALSE(std::filesystem::exists(paths[0]));
    EXPECT_FALSE(std::filesystem::exists(paths[1]));
    EXPECT_TRUE(std::filesystem::exists(paths[2]));
}

TEST(PresetInfoViewer, RequiresABrowserControllerAndItsChildren)
{
    testkit::gui::WidgetFromXml bare(400, 300);
    EXPECT_FALSE(bare.Build(Viewer()));
    EXPECT_NE(bare.Error().find("The preset Browser Controller hasn't been created yet"), std::string::npos)
        << bare.Error();

    // Declared before the GUI, so it is destroyed after the GUI that takes over its controller.
    consoletest::ConsolePresetLibrary library(1, ZORVEK_SQLITE_SHIM);
    testkit::gui::WidgetFromXml gui(400, 300);
    gui.mGui.mPresets.SetPresetBrowserController(std::move(library.browser));
    // Only the characteristics component is given. Several other children are absent too, but the
    // error names the comments editor.
    EXPECT_FALSE(gui.Build(
        R"(<preset-viewer title="Info" x="0" y="0" w="400" h="300">)"
        R"(<smartfilledcomponent title="preset_viewer_characteristics" x="0" y="0" w="400" h="20" item-h="20"/>)"
        R"(</preset-viewer>)"));
    EXPECT_NE(gui.Error().find("Mandatory component Preset Comments Editor not found"), std::string::npos)
        << gui.Error();
}

TEST(PresetInfoViewer, TheCurrentSongTitlesItsEntryAndAMultiPresetMadeInMemoryIsNotEdited)
{
    InfoFixture f(3);
    ASSERT_TRUE(f.built) << f.gui.Error();
    JuceVelmoraLib::PlaylistController playlists(
        &f.Controller().GetModel(), &f.gui.mGui.mPresets, &f.Controller(), true,
        [](const std::string&) { return true; }, [](std::function<void()>) { return true; });
    // The controller is given a bare pointer to a local object, so it has to be taken back before
    // this test ends.
    f.Controller().SetPlaylist(&playlists);
    std::string error;
    std::string name = "Live";
    ASSERT_TRUE(playlists.CreatePlaylist(name, error, false, {f.Entries()[1].mFilePath})) << error;
    playlists.SetCurrentPlaylist("Live");
    // One path gives two items, and the preset is the one at index 1, which is loaded next.
    ASSERT_EQ(playlists.mItems.size(), 2u);
    ASSERT_TRUE(playlists.LoadItem(1, true));
    auto* title = f.gui.Find("Preset Playlist Title");
    ASSERT_NE(title, nullptr);

    // The loaded preset is the song's entry: the title names the song and the entry.
    f.Load(1);
    const std::string entryName = f.Entries()[1].mId.mName;
    // Searching backwards from position 0 can match only at the very start, so this tests for the
    // prefix "Song 1: ".
    EXPECT_EQ(title->GetText().rfind("Song 1: ", 0), 0u) << title->GetText();
    EXPECT_NE(title->GetText().find(entryName), std::string::npos) << title->GetText();
    // Another preset is no entry of the song: no title.
    f.Load(2);
    EXPECT_EQ(title->GetText(), "");

    // A user preset is edited; turned into a multi preset in memory it is not.
    EXPECT_TRUE(f.viewer->GetNameBox()->isEnabled());
    ASSERT_TRUE(f.gui.mGui.mPresets.ConvertSingleOnSlot1ToMulti());
    // The conversion happens in the preset manager, and the viewer is refreshed explicitly so that
    // its fields follow.
    f.viewer->UpdateInfo();
    EXPECT_FALSE(f.viewer->GetNameBox()->isEnabled());
    EXPECT_FALSE(f.viewer->GetCommentBox()->isEnabled());
    // Done while playlists still exists; as the later local it is destroyed before the fixture and
    // its controller.
    f.Controller().SetPlaylist(nullptr);
}

TEST(PresetInfoViewer, AControllerThatRefusesEditingKeepsTheFieldsDisabled)
{
    InfoFixture f(3, true);
    ASSERT_TRUE(f.built) << f.gui.Error();
    // Works only because the fixture was built with refusable set; with the plain controller this
    // cast would throw std::bad_cast.
    auto& controller = dynamic_cast<RefusingController&>(f.Controller());
    // The second false shows that the refusal isn't sticky: the fields open again once the
    // controller allows editing.
    for (const bool refuse : {false, true, false})
    {
        controller.refuse = refuse;
        f.Load(1);
        EXPECT_EQ(f.viewer->GetNameBox()->isEnabled(), !refuse) << refuse;
        EXPECT_EQ(f.viewer->GetCommentBox()->isEnabled(), !refuse) << refuse;
    }
}

TEST(PresetInfoViewer, EditableCharacteristicsComeFromTheElementElseItsStyle)
{
    struct Case
    {
        std::string attributes;
        bool editable;
    };
    const std::string style = R"(<predefined-styles><predefined-style title="fixed" editable-characteristics="0"/>)"
                              R"(</predefined-styles>)";
    // The element's own attribute wins over its style, as the last case shows with 1 against the
    // style's 0. With neither given, the characteristics are editable.
    const Case cases[] = {
        {"", true},
        {R"(editable-characteristics="0")", false},
        {R"(predefined-style="fixed")", false},
        {R"(predefined-style="fixed" editable-characteristics="1")", true},
    };
    for (const Case& c : cases)
    {
        // A new fixture for each case, as the attributes and the style section are part of the
        // description the GUI is built from.
        InfoFixture info(1, false, c.attributes, style);
        ASSERT_TRUE(info.built) << info.gui.Error();
        ASSERT_NE(info.viewer, nullptr);
        EXPECT_EQ(info.viewer->HasEditableCharacteristics(), c.editable) << c.attributes;
    }
}

// Saving the information of a playlist preset changes the current identity in place, and the preset manager
// marks it so; a library preset's save does not.
TEST(PresetInfoViewer, SavingAPlaylistPresetsInformationMarksTheIdentityChangedInPlace)
{
    // 0 stands for a library preset and 3 for one belonging to a playlist; the check at the end
    // depends only on whether the value is zero.
    for (const int32_t playlist : {0, 3})
    {
        InfoFixture f(2);
        ASSERT_TRUE(f.built) << f.gui.Error();
        // The file is a playlist's copy of a preset when it says so.
        const std::string path = f.Entries()[0].mFilePath;
        JuceVelmoraLib::PresetData record;
        ASSERT_TRUE(JuceVelmoraLib::PresetData::ReadPresetFile(path, record, 0));
        record.mId.mPlaylistPreset = playlist;
        ASSERT_TRUE(JuceVelmoraLib::PresetData::WritePresetFile(path, record));
        f.Load(0);
        // Set again after Load, which took the identity from a list entry indexed before the file
        // was rewritten. Now the file and the current identity agree.
        f.gui.mGui.mPresets.GetCurrentPresetForEdit().mId.mPlaylistPreset = playlist;
        f.viewer->GetCommentBox()->SetTextBoxText("Warmer");
        EXPECT_TRUE(f.viewer->SaveChanges()) << playlist;
        EXPECT_EQ(f.gui.mGui.mPresets.IsIdentityChanged(), playlist != 0) << playlist;
    }
}
