// The preset pick menus over a real indexed library (packs, types, the "All Presets" and "Filter" sections,
// multi presets as part sub-menus, characteristic groups) and the loader field that opens them: its choice,
// dismissal, hover text, modified mark, and a menu answered after the field is gone.
#include "jucevelmoralib/src/PresetBrowser/PresetLoaderComponent.h"
#include "jucevelmoralib/src/PresetBrowser/PresetPopupMenu.h"
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::PresetDataId;
using JuceVelmoraLib::PresetLoaderComponent;
using JuceVelmoraLib::PresetPopupMenu;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using Runner = testkit::gui::ScriptedModalRunner;

namespace
{
// An indexed library of three presets on disk: two factory ones in the pack "Core" and one user
// preset in "Mine". The files are written before the database is opened, and the constructor waits
// for the indexing, so the tests can count on three rows.
struct Library
{
    Library()
    {
        Write(true, "Core", "Acid Line", "Bass", "Bass Line");
        Write(true, "Core", "Squelch", "Lead", "Solo Lead");
        Write(false, "Mine", "My Bass", "Bass", "Sub Bass");
        JuceVelmoraLib::PresetBrowserControllerSeams seams;
        seams.model.libraryPath = ZORVEK_SQLITE_SHIM;
        seams.resourcesFolder = (dir.Path() / "resources").string();
        browser = std::make_unique<JuceVelmoraLib::PresetBrowserController>(nullptr, seams);
        browser->Open((dir.Path() / "db.db3").string(), {"Zorvek"});
        browser->Start(false);
        browser->WaitForDatabasePopulation();
    }
    // Writes one preset to Zorvek/Factory or Zorvek/User, then pack, then name, with no file
    // extension: Write(false, "Mine", "My Bass", ...) makes Zorvek/User/Mine/My Bass. The same
    // fields go into the identity stored in the file, so path and content agree.
    void Write(bool factory, const std::string& pack, const std::string& name, const std::string& type,
               const std::string& subtype)
    {
        JuceVelmoraLib::PresetData record;
        record.mId.mName = name;
        record.mId.mPackName = pack;
        record.mId.mInstrumentId = 87;
        record.mId.mType = type;
        record.mId.mSubtype = subtype;
        record.mId.mIsFactory = factory;
        const std::filesystem::path path = dir.Path() / "Zorvek" / (factory ? "Factory" : "User") / pack / name;
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps the archive bytes free of newline translation. The unnamed stream
        // closes at the end of this statement, so the file is complete before the browser is
        // opened.
        std::ofstream(path, std::ios::binary) << JuceVelmoraLib::PresetArchive::Write(record);
    }
    // Declared before the browser, so that it is destroyed after it: the database lies in this
    // folder.
    testkit::TempDir dir;
    std::unique_ptr<JuceVelmoraLib::PresetBrowserController> browser;
};

// One loader titled "L", built from XML with the given extra attributes. Its three signals go into
// a single list as "name:value", which lets a test check their order as well as their content.
struct LoaderGui
{
    explicit LoaderGui(const std::string& attributes = "")
    {
        // The preset manager takes over the browser, and library.browser is null from here on. The
        // library member still has to live on, as it holds the folder with the files and the
        // database.
        gui.mGui.mPresets.SetPresetBrowserController(std::move(library.browser));
        built = gui.Build(R"(<presetloader title="L" x="10" y="10" w="200" h="24" )" + attributes + "/>");
        loader = gui.Find<PresetLoaderComponent>("L");
        if (loader != nullptr)
            for (const char* name : {"ComponentChanged", "PresetLoader_OpenPopup", "CurrentPresetNameHovered"})
            {
                SignalSlotEntry entry;
                // The lambda keeps the pointer "name" by value. It points to a string literal, so
                // it stays valid after the loop has ended.
                if (loader->GetSignal(name, entry))
                    connections.push_back(GetSignalObject<void(const std::string&)>(entry)->connect(
                        [this, name](const std::string& value) { emitted.push_back(name + (":" + value)); }));
            }
    }
    ~LoaderGui()
    {
        // A plain boost connection does not disconnect when it is destroyed. The list "emitted"
        // goes before "gui" does, so a signal sent while the widgets are torn down would otherwise
        // write into a dead vector.
        for (auto& connection : connections)
            connection.disconnect();
    }
    JuceVelmoraLib::PresetBrowserController& Controller()
    {
        // The manager hands out the browser through its interface type. The cast to a reference
        // throws std::bad_cast if another kind of controller is installed.
        return dynamic_cast<JuceVelmoraLib::PresetBrowserController&>(gui.mGui.mPresets.GetPresetBrowserController());
    }
    void Press() { testkit::gui::Click(*loader, {5.0f, 5.0f}); }

