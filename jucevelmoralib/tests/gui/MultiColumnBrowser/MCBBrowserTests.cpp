/*
 * Drives multi-column browsers built from XML descriptions over temporary folders and checks what
 * reaches parameters, signals, columns and items. FolderBrowser turns a folder into a node tree,
 * FolderBuilder creates it for its own tag, and BrowserRig ties both to fake parameters and a root
 * component. A test usually builds the rig, connects to the signals, shows the browser, sends keys
 * or clicks and then reads back parameter texts and column contents. The build has to come first,
 * since the other helpers work on the browser it finds. Later tests check single items, separators
 * and a dispatcher that shows one of two browsers.
 */
#include "MessagePopupFixture.h"

#include "basictools/Resources.h"
#include "jucevelmoralib/src/MultiColumnBrowser/IMCBBrowser.h"
#include "jucevelmoralib/src/MultiColumnBrowser/IMCBBrowserItem.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBBrowserItem.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "jucevelmoralib/src/MultiColumnBrowser/MCBDispatcher.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/containers/ZoomableComponent.h"

#include "testkit/LogCapture.h"
#include "testkit/ScopedEnv.h"
#include "testkit/TempDir.h"
#include "testkit/gui/FakeParameterController.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdlib>
#include <map>
#include <optional>

namespace fs = std::filesystem;
using JuceVelmoraLib::IMCBBrowser;
using JuceVelmoraLib::IMCBBrowserItem;
using JuceVelmoraLib::MCBBrowserListContainer;
using JuceVelmoraLib::MCBTreeNode;

namespace
{
// Folders on disk below a root, sorted by name; the selection after a build is the "default-item" path.
class FolderBrowser : public IMCBBrowser
{
public:
    FolderBrowser(const std::string& name, const rapidxml::xml_node<char>* element,
                  JuceVelmoraLib::DeclarativeUI::SShared& context, const fs::path& folder)
        : IMCBBrowser(name, element, context), mFolder(folder)
    {
    }

    void CreateDataTree() override
    {
        // A node's full path is the joined path pieces from the root down, so folder pieces end in
        // a slash and leaf pieces do not: root "<tree>/", then "bass/", then "a.txt". The last
        // argument marks a leaf.
        mRoot = std::make_unique<MCBTreeNode>("", mFolder.string() + "/", false);
        // The depth is set before Fill runs, so it is in place when the first children are
        // attached.
        mRoot->mDepth = MCBTreeNode::kRootDepth;
        Fill(*mRoot, mFolder);
        // Counts the rebuilds, which lets a test prove that a refresh built the tree exactly once
        // more.
        ++mBuilds;
    }
    MCBTreeNode* FindSelectedNode() override
    {
        // The default item is relative to the root, like "bass/a.txt". Without one, or when the
        // path is no longer in the tree, the result is null and the build ends with nothing
        // selected.
        return mDefaultItem.empty() ? nullptr : mRoot->FindByPath(mDefaultItem);
    }
    bool DeleteItemData(MCBTreeNode* node) override
    {
        // The path is recorded before the removal, so a test sees the request whatever the disk
        // does. The overload with an error code does not throw on a failed removal, and the method
        // reports success in that case too.
        mDeleted.push_back(node->GetFullPath(false));
        std::error_code error;
        fs::remove_all(node->GetFullPath(false), error);
        return true;
    }
    void Save() override {}

    std::vector<std::string> mDeleted;
    int mBuilds = 0;

private:
    // Builds the subtree of one folder by recursion. An empty folder becomes a node without
    // children that is still not a leaf.
    static void Fill(MCBTreeNode& node, const fs::path& folder)
    {
        std::vector<fs::path> entries;
        for (const auto& entry : fs::directory_iterator(folder))
            entries.push_back(entry.path());
        // The order of directory_iterator is unspecified, and the tests address items by position.
        // Files and folders are sorted together, so "lead" lists c.txt before its folder sub.
        std::sort(entries.begin(), entries.end());
        for (const fs::path& entry : entries)
        {
            const std::string name = entry.filename().string();
            if (fs::is_directory(entry))
            {
                auto child = std::make_unique<MCBTreeNode>(name, name + "/", false);
                // The subfolder is filled before it is attached, so while it is being filled its
                // nodes cannot reach the root through their parents. AddChild then takes over the
                // complete subtree.
                Fill(*child, entry);
                node.AddChild(std::move(child));
            }
            else
            {
                // Files whose name starts with "u" stand for user content.
                auto leaf = std::make_unique<MCBTreeNode>(name, name, true);
                // The tests use this to get a deletable item: u.txt is user content, a.txt is
                // factory content.
                leaf->mIsFactory = name.front() != 'u';
                node.AddChild(std::move(leaf));
            }
        }
    }

    fs::path mFolder;
};

class FolderBuilder : public testkit::gui::TestUIBuilder
{
public:
    FolderBuilder(JuceVelmoraLib::IPresetManager* presets, SmartComponent* root, const fs::path& folder)
        : TestUIBuilder(presets, root, 0), mFolder(folder)
    {
    }
    // Handles the one tag of its own and leaves the rest to the base builder. An optional
    // "subfolder" attribute roots the browser lower down, so two browsers in one description can
    // show different parts of the same tree, "bass" and "lead" for instance.
    SmartComponent* CreateComponent(const Node* element, const std::string& tag, const std::string& title,
                                    bool& buildChildren) override
    {
        if (tag == "folderbrowser")
        {
            const auto* subfolder = element->first_attribute("subfolder");
            return new FolderBrowser(title, element, GetContext(),
                                     subfolder != nullptr ? mFolder / subfolder->value() : mFolder);
        }
        return TestUIBuilder::CreateComponent(element, tag, title, buildChildren);
    }
    fs::path mFolder;
};

enum ParamId : std::int32_t
{
    // The ids count up from here, so kLegacy is 14. The rig's lookup maps the short names used in
    // the XML to them.
    kSelected = 10,
    kPreSelected,
    kSelectedName,
    kPreSelectedName,
    kLegacy
};

// One browser with what it needs to run: files on disk, parameters, builder and root component.
// The id lookup and the signal handlers capture this, so a rig must stay where it was constructed
// and must not be copied or moved.
struct BrowserRig
{
    explicit BrowserRig(const std::vector<std::string>& files = {"bass/a.txt", "bass/b.txt", "lead/c.txt",
                                                                 "lead/sub/d.txt", "pads/e.txt"})
        : builder(&presets, &root, tree.Path())
    {
        // The files are written before any build, because the tree is read from disk when the
        // browser builds its data. Their content does not matter, just the paths.
        for (const std::string& file : files)
            tree.Write(file, "x");
        root.setSize(800, 400);
        auto& context = builder.GetContext();
        context.mParamControllerGenerator = &params;
        context.mParamIdLookup = [this](const std::string&, const std::string& name, bool&) {
            const auto found = ids.find(name);
            // A name that is not in the table answers with the highest 32-bit value instead of a
            // valid id.
            return found == ids.end() ? 0xFFFFFFFFu : static_cast<std::uint32_t>(found->second);
        };
        for (const auto& [name, id] : {std::pair<const char*, std::int32_t>("sel", kSelected),
                                       {"pre", kPreSelected},
                                       {"selname", kSelectedName},
                                       {"prename", kPreSelectedName}})
        {
            ids[name] = id;
            params.mParameters[id].name = name;
            // These four parameters carry text, so they get a data size. The legacy parameter
            // below is a switch with two items, where the value 1 stands for "on".
            params.mParameters[id].dataSize = 512;
        }
        ids["legacy"] = kLegacy;
        params.mParameters[kLegacy].name = "legacy";
        params.mParameters[kLegacy].items = {"off", "on"};
    }

