// The playlists and tags inside a running controller: made with the browser controller, refilled by its
// population, and answering the state's playlist keys.
#include "ControllerTestHost.h"

#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/DefaultTags.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/UserPresets/TagsManager.h"
#include "jucevelmoralib/tests/DatabaseTestSupport.h"
#include "testkit/ImmutableFolder.h"
#include "testkit/LogCapture.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/VST3/ControllerState.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using namespace WrapperLib;
namespace fs = std::filesystem;

namespace
{
// Its bundle's preset folder ("preset" beside the resources folder) is a folder of the test's own.
class PrivateRootController : public ctltest::TestController
{
public:
    explicit PrivateRootController(const fs::path& resources)
    {
        Velmora::Resources::GetInstance()->SetResourcesFolder(resources.string() + "/");
    }
};

// Its GUI description names a file that is not there; it counts the browser controllers it is asked to make.
class MissingGuiController : public PrivateRootController
{
public:
    explicit MissingGuiController(const fs::path& resources) : PrivateRootController(resources)
    {
        mGUIXML = (resources / "missing_gui.xml").string();
    }
    void CreatePresetBrowserController(const std::string& path, const std::vector<std::string>& names) override
    {
        ++mCreated;
        PrivateRootController::CreatePresetBrowserController(path, names);
    }
    int mCreated = 0;
};

class ControllerPlaylistsTest : public ctltest::ControllerFixture
{
protected:
    void SetUp() override
    {
        // The preset database loads its SQLite library from the shared folder.
        mProgramData = std::make_unique<dbtest::ScopedProgramData>();
        ctltest::EnsureJuce();
        fs::create_directories(mDir.Path() / "res");
        mController = new PrivateRootController(mDir.Path() / "res");
    }
    void TearDown() override
    {
        ctltest::ControllerFixture::TearDown();
        mProgramData.reset();
    }
    PresetManager& Presets()
    {
        auto* presets = dynamic_cast<PresetManager*>(mController->GetPluginPresetManager());
        EXPECT_NE(presets, nullptr);
        return *presets;
    }
    JuceVelmoraLib::PresetBrowserController& Browser()
    {
        return *dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(Presets().FindPresetBrowserController());
    }
    // The preset root, in the user's data folder; the bundle's preset folder beside the resources lends it the
    // factory bank.
    fs::path Root() const { return mProgramData->Path() / "Velmora/Presets"; }
    fs::path BundlePresets() const { return mDir.Path() / "preset"; }

    testkit::TempDir mDir;
    std::unique_ptr<dbtest::ScopedProgramData> mProgramData;
};
} // namespace

TEST_F(ControllerPlaylistsTest, TheBrowserGetsItsStoreTagsAndCompanions)
{
    Initialize();
    PresetManager& presets = Presets();
    ASSERT_EQ(Browser().GetModel().GetPresetRoot(), Root());
    ASSERT_NE(presets.GetPlaylistController(), nullptr);
    ASSERT_NE(presets.GetTagsManager(), nullptr);
    // Edits of a preset's information move its tags along through the same manager.
    EXPECT_EQ(Browser().GetTagsManager(), presets.GetTagsManager());
    EXPECT_TRUE(presets.HasPlaylistController());
    // The population's companions write the built-in tags' files.
    for (const auto& tag : JuceVelmoraLib::kDefaultTags)
        EXPECT_TRUE(ctltest::Eventually([&] {
            return fs::is_regular_file(Root() / "Shared/Tags" / (std::string(tag.name) + ".json"));
        })) << tag.name;
    presets.GetTagsManager()->ReloadTags();
    EXPECT_TRUE(presets.GetTagsManager()->FindTagIndex("Red").has_value());
}

TEST_F(ControllerPlaylistsTest, PlaylistsReturnFromTheirFilesWhenTheDatabaseIsRebuilt)
{
    Initialize();
    Browser().WaitForDatabasePopulation();
    std::string name = "Rebuilt";
    std::string error;
    ASSERT_TRUE(Presets().GetPlaylistController()->CreatePlaylist(name, error, false, {})) << error;
    const fs::path database = Browser().GetModel().GetDatabasePath();
    mController->terminate();
    mController->release();
    mInitialized = false;
    mController = nullptr;

    std::error_code removed;
    ASSERT_TRUE(fs::remove(database, removed)) << removed.message();
    mController = new PrivateRootController(mDir.Path() / "res");
    Initialize();
    JuceVelmoraLib::PlaylistController& store = *Presets().GetPlaylistController();
    EXPECT_TRUE(ctltest::Eventually([&] {
        store.LoadPlaylistList();
        return store.PlaylistExists(name);
    }));
}

