// Filling "db.db3" from preset trees written by the preset writer: first runs, rescans, touched and missing
// files, hostile files, the start-up decision between instances and stopping a background run.
#include "DatabaseTestSupport.h"

#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "testkit/LogCapture.h"

#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

// The Linux message loop's own step, which JUCE does not declare in a public header.
namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
// A preset root with "db.db3" beside its instrument folders, and a controller on it whose reads are counted.
class PopulationTest : public ::testing::Test
{
protected:
    // A test that ran the message thread's timers stops their thread before the process's statics go.
    void TearDown() override
    {
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        {
            juce::DeletedAtShutdown::deleteAll();
            juce::MessageManager::deleteInstance();
        }
    }

    fs::path Root() const { return mDir.Path(); }
    std::string DbPath() const { return (Root() / "db.db3").string(); }

    // The writer's bytes without its flush to disk: for fixtures of thousands of files.
    fs::path WritePresetQuickly(const std::string& pack, const std::string& name)
    {
        PresetData record = Record(pack, name, "Bass", "Ada");
        const fs::path path = Root() / "Zorvek/User" / pack / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << PresetArchive::Write(record);
        return path;
    }

    static PresetData Record(const std::string& pack, const std::string& name, const std::string& type,
                             const std::string& designer)
    {
        PresetData record;
        record.mId.mName = name;
        record.mId.mPackName = pack;
        record.mId.mInstrumentId = 87;
        record.mId.mSoundDesigner = designer;
        record.mId.mType = type;
        record.mId.mSubtype = type == "Bass" ? "Sub Bass" : "";
        record.mId.mCharacteristics = {{"Styles", {"Dark"}}, {"Genres", {"Techno"}}};
        record.mParamValues["Cutoff"] = 0.5f;
        return record;
    }

    fs::path WritePreset(const std::string& pack, const std::string& name, const std::string& type = "Bass",
                         const std::string& designer = "Ada")
    {
        PresetData record = Record(pack, name, type, designer);
        const fs::path path = Root() / "Zorvek/User" / pack / name;
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(PresetData::WritePresetFile(path, record));
        return path;
    }

    PresetBrowserControllerSeams Seams()
    {
        PresetBrowserControllerSeams seams;
        seams.model.libraryPath = dbtest::ShimPath();
        seams.model.clock = [this] { return mNow.load(); };
        seams.readPresetId = [this](const fs::path& path, PresetDataId& id, unsigned flags) {
            ++mReads;
            if (mOnRead)
                mOnRead();
            return PresetData::ReadPresetId(path, id, flags);
        };
        seams.existenceCheck = [this](const std::string& path) -> int {
            if (path == mFailingPath)
                return EIO;
            struct stat info
            {};
            return ::stat(path.c_str(), &info) == 0 ? 0 : errno;
        };
        seams.resourcesFolder = (Root() / "resources").string();
        return seams;
    }

    std::unique_ptr<PresetBrowserController> Run(const std::string& dbPath = "")
    {
        auto controller = std::make_unique<PresetBrowserController>(nullptr, Seams());
        controller->Open(dbPath.empty() ? DbPath() : dbPath, {"Zorvek"});
        controller->Start(false);
        return controller;
    }

    std::map<std::string, std::string> KeysByPath(PresetBrowserController& controller)
    {
        std::map<std::string, std::string> keys;
        controller.GetModel().GetDatabase().Execute("SELECT file_path, key_id FROM Preset_Id",
                                                    [&](int, char** values, char**) {
                                                        keys[values[0]] = values[1];
                                                        return 0;
                                                    });
        return keys;
    }

    int Count(PresetBrowserController& controller, const std::string& sql)
    {
        return controller.GetModel().GetDatabase().ExecuteInt(sql);
    }

    // A bundle's preset folder holding a factory bank of two presets.
    fs::path WriteFactoryBank()
    {
        const fs::path bundle = Root() / "bundle/preset";
        for (const char* name : {"Init", "Glow"})
        {
            PresetData record = Record("Factory", name, "Bass", "Ada");
            record.mId.mIsFactory = true;
            const fs::path path = bundle / "Zorvek/Factory/Factory" / name;
            fs::create_directories(path.parent_path());
            EXPECT_TRUE(PresetData::WritePresetFile(path, record));
        }
        return bundle;
    }

    // The controller lists the bundle's factory bank, finds its presets by name and bank, and loads them.
    static void ExpectFactoryBank(PresetBrowserController& controller, const fs::path& bundle)
    {
        const auto& rows = controller.GetModel().GetResultList();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_TRUE(controller.PackExists("Factory"));
        std::vector<std::pair<std::string, int>> matches;
        controller.FindPresetFiles(matches, "Init", "Factory", 0);
        ASSERT_EQ(matches.size(), 1u);
        EXPECT_EQ(fs::path(matches[0].first), fs::weakly_canonical(bundle / "Zorvek/Factory/Factory/Init"));
        std::vector<std::string> names;
        controller.FindPresetNames(names, "", "Factory", 0);
        EXPECT_EQ(names, (std::vector<std::string> {"Glow", "Init"}));
        for (const auto& row : rows)
            EXPECT_TRUE(row.mId.mIsFactory) << row.mFilePath;
    }

    testkit::TempDir mDir;
    std::atomic<int64_t> mNow {1700000000};
    std::atomic<int> mReads {0};
    std::function<void()> mOnRead;
    std::string mFailingPath;
};

void SetFileTime(const fs::path& path, int64_t seconds)
{
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}
} // namespace

