// Timer 0 of the browser controller: completing the background population, following another process's
// changes through "UpdateCounter", the browsing announcements and the simulated click.
#include "PresetLibraryFixture.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "jucevelmoralib/src/UserPresets/TagsManager.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace presetlist
{
namespace
{
class CountingManager : public IPresetManager
{
public:
    CountingManager() : IPresetManager(nullptr) {}
    void RefreshPresetBrowser() override { ++refreshes; }
    void AddStatisticsEvent(const std::string& category, const std::string& event, const nlohmann::json& content,
                            int) override
    {
        events.push_back(category + "/" + event + "/" + content.get<std::string>());
    }
    int refreshes = 0;
    std::vector<std::string> events;
};

// Presets "P0" … of type Bass in the user pack "Acid".
void WriteAcidPresets(const fs::path& root, int count)
{
    for (int i = 0; i < count; ++i)
    {
        PresetData record;
        record.mId.mName = "P" + std::to_string(i);
        record.mId.mPackName = "Acid";
        record.mId.mInstrumentId = 87;
        record.mId.mType = "Bass";
        const fs::path path = root / "Zorvek/User/Acid" / record.mId.mName;
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(PresetData::WritePresetFile(path, record));
    }
}

// Seams that open the library through the test shim, with the resources in the folder.
PresetBrowserControllerSeams ShimSeams(const fs::path& root)
{
    PresetBrowserControllerSeams seams;
    seams.model.libraryPath = dbtest::ShimPath();
    seams.resourcesFolder = (root / "resources").string();
    return seams;
}

// Waits up to a minute for the controller's background population to end.
void WaitForThePopulationTask(PresetBrowserController& controller)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!controller.IsPopulationTaskReady() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(controller.IsPopulationTaskReady());
}

// Run as a child process: another instance moves "Glow" into a new pack and bumps the counter.
TEST(PresetControllerChild, BumpsTheUpdateCounter)
{
    const std::string path = dbtest::ChildArgument("ZV_SHARED_DB");
    if (path.empty())
        GTEST_SKIP() << "run by the timer test";
    Database db(path, dbtest::ShimPath());
    ASSERT_EQ(db.Execute(SqlText("INSERT INTO Packs (name, factory) VALUES (?, 0)", {std::string("Moved")})), 0);
    ASSERT_EQ(db.Execute(SqlText("UPDATE Preset_Id SET pack = (SELECT key_id FROM Packs WHERE name = ?) WHERE name = ?",
                                 {std::string("Moved"), std::string("Glow")})),
              0);
    ASSERT_EQ(db.Execute("INSERT OR REPLACE INTO Status (name, value, timestamp) VALUES ('UpdateCounter', '41', '1')"),
              0);
}

TEST_F(PresetLibraryTest, AnotherProcessBumpingTheCounterReloadsTheFilterListsOnly)
{
    FakeBrowserView browser;
    browser.Add("List Packs Filter");
    browser.Add("List Types Filter");
    mController->setBrowserComponent(&browser);
    // The start-up ticks: the inline population is seen as finished by the first one.
    mController->timerCallback(0);
    EXPECT_EQ(mController->GetTimerPeriodMs(), 5000);
    Query();
    const Names rows = NamesOf(mController->GetModel().GetResultList());
    const int updates = browser.rowUpdates;

    ASSERT_EQ(dbtest::RunChildTest("PresetControllerChild.BumpsTheUpdateCounter",
                                   {"ZV_SHARED_DB=" + (mDir.Path() / "db.db3").string()}),
              0);
    EXPECT_EQ(mController->GetPacksList().IndexOf("Moved"), -1);
    mController->timerCallback(0);
    EXPECT_NE(mController->GetPacksList().IndexOf("Moved"), -1);
    EXPECT_EQ(browser.rowUpdates, updates);
    EXPECT_EQ(NamesOf(mController->GetModel().GetResultList()), rows);
    // Nothing changed since: the next tick reloads nothing.
    mController->GetPacksList().LoadItems("SELECT 'only'", false);
    mController->timerCallback(0);
    EXPECT_EQ(mController->GetPacksList().GetItems(), (Names {"only"}));
    mController->timerCallback(7);
}

TEST(PresetControllerTimer, TheTickThatFindsThePopulationFinishedOnlyCompletesIt)
{
    testkit::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(WriteAcidPresets(dir.Path(), 20));
    CountingManager manager;
    PresetBrowserControllerSeams seams = ShimSeams(dir.Path());
    PresetBrowserController controller(&manager, seams);
    controller.Open((dir.Path() / "db.db3").string(), {"Zorvek"});
    // The browser is opened before the background population starts, so that the population is still the
    // timer's to collect however soon it ends (opened after, a population already ended is collected there).
    controller.WaitForDatabasePopulation();
    controller.Start(true);
    FakeBrowserView browser;
    browser.Add("List Packs Filter");
    browser.Add("List Types Filter");
    controller.setBrowserComponent(&browser);
    ASSERT_NO_FATAL_FAILURE(WaitForThePopulationTask(controller));
    EXPECT_TRUE(controller.mRefreshAfterPopulation.load());

    controller.timerCallback(0);
    EXPECT_EQ(manager.refreshes, 1);
    EXPECT_FALSE(controller.mRefreshAfterPopulation.load());
    EXPECT_EQ(browser.rowUpdates, 0);
    controller.timerCallback(0);
    EXPECT_EQ(manager.refreshes, 1);
    EXPECT_EQ(browser.rowUpdates, 0);

    // A population that changed rows later, with no task running: the lists and the result list refresh.
    controller.mRefreshAfterPopulation = true;
    controller.timerCallback(0);
    EXPECT_EQ(browser.rowUpdates, 1);
    EXPECT_EQ(controller.GetModel().GetResultList().size(), 20u);
    EXPECT_EQ(controller.GetPacksList().GetItems(), (Names {"Acid"}));

    // A click on a name records the filter event with the manager.
    controller.GetTypesList().ToggleItem("Bass", false, false);
    EXPECT_EQ(manager.events, (std::vector<std::string> {"Filter/Types/Bass"}));
    controller.GetTypesList().ToggleItem("Bass", false, false);
    EXPECT_EQ(manager.events.size(), 1u);

    // A search text is stored in the model and recorded; clearing it records nothing.
    controller.SetSearchText("acid");
    EXPECT_EQ(controller.GetModel().mListFilter.searchText, "acid");
    EXPECT_EQ(manager.events.back(), "Filter/Search/acid");
    controller.SetSearchText("");
    EXPECT_EQ(controller.GetModel().mListFilter.searchText, "");
    EXPECT_EQ(manager.events.size(), 2u);
}

// A browser first opened after the population ended collects it and still loads its filter lists.
TEST(PresetControllerTimer, ABrowserOpenedAfterThePopulationEndedLoadsItsFilterLists)
{
    testkit::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(WriteAcidPresets(dir.Path(), 3));
    CountingManager manager;
    PresetBrowserControllerSeams seams = ShimSeams(dir.Path());
    PresetBrowserController controller(&manager, seams);
    controller.Open((dir.Path() / "db.db3").string(), {"Zorvek"});
    controller.Start(true);
    ASSERT_NO_FATAL_FAILURE(WaitForThePopulationTask(controller));
    EXPECT_TRUE(controller.GetPacksList().GetItems().empty());

    controller.SetBrowserOpen(true);
    EXPECT_FALSE(controller.IsPopulationTaskReady());
    EXPECT_EQ(manager.refreshes, 1);
    EXPECT_EQ(controller.GetPacksList().GetItems(), (Names {"Acid"}));
    EXPECT_EQ(controller.GetTypesList().GetItems(), (Names {"Bass"}));
}

// The population writes the built-in tags last; the tick that collects it reloads the tag list, queues the
// rebuild of its view and lists the tag under "My Favorites".
TEST(PresetControllerTimer, CollectingThePopulationRefreshesTheTagsAndTheFavourites)
{
    struct TagWriter : IPopulationCompanions
    {
        bool ImportLegacyPlaylists() override { return true; }
        void RemoveMissingPlaylists() override {}
        void InitDefaultTags() override
        {
            // The tags are written once Start has built the browse tree, however fast the population runs.
            {
                std::unique_lock<std::mutex> lock(mutex);
                started.wait(lock, [this] { return open; });
            }
            controller->GetModel().GetDatabase().Execute(
                "INSERT INTO Tags_V2 (name, display_name, idx, show_in_menu, color) VALUES ('Red', 'Red', 1, 1, "
                "'FF0000'), ('Hidden', 'Hidden', 2, 0, '00FF00')");
        }
        void Open()
        {
            {
                std::lock_guard<std::mutex> lock(mutex);
                open = true;
            }
            started.notify_all();
        }
        PresetBrowserController* controller = nullptr;
        std::mutex mutex;
        std::condition_variable started;
        bool open = false;
    };
    testkit::TempDir dir;
    CountingManager manager;
    PresetBrowserControllerSeams seams = ShimSeams(dir.Path());
    fs::create_directories(dir.Path() / "Zorvek/User/Acid");
    PresetBrowserController controller(&manager, seams);
    TagWriter companions;
    companions.controller = &controller;
    controller.SetCompanions(&companions);
    std::vector<std::function<void()>> posted;
    TagsManager tags(&controller, [&](std::function<void()> call) {
        posted.push_back(std::move(call));
        return true;
    });
    int rebuilds = 0;
    tags.mRebuildView = [&] { ++rebuilds; };
    controller.SetTagsManager(&tags);
    controller.Open((dir.Path() / "db.db3").string(), {"Zorvek"});
    controller.Start(true);
    companions.Open();
    const auto favourites = [&] {
        Names names;
        for (const auto& category : controller.GetBrowseRoot().mChildren)
            if (category->mCategory == SearchFilters::MyFavorites)
                for (const auto& child : category->mChildren)
                    names.push_back(child->mName);
        return names;
    };
    ASSERT_NO_FATAL_FAILURE(WaitForThePopulationTask(controller));
    EXPECT_EQ(favourites(), (Names {"Liked Sounds"}));
    EXPECT_TRUE(tags.mTags.empty());

    controller.timerCallback(0);
    EXPECT_EQ(manager.refreshes, 1);
    ASSERT_EQ(tags.mTags.size(), 1u);
    EXPECT_EQ(tags.mTags[0].name, "Red");
    EXPECT_EQ(favourites(), (Names {"Liked Sounds", "Red"}));
    ASSERT_EQ(posted.size(), 1u);
    posted[0]();
    EXPECT_EQ(rebuilds, 1);
    controller.SetTagsManager(nullptr);
}

TEST_F(PresetLibraryTest, AnnouncementsNameTheLevelOnceAndCountPresetLists)
{
    Query("", 0);
    mController->AnnounceBrowsingState({"Init", "Bass"}, 5);
    mController->AnnounceBrowsingState({"Lead 1", "Bass"}, 5);
    mController->AnnounceBrowsingState({"Acid", "Banks"}, 3);
    mController->AnnounceBrowsingState({"Lead 1", "Liked"}, 7);
    EXPECT_EQ(mAnnounced, (Names {"Browsing Bass, 36presets, Init", "Lead 1", "Browsing Banks, Acid",
                                  "Browsing Liked, 36presets, Lead 1"}));
}

// The browser refreshes its list while a background population is still reading the files; the tick that
// collects the population lists every preset.
TEST(PresetControllerTimer, AListRefreshedDuringThePopulationShowsEveryPresetOnceItIsCollected)
{
    struct RefreshingManager : IPresetManager
    {
        RefreshingManager() : IPresetManager(nullptr) {}
        void RefreshPresetBrowser() override
        {
            if (controller != nullptr)
                controller->RefreshFilters(true);
        }
        PresetBrowserController* controller = nullptr;
    };
    testkit::TempDir dir;
    constexpr int kPresets = 34;
    ASSERT_NO_FATAL_FAILURE(WriteAcidPresets(dir.Path(), kPresets));
    std::mutex gateMutex;
    std::condition_variable gate;
    bool reading = false;
    bool released = false;
    PresetBrowserControllerSeams seams = ShimSeams(dir.Path());
    seams.readPresetId = [&](const fs::path& path, PresetDataId& id, unsigned flags) {
        std::unique_lock<std::mutex> lock(gateMutex);
        reading = true;
        gate.notify_all();
        gate.wait(lock, [&] { return released; });
        return PresetData::ReadPresetId(path, id, flags);
    };
    RefreshingManager manager;
    PresetBrowserController controller(&manager, seams);
    manager.controller = &controller;
    controller.Open((dir.Path() / "db.db3").string(), {"Zorvek"});
    FakeBrowserView browser;
    browser.Add("List Packs Filter");
    browser.Add("List Types Filter");
    controller.setBrowserComponent(&browser);
    controller.WaitForDatabasePopulation();
    controller.Start(true);
    {
        std::unique_lock<std::mutex> lock(gateMutex);
        gate.wait(lock, [&] { return reading; });
    }
    controller.RefreshFilters(true);
    EXPECT_LT(controller.GetModel().GetResultList().size(), static_cast<size_t>(kPresets));
    {
        std::lock_guard<std::mutex> lock(gateMutex);
        released = true;
    }
    gate.notify_all();
    ASSERT_NO_FATAL_FAILURE(WaitForThePopulationTask(controller));
    controller.timerCallback(0);
    EXPECT_EQ(controller.GetModel().GetResultList().size(), static_cast<size_t>(kPresets));
}
} // namespace
} // namespace presetlist
