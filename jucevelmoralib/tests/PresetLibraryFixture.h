/*
 * Writes real preset files into a temporary folder and lets a real controller index them, while
 * the views it talks to are replaced by recorders. SetUp writes the files and the featured list
 * first; MakeController then opens the database, waits until it is populated and refreshes the
 * filter lists. The fake views keep what they are told in public fields and answer questions from
 * fields that the test sets. Query and PresetRows go through mController, so a test that replaces
 * it redirects them as well.
 */
#pragma once
// A small preset library written by the preset writer and indexed by a browser controller, with fake filter
// views and a fake browser view for the filter tests.
#include "DatabaseTestSupport.h"

#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace presetlist
{
using namespace JuceVelmoraLib;
namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// Records what a filter list is told to show. Once a controller is attached, item and selection
// questions are answered from it; without one, the selection is empty and the names are those of
// the last FillNames.
class FakeFilterView : public ISmartFilledView
{
public:
    explicit FakeFilterView(std::string name) : mName(std::move(name)) {}

    std::string GetViewName() const override { return mName; }
    void FillNames(const std::vector<std::string>& names) override
    {
        shown = names;
        ++fills;
    }
    std::string GetItemImage(const std::string& name, bool, bool) override
    {
        // count() is asked first, so looking up an unknown name doesn't insert an empty image into
        // the map.
        return images.count(name) ? images[name] : "";
    }
    void FocusItem(int index, float) override { focused = index; }
    void ScrollToItem(int) override {}
    void UpdateItem(int) override {}
    void SetShowSelectedOnly(bool on) override { selectedOnly = on; }
    void EmitTitleColour() override { ++titleColours; }
    bool IsDisabledWithoutEvents() const override { return false; }
    void SetShown(bool on) override { shownFlag = on; }
    void SetVisible(bool on) override { visible = on; }
    // Just sets a flag; the view stays in the browser's map, so a test can still inspect it.
    void RemoveFromParent() override { removed = true; }
    void SetControlled(bool on) override { controlled = on; }
    void SetController(SmartFilledController* list) override { controller = list; }
    std::vector<std::string> GetSelectedNames() override
    {
        return controller ? controller->GetSelectedItems() : std::vector<std::string>();
    }
    std::vector<std::string> GetAllNames() override { return controller ? controller->GetItems() : shown; }
    bool IsNameSelected(const std::string& name) override
    {
        const auto selected = GetSelectedNames();
        return std::find(selected.begin(), selected.end(), name) != selected.end();
    }
    bool IsItemDisabled(const std::string& name) override { return disabled.count(name) != 0; }

    std::string mName;
    Names shown;
    int fills = 0;
    int focused = -1;
    int titleColours = 0;
    bool selectedOnly = false;
    bool shownFlag = true;
    bool visible = true;
    bool removed = false;
    bool controlled = false;
    // Borrowed, not owned: it has to stay valid for as long as the view is asked for names.
    SmartFilledController* controller = nullptr;
    std::set<std::string> disabled;
    std::map<std::string, std::string> images;
};

// Keeps the last published names and counts the publications, so a test can tell a repeated
// publication of the same names from none.
class FakeActiveFilters : public IActiveFiltersView
{
public:
    void SetItems(const std::vector<std::string>& names, int, bool) override
    {
        items = names;
        ++publications;
    }
    void SetFilterSet(PresetBrowserFilters* set) override { filters = set; }
    Names items;
    int publications = 0;
    PresetBrowserFilters* filters = nullptr;
};

class FakeBrowserView : public IPresetBrowserView
{
public:
    // Gives null for a name that was not added, so a test chooses through Add which filter lists
    // the browser has.
    ISmartFilledView* FindFilterView(const std::string& name) override
    {
        const auto found = views.find(name);
        return found == views.end() ? nullptr : found->second.get();
    }
    // Clearing withChips imitates a browser that has no active-filter view.
    IActiveFiltersView* FindActiveFilters() override { return withChips ? &chips : nullptr; }
    int GetSelectedRowCount() override { return selectedRows; }
    void ShowResultRows() override
    {
        ++rowUpdates;
        // The hook runs after the counter has gone up, so it already sees the new number. It may
        // be left empty.
        if (onRows)
            onRows();
    }
    void SelectCurrentRow() override { ++currentSelections; }
    void DropMultipleSelection() override { ++dropped; }
    void CloseFilterPanels() override { ++panelCloses; }
    void RefreshFilterPanelState() override { ++panelStateRefreshes; }
    // Position, key and description of the latest call are kept, and the other arguments are
    // ignored.
    void ShowPreviewPanel(SmartFilledController*, int x, int y, const std::string& key, const std::string&,
                          const std::string& description, const std::string&, float, bool, bool) override
    {
        preview = {x, y};
        previewKey = key;
        previewDescription = description;
    }
    void EmitSignal(const std::string& name, bool value) override { signals.emplace_back(name, value); }
    void ResetSearchBar() override { ++searchResets; }
    void OnFiltersCleared() override { ++clears; }
    // Appends to a history, so repeated selections and their order stay visible. The answer to
    // GetSelectedRows comes from selectedIndices, which this call doesn't change.
    void SelectRow(int index, bool) override { selectedRow.push_back(index); }
    void ShowHighlightedRow(float fraction) override { highlightFractions.push_back(fraction); }
    std::vector<int> GetSelectedRows() override { return selectedIndices; }
    void SetRowLiked(int64_t key, bool liked) override { likedRows[key] = liked; }
    void RefreshResultList() override { ++listRefreshes; }
    void RefreshToolbarPreset() override { ++toolbarRefreshes; }
    bool IsAllSoundsTabActive() override { return allSoundsTab; }
    bool IsLikedTabActive() override { return likedTab; }
    void OpenExplorePage() override { pages.push_back("explore"); }
    void OpenLikedPage() override { pages.push_back("liked"); }
    // The components belong to the test; a category without an entry gives null.
    juce::Component* GetCategoryView(int category) override
    {
        const auto found = categoryViews.find(category);
        return found == categoryViews.end() ? nullptr : found->second;
    }

    // Adding a name again destroys the earlier view, so references to it become invalid. Adding
    // other names leaves existing references intact, because each view is allocated on its own.
    FakeFilterView& Add(const std::string& name)
    {
        auto& view = views[name];
        view = std::make_unique<FakeFilterView>(name);
        return *view;
    }
    // Throws for a name that was not added, unlike FindFilterView, which returns null.
    FakeFilterView& View(const std::string& name) { return *views.at(name); }

    std::map<std::string, std::unique_ptr<FakeFilterView>> views;
    FakeActiveFilters chips;
    bool withChips = true;
    int selectedRows = 0;
    int rowUpdates = 0;
    int currentSelections = 0;
    int dropped = 0;
    int panelCloses = 0;
    int panelStateRefreshes = 0;
    int searchResets = 0;
    int clears = 0;
    std::pair<int, int> preview;
    std::string previewKey;
    std::string previewDescription;
    std::vector<std::pair<std::string, bool>> signals;
    std::function<void()> onRows;
    std::vector<int> selectedRow;
    std::vector<float> highlightFractions;
    int listRefreshes = 0;
    int toolbarRefreshes = 0;
    std::vector<int> selectedIndices;
    std::map<int64_t, bool> likedRows;
    bool allSoundsTab = false;
    bool likedTab = false;
    Names pages;
    std::map<int, juce::Component*> categoryViews;
};

// The two flags come last and default to false, so a list entry may stop after the
// characteristics. A name may occur in several packs, as "Init" does.
struct LibraryPreset
{
    std::string pack;
    std::string name;
    std::string type;
    std::string subtype;
    std::string designer;
    std::map<std::string, std::vector<std::string>> characteristics;
    bool factory = false;
    bool favourite = false;
};

// 36 presets: "Init" in Acid {Dark, Warm} and in Dub {Warm}; 14 leads of Ann in Acid (Ann: 15 presets),
// 13 pads of Bob in Dub (Bob: 14), one factory preset, and six names of awkward characters by Dee.
inline std::vector<LibraryPreset> LibraryPresets()
{
    std::vector<LibraryPreset> presets = {
        {"Acid", "Init", "Bass", "Sub Bass", "Ann", {{"Styles", {"Dark", "Warm"}}}},
        {"Dub", "Init", "Bass", "Bass Line", "Bob", {{"Styles", {"Warm"}}}},
        {"Factory", "Glow", "Keys", "Bells", "Cy", {{"Styles", {"Dark", "Warm"}}}, true},
    };
    // The first two leads are favourites; with "Pad 1" below, that makes three in the library.
    for (int i = 1; i <= 14; ++i)
        presets.push_back({"Acid",
                           "Lead " + std::to_string(i),
                           "Lead",
                           "Solo Lead",
                           "Ann",
                           {{"Genres", {"House"}}, {"Styles", {"Dark"}}},
                           false,
                           i <= 2});
    for (int i = 1; i <= 13; ++i)
        presets.push_back(
            {"Dub", "Pad " + std::to_string(i), "Pad", "Choir", "Bob", {{"Genres", {"Techno"}}}, false, i == 1});
    // These names try out quoting and pattern matching: an unescaped "_" in a LIKE search for
    // "a_b" would also find "axb", and "%" would match anything. The last name starts with a
    // two-byte UTF-8 letter; the hex escape ends before "n", which isn't a hex digit.
    for (const char* name : {"It's", "50% off", "a_b", "axb", "back\\slash", "\xC3\x9cnic"})
        presets.push_back({"Dub", name, "Pad", "Atmosphere", "Dee", {}});
    return presets;
}

// gtest builds a new fixture for every test, so each one gets its own folder and database, and
// changes made by one test don't reach the next.
class PresetLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto& preset : LibraryPresets())
        {
            PresetData record;
            record.mId.mName = preset.name;
            record.mId.mPackName = preset.pack;
            record.mId.mInstrumentId = 87;
            record.mId.mType = preset.type;
            record.mId.mSubtype = preset.subtype;
            record.mId.mSoundDesigner = preset.designer;
            record.mId.mCharacteristics = preset.characteristics;
            record.mId.mIsFactory = preset.factory;
            record.mId.mFavorite = preset.favourite;
            // The file name is the preset name without an extension, as in
            // "Zorvek/User/Acid/Init".
            const fs::path path = mDir.Path() / "Zorvek" / (preset.factory ? "Factory" : "User") / preset.pack /
                                  preset.name;
            fs::create_directories(path.parent_path());
            ASSERT_TRUE(PresetData::WritePresetFile(path, record));
        }
        // Comes after the loop, which creates the Zorvek folder, and before the controller, so the
        // file is there when the library is opened. A derived fixture can override it to write
        // other contents.
        WriteFeatured();
        mController = MakeController();
    }

    virtual void WriteFeatured()
    {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when the function returns. The paths inside start at the library root.
        std::ofstream(mDir.Path() / "Zorvek/presets.featured.xml")
            << "<featured><item path=\"/Zorvek/User/Acid/Lead 3\"/><item path=\"/Zorvek/User/Dub/Pad 2\"/>"
               "</featured>";
    }

    // Returns a controller without storing it, so a test can build another one over the same files
    // and database. The fixed seed keeps random choices repeatable from run to run.
    std::unique_ptr<PresetBrowserController>
    MakeController(uint32_t seed = 7, IPresetManager* manager = nullptr,
                   const std::function<void(PresetBrowserControllerSeams&)>& adjust = {})
    {
        PresetBrowserControllerSeams seams;
        seams.model.libraryPath = dbtest::ShimPath();
        seams.model.randomSeed = seed;
        seams.resourcesFolder = (mDir.Path() / "resources").string();
        seams.announce = [this](const std::string& text) { mAnnounced.push_back(text); };
        seams.ctrlDown = [] { return false; };
        // Applied after the defaults, so a test can replace any of them, but before the controller
        // is constructed from them.
        if (adjust)
            adjust(seams);
        auto controller = std::make_unique<PresetBrowserController>(manager, seams);
        controller->Open((mDir.Path() / "db.db3").string(), {"Zorvek"});
        controller->Start(false);
        // The filter lists are refreshed after this wait, so they are built from the complete
        // library.
        controller->WaitForDatabasePopulation();
        controller->UpdateSmartFilledControllers(false);
        return controller;
    }

    // The list query with the stored filter state, the default order and the given search text.
    std::vector<PresetListEntry>& Query(const std::string& search = "", int category = 0)
    {
        mController->filterPresetList(search, category, false, false, 1, false, 3, false);
        return mController->GetModel().GetResultList();
    }

    // The pack is added because names repeat: "Init@Acid" and "Init@Dub" are different presets.
    static Names NamesOf(const std::vector<PresetListEntry>& rows)
    {
        Names names;
        for (const auto& row : rows)
            names.push_back(row.mId.mName + "@" + row.mId.mPackName);
        return names;
    }

    // Works on a copy, for comparisons in which the order of the rows doesn't matter.
    static Names Sorted(Names names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }

    int64_t PresetRows()
    {
        return mController->GetModel().GetDatabase().ExecuteInt64("SELECT COUNT(*) FROM Preset_Id");
    }

    // Declared before the controller and so destroyed after it: the database file lies in this
    // folder and is in use until the controller is gone.
    testkit::TempDir mDir;
    std::unique_ptr<PresetBrowserController> mController;
    std::vector<std::string> mAnnounced;
};
} // namespace presetlist