TEST_F(PopulationTest, ATreeIndexesOnceAndARescanReadsOnlyTouchedFiles)
{
    std::vector<fs::path> files;
    for (int i = 0; i < 100; ++i)
        files.push_back(WritePreset(i % 2 ? "Acid" : "Dub", "Preset " + std::to_string(i), i % 3 ? "Bass" : "Lead",
                                    i % 4 ? "Ada" : "Bo"));
    mDir.Write(
        "resources/descriptions.xml",
        "<descriptions><item table_display_name=\"Banks\" name=\"Acid\" description=\"Squelch'n\"/></descriptions>");
    auto first = Run();
    EXPECT_EQ(mReads.load(), 100);
    EXPECT_EQ(Count(*first, "SELECT COUNT(*) FROM Preset_Id"), 100);
    EXPECT_EQ(Count(*first, "SELECT COUNT(*) FROM Packs"), 2);
    EXPECT_EQ(Count(*first, "SELECT COUNT(*) FROM Sound_Designers"), 2);
    EXPECT_EQ(Count(*first, "SELECT COUNT(*) FROM Preset_Characteristics"), 200);
    EXPECT_EQ(first->GetModel().GetDatabase().ExecuteText("SELECT description FROM Descriptions"), "Squelch'n");
    std::string update;
    uint64_t stamp = 0;
    first->GetModel().GetStatus("DBUpdate", update, stamp);
    EXPECT_EQ(update, "0");
    EXPECT_EQ(first->GetTimerPeriodMs(), 0); // a synchronous start starts no timer
    const auto keys = KeysByPath(*first);
    first.reset();

    // An unchanged tree reads no file, also when its root is reached through a link.
    mReads = 0;
    auto second = Run();
    EXPECT_EQ(mReads.load(), 0);
    EXPECT_EQ(KeysByPath(*second), keys);
    EXPECT_FALSE(second->mRefreshAfterPopulation.load());
    second.reset();
    testkit::TempDir other;
    fs::create_symlink(Root(), other.Path() / "root");
    auto linked = Run((other.Path() / "root/db.db3").string());
    EXPECT_EQ(mReads.load(), 0);
    EXPECT_EQ(KeysByPath(*linked), keys);
    linked.reset();

    // Touching one file in a hundred rewrites that row only.
    SetFileTime(files[7], 1800000000);
    auto third = Run();
    EXPECT_EQ(mReads.load(), 1);
    EXPECT_EQ(KeysByPath(*third), keys);
    EXPECT_EQ(Count(*third, "SELECT COUNT(*) FROM Preset_Id WHERE time_last_save = '1800000000'"), 1);
}

TEST_F(PopulationTest, MissingFilesLoseTheirRowsAndUnexaminableOnesKeepThem)
{
    const fs::path kept = WritePreset("Acid", "Kept");
    const fs::path gone = WritePreset("Gone pack", "Gone");
    const fs::path unreadable = WritePreset("Acid", "Unreadable");
    Run().reset();
    fs::remove(gone);
    fs::remove(unreadable);
    mFailingPath = MakeComparablePath(unreadable, false);
    testkit::LogCapture log("database debug\n");
    auto controller = Run();
    EXPECT_EQ(Count(*controller, "SELECT COUNT(*) FROM Preset_Id"), 2);
    EXPECT_EQ(controller->GetModel().GetPresetKey(gone.string()), "");
    EXPECT_FALSE(controller->GetModel().GetPresetKey(kept.string()).empty());
    // The user pack nothing uses any more is removed, a factory pack stays.
    EXPECT_EQ(controller->GetModel().GetPackKey("Gone pack", false), "");
    EXPECT_TRUE(log.Contains("Preset file could not be examined; its row is kept: "));
}

TEST_F(PopulationTest, HostileFilesAreSkippedAndTheirNeighboursIndexed)
{
    WritePreset("Acid", "Before");
    WritePreset("Acid", "Zafter");
    const fs::path pack = Root() / "Zorvek/User/Acid";
    ASSERT_EQ(::mkfifo((pack / "fifo").c_str(), 0644), 0);
    fs::create_symlink("/dev/zero", pack / "zero");
    {
        std::ofstream big(pack / "big", std::ios::binary);
        big.seekp(20 * 1024 * 1024);
        big << 'x';
    }
    std::ofstream(pack / "garbage") << "22 serialization::archive 10 99999999999 x";
    std::ofstream(pack / "bad\xff\xfename") << "not a preset";
    std::ofstream(pack / ".hidden") << "x";
    {
        PresetData copy = Record("../x", "Copy", "Bass", "Ada");
        const fs::path slot = Root() / "Zorvek/Playlists/Live/Song/Slot";
        fs::create_directories(slot);
        ASSERT_TRUE(PresetData::WritePresetFile(slot / "Copy", copy));
    }
    const auto started = std::chrono::steady_clock::now();
    auto controller = Run();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 30.0);
    std::vector<std::string> names;
    controller->GetModel().GetDatabase().Execute("SELECT name FROM Preset_Id WHERE hide_in_browser = 0 ORDER BY name",
                                                 Database::NameListCallback, &names);
    EXPECT_EQ(names, std::vector<std::string>({"Before", "Zafter"}));
    // A playlist copy keeps its recorded pack, "../x": a name in a row, hidden, and no path anywhere.
    EXPECT_EQ(controller->GetModel().GetDatabase().ExecuteText(
                  "SELECT p.name || '/' || pi.hide_in_browser FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack "
                  "WHERE pi.hide_in_browser = 1"),
              "../x/1");
    EXPECT_FALSE(fs::exists(Root() / "Zorvek/x"));
    EXPECT_FALSE(fs::exists(Root() / "x"));
}

TEST_F(PopulationTest, TheStartUpDecisionFollowsTheOtherInstancesMark)
{
    WritePreset("Acid", "One");
    Run().reset();
    struct Case
    {
        const char* label;
        const char* mark;
        int64_t age;
        bool asynchronous;
        bool populates;
    };
    const Case cases[] = {
        {"a live populator", "1", 100, false, false},    {"a live populator, background", "1", 100, true, false},
        {"a dead populator", "1", 121, false, true},     {"a fresh finish, background", "0", 5, true, false},
        {"a fresh finish, inline", "0", 5, false, true}, {"an old finish", "0", 50, true, true},
    };
    int64_t fileTime = 1600000000;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        {
            PresetBrowserModel setter(DbPath(), {"Zorvek"}, Seams().model);
            setter.SetStatus("DBUpdate", c.mark);
        }
        mNow += c.age;
        auto controller = std::make_unique<PresetBrowserController>(nullptr, Seams());
        controller->Open(DbPath(), {"Zorvek"});
        mReads = 0;
        SetFileTime(Root() / "Zorvek/User/Acid/One", ++fileTime);
        controller->Start(c.asynchronous);
        // Not populating itself, the controller's writes keep their own transactions.
        if (!c.populates)
        {
            EXPECT_FALSE(controller->mIsPopulating.load());
        }
        for (int i = 0; i < 2000 && controller->mIsPopulating.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        controller.reset();
        EXPECT_EQ(mReads.load() > 0, c.populates);
    }
}