    // The first member, so it is there before the widgets are built and is destroyed after them.
    Runner runner;
    Library library;
    testkit::gui::WidgetFromXml gui {400, 200};
    bool built = false;
    PresetLoaderComponent* loader = nullptr;
    std::vector<std::string> emitted;
    std::vector<boost::signals2::connection> connections;
};

// The path of item texts down to each item, e.g. "Core/Bass/Acid Line".
std::vector<std::string> Paths(const juce::PopupMenu& menu)
{
    std::vector<std::string> paths;
    std::vector<std::string> stack;
    for (const Runner::MenuItem& item : Runner::ItemsOf(menu))
    {
        // Cuts the stack back to the parents of this item. After "Core", "Bass" and "Acid Line" at
        // depths 0, 1 and 2, an item "Lead" at depth 1 leaves just "Core", which gives
        // "Core/Lead". This relies on the items coming parent first, each followed by its
        // children.
        stack.resize(static_cast<size_t>(item.mDepth));
        std::string path;
        for (const std::string& part : stack)
            path += part + "/";
        const std::string text = item.mText + (item.mTicked ? " [x]" : "");
        paths.push_back(path + text);
        // Pushed with its tick mark, so a ticked parent shows in the paths of its children too, as
        // in "Mine [x]/Bass/My Bass".
        stack.push_back(text);
    }
    return paths;
}

// The id of the first item with this path, tick marks included. A path that is not found gives 0,
// which is also the answer of a dismissed menu, so callers check for an id above 0 before they use
// it.
int IdOf(const juce::PopupMenu& menu, const std::string& path)
{
    const std::vector<std::string> paths = Paths(menu);
    const std::vector<Runner::MenuItem> items = Runner::ItemsOf(menu);
    // Both lists come from the same walk over the same menu, so index i means the same item in
    // each.
    for (size_t i = 0; i < paths.size(); ++i)
        if (paths[i] == path)
            return items[i].mId;
    return 0;
}

// Compares whole paths: "Filter/Acid Line" does not match "Filter [x]/Acid Line", so a test states
// the expected tick as part of the path.
bool Has(const std::vector<std::string>& paths, const std::string& path)
{
    return std::find(paths.begin(), paths.end(), path) != paths.end();
}
} // namespace

