#include "MessagePopupFixture.h"

#include "jucevelmoralib/src/MultiColumnBrowser/IMCBBrowserItem.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBFileBrowser.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"

#include "testkit/ImmutableFolder.h"
#include "testkit/ScopedEnv.h"
#include "testkit/LogCapture.h"
#include "testkit/ScopedFileSizeLimit.h"
#include "testkit/TempDir.h"
#include "testkit/gui/FakeParameterController.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;
using JuceVelmoraLib::MCBFileBrowser;
using JuceVelmoraLib::MCBFileBrowserTreeNode;
using JuceVelmoraLib::MCBTreeNode;

namespace
{
enum ParamId : std::int32_t
{
    kSelected = 20,
    kSelectedName
};

// A file browser built from a GUI description in a temporary resources folder, with the shared popups and
// optionally the "selected-item" and "selected-item-name" parameters bound.
struct FileBrowserRig
{
    FileBrowserRig() : builder(&presets, &root, 0)
    {
        root.setSize(800, 400);
        auto& context = builder.GetContext();
        context.mParamControllerGenerator = &params;
        context.mParamIdLookup = [](const std::string&, const std::string& name, bool&) {
            return name == "sel"       ? std::uint32_t(kSelected)
                   : name == "selname" ? std::uint32_t(kSelectedName)
                                       : 0xFFFFFFFFu;
        };
        for (const auto& [name, id] :
             {std::pair<const char*, std::int32_t>("sel", kSelected), {"selname", kSelectedName}})
        {
            params.mParameters[id].name = name;
            params.mParameters[id].dataSize = 512;
        }
    }

    std::string Resources() const { return folder.Path().string(); }
    void Write(const std::string& relative) const { folder.Write(relative, "x"); }

    // params: "" none, "P" the path, "N" the name, "PN" both.
    bool Build(const std::string& attributes, const std::string& params = "P")
    {
        std::string bound;
        if (params.find('P') != std::string::npos)
            bound += R"(<multiple_params title="selected-item" param="sel"/>)";
        if (params.find('N') != std::string::npos)
            bound += R"(<multiple_params title="selected-item-name" param="selname"/>)";
        const std::string element =
            R"(<MCBFileBrowser title="fb" x="0" y="0" w="320" h="300" zoomable-component="fb_zoom"
              list-container="fb_row" list-template="fb_col" item-template="fb_item" pre-selection="0"
              animation-duration-ms="0" )" +
            attributes + ">" + bound + R"(
              <zoomablecomponent title="fb_zoom" x="0" y="0" w="320" h="300" attached_comp="fb_row" zooming="0">
                <flex-horizontal title="fb_row" x="0" y="0" w="1200" h="300" check-bounds="0"/>
              </zoomablecomponent>
              <MCBBrowserlistcontainer title="fb_col" x="0" y="0" w="150" h="300"/>
              <MCBBrowsertextitem title="fb_item" x="0" y="0" w="150" h="20"/>
            </MCBFileBrowser>)";
        browser = nullptr;
        if (!folder.Build(builder, "<gui><components>" + testfixtures::MessagePopupElement() +
                                       testfixtures::TextInputPopupElement() + element + "</components></gui>"))
            return false;
        browser = dynamic_cast<MCBFileBrowser*>(root.FindChild("fb", true));
        return browser != nullptr;
    }
    void Show()
    {
        root.addToDesktop(0);
        root.setVisible(true);
        browser->Show();
    }

    // The display names of a folder's children, in order ("" names the root's children).
    std::string Names(const std::string& folderName = "")
    {
        MCBTreeNode* node = browser->mRoot.get();
        if (!folderName.empty())
            node = node->FindFirst([&](MCBTreeNode* n) { return n->GetDisplayName() == folderName; });
        std::string out;
        if (node == nullptr)
            return "<missing>";
        for (const auto& child : node->mChildren)
            out += (child == node->mChildren.front() ? "" : ",") + child->GetDisplayName();
        return out;
    }
    MCBFileBrowserTreeNode* Node(const std::string& displayName)
    {
        return dynamic_cast<MCBFileBrowserTreeNode*>(
            browser->mRoot->FindFirst([&](MCBTreeNode* n) { return n->GetDisplayName() == displayName; }));
    }
    void SetParam(std::int32_t id, const std::string& text)
    {
        params.mParameters[id].data = text;
        params.mParameters[id].data.resize(512, '\0');
    }
    std::string Param(std::int32_t id)
    {
        const std::string& data = params.mParameters[id].data;
        return data.substr(0, data.find('\0'));
    }
    // Records the named string signals as "name=text"; "SaveFile" also writes the file, as a receiver would.
    void Listen(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
        {
            JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
            ASSERT_TRUE(browser->GetSignal(name, entry)) << name;
            auto* signal = JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(const std::string&)>(entry);
            ASSERT_NE(signal, nullptr);
            signal->connect([this, name](const std::string& text) {
                signals.push_back(name + "=" + text);
                if (name == "SaveFile")
                    std::ofstream(text) << "saved";
            });
        }
    }
    JuceVelmoraLib::MessagePopup& Popup()
    {
        auto* popup = dynamic_cast<JuceVelmoraLib::MessagePopup*>(root.FindChild("MessagePopup", true));
        EXPECT_NE(popup, nullptr);
        return *popup;
    }
    std::string PopupTitle() { return Popup().mTitleElement->GetText(); }
    std::vector<std::string> Folders() const
    {
        std::vector<std::string> out;
        for (const fs::path& path : browser->mUserFolders)
            out.push_back(path.generic_string());
        return out;
    }

    testkit::gui::DescriptionFolder folder;
    testkit::gui::FakeParameterControllerGenerator params;
    testkit::gui::FakePresetManager presets;
    JuceVelmoraLib::DeclarativeUI::SmartComponent root {"View Component"};
    testkit::gui::TestUIBuilder builder;
    MCBFileBrowser* browser = nullptr;
    std::vector<std::string> signals;
};

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