// Another process's indexing run holds the write lock while an instance starts on the host's main thread: the
// start takes its usual time, and once the lock is released the library catches up with nothing lost (the
// instrument row the start could not write, the population the start could not claim).
TEST_F(PopulationTest, ALockedDatabaseDelaysTheLibraryNeverTheStart)
{
    WritePreset("Acid", "One");
    Run().reset();
    WritePreset("Acid", "Two");
    mNow += 600; // the last run's finish is not fresh: this start populates
    Database holder(DbPath(), dbtest::ShimPath());
    ASSERT_EQ(holder.Execute("DELETE FROM Instruments"), 0);
    ASSERT_EQ(holder.Execute("BEGIN EXCLUSIVE"), 0);

    auto controller = std::make_unique<PresetBrowserController>(nullptr, Seams());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(controller->Start(DbPath(), {"Zorvek"}, true));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // A start that waits gives each of its four writes a busy wait of a second or more.
    EXPECT_LT(seconds, 3.0);

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(controller->mIsPopulating.load());
    EXPECT_EQ(holder.ExecuteInt("SELECT COUNT(*) FROM Instruments"), 0);
    ASSERT_EQ(holder.Execute("COMMIT"), 0);
    for (int i = 0; i < 6000 && !controller->IsPopulationTaskReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(controller->IsPopulationTaskReady());
    controller->timerCallback(0);
    EXPECT_FALSE(controller->mIsPopulating.load());

    EXPECT_EQ(Count(*controller,
                    "SELECT COUNT(*) FROM Instruments WHERE key_id = " + std::to_string(InstrumentCatalog::ProductId)),
              1);
    EXPECT_EQ(Count(*controller, "SELECT COUNT(*) FROM Preset_Id"), 2);
    std::string mark;
    uint64_t stamp = 0;
    controller->GetModel().GetStatus("DBUpdate", mark, stamp);
    EXPECT_EQ(mark, "0");
}

// Locks that keep readers out as well: the start's waits end by one bound in all, however many statements it
// runs, and the library is opened and filled on the worker once the holder lets go.
TEST_F(PopulationTest, ALockThatBlocksReadersDelaysTheStartOnlyByTheBudget)
{
    struct Case
    {
        const char* label;
        const char* journalMode;
        std::vector<const char*> lockStatements;
    };
    const Case cases[] = {
        {"an exclusive locking mode with a write held",
         "WAL",
         {"PRAGMA locking_mode=EXCLUSIVE", "BEGIN EXCLUSIVE", "DELETE FROM Instruments"}},
        {"an exclusive transaction on a rollback journal", "DELETE", {"DELETE FROM Instruments", "BEGIN EXCLUSIVE"}},
    };
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        WritePreset("Acid", "One " + std::to_string(round));
        Run().reset();
        WritePreset("Acid", "Two " + std::to_string(round));
        ++round;
        mNow += 600; // the last run's finish is not fresh: this start populates
        auto holder = std::make_unique<Database>(DbPath(), dbtest::ShimPath());
        ASSERT_EQ(holder->Execute(std::string("PRAGMA journal_mode=") + c.journalMode), 0);
        for (const char* statement : c.lockStatements)
            ASSERT_EQ(holder->Execute(statement), 0) << statement;

        auto controller = std::make_unique<PresetBrowserController>(nullptr, Seams());
        const auto started = std::chrono::steady_clock::now();
        controller->Start(DbPath(), {"Zorvek"}, true);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("start under %s: %.2f s\n", c.label, seconds);
        // Unbounded, every statement of the start waits for its own busy timeout and retries: many seconds.
        EXPECT_LT(seconds, PresetBrowserController::kStartWaitBudgetMs / 1000.0 + 8.0);
        EXPECT_TRUE(controller->mIsPopulating.load());
        EXPECT_EQ(controller->GetLibraryNotice(), PresetBrowserController::kLockedNotice);

        // A second start while the lock stays (a host's scan, then its instance) spends none of its own.
        {
            auto second = std::make_unique<PresetBrowserController>(nullptr, Seams());
            const auto again = std::chrono::steady_clock::now();
            second->Start(DbPath(), {"Zorvek"}, true);
            const double secondSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count();
            std::printf("second start under %s: %.2f s\n", c.label, secondSeconds);
            EXPECT_LT(secondSeconds, PresetBrowserController::kStartWaitBudgetMs / 1000.0);
        }

        holder.reset(); // the lock goes with the holder's connection
        for (int i = 0; i < 6000 && !controller->IsPopulationTaskReady(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(controller->IsPopulationTaskReady());
        controller->timerCallback(0);
        EXPECT_FALSE(controller->mIsPopulating.load());
        EXPECT_EQ(controller->GetLibraryNotice(), "");
        EXPECT_EQ(Count(*controller, "SELECT COUNT(*) FROM Instruments WHERE key_id = " +
                                         std::to_string(InstrumentCatalog::ProductId)),
                  1);
        EXPECT_EQ(Count(*controller, "SELECT COUNT(*) FROM Preset_Id"), 2 * round);
        std::string mark;
        uint64_t stamp = 0;
        controller->GetModel().GetStatus("DBUpdate", mark, stamp);
        EXPECT_EQ(mark, "0");
    }
}

// A start whose database cannot be opened (its folder read-only, full, missing or under a file) still lists and
// loads the factory bank, read from the bundle into memory, says which of these keeps the library out, and leaves
// the data folder as it was.
TEST_F(PopulationTest, TheFactoryBankServesFromMemoryWhenTheDatabaseCannotBeOpened)
{
    const fs::path bundle = WriteFactoryBank();
    testkit::TempDir readOnly;
    const bool readOnlyMounted = ::mount("tmpfs", readOnly.Path().c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
    testkit::TempDir full;
    const bool fullMounted = ::mount("tmpfs", full.Path().c_str(), "tmpfs", 0, "size=64k") == 0;
    struct Unmount
    {
        std::vector<fs::path> paths;
        ~Unmount()
        {
            for (const auto& path : paths)
                ::umount2(path.c_str(), MNT_DETACH);
        }
    } unmount;
    if (readOnlyMounted)
        unmount.paths.push_back(readOnly.Path());
    if (fullMounted)
    {
        unmount.paths.push_back(full.Path());
        std::ofstream filler(full.Path() / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()))
            filler.flush();
    }
    mDir.Write("file", "not a folder");
    struct Case
    {
        const char* label;
        fs::path database;
        bool available;
        // SQLite leaves an empty file where it could make one.
        bool leavesNoFile;
        // What the notice says of the folder.
        const char* cause;
    };
    const Case cases[] = {
        {"a read-only file system", readOnly.Path() / "db.db3", readOnlyMounted, true, ", which is read-only"},
        {"a full file system", full.Path() / "db.db3", fullMounted, false, ", which is full"},
        {"a missing folder", Root() / "gone/db.db3", true, true, ", which is missing"},
        {"a folder under a regular file", Root() / "file/db.db3", true, true, ", which is missing"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        if (!c.available)
        {
            std::printf("skipped: cannot mount a file system here for %s\n", c.label);
            continue;
        }
        PresetBrowserControllerSeams seams = Seams();
        seams.factoryPresetRoot = bundle.string();
        PresetBrowserController controller(nullptr, seams);
        EXPECT_FALSE(controller.Start(c.database.string(), {"Zorvek"}, true));
        ASSERT_TRUE(controller.HasModel());
        EXPECT_TRUE(controller.IsFactoryBankOnly());
        EXPECT_EQ(controller.GetLibraryNotice(), std::string(PresetBrowserController::kUnavailableNotice) + c.cause);
        ExpectFactoryBank(controller, bundle);
        if (c.leavesNoFile)
        {
            EXPECT_FALSE(fs::exists(c.database));
        }
    }
}

// While another program's lock keeps readers out, the factory bank serves from memory, at once even for a start
// that delays its population, and the playlists read it too; once the lock goes the library takes its place
// and is filled, with nothing of it lost.
TEST_F(PopulationTest, TheFactoryBankServesWhileALockKeepsTheLibraryOut)
{
    juce::MessageManager::getInstance();
    const fs::path bundle = WriteFactoryBank();
    WritePreset("Acid", "One");
    Run().reset();
    WritePreset("Acid", "Two");
    for (const int delayMs : {0, 60000})
    {
        SCOPED_TRACE(delayMs);
        mNow += 600; // the last run's finish is not fresh: this start populates
        auto holder = std::make_unique<Database>(DbPath(), dbtest::ShimPath());
        for (const char* statement : {"PRAGMA locking_mode=EXCLUSIVE", "BEGIN EXCLUSIVE", "DELETE FROM Instruments"})
            ASSERT_EQ(holder->Execute(statement), 0) << statement;

        PresetBrowserControllerSeams seams = Seams();
        seams.factoryPresetRoot = bundle.string();
        seams.populationDelayMs = delayMs;
        auto controller = std::make_unique<PresetBrowserController>(nullptr, seams);
        controller->Start(DbPath(), {"Zorvek"}, true);
        EXPECT_FALSE(controller->IsPopulationDelayed());
        EXPECT_TRUE(controller->IsFactoryBankOnly());
        EXPECT_EQ(controller->GetLibraryNotice(), PresetBrowserController::kLockedNotice);
        ExpectFactoryBank(*controller, bundle);
        ASSERT_NE(controller->GetPlaylistController(), nullptr);
        EXPECT_EQ(controller->GetPlaylistController()->mModel, &controller->GetModel());
        // What an editor reads as it is built answers from memory, without a wait for the lock.
        {
            const auto reading = std::chrono::steady_clock::now();
            controller->GetPlaylistController()->LoadPlaylistList();
            EXPECT_EQ(controller->GetModel().GetDatabase().Execute("SELECT name FROM Tags_V2"), 0);
            EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - reading).count(),
                      Database::kBusyTimeoutMs / 2000.0);
        }

        holder.reset();
        // The catch-up, then the population it claimed for the library.
        for (int round = 0; round < 2 && controller->mIsPopulating.load(); ++round)
        {
            for (int i = 0; i < 6000 && !controller->IsPopulationTaskReady(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ASSERT_TRUE(controller->IsPopulationTaskReady());
            controller->timerCallback(0);
        }
        EXPECT_FALSE(controller->mIsPopulating.load());
        EXPECT_FALSE(controller->IsFactoryBankOnly());
        EXPECT_EQ(controller->GetLibraryNotice(), "");
        EXPECT_EQ(Count(*controller, "SELECT COUNT(*) FROM Preset_Id"), 2);
        EXPECT_TRUE(controller->PackExists("Acid"));
        EXPECT_FALSE(controller->PackExists("Factory"));
        std::vector<std::string> names;
        controller->FindPresetNames(names, "", "", 0);
        EXPECT_EQ(names, (std::vector<std::string> {"One", "Two"}));
        EXPECT_EQ(controller->GetPlaylistController()->mModel, &controller->GetModel());
    }
}

// Delivers the message thread's messages (timer ticks among them) until the condition holds or the time is up;
// answers the condition's last value.
namespace
{
bool DeliverMessagesUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return condition();
}
} // namespace

// A lock that outlasts the first tick of timer 0: once it goes, the library takes the factory bank's place within
// about a second, not at the next of the controller's five-second ticks.
TEST_F(PopulationTest, TheLibraryServesSoonAfterALongLockGoes)
{
    juce::MessageManager::getInstance();
    const fs::path bundle = WriteFactoryBank();
    WritePreset("Acid", "One");
    Run().reset();
    mNow += 600;
    auto holder = std::make_unique<Database>(DbPath(), dbtest::ShimPath());
    for (const char* statement : {"PRAGMA locking_mode=EXCLUSIVE", "BEGIN EXCLUSIVE", "DELETE FROM Instruments"})
        ASSERT_EQ(holder->Execute(statement), 0) << statement;
    PresetBrowserControllerSeams seams = Seams();
    seams.factoryPresetRoot = bundle.string();
    PresetBrowserController controller(nullptr, seams);
    controller.Start(DbPath(), {"Zorvek"}, true);
    ASSERT_TRUE(controller.IsFactoryBankOnly());
    // The lock lasts past the first tick, one second after the start.
    EXPECT_FALSE(
        DeliverMessagesUntil([&] { return !controller.IsFactoryBankOnly(); }, std::chrono::milliseconds(1500)));

    holder.reset();
    const auto released = std::chrono::steady_clock::now();
    ASSERT_TRUE(DeliverMessagesUntil([&] { return !controller.IsFactoryBankOnly(); }, std::chrono::seconds(30)));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - released).count();
    std::printf("the library serves %.2f s after the lock goes\n", seconds);
    EXPECT_LT(seconds, 2.0);
    EXPECT_EQ(controller.GetLibraryNotice(), "");
    std::vector<std::string> names;
    controller.FindPresetNames(names, "", "", 0);
    EXPECT_EQ(names, (std::vector<std::string> {"One"}));
}

// While the catch-up waits for the lock it tries again every moment: the wait is said once, and the statements
// the lock refuses, asked not to wait, are no errors.
TEST_F(PopulationTest, ACatchUpThatWaitsForALockSaysSoOnce)
{
    WritePreset("Acid", "One");
    Run().reset();
    auto holder = std::make_unique<Database>(DbPath(), dbtest::ShimPath());
    ASSERT_EQ(holder->Execute("PRAGMA user_version=1"), 0); // an older schema: the opening migrates
    for (const char* statement : {"PRAGMA locking_mode=EXCLUSIVE", "BEGIN EXCLUSIVE", "DELETE FROM Instruments"})
        ASSERT_EQ(holder->Execute(statement), 0) << statement;
    testkit::LogCapture log("database debug\n");
    auto controller = std::make_unique<PresetBrowserController>(nullptr, Seams());
    controller->Start(DbPath(), {"Zorvek"}, true);
    ASSERT_TRUE(controller->mIsPopulating.load());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    controller.reset();
    size_t waits = 0;
    size_t lockErrors = 0;
    for (const testkit::LoggedLine& line : log.Lines())
    {
        waits += line.message.find("its migration waits for the lock") != std::string::npos;
        lockErrors += line.level == "error" && line.message.find("query failed with error code 5") != std::string::npos;
    }
    EXPECT_EQ(waits, 1u);
    EXPECT_EQ(lockErrors, 0u);
}

// A close while the catch-up waits for a lock does not wait for the lock's busy timeout.
TEST_F(PopulationTest, AClosingInstanceDoesNotWaitForTheLockItsCatchUpWaitsFor)
{
    WritePreset("Acid", "One");
    Run().reset();
    auto holder = std::make_unique<Database>(DbPath(), dbtest::ShimPath());
    for (const char* statement : {"PRAGMA locking_mode=EXCLUSIVE", "BEGIN EXCLUSIVE", "DELETE FROM Instruments"})
        ASSERT_EQ(holder->Execute(statement), 0) << statement;
    for (const int waitMs : {0, 200})
    {
        SCOPED_TRACE(waitMs);
        auto controller = std::make_unique<PresetBrowserController>(nullptr, Seams());
        controller->Start(DbPath(), {"Zorvek"}, true);
        ASSERT_TRUE(controller->mIsPopulating.load());
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
        const auto closing = std::chrono::steady_clock::now();
        controller.reset();
        const auto closeMs =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - closing).count();
        std::printf("close %d ms after the start: %lld ms\n", waitMs, static_cast<long long>(closeMs));
        EXPECT_LT(closeMs, Database::kBusyTimeoutMs / 2);
    }
}