TEST(PresetLoaderComponent, APressOpensThePackMenuAndAChoiceShowsAndAnnouncesThePreset)
{
    LoaderGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    f.Press();
    ASSERT_EQ(f.runner.mMenus.size(), 1u);
    // Opening the menu is announced with the loader's title as the value, and nothing reports a
    // change yet.
    EXPECT_EQ(f.emitted, (std::vector<std::string> {"PresetLoader_OpenPopup:L"}));
    const std::vector<std::string> paths = Paths(f.runner.mMenus[0].mMenu);
    for (const char* expected : {"All Packs/All Presets [x]/My Bass", "All Packs/Bass/Acid Line", "Core/Lead/Squelch",
                                 "Core/All Presets [x]/Squelch", "Mine/Bass/My Bass"})
        EXPECT_TRUE(Has(paths, expected)) << expected;
    EXPECT_FALSE(Has(paths, "Mine/Lead")) << "a type without presets in the pack is left out";
    // "My Bass" belongs to "Mine" and still stands under "Core": the section is not narrowed to
    // the pack it appears in.
    EXPECT_TRUE(Has(paths, "Core/Filter/My Bass")) << "the Filter section lists the browser's result rows";
    // Factory packs come before user packs.
    const std::vector<Runner::MenuItem> top = Runner::ItemsOf(f.runner.mMenus[0].mMenu);
    std::vector<std::string> packs;
    for (const auto& item : top)
        if (item.mDepth == 0)
            packs.push_back(item.mText);
    EXPECT_EQ(packs, (std::vector<std::string> {"All Packs", "Core", "Mine"}));

    const int id = IdOf(f.runner.mMenus[0].mMenu, "Mine/Bass/My Bass");
    ASSERT_GT(id, 0);
    // Drops the signal of the opened popup, so that the list below shows just what the choice
    // itself emits.
    f.emitted.clear();
    EXPECT_TRUE(f.runner.AnswerMenu(id));
    EXPECT_EQ(f.loader->GetText(), "My Bass");
    EXPECT_EQ(f.loader->mPopupMenu.mSelectedPreset.mPackName, "Mine");
    EXPECT_EQ(f.loader->mPopupMenu.mSelectedPart, 0);
    EXPECT_EQ(f.emitted, (std::vector<std::string> {"ComponentChanged:L"}));

    // The chosen pack is ticked next time; a dismissed menu changes and announces nothing.
    f.Press();
    // The tick follows the preset and not the place it was picked from. That is why "My Bass" is
    // also ticked in the Filter section of "Core", a pack that is not ticked itself.
    EXPECT_TRUE(Has(Paths(f.runner.mMenus[1].mMenu), "Mine [x]/Bass/My Bass [x]"));
    EXPECT_TRUE(Has(Paths(f.runner.mMenus[1].mMenu), "Core/Filter/My Bass [x]"));
    f.emitted.clear();
    // 0 is the result JUCE gives for a menu closed without a choice.
    f.runner.AnswerMenu(0);
    EXPECT_EQ(f.loader->GetText(), "My Bass");
    EXPECT_TRUE(f.emitted.empty());
}

TEST(PresetLoaderComponent, AChoiceOutsideTheEntriesSelectsNothingAndIsLogged)
{
    LoaderGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    testkit::LogCapture log {"gui debug\n"};
    PresetPopupMenu& menu = f.loader->mPopupMenu;
    // The menu is built and its entries are filled, yet no preset is selected: -1 stands apart
    // from both a chosen id and the 0 of a failed choice.
    EXPECT_EQ(menu.ShowPopupMenu(PresetPopupMenu::kPackMenu, false), -1);
    EXPECT_FALSE(menu.mEntries.empty());
    EXPECT_EQ(menu.mSelectedPreset.mName, "");
    // Item ids start at 1, so with n entries the valid ids are 1 to n, and n + 1 is the first one
    // past the end. The selection must stay as it was.
    EXPECT_EQ(menu.ApplyChoice(static_cast<int>(menu.mEntries.size()) + 1), 0);
    EXPECT_EQ(menu.mSelectedPreset.mName, "");
    EXPECT_TRUE(log.Contains("could not find the preset from index " + std::to_string(menu.mEntries.size() + 1)));
    EXPECT_TRUE(log.Contains("[ShowPopupMenu]") || log.Contains("[ApplyChoice]"));
    // A preset list change forgets the entries.
    f.gui.mGui.mPresets.NotifyPresetListChanged();
    // Ids are positions in this list. Once it is empty, an id taken from a menu of the old preset
    // list no longer finds a preset.
    EXPECT_TRUE(menu.mEntries.empty());
}