    // Writes the browser element without naming list or item templates, so a caller can leave one
    // out or name a wrong one. The row is 1200 wide inside a 320 wide zoomable part, which leaves
    // room to scroll. Two tests search for the text check-bounds="0"/> and replace it with
    // declared columns, so it has to stay exactly like this and appear first on the row element.
    static std::string Element(const std::string& attributes, const std::string& children = DefaultChildren())
    {
        return R"(<folderbrowser title="br" x="0" y="0" w="320" h="300" zoomable-component="br_zoom"
                   list-container="br_row" )" +
               attributes + R"(>
              <multiple_params title="selected-item" param="sel"/>
              <multiple_params title="pre-selected-item" param="pre"/>
              <multiple_params title="selected-item-name" param="selname"/>
              <multiple_params title="pre-selected-item-name" param="prename"/>
              <multiple_params title="legacy-activated" param="legacy"/>
              <zoomablecomponent title="br_zoom" x="0" y="0" w="320" h="300" attached_comp="br_row" zooming="0">
                <flex-horizontal title="br_row" x="0" y="0" w="1200" h="300" check-bounds="0"/>
              </zoomablecomponent>)" +
               children + "</folderbrowser>";
    }
    // The titles match the templates that Build() names. A column 300 high with items 20 high
    // shows 15 rows, a number the test on item creation depends on.
    static std::string DefaultChildren()
    {
        return R"(<MCBBrowserlistcontainer title="br_col" x="0" y="0" w="150" h="300"/>
                  <MCBBrowsertextitem title="br_item" x="0" y="0" w="150" h="20" bg-color-pre-selected="ff102030"/>)";
    }

    // Names both templates, puts the caller's attributes behind them and looks up the finished
    // browser. On false the builder's last error tells why. The popup element comes along because
    // a delete question is shown in it.
    bool Build(const std::string& attributes, const std::string& children = DefaultChildren())
    {
        const bool built = folder.Build(
            builder, "<gui><components>" + testfixtures::MessagePopupElement() +
                         Element("list-template=\"br_col\" item-template=\"br_item\" " + attributes, children) +
                         "</components></gui>");
        if (!built)
            return false;
        browser = dynamic_cast<FolderBrowser*>(root.FindChild("br", true));
        return browser != nullptr;
    }
    bool BuildRaw(const std::string& element)
    {
        const bool built = folder.Build(builder, "<gui><components>" + testfixtures::MessagePopupElement() + element +
                                                     "</components></gui>");
        // Unlike Build(), this clears the browser pointer when the build fails, and it adds no
        // templates to the element.
        browser = built ? dynamic_cast<FolderBrowser*>(root.FindChild("br", true)) : nullptr;
        return browser != nullptr;
    }
    // Visibility changes behaviour, not just looks: in pre-selection mode a hidden browser commits
    // a step at once, while a visible one waits for Return. Tests of keys therefore show the
    // browser first.
    void ShowOnDesktop()
    {
        root.addToDesktop(0);
        root.setVisible(true);
        browser->Show();
    }
    std::string Text(std::int32_t id)
    {
        const std::string& data = params.mParameters[id].data;
        // The data may go on after the text, so it is cut at the first zero character. Without
        // one, find gives npos and the whole string is returned.
        return data.substr(0, data.find('\0'));
    }
    std::string Path(const std::string& relative) const { return tree.Path().string() + "/" + relative; }
    MCBBrowserListContainer& Column(std::uint64_t index)
    {
        MCBBrowserListContainer* column = browser->GetColumn(index);
        EXPECT_NE(column, nullptr) << index;
        return *column;
    }
    // The texts of the created items of a column, "-" for an item not made.
    std::string Items(std::uint64_t index)
    {
        std::string out;
        MCBBrowserListContainer& column = Column(index);
        for (std::uint64_t i = 0; i < column.GetItemCount(); ++i)
        {
            IMCBBrowserItem* item = column.GetItem(i);
            // An item that exists gives its text, one outside the created range gives "-", so a
            // long list still yields one entry per row.
            out += (out.empty() ? "" : ",") + (item == nullptr ? std::string("-") : item->mItemText);
        }
        return out;
    }
    std::string SelectedText(std::uint64_t index)
    {
        MCBBrowserListContainer& column = Column(index);
        IMCBBrowserItem* item = column.GetItem(column.mSelectedIndex);
        return item == nullptr ? "<none>" : item->mItemText;
    }
    bool Key(int code) { return browser->keyPressed(testkit::gui::MakeKey(code)); }
    // Records the browser's signals as "name=text".
    void Listen()
    {
        for (const char* name :
             {"ItemNameChanged", "ParentItemNameChanged", "FirstColumnItemNameChanged", "ItemPathChanged"})
        {
            JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
            ASSERT_TRUE(browser->GetSignal(name, entry));
            auto* signal = JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(const std::string&)>(entry);
            ASSERT_NE(signal, nullptr);
            // The name is copied into a string held by the handler, which runs long after the loop
            // has ended.
            signal->connect(
                [this, name = std::string(name)](const std::string& text) { signals.push_back(name + "=" + text); });
        }
    }

    testkit::TempDir tree;
    testkit::gui::FakeParameterControllerGenerator params;
    std::map<std::string, std::int32_t> ids;
    testkit::gui::DescriptionFolder folder;
    testkit::gui::FakePresetManager presets;
    JuceVelmoraLib::DeclarativeUI::SmartComponent root {"View Component"};
    FolderBuilder builder;
    FolderBrowser* browser = nullptr;
    std::vector<std::string> signals;
};
} // namespace