TEST_F(ControllerPlaylistsTest, TheStatesPlaylistKeysGoThroughTheStore)
{
    Initialize();
    PresetManager& presets = Presets();
    Browser().WaitForDatabasePopulation();
    JuceVelmoraLib::PlaylistController& store = *presets.GetPlaylistController();
    std::string name = "Live";
    std::string error;
    ASSERT_TRUE(store.CreatePlaylist(name, error, false, {})) << error;

    // No entry loaded: no keys.
    JuceVelmoraLib::PresetData record;
    AddReservedStateKeys(record, presets);
    EXPECT_EQ(record.mStringValues.count("__STATE__RESERVED__PL"), 0u);

    store.SetCurrentPlaylist(name);
    store.mCurrentItemUuid = "0f8fad5b-d9cb-469f-a165-70867728950e";
    AddReservedStateKeys(record, presets);
    EXPECT_EQ(record.mStringValues["__STATE__RESERVED__PL"], name);
    EXPECT_EQ(record.mStringValues["__STATE__RESERVED__PL__UUID"], store.mCurrentItemUuid);

    // Restored while another playlist is current: the saved one becomes current again.
    std::string other = "Other";
    ASSERT_TRUE(store.CreatePlaylist(other, error, false, {})) << error;
    store.SetCurrentPlaylist(other);
    const ReservedKeysOutcome outcome = ConsumeReservedStateKeys(record, presets, false, true);
    EXPECT_TRUE(outcome.mBrowserStateRestored);
    EXPECT_EQ(store.mCurrentPlaylist, name);
    EXPECT_EQ(record.mStringValues.count("__STATE__RESERVED__PL"), 0u);

    // A playlist that is gone is left alone, and its keys are consumed.
    record.mStringValues["__STATE__RESERVED__PL"] = "Gone";
    ConsumeReservedStateKeys(record, presets, false, true);
    EXPECT_EQ(store.mCurrentPlaylist, name);
    EXPECT_EQ(record.mStringValues.count("__STATE__RESERVED__PL"), 0u);
}

TEST_F(ControllerPlaylistsTest, TheBrowserIsMadeFromTheGuiDescriptionAndPopulatesInTheBackground)
{
    // Only the libraries' own test runners start the population before returning.
    struct Case
    {
        const char* module;
        bool background;
    };
    for (const Case& c : {Case {"/b/zorvek3_vst3.so", true}, Case {"/b/wrapperlib_tests", true},
                          Case {"/b/wrapperlibtests.so", false}, Case {"/b/libjucevelmoralibtests", false}})
        EXPECT_EQ(BaseController::StartsPresetDatabaseInBackground(Velmora::Resources(c.module, "")), c.background)
            << c.module;

    mController->release();
    auto* missing = new MissingGuiController(mDir.Path() / "res");
    mController = missing;
    {
        testkit::LogCapture log("init debug\n");
        Initialize();
        EXPECT_TRUE(log.Contains("GUI XML file not found for database initialization "));
    }
    EXPECT_EQ(missing->mCreated, 0);
    EXPECT_EQ(Presets().FindPresetBrowserController(), nullptr);
    EXPECT_FALSE(fs::exists(Root() / "db.db3"));
    EXPECT_FALSE(fs::exists(BundlePresets() / "db.db3"));
    mController->terminate();
    mController->release();
    mInitialized = false;

    // A description the parser refuses is logged with the parser's text, and the start goes on without a library.
    {
        std::ofstream(mDir.Path() / "res" / "missing_gui.xml") << "<rootnode><database></rootnode>";
        auto* malformed = new MissingGuiController(mDir.Path() / "res");
        mController = malformed;
        testkit::LogCapture log("init debug\n");
        Initialize();
        EXPECT_EQ(log.Containing("GUI XML file not found for database initialization ").size(), 1u);
        EXPECT_TRUE(log.Contains("Failed to parse file: "));
        EXPECT_EQ(malformed->mCreated, 0);
        mController->terminate();
        mController->release();
        mInitialized = false;
        fs::remove(mDir.Path() / "res" / "missing_gui.xml");
    }

    mController = new PrivateRootController(mDir.Path() / "res");
    Initialize();
    ASSERT_NE(Presets().FindPresetBrowserController(), nullptr);
    // A background population waits for the host to use the instance (an instance only looked at and released
    // writes nothing), then leaves the collecting timer running; an inline one returns without it.
    EXPECT_TRUE(Browser().IsPopulationDelayed());
    EXPECT_EQ(Browser().GetTimerPeriodMs(), BaseController::kPresetPopulationDelayMs);
    mController->setActive(true);
    EXPECT_FALSE(Browser().IsPopulationDelayed());
    EXPECT_EQ(Browser().GetTimerPeriodMs(), 1000);
    EXPECT_TRUE(ctltest::Eventually([&] { return Browser().IsPopulationTaskReady(); }));
    mController->setActive(false);
}

