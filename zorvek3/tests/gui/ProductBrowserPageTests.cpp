// The product's preset browser page over the real controller and its preset database: the editor builds the
// page where the database is open, a button opens it over the panel, it lists the factory presets and narrows
// them by bank, a click on a row loads that preset into the plug-in's parameters, a playlist made from the
// selection is edited through its tree into its files, the tag column shows a tag's presets, the page's
// lists and texts show, a chosen type shows its subtypes, which narrow the list, and a whole rebuild of the
// GUI binds the new browser.
#include "ProductEditorRig.h"
#include "wrapperlib/tests/ControllerTestHost.h"
#include "jucevelmoralib/tests/gui/FilledListItems.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetBrowser/EditableButton.h"
#include "jucevelmoralib/src/PresetBrowser/PresetBrowserView.h"
#include "jucevelmoralib/src/PresetBrowser/PresetInfoViewer.h"
#include "jucevelmoralib/src/PresetBrowser/SimpleFilledComponent.h"
#include "jucevelmoralib/src/PresetBrowser/SmartSearchBar.h"
#include "jucevelmoralib/src/Json/PlaylistFile.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/NewPlaylistButton.h"
#include "jucevelmoralib/src/UserPresets/PlaylistComponent.h"
#include "jucevelmoralib/src/UserPresets/PlaylistRows.h"
#include "jucevelmoralib/src/UserPresets/PlaylistsMenu.h"
#include "jucevelmoralib/src/UserPresets/TagsListComponent.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/ScriptedModalRunner.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/Preset/PresetManager.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Steinberg;
namespace fs = std::filesystem;

namespace
{
class ProductBrowserPage : public producttest::ProductEditorTest
{
protected:
    std::set<std::string> RowNames(JuceVelmoraLib::PresetBrowser& browser)
    {
        std::set<std::string> names;
        for (int row = 0; row < browser.GetResultList()->GetRowCount(); ++row)
            names.insert(browser.GetResultList()->GetText(row, 0));
        return names;
    }
    template <class T = JuceVelmoraLib::DeclarativeUI::SmartComponent>
    T* Find(const std::string& name)
    {
        return dynamic_cast<T*>(mBuilder->FindComponent(name));
    }
    void PressPopupButton(int button)
    {
        auto& b = *Find<JuceVelmoraLib::MessagePopup>("MessagePopup")->mButtons[static_cast<size_t>(button)].button;
        testkit::gui::Click(b, b.getLocalBounds().getCentre().toFloat());
    }
    // The tree's rows: "song <name>" for a song, the entry's name for an entry.
    static std::vector<std::string> RowTexts(const JuceVelmoraLib::PlaylistComponent& tree)
    {
        std::vector<std::string> texts;
        for (const auto& row : tree.GetItems())
            if (const auto* song = dynamic_cast<const JuceVelmoraLib::SongDetailComponent*>(row.get()))
                texts.push_back("song " + song->GetSong().name);
            else if (const auto* entry = dynamic_cast<const JuceVelmoraLib::PresetsDetailComponent*>(row.get()))
                texts.push_back(entry->GetEntry().name);
        return texts;
    }
    // The playlist's file in the same form, with every entry's copy checked on disk.
    std::vector<std::string> FileTexts(const std::string& playlist)
    {
        JuceVelmoraLib::PlaylistFile file(playlist, "Zorvek", mBrowserController, &mBrowserController->GetModel(), true,
                                          false);
        auto songs = file.mData.songs;
        std::sort(songs.begin(), songs.end(), [](const auto& a, const auto& b) { return a.idx < b.idx; });
        std::vector<std::string> texts;
        for (const auto& song : songs)
        {
            texts.push_back("song " + song.name);
            auto entries = song.presets;
            std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.idx < b.idx; });
            for (const auto& entry : entries)
            {
                texts.push_back(entry.name);
                EXPECT_TRUE(fs::is_regular_file(producttest::PresetRoot().string() + entry.path)) << entry.path;
            }
        }
        return texts;
    }

    // The texts of a filter list's items that show.
    static std::set<std::string> ShownItems(const JuceVelmoraLib::SimpleFilledComponent& list)
    {
        std::set<std::string> texts;
        for (size_t i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemButton(i)->isVisible())
                texts.insert(list.GetItemButton(i)->GetText());
        return texts;
    }
    // The editor closed as a host closes it: its view released, the GUI built for it gone.
    void CloseEditor()
    {
        ASSERT_NE(mView, nullptr);
        mView->release();
        mView = nullptr;
        mBuilder = nullptr;
        ctltest::PumpMessages();
    }
    // Every view the browse tree's nodes keep, compared by address only (a view of a closed editor is gone).
    static void CollectNodeViews(const JuceVelmoraLib::BrowseNode& node, std::vector<juce::Component*>& views)
    {
        if (juce::Component* view = node.mView)
            views.push_back(view);
        for (const auto& child : node.mChildren)
            CollectNodeViews(*child, views);
    }
    // The components of the open editor's GUI.
    std::set<const juce::Component*> GuiComponents()
    {
        std::set<const juce::Component*> all;
        std::vector<const juce::Component*> pending {EditorView()->GetRootView()};
        while (!pending.empty())
        {
            const juce::Component* next = pending.back();
            pending.pop_back();
            if (next == nullptr || !all.insert(next).second)
                continue;
            for (const juce::Component* child : next->getChildren())
                pending.push_back(child);
        }
        return all;
    }
    // A host or a hardware knob moves the filter browsing and enters category browsing, as after a closed
    // editor nothing but the controller sees it.
    void BrowseFiltersFromTheHost()
    {
        const auto id = [&](int index) {
            const auto found = mController->GetParamManager().GetReservedVstParamId(index, 0);
            EXPECT_TRUE(found.has_value()) << index;
            return found.value_or(0);
        };
        const WrapperLib::ParamId browse = id(WrapperLib::ReservedVstIndex::BrowseFilter);
        const WrapperLib::ParamId category = id(WrapperLib::ReservedVstIndex::ActiveFilterCategory);
        for (const double value : {1.0, 0.0, 0.6, 0.4, 0.9, 0.1})
        {
            mController->setParamNormalized(category, 1.0);
            mController->setParamNormalized(browse, value);
            mController->setParamNormalized(category, 0.0);
            mController->setParamNormalized(browse, 0.5);
        }
        ctltest::PumpMessages();
    }
    // The search bar's text, searched at once instead of after its delay.
    void Search(const std::string& text)
    {
        auto* bar = Find<JuceVelmoraLib::SmartSearchBarPresetBrowser>("searchbar");
        ASSERT_NE(bar, nullptr);
        bar->GetEditor().setText(juce::String::fromUTF8(text.c_str()), false);
        bar->timerCallback(JuceVelmoraLib::SmartSearchBar::kSearchTimer);
    }

    // A click where the user sees a component of the open browser page: on whatever the page finds under the
    // component's centre (a component that lets the click through hands it to what lies below), hovered as the
    // pointer makes it.
    void ClickWhereShown(juce::Component& target)
    {
        juce::Component* root = mBuilder->FindComponent("BrowserPage");
        ASSERT_NE(root, nullptr);
        const juce::Point<int> centre = root->getLocalPoint(
            &target, juce::Point<int>(std::min(20, target.getWidth() / 2), target.getHeight() / 2));
        const juce::Component::SafePointer<juce::Component> hit = root->getComponentAt(centre);
        ASSERT_NE(hit, nullptr);
        auto* smart = dynamic_cast<JuceVelmoraLib::DeclarativeUI::SmartComponent*>(hit.getComponent());
        if (smart != nullptr)
            smart->SetForcedHover(true);
        testkit::gui::Click(*hit, hit->getLocalPoint(root, centre).toFloat());
        if (smart != nullptr && hit != nullptr)
            smart->SetForcedHover(false);
    }

    // The result list's drag carries the row's preset, prepared as a drag start prepares it.
    void PrepareDrag(JuceVelmoraLib::PresetBrowserResultList& list, int row)
    {
        const JuceVelmoraLib::PresetListEntry entry =
            mBrowserController->GetModel().GetResultList()[static_cast<size_t>(row)];
        JuceVelmoraLib::PresetData record;
        ASSERT_TRUE(JuceVelmoraLib::PresetData::ReadPresetFile(entry.mFilePath, record, 0)) << entry.mFilePath;
        list.mPreparedPresets = {{record, entry.mFilePath}};
        list.mPresetsPrepared = true;
    }
};
} // namespace