TEST(MCBBrowser, BrowsesAFolderTreeAcrossColumnsByKeysAndClicks)
{
    BrowserRig rig;
    ASSERT_TRUE(
        rig.Build(R"(pre-selection="0" animation-duration-ms="0" default-item="bass/a.txt" close-on-click="0")"))
        << rig.builder.GetLastError();
    rig.Listen();
    rig.ShowOnDesktop();
    // The default item lies one folder deep, so two columns are needed: the root's folders and the
    // files of "bass".
    ASSERT_EQ(rig.browser->mColumns.size(), 2u);
    EXPECT_EQ(rig.Column(0).getName(), "List #0");
    EXPECT_EQ(rig.Column(1).mColumnIndex, 1u);
    EXPECT_EQ(rig.Items(0), "bass,lead,pads");
    EXPECT_EQ(rig.Items(1), "a.txt,b.txt");
    EXPECT_EQ(rig.SelectedText(0), "bass");
    EXPECT_EQ(rig.SelectedText(1), "a.txt");

    // Down selects the next leaf, writes both parameters and emits the four signals in order.
    EXPECT_TRUE(rig.Key(juce::KeyPress::downKey));
    EXPECT_EQ(rig.Text(kSelected), rig.Path("bass/b.txt"));
    EXPECT_EQ(rig.Text(kSelectedName), "b.txt");
    // In a tree two levels deep the parent and the first-column item are the same folder, so both
    // signals say "bass". The click on d.txt further down tells them apart.
    EXPECT_EQ(rig.signals,
              (std::vector<std::string> {"ParentItemNameChanged=bass", "FirstColumnItemNameChanged=bass",
                                         "ItemNameChanged=b.txt", "ItemPathChanged=" + rig.Path("bass/b.txt")}));
    // Past the folder's end the walk goes on into the next folder, whose column shows again.
    EXPECT_TRUE(rig.Key(juce::KeyPress::downKey));
    EXPECT_EQ(rig.Text(kSelected), rig.Path("lead/c.txt"));
    EXPECT_EQ(rig.SelectedText(0), "lead");
    EXPECT_EQ(rig.Items(1), "c.txt,sub");

    // Left selects the folder: no signal, no parameter; right goes back into it.
    rig.signals.clear();
    EXPECT_TRUE(rig.Key(juce::KeyPress::leftKey));
    EXPECT_EQ(rig.browser->mSelectedNode->mName, "lead");
    EXPECT_TRUE(rig.signals.empty());
    EXPECT_EQ(rig.Text(kSelected), rig.Path("lead/c.txt"));
    EXPECT_TRUE(rig.Key(juce::KeyPress::rightKey));
    EXPECT_EQ(rig.browser->mSelectedNode->mName, "c.txt");

    // Clicks: a folder opens the next column (made when first needed), a leaf commits.
    testkit::gui::Click(*rig.Column(1).GetItem(1), {5.0f, 5.0f});
    ASSERT_EQ(rig.browser->mColumns.size(), 3u);
    EXPECT_EQ(rig.Column(2).getName(), "List #2");
    EXPECT_EQ(rig.Items(2), "d.txt");
    rig.signals.clear();
    testkit::gui::Click(*rig.Column(2).GetItem(0), {5.0f, 5.0f});
    EXPECT_EQ(rig.Text(kSelected), rig.Path("lead/sub/d.txt"));
    // The parent is now sub while the first column still says lead. The path signal comes last,
    // after the three names.
    EXPECT_EQ(rig.signals,
              (std::vector<std::string> {"ParentItemNameChanged=sub", "FirstColumnItemNameChanged=lead",
                                         "ItemNameChanged=d.txt", "ItemPathChanged=" + rig.Path("lead/sub/d.txt")}));
    // The whole path stays highlighted.
    EXPECT_EQ(rig.SelectedText(0), "lead");
    EXPECT_EQ(rig.SelectedText(1), "sub");
    EXPECT_TRUE(rig.Column(2).GetItem(0)->GetToggleState());

    // Escape hides; a key the browser does not know is left to others.
    EXPECT_FALSE(rig.Key('x'));
    EXPECT_TRUE(rig.Key(juce::KeyPress::escapeKey));
    EXPECT_FALSE(rig.browser->isVisible());
}

TEST(MCBBrowser, PreSelectionWaitsForReturn)
{
    BrowserRig rig;
    // Pre-selection is on when the attribute is absent. With close-on-return="0" the browser
    // survives the Return key, so its visibility can be checked afterwards.
    ASSERT_TRUE(rig.Build(R"(animation-duration-ms="0" default-item="bass/a.txt" close-on-return="0")"))
        << rig.builder.GetLastError();
    rig.Listen();
    rig.ShowOnDesktop();
    EXPECT_TRUE(rig.Key(juce::KeyPress::downKey));
    EXPECT_EQ(rig.Text(kPreSelected), rig.Path("bass/b.txt"));
    EXPECT_EQ(rig.Text(kPreSelectedName), "b.txt");
    // The committed parameter stays empty here, because the default item is selected by the build
    // without being written.
    EXPECT_EQ(rig.Text(kSelected), "");
    EXPECT_TRUE(rig.signals.empty());
    // The pre-selected item shows the pre-selected colour, the selected one keeps its state.
    EXPECT_EQ(rig.Column(1).mPreSelectedIndex, 1u);
    EXPECT_EQ(rig.Column(1).GetItem(1)->mActiveBackgroundColour, juce::Colour(0xff102030u));

    EXPECT_TRUE(rig.Key(juce::KeyPress::returnKey));
    EXPECT_EQ(rig.Text(kSelected), rig.Path("bass/b.txt"));
    EXPECT_EQ(rig.Text(kSelectedName), "b.txt");
    // Return sends the same four signals in the same order as a direct commit, so listeners need
    // not know which mode is on.
    ASSERT_EQ(rig.signals.size(), 4u);
    EXPECT_EQ(rig.signals[0], "ParentItemNameChanged=bass");
    EXPECT_EQ(rig.signals[3], "ItemPathChanged=" + rig.Path("bass/b.txt"));
    EXPECT_TRUE(rig.browser->isVisible());

    // "Next" while hidden commits at once.
    rig.browser->setVisible(false);
    rig.signals.clear();
    rig.browser->SelectNext();
    // b.txt was the last file of "bass", so the step goes on to the first leaf of "lead". It lands
    // in the committed parameter without a Return.
    EXPECT_EQ(rig.Text(kSelected), rig.Path("lead/c.txt"));
    EXPECT_EQ(rig.signals.size(), 4u);
}

TEST(MCBBrowser, ADeleteQuestionActsOnlyWhileTheTreeIsUnchanged)
{
    // The capture exists before the browser does, so it also receives what is logged during the
    // build.
    testkit::LogCapture log("gui debug\n");
    BrowserRig rig;
    ASSERT_TRUE(rig.Build(R"(pre-selection="0" animation-duration-ms="0" default-item="bass/a.txt")"))
        << rig.builder.GetLastError();
    rig.ShowOnDesktop();
    auto* popup = dynamic_cast<JuceVelmoraLib::MessagePopup*>(rig.root.FindChild("MessagePopup", true));
    ASSERT_NE(popup, nullptr);

    rig.browser->AskDeleteItem(rig.browser->mRoot->FindByPath("bass/b.txt"));
    // A refresh builds a new tree, so the node the question was asked about is gone although the
    // file is still there. The answer must notice this and delete nothing, since acting on the old
    // node would use a dead pointer.
    rig.browser->RefreshData();
    ASSERT_TRUE(popup->mButtons[0].action);
    popup->mButtons[0].action();
    EXPECT_TRUE(rig.browser->mDeleted.empty());
    EXPECT_TRUE(fs::exists(rig.Path("bass/b.txt")));
    EXPECT_FALSE(log.Starting("[IMCBBrowser] br : the list changed since the question").empty());

    // Answered at once, it deletes; the selected leaf's neighbour takes the selection.
    rig.browser->AskDeleteItem(rig.browser->mRoot->FindByPath("bass/a.txt"));
    popup->mButtons[0].action();
    EXPECT_EQ(rig.browser->mDeleted, (std::vector<std::string> {rig.Path("bass/a.txt")}));
    // The deletion also brings the tree up to date, so nodes found before it must not be used
    // after it.
    EXPECT_EQ(rig.browser->mRoot->FindByPath("bass/a.txt"), nullptr);
    ASSERT_NE(rig.browser->mSelectedNode, nullptr);
    EXPECT_EQ(rig.browser->mSelectedNode->mName, "b.txt");
    EXPECT_EQ(rig.Items(1), "b.txt");
}