// The loader is made by hand and not from XML, so that the test owns it and can delete it while
// its menu is still waiting for an answer.
TEST(PresetLoaderComponent, AMenuAnsweredAfterTheLoaderIsGoneDoesNothing)
{
    Runner runner;
    Library library;
    testkit::gui::WidgetFromXml gui;
    gui.mGui.mPresets.SetPresetBrowserController(std::move(library.browser));
    auto loader = std::make_unique<PresetLoaderComponent>("Lone", &gui.mGui.mPresets, 2, true);
    loader->setBounds(0, 0, 100, 20);
    testkit::gui::Click(*loader, {5.0f, 5.0f});
    ASSERT_EQ(runner.mMenus.size(), 1u);
    const int id = IdOf(runner.mMenus[0].mMenu, "Core/Lead/Squelch");
    ASSERT_GT(id, 0);
    loader.reset();
    // The menu is still there to be answered after its loader has been deleted. The id is a valid
    // one, so the callback cannot get by on the checks for a dismissed or unknown choice.
    EXPECT_TRUE(runner.AnswerMenu(id));
}

TEST(PresetLoaderComponent, TheTypesMenuTicksAllPresetsOrTheFilterSection)
{
    LoaderGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    PresetPopupMenu& menu = f.loader->mPopupMenu;
    f.Controller().RefreshPresetList(true, true);
    menu.ShowPopupMenu(PresetPopupMenu::kTypesMenu, false);
    std::vector<std::string> paths = Paths(menu.GetLastMenu());
    EXPECT_TRUE(Has(paths, "All Presets [x]/Acid Line"));
    EXPECT_TRUE(Has(paths, "Filter/Acid Line"));
    // All three presets are in both sections. "All Presets" takes entries 0 to 2 and "Filter"
    // takes 3 to 5, so mEntries[3] is the first entry of the Filter section.
    EXPECT_EQ(menu.mAllPresetsSectionCount, 3);
    EXPECT_EQ(menu.mFilterSectionCount, 3);
    // The Filter section's entries carry part -1.
    EXPECT_EQ(menu.mEntries[3].mPart, -1);

    // A changed category in the model's filter moves the tick from "All Presets" to "Filter". The
    // list is not refreshed here, so both sections keep their presets.
    f.Controller().GetModel().mListFilter.category = 1;
    menu.ShowPopupMenu(PresetPopupMenu::kTypesMenu, false);
    paths = Paths(menu.GetLastMenu());
    EXPECT_TRUE(Has(paths, "All Presets/Acid Line"));
    EXPECT_TRUE(Has(paths, "Filter [x]/Acid Line"));
    f.Controller().GetModel().mListFilter.category = 3;
    // With the section switched off, its count falls back to 0 and the tick is on "All Presets".
    menu.mShowFilterSection = false;
    menu.ShowPopupMenu(PresetPopupMenu::kTypesMenu, false);
    paths = Paths(menu.GetLastMenu());
    EXPECT_TRUE(Has(paths, "All Presets [x]/Acid Line"));
    EXPECT_FALSE(Has(paths, "Filter/Acid Line"));
    EXPECT_EQ(menu.mFilterSectionCount, 0);

    // Types listed by their subtypes; a listed type the pack lacks adds nothing.
    menu.mSubtypeTypes = {"Bass", "Pad"};
    menu.ShowPopupMenu(PresetPopupMenu::kTypesMenu, false);
    paths = Paths(menu.GetLastMenu());
    // "Bass" is listed, so its two subtypes take the place of the "Bass" sub-menu. "Lead" is not
    // listed and keeps a sub-menu under its type name.
    EXPECT_TRUE(Has(paths, "Bass Line/Acid Line"));
    EXPECT_TRUE(Has(paths, "Sub Bass/My Bass"));
    EXPECT_TRUE(Has(paths, "Lead/Squelch"));
    EXPECT_FALSE(Has(paths, "Bass/Acid Line"));
    EXPECT_FALSE(Has(paths, "Choir"));
}