TEST_F(PopulationTest, ALongLiveRunKeepsItsMarkFresh)
{
    for (int i = 0; i < 6; ++i)
        WritePreset("Acid", "P" + std::to_string(i));
    // Each file read takes 40 s on the clock: the run lasts longer than the stale limit.
    bool otherPopulated = true;
    int other = 0;
    mOnRead = [&] {
        mNow += 40;
        if (++other == 5)
        {
            PresetBrowserControllerSeams seams = Seams();
            seams.readPresetId = nullptr;
            PresetBrowserController second(nullptr, seams);
            second.Open(DbPath(), {"Zorvek"});
            second.Start(false);
            otherPopulated = second.GetTimerPeriodMs() != 500;
        }
    };
    Run().reset();
    EXPECT_FALSE(otherPopulated);
}

TEST_F(PopulationTest, DestroyingTheControllerStopsABackgroundRunAndTheNextStartCompletesIt)
{
    for (int i = 0; i < 5000; ++i)
        WritePresetQuickly("Pack " + std::to_string(i % 50), "P" + std::to_string(i));
    auto controller = std::make_unique<PresetBrowserController>(nullptr, Seams());
    controller->Open(DbPath(), {"Zorvek"});
    controller->Start(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto started = std::chrono::steady_clock::now();
    controller.reset();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 0.5);

    PresetBrowserModel check(DbPath(), {"Zorvek"}, Seams().model);
    const int partial = check.GetDatabase().ExecuteInt("SELECT COUNT(*) FROM Preset_Id");
    EXPECT_LT(partial, 5000);
    // Whole rows only: every stored preset has its characteristic links.
    EXPECT_EQ(check.GetDatabase().ExecuteInt("SELECT COUNT(*) FROM Preset_Characteristics"), 2 * partial);
    auto next = Run();
    EXPECT_EQ(Count(*next, "SELECT COUNT(*) FROM Preset_Id"), 5000);
}

