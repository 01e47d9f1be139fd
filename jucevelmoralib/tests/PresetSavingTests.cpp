// The browser's side of a save: what is saved (the whole preset or one part), when the save popup must open,
// and the save itself through the preset manager.
#include "PresetLibraryFixture.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "testkit/BrowserControllerStub.h"
#include "testkit/LogCapture.h"

#include <nlohmann/json.hpp>

namespace presetlist
{
namespace
{
// StoreParameter ignores the id it is given and writes 0.25 under "Cutoff", so a 0.25 read back
// from a file shows that the save fetched its values through the wrapper.
class ValuesWrapper : public IPresetParamWrapper
{
public:
    explicit ValuesWrapper(IPresetManager* manager) : IPresetParamWrapper(manager) {}
    void ApplyParameter(const PresetData&, PresetParamId, int) override {}
    void StoreParameter(PresetData& preset, PresetParamId, int) override { preset.mParamValues["Cutoff"] = 0.25f; }
    std::string GetParamDisplayName(PresetParamId) override { return "Cutoff"; }
    std::string GetParamName(PresetParamId) override { return "Cutoff"; }
    int GetProcessorInstance(PresetParamId) override { return 0; }
    PresetParamIdList GetPresetParamIds(unsigned, int) override { return {1}; }
};

// Gives the tests a hand on the manager's state: the sound design answer is a plain flag and
// statistics events are kept for comparison. Flag and events carry over from one table row to the
// next unless the loop resets them.
class SavingManager : public IPresetManager
{
public:
    SavingManager() : IPresetManager(nullptr) {}
    bool IsSoundDesignModeActive() override { return soundDesign; }
    // Drops the content and the trailing number, so an expectation is one string such as
    // "Preset/Save As".
    void AddStatisticsEvent(const std::string& category, const std::string& event, const nlohmann::json&, int) override
    {
        events.push_back(category + "/" + event);
    }
    // A reference, so a test sets the current preset by plain assignment, with no file to load.
    PresetData& Current() { return mCurrentPreset; }
    bool soundDesign = false;
    std::vector<std::string> events;
};

// The manager's browser controller, as the plug-in installs one: a save registers its preset through it with
// the test's controller.
class RegisteringBrowser : public browsertest::BrowserControllerStub
{
public:
    // Keeps a reference only, so the controller must still exist whenever a save goes through this
    // browser.
    explicit RegisteringBrowser(PresetBrowserController& target) : mTarget(target) {}
    using IPresetBrowserController::SetBrowsingMode;
    int AddOrUpdatePreset(const PresetDataId& id, const std::string& path, uint64_t time, bool useTransaction) override
    {
        return mTarget.AddOrUpdatePreset(id, path, time, useTransaction);
    }
    std::string GetCurrentPlaylistEntryPath() override { return mPlaylistEntry; }
    // Empty until a test fills it, which stands for having no loaded playlist entry.
    std::string mPlaylistEntry;

private:
    PresetBrowserController& mTarget;
};

class RecordingToolbar : public IBrowserToolbar
{
public:
    // push_back copies the request, so later changes by the caller do not show in the list.
    void Save(SaveRequest& request) override { requests.push_back(request); }
    std::vector<SaveRequest> requests;
};

PresetDataId Identity(const std::string& name, const std::string& pack, int32_t instrument, bool factory = false)
{
    PresetDataId id;
    id.mName = name;
    id.mPackName = pack;
    id.mInstrumentId = instrument;
    id.mIsFactory = factory;
    id.mType = "Bass";
    id.mSoundDesigner = "Ann";
    return id;
}

class PresetSavingTest : public PresetLibraryTest
{
protected:
    void SetUp() override
    {
        PresetLibraryTest::SetUp();
        mManager.SetPresetsFolder(mDir.Path());
        mController = MakeController(7, &mManager);
        // The browser binds to *mController, so the controller has to be made first. The raw
        // pointer is taken before the move, which leaves the local one empty.
        auto browser = std::make_unique<RegisteringBrowser>(*mController);
        mBrowser = browser.get();
        mManager.SetPresetBrowserController(std::move(browser));
    }
    void TearDown() override
    {
        // The manager gives up the browser before the controller goes, because the browser refers
        // to that controller.
        mManager.SetPresetBrowserController(nullptr);
        mController.reset();
    }