TEST(MCBBrowser, MovesDownAndBackUpReleaseTheirColumns)
{
    BrowserRig rig;
    ASSERT_TRUE(rig.Build(R"(pre-selection="0" animation-duration-ms="0" default-item="bass/a.txt")"))
        << rig.builder.GetLastError();
    rig.ShowOnDesktop();
    auto* container = rig.browser->mListContainer;
    ASSERT_NE(container, nullptr);
    // Both nodes stay valid through the loop because nothing in it rebuilds the tree. d.txt lies
    // three levels deep and needs three columns; the folder "bass" needs its own column and the
    // one for its content.
    MCBTreeNode* deep = rig.browser->mRoot->FindByPath("lead/sub/d.txt");
    MCBTreeNode* top = rig.browser->mRoot->FindByPath("bass");
    for (int i = 0; i < 100; ++i)
    {
        rig.browser->SelectItem(deep, false);
        EXPECT_EQ(rig.browser->mColumns.size(), 3u);
        rig.browser->SelectItem(top, false);
        EXPECT_EQ(rig.browser->mColumns.size(), 2u);
        // Two columns are live after the move up, so the limit of 4 leaves room for two children
        // more. If released columns piled up, a hundred rounds would pass it quickly.
        EXPECT_LE(container->GetNamedChildren().size(), 4u);
    }
    // Released columns are destroyed later, from the message loop, so the loop has to run before
    // the count can reach zero. The wait ends early once it does.
    testkit::gui::PumpUntil([&] { return rig.browser->ReleasedColumnCount() == 0; }, 2000);
    EXPECT_EQ(rig.browser->ReleasedColumnCount(), 0u);
    EXPECT_LE(container->GetNamedChildren().size(), 3u);
}

TEST(MCBBrowser, ADeclaredOnlyBrowserKeepsItsColumns)
{
    BrowserRig rig;
    // This element names an item template and no list template, so the browser has to live with
    // the columns declared in its row.
    const std::string element = BrowserRig::Element(
        R"(pre-selection="0" animation-duration-ms="0" default-item="bass/a.txt" item-template="br_item")",
        R"(<MCBBrowsertextitem title="br_item" x="0" y="0" w="150" h="20"/>)");
    // The declared columns sit in the row.
    std::string withColumns = element;
    const std::string rowEnd = R"(check-bounds="0"/>)";
    // Turns the self-closing row into one with two child columns and its own closing tag.
    withColumns.replace(withColumns.find(rowEnd), rowEnd.size(),
                        R"(check-bounds="0"><MCBBrowserlistcontainer title="c0" x="0" y="0" w="150" h="300"/>)"
                        R"(<MCBBrowserlistcontainer title="c1" x="150" y="0" w="150" h="300"/></flex-horizontal>)");
    ASSERT_TRUE(rig.BuildRaw(withColumns)) << rig.builder.GetLastError();
    rig.ShowOnDesktop();
    MCBBrowserListContainer* c0 = rig.browser->GetColumn(0);
    MCBBrowserListContainer* c1 = rig.browser->GetColumn(1);
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1->getName(), "c1");
    for (int i = 0; i < 10; ++i)
    {
        // A round goes from pads back to bass and then commits b.txt. The second column is
        // refilled with each folder and not replaced, which the pointer comparison below confirms.
        testkit::gui::Click(*c0->GetItem(2), {5.0f, 5.0f});
        EXPECT_EQ(rig.Items(1), "e.txt");
        testkit::gui::Click(*c0->GetItem(0), {5.0f, 5.0f});
        testkit::gui::Click(*c1->GetItem(1), {5.0f, 5.0f});
    }
    EXPECT_EQ(rig.browser->GetColumn(0), c0);
    EXPECT_EQ(rig.browser->GetColumn(1), c1);
    EXPECT_EQ(rig.Items(1), "a.txt,b.txt");
    EXPECT_EQ(rig.Text(kSelected), rig.Path("bass/b.txt"));
    // A third column needs a list template.
    testkit::gui::Click(*c0->GetItem(1), {5.0f, 5.0f});
    // "lead" is open now and row 1 of its column is the folder sub. Its content needs a third
    // column, and with none declared and no template to clone the browser throws.
    EXPECT_THROW(rig.browser->OnItemClicked(1, 1), Velmora::CException);
}

// Each column tag makes a column whose list is a flexible column; with two items per row its rows wrap, and
// the list's own layout never moves an item from where the column placed it.
TEST(MCBBrowser, ColumnTagsMakeFlexListsThatKeepTheirItemsInTheGrid)
{
    for (const char* tag : {"MCBBrowserlist", "MCBBrowsercolumn"})
    {
        SCOPED_TRACE(tag);
        // The files lie directly in the root, so the first column shows all five and the second
        // one stays free for the tag being tested.
        BrowserRig rig({"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"});
        std::string element = BrowserRig::Element(
            R"(pre-selection="0" animation-duration-ms="0" default-item="a.txt" item-template="br_item")",
            R"(<MCBBrowsertextitem title="br_item" x="0" y="0" w="100" h="20"/>)");
        const std::string rowEnd = R"(check-bounds="0"/>)";
        element.replace(element.find(rowEnd), rowEnd.size(),
                        R"(check-bounds="0"><MCBBrowserlistcontainer title="c0" x="0" y="0" w="200" h="300" )"
                        R"(number-of-column="2"/><)" +
                            std::string(tag) + R"( title="c1" x="200" y="0" w="150" h="300"/></flex-horizontal>)");
        ASSERT_TRUE(rig.BuildRaw(element)) << rig.builder.GetLastError();
        rig.ShowOnDesktop();
        MCBBrowserListContainer* grid = rig.browser->GetColumn(0);
        MCBBrowserListContainer* plain = rig.browser->GetColumn(1);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(plain->getName(), "c1");
        EXPECT_EQ(plain->GetList()->GetDirection(), JuceVelmoraLib::DeclarativeUI::Flex::Column);
        EXPECT_EQ(plain->GetList()->GetWrap(), JuceVelmoraLib::DeclarativeUI::Flex::NoWrap);
        EXPECT_EQ(grid->GetList()->GetDirection(), JuceVelmoraLib::DeclarativeUI::Flex::Column);
        EXPECT_EQ(grid->GetList()->GetWrap(), JuceVelmoraLib::DeclarativeUI::Flex::WrapLines);
        EXPECT_FALSE(rig.browser->mKeyHandlingEnabled);

        ASSERT_EQ(rig.Items(0), "a.txt,b.txt,c.txt,d.txt,e.txt");
        // Reads the position of each item through the column, which needs all of them created.
        // Five items fit in the visible part, so none is missing.
        const auto bounds = [&] {
            std::vector<juce::Rectangle<int>> all;
            for (std::uint64_t i = 0; i < grid->GetItemCount(); ++i)
                all.push_back(grid->GetItem(i)->getBounds());
            return all;
        };
        const std::vector<juce::Rectangle<int>> placed = bounds();
        // Index 1 is row 0, place 1, which gives x = 100 and y = 0. Index 4 is row 2, place 0,
        // which gives x = 0 and y = 2 * 20 = 40.
        EXPECT_EQ(placed[1], juce::Rectangle<int>(100, 0, 100, 20));
        EXPECT_EQ(placed[4], juce::Rectangle<int>(0, 40, 100, 20));
        // A resized list, a child shown again and a layout request leave every item where it is.
        grid->GetList()->setSize(260, 400);
        grid->GetItem(2)->setVisible(false);
        grid->GetItem(2)->setVisible(true);
        grid->GetList()->LayoutChildren();
        EXPECT_EQ(bounds(), placed);
        testkit::gui::Click(*grid->GetItem(3), {5.0f, 5.0f});
        EXPECT_EQ(rig.Text(kSelected), rig.Path("d.txt"));
    }
}