TEST_F(ProductBrowserPage, TheButtonOpensThePageOverThePanelWithTheFactoryPresets)
{
    {
        // The browser's parts, the preset bar and their connections build without a warning.
        testkit::LogCapture log("gui warning\ndescription warning\n");
        ASSERT_NE(OpenEditor(), nullptr);
        for (const auto& line : log.Lines())
            ADD_FAILURE() << line.category << " " << line.level << ": " << line.message;
    }
    auto* page = mBuilder->FindComponent("BrowserPage");
    auto* open = mBuilder->FindComponent("BrowserOpen");
    auto* close = mBuilder->FindComponent("BrowserClose");
    auto* browser = dynamic_cast<JuceVelmoraLib::PresetBrowser*>(mBuilder->FindComponent("Browser"));
    ASSERT_NE(page, nullptr) << mBuilder->GetLastError();
    ASSERT_NE(open, nullptr);
    ASSERT_NE(close, nullptr);
    ASSERT_NE(browser, nullptr);
    EXPECT_NE(dynamic_cast<JuceVelmoraLib::PresetInfoViewer*>(mBuilder->FindComponent("PresetInfo")), nullptr);

    // What lies over the panel (the presets button, the preset bar) and the header's controls that make room
    // for the bar (the message bar, the modulation sources, the subtitle) cover none of the panel's visible
    // controls nor one another. The panel lies at the origin, so its controls' bounds are the root's; the play
    // page covers the panel, so its controls count as the panel's.
    juce::Component* panel = mBuilder->FindComponent("Panel");
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->getPosition(), juce::Point<int>());
    juce::Component* playPage = mBuilder->FindComponent("PlayPage");
    ASSERT_NE(playPage, nullptr);
    ASSERT_EQ(playPage->getBounds(), panel->getLocalBounds());
    std::vector<juce::Component*> header;
    for (const char* name : {"BrowserOpen", "ToolbarPreset", "Toolbar", "ModSources", "Subtitle"})
    {
        header.push_back(mBuilder->FindComponent(name));
        ASSERT_NE(header.back(), nullptr) << name;
        EXPECT_TRUE(header.back()->isVisible()) << name;
    }
    std::vector<juce::Component*> others;
    for (juce::Component* child : panel->getChildren())
        if (child != playPage)
            others.push_back(child);
    others.insert(others.end(), playPage->getChildren().begin(), playPage->getChildren().end());
    others.insert(others.end(), header.begin(), header.end());
    for (juce::Component* placed : header)
        for (juce::Component* other : others)
            EXPECT_FALSE(other != placed && other->isVisible() &&
                         other->getBoundsInParent().intersects(placed->getBoundsInParent()))
                << other->getName() << " lies under " << placed->getName();

    EXPECT_FALSE(page->isVisible());
    testkit::gui::Click(*open, {5.0f, 5.0f});
    EXPECT_TRUE(page->isVisible()) << mBuilder->GetLastError();
    EXPECT_EQ(page->getBounds(), page->getParentComponent()->getLocalBounds()) << "the page covers the panel";
    ASSERT_NE(browser->GetResultList(), nullptr);
    EXPECT_EQ(RowNames(*browser), producttest::FactoryPresetNames(Product()));

    testkit::gui::Click(*close, {5.0f, 5.0f});
    EXPECT_FALSE(page->isVisible());
}