    SavingManager mManager;
    // Not owned: the manager holds the browser, so this pointer is good only until TearDown.
    RegisteringBrowser* mBrowser = nullptr;
};

TEST_F(PresetSavingTest, PrepareSaveChoosesThePartAndWhenThePopupOpens)
{
    PresetDataId playlistFactory = Identity("Glow", "Factory", 87, true);
    // This test marks the playlist preset through the metadata entry, not through mPlaylistPreset
    // as the tests below do.
    playlistFactory.mMetadata["PlaylistPreset"] = "3";
    PresetData multi;
    multi.mId = Identity("Duo", "Acid", 60);
    multi.mId.mMode = PresetDataId::eMode_Multi;
    // Parts count from 1 and children from 0, so part 2 is mChildren[1], "Right".
    multi.mChildren = {Identity("Left", "Acid", 87), Identity("Right", "Acid", 87)};
    // Differs from the multi in its mode alone, so the different outcome of the two "part 0" rows
    // comes from the mode.
    PresetData single = multi;
    single.mId.mMode = PresetDataId::eMode_Single;
    struct Case
    {
        std::string label;
        PresetData current;
        bool soundDesign;
        int partIn;
        std::string target;
        int partOut;
        bool saveAs;
    };
    const auto record = [](const PresetDataId& id) {
        PresetData data;
        data.mId = id;
        return data;
    };
    // The popup opens for a missing name or bank, and for a factory preset unless sound design or
    // a playlist allows the overwrite. A part index means something only on the host, instrument
    // 60: for instrument 87 the 2 comes back as 0. On the host, part 3 of 2 falls back to the
    // whole preset's identity but keeps its 3, while single mode turns 0 into part 1, "Left".
    const std::vector<Case> cases = {
        {"user preset", record(Identity("Init", "Acid", 87)), false, 0, "Init", 0, false},
        {"factory preset", record(Identity("Glow", "Factory", 87, true)), false, 0, "Glow", 0, true},
        {"factory, sound design", record(Identity("Glow", "Factory", 87, true)), true, 0, "Glow", 0, false},
        {"factory in a playlist", record(playlistFactory), false, 0, "Glow", 0, false},
        {"no name", record(Identity("", "Acid", 87)), false, 0, "", 0, true},
        {"no bank", record(Identity("Init", "", 87)), false, 0, "Init", 0, true},
        {"other instrument's part index", record(Identity("Init", "Acid", 87)), false, 2, "Init", 0, false},
        {"multi, whole", multi, false, 0, "Duo", 0, false},
        {"multi, part 2", multi, false, 2, "Right", 2, false},
        {"multi, part 3 of 2", multi, false, 3, "Duo", 3, false},
        {"single of the multi host", single, false, 0, "Left", 1, false},
    };
    for (const Case& c : cases)
    {
        mManager.Current() = c.current;
        mManager.soundDesign = c.soundDesign;
        // The manager is shared by all rows; without this the exact comparison below would also
        // see the events of earlier rows.
        mManager.events.clear();
        SaveRequest request;
        request.partIndex = c.partIn;
        PresetDataId target;
        mController->PrepareSave(target, request);
        EXPECT_EQ(target.mName, c.target) << c.label;
        EXPECT_EQ(request.partIndex, c.partOut) << c.label;
        EXPECT_EQ(request.saveAs, c.saveAs) << c.label;
        // The event follows the part index passed in, not the one handed back. The row that goes
        // from 2 to 0 still counts as "Save As Part", and the one that goes from 0 to 1 as "Save
        // As".
        EXPECT_EQ(mManager.events, std::vector<std::string> {c.partIn != 0 ? "Preset/Save As Part" : "Preset/Save As"})
            << c.label;
    }
    // A caller's request for the popup stays.
    mManager.Current() = record(Identity("Init", "Acid", 87));
    SaveRequest request;
    // The same record leaves saveAs false in the first row of the table, so a true afterwards can
    // only be the caller's own.
    request.saveAs = true;
    PresetDataId target;
    mController->PrepareSave(target, request);
    EXPECT_TRUE(request.saveAs);
}

TEST_F(PresetSavingTest, SaveInPlaceOnlyWhereAFactoryPresetIsNotOverwritten)
{
    PresetDataId playlistFactory = Identity("Glow", "Factory", 87, true);
    playlistFactory.mPlaylistPreset = 2;
    struct Case
    {
        PresetDataId current;
        bool soundDesign;
        bool inPlace;
        bool outsidePlaylist;
    };
    // A factory preset may be overwritten in sound design mode or as a playlist entry. Sound
    // design does not change the playlist answer: the third row is still outside one.
    const std::vector<Case> cases = {
        {Identity("Init", "Acid", 87), false, true, true},
        {Identity("Glow", "Factory", 87, true), false, false, true},
        {Identity("Glow", "Factory", 87, true), true, true, true},
        {playlistFactory, false, true, false},
    };
    for (const Case& c : cases)
    {
        mManager.Current().mId = c.current;
        mManager.soundDesign = c.soundDesign;
        EXPECT_EQ(mController->CanSaveInPlace(), c.inPlace) << c.current.ToString();
        EXPECT_EQ(mController->CanSaveCurrentPresetInPlace(), c.inPlace) << c.current.ToString();
        EXPECT_EQ(mController->IsCurrentPresetOutsidePlaylist(), c.outsidePlaylist) << c.current.ToString();
    }
    mController.reset();
    auto alone = MakeController(7, nullptr);
    // Without a manager both answers are no, so a false from IsCurrentPresetOutsidePlaylist does
    // not by itself mean that a playlist preset is loaded.
    EXPECT_FALSE(alone->CanSaveInPlace());
    EXPECT_FALSE(alone->IsCurrentPresetOutsidePlaylist());
}

TEST_F(PresetSavingTest, ASaveWritesTheFileAndItsRowOrNothing)
{
    mManager.Current().mId = Identity("Init", "Acid", 87);
    // The path is built from instrument name, "User", bank and preset name, and the file has no
    // extension.
    const fs::path saved = mDir.Path() / "Zorvek/User/Acid/Init 2";

    // Without a parameter wrapper the values cannot be read: nothing is written.
    EXPECT_FALSE(mController->SavePreset(Identity("Init 2", "Acid", 87), 0));
    EXPECT_FALSE(fs::exists(saved));

    mManager.SetPresetParamWrapper(std::make_unique<ValuesWrapper>(&mManager));
    // With the wrapper in place, these refusals come from the identity: no bank, no name, and a
    // name that as a path component means the parent folder.
    EXPECT_FALSE(mController->SavePreset(Identity("Init 2", "", 87), 0));
    EXPECT_FALSE(mController->SavePreset(Identity("", "Acid", 87), 0));
    EXPECT_FALSE(mController->SavePreset(Identity("..", "Acid", 87), 0));
    EXPECT_FALSE(fs::exists(mDir.Path() / "Zorvek/User/Acid/.." / "Init 2"));

    // Started after the refused saves, so the single line counted below belongs to the successful
    // one.
    testkit::LogCapture log("preset info\n");
    ASSERT_TRUE(mController->SavePreset(Identity("Init 2", "Acid", 87), 0));
    // Part 0 is offered to the conversion too, which declines it with its own line.
    EXPECT_EQ(log.Starting("Cannot convert slot 0 (Not supported) - ").size(), 1u);
    PresetData written;
    // A finished save has to agree in three places: the file, the controller's row found by its
    // path, and the manager's current preset, which moves from "Init" to "Init 2".
    ASSERT_TRUE(PresetData::ReadPresetFile(saved, written, 0));
    EXPECT_EQ(written.mId.mName, "Init 2");
    EXPECT_EQ(written.mId.mInstrumentId, 87);
    EXPECT_FLOAT_EQ(written.mParamValues.at("Cutoff"), 0.25f);
    EXPECT_EQ(mController->GetPresetDataIdByPath(saved.string()).mName, "Init 2");
    EXPECT_EQ(mManager.GetCurrentPreset().mId.mName, "Init 2");
}

TEST_F(PresetSavingTest, TheSaveShortcutAsksTheToolbar)
{
    mController->SaveCurrentPreset(true); // no toolbar: nothing happens
    // A null toolbar is refused with an exception; ClearToolbar is the call that detaches one.
    EXPECT_THROW(mController->SetToolbar(nullptr), std::runtime_error);
    RecordingToolbar toolbar;
    mController->SetToolbar(&toolbar);
    mController->SaveCurrentPreset(true);
    mController->SaveCurrentPreset(false);
    ASSERT_EQ(toolbar.requests.size(), 2u);
    EXPECT_TRUE(toolbar.requests[0].saveAs);
    EXPECT_FALSE(toolbar.requests[1].saveAs);
    EXPECT_EQ(toolbar.requests[1].partIndex, 0);
    // The toolbar is a local and dies before TearDown resets the controller, so the controller
    // must let go of it here.
    mController->ClearToolbar();
}

TEST_F(PresetSavingTest, APlaylistPresetIsSavedOverItsLoadedEntrysFile)
{
    mManager.SetPresetParamWrapper(std::make_unique<ValuesWrapper>(&mManager));
    PresetData record;
    record.mId = Identity("Live Bass", "Acid", 87);
    record.mId.mPlaylistPreset = 1;
    const fs::path entry = mDir.Path() / "playlists" / "Set" / "Live Bass";
    // Only the folder is made here. The entry file must not exist yet, or the check after the
    // refused save would fail.
    fs::create_directories(entry.parent_path());

    // No loaded entry: nothing is written.
    EXPECT_FALSE(mManager.SavePresetFileAndUpdatePresetList(record, 0, false, false).mSuccess);
    EXPECT_FALSE(fs::exists(entry));

    mBrowser->mPlaylistEntry = entry.string();
    // The same call as the refused one; the entry path is all that changed, so the path alone
    // decides between refusal and success.
    const PresetSaveResult saved = mManager.SavePresetFileAndUpdatePresetList(record, 0, false, false);
    ASSERT_TRUE(saved.mSuccess);
    PresetData written;
    ASSERT_TRUE(PresetData::ReadPresetFile(entry, written, 0));
    EXPECT_EQ(written.mId.mName, "Live Bass");
    EXPECT_FALSE(fs::exists(mDir.Path() / "Zorvek/User/Acid/Live Bass")) << "not in the presets folder";
}
} // namespace
} // namespace presetlist