TEST(MCBBrowser, ScrollsWithAnEasedAnimationOnTheInjectedClock)
{
    BrowserRig rig;
    ASSERT_TRUE(rig.Build(R"(pre-selection="0" animation-duration-ms="100" easing="Linear" default-item="bass/a.txt")"))
        << rig.builder.GetLastError();
    std::int64_t now = 0;
    // The clock is replaced before the browser is shown, so any scroll takes its start time from
    // the test's own variable. It counts in nanoseconds.
    rig.browser->mClock = [&now] { return now; };
    rig.ShowOnDesktop();
    auto& viewport = rig.browser->mZoomableComponent->GetViewport();
    viewport.setViewPosition(0, 0);
    // Showing the browser may already have started a scroll. Position and flag are reset so that
    // the next selection starts from 0.
    rig.browser->mIsScrolling = false;
    // Three columns of 150 are 450 wide and the visible part is 320, so the new column can be seen
    // in full only after scrolling right.
    rig.browser->SelectItem(rig.browser->mRoot->FindByPath("lead/sub/d.txt"), false);
    ASSERT_TRUE(rig.browser->mIsScrolling);
    const int target = rig.browser->mScrollTarget;
    EXPECT_GT(target, 0);
    // 50,000,000 ns are 50 of the 100 ms, and with linear easing half the time means half the way.
    now = 50'000'000;
    rig.browser->timerCallback();
    EXPECT_EQ(viewport.getViewPositionX(), target / 2);
    // 101 ms lie just past the end. The position must then be exactly the target and not
    // overshoot, and the scroll is finished.
    now = 101'000'000;
    rig.browser->timerCallback();
    EXPECT_EQ(viewport.getViewPositionX(), target);
    EXPECT_FALSE(rig.browser->mIsScrolling);
}

TEST(MCBBrowser, ItemsAreMadeOnlyAroundWhatIsShown)
{
    std::vector<std::string> files;
    // The numbers are padded to three digits because the tree sorts by name; unpadded, "10" would
    // come before "2" and an index would no longer match its file.
    for (int i = 0; i < 1000; ++i)
        files.push_back("many/" + std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i) + ".txt");
    BrowserRig rig(files);
    ASSERT_TRUE(rig.Build(R"(pre-selection="0" animation-duration-ms="0" default-item="many/000.txt")"))
        << rig.builder.GetLastError();
    rig.ShowOnDesktop();
    MCBBrowserListContainer& column = rig.Column(1);
    EXPECT_EQ(column.GetItemCount(), 1000u);
    // 15 rows show: three windows of them are made.
    EXPECT_EQ(column.CreatedItemCount(), 45u);
    EXPECT_EQ(column.GetItem(45), nullptr);
    column.SelectIndex(500, true);
    // Row 500 is now at the top of the visible part: rows 500 to 514 show, with 15 more above (485
    // to 499) and 15 below (515 to 529).
    EXPECT_NE(column.GetItem(485), nullptr);
    EXPECT_NE(column.GetItem(529), nullptr);
    EXPECT_EQ(column.GetItem(484), nullptr);
    EXPECT_EQ(column.GetItem(530), nullptr);
    EXPECT_EQ(column.GetItem(500)->getName(), "br_item_500");
    // An item is placed by its index in the complete list, so rows without items still take up
    // their height.
    EXPECT_EQ(column.GetItem(500)->getY(), 500 * 20);
}

TEST(MCBBrowser, RandomPickAndLegacyRefresh)
{
    BrowserRig rig;
    ASSERT_TRUE(rig.Build(R"(pre-selection="0" animation-duration-ms="0" default-item="bass/a.txt")"))
        << rig.builder.GetLastError();
    rig.ShowOnDesktop();
    // The draw counts leaves in tree order, a, b, c, d, e from 0, so 3 is d.txt, two folders deep.
    // Folders are not counted.
    rig.browser->mRandom = [] { return std::uint64_t(3); };
    rig.browser->SelectRandom();
    EXPECT_EQ(rig.Text(kSelected), rig.Path("lead/sub/d.txt"));

    const int builds = rig.browser->mBuilds;
    // The fake parameter is set directly, so the browser learns of the change through the update
    // call, which switches the mode and rebuilds the tree once.
    rig.params.mParameters[kLegacy].value = 1.0f;
    rig.browser->UpdateViewFromModel(kLegacy);
    EXPECT_TRUE(rig.browser->mLegacyActivated);
    EXPECT_EQ(rig.browser->mBuilds, builds + 1);

    // An empty tree: the pick returns at once.
    for (const auto& entry : fs::directory_iterator(rig.tree.Path()))
        fs::remove_all(entry.path());
    // The tree in memory outlives the files, so it takes a refresh to make it empty. The default
    // item is then not found either.
    rig.browser->RefreshData();
    rig.browser->SelectRandom();
    EXPECT_EQ(rig.browser->mSelectedNode, nullptr);
}

TEST(MCBBrowser, RandomPickNeedsACurrentNode)
{
    // No "default-item": nothing is selected after the build, so the draw has nothing to start from.
    for (const char* mode : {R"(pre-selection="0")", R"(pre-selection="1")"})
    {
        SCOPED_TRACE(mode);
        BrowserRig rig;
        ASSERT_TRUE(rig.Build(std::string(mode) + R"( animation-duration-ms="0")")) << rig.builder.GetLastError();
        rig.ShowOnDesktop();
        ASSERT_EQ(rig.browser->GetCurrentNode(), nullptr);
        int draws = 0;
        // Counting the calls shows more than an unchanged selection would: the generator is not
        // even asked.
        rig.browser->mRandom = [&draws] {
            ++draws;
            return std::uint64_t(0);
        };
        rig.browser->SelectRandom();
        EXPECT_EQ(draws, 0);
        EXPECT_EQ(rig.browser->mSelectedNode, nullptr);
        EXPECT_EQ(rig.Text(kSelected), "");
    }
}