// The whole GUI built again: the browser controller lets the old browser go and binds the new one, which
// lists the presets.
TEST_F(ProductBrowserPage, AWholeGuiRebuildBindsTheNewGuisBrowser)
{
    ASSERT_NE(OpenEditor(), nullptr);
    auto* first = dynamic_cast<JuceVelmoraLib::PresetBrowser*>(mBuilder->FindComponent("Browser"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mBrowserController->GetBrowserView(), static_cast<JuceVelmoraLib::IPresetBrowserView*>(first));

    ASSERT_TRUE(mController->RebuildGui());
    mBuilder = EditorView()->GetBuilder();
    ASSERT_NE(mBuilder, nullptr);
    auto* second = dynamic_cast<JuceVelmoraLib::PresetBrowser*>(mBuilder->FindComponent("Browser"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(mBrowserController->GetBrowserView(), static_cast<JuceVelmoraLib::IPresetBrowserView*>(second));
    EXPECT_TRUE(mBrowserController->IsBrowserOpen());
    ASSERT_NE(second->GetResultList(), nullptr);
    EXPECT_EQ(RowNames(*second), producttest::FactoryPresetNames(Product()));
}

// A closed editor's GUI is gone: the browse tree keeps none of its views, so the host's filter browsing
// (automation, a generic editor, a hardware knob mapped to it) touches nothing destroyed, closed or reopened.
TEST_F(ProductBrowserPage, TheHostsFilterBrowsingAfterTheEditorClosedTouchesNoViewOfTheClosedGui)
{
    ASSERT_NE(OpenEditor(), nullptr);
    std::vector<juce::Component*> views;
    CollectNodeViews(mBrowserController->GetBrowseRoot(), views);
    ASSERT_FALSE(views.empty()) << "the browse tree shows its categories on no view";

    CloseEditor();
    views.clear();
    CollectNodeViews(mBrowserController->GetBrowseRoot(), views);
    EXPECT_TRUE(views.empty()) << views.size() << " views of the closed GUI are kept";
    BrowseFiltersFromTheHost();

    // Reopened, the tree shows its categories on the new GUI's views only.
    ASSERT_NE(OpenEditor(), nullptr);
    views.clear();
    CollectNodeViews(mBrowserController->GetBrowseRoot(), views);
    EXPECT_FALSE(views.empty());
    const std::set<const juce::Component*> gui = GuiComponents();
    for (const juce::Component* view : views)
        EXPECT_EQ(gui.count(view), 1u) << "a browse node keeps a view that is not the open GUI's";
    BrowseFiltersFromTheHost();
    CloseEditor();
    BrowseFiltersFromTheHost();
}

// The editor closed and opened again, twice: each new GUI's browser lists the factory bank, its banks and
// types, and finds a preset by a search.
TEST_F(ProductBrowserPage, AReopenedEditorsBrowserListsAndSearchesThePresets)
{
    const std::set<std::string> factory = producttest::FactoryPresetNames(Product());
    ASSERT_TRUE(factory.count("Dub Echo") == 1);
    ASSERT_NE(OpenEditor(), nullptr);
    for (int reopening = 1; reopening <= 2; ++reopening)
    {
        SCOPED_TRACE("reopening " + std::to_string(reopening));
        CloseEditor();
        ASSERT_NE(OpenEditor(), nullptr);
        auto* browser = Find<JuceVelmoraLib::PresetBrowser>("Browser");
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(mBrowserController->GetBrowserView(), static_cast<JuceVelmoraLib::IPresetBrowserView*>(browser));
        testkit::gui::Click(*Find("BrowserOpen"), {5.0f, 5.0f});
        ASSERT_NE(browser->GetResultList(), nullptr);
        EXPECT_EQ(RowNames(*browser), factory);
        for (const char* name : {"List Packs Filter", "List Types Filter"})
        {
            auto* list = Find<JuceVelmoraLib::SimpleFilledComponent>(name);
            ASSERT_NE(list, nullptr) << name;
            EXPECT_GE(list->GetItemCount(), 1u) << name;
        }
        Search("Dub");
        EXPECT_EQ(RowNames(*browser), std::set<std::string> {"Dub Echo"});
        Search("");
        EXPECT_EQ(RowNames(*browser), factory);
    }
}

// The search bar's "x" clears the search: the bar's text goes and, after the bar's delay, every preset shows.
TEST_F(ProductBrowserPage, TheSearchBarsClearButtonClearsTheSearch)
{
    ASSERT_NE(OpenEditor(), nullptr);
    auto* browser = Find<JuceVelmoraLib::PresetBrowser>("Browser");
    auto* bar = Find<JuceVelmoraLib::SmartSearchBarPresetBrowser>("searchbar");
    auto* clear = Find("clear_searchbar_button");
    ASSERT_TRUE(browser != nullptr && bar != nullptr && clear != nullptr) << mBuilder->GetLastError();
    testkit::gui::Click(*Find("BrowserOpen"), {5.0f, 5.0f});
    Search("Dub");
    ASSERT_EQ(RowNames(*browser), std::set<std::string> {"Dub Echo"});

    testkit::gui::Click(*clear, {5.0f, 5.0f});
    EXPECT_TRUE(bar->GetEditor().isEmpty());
    const std::set<std::string> factory = producttest::FactoryPresetNames(Product());
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return RowNames(*browser) == factory; }))
        << RowNames(*browser).size() << " presets listed";
}