TEST(MCBFileBrowser, ListsEntryAndUserFoldersFilteredSortedAndMarked)
{
    FileBrowserRig rig;
    testkit::TempDir outside;
    for (const char* file :
         {"sounds/Factory/Bank 10/a.wav", "sounds/Factory/Bank 2/b.WAV", "sounds/Factory/Kick.Wav",
          "sounds/Factory/Kick.txt", "sounds/Factory/.hidden/h.wav", "sounds/Factory/Temp/t.wav",
          "sounds/Factory/temp/Old/o.wav", "sounds/Factory/temp/keep.wav", "sounds/User/Lead.take2.wav",
          "sounds/User/.wav", "sounds/User/User/mine.wav", "sounds/User/NoDot"})
        rig.Write(file);
    fs::create_directories(rig.Resources() + "/sounds/Factory/Empty");
    // Links are never shown, neither to a file nor to a folder outside.
    outside.Write("far/x.wav", "x");
    fs::create_symlink(outside.Path() / "far/x.wav", rig.Resources() + "/sounds/User/link.wav");
    fs::create_symlink(outside.Path() / "far", rig.Resources() + "/sounds/User/farlink");
    // Listed user folders: a string for one that exists (with "Factory" in its middle), one for a missing folder,
    // and a number, which is skipped.
    outside.Write("lib/Factory/loops/l1.wav", "x");
    const std::string loops = (outside.Path() / "lib/Factory/loops").generic_string();
    rig.folder.Write("userfolders.json", R"({"other": 1, "user-folders": [")" + loops + R"(", 5, "/nowhere/at/all"]})");

    testkit::LogCapture log("filesystem debug\n");
    ASSERT_TRUE(rig.Build(
        R"(root-folder="sounds" extensions=".wav;.WAV" ignore-folder="Temp;Old" user-folders-file="userfolders.json")"))
        << rig.builder.GetLastError();
    EXPECT_EQ(rig.browser->mExtensions, (std::vector<std::string> {".wav", ".WAV"}));
    EXPECT_EQ(rig.browser->mRootEntries, (std::vector<std::string> {"sounds/Factory", "sounds/User"}));
    EXPECT_EQ(rig.Folders(), (std::vector<std::string> {loops, "/nowhere/at/all"}));
    // Factory first (none here), folders naturally ordered, then files, "User" after every file; the empty
    // folder, the dotted and the ignored folders, the text file and the links are gone, "temp" stays.
    EXPECT_EQ(rig.Names(), "Bank 2,Bank 10," + loops.substr(loops.rfind('/') + 1) + ",temp,,Kick,Lead.take2,User");
    EXPECT_EQ(rig.Names("temp"), "keep");
    EXPECT_EQ(rig.Names("loops"), "l1");
    EXPECT_TRUE(
        log.Contains("Folder /nowhere/at/all not found on disk. Did not add it to the data-tree. [CreateDataTree:"));

    // Full paths: an absolute first level, deeper nodes joined with '/'.
    EXPECT_EQ(rig.Node("b")->GetFullPath(false), rig.Resources() + "/sounds/Factory/Bank 2/b.WAV");
    EXPECT_EQ(rig.Node("b")->GetFullPath(true), rig.Resources() + "/sounds/Factory/Bank 2/");
    EXPECT_EQ(rig.Node("Kick")->GetFullPath(true), "");

    // Factory content: below a "/Factory/" folder, and every file directly inside an entry folder.
    const std::map<std::string, std::pair<bool, bool>> marks = {// name: factory, user folder
                                                                {"b", {true, false}},          {"Kick", {true, false}},
                                                                {"Lead.take2", {true, false}}, {"mine", {false, false}},
                                                                {"loops", {true, true}},       {"l1", {true, true}}};
    for (const auto& [name, mark] : marks)
    {
        MCBFileBrowserTreeNode* node = rig.Node(name);
        ASSERT_NE(node, nullptr) << name;
        EXPECT_EQ(node->mIsFactory, mark.first) << name;
        EXPECT_EQ(node->mIsUserFolder, mark.second) << name;
    }
}