TEST(MCBBrowser, RandomPickIsRestrictedByTheSelectedItemsFolder)
{
    // The group comes from the committed item, not from a pre-selected one elsewhere.
    testkit::TempDir resources;
    // Each line is a group of folders joined by semicolons. A draw stays within the group of the
    // selected item, so from bass it can also reach pads.
    resources.Write("random.txt", "bass;pads\nlead\n");
    auto* lookup = Velmora::Resources::GetInstance();
    // The lookup is a single object shared by the whole process, so its folder is saved here and
    // restored after use, or later tests would search in a deleted folder.
    const std::string previous = lookup->GetResourcesFolder();
    lookup->SetResourcesFolder(resources.Path().string());
    BrowserRig rig;
    const bool built = rig.Build(
        R"(animation-duration-ms="0" default-item="bass/a.txt" close-on-return="0" random-restriction-file="random.txt")");
    // Restored before the assertion, since a failed ASSERT leaves the test at once.
    lookup->SetResourcesFolder(previous);
    ASSERT_TRUE(built) << rig.builder.GetLastError();
    rig.ShowOnDesktop();
    // The second argument of SelectItem asks for a pre-selection. The first call commits
    // bass/a.txt and the second pre-selects lead/c.txt, so the current node and the committed one
    // lie in different groups.
    rig.browser->SelectItem(rig.browser->mRoot->FindByPath("bass/a.txt"), false);
    rig.browser->SelectItem(rig.browser->mRoot->FindByPath("lead/c.txt"), true);
    ASSERT_EQ(rig.browser->GetCurrentNode(), rig.browser->mRoot->FindByPath("lead/c.txt"));

    lookup->SetResourcesFolder(resources.Path().string());
    // bass and pads hold a, b and e: the third is drawn; lead's two leaves would give c.
    rig.browser->mRandom = [] { return std::uint64_t(2); };
    rig.browser->SelectRandom();
    lookup->SetResourcesFolder(previous);
    // A random pick reaches the committed parameter without Return, although pre-selection is on
    // and the browser is visible.
    EXPECT_EQ(rig.Text(kSelected), rig.Path("pads/e.txt"));
}