TEST_F(ProductBrowserPage, ARowClickLoadsItsPresetIntoThePlugIn)
{
    ASSERT_NE(OpenEditor(), nullptr);
    auto* browser = dynamic_cast<JuceVelmoraLib::PresetBrowser*>(mBuilder->FindComponent("Browser"));
    ASSERT_NE(browser, nullptr) << mBuilder->GetLastError();
    testkit::gui::Click(*mBuilder->FindComponent("BrowserOpen"), {5.0f, 5.0f});
    auto& list = *browser->GetResultList();
    ASSERT_GE(list.GetRowCount(), 2);

    // Two rows one after the other, so that the second load changes what the first set.
    for (const int row : {0, 1})
    {
        const std::string name = list.GetText(row, 0);
        const JuceVelmoraLib::PresetListEntry entry =
            mBrowserController->GetModel().GetResultList()[static_cast<size_t>(row)];
        JuceVelmoraLib::PresetData record;
        ASSERT_TRUE(JuceVelmoraLib::PresetData::ReadPresetFile(entry.mFilePath, record, 0)) << entry.mFilePath;

        testkit::gui::Click(list, {static_cast<float>(list.getWidth()) / 2.0f,
                                   (static_cast<float>(row) + 0.5f) * static_cast<float>(list.RowHeight())});
        JuceVelmoraLib::IPresetManager* presets = mBrowserController->GetPresetManager();
        ASSERT_NE(presets, nullptr);
        EXPECT_TRUE(testkit::gui::PumpUntil([&] { return presets->GetCurrentPreset().mId.mName == name; }))
            << "row " << row << " did not load " << name;
        EXPECT_EQ(list.GetSelectedRows(), std::vector<std::int32_t> {row});
        // The info panel shows the preset just loaded, not the one shown when the page opened.
        auto* info = dynamic_cast<JuceVelmoraLib::PresetInfoViewer*>(mBuilder->FindComponent("PresetInfo"));
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(testkit::gui::PumpUntil([&] { return info->GetInfo().name == name; }))
            << "the info panel shows " << info->GetInfo().name << " after loading " << name;
        EXPECT_EQ(info->GetNameBox()->GetText(), name);
        EXPECT_EQ(info->GetCommentBox()->GetText(), presets->GetCurrentPreset().mId.mComment);

        // The plug-in's parameters hold the preset's stored values.
        int compared = 0;
        for (const auto& [parameter, value] : record.mParamValues)
        {
            const WrapperLib::ParamId id = mController->IdOf(parameter);
            if (id == WrapperLib::kNoParamId)
                continue;
            EXPECT_NEAR(mController->getParamNormalized(id), value, 1e-4) << name << ": " << parameter;
            ++compared;
        }
        EXPECT_GT(compared, 10) << name;
    }
}