TEST(MCBFileBrowser, AttributesAndDisplayNames)
{
    // Display names.
    for (const auto& [name, shown] : std::vector<std::pair<std::string, std::string>> {
             {"Lead.take2.wav", "Lead.take2"}, {".wav", ""}, {"NoDot", "NoDot"}, {"/a/b\\c.d", "c"}})
        EXPECT_EQ(MCBFileBrowserTreeNode(name, name, true).GetDisplayName(), shown) << name;

    struct Case
    {
        std::string attributes;
        std::string error; // empty: builds
        std::vector<std::string> extensions;
        std::string shown;
        bool legacyWarning = false;
        std::string folder; // whose children are shown; the root's when empty
    };
    const std::vector<Case> cases = {
        // Legacy wildcards: only the starred tokens count.
        {R"(root-folder="s" wildcards="*.wav;foo;;*.aif")", "", {".wav", ".aif"}, "A,B,x,y", true, ""},
        // "all" keeps the folders of the entry folders and drops everything below them.
        {R"(root-folder="s" extensions=".wav" ignore-folder="all")", "", {".wav"}, "A,x", false, ""},
        // No extension: every entry that is not a link, dotted folders included.
        {R"(root-folder="s" uses-factory-user-path="0")", "", {}, ",A,B,x,y", true, "Factory"},
        {R"(root-folder="s" wildcards="*.wav" extensions=".wav")",
         "[MCBFileBrowser] cannot use both attributes 'wildcards' and 'extensions' together, prefer using attribute extensions",
         {},
         "",
         false,
         ""},
        {R"(extensions=".wav")", "Attribute (root-folder) required not defined", {}, "", false, ""},
        {R"(root-folder="../s" extensions=".wav")", "root-folder must stay inside its root folder", {}, "", false, ""},
        {R"(root-folder="/etc" extensions=".wav")", "root-folder must stay inside its root folder", {}, "", false, ""},
        {R"(root-folder="s" extensions=".wav" uses-sample-folder="1")",
         "uses-sample-folder needs a samples manager",
         {},
         "",
         false,
         ""},
    };
    for (const Case& c : cases)
    {
        FileBrowserRig rig;
        for (const char* file : {"s/Factory/x.wav", "s/Factory/y.aif", "s/Factory/A/a.wav", "s/Factory/A/deep/d.wav",
                                 "s/Factory/B/b.aif", "s/Factory/.dot/z.wav"})
            rig.Write(file);
        testkit::LogCapture log("gui debug\n");
        const bool built = rig.Build(c.attributes);
        if (!c.error.empty())
        {
            EXPECT_FALSE(built) << c.attributes;
            EXPECT_NE(rig.builder.GetLastError().find(c.error), std::string::npos)
                << c.attributes << " : " << rig.builder.GetLastError();
            continue;
        }
        ASSERT_TRUE(built) << c.attributes << " : " << rig.builder.GetLastError();
        EXPECT_EQ(rig.browser->mExtensions, c.extensions) << c.attributes;
        EXPECT_EQ(rig.Names(c.folder), c.shown) << c.attributes;
        EXPECT_EQ(log.Contains("fb MCBFileBrowser uses legacy attribute \"wildcards\""), c.legacyWarning)
            << c.attributes;
    }
}