TEST(MCBBrowser, TagsAreWrittenExactlyAsTheDescriptionNamesThem)
{
    BrowserRig rig;
    // The list template is written in lower case here. Tags are compared with their case, so the
    // build fails although title and attributes are right.
    EXPECT_FALSE(
        rig.BuildRaw(BrowserRig::Element(R"(list-template="br_col" item-template="br_item")",
                                         R"(<mcbbrowserlistcontainer title="br_col" x="0" y="0" w="150" h="300"/>
                                                     <MCBBrowsertextitem title="br_item" x="0" y="0" w="150" h="20"/>)")));
    BrowserRig missing;
    // The default children still contain a list template, but under another title. The build must
    // fail with a message naming the missing one and not fall back to what is there.
    EXPECT_FALSE(missing.BuildRaw(BrowserRig::Element(R"(list-template="nothere")")));
    EXPECT_NE(missing.builder.GetLastError().find("The declared list template nothere could not be found !"),
              std::string::npos);
}

namespace
{
// The icons are found by the item's title plus a fixed suffix. The delete icon covers x from 100
// to 120 within the item, which the hover test relies on.
const char* kItemWithIcons = R"(<MCBBrowserlistcontainer title="br_col" x="0" y="0" w="150" h="300"/>
    <MCBBrowsertextitem title="br_item" x="0" y="0" w="150" h="20" bg-color-pre-selected="ff102030">
      <smartcomponent title="br_item_SubMenuIcon" x="130" y="0" w="20" h="20"/>
      <smartcomponent title="br_item_DeleteIcon" x="100" y="0" w="20" h="20"/>
    </MCBBrowsertextitem>)";
} // namespace

TEST(MCBBrowserItem, IconsFollowTheStatesAndTheHover)
{
    testkit::TempDir programData;
    // Points the program data folder to an empty one, so a mode file on the machine running the
    // test cannot change which delete icons appear.
    const testkit::ScopedEnv scoped("ZORVEK_PROGRAMDATA", programData.Path().string());
    BrowserRig rig({"bass/a.txt", "bass/u.txt", "lead/c.txt"});
    ASSERT_TRUE(rig.Build(R"(pre-selection="0" animation-duration-ms="0" default-item="bass/a.txt")", kItemWithIcons))
        << rig.builder.GetLastError();
    rig.ShowOnDesktop();
    IMCBBrowserItem* folder = rig.Column(0).GetItem(1);
    IMCBBrowserItem* factory = rig.Column(1).GetItem(0);
    IMCBBrowserItem* user = rig.Column(1).GetItem(1);
    ASSERT_NE(folder->mSubMenuIcon, nullptr);
    EXPECT_EQ(factory->mSubMenuIcon, nullptr);
    // A cloned icon carries the item's own name, template title and index, before the suffix, so
    // names stay unique within a column.
    EXPECT_EQ(folder->mSubMenuIcon->getName(), "br_item_1_SubMenuIcon");
    IMCBBrowserItem& itemTemplate = *rig.Column(0).mItemTemplate;
    const std::pair<int, bool> states[] = {{1, true}, {0, false}, {3, true}, {2, false}};
    for (const auto& [state, shown] : states)
    {
        // The icon's visibility must follow the state in both directions, so the table alternates
        // between showing and hiding and starts with a state that shows it.
        folder->SetItemState(itemTemplate, state, 1);
        EXPECT_EQ(folder->mSubMenuIcon->isVisible(), shown) << state;
    }

    // Factory content offers no delete icon; user content shows it while hovered.
    EXPECT_EQ(factory->mDeleteIcon, nullptr);
    ASSERT_NE(user->mDeleteIcon, nullptr);
    EXPECT_FALSE(user->mDeleteIcon->isVisible());
    testkit::gui::MouseEnter(*user, {5.0f, 5.0f});
    EXPECT_TRUE(user->mDeleteIcon->isVisible());
    // This point is outside the item's text but on its delete icon. Moving onto a child also sends
    // the parent an exit, and if that hid the icon it could never be clicked.
    testkit::gui::MouseExit(*user, {105.0f, 5.0f});
    EXPECT_TRUE(user->mDeleteIcon->isVisible());
    // y = 30 is below the item, which is 20 high, so the pointer has really left.
    testkit::gui::MouseExit(*user, {50.0f, 30.0f});
    EXPECT_FALSE(user->mDeleteIcon->isVisible());
    // A click on it asks about that node, also when held long without moving (the toolkit then marks it dragged).
    testkit::gui::MouseDown(*user->mDeleteIcon, {5.0f, 5.0f});
    testkit::gui::MouseOptions held;
    held.modifiers = juce::ModifierKeys::leftButtonModifier;
    held.dragged = true;
    // Down and up happen at the same point, so the distance is zero and the release counts as a
    // click despite the dragged flag.
    held.downAt = juce::Point<float>(5.0f, 5.0f);
    held.downTime = juce::Time::getCurrentTime() - juce::RelativeTime::seconds(1.0);
    user->mDeleteIcon->mouseUp(testkit::gui::MakeMouseEvent(*user->mDeleteIcon, {5.0f, 5.0f}, held));
    auto* popup = dynamic_cast<JuceVelmoraLib::MessagePopup*>(rig.root.FindChild("MessagePopup", true));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    // Confirming removes u.txt and updates the list, so the item pointers taken above are not used
    // from here on; the next check asks the column again.
    popup->mButtons[0].action();
    EXPECT_EQ(rig.browser->mDeleted, (std::vector<std::string> {rig.Path("bass/u.txt")}));

    // In the sound-design mode factory content may be deleted too.
    programData.Write("Velmora/sounddesignmode.txt", "1");
    // Delete icons are made together with the items, so the mode file takes effect once a refresh
    // has made new ones.
    rig.browser->RefreshData();
    EXPECT_NE(rig.Column(1).GetItem(0)->mDeleteIcon, nullptr);
}

TEST(MCBBrowserItem, ADoubleClickCommitsOnceMoreAndCloses)
{
    BrowserRig rig;
    ASSERT_TRUE(rig.Build(R"(pre-selection="0" animation-duration-ms="0" default-item="bass/a.txt")"))
        << rig.builder.GetLastError();
    rig.Listen();
    rig.ShowOnDesktop();
    testkit::gui::DoubleClick(*rig.Column(1).GetItem(1), {5.0f, 5.0f});
    // The first click commits the leaf, the double click commits it again; the second press does nothing.
    EXPECT_EQ(rig.signals.size(), 8u);
    EXPECT_EQ(rig.Text(kSelected), rig.Path("bass/b.txt"));
    EXPECT_FALSE(rig.browser->isVisible());
}

namespace
{
// An item template whose icon is set in code.
struct IconTemplate : JuceVelmoraLib::MCBBrowserItem
{
    IconTemplate() : MCBBrowserItem("t", nullptr, "x") {}
    void SetIcon(const IconAttributes& icon) { mIcon = icon; }
};
} // namespace

TEST(MCBBrowserItem, ACopiedIconWithoutASizeKeepsItsFontAtTheTextSize)
{
    IconTemplate itemTemplate;
    itemTemplate.setBounds(0, 0, 100, 30);
    JuceVelmoraLib::Button::IconAttributes icon;
    icon.mActive = true;
    icon.mText = "x";
    // The height of 21 must not survive the copy: the icon has no size of its own, so the typeface
    // is kept and the height follows the item's text.
    icon.mFont = juce::Font("Icon Face", 21.0f, juce::Font::plain);
    itemTemplate.SetIcon(icon);
    JuceVelmoraLib::MCBBrowserItem item("i", nullptr, "y");
    // The second argument is the index that also goes into the item's name, the last one the
    // spacing between items.
    item.InitFromTemplate(itemTemplate, 0, {0, 0});
    EXPECT_EQ(item.GetIcon().mFont.getTypefaceName(), "Icon Face");
    EXPECT_FLOAT_EQ(item.GetIcon().mFont.getHeight(), item.TextElement().GetFont().getHeight());
}

TEST(MCBBrowserItem, ItemsAndSeparatorsArePlacedInTheirGrid)
{
    MCBBrowserListContainer column("c", nullptr);
    column.mItemsPerRow = 3;
    JuceVelmoraLib::MCBBrowserItem itemTemplate("t", nullptr, "x");
    itemTemplate.setBounds(10, 5, 100, 30);
    JuceVelmoraLib::MCBBrowserItem item("i", nullptr, "y");
    // The number of items per row comes from the column and the place from the index, so both are
    // set before the layout runs.
    item.mColumn = &column;
    item.mIndex = 4;
    item.LayoutInColumn(itemTemplate, {6, 6});
    EXPECT_EQ(item.getBounds(), juce::Rectangle<int>(116, 38, 100, 30));
    item.LayoutInColumn(itemTemplate, {0, 0});
    // Index 4 with three per row is row 1, place 1. Without spacing this gives x = 10 + 100 and y
    // = 1 * 30: the template's left offset counts, its top offset of 5 does not.
    EXPECT_EQ(item.getBounds(), juce::Rectangle<int>(110, 30, 100, 30));
    item.mIndex = 12;
    item.InitFromTemplate(itemTemplate, 12, {0, 0});
    EXPECT_EQ(item.getName(), "t_12");
    item.SetText("a/b\\c");
    // The shown text is the part behind the last slash, forward or backward, so a path can be
    // passed in as it is.
    EXPECT_EQ(item.GetText(), "c");

    JuceVelmoraLib::MCBSeparator separatorTemplate("s", nullptr);
    separatorTemplate.setBounds(3, 4, 2, 20);
    separatorTemplate.mIsVertical = true;
    std::unique_ptr<JuceVelmoraLib::MCBSeparator> separator = JuceVelmoraLib::MCBSeparator::CloneFrom(
        separatorTemplate);
    EXPECT_TRUE(separator->mIsVertical);
    // Place() reads the index from the separator, whereas ConfigureFromTemplate below takes a new
    // one as an argument and names the separator after it.
    separator->mIndex = 4;
    separator->Place(separatorTemplate, 30, 100, 2);
    EXPECT_EQ(separator->getBounds(), juce::Rectangle<int>(103, 38, 2, 20));
    separator->ConfigureFromTemplate(separatorTemplate, 7, 30, 100, 1);
    EXPECT_EQ(separator->getName(), "s_7");
}

namespace
{
// A folder browser of its own name, its parts named after it.
std::string NamedBrowser(const std::string& name, const std::string& attributes)
{
    // Two of these browsers share one root and parts are looked up by title, so fixed titles would
    // make the second browser find the first one's row and templates. "A" gives A_zoom, A_row,
    // A_col and A_item.
    return R"(<folderbrowser title=")" + name + R"(" x="0" y="0" w="320" h="300" zoomable-component=")" + name +
           R"(_zoom" list-container=")" + name + R"(_row" list-template=")" + name + R"(_col" item-template=")" + name +
           R"(_item" pre-selection="0" animation-duration-ms="0" )" + attributes + R"(>
          <zoomablecomponent title=")" +
           name + R"(_zoom" x="0" y="0" w="320" h="300" attached_comp=")" + name +
           R"(_row" zooming="0">
            <flex-horizontal title=")" +
           name + R"(_row" x="0" y="0" w="1200" h="300" check-bounds="0"/>
          </zoomablecomponent>
          <MCBBrowserlistcontainer title=")" +
           name + R"(_col" x="0" y="0" w="150" h="300"/>
          <MCBBrowsertextitem title=")" +
           name + R"(_item" x="0" y="0" w="150" h="20"/>
        </folderbrowser>)";
}
// The dispatcher "disp" over the browsers "A" (bass) and "B" (lead).
struct Dispatched
{
    // Borrowed pointers into the component tree below the rig's root, valid as long as the rig
    // lives.
    JuceVelmoraLib::MCBDispatcher* disp = nullptr;
    FolderBrowser* a = nullptr;
    FolderBrowser* b = nullptr;
};