TEST_F(ProductBrowserPage, APlaylistFromTheSelectionIsEditedThroughItsTreeIntoItsFiles)
{
    using namespace JuceVelmoraLib;
    ASSERT_NE(OpenEditor(), nullptr);
    auto* browser = Find<PresetBrowser>("Browser");
    auto* panel = Find("PlaylistsPanel");
    auto* button = Find<NewPlaylistButton>("New Playlist Button");
    auto* menu = Find<PlaylistsMenu>(PlaylistsMenu::kGuiName);
    auto* tree = Find<PlaylistComponent>("Playlist");
    auto* input = Find<TextInputPopup>("TextInputPopup");
    ASSERT_TRUE(browser != nullptr && panel != nullptr && button != nullptr && menu != nullptr && tree != nullptr &&
                input != nullptr)
        << mBuilder->GetLastError();
    testkit::gui::Click(*Find("BrowserOpen"), {5.0f, 5.0f});
    testkit::gui::Click(*Find("BrowserPlaylists"), {5.0f, 5.0f});
    EXPECT_TRUE(panel->isVisible());
    ASSERT_NE(Find("TextInputPopup Title Icon"), nullptr);
    auto& list = *browser->GetResultList();
    ASSERT_GE(list.GetRowCount(), 3);
    const std::string first = list.GetText(0, 0);
    const std::string second = list.GetText(1, 0);
    const std::string third = list.GetText(2, 0);

    // Two selected rows become the new playlist's first song.
    list.SetSelectedRows({0, 1}, false);
    const std::string name = button->MakeDefaultName();
    button->CreatePlaylistFromBrowserSelection();
    ASSERT_TRUE(input->isVisible());
    EXPECT_EQ(input->GetTextBox()->GetText(), name);
    EXPECT_TRUE(input->Accept());
    ASSERT_TRUE(testkit::gui::PumpUntil([&] {
        for (const auto& entry : menu->GetItems())
            if (entry->GetText() == name)
                return true;
        return false;
    }));
    for (int i = 0; i < menu->GetItemCount(); ++i)
        if (menu->GetItems()[static_cast<size_t>(i)]->GetText() == name)
        {
            menu->GetItems()[static_cast<size_t>(i)]->SetForcedHover(true);
            testkit::gui::Click(*menu->GetItems()[static_cast<size_t>(i)], {10.0f, 10.0f});
        }
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return tree->GetItemCount() == 3; }));
    const std::vector<std::string> made {"song Song 1", first, second};
    EXPECT_EQ(RowTexts(*tree), made);
    EXPECT_EQ(FileTexts(name), made);
    EXPECT_EQ(Find("Playlist Current Playlist Name")->GetText(), name);

    // A row of the result list dragged onto the second entry joins the song after it.
    PrepareDrag(list, 2);
    const auto onRow = [&](juce::Component* source, int row, const char* description) {
        const juce::Rectangle<int> bounds = tree->GetItems()[static_cast<size_t>(row)]->getBounds();
        return juce::DragAndDropTarget::SourceDetails(juce::var(description), source,
                                                      {10, bounds.getY() + bounds.getHeight() * 3 / 4});
    };
    tree->itemDragMove(onRow(&list, 2, "ROW_PRESET_DRAG"));
    tree->itemDropped(onRow(&list, 2, "ROW_PRESET_DRAG"));
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return tree->GetItemCount() == 4; }));
    EXPECT_EQ(RowTexts(*tree), (std::vector<std::string> {"song Song 1", first, second, third}));

    // A second song; the first entry is dragged into it.
    DeclarativeUI::SignalSlotEntry newSong;
    ASSERT_TRUE(tree->GetSlot("CreateNewSong", newSong));
    (*newSong.GetSlotCallable<void()>())();
    ASSERT_TRUE(input->isVisible());
    EXPECT_TRUE(input->Accept());
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return tree->GetItemCount() == 5; }));
    tree->GetItems()[1]->SetForcedHover(true);
    testkit::gui::Click(*tree->GetItems()[1], {10.0f, 5.0f});
    // What the drag's start does before the toolkit takes the drag over: the dragged rows are copied.
    tree->CopySelection();
    tree->mDragSourcePlaylist = name;
    tree->itemDragMove(onRow(tree, 4, PlaylistComponent::kDragDescription));
    tree->itemDropped(onRow(tree, 4, PlaylistComponent::kDragDescription));
    testkit::gui::PumpUntil([&] { return RowTexts(*tree).back() == first; });
    const std::vector<std::string> moved {"song Song 1", second, third, "song Song 2", first};
    EXPECT_EQ(RowTexts(*tree), moved);
    EXPECT_EQ(FileTexts(name), moved);

    // Copied and pasted after itself, then renamed in place.
    tree->GetItems()[2]->SetForcedHover(true);
    testkit::gui::Click(*tree->GetItems()[2], {10.0f, 5.0f});
    EXPECT_TRUE(testkit::gui::PressKey(*tree, testkit::gui::MakeKey('C', juce::ModifierKeys::ctrlModifier)));
    EXPECT_TRUE(testkit::gui::PressKey(*tree, testkit::gui::MakeKey('V', juce::ModifierKeys::ctrlModifier)));
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return tree->GetItemCount() == 6; }));
    tree->ShowRenamePopup(3);
    ASSERT_TRUE(input->isVisible());
    input->GetTextBox()->SetText("Encore");
    EXPECT_TRUE(input->Accept());
    testkit::gui::PumpUntil([&] { return RowTexts(*tree)[3] == "Encore"; });
    const std::vector<std::string> renamed {"song Song 1", second, third, "Encore", "song Song 2", first};
    EXPECT_EQ(RowTexts(*tree), renamed);
    EXPECT_EQ(FileTexts(name), renamed);

    // Deleted after its confirmation.
    tree->GetItems()[1]->SetForcedHover(true);
    testkit::gui::Click(*tree->GetItems()[1], {10.0f, 5.0f});
    EXPECT_TRUE(testkit::gui::PressKey(*tree, testkit::gui::MakeKey(juce::KeyPress::deleteKey)));
    PressPopupButton(0);
    testkit::gui::PumpUntil([&] { return tree->GetItemCount() == 5; });
    const std::vector<std::string> deleted {"song Song 1", third, "Encore", "song Song 2", first};
    EXPECT_EQ(RowTexts(*tree), deleted);
    EXPECT_EQ(FileTexts(name), deleted);
}