TEST(MCBFileBrowser, TheSelectedItemParameterSelectsAndAnnounces)
{
    FileBrowserRig rig;
    for (const char* file : {"s/Factory/Bass/one.wav", "s/Factory/Bass/two.wav", "s/User/mine.wav"})
        rig.Write(file);
    ASSERT_TRUE(rig.Build(R"(root-folder="s" extensions=".wav")")) << rig.builder.GetLastError();
    rig.Show();
    rig.Listen({"ItemPathChanged", "ItemNameChanged", "ParentItemNameChanged", "FirstColumnItemNameChanged"});

    // A path in the tree (written with backslashes): that node, announced with its names.
    std::string path = rig.Resources() + "/s/Factory/Bass/two.wav";
    std::replace(path.begin(), path.end(), '/', '\\');
    rig.SetParam(kSelected, path);
    rig.browser->UpdateViewFromModel(kSelected);
    ASSERT_NE(rig.browser->mSelectedNode, nullptr);
    EXPECT_EQ(rig.browser->mSelectedNode->GetDisplayName(), "two");
    EXPECT_FALSE(rig.browser->mSelectionNotFound);
    EXPECT_EQ(rig.signals,
              (std::vector<std::string> {"ItemPathChanged=two.wav", "ItemNameChanged=two", "ParentItemNameChanged=Bass",
                                         "FirstColumnItemNameChanged=Bass"}));
    EXPECT_EQ(rig.browser->GetColumn(1)->mSelectedIndex, 1u);

    // A path that is not there: the first leaf, an empty path and the file's own name.
    rig.signals.clear();
    rig.SetParam(kSelected, "/elsewhere/Gone.wav");
    rig.browser->UpdateViewFromModel(kSelected);
    EXPECT_TRUE(rig.browser->mSelectionNotFound);
    EXPECT_EQ(rig.browser->mSelectedNode->GetDisplayName(), "one");
    EXPECT_EQ(rig.signals, (std::vector<std::string> {"ItemPathChanged=", "ItemNameChanged=Gone",
                                                      "ParentItemNameChanged=", "FirstColumnItemNameChanged="}));

    // A key commits the next leaf into the parameter, whose notification comes back to the browser.
    EXPECT_TRUE(rig.browser->keyPressed(testkit::gui::MakeKey(juce::KeyPress::downKey)));
    EXPECT_EQ(rig.Param(kSelected), rig.Resources() + "/s/Factory/Bass/two.wav");
    ASSERT_NE(rig.browser->mSelectedNode, nullptr);
    EXPECT_EQ(rig.browser->mSelectedNode->GetDisplayName(), "two");
}

