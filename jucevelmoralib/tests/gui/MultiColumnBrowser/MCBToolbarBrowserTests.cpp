// The toolbar preset browser over a real preset library indexed in SQLite: its categories, its selection after
// a build, and the main browser's filters it keeps in step with a pick.
#include "MessagePopupFixture.h"

#include "jucevelmoralib/src/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBToolbarBrowser.h"
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/PresetBrowser/BrowserToolbarPreset.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "jucevelmoralib/tests/gui/PresetLibraryGui.h"

#include "testkit/TempDir.h"
#include "testkit/gui/GuiFromXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using JuceVelmoraLib::MCBPresetTreeNode;
using JuceVelmoraLib::MCBToolbarBrowser;
using JuceVelmoraLib::MCBTreeNode;
using JuceVelmoraLib::PresetBrowserController;
using JuceVelmoraLib::PresetDataId;

namespace
{
class PartPresetManager : public testkit::gui::FakePresetManager
{
public:
    void SetCurrentPart(unsigned part) { mCurrentPart = part; }
};

struct ToolbarRig
{
    ToolbarRig() : builder(&presets, &root, 0)
    {
        Write(true, "Core", "Acid Line", "Bass", "Bass Line");
        Write(true, "Core", "Squelch", "Lead", "Solo Lead");
        Write(true, "Core", "Wide", "Pad", "Atmosphere");
        Write(false, "Mine", "My Bass", "Bass", "Sub Bass");
        Write(false, "Mine", "Odd One", "Bass", "");
        JuceVelmoraLib::PresetBrowserControllerSeams seams;
        seams.model.libraryPath = ZORVEK_SQLITE_SHIM;
        seams.resourcesFolder = (dir.Path() / "resources").string();
        auto owned = std::make_unique<PresetBrowserController>(nullptr, seams);
        owned->Open((dir.Path() / "db.db3").string(), {"Zorvek"});
        owned->Start(false);
        owned->WaitForDatabasePopulation();
        controller = owned.get();
        presets.SetPresetBrowserController(std::move(owned));
        SetCurrent("Squelch", 87);
        root.setSize(800, 400);
    }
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
        std::ofstream(path, std::ios::binary) << JuceVelmoraLib::PresetArchive::Write(record);
    }
    void SetCurrent(const std::string& name, int instrument)
    {
        PresetDataId& id = presets.GetCurrentPresetForEdit().mId;
        id.mName = name;
        id.mInstrumentId = instrument;
    }
    // With toolbar, the main preset toolbar "Toolbar" is built beside the browser.
    bool Build(const std::string& attributes = R"(show-subtypes-for-types="Bass")", bool toolbar = false)
    {
        const std::string element = R"(<MCBToolbarPresetBrowser title="tb" x="0" y="0" w="320" h="300"
              zoomable-component="tb_zoom" list-container="tb_row" list-template="tb_col" item-template="tb_item"
              animation-duration-ms="0" )" +
                                    attributes + R"(>
              <zoomablecomponent title="tb_zoom" x="0" y="0" w="320" h="300" attached_comp="tb_row" zooming="0">
                <flex-horizontal title="tb_row" x="0" y="0" w="1200" h="300" check-bounds="0"/>
              </zoomablecomponent>
              <MCBBrowserlistcontainer title="tb_col" x="0" y="0" w="150" h="300"/>
              <MCBBrowsertextitem title="tb_item" x="0" y="0" w="150" h="20"/>
            </MCBToolbarPresetBrowser>)";
        const std::string toolbarElements = toolbar ? testfixtures::SavePopupElement() + testfixtures::ToolbarElement()
                                                    : std::string();
        if (!folder.Build(builder, "<gui><components>" + testfixtures::MessagePopupElement() + toolbarElements +
                                       element + "</components></gui>"))
            return false;
        browser = dynamic_cast<MCBToolbarBrowser*>(root.FindChild("tb", true));
        return browser != nullptr;
    }
    std::string Names(const MCBTreeNode* node = nullptr)
    {
        if (node == nullptr)
            node = browser->mRoot.get();
        std::string out;
        for (const auto& child : node->mChildren)
            out += (out.empty() ? "" : ",") + child->mName;
        return out;
    }
    MCBPresetTreeNode* Leaf(const std::string& folder, const std::string& name)
    {
        MCBTreeNode* parent = browser->mRoot->FindChild(folder);
        return parent != nullptr ? dynamic_cast<MCBPresetTreeNode*>(parent->FindChild(name)) : nullptr;
    }
    std::vector<std::string> Types() { return controller->GetTypesList().GetSelectedItems(); }
    std::string ResultNames()
    {
        std::string out;
        for (const auto& entry : controller->GetModel().GetResultList())
            out += (out.empty() ? "" : ",") + entry.mId.mName;
        return out;
    }
    void Search(const std::string& text)
    {
        controller->GetModel().mListFilter.searchText = text;
        controller->RefreshPresetList(true, false);
    }

    testkit::TempDir dir;
    PartPresetManager presets;
    PresetBrowserController* controller = nullptr;
    testkit::gui::DescriptionFolder folder;
    JuceVelmoraLib::DeclarativeUI::SmartComponent root {"View Component"};
    testkit::gui::TestUIBuilder builder;
    MCBToolbarBrowser* browser = nullptr;
};
} // namespace