// A row added to a playlist through the row menu's "Add To Playlist" shows in that playlist's view.
TEST_F(ProductBrowserPage, ARowAddedToAPlaylistFromItsMenuShowsInThePlaylistsView)
{
    using namespace JuceVelmoraLib;
    testkit::gui::ScriptedModalRunner runner;
    ASSERT_NE(OpenEditor(), nullptr);
    auto* browser = Find<PresetBrowser>("Browser");
    auto* button = Find<NewPlaylistButton>("New Playlist Button");
    auto* menu = Find<PlaylistsMenu>(PlaylistsMenu::kGuiName);
    auto* tree = Find<PlaylistComponent>("Playlist");
    auto* input = Find<TextInputPopup>("TextInputPopup");
    ASSERT_TRUE(browser != nullptr && button != nullptr && menu != nullptr && tree != nullptr && input != nullptr)
        << mBuilder->GetLastError();
    testkit::gui::Click(*Find("BrowserOpen"), {5.0f, 5.0f});
    testkit::gui::Click(*Find("BrowserPlaylists"), {5.0f, 5.0f});
    auto& list = *browser->GetResultList();
    ASSERT_GE(list.GetRowCount(), 1);
    const std::string first = list.GetText(0, 0);

    // An empty playlist, made with nothing selected, and its view opened.
    list.SetSelectedRows({}, false);
    button->CreatePlaylistFromBrowserSelection();
    ASSERT_TRUE(input->isVisible());
    input->GetTextBox()->SetText("Gig");
    EXPECT_TRUE(input->Accept());
    const auto openGig = [&] {
        for (const auto& entry : menu->GetItems())
            if (entry->GetText() == "Gig")
            {
                ClickWhereShown(*entry);
                return true;
            }
        return false;
    };
    ASSERT_TRUE(testkit::gui::PumpUntil(openGig));
    testkit::gui::PumpUntil([&] { return Find("Playlist Current Playlist Name")->GetText() == "Gig"; });

    // The first row's menu: "Add To Playlist", "Gig".
    testkit::gui::Click(list, {static_cast<float>(list.getWidth()) / 2.0f, static_cast<float>(list.RowHeight()) / 2.0f},
                        juce::ModifierKeys::rightButtonModifier);
    ASSERT_FALSE(runner.mMenus.empty()) << "the row menu opens";
    const auto items = testkit::gui::ScriptedModalRunner::ItemsOf(runner.mMenus.back().mMenu);
    const auto gig = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.mText == "Gig"; });
    ASSERT_NE(gig, items.end());
    ASSERT_GE(gig->mDepth, 1);
    runner.AnswerMenu(gig->mId);
    // The playlist made with nothing selected holds the current preset.
    const std::string current = mBrowserController->GetCurrentPresetId().mName;
    const std::vector<std::string> shown {"song Song 1", current, first};
    EXPECT_EQ(FileTexts("Gig"), shown);
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return RowTexts(*tree) == shown; }))
        << ::testing::PrintToString(RowTexts(*tree));

    // Opened again from the list of playlists, the view still shows it.
    ASSERT_TRUE(openGig());
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return RowTexts(*tree) == shown; }))
        << ::testing::PrintToString(RowTexts(*tree));
}

TEST_F(ProductBrowserPage, TheTagColumnShowsATagsPresetsAndTakesDroppedOnes)
{
    using namespace JuceVelmoraLib;
    ASSERT_NE(OpenEditor(), nullptr);
    auto* browser = Find<PresetBrowser>("Browser");
    auto* tags = Find<TagsListComponent>("Tags List");
    ASSERT_TRUE(browser != nullptr && tags != nullptr) << mBuilder->GetLastError();
    testkit::gui::Click(*Find("BrowserOpen"), {5.0f, 5.0f});
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return tags->GetItemCount() == 3; }));
    ASSERT_EQ(tags->GetLikedButton(), Find("Liked Sounds Button"));
    auto& list = *browser->GetResultList();
    ASSERT_GE(list.GetRowCount(), 2);
    const std::string tagged = list.GetText(1, 0);

    // The second row dropped on the second tag joins it; a click on that tag lists only it.
    PrepareDrag(list, 1);
    const juce::Rectangle<int> row = tags->GetItems()[1]->getBounds();
    const juce::DragAndDropTarget::SourceDetails details(juce::var("ROW_PRESET_DRAG"), &list, row.getCentre());
    ASSERT_TRUE(tags->isInterestedInDragSource(details));
    tags->itemDragEnter(details);
    tags->itemDragMove(details);
    tags->itemDropped(details);
    tags->GetItems()[1]->SetForcedHover(true);
    testkit::gui::Click(*tags->GetItems()[1], {10.0f, 5.0f});
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return list.GetRowCount() == 1; }));
    EXPECT_EQ(list.GetText(0, 0), tagged);
    EXPECT_EQ(Find("Browse Panel Title Current Tag")->GetText(), tags->GetRow(1)->mTag.display_name);

    // Edit mode lists all seven tags and names its button "Done".
    testkit::gui::Click(*Find("Tags Edit Button"), {5.0f, 5.0f});
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return tags->GetItemCount() == 7; }));
    EXPECT_EQ(Find("Tags Edit Button")->GetText(), "Done");
}