TEST(MCBFileBrowser, DeletesOnlyScannedFilesOfTheEntryFoldersAndNeverUserFolderContent)
{
    FileBrowserRig rig;
    testkit::TempDir outside;
    for (const char* file : {"s/Factory/f.wav", "s/User/Sub/u.wav", "s/User/Sub/v.wav"})
        rig.Write(file);
    outside.Write("mine/kept.wav", "x");
    const std::string mine = fs::canonical(outside.Path() / "mine").generic_string();
    rig.folder.Write("uf.json", R"({"user-folders": [")" + mine + R"("]})");
    ASSERT_TRUE(rig.Build(R"(root-folder="s" extensions=".wav" user-folders-file="uf.json")", ""))
        << rig.builder.GetLastError();
    rig.Show();
    bool soundDesign = false;
    rig.browser->mSoundDesignModeQuery = [&] { return soundDesign; };
    rig.browser->RefreshData();
    const auto deletable = [&](const std::string& name) {
        MCBTreeNode* node = rig.Node(name);
        return rig.browser->GetItemInfo(node->mDepth, *node->mIndex).isDeletable;
    };
    // A file directly inside an entry folder counts as factory content; below a user entry's folder it does not.
    EXPECT_FALSE(deletable("f"));
    EXPECT_TRUE(deletable("mine"));
    rig.browser->SelectItem(rig.Node("Sub"), false);
    EXPECT_TRUE(deletable("u"));
    rig.browser->SelectItem(rig.Node("mine"), false);
    EXPECT_FALSE(deletable("kept"));
    soundDesign = true;
    rig.browser->RefreshData();
    EXPECT_TRUE(deletable("f"));

    // A file of the user entry: asked, then removed from the disk.
    rig.browser->AskDeleteItem(rig.Node("u"));
    EXPECT_EQ(rig.Popup().mMessageElement->GetText(), "Are you sure you want to remove this file ?");
    rig.Popup().mButtons[0].action();
    EXPECT_FALSE(fs::exists(rig.Resources() + "/s/User/Sub/u.wav"));
    EXPECT_EQ(rig.Node("u"), nullptr);

    // A file inside a user folder: no question, and the data call refuses it.
    rig.Popup().setVisible(false);
    rig.browser->AskDeleteItem(rig.Node("kept"));
    EXPECT_FALSE(rig.Popup().isVisible());
    EXPECT_FALSE(rig.browser->DeleteItemData(rig.Node("kept")));
    EXPECT_TRUE(fs::exists(outside.Path() / "mine/kept.wav"));

    // The user folder itself: removed from the list and the browser, kept on the disk.
    rig.browser->AskDeleteItem(rig.Node("mine"));
    EXPECT_EQ(rig.PopupTitle(), "Remove Folder");
    EXPECT_EQ(rig.Popup().mMessageElement->GetText(),
              "Are you sure you want to remove this folder (it will not be deleted from the disk) ?");
    // Answered after a rebuild, it does nothing.
    rig.browser->RefreshData();
    rig.Popup().mButtons[0].action();
    EXPECT_EQ(rig.Folders(), (std::vector<std::string> {mine}));
    rig.browser->AskDeleteItem(rig.Node("mine"));
    rig.Popup().mButtons[0].action();
    EXPECT_TRUE(rig.Folders().empty());
    EXPECT_EQ(rig.Node("mine"), nullptr);
    EXPECT_TRUE(fs::exists(outside.Path() / "mine/kept.wav"));
    EXPECT_EQ(ReadAll(rig.folder.Path() / "uf.json").find("mine"), std::string::npos);

    // A file replaced by a link to the outside after the scan is not followed.
    fs::remove(rig.Resources() + "/s/User/Sub/v.wav");
    fs::create_symlink(outside.Path() / "mine/kept.wav", rig.Resources() + "/s/User/Sub/v.wav");
    EXPECT_FALSE(rig.browser->DeleteItemData(rig.Node("v")));
    EXPECT_TRUE(fs::exists(outside.Path() / "mine/kept.wav"));
}

TEST(MCBFileBrowser, UserFolderListAddRemoveAndFailures)
{
    FileBrowserRig rig;
    testkit::TempDir outside;
    rig.Write("s/Factory/f.wav");
    outside.Write("a/one.wav", "x");
    outside.Write("b/two.wav", "x");
    const std::string a = fs::canonical(outside.Path() / "a").generic_string();
    const std::string b = fs::canonical(outside.Path() / "b").generic_string();
    ASSERT_TRUE(rig.Build(R"(root-folder="s" extensions=".wav" user-folders-file="lists/uf.json")"))
        << rig.builder.GetLastError();
    const fs::path file = rig.folder.Path() / "lists/uf.json";
    EXPECT_FALSE(fs::exists(file));

    // The first add creates the file and its folder; a second add of the same folder changes nothing.
    rig.browser->AddUserFolder(a);
    rig.browser->AddUserFolder(outside.Path().string() + "/b/../a");
    EXPECT_EQ(rig.Folders(), (std::vector<std::string> {a}));
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(rig.Names(), "a,f");
    const std::string json = ReadAll(file);
    EXPECT_NE(json.find('\n'), std::string::npos);
    EXPECT_EQ(juce::JSON::parse(juce::String(json)).getProperty("user-folders", {}).size(), 1);

    // Not a folder that resolves, or a whole drive: the error popup, the list and the file unchanged.
    testkit::LogCapture log("filesystem debug\n");
    for (const std::string& bad : {std::string("/nowhere/at/all"), std::string("/"), std::string("")})
    {
        rig.Popup().setVisible(false);
        rig.browser->AddUserFolder(bad);
        EXPECT_EQ(rig.PopupTitle(), "User Folder Error") << bad;
        EXPECT_TRUE(rig.Popup().isVisible()) << bad;
        EXPECT_EQ(rig.Folders(), (std::vector<std::string> {a})) << bad;
        EXPECT_EQ(ReadAll(file), json) << bad;
    }
    EXPECT_EQ(log.Starting("Tried to add unsupported user path to MCB : fb. Error path is : /").size(), 2u);

    // Removing a folder that is not listed rewrites the same list.
    fs::remove(file);
    rig.browser->RemoveUserFolder(b, true);
    EXPECT_EQ(ReadAll(file), json);

    // A write that fails half-way keeps the old file byte-identical and leaves no temporary file.
    {
        testkit::ScopedFileSizeLimit limit(json.size() + 2);
        rig.browser->AddUserFolder(b);
    }
    EXPECT_EQ(ReadAll(file), json);
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
    // The list is the file's after the next build.
    EXPECT_EQ(rig.Folders(), (std::vector<std::string> {a}));

    // Through the slots.
    rig.browser->AddUserFolder(b);
    EXPECT_EQ(rig.Folders(), (std::vector<std::string> {a, b}));
    rig.browser->RemoveUserFolder(a, true);
    EXPECT_EQ(rig.Folders(), (std::vector<std::string> {b}));
    EXPECT_EQ(rig.Names(), "b,f");
}

