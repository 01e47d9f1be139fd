/*
 * Saves presets through a real IPresetManager into a temporary folder and compares the files,
 * parameter values and listener calls that result. FakeWrapper stands in for the plug-in: a save
 * reads its value map and a load writes it back, so a test can change the map between the two and
 * see what returned. FakeDatabase and RegisteringBrowser share one set of names and record what an
 * import registers. Notifications raised on the test thread are checked at once, while one posted
 * from a worker needs PumpMessages first. The last test stands apart and reads mode markers from a
 * folder named by an environment variable.
 */
#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "jucevelmoralib/src/Preset/IPresetDatabase.h"

#include "testkit/BrowserControllerStub.h"
#include "testkit/ScopedFileSizeLimit.h"
#include "testkit/TempDir.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <thread>

namespace juce
{
// Declared by hand so that pending messages can be drained without running a dispatch loop. With
// true it returns false as soon as the queue is empty instead of waiting.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
void PumpMessages()
{
    // Stops at the first empty queue, or after 100 messages, so a handler that keeps posting new
    // messages cannot hang a test.
    for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

// A plug-in of named float parameters, all of slot 0, ids in name order.
class FakeWrapper : public IPresetParamWrapper
{
public:
    explicit FakeWrapper(IPresetManager* manager) : IPresetParamWrapper(manager) {}

    // A parameter the preset lacks becomes 0.5 rather than keeping its old value, so a Cutoff lost
    // on the way to disk would come back as 0.5 and not as 0.25.
    void ApplyParameter(const PresetData& preset, PresetParamId id, int) override
    {
        const std::string& name = Name(id);
        const auto found = preset.mParamValues.find(name);
        mValues[name] = found != preset.mParamValues.end() ? found->second : 0.5f;
    }
    void StoreParameter(PresetData& preset, PresetParamId id, int) override
    {
        preset.mParamValues[Name(id)] = mValues[Name(id)];
    }
    std::string GetParamDisplayName(PresetParamId id) override { return "Display " + Name(id); }
    std::string GetParamName(PresetParamId id) override { return Name(id); }
    int GetProcessorInstance(PresetParamId) override { return 0; }
    // Only part 0 has parameters; another part gets an empty list. The ids are the positions 0 to
    // size - 1 in mValues, counted anew on each call.
    PresetParamIdList GetPresetParamIds(unsigned part, int) override
    {
        PresetParamIdList ids;
        for (size_t i = 0; part == 0 && i < mValues.size(); ++i)
            ids.push_back(static_cast<PresetParamId>(i));
        return ids;
    }
    // Gives the same version for every instrument id. A test changes mVersion to play an older
    // plug-in, or clears it to play one without a version.
    std::string GetInstrumentVersion(int32_t id) override { return mVersion; }

    // An id is a position in the sorted map, so it is valid only below mValues.size() and until a
    // key is added or removed. Here Reso is 2; adding "Param0" would sort it before Reso and move
    // Reso to 3.
    const std::string& Name(PresetParamId id) const { return std::next(mValues.begin(), id)->first; }

    // Three different values, so that two parameters swapped during a save or load would show.
    std::map<std::string, float> mValues {{"Cutoff", 0.25f}, {"Mode", 0.5f}, {"Reso", 0.75f}};
    std::string mVersion = ProductInfo::kVersion;
};

// Names taken in the database.
class FakeDatabase : public IPresetDatabase
{
public:
    explicit FakeDatabase(fs::path folder) : mFolder(std::move(folder)) {}
    fs::path GetDatabaseFolder() const override { return mFolder; }
    // Looking up an unknown name adds an empty path for it to mPaths, so the size of that map says
    // nothing about how many presets were registered.
    std::string GetPresetFilePath(const PresetDataId& id) override { return mPaths[id.mName]; }
    // Compares the name alone: a preset of the same name in another bank counts as existing too.
    bool PresetExists(const PresetDataId& id, bool) override { return mPresets.count(id.mName) != 0; }
    bool PresetNameExists(const std::string& name) override { return mPresets.count(name) != 0; }
    bool PackNameExists(const std::string& name) override { return mPacks.count(name) != 0; }

    fs::path mFolder;
    std::set<std::string> mPresets;
    std::set<std::string> mPacks;
    std::map<std::string, std::string> mPaths;
    std::vector<std::string> mRegistered;
};

// The browser controller a save registers its preset with; it records into the names database.
class RegisteringBrowser : public browsertest::BrowserControllerStub
{
public:
    explicit RegisteringBrowser(FakeDatabase& database) : mDatabase(database) {}
    // Returns the number of registrations so far as the row key, so the first preset gets 1. It
    // leaves mPresets alone, which means that a name registered here does not count as taken in
    // later name checks.
    int AddOrUpdatePreset(const PresetDataId& id, const std::string& path, uint64_t time, bool useTransaction) override
    {
        EXPECT_EQ(time, 0u);
        EXPECT_TRUE(useTransaction);
        mDatabase.mPaths[id.mName] = path;
        mDatabase.mRegistered.push_back(id.mName);
        return static_cast<int>(mDatabase.mRegistered.size());
    }
    using IPresetBrowserController::SetBrowsingMode;

private:
    // A reference only: the database must outlive this controller, which the manager owns once it
    // is handed over.
    FakeDatabase& mDatabase;
};

// Answers the sound design question from a flag, so one manager can save in both modes within a
// single test.
class TestManager : public IPresetManager
{
public:
    TestManager() : IPresetManager(nullptr) {}
    bool IsSoundDesignModeActive() override { return mSoundDesign; }
    bool mSoundDesign = false;
};

// Records what every listener receives, into one shared journal.
struct Journal
{
    std::vector<std::string> mEntries;
    // Runs parallel to mEntries: element i is the thread that delivered entry i. Clearing only
    // mEntries breaks that pairing for the rest of the test.
    std::vector<std::thread::id> mThreads;
};

// Writes each call as "tag:event", so several listeners can share a journal and their relative
// order stays visible.
class RecordingListener : public IPresetManager::IListener
{
public:
    RecordingListener(Journal& journal, std::string tag) : mJournal(journal), mTag(std::move(tag)) {}
    void OnPresetListChanged() override { Add("list"); }
    void OnPresetLoaded() override
    {
        Add("loaded");
        // Throws only after the entry is written, so the journal proves that the failing listener
        // was reached as well.
        if (mThrow)
            throw std::runtime_error("listener failure");
    }
    void OnPresetLoadEnded() override { Add("ended"); }
    void OnEditedPresetChanged(const PresetDataId& id, int part, int index) override
    {
        Add("edited " + id.mName + " " + std::to_string(part) + " " + std::to_string(index));
    }
    bool mThrow = false;

private:
    void Add(const std::string& what)
    {
        mJournal.mEntries.push_back(mTag + ":" + what);
        mJournal.mThreads.push_back(std::this_thread::get_id());
    }
    Journal& mJournal;
    std::string mTag;
};

// Builds a complete identity for the product's own instrument but leaves the instrument version
// alone; tests that depend on a version set it themselves.
PresetData Identity(const std::string& name, const std::string& pack)
{
    PresetData record;
    record.mId.mName = name;
    record.mId.mPackName = pack;
    record.mId.mSoundDesigner = "Me";
    record.mId.mType = "Bass";
    record.mId.mInstrumentId = PresetCatalog::kProductId;
    return record;
}

// Gives each test a fresh manager with a fake plug-in and an empty presets folder. The members'
// order matters, since they are destroyed in reverse.
class PresetManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The manager takes ownership, so the raw pointer is taken before the move. It stays
        // usable only while the manager keeps this wrapper.
        auto wrapper = std::make_unique<FakeWrapper>(&mManager);
        mWrapper = wrapper.get();
        mManager.SetPresetParamWrapper(std::move(wrapper));
        mManager.SetPresetsFolder(mRoot.Path());
    }
    // Delivers what is still queued while the manager and the toolkit exist; afterwards the
    // members are destroyed.
    void TearDown() override { PumpMessages(); }