// A tag's presets are found by a click on the tag in the TAGS list and by Ctrl+Alt with the tag's number, one
// tag after another, and a tag that no preset carries leaves the next choice working.
TEST_F(ProductBrowserPage, ATagsClickOrShortcutListsThePresetsCarryingIt)
{
    using namespace JuceVelmoraLib;
    ASSERT_NE(OpenEditor(), nullptr);
    auto* browser = Find<PresetBrowser>("Browser");
    auto* tags = Find<TagsListComponent>("Tags List");
    ASSERT_TRUE(browser != nullptr && tags != nullptr) << mBuilder->GetLastError();
    testkit::gui::Click(*Find("BrowserOpen"), {5.0f, 5.0f});
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return tags->GetItemCount() == 3; }));
    ASSERT_EQ(tags->GetRow(0)->mTag.name, "Red");
    ASSERT_EQ(tags->GetRow(1)->mTag.name, "Orange");
    auto& list = *browser->GetResultList();
    ASSERT_GE(list.GetRowCount(), 2);
    const std::set<std::string> red {list.GetText(0, 0)};
    const std::set<std::string> orange {list.GetText(1, 0)};
    // Ctrl with a tag's number tags the selected row, as the row menu's tag entries do.
    for (const int row : {0, 1})
    {
        list.SetSelectedRows({row}, false);
        EXPECT_TRUE(testkit::gui::PressKey(list, testkit::gui::MakeKey('1' + row, juce::ModifierKeys::ctrlModifier)));
    }

    const auto clickTag = [&](int row) { ClickWhereShown(*tags->GetItems()[static_cast<size_t>(row)]); };
    const auto shortcut = [&](char digit) {
        const juce::ModifierKeys ctrlAlt(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);
        EXPECT_TRUE(EditorView()->keyPressed(testkit::gui::MakeKey(digit, ctrlAlt))) << digit;
    };
    const auto lists = [&](const std::set<std::string>& expected, const char* after) {
        EXPECT_TRUE(testkit::gui::PumpUntil([&] { return RowNames(*browser) == expected; }))
            << after << ": " << ::testing::PrintToString(RowNames(*browser));
    };
    clickTag(1);
    lists(orange, "a click on Orange");
    clickTag(0);
    lists(red, "a click on Red after Orange");
    shortcut('2');
    lists(orange, "Ctrl+Alt+2");
    EXPECT_EQ(Find("Browse Panel Title Current Tag")->GetText(), "Orange");
    shortcut('1');
    lists(red, "Ctrl+Alt+1");
    shortcut('3');
    lists({}, "Ctrl+Alt+3 (a tag no preset carries)");
    clickTag(1);
    lists(orange, "a click on Orange after an empty tag");
    // No fourth tag is listed: the view stays on the tag shown.
    shortcut('4');
    lists(orange, "Ctrl+Alt+4");

    // Ctrl+Alt+L leaves the tag view with no tag chosen: the tag list's next refresh keeps browsing mode 1.
    const juce::ModifierKeys ctrlAlt(juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);
    EXPECT_TRUE(EditorView()->keyPressed(testkit::gui::MakeKey('L', ctrlAlt)));
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(tags->GetItemCount()); ++i)
        EXPECT_FALSE(tags->IsItemSelected(i)) << "tag row " << i;
    EXPECT_EQ(mBrowserController->GetBrowsingMode(), 1);
    tags->Refresh(false);
    EXPECT_EQ(mBrowserController->GetBrowsingMode(), 1);
}

TEST_F(ProductBrowserPage, TheListsFillTheirWidthAndTheirTextsShow)
{
    ASSERT_NE(OpenEditor(), nullptr);
    testkit::gui::Click(*mBuilder->FindComponent("BrowserOpen"), {5.0f, 5.0f});
    auto* browser = dynamic_cast<JuceVelmoraLib::PresetBrowser*>(mBuilder->FindComponent("Browser"));
    ASSERT_NE(browser, nullptr) << mBuilder->GetLastError();
    ASSERT_GE(browser->GetResultList()->GetRowCount(), 1);

    // One item a row: filled while the page was built, each spans its list.
    for (const char* name : {"List Packs Filter", "List Types Filter"})
    {
        auto* list = dynamic_cast<JuceVelmoraLib::SimpleFilledComponent*>(mBuilder->FindComponent(name));
        ASSERT_NE(list, nullptr) << name;
        ASSERT_GE(list->GetItemCount(), 1u) << name;
        for (size_t i = 0; i < list->GetItemCount(); ++i)
            EXPECT_EQ(list->GetItemButton(i)->getBounds().withY(0), juce::Rectangle<int>(0, 0, list->getWidth(), 24))
                << name << " item " << i;
        EXPECT_LT(list->getHeight(), 30 * static_cast<int>(list->GetItemCount()) + 10) << name;
    }

    // The first row's name is painted in a light colour.
    auto& rows = *browser->GetResultList();
    const juce::Image body = testkit::gui::PaintComponent(rows);
    bool nameShown = false;
    for (int x = 0; x < rows.getWidth() / 3 && !nameShown; ++x)
        for (int y = 0; y < rows.RowHeight() && !nameShown; ++y)
            nameShown = body.getPixelAt(x, y).getBrightness() > 0.6f;
    EXPECT_TRUE(nameShown) << "the name column is empty";

    // The column titles show and stay clear of the header's bar.
    auto* header = mBuilder->FindComponent("PRL Header");
    ASSERT_NE(header, nullptr);
    const juce::Image top = testkit::gui::PaintComponent(*header);
    const int bar = header->getHeight() - 4;
    bool titleShown = false;
    for (int x = 36; x < 140; ++x)
        for (int y = 0; y < bar; ++y)
            titleShown = titleShown || top.getPixelAt(x, y).getBrightness() > 0.6f;
    EXPECT_TRUE(titleShown) << "the selected column's title is missing";
    for (const auto& [from, to] : {std::pair {36, 140}, std::pair {200, 440}})
        for (int x = from; x < to; ++x)
            for (const int y : {bar - 1, bar + 1})
                EXPECT_EQ(top.getPixelAt(x, y).getAlpha(), 0) << "a title touches the bar at " << x << "," << y;
}