TEST(MCBFileBrowser, SavesOnlyFilesAndSaveAsAsksBeforeReplacing)
{
    {
        // No parameter bound: the root is selected after a build, and "Save" emits nothing.
        FileBrowserRig rig;
        rig.Write("s/Factory/f.wav");
        ASSERT_TRUE(rig.Build(R"(root-folder="s" extensions=".wav" default-item="Factory/f.wav")", ""))
            << rig.builder.GetLastError();
        rig.Listen({"SaveFile"});
        EXPECT_EQ(rig.browser->mSelectedNode, rig.browser->mRoot.get());
        rig.browser->Save();
        EXPECT_TRUE(rig.signals.empty());
        // A folder neither.
        rig.Write("s/User/Sub/g.wav");
        rig.browser->RefreshData();
        rig.browser->mSelectedNode = rig.Node("Sub");
        rig.browser->Save();
        EXPECT_TRUE(rig.signals.empty());
        // A file: written over without asking.
        rig.browser->mSelectedNode = rig.Node("g");
        rig.browser->Save();
        EXPECT_EQ(rig.signals, (std::vector<std::string> {"SaveFile=" + rig.Resources() + "/s/User/Sub/g.wav"}));
    }
    {
        // Where the user folder can be made neither in the resources folder nor in the shared data folder, the
        // GUI still builds; Save As then only logs.
        FileBrowserRig rig;
        rig.folder.Write("s", "a file where the folder should be");
        testkit::TempDir programData;
        programData.Write("Velmora", "a file where the folder should be");
        testkit::ScopedEnv data("ZORVEK_PROGRAMDATA", programData.Path().string());
        testkit::LogCapture log("init debug\n");
        ASSERT_TRUE(rig.Build(R"(root-folder="s" extensions=".wav" create-user-directory="1")"))
            << rig.builder.GetLastError();
        EXPECT_TRUE(rig.browser->mUserDirectory.empty());
        EXPECT_FALSE(log.Starting("[MCBFileBrowser] fb : could not create the user folder").empty());
        rig.browser->SaveAs();
        EXPECT_TRUE(log.Contains("User folder is none. Can't save file."));
        EXPECT_FALSE(rig.browser->mTextInputPopup->isVisible());
    }

    FileBrowserRig rig;
    rig.Write("s/Factory/f.wav");
    ASSERT_TRUE(rig.Build(R"(root-folder="s" extensions=".wav;.aif" create-user-directory="1")", "N"))
        << rig.builder.GetLastError();
    const std::string user = rig.Resources() + "/s/User/User";
    EXPECT_EQ(rig.browser->mUserDirectory, user);
    EXPECT_TRUE(fs::is_directory(user));
    rig.Listen({"SaveFile", "ItemNameChanged"});

    rig.browser->SaveAs();
    EXPECT_TRUE(rig.browser->mTextInputPopup->isVisible());
    // Names the popup keeps open on: empty, blank or dot at an end, reserved, or a path.
    for (const char* name : {"", " Bass", "Bass.", "..", "CON", "../x", "a/b", "a\\b"})
        EXPECT_FALSE(rig.browser->ConfirmSaveAs(name)) << name;
    EXPECT_TRUE(rig.signals.empty());

    EXPECT_TRUE(rig.browser->ConfirmSaveAs("Bass"));
    EXPECT_EQ(rig.signals, (std::vector<std::string> {"SaveFile=" + user + "/Bass.wav", "ItemNameChanged=Bass"}));
    // Only the name is bound: it holds the new file's name, and the new file is selected.
    EXPECT_EQ(rig.Param(kSelectedName), "Bass");
    ASSERT_NE(rig.browser->mSelectedNode, nullptr);
    EXPECT_EQ(rig.browser->mSelectedNode->GetFullPath(false), user + "/Bass.wav");

    // Again: the question first; "Cancel" saves nothing, "Ok" saves.
    rig.signals.clear();
    EXPECT_TRUE(rig.browser->ConfirmSaveAs("Bass"));
    EXPECT_TRUE(rig.signals.empty());
    EXPECT_EQ(rig.Popup().mMessageElement->GetText(), "File 'Bass' already exists. Do you want to replace it?");
    rig.Popup().mButtons[2].action();
    EXPECT_TRUE(rig.signals.empty());
    EXPECT_TRUE(rig.browser->ConfirmSaveAs("Bass"));
    rig.Popup().mButtons[0].action();
    EXPECT_EQ(rig.signals, (std::vector<std::string> {"SaveFile=" + user + "/Bass.wav"}));
}