TEST(MCBToolbarBrowser, ListsAllTheTypeFoldersAndFilterOverARealLibrary)
{
    ToolbarRig rig;
    ASSERT_TRUE(rig.Build()) << rig.builder.GetLastError();
    EXPECT_EQ(rig.browser->mInstrumentId, 87);
    EXPECT_EQ(rig.browser->mMode, 2);
    // "All" first, in the query's order; no "Filter" while the main browser is unfiltered; the named type's
    // subtypes (empty ones dropped) before the other types, which follow in the query's order.
    EXPECT_EQ(rig.Names(), "All,Bass Line,Sub Bass,Lead,Pad");
    std::string queried;
    for (const PresetDataId& id : rig.controller->GetPresets(2, 87))
        queried += (queried.empty() ? "" : ",") + id.mName;
    EXPECT_EQ(rig.Names(rig.browser->mRoot->FindChild("All")), queried);
    EXPECT_EQ(rig.Names(rig.browser->mRoot->FindChild("Bass Line")), "Acid Line");
    // A preset of a type shown by its subtypes, without a subtype of them, is only under "All".
    EXPECT_EQ(rig.browser->mRoot->FindFirst(
                  [](MCBTreeNode* n) { return n->mName == "Odd One" && n->mParent->mName != "All"; }),
              nullptr);
    // The current preset is found under "All".
    ASSERT_NE(rig.browser->mSelectedNode, nullptr);
    EXPECT_EQ(rig.browser->mSelectedNode->mName, "Squelch");
    EXPECT_EQ(rig.browser->mSelectedNode->mParent->mName, "All");
    EXPECT_EQ(rig.browser->mLastCategory, "All");

    // Without the attribute the types have their own folders.
    ToolbarRig plain;
    ASSERT_TRUE(plain.Build("")) << plain.builder.GetLastError();
    EXPECT_EQ(plain.Names(), "All,Bass,Lead,Pad");

    // A search in the main browser adds "Filter" at position 1, holding its result list.
    rig.Search("Bass");
    rig.browser->RefreshData();
    EXPECT_EQ(rig.Names(), "All,Filter,Bass Line,Sub Bass,Lead,Pad");
    EXPECT_EQ(rig.Names(rig.browser->mRoot->FindChild("Filter")), rig.ResultNames());
}

TEST(MCBToolbarBrowser, QueriesFollowTheCurrentPresetsInstrument)
{
    struct Case
    {
        int instrument;
        std::vector<int> parts;
        unsigned part;
        int queried;
        int mode;
    };
    for (const Case& c : std::vector<Case> {{0, {}, 0, 105, 2},
                                            {26, {}, 0, 26, 1},
                                            {87, {}, 0, 87, 2},
                                            {60, {87, 26}, 2, 26, 1},
                                            {60, {87, 26}, 0, 60, 2},
                                            {1, {26}, 3, 1, 2}})
    {
        ToolbarRig rig;
        rig.SetCurrent("x", c.instrument);
        for (int part : c.parts)
        {
            PresetDataId id;
            id.mInstrumentId = part;
            rig.presets.GetCurrentPresetForEdit().mChildren.push_back(id);
        }
        rig.presets.SetCurrentPart(c.part);
        ASSERT_TRUE(rig.Build()) << rig.builder.GetLastError();
        EXPECT_EQ(rig.browser->mInstrumentId, c.queried) << c.instrument << " part " << c.part;
        EXPECT_EQ(rig.browser->mMode, c.mode) << c.instrument << " part " << c.part;
    }
}