TEST_F(ProductBrowserPage, AChosenTypeShowsItsSubtypesBesideItAndASubtypeNarrowsTheList)
{
    using namespace JuceVelmoraLib;
    ASSERT_NE(OpenEditor(), nullptr);
    auto* browser = Find<PresetBrowser>("Browser");
    ASSERT_NE(browser, nullptr) << mBuilder->GetLastError();
    testkit::gui::Click(*Find("BrowserOpen"), {5.0f, 5.0f});
    auto* types = Find<SimpleFilledComponent>("List Types Filter");
    auto* subtypes = Find<SimpleFilledComponent>("List Subtypes Filter");
    ASSERT_NE(types, nullptr);
    ASSERT_NE(subtypes, nullptr);
    EXPECT_FALSE(types->getBoundsInParent().intersects(subtypes->getBoundsInParent()));
    EXPECT_TRUE(ShownItems(*subtypes).empty());

    ASSERT_TRUE(testfixtures::ClickItemNamed(*types, "Bass")) << ::testing::PrintToString(ShownItems(*types));
    EXPECT_EQ(ShownItems(*subtypes),
              (std::set<std::string> {"Bass Line", "Hard Bass", "Plucked Bass", "Soft Bass", "Sub Bass"}));
    for (size_t i = 0; i < subtypes->GetItemCount(); ++i)
    {
        const EditableButton& item = *subtypes->GetItemButton(i);
        EXPECT_EQ(item.GetDisplayedText(), item.GetText());
        EXPECT_EQ(item.getWidth(), subtypes->getWidth());
    }
    ASSERT_TRUE(testfixtures::ClickItemNamed(*subtypes, "Sub Bass"));
    EXPECT_EQ(RowNames(*browser), (std::set<std::string> {"Deep Sine Sub", "Sub Floor", "Sub Pressure", "Sub Shaped"}));

    // The type's chip shows its name in dark letters on its light face.
    auto* chips = Find<SimpleFilledComponent>("Active Filters");
    ASSERT_NE(chips, nullptr);
    const juce::Image strip = testkit::gui::PaintComponent(*chips);
    bool chipShown = false;
    for (size_t i = 0; i < chips->GetItemCount(); ++i)
    {
        const EditableButton& chip = *chips->GetItemButton(i);
        if (chip.GetText() != "Bass" || !chip.isVisible())
            continue;
        int dark = 0;
        for (int x = chip.getX(); x < chip.getRight(); ++x)
            for (int y = chip.getY(); y < chip.getBottom(); ++y)
                dark += strip.getPixelAt(x, y).getBrightness() < 0.6f && strip.getPixelAt(x, y).getAlpha() > 200 ? 1
                                                                                                                 : 0;
        chipShown = dark > 10;
    }
    EXPECT_TRUE(chipShown) << "the chip's name does not show";
}

// The liked presets' button and the title of the list it opens name the list alike.
TEST_F(ProductBrowserPage, TheLikedButtonAndTheTitleOfItsListAgree)
{
    using namespace JuceVelmoraLib;
    ASSERT_NE(OpenEditor(), nullptr);
    auto* tags = Find<TagsListComponent>("Tags List");
    ASSERT_NE(tags, nullptr) << mBuilder->GetLastError();
    testkit::gui::Click(*Find("BrowserOpen"), {5.0f, 5.0f});
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return tags->GetItemCount() == 3; }));
    auto* liked = Find("Liked Sounds Button");
    ASSERT_NE(liked, nullptr);
    liked->SetForcedHover(true);
    testkit::gui::Click(*liked, {10.0f, 5.0f});
    liked->SetForcedHover(false);
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return Find("Browse Panel Title Current Tag")->GetText() != ""; }));
    EXPECT_EQ(Find("Browse Panel Title Current Tag")->GetText(), liked->GetText());
}

// The browser opened and closed, then the editor closed and opened again: the subtypes column still shows only
// the chosen type's subtypes (none before a type is chosen) and stays above the TAGS header.
TEST_F(ProductBrowserPage, TheSubtypesColumnAfterAReopenShowsTheChosenTypesSubtypesOnly)
{
    using namespace JuceVelmoraLib;
    ASSERT_NE(OpenEditor(), nullptr);
    testkit::gui::Click(*Find("BrowserOpen"), {5.0f, 5.0f});
    testkit::gui::Click(*Find("BrowserClose"), {5.0f, 5.0f});
    CloseEditor();
    ASSERT_NE(OpenEditor(), nullptr);
    testkit::gui::Click(*Find("BrowserOpen"), {5.0f, 5.0f});
    auto* types = Find<SimpleFilledComponent>("List Types Filter");
    auto* subtypes = Find<SimpleFilledComponent>("List Subtypes Filter");
    auto* tagsTitle = Find("TagsTitle");
    ASSERT_TRUE(types != nullptr && subtypes != nullptr && tagsTitle != nullptr);
    const auto belowTheColumn = [&] {
        int bottom = subtypes->getY();
        for (size_t i = 0; i < subtypes->GetItemCount(); ++i)
            if (subtypes->GetItemButton(i)->isVisible())
                bottom = std::max(bottom, subtypes->getY() + subtypes->GetItemButton(i)->getBottom());
        return bottom <= tagsTitle->getY();
    };
    EXPECT_TRUE(ShownItems(*subtypes).empty()) << ::testing::PrintToString(ShownItems(*subtypes));
    EXPECT_TRUE(belowTheColumn());
    ASSERT_TRUE(testfixtures::ClickItemNamed(*types, "Bass"));
    EXPECT_EQ(ShownItems(*subtypes),
              (std::set<std::string> {"Bass Line", "Hard Bass", "Plucked Bass", "Soft Bass", "Sub Bass"}));
    EXPECT_TRUE(belowTheColumn());
}