TEST_F(PopulationTest, AStoppedRunDoesNotKeepTheNextBackgroundStartFromPopulating)
{
    for (int i = 0; i < 20; ++i)
        WritePreset("Acid", "P" + std::to_string(i));
    struct Case
    {
        const char* label;
        int stopAfterReads; // 0: stopped before the run begins, -1: the run's end asks it to stop
    };
    const Case cases[] = {
        {"stopped before it scans", 0}, {"stopped during the scan", 3}, {"stopped by the run's end", -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.label);
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(DbPath() + suffix);
        // The short-lived instance: its run is stopped, and the next one starts at the same second.
        auto first = std::make_unique<PresetBrowserController>(nullptr, Seams());
        first->Open(DbPath(), {"Zorvek"});
        int reads = 0;
        mOnRead = [&] {
            if (++reads == c.stopAfterReads)
                first->mStopPopulation = true;
        };
        if (c.stopAfterReads == 0)
            first->mStopPopulation = true;
        first->Start(true);
        if (c.stopAfterReads < 0)
            first->StopPopulation();
        first.reset();
        mOnRead = nullptr;

        auto next = std::make_unique<PresetBrowserController>(nullptr, Seams());
        next->Open(DbPath(), {"Zorvek"});
        next->Start(true);
        for (int i = 0; i < 2000 && next->mIsPopulating.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        next.reset();
        PresetBrowserModel check(DbPath(), {"Zorvek"}, Seams().model);
        EXPECT_EQ(check.GetDatabase().ExecuteInt("SELECT COUNT(*) FROM Preset_Id"), 20);
        std::string update;
        uint64_t stamp = 0;
        check.GetStatus("DBUpdate", update, stamp);
        EXPECT_EQ(update, "0");
        EXPECT_EQ(stamp, static_cast<uint64_t>(mNow.load())) << "a complete run keeps its time";
    }
}

// A delayed background start (a plug-in's, where a message loop runs) leaves the swap and the population to its
// first tick: an instance released before it leaves the database file as it was, byte for byte; the tick, or
// an opened browser, claims and populates as an immediate start would.
TEST_F(PopulationTest, ADelayedStartWritesNothingBeforeItsTick)
{
    juce::MessageManager::getInstance();
    WritePreset("Acid", "First");
    Run();
    WritePreset("Acid", "Second");
    mNow += 60; // the last complete run is not recent: a start populates
    const auto bytes = [this] {
        std::ifstream in(DbPath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    PresetBrowserControllerSeams seams = Seams();
    seams.populationDelayMs = 60000;
    const std::string before = bytes();
    {
        auto released = std::make_unique<PresetBrowserController>(nullptr, seams);
        released->Open(DbPath(), {"Zorvek"});
        released->Start(true);
        EXPECT_TRUE(released->IsPopulationDelayed());
        EXPECT_FALSE(released->mIsPopulating.load());
        released->StopPopulation();
        released->timerCallback(0);
        EXPECT_FALSE(released->IsPopulationDelayed());
        EXPECT_FALSE(released->mIsPopulating.load()) << "a stopped instance's tick starts nothing";
    }
    EXPECT_FALSE(fs::exists(DbPath() + "-wal"));
    EXPECT_TRUE(bytes() == before) << "the database file changed";

    for (const bool byBrowser : {false, true})
    {
        SCOPED_TRACE(byBrowser ? "an opened browser" : "the tick");
        mNow += 60;
        auto controller = std::make_unique<PresetBrowserController>(nullptr, seams);
        controller->Open(DbPath(), {"Zorvek"});
        controller->Start(true);
        EXPECT_EQ(Count(*controller, "SELECT COUNT(*) FROM Preset_Id"), byBrowser ? 2 : 1);
        if (byBrowser)
            controller->WaitForDatabasePopulation();
        else
            controller->timerCallback(0);
        EXPECT_FALSE(controller->IsPopulationDelayed());
        for (int i = 0; i < 2000 && !controller->IsPopulationTaskReady(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(controller->IsPopulationTaskReady());
        controller->CompleteDatabasePopulation();
        EXPECT_EQ(Count(*controller, "SELECT COUNT(*) FROM Preset_Id"), 2);
        std::string update;
        uint64_t stamp = 0;
        controller->GetModel().GetStatus("DBUpdate", update, stamp);
        EXPECT_EQ(update, "0");
        EXPECT_EQ(stamp, static_cast<uint64_t>(mNow.load()));
    }
}

TEST_F(PopulationTest, TheShippedFactoryBankFillsTheFeaturedTable)
{
    fs::copy(fs::path(ZORVEK_RESOURCES_DIR) / "presets", Root(), fs::copy_options::recursive);
    testkit::LogCapture log("database debug\n");
    auto controller = Run();
    EXPECT_EQ(Count(*controller, "SELECT COUNT(*) FROM Featured WHERE instrument_key = 87"), 4);
    EXPECT_TRUE(log.Containing("not found in db").empty());
}

// A run stopped during its scan has not seen the listed presets: it neither reports them missing nor clears
// the featured rows of the last complete run.
TEST_F(PopulationTest, AStoppedRunLeavesTheFeaturedListAlone)
{
    fs::copy(fs::path(ZORVEK_RESOURCES_DIR) / "presets", Root(), fs::copy_options::recursive);
    for (const bool indexedBefore : {false, true})
    {
        SCOPED_TRACE(indexedBefore ? "after a complete run" : "on a fresh database");
        for (const char* suffix : {"", "-wal", "-shm"})
            fs::remove(DbPath() + suffix);
        if (indexedBefore)
            Run();
        testkit::LogCapture log("database debug\n");
        auto stopped = std::make_unique<PresetBrowserController>(nullptr, Seams());
        stopped->Open(DbPath(), {"Zorvek"});
        mOnRead = [&] { stopped->mStopPopulation = true; };
        stopped->Start(false);
        mOnRead = nullptr;
        EXPECT_TRUE(log.Containing("not found in db").empty());
        EXPECT_EQ(Count(*stopped, "SELECT COUNT(*) FROM Featured WHERE instrument_key = 87"), indexedBefore ? 4 : 0);
    }
}

// The database's folder lies on a full file system: the browser is not started and the log says why, instead
// of a failing statement on a missing table for every later query.
TEST_F(PopulationTest, AFullDiskIsNamedWhenTheDatabaseCannotBeCreated)
{
    testkit::TempDir mountPoint;
    if (::mount("tmpfs", mountPoint.Path().c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    struct Unmount
    {
        const fs::path& path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount {mountPoint.Path()};
    {
        std::ofstream filler(mountPoint.Path() / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()))
            filler.flush();
    }
    testkit::LogCapture log("database debug\n");
    PresetBrowserController controller(nullptr, Seams());
    EXPECT_FALSE(controller.Start((mountPoint.Path() / "db.db3").string(), {"Zorvek"}, false));
    EXPECT_EQ(log.Starting("Preset database not opened: the disk is full").size(), 1u);
    EXPECT_TRUE(log.Containing("no such table").empty());
}

// The child half of the next test: one instance on the shared file, reporting whether it populated.
TEST_F(PopulationTest, ChildInstanceReportsWhetherItPopulated)
{
    const std::string file = dbtest::ChildArgument("ZORVEK_DB_POP_FILE");
    if (file.empty())
        GTEST_SKIP() << "run by TwoProcessesOnOneFilePopulateOnce";
    mOnRead = [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); };
    PresetBrowserControllerSeams seams = Seams();
    seams.model.clock = nullptr;
    PresetBrowserController controller(nullptr, seams);
    controller.Open(file, {"Zorvek"});
    controller.Start(true);
    for (int i = 0; i < 24000 && controller.mIsPopulating.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ofstream(dbtest::ChildArgument("ZORVEK_DB_POP_OUT")) << (mReads.load() > 0 ? "populated" : "waited");
}

TEST_F(PopulationTest, TwoProcessesOnOneFilePopulateOnce)
{
    for (int i = 0; i < 3; ++i)
        WritePreset("Acid", "P" + std::to_string(i));
    {
        PresetBrowserModel create(DbPath(), {"Zorvek"}, Seams().model);
    }
    std::vector<std::string> outs = {(Root() / "a.txt").string(), (Root() / "b.txt").string()};
    std::vector<int> status(2, -1);
    std::vector<std::thread> children;
    for (size_t i = 0; i < 2; ++i)
        children.emplace_back([&, i] {
            status[i] = dbtest::RunChildTest("PopulationTest.ChildInstanceReportsWhetherItPopulated",
                                             {"ZORVEK_DB_POP_FILE=" + DbPath(), "ZORVEK_DB_POP_OUT=" + outs[i]});
        });
    for (auto& child : children)
        child.join();
    ASSERT_EQ(status, std::vector<int>({0, 0}));
    std::multiset<std::string> results {testkit::ReadFile(outs[0]), testkit::ReadFile(outs[1])};
    EXPECT_EQ(results, std::multiset<std::string>({"populated", "waited"}));
    PresetBrowserModel check(DbPath(), {"Zorvek"}, Seams().model);
    EXPECT_EQ(check.GetDatabase().ExecuteInt("SELECT COUNT(*) FROM Preset_Id"), 3);
}

// The GUI thread keeps reading and writing rows while a background population indexes 5,000 presets: no
// statement of it waits for long, and the background run completes.
TEST_F(PopulationTest, TheGuiThreadKeepsWorkingDuringABackgroundPopulation)
{
    WritePreset("Acid", "Liked");
    Run().reset();
    for (int i = 0; i < 5000; ++i)
        WritePresetQuickly("Pack " + std::to_string(i % 50), "P" + std::to_string(i));
    auto controller = std::make_unique<PresetBrowserController>(nullptr, Seams());
    controller->Open(DbPath(), {"Zorvek"});
    PresetBrowserModel& model = controller->GetModel();
    const std::string liked = (Root() / "Zorvek/User/Acid/Liked").string();
    const std::string key = model.GetPresetKey(liked);
    ASSERT_FALSE(key.empty());
    mNow += 60; // the last run's finish is no longer fresh
    controller->Start(true);
    double longest = 0;
    int rounds = 0;
    while (controller->mIsPopulating.load() && rounds < 100000)
    {
        const auto timed = [&](const std::function<void()>& statement) {
            const auto start = std::chrono::steady_clock::now();
            statement();
            longest = std::max(longest,
                               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        };
        timed([&] { model.SetFavoriteInDatabase(key, rounds % 2 == 0); });
        timed([&] { EXPECT_EQ(model.GetPresetKey(liked), key); });
        timed([&] {
            model.GetDatabase().ExecuteInt(
                "SELECT COUNT(*) FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack");
        });
        ++rounds;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    controller->WaitForDatabasePopulation();
    controller.reset();
    EXPECT_GT(rounds, 0);
    // The writer leaves the lock free between batches, so a statement waits for about one batch (tens of
    // milliseconds here); the bound leaves room for a disk shared with other work.
    EXPECT_LT(longest, 2.0) << rounds << " rounds";
    std::printf("longest GUI statement during the population: %.1f ms\n", longest * 1000.0);
    PresetBrowserModel check(DbPath(), {"Zorvek"}, Seams().model);
    EXPECT_EQ(check.GetDatabase().ExecuteInt("SELECT COUNT(*) FROM Preset_Id"), 5001);
}

// A first population and a rescan of a touched file do their work inside their batches: nothing of it is an
// error worth a log line.
TEST_F(PopulationTest, APopulationLogsNoError)
{
    for (int i = 0; i < 6; ++i)
        WritePreset(i % 2 ? "Acid" : "Dub", "Preset " + std::to_string(i), i % 3 ? "Bass" : "Lead");
    testkit::LogCapture log("database debug\npreset debug\ngui debug\n");
    auto first = Run();
    ASSERT_EQ(Count(*first, "SELECT COUNT(*) FROM Preset_Id"), 6);
    first.reset();
    const fs::path touched = WritePreset("Acid", "Preset 1", "Lead");
    SetFileTime(touched, 1800000000);
    mNow += 60;
    auto second = Run();
    second.reset();
    std::vector<std::string> errors;
    for (const auto& line : log.Lines())
        if (line.level == "error")
            errors.push_back(line.category + ": " + line.message);
    EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
    EXPECT_FALSE(log.Lines().empty()); // the capture saw the run
}

// Factory presets still stored under a renamed instrument's old folder are flagged; an unlisted pack, another
// folder and a name the old one only matches as a pattern are not. The run itself is timed.
TEST_F(PopulationTest, FactoryRowsUnderARenamedInstrumentsOldFolderAreFlagged)
{
    for (const char* name : {"A", "B", "C"})
        WritePreset("Acid", name);
    testkit::LogCapture log("timing notice\n");
    auto controller = Run();
    bool timed = false;
    for (const auto& line : log.Lines())
        timed = timed || (line.category == "timing" && line.message.rfind("populateDatabase : ", 0) == 0);
    EXPECT_TRUE(timed);

    Database& db = controller->GetModel().GetDatabase();
    const int64_t factory = controller->GetModel().GetOrAddPack("Factory", true);
    const auto move = [&](const char* name, bool toFactory, const char* path) {
        db.Execute(
            SqlText("UPDATE Preset_Id SET file_path = ? WHERE name = ?", {std::string(path), std::string(name)}));
        if (toFactory)
            db.Execute(SqlText("UPDATE Preset_Id SET pack = ? WHERE name = ?", {factory, std::string(name)}));
    };
    move("A", true, "/x/preset/Old_1/Factory/Factory/A");
    move("B", false, "/x/preset/Old_1/Factory/Acid/B");
    move("C", true, "/x/preset/Oldx1/Factory/Factory/C");
    controller->FlagRenamedInstrumentRows({{"Old_1", InstrumentCatalog::GetDisplayName(87, true)}});
    EXPECT_EQ(db.ExecuteText("SELECT group_concat(name) FROM Preset_Id WHERE instrument_renamed = 1"), "A");
}

// Rows stored with the fallback variation take the one their file selects; a row whose file is gone keeps it.
TEST_F(PopulationTest, RowsWithTheFallbackVariationTakeTheOneTheirFileSelects)
{
    auto& table = JuceVelmoraLib::PresetCatalog::InstrumentVariations();
    ASSERT_EQ(table.count(87), 0u);
    table[87] = {"Variation", {"Plain", "Acid", "Dub"}, true};
    struct Restore
    {
        ~Restore() { JuceVelmoraLib::PresetCatalog::InstrumentVariations().erase(87); }
    } restore;
    for (const char* name : {"Kept", "Gone"})
    {
        PresetData record = Record("Acid", name, "Bass", "Ada");
        record.mParamValues["Variation"] = 0.9f;
        const fs::path path = Root() / "Zorvek/User/Acid" / name;
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(PresetData::WritePresetFile(path, record));
    }
    auto controller = Run();
    Database& db = controller->GetModel().GetDatabase();
    const int dub = controller->GetModel().GetOrAddVariation(2, 87, false);
    ASSERT_NE(dub, 1);
    db.Execute("UPDATE Preset_Id SET instrument_variation_key_id = 1");
    fs::remove(Root() / "Zorvek/User/Acid/Gone");

    controller->RefreshVariationKeys();
    EXPECT_EQ(Count(*controller, "SELECT instrument_variation_key_id FROM Preset_Id WHERE name = 'Kept'"), dub);
    EXPECT_EQ(Count(*controller, "SELECT instrument_variation_key_id FROM Preset_Id WHERE name = 'Gone'"), 1);
}

// Rows that lost their type or subtype are read again from their files; the others are left alone.
TEST_F(PopulationTest, RowsWithoutATypeOrSubtypeAreReadAgainFromTheirFiles)
{
    WritePreset("Acid", "Lost");
    WritePreset("Acid", "Whole");
    auto controller = Run();
    Database& db = controller->GetModel().GetDatabase();
    const int type = Count(*controller, "SELECT type_v2 FROM Preset_Id WHERE name = 'Whole'");
    const int subtype = Count(*controller, "SELECT subtype_v2 FROM Preset_Id WHERE name = 'Whole'");
    ASSERT_NE(type, 0);
    ASSERT_NE(subtype, 0);

    controller->FixPresetRows();
    EXPECT_EQ(Count(*controller, "SELECT count(*) FROM Preset_Id WHERE type_v2 = 0 OR subtype_v2 = 0"), 0);

    const int lost = Count(*controller, "SELECT key_id FROM Preset_Id WHERE name = 'Lost'");
    const std::string row = " FROM Preset_Id WHERE key_id = " + std::to_string(lost);
    db.Execute("UPDATE Preset_Id SET type_v2 = 0, subtype_v2 = 0" + row.substr(row.find(" WHERE")));
    const int reads = mReads.load();
    controller->FixPresetRows();
    EXPECT_EQ(Count(*controller, "SELECT type_v2" + row), type);
    EXPECT_EQ(Count(*controller, "SELECT subtype_v2" + row), subtype);
    EXPECT_EQ(mReads.load() - reads, 1) << "only the incomplete row's file is read";
}

// The end of a population refreshes the result list even when no browser has opened yet: program changes and
// the console read it in the first session.
TEST_F(PopulationTest, TheEndOfAPopulationFillsTheResultListBeforeAnyBrowserOpens)
{
    WritePreset("Acid", "Lead");
    WritePreset("Dub", "Pad");
    auto controller = Run();
    controller->GetModel().ClearPresetList();
    // What the preset manager asks for when a population ends.
    controller->RefreshFilters(true);
    EXPECT_EQ(controller->GetModel().GetResultList().size(), 2u);
}