TEST(MCBToolbarBrowser, AFilterLeafPickedAfterTheSearchChangedLoadsItsOwnPreset)
{
    ToolbarRig rig;
    rig.Search("Bass");
    ASSERT_TRUE(rig.Build()) << rig.builder.GetLastError();
    MCBPresetTreeNode* leaf = rig.Leaf("Filter", "My Bass");
    ASSERT_NE(leaf, nullptr);
    // The main browser's list is replaced; the leaf keeps its own identity.
    rig.Search("Squelch");
    EXPECT_EQ(rig.ResultNames(), "Squelch");
    rig.browser->SelectItem(leaf, false);
    const auto& model = rig.controller->GetModel();
    EXPECT_EQ(model.GetCurrentPreset().mName, "My Bass");
    EXPECT_EQ(std::filesystem::path(model.GetCurrentPath()), rig.dir.Path() / "Zorvek/User/Mine/My Bass");
    EXPECT_EQ(model.GetCurrentIndex(), -1);
    // Picking under "Filter" leaves the main browser's filters as they are.
    EXPECT_EQ(rig.controller->GetModel().mListFilter.searchText, "Squelch");
    EXPECT_EQ(rig.browser->mLastCategory, "Filter");
}

TEST(MCBToolbarBrowser, PicksKeepTheMainBrowsersFiltersInStep)
{
    ToolbarRig rig;
    ASSERT_TRUE(rig.Build()) << rig.builder.GetLastError();

    // A type folder in an unfiltered browser: the types filter holds exactly that type, the list follows.
    rig.browser->SelectItem(rig.Leaf("Lead", "Squelch"), false);
    EXPECT_EQ(rig.Types(), (std::vector<std::string> {"Lead"}));
    EXPECT_EQ(rig.ResultNames(), "Squelch");
    EXPECT_EQ(rig.browser->mLastCategory, "Lead");

    // "All" right after: every filter and the search text cleared.
    rig.controller->GetModel().mListFilter.searchText = "x";
    rig.browser->SelectItem(rig.Leaf("All", "Wide"), false);
    EXPECT_TRUE(rig.Types().empty());
    EXPECT_TRUE(rig.controller->GetModel().mListFilter.searchText.empty());
    EXPECT_EQ(rig.controller->GetModel().GetCurrentPreset().mName, "Wide");

    // A subtype folder of a type shown by its subtypes: the subtypes filter holds it.
    rig.browser->SelectItem(rig.Leaf("Sub Bass", "My Bass"), false);
    EXPECT_EQ(rig.controller->GetSubtypesList().GetSelectedItems(), (std::vector<std::string> {"Sub Bass"}));
    EXPECT_TRUE(rig.Types().empty());

    // Nothing is deleted from here.
    EXPECT_FALSE(rig.browser->DeleteItemData(rig.Leaf("All", "Wide")));
}

TEST(MCBToolbarBrowser, APickShowsItsPresetInTheMainToolbarAndTheLoadThatFollows)
{
    ToolbarRig rig;
    rig.presets.GetCurrentPresetForEdit().mId.mPackName = "Core";
    ASSERT_TRUE(rig.Build(R"(show-subtypes-for-types="Bass")", true)) << rig.builder.GetLastError();
    auto* toolbar = dynamic_cast<JuceVelmoraLib::BrowserToolbarPreset*>(rig.root.FindChild("Toolbar", true));
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(rig.controller->GetToolbar(), toolbar);
    const auto label = [toolbar] { return toolbar->GetPresetNameButton()->GetText(); };
    EXPECT_EQ(label(), "Squelch");

    // A pick shows its preset at once; a pre-selection does not.
    rig.browser->SelectItem(rig.Leaf("All", "Wide"), false);
    EXPECT_EQ(label(), "Wide");
    rig.browser->SelectItem(rig.Leaf("All", "Acid Line"), true);
    EXPECT_EQ(label(), "Wide");
    // A pick under "Filter" too.
    rig.Search("Bass");
    rig.browser->RefreshData();
    rig.browser->SelectItem(rig.Leaf("Filter", "My Bass"), false);
    EXPECT_EQ(label(), "My Bass");

    // The load that follows shows what was loaded.
    rig.SetCurrent("My Bass", 87);
    rig.presets.GetCurrentPresetForEdit().mId.mPackName = "Mine";
    rig.presets.NotifyPresetLoaded();
    EXPECT_EQ(label(), "My Bass");
    // Picking the loaded preset again keeps its modified mark; another one shows its plain name.
    rig.presets.SetModified(true);
    rig.presets.NotifyPresetLoaded();
    const std::string marked = label();
    ASSERT_NE(marked, "My Bass");
    rig.browser->SelectItem(rig.Leaf("All", "Squelch"), false);
    EXPECT_EQ(label(), "Squelch");
    rig.browser->SelectItem(rig.Leaf("All", "My Bass"), false);
    EXPECT_EQ(label(), marked);
}
