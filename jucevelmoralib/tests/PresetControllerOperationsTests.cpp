// The browser controller's smaller services: what it hands on to the hardware display and the browser view,
// the identity and names it answers, the playlist controller it owns, loads into a part and the rows of
// saved presets.
#include "PresetLibraryFixture.h"

#include "jucevelmoralib/src/Preset/IHardwareOutputManager.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"

#include <chrono>
#include <functional>
#include <utility>

namespace presetlist
{
namespace
{
class RecordingDisplay : public IHardwareOutputManager
{
public:
    void ShowPreset(const PresetDataId& id) override { calls.push_back("preset " + id.mName); }
    void ShowBrowsingTexts(const BrowsingTexts& texts) override
    {
        calls.push_back("texts " + texts.category + "/" + texts.label);
    }
    void ResetBrowsingEntry(int) override {}
    std::string GetLikedPresetText() override { return {}; }
    void SetLikedSoundsMode(bool) override {}
    bool HandlesRootEntry() override { return true; }
    void RefreshBrowsingScreen() override { calls.push_back("sync"); }
    void RefreshPresetDisplay(bool enterBrowsing) override
    {
        calls.push_back(std::string("display ") + (enterBrowsing ? "enter" : "stay"));
    }
    void StartAddingOrReplacingPart(unsigned part) override { calls.push_back("part " + std::to_string(part)); }
    void ResetControlledPart() override { calls.push_back("release part"); }
    Names calls;
};

// Records load requests; a display when asked for one.
class RecordingManager : public IPresetManager
{
public:
    RecordingManager() : IPresetManager(nullptr) {}
    IHardwareOutputManager* GetHardwareOutputManager() override { return withDisplay ? &display : nullptr; }
    void InitPresetToLoad(const PresetLoadRequest& request) override { requests.push_back(request); }
    RecordingDisplay display;
    bool withDisplay = true;
    std::vector<PresetLoadRequest> requests;
};

class SignalView : public FakeBrowserView
{
public:
    void EmitIntSignal(const std::string& name, int32_t value) override
    {
        emitted.push_back(name + " " + std::to_string(value));
    }
    void EmitVoidSignal(const std::string& name) override { emitted.push_back(name); }
    Names emitted;
};

class PanelToolbar : public IBrowserToolbar
{
public:
    void Save(SaveRequest&) override {}
    bool IsBrowserPanelShowing() override { return showing; }
    bool showing = false;
};

class PresetControllerOperationsTest : public PresetLibraryTest
{
protected:
    void SetUp() override
    {
        PresetLibraryTest::SetUp();
        mController = MakeController(7, &mManager);
    }
    void TearDown() override { mController.reset(); }