    // Spells out the expected layout independently of the manager: root, product display name,
    // "User", bank, then the preset name without an extension.
    fs::path UserFile(const std::string& pack, const std::string& name) const
    {
        return mRoot.Path() / PresetCatalog::GetDisplayName(PresetCatalog::kProductId, true) / "User" / pack / name;
    }

    // The message thread is the test thread; the toolkit outlives the manager.
    const juce::ScopedJuceInitialiser_GUI mToolkit;
    // Declared before the manager so that the folder outlives it.
    testkit::TempDir mRoot;
    TestManager mManager;
    FakeWrapper* mWrapper = nullptr;
};
} // namespace

TEST_F(PresetManagerTest, ASavedPresetReloadsToTheSameValues)
{
    ASSERT_TRUE(mManager.SavePreset(Identity("Lead", "Mine"), 0, true));
    const fs::path file = UserFile("Mine", "Lead");
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(mManager.GetCurrentPresetPath(), file);
    EXPECT_EQ(mManager.GetCurrentPreset().mId.mName, "Lead");
    EXPECT_FALSE(mManager.GetCurrentPreset().mId.mIsFactory);

    // Keeps a copy to compare with, then overwrites the live values with 0. That differs from all
    // three saved values and from the 0.5 fallback, so neither a load that applied nothing nor one
    // that lost a key could pass.
    const auto saved = mWrapper->mValues;
    for (auto& [name, value] : mWrapper->mValues)
        value = 0.0f;

    PresetData read;
    ASSERT_TRUE(PresetData::ReadPresetFile(file, read, PresetData::eRead_CheckFileSystem));
    PresetLoadRequest request;
    request.mPath = file;
    ASSERT_TRUE(mManager.LoadPresetData(read, request));
    EXPECT_EQ(mWrapper->mValues, saved);
    // Identity sets no version, so this one was filled in along the way; it equals what the fake
    // plug-in reports.
    EXPECT_EQ(mManager.GetCurrentPreset().mId.mInstrumentVersion, ProductInfo::kVersion);
}