TEST(PresetLoaderComponent, CharacteristicGroupsAreParsedWithTheirDefaults)
{
    PresetPopupMenu menu(nullptr, 2, true);
    // A semicolon parts the groups, "[" parts a label from its sub-entries, and the text after "|"
    // holds the default sub-entries. The empty group between the two semicolons is dropped, "+"
    // stays in the label, and "Bright", which has no sub-entries, takes Def1 and Def2.
    menu.SetPopupOptions(true, "Dark+Warm[Soft[Hard;;Bright|Def1;Def2", true);
    ASSERT_EQ(menu.mCharacteristicGroups.size(), 2u);
    EXPECT_EQ(menu.mCharacteristicGroups[0].mLabel, "Dark+Warm");
    EXPECT_EQ(menu.mCharacteristicGroups[0].mSubEntries, (std::vector<std::string> {"Soft", "Hard"}));
    EXPECT_EQ(menu.mCharacteristicGroups[1].mLabel, "Bright");
    EXPECT_EQ(menu.mCharacteristicGroups[1].mSubEntries, (std::vector<std::string> {"Def1", "Def2"}));
    EXPECT_TRUE(menu.mShowSubtypes);
    EXPECT_TRUE(menu.mPreserveTypeOrder);
    // An empty text clears the groups of the earlier call instead of leaving them in place.
    menu.SetPopupOptions(false, "", false);
    EXPECT_TRUE(menu.mCharacteristicGroups.empty());
}

TEST(PresetLoaderComponent, MultiPresetsAreSkippedOrListedByPartInTheSingleMode)
{
    PresetDataId single;
    single.mName = "One";
    PresetDataId multi;
    multi.mName = "Both";
    multi.mMode = PresetDataId::eMode_Multi;
    PresetDataId unnamed;
    // The unnamed preset comes first on purpose: it takes an entry, and so id 1, but shows no
    // item.
    const std::vector<PresetDataId> presets {unnamed, multi, single};

    struct Case
    {
        int mode;
        bool children;
        std::vector<std::string> paths;
        size_t entries;
    };
    // Entries per case: mode 2 has the unnamed preset, "Both" and "One", which makes 3. Mode 0
    // without children skips "Both", which makes 2. Mode 0 with children has the unnamed preset,
    // ten voices and "One", which makes 12, as the "Both" heading takes no entry.
    const std::vector<Case> cases {
        {2, true, {"Both", "One"}, 3},
        {0, false, {"One"}, 2},
        {0, true, {"Both", "Both/Voice 1", "Both/Voice 10", "One"}, 12},
    };
    for (const Case& c : cases)
    {
        PresetPopupMenu menu(nullptr, c.mode, c.children);
        menu.mInstrumentFilter = 26;
        juce::PopupMenu out;
        menu.AddPresetItems(presets, out);
        std::vector<std::string> paths = Paths(out);
        std::vector<std::string> kept;
        // Keeps the first and the tenth voice and drops the others, so that the expected lists
        // stay short. The entry count checks how many voices there are.
        for (const std::string& path : paths)
            if (path.find("Voice") == std::string::npos || path == "Both/Voice 1" || path == "Both/Voice 10")
                kept.push_back(path);
        EXPECT_EQ(kept, c.paths) << "mode " << c.mode;
        EXPECT_EQ(menu.mEntries.size(), c.entries) << "mode " << c.mode;
        // Item ids start after the unnamed entry, which has no item.
        EXPECT_EQ(Runner::ItemsOf(out).back().mId, static_cast<int>(c.entries)) << "mode " << c.mode;
    }
    PresetPopupMenu menu(nullptr, 0, true);
    menu.mInstrumentFilter = 26;
    juce::PopupMenu out;
    menu.AddPresetItems(presets, out);
    // Id 1 is the unnamed preset and ids 2, 3 and 4 are voices 1, 2 and 3 of "Both". Id 4
    // therefore selects part 2, counted from 0, and a choice that succeeds returns its own id.
    EXPECT_EQ(menu.ApplyChoice(4), 4);
    EXPECT_EQ(menu.mSelectedPreset.mName, "Both");
    EXPECT_EQ(menu.mSelectedPart, 2);
}