// Nothing can be written into the resources folder: the GUI builds and lists what is there, and the user's own
// folder and the user folder list are kept under the shared data folder, so Save As writes there, the saved file
// is listed, and an added folder outlives the next build.
TEST(MCBFileBrowser, AReadOnlyResourcesFolderStillBuildsTheGui)
{
    FileBrowserRig rig;
    testkit::TempDir outside;
    testkit::TempDir programData;
    testkit::ScopedEnv data("ZORVEK_PROGRAMDATA", programData.Path().string());
    rig.Write("s/Factory/f.wav");
    rig.Write("main_gui.xml");
    outside.Write("a/one.wav", "x");
    testkit::ImmutableFolderTree readOnly(rig.folder.Path());
    if (!readOnly.IsLocked())
        GTEST_SKIP() << "this file system cannot lock the resources folder";
    testkit::LogCapture log("init debug\ngui debug\n");
    ASSERT_TRUE(rig.Build(R"(root-folder="s" extensions=".wav" create-user-directory="1" user-folders-file="uf.json")"))
        << rig.builder.GetLastError();
    const fs::path user = programData.Path() / "Velmora/s/User/User";
    EXPECT_EQ(rig.browser->mUserDirectory, user.generic_string());
    EXPECT_TRUE(fs::is_directory(user));
    EXPECT_TRUE(log.Starting("[MCBFileBrowser] fb : could not create the user folder").empty());
    rig.Listen({"SaveFile"});
    rig.browser->SaveAs();
    EXPECT_TRUE(rig.browser->mTextInputPopup->isVisible());
    EXPECT_TRUE(rig.browser->ConfirmSaveAs("Bass"));
    EXPECT_EQ(rig.signals, (std::vector<std::string> {"SaveFile=" + user.generic_string() + "/Bass.wav"}));
    rig.browser->mTextInputPopup->Hide();
    // What the owner of the signal writes is listed.
    std::ofstream(user / "Bass.wav") << "x";
    rig.browser->RefreshData();
    ASSERT_NE(rig.Node("Bass"), nullptr);
    EXPECT_EQ(rig.Node("Bass")->GetFullPath(false), user.generic_string() + "/Bass.wav");
    fs::remove(user / "Bass.wav");
    rig.browser->RefreshData();
    const std::string a = fs::canonical(outside.Path() / "a").generic_string();
    rig.browser->AddUserFolder(a);
    EXPECT_FALSE(log.Contains("Could not open user folder list JSON file uf.json for saving"));
    EXPECT_EQ(rig.Folders(), (std::vector<std::string> {a}));
    EXPECT_EQ(rig.Names(), "a,f");
    // The next build of the tree reads the list back from its file.
    rig.browser->mUserFolders.clear();
    rig.browser->RefreshData();
    EXPECT_EQ(rig.Folders(), (std::vector<std::string> {a}));
    EXPECT_TRUE(fs::exists(programData.Path() / "Velmora/uf.json"));
    readOnly.Unlock();
    EXPECT_FALSE(fs::exists(rig.folder.Path() / "s/User"));
    EXPECT_FALSE(fs::exists(rig.folder.Path() / "uf.json"));
}