    RecordingManager mManager;
};

// Each notice reaches the display once, unchanged; without a display nothing is sent and nothing fails.
TEST_F(PresetControllerOperationsTest, HardwareNoticesReachTheDisplayWhenThereIsOne)
{
    PresetDataId lead;
    lead.mName = "Lead 1";
    struct Case
    {
        std::function<void(PresetBrowserController&)> call;
        std::string expected;
    };
    const std::vector<Case> cases {
        {[](PresetBrowserController& c) { c.RefreshPresetDisplay(true); }, "display enter"},
        {[](PresetBrowserController& c) { c.RefreshPresetDisplay(false); }, "display stay"},
        {[](PresetBrowserController& c) { c.StartAddingOrReplacingPart(2); }, "part 2"},
        {[](PresetBrowserController& c) { c.ResetControlledPart(); }, "release part"},
        {[](PresetBrowserController& c) { c.NotifyCurrentTagChanged(); }, "sync"},
        {[lead](PresetBrowserController& c) { c.ShowPresetOnHardware(lead); }, "preset Lead 1"},
        {[](PresetBrowserController& c) {
             c.ShowBrowsingTexts({"Bass", "Types", "", false});
         },
         "texts Types/Bass"},
    };
    for (const Case& c : cases)
    {
        mManager.withDisplay = true;
        mManager.display.calls.clear();
        c.call(*mController);
        EXPECT_EQ(mManager.display.calls, (Names {c.expected})) << c.expected;
        mManager.withDisplay = false;
        mManager.display.calls.clear();
        c.call(*mController);
        EXPECT_TRUE(mManager.display.calls.empty()) << c.expected;
    }
    // A controller without a preset manager has no display to tell.
    auto alone = MakeController(7, nullptr);
    for (const Case& c : cases)
        c.call(*alone);
}

// The focus-button state goes to the view and is kept for the view that binds later; the two signals without
// argument go to the view only.
TEST_F(PresetControllerOperationsTest, BrowserSignalsReachTheViewAndTheFocusStateIsKept)
{
    mController->SetBrowserValue(3);
    EXPECT_EQ(mController->mBrowserValue, 3);
    mController->FireBrowserSignalA();
    mController->FireBrowserSignalB();

    SignalView view;
    view.Add("List Packs Filter");
    view.Add("List Types Filter");
    mController->setBrowserComponent(&view);
    mController->SetBrowserValue(2);
    mController->FireBrowserSignalA();
    mController->FireBrowserSignalB();
    EXPECT_EQ(view.emitted, (Names {"ChangeMidiFocusBtnState 2", "FlashMidiLed", "OpenGuiPageLibrary"}));
    EXPECT_EQ(mController->mBrowserValue, 2);
    mController->ClearBrowserComponent();
}

TEST_F(PresetControllerOperationsTest, AnswersTheCurrentIdentityNamesFoldersAndPanelState)
{
    EXPECT_TRUE(mController->GetCurrentPresetId().mName.empty());
    PresetData current;
    current.mId.mName = "Lead 2";
    current.mId.mPackName = "Acid";
    current.mId.mInstrumentId = 87;
    mManager.SetCurrentPreset(current, (mDir.Path() / "Zorvek/User/Acid/Lead 2").string(), 0);
    const PresetDataId id = mController->GetCurrentPresetId();
    EXPECT_EQ(id.mName, "Lead 2");
    EXPECT_EQ(id.mPackName, "Acid");
    EXPECT_EQ(mController->GetInstrumentName(id), "Zorvek");
    EXPECT_TRUE(MakeController(7, nullptr)->GetCurrentPresetId().mName.empty());

    // Names with their overrides; nothing outside the catalogue.
    for (const int outside : {-1, 105, 1000})
        EXPECT_EQ(mController->GetInstrumentName(outside), "") << outside;
    EXPECT_EQ(mController->GetInstrumentName(87), "Zorvek");
    for (const auto& [key, name] : InstrumentNameOverrides())
    {
        EXPECT_EQ(mController->GetInstrumentName(static_cast<int>(key)), name) << key;
        PresetDataId other;
        other.mInstrumentId = static_cast<int32_t>(key);
        EXPECT_EQ(mController->GetInstrumentName(other), name) << key;
    }

    EXPECT_EQ(mController->GetDefaultBankName(), "Default");
    EXPECT_EQ(mController->GetFactoryPresetFolder(),
              (mController->GetModel().GetPresetRoot() / "Zorvek/Factory").generic_string());
    EXPECT_EQ(mController->GetFactoryDefaultPresetPath(), mController->GetFactoryPresetFolder() + "/Factory/Default");

    EXPECT_FALSE(mController->IsBrowserPanelShowing());
    PanelToolbar toolbar;
    mController->SetToolbar(&toolbar);
    EXPECT_FALSE(mController->IsBrowserPanelShowing());
    toolbar.showing = true;
    EXPECT_TRUE(mController->IsBrowserPanelShowing());
    mController->ClearToolbar();
}

// The start makes the playlist controller the browser walks; a row of its flat list is made current and
// loaded, and an empty list or a row outside it is refused.
TEST_F(PresetControllerOperationsTest, TheStartMakesThePlaylistControllerWhoseRowsLoad)
{
    PlaylistController* playlists = mController->GetPlaylistController();
    ASSERT_NE(playlists, nullptr);
    EXPECT_EQ(mController->GetPlaylist(), playlists);
    EXPECT_EQ(playlists->mBrowserController, mController.get());
    EXPECT_EQ(playlists->mPresetManager, &mManager);
    EXPECT_EQ(mController->GetPendingSongIndex(), -1);
    EXPECT_FALSE(mController->QueryPlaylistItem(0));

    const std::string lead = (mDir.Path() / "Zorvek/User/Acid/Lead 1").string();
    std::string name = "Set";
    std::string error;
    ASSERT_TRUE(playlists->CreatePlaylist(name, error, false, {lead})) << error;
    // Its answer says whether the menu's refresh was posted: no message loop runs here.
    mController->SelectPlaylist(0);
    ASSERT_FALSE(playlists->mItems.empty());
    int presetRow = -1;
    for (size_t row = 0; row < playlists->mItems.size(); ++row)
        if (!playlists->mItems[row].isSong)
            presetRow = static_cast<int>(row);
    ASSERT_GE(presetRow, 0);

    EXPECT_FALSE(mController->QueryPlaylistItem(static_cast<int>(playlists->mItems.size())));
    EXPECT_TRUE(mManager.requests.empty());
    EXPECT_TRUE(mController->QueryPlaylistItem(presetRow));
    EXPECT_EQ(playlists->mCurrentItem, presetRow);
    ASSERT_EQ(mManager.requests.size(), 1u);
}

// A part load asks for the file the database lists for the identity, into that part; an identity without a
// name loads nothing.
TEST_F(PresetControllerOperationsTest, APresetLoadsIntoAPart)
{
    PresetDataId id;
    id.mName = "Lead 3";
    id.mPackName = "Acid";
    id.mInstrumentId = 87;
    ASSERT_TRUE(mController->LoadPresetIntoPart(id, 2));
    ASSERT_EQ(mManager.requests.size(), 1u);
    EXPECT_EQ(mManager.requests[0].mPart, 2u);
    EXPECT_EQ(fs::canonical(mManager.requests[0].mPath), fs::canonical(mDir.Path() / "Zorvek/User/Acid/Lead 3"));
    EXPECT_FALSE(mController->LoadPresetIntoPart(PresetDataId(), 1));
    EXPECT_EQ(mManager.requests.size(), 1u);
}

// Both writers of a saved preset's rows stamp the file's time when given none, link its characteristics,
// keep a hidden row hidden and answer the same key again; the second also makes the variation row.
TEST_F(PresetControllerOperationsTest, SavedPresetRowsTakeTheFileTimeTheCharacteristicsAndKeepTheirKey)
{
    using Writer = std::function<int(PresetBrowserController&, const PresetDataId&, const std::string&)>;
    const std::vector<std::pair<std::string, Writer>> writers {
        {"add or update", [](PresetBrowserController& c, const PresetDataId& id,
                             const std::string& path) { return c.AddOrUpdatePreset(id, path, 0, true); }},
        {"rows", [](PresetBrowserController& c, const PresetDataId& id,
                    const std::string& path) { return c.UpdatePresetRows(id, path, 0); }},
    };
    Database& db = mController->GetModel().GetDatabase();
    for (const auto& [label, write] : writers)
    {
        PresetData record;
        record.mId.mName = "Saved " + label;
        record.mId.mPackName = "Acid";
        record.mId.mInstrumentId = 87;
        record.mId.mVariationIndex = 0;
        record.mId.mType = "Bass";
        record.mId.mCharacteristics = {{"Styles", {"Dark", "Warm"}}};
        const fs::path path = mDir.Path() / "Zorvek/User/Acid" / record.mId.mName;
        ASSERT_TRUE(PresetData::WritePresetFile(path, record));
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(48));

        const int key = write(*mController, record.mId, path.string());
        ASSERT_GT(key, 0) << label;
        const SqlText byKey("SELECT time_last_save FROM Preset_Id WHERE key_id = ?", {int64_t(key)});
        const int64_t stamp = std::stoll(db.ExecuteText(byKey));
        EXPECT_LT(stamp, mController->GetModel().Now() - 3600) << label;
        EXPECT_EQ(
            db.ExecuteInt(SqlText("SELECT COUNT(*) FROM Preset_Characteristics WHERE preset_key = ?", {int64_t(key)})),
            2)
            << label;

        db.Execute(SqlText("UPDATE Preset_Id SET hide_in_browser = 1 WHERE key_id = ?", {int64_t(key)}));
        EXPECT_EQ(write(*mController, record.mId, path.string()), key) << label;
        EXPECT_EQ(db.ExecuteInt(SqlText("SELECT hide_in_browser FROM Preset_Id WHERE key_id = ?", {int64_t(key)})), 1)
            << label;
    }
}
} // namespace
} // namespace presetlist