TEST(PresetLoaderComponent, HoverModifiedMarkAndHiddenName)
{
    LoaderGui f;
    ASSERT_TRUE(f.built) << f.gui.Error();
    PresetDataId multi;
    multi.mName = "Both";
    multi.mMode = PresetDataId::eMode_Multi;
    multi.mInstrumentId = 26;
    f.loader->mPopupMenu.mSelectedPart = 2;
    f.emitted.clear();
    // With false as second argument the preset is set silently. The call with true further down
    // emits "ComponentChanged".
    f.loader->SetPreset(multi, false);
    EXPECT_TRUE(f.emitted.empty());
    testkit::gui::MouseEnter(*f.loader, {5.0f, 5.0f});
    // Leaving the field sends an empty text, so a listener that shows the name can clear it. Part
    // 2 counts from 0 and is shown as "Voice 3".
    testkit::gui::MouseExit(*f.loader, {500.0f, 5.0f});
    EXPECT_EQ(f.emitted,
              (std::vector<std::string> {"CurrentPresetNameHovered:Both Voice 3", "CurrentPresetNameHovered:"}));

    f.gui.mGui.mPresets.SetModified(true);
    f.loader->RefreshModifiedIndicator();
    // The second call must not add another star: the text stays "Both*".
    f.loader->RefreshModifiedIndicator();
    EXPECT_EQ(f.loader->GetText(), "Both*");
    // Setting a preset writes the plain name again, even though the manager still counts as
    // modified here.
    f.loader->SetPreset(multi, true);
    EXPECT_EQ(f.loader->GetText(), "Both");
    EXPECT_EQ(f.emitted.back(), "ComponentChanged:L");

    LoaderGui hidden(R"(display-preset-name="0" mode="whatever")");
    ASSERT_TRUE(hidden.built) << hidden.gui.Error();
    // An unknown mode text gives mode 2, next to 0 for "single" and 1 for "multi".
    EXPECT_EQ(hidden.loader->mPopupMenu.mLoaderMode, 2);
    hidden.loader->SetText("fixed");
    hidden.loader->SetPreset(multi, true);
    // With the name display off, the text stays untouched while the selected preset still changes.
    EXPECT_EQ(hidden.loader->GetText(), "fixed");
    EXPECT_EQ(hidden.loader->mPopupMenu.mSelectedPreset.mName, "Both");
    EXPECT_EQ(PresetLoaderComponent::ModeFromText("single"), 0);
    EXPECT_EQ(PresetLoaderComponent::ModeFromText("multi"), 1);
}

TEST(PresetLoaderComponent, ADisabledLoaderOpensNoMenuUnlessItReactsWhenDisabled)
{
    LoaderGui f(R"(disable="1" disable-color="0xFF112233")");
    ASSERT_TRUE(f.built) << f.gui.Error();
    EXPECT_FALSE(f.loader->isEnabled());
    EXPECT_EQ(f.loader->GetTextColour(), juce::Colour(0xFF112233u));
    f.Press();
    EXPECT_TRUE(f.runner.mMenus.empty());
    // The disable colour applies just while the loader is disabled. Once enabled it has another
    // text colour, here white with an alpha of 0.
    f.loader->setEnabled(true);
    EXPECT_EQ(f.loader->GetTextColour().getARGB(), 0x00FFFFFFu);

    LoaderGui reacting(R"(disable="1" react-to-mouse-when-disabled="1")");
    ASSERT_TRUE(reacting.built) << reacting.gui.Error();
    // The loader is still disabled, but the attribute lets the press through and the menu opens.
    reacting.Press();
    EXPECT_EQ(reacting.runner.mMenus.size(), 1u);
}