// Two voice groups of an instrument whose keys carry the group prefix: converting copies one group onto the
// other inside the loading state; an instrument without groups changes nothing.
namespace
{
// Adds a second processor instance to the fake by giving the parameters a group prefix in their
// names.
class GroupWrapper : public FakeWrapper
{
public:
    explicit GroupWrapper(IPresetManager* manager) : FakeWrapper(manager)
    {
        mValues = {{"Voice1_Cutoff", 0.2f}, {"Voice1_Reso", 0.3f}, {"Voice2_Cutoff", 0.8f}, {"Voice2_Reso", 0.9f}};
    }
    // Reads the digit at index 5 of the name: "Voice1_Cutoff" gives '1' - '1' = 0 and
    // "Voice2_Cutoff" gives 1. Every key must therefore have its group digit at that place.
    int GetProcessorInstance(PresetParamId id) override { return Name(id)[5] - '1'; }
};

// Replaces the loading switch with a record of its calls, written as "loading/part": "1/0" enters
// the state for part 0 and "0/0" leaves it.
class LoadingRecorder : public TestManager
{
public:
    void SetPresetLoading(bool loading, int part) override
    {
        mLoadingCalls.push_back(std::to_string(loading) + "/" + std::to_string(part));
    }
    std::vector<std::string> mLoadingCalls;
};
} // namespace