// The bundle (its resources and preset folders) cannot be written: the preferences, the database, the tags and
// the user's presets go to the user's data folder, which gets the bundle's factory presets, and all of them are
// there again after a restart.
TEST_F(ControllerPlaylistsTest, AReadOnlyInstallationKeepsItsFilesInTheDataFolderAcrossARestart)
{
    JuceVelmoraLib::PresetData record;
    record.mId.mName = "One";
    record.mId.mPackName = "Factory";
    record.mId.mInstrumentId = 87;
    record.mId.mType = "Bass";
    const fs::path factory = BundlePresets() / "Zorvek/Factory/Factory/One";
    fs::create_directories(factory.parent_path());
    ASSERT_TRUE(JuceVelmoraLib::PresetData::WritePresetFile(factory, record));
    testkit::ImmutableFolderTree bundle(mDir.Path());
    testkit::ImmutableFolderTree resources(ctltest::FixtureFolder().Path());
    if (!bundle.IsLocked() || !resources.IsLocked())
        GTEST_SKIP() << "this file system cannot lock the bundle's folders";
    const fs::path data = mProgramData->Path() / "Velmora";
    const auto presetRows = [&] {
        return Browser().GetModel().GetDatabase().ExecuteInt("SELECT COUNT(*) FROM Preset_Id");
    };

    // The controller chooses its preference file when it is made: one made on the locked bundle.
    mController->release();
    mController = new PrivateRootController(mDir.Path() / "res");
    Initialize();
    ASSERT_NE(Presets().GetPresetDatabase(), nullptr) << "no preset database";
    // A new library: the bundle's factory bank serves until the first population has filled the library.
    EXPECT_TRUE(Browser().IsLibraryFilling());
    EXPECT_TRUE(Browser().PackExists("Factory"));
    EXPECT_TRUE(ctltest::Eventually([&] { return !Browser().IsFactoryBankOnly(); }));
    EXPECT_EQ(Browser().GetModel().GetPresetRoot(), data / "Presets");
    EXPECT_TRUE(ctltest::Eventually([&] { return presetRows() == 1; }));
    EXPECT_TRUE(ctltest::Eventually([&] { return fs::is_regular_file(data / "Presets/Shared/Tags/Red.json"); }));
    WrapperLib::Preferences& preferences = mController->GetSlotRecord(0, false).mPreferences;
    EXPECT_EQ(preferences.GetPrefFilePath(), (data / "tmp/plugin.pref.xml").string());
    preferences.mGuiTexts["Restart"] = "kept";
    EXPECT_TRUE(preferences.Save());
    const std::string database = Browser().GetModel().GetDatabasePath();
    EXPECT_EQ(database, (data / "Presets/db.db3").string());
    mController->terminate();
    mController->release();
    mInitialized = false;
    mController = nullptr;

    testkit::LogCapture log("database debug\n");
    mController = new PrivateRootController(mDir.Path() / "res");
    Initialize();
    EXPECT_EQ(mController->GetSlotRecord(0, false).mPreferences.mGuiTexts["Restart"], "kept");
    EXPECT_EQ(Browser().GetModel().GetDatabasePath(), database);
    EXPECT_EQ(presetRows(), 1);
    EXPECT_TRUE(fs::is_regular_file(data / "Presets/Shared/Tags/Red.json"));
    EXPECT_TRUE(log.Containing("readonly database").empty());
    EXPECT_TRUE(log.Containing("unable to open database").empty());
}

// Only the database file cannot be written: a writable copy under the data folder takes its rows, and the
// presets stay where they are.
TEST_F(ControllerPlaylistsTest, AReadOnlyDatabaseIsReplacedByAWritableCopy)
{
    Initialize();
    Browser().WaitForDatabasePopulation();
    ASSERT_TRUE(ctltest::Eventually([&] { return Browser().IsPopulationTaskReady(); }));
    Browser().GetModel().GetDatabase().Execute("INSERT OR REPLACE INTO Status (name, value, timestamp) VALUES "
                                               "('Marker', 'old', '1')");
    const std::string original = Browser().GetModel().GetDatabasePath();
    mController->terminate();
    mController->release();
    mInitialized = false;
    mController = nullptr;
    // The journal files go with a closed database; what is left is the file alone, locked.
    for (const char* suffix : {"-wal", "-shm"})
        fs::remove(original + suffix);
    struct FileLock
    {
        explicit FileLock(const std::string& path) : mPath(path), mOk(testkit::SetImmutableFile(path, true)) {}
        ~FileLock() { testkit::SetImmutableFile(mPath, false); }
        std::string mPath;
        bool mOk;
    } file(original);
    if (!file.mOk)
        GTEST_SKIP() << "this file system cannot lock the database file";

    testkit::LogCapture log("database debug\n");
    mController = new PrivateRootController(mDir.Path() / "res");
    Initialize();
    ASSERT_NE(Presets().GetPresetDatabase(), nullptr) << "no preset database";
    EXPECT_EQ(Browser().GetModel().GetDatabasePath(), (mProgramData->Path() / "Velmora/tmp/db.db3").string());
    EXPECT_EQ(Browser().GetModel().GetPresetRoot(), Root());
    std::string marker;
    uint64_t stamp = 0;
    Browser().GetModel().GetStatus("Marker", marker, stamp);
    EXPECT_EQ(marker, "old");
    EXPECT_EQ(Browser().GetModel().SetStatus("Marker", "new"), 0);
    EXPECT_TRUE(log.Containing("readonly database").empty());
}