// Builds the dispatcher with its own attributes besides its name and place.
void BuildDispatcher(BrowserRig& rig, const std::string& attributes, Dispatched& built)
{
    const std::string dispatcher = R"(<MCBDispatcher title="disp" x="0" y="0" w="320" h="300" )" + attributes + ">" +
                                   NamedBrowser("A", R"(subfolder="bass" default-item="a.txt")") +
                                   NamedBrowser("B", R"(subfolder="lead" default-item="c.txt")") + "</MCBDispatcher>";
    ASSERT_TRUE(rig.folder.Build(rig.builder, "<gui><components>" + testfixtures::MessagePopupElement() + dispatcher +
                                                  "</components></gui>"))
        << rig.builder.GetLastError();
    built.disp = dynamic_cast<JuceVelmoraLib::MCBDispatcher*>(rig.root.FindChild("disp", true));
    ASSERT_NE(built.disp, nullptr);
    built.a = dynamic_cast<FolderBrowser*>(rig.root.FindChild("A", true));
    built.b = dynamic_cast<FolderBrowser*>(rig.root.FindChild("B", true));
}
} // namespace

TEST(MCBDispatcher, ShowsOneBrowserAtATimeAndForwardsItsSignalsAndSlots)
{
    BrowserRig rig;
    Dispatched built;
    ASSERT_NO_FATAL_FAILURE(BuildDispatcher(rig, R"(param="sel" default-browser="B")", built));
    auto* disp = built.disp;
    auto* a = built.a;
    auto* b = built.b;
    ASSERT_EQ(disp->mBrowsers.size(), 2u);
    // B is declared second, so the default browser has index 1.
    EXPECT_EQ(disp->mActiveIndex, std::optional<std::uint64_t>(1));
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(a->isVisible());
    // The dispatcher hears of clicks, commits and closing through this listener link.
    EXPECT_EQ(a->mListener, disp);

    std::vector<std::string> paths;
    std::vector<std::int32_t> changes;
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(disp->GetSignal("ItemPathChanged", entry));
    JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(const std::string&)>(entry)->connect(
        [&](const std::string& text) { paths.push_back(text); });
    // The handler is connected after the default browser was chosen, so that first choice does not
    // appear among the recorded changes.
    ASSERT_TRUE(disp->GetSignal("ActiveBrowserChanged", entry));
    JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(std::int32_t)>(entry)->connect(
        [&](std::int32_t index) { changes.push_back(index); });

    // The active browser's signals come out; an inactive one's do not.
    rig.root.addToDesktop(0);
    rig.root.setVisible(true);
    b->Show();
    b->SelectItem(b->mRoot->FindByPath("sub/d.txt"), false);
    // A commits its item like B does, but it is hidden, so its path must not come out of the
    // dispatcher.
    a->SelectItem(a->mRoot->FindByPath("b.txt"), false);
    EXPECT_EQ(paths, (std::vector<std::string> {rig.Path("lead/sub/d.txt")}));
    // Slots run on the active browser; keys too.
    ASSERT_TRUE(disp->GetSlot("Previous", entry));
    disp->keyPressed(testkit::gui::MakeKey(juce::KeyPress::upKey));
    EXPECT_EQ(b->mSelectedNode->mName, "c.txt");

    // A click on the inactive browser makes it the active one; the same name again changes nothing.
    disp->OnBrowserClicked(*a);
    EXPECT_EQ(disp->mActiveIndex, std::optional<std::uint64_t>(0));
    EXPECT_FALSE(b->isVisible());
    disp->SetActiveBrowserByName("A");
    // Just one entry: the click made A active, and naming A again sent nothing.
    EXPECT_EQ(changes, (std::vector<std::int32_t> {0}));

    // A path only B holds chooses B; a path nobody holds changes nothing.
    rig.params.mParameters[kSelected].data = rig.Path("lead/sub/d.txt");
    // The dispatcher is bound to the same parameter, so this plays a change from outside. It looks
    // for the browser whose tree holds the full path.
    disp->UpdateViewFromModel(kSelected);
    EXPECT_EQ(disp->mActiveIndex, std::optional<std::uint64_t>(1));
    disp->SetActiveBrowserByIndex(0);
    rig.params.mParameters[kSelected].data = rig.Path("nowhere.txt");
    disp->UpdateViewFromModel(kSelected);
    EXPECT_EQ(disp->mActiveIndex, std::optional<std::uint64_t>(0));

    // Closing the active browser closes the dispatcher.
    disp->setVisible(true);
    a->Hide();
    EXPECT_FALSE(disp->isVisible());
    // A keeps its own visible state, so it is there again when the dispatcher is next shown.
    EXPECT_TRUE(a->isVisible());
}

TEST(MCBDispatcher, AnIndexOutsideItsBrowsersHidesThemAll)
{
    BrowserRig rig;
    Dispatched built;
    ASSERT_NO_FATAL_FAILURE(BuildDispatcher(rig, R"(default-browser="A")", built));
    auto* disp = built.disp;
    auto* a = built.a;
    auto* b = built.b;
    std::vector<std::int32_t> changes;
    JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(disp->GetSignal("ActiveBrowserChanged", entry));
    JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(std::int32_t)>(entry)->connect(
        [&](std::int32_t index) { changes.push_back(index); });
    ASSERT_TRUE(disp->GetSlot("ChangeActiveBrowserIndex", entry));
    const auto* change = entry.GetSlotCallable<void(std::int32_t)>();
    ASSERT_NE(change, nullptr);

    testkit::LogCapture log("gui debug\n");
    // One index lies past the end and one below zero, so both limits are covered.
    for (const std::int32_t index : {5, -1})
    {
        (*change)(1);
        // Going to B first gives the bad index something to hide. In the second round it also
        // shows that a valid index brings a browser back after none was active.
        ASSERT_TRUE(b->isVisible());
        changes.clear();
        (*change)(index);
        EXPECT_FALSE(a->isVisible()) << index;
        EXPECT_FALSE(b->isVisible()) << index;
        // The signal passes on the index as it was given, neither clamped nor replaced.
        EXPECT_EQ(changes, (std::vector<std::int32_t> {index}));
        // The log is cleared right before the call, so the single line counted below comes from
        // GetActiveBrowser and not from the change of index.
        log.Clear();
        EXPECT_EQ(disp->GetActiveBrowser(), nullptr) << index;
        EXPECT_EQ(log.Starting("disp has no active browser.").size(), 1u) << index;
    }
}