TEST(PresetModeConversion, TheDestinationGroupTakesTheSourceGroupsValuesOnlyWhenTheInstrumentHasGroups)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    testkit::TempDir root;
    // Runs the same steps for an instrument with groups, 13, and for the product's own, which has
    // none as far as the conversion is concerned.
    for (const int instrument : {13, static_cast<int>(PresetCatalog::kProductId)})
    {
        SCOPED_TRACE(instrument);
        LoadingRecorder manager;
        auto owned = std::make_unique<GroupWrapper>(&manager);
        GroupWrapper* wrapper = owned.get();
        manager.SetPresetParamWrapper(std::move(owned));
        manager.SetPresetsFolder(root.Path());
        PresetData current = Identity("Groups", "Mine");
        current.mId.mInstrumentId = instrument;
        manager.SetCurrentPreset(current, root.Path() / "Groups", 0);
        const auto before = wrapper->mValues;

        const bool converted = manager.CopyInstanceValues(0, 1);
        // The loading state is entered and left exactly once in both runs, even when nothing is
        // copied, so an instrument without groups does not leave the manager stuck in it.
        EXPECT_EQ(manager.mLoadingCalls, (std::vector<std::string> {"1/0", "0/0"}));
        if (instrument == 13)
        {
            EXPECT_TRUE(converted);
            // Group 0 is the source and group 1 the destination: Voice2_Cutoff goes from 0.8 to
            // 0.2 and Voice2_Reso from 0.9 to 0.3, while the Voice1 values stay.
            EXPECT_EQ(
                wrapper->mValues,
                (std::map<std::string, float> {
                    {"Voice1_Cutoff", 0.2f}, {"Voice1_Reso", 0.3f}, {"Voice2_Cutoff", 0.2f}, {"Voice2_Reso", 0.3f}}));
        }
        else
        {
            EXPECT_FALSE(converted);
            EXPECT_EQ(wrapper->mValues, before);
        }
        // Copying a group onto itself reports false even for the instrument that has groups.
        EXPECT_FALSE(manager.CopyInstanceValues(1, 1));
        // The manager is local to the loop body, so its queued messages are delivered before it
        // goes out of scope.
        PumpMessages();
    }
}

TEST_F(PresetManagerTest, SoundDesignSavesAFactoryPresetAndOnlyItKeepsTheArtist)
{
    PresetData source = Identity("Pad", "Mine");
    source.mId.mArtist = "Someone";
    source.mId.mIsFactory = true;
    // The identity claims to be a factory preset, but outside sound design mode the save goes to
    // the User folder, clears the flag and drops the artist.
    ASSERT_TRUE(mManager.SavePreset(source, 0, false));
    PresetData user;
    ASSERT_TRUE(PresetData::ReadPresetFile(UserFile("Mine", "Pad"), user, 0));
    EXPECT_FALSE(user.mId.mIsFactory);
    EXPECT_TRUE(user.mId.mArtist.empty());

    mManager.mSoundDesign = true;
    // The same identity is saved again; only the mode differs, so the other folder, the flag and
    // the artist all follow from it.
    ASSERT_TRUE(mManager.SavePreset(source, 0, false));
    const fs::path factory = mRoot.Path() / PresetCatalog::GetDisplayName(PresetCatalog::kProductId, true) / "Factory" /
                             "Mine" / "Pad";
    PresetData made;
    ASSERT_TRUE(PresetData::ReadPresetFile(factory, made, 0));
    EXPECT_TRUE(made.mId.mIsFactory);
    EXPECT_EQ(made.mId.mArtist, "Someone");
}

TEST_F(PresetManagerTest, AFailedSaveLeavesTheOldFileAndTheCurrentPreset)
{
    ASSERT_TRUE(mManager.SavePreset(Identity("Lead", "Mine"), 0, true));
    const fs::path file = UserFile("Mine", "Lead");
    const std::string before = testkit::ReadFile(file);
    // Sets the mark that a failed save has to leave in place; IsModified below checks it.
    mManager.MarkEdited(0);

    // Writes past 4 KiB fail half-way with EFBIG.
    for (int i = 0; i < 2000; ++i)
        mWrapper->mValues["Param" + std::to_string(i)] = 0.5f;
    // Declared outside the block so that the size limit is gone before the checks read files and
    // write their own output.
    bool written = false;
    {
        const testkit::ScopedFileSizeLimit limit(4096);
        written = mManager.SavePreset(Identity("Lead", "Mine"), 0, true);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(testkit::ReadFile(file), before);
    EXPECT_TRUE(mManager.IsModified());
    // One regular file under the whole root means that the failed save left neither a partial file
    // nor a temporary one beside the old preset.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(mRoot.Path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST_F(PresetManagerTest, NamesThatAreNoPlainFileNamesAreRefused)
{
    struct Case
    {
        const char* name;
        const char* pack;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {"a/b", "Mine", "Action canceled", "This preset name is not allowed."},
        {"a\\b", "Mine", "Action canceled", "This preset name is not allowed."},
        // The database's check: a separator is refused before the dots around it.
        {"Lead", "../up", "Action canceled", "This bank name is not allowed."},
        {"Lead", "a/b", "Action canceled", "This bank name is not allowed."},
        {"Lead ", "Mine", "Action canceled", "This preset name cannot start or end with a space."},
        // A device name before an extension is reserved too where the name becomes a file.
        {"com3.txt", "Mine", "Action canceled", "This preset name cannot be used because it's reserved by the system."},
        {"", "", "Missing information", "Preset's name is mandatory"},
        {"Lead", "FACTORY", "Reserved bank name", "FACTORY is a reserved bank name"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " / " + c.pack);
        PresetData identity = Identity(c.name, c.pack);
        // When name and bank are both empty, the message about the name is the one expected.
        const PresetSaveCheck check = mManager.ValidateSave(identity.mId);
        EXPECT_FALSE(check.mSuccess);
        EXPECT_EQ(check.mTitle, c.title);
        EXPECT_EQ(check.mMessage, c.message);
        // The four cases with a separator are also sent to SavePreset directly, which has to
        // refuse them without ValidateSave being asked first.
        if (std::string(c.name).find_first_of("/\\") != std::string::npos ||
            std::string(c.pack).find('/') != std::string::npos)
        {
            EXPECT_FALSE(mManager.SavePreset(identity, 0, true));
        }
    }
    // Not even the product folder may exist, so a refused save must stop before it creates
    // directories.
    EXPECT_FALSE(fs::exists(mRoot.Path() / PresetCatalog::GetDisplayName(PresetCatalog::kProductId, true)));
    // The counterpart to the table: a plain name and bank pass, so the refusals above do not come
    // from a check that rejects everything.
    EXPECT_TRUE(mManager.ValidateSave(Identity("Lead", "Mine").mId).mSuccess);
}

TEST_F(PresetManagerTest, ListenersHearTheCodesInAddressOrderAndSurviveAThrowingOne)
{
    Journal journal;
    RecordingListener first(journal, "a");
    RecordingListener second(journal, "b");
    first.mThrow = true;
    // Added in the order b, a, a: the journal must follow neither the order of adding nor the
    // number of times a listener was added.
    mManager.AddListener(&second);
    mManager.AddListener(&first);
    mManager.AddListener(&first);
    // Where the two locals lie in memory is not fixed, so the expected order is worked out from
    // their addresses.
    const std::string low = &first < &second ? "a" : "b";
    const std::string high = low == "a" ? "b" : "a";

    mManager.SetCurrentPreset(Identity("Lead", "Mine"), "", 0);
    mManager.SetParamEdited(0, 0, 0);
    mManager.NotifyPresetListChanged();
    // Two entries for each event show that the duplicate is heard once and that the exception
    // stops nobody. No messages are pumped first: on the message thread the calls arrive before
    // the notifying method returns.
    EXPECT_EQ(journal.mEntries, (std::vector<std::string> {low + ":loaded", high + ":loaded", low + ":edited Lead 0 -1",
                                                           high + ":edited Lead 0 -1", low + ":list", high + ":list"}));
    EXPECT_EQ(mManager.GetModifiedIndicator(), "*");

    // An invalid part marks the preset and tells nobody.
    journal.mEntries.clear();
    // Setting the preset again removes the modified mark, so the mark seen after the next edit can
    // only come from that edit. The "loaded" entries this produces are then discarded.
    mManager.SetCurrentPreset(Identity("Lead", "Mine"), "", 0);
    EXPECT_EQ(mManager.GetModifiedIndicator(), "");
    journal.mEntries.clear();
    mManager.SetParamEdited(0, 3, 0);
    EXPECT_TRUE(mManager.IsModified());
    EXPECT_TRUE(journal.mEntries.empty());
}

TEST_F(PresetManagerTest, ANotificationFromAWorkerArrivesLaterOnTheMessageThread)
{
    Journal journal;
    RecordingListener listener(journal, "l");
    mManager.AddListener(&listener);
    std::thread worker([this] { mManager.PostNotification(IPresetManager::eNotify_PresetLoaded); });
    worker.join();
    // Still empty although the worker has finished: the notification was only queued and waits for
    // the message thread to run.
    EXPECT_TRUE(journal.mEntries.empty());
    PumpMessages();
    ASSERT_EQ(journal.mEntries, (std::vector<std::string> {"l:loaded"}));
    EXPECT_EQ(journal.mThreads[0], std::this_thread::get_id());
    // The listener dies with the test body, before TearDown pumps messages once more, so it has to
    // be unregistered first.
    mManager.RemoveListener(&listener);
}

TEST_F(PresetManagerTest, AnEmptyPathIsBuiltFromTheIdentity)
{
    // No preset was saved before, so the path comes from the identity alone and not from a file
    // found on disk.
    mManager.SetCurrentPreset(Identity("Lead", "Mine"), "", 0);
    EXPECT_EQ(mManager.GetCurrentPresetPath(), UserFile("Mine", "Lead"));
}

TEST_F(PresetManagerTest, NewerInstrumentVersionsAreNotSupported)
{
    // Versions are compared part by part: 1.3 is newer than 1.2.9 although it is shorter, while
    // 1.2 is older and accepted.
    mWrapper->mVersion = "1.2.9";
    PresetData preset = Identity("Lead", "Mine");
    preset.mId.mInstrumentVersion = "1.3";
    EXPECT_FALSE(mManager.IsPresetVersionSupported(preset, PresetCatalog::kProductId));
    preset.mId.mInstrumentVersion = "1.2";
    EXPECT_TRUE(mManager.IsPresetVersionSupported(preset, PresetCatalog::kProductId));
    // With no version known for the instrument there is nothing to compare against, and even 9.0
    // is accepted.
    mWrapper->mVersion.clear();
    preset.mId.mInstrumentVersion = "9.0";
    EXPECT_TRUE(mManager.IsPresetVersionSupported(preset, PresetCatalog::kProductId));
}

TEST_F(PresetManagerTest, TemporaryFilesGoUnderTmpOfTheRootAndAreCleared)
{
    std::string path = "unchanged";
    // The source file does not exist. The call fails and must not touch the output path, which the
    // next check confirms.
    EXPECT_FALSE(mManager.SaveFilePartToTempFile(path, 0, (mRoot.Path() / "missing").string(), 0));
    EXPECT_EQ(path, "unchanged");

    ASSERT_TRUE(mManager.SavePresetToTempFile(path, Identity("Lead", "Mine")));
    // The bank becomes a folder below tmp, whereas the current preset, which no step here has set,
    // lands directly in tmp.
    EXPECT_EQ(fs::path(path), mRoot.Path() / "tmp" / "Mine" / "Lead");
    ASSERT_TRUE(mManager.SaveCurrentToTempFile(path));
    EXPECT_EQ(fs::path(path).parent_path(), mRoot.Path() / "tmp");
    // True means that a folder was removed. The second call finds none and returns false.
    EXPECT_TRUE(ClearPresetTempFolder(mRoot.Path()));
    EXPECT_FALSE(fs::exists(mRoot.Path() / "tmp"));
    EXPECT_FALSE(ClearPresetTempFolder(mRoot.Path()));
}

TEST_F(PresetManagerTest, ImportedNamesTakeTheFirstFreeSuffix)
{
    FakeDatabase database(mRoot.Path());
    mManager.SetPresetDatabase(&database);
    mManager.SetPresetBrowserController(std::make_unique<RegisteringBrowser>(database));
    database.mPacks = {"Bass", "Bass_1", "A very long bank name indeed"};
    database.mPresets = {"Pad", "Pad_1"};

    struct Case
    {
        std::string pack;
        std::string expected;
    };
    // "Bass" and "Bass_1" are taken, so both become "Bass_2": an existing number is replaced, not
    // extended to "Bass_1_1". "Bass_7" is free and stays. The last name has 28 characters and is
    // cut to 22 before "_1" is added, which gives exactly the limit of 24.
    for (const Case& c : {Case {"Bass", "Bass_2"}, Case {"Bass_1", "Bass_2"}, Case {"Bass_7", "Bass_7"},
                          Case {"A very long bank name indeed", "A very long bank name _1"}})
    {
        std::string name = c.pack;
        mManager.MakeUniquePackName(name);
        EXPECT_EQ(name, c.expected);
        EXPECT_LE(name.size(), 24u);
    }
    PresetDataId id;
    id.mName = "Pad";
    mManager.MakeUniquePresetName(id);
    EXPECT_EQ(id.mName, "Pad_2");
    // A free name is kept as it is, even though it ends in a number and "Pad_2" would be free too.
    id.mName = "Pad_3";
    mManager.MakeUniquePresetName(id);
    EXPECT_EQ(id.mName, "Pad_3");

    // An import saves every preset under the bank's free name and registers it; refused names are skipped.
    std::vector<PresetData> bank = {Identity("One", "Bass"), Identity("../Two", "Bass"), Identity("Three", "Bass")};
    // The factory flag does not survive the import: the file is expected under User because sound
    // design mode is off.
    bank[0].mId.mIsFactory = true;
    database.mPresets.insert("One");
    mManager.AddPresetsToDataBase(bank, true);
    // "One" is taken and becomes "One_1", the name with a separator is skipped, and "Three" is
    // still imported after it. The bank "Bass" becomes "Bass_2" once for the whole import.
    EXPECT_EQ(database.mRegistered, (std::vector<std::string> {"One_1", "Three"}));
    EXPECT_TRUE(fs::exists(UserFile("Bass_2", "One_1")));
    EXPECT_FALSE(mManager.mBatchImport);
    // The controller goes first because it refers to the database, and both must be detached
    // before the local database is destroyed.
    mManager.SetPresetBrowserController(nullptr);
    mManager.SetPresetDatabase(nullptr);
}

TEST(DeveloperModes, TheMarkerFilesDecideTheModes)
{
    testkit::TempDir folder;
    const char* previous = std::getenv("ZORVEK_PROGRAMDATA");
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("ZORVEK_PROGRAMDATA", folder.Path().c_str(), 1);

    struct Case
    {
        const char* soundDesign; // nullptr: no marker
        bool validatorMarker;
        DeveloperModes expected;
    };
    // The validator marker counts only when there is no sound design marker: alone it yields
    // {false, false, true}, beside a "1" it yields {true, true, false}.
    const Case cases[] = {
        {nullptr, false, {false, false, false}}, {nullptr, true, {false, false, true}},
        {"1", true, {true, true, false}},        {"0", false, {true, false, false}},
        {"", false, {true, true, false}},
    };
    for (const Case& c : cases)
    {
        // Removes the previous case's markers, since a missing file is itself one of the inputs.
        fs::remove_all(folder.Path() / "Velmora");
        if (c.soundDesign != nullptr)
            folder.Write("Velmora/sounddesignmode.txt", c.soundDesign);
        if (c.validatorMarker)
            folder.Write("Velmora/validatormode.txt", "");
        const DeveloperModes modes = ReadDeveloperModes();
        EXPECT_EQ(modes.mSoundDesignAvailable, c.expected.mSoundDesignAvailable);
        EXPECT_EQ(modes.mSoundDesignActive, c.expected.mSoundDesignActive);
        EXPECT_EQ(modes.mValidatorActive, c.expected.mValidatorActive);
    }
    EXPECT_EQ(GetDeveloperMarkerFolder(), folder.Path() / "Velmora");
    // The environment belongs to the whole process, so later tests would see the change. A
    // variable that was not set before is removed rather than left empty.
    if (previous != nullptr)
        setenv("ZORVEK_PROGRAMDATA", saved.c_str(), 1);
    else
        unsetenv("ZORVEK_PROGRAMDATA");
}
