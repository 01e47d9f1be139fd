// The browser's load requests by row, path and encoder step, load notifications, the current entry and
// stepping through the result list, with a preset manager that records the requests.
#include "PresetLibraryFixture.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetLoader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <fstream>
#include <tuple>

namespace presetlist
{
namespace
{
// Keeps what the controller hands over and loads nothing, so a request by itself never changes the
// manager's current preset. A test plays the finished load by calling Loaded and then
// NotifyPresetLoaded on the controller.
class RequestRecorder : public IPresetManager
{
public:
    RequestRecorder() : IPresetManager(nullptr) {}
    void InitPresetToLoad(const PresetLoadRequest& request) override { requests.push_back(request); }
    bool IsEditingPresetInfo() override { return editingInfo; }
    void RecordPresetChangeBaseline() override { ++baselines; }
    void SetPresetBrowsingValue(float value) override { browsingValues.push_back(value); }
    bool ForwardBrowseEvent(int key) override
    {
        keys.push_back(key);
        // False leaves the key unhandled, so BrowseNext and BrowsePrevious go on to make the step
        // themselves.
        return false;
    }
    void SetHardwareFilterDisplay(float value) override { filterDisplays.push_back(value); }
    void SetHardwareFilterMode(float value) override { filterModes.push_back(value); }
    // What a finished load leaves behind.
    void Loaded(const std::string& path, const std::string& name, int32_t playlistPreset = 0)
    {
        PresetData record;
        record.mId.mName = name;
        record.mId.mPackName = "Acid";
        // The same instrument id that a row's own request carries in these tests.
        record.mId.mInstrumentId = 87;
        // Zero stands for an ordinary preset. Any other value marks a playlist's copy, which the
        // controller must not match to a row even when the path fits.
        record.mId.mPlaylistPreset = playlistPreset;
        SetCurrentPreset(record, path, 0);
    }
    std::vector<PresetLoadRequest> requests;
    std::vector<float> browsingValues;
    std::vector<int> keys;
    std::vector<float> filterDisplays;
    std::vector<float> filterModes;
    int baselines = 0;
    bool editingInfo = false;
};

// Answers the controller's questions from plain fields and writes the commands into one log. Tests
// compare the whole log, so both the order and the absence of further calls are checked.
class FakePlaylist : public IBrowserPlaylist
{
public:
    bool IsPlaylistMode() override { return playlistMode; }
    bool IsLivePlaylistActive() override { return live; }
    void SetPlaylistMode(bool on) override { playlistMode = on; }
    bool SetCurrentPlaylist(const std::string& name) override
    {
        calls.push_back("set " + name);
        return true;
    }
    void ClearSelection() override { calls.push_back("clear"); }
    void ReloadSelectedPreset() override { calls.push_back("reload"); }
    void SelectNextPresetItem() override { calls.push_back("next"); }
    void SelectPreviousPresetItem() override { calls.push_back("previous"); }
    void ValidateCurrentItem() override { calls.push_back("validate"); }
    void LoadNextPreset() override { calls.push_back("load next"); }
    void LoadPreviousPreset() override { calls.push_back("load previous"); }
    void PublishCurrentItem() override { calls.push_back("publish"); }
    int GetCurrentItemIndex() override { return 0; }
    int GetItemCount() override { return 3; }
    PresetDataId GetCurrentItemId() override { return {}; }
    std::string GetCurrentItemText() override { return "Song A"; }
    std::string GetCurrentItemPath() override { return itemPath; }
    int GetSongCount() override { return 1; }
    std::string GetSelectedSongText() override { return "Song A"; }
    void SelectSongStep(bool forward) override { calls.push_back(forward ? "next song" : "previous song"); }
    void LoadSongStep(bool forward) override { calls.push_back(forward ? "load next song" : "load previous song"); }
    // Not logged, so a highlight never shows up in the call lists the tests compare.
    void HighlightPlaylist(const std::string&) override {}
    bool playlistMode = false;
    bool live = false;
    std::string itemPath;
    std::vector<std::string> calls;
};

// Joins one controller to a recording manager, a fake view and a fake playlist. The controller
// starts outside playlist mode with no live playlist, because both flags of the fake are false.
class PresetBrowserLoadingTest : public PresetLibraryTest
{
protected:
    void SetUp() override
    {
        PresetLibraryTest::SetUp();
        mController = MakeController(7, &mManager);
        mBrowser.Add("List Packs Filter");
        mBrowser.Add("List Types Filter");
        mController->setBrowserComponent(&mBrowser);
        mController->SetPlaylist(&mPlaylist);
    }
    void TearDown() override
    {
        // The manager, view and playlist are members of this class and are destroyed before the
        // base class's members. The controller holds pointers to them, so it has to let go of the
        // view and be destroyed here, while they still exist.
        mController->ClearBrowserComponent();
        mController.reset();
    }

    // The result list made of the Acid leads 1 to count, in order.
    std::vector<PresetListEntry>& Leads(int count)
    {
        // This is a reference to the model's own list, not a copy. What a test later assigns to or
        // clears from it is what the controller steps through.
        auto& rows = Query("Lead");
        std::vector<PresetListEntry> kept;
        // The outer loop runs over the numbers, so the rows come out as Lead 1, Lead 2 and so on,
        // whatever order the query gave. A count of 0 keeps nothing and leaves the list empty.
        for (int i = 1; i <= count; ++i)
            for (const auto& row : rows)
                if (row.mId.mName == "Lead " + std::to_string(i))
                    kept.push_back(row);
        // Replaces the contents of the same vector. References to the list stay valid, but
        // references to single rows taken earlier do not.
        rows = kept;
        return rows;
    }

    PresetBrowserModel& Model() { return mController->GetModel(); }

    RequestRecorder mManager;
    FakeBrowserView mBrowser;
    FakePlaylist mPlaylist;
};

TEST_F(PresetBrowserLoadingTest, ARowLoadsItsFileAndTheLoadFindsTheRowAgain)
{
    auto& rows = Leads(5);
    ASSERT_EQ(rows.size(), 5u);
    // With five rows the valid indices are 0 to 4, so these are the nearest values on either side.
    for (int refused : {-1, 5})
        EXPECT_FALSE(mController->LoadPresetOfRow(refused)) << refused;
    EXPECT_TRUE(mManager.requests.empty());

    ASSERT_TRUE(mController->LoadPresetOfRow(2));
    ASSERT_EQ(mManager.requests.size(), 1u);
    // Refers into the recorder's vector, so it may be used only until the next load appends
    // another request.
    const PresetLoadRequest& request = mManager.requests[0];
    EXPECT_EQ(request.mPath.string(), rows[2].mFilePath);
    EXPECT_EQ(request.mPart, 0u);
    EXPECT_EQ(request.mInstrumentId, 87);
    EXPECT_EQ(request.mReadOption, 1u);
    EXPECT_EQ(request.mMarkModified, 0);
    EXPECT_EQ(request.mLoadMode, 1);
    // One accepted request records the baseline once; the two refused rows above recorded none.
    EXPECT_EQ(mManager.baselines, 1);
    EXPECT_EQ(Model().GetCurrentIndex(), 2);
    // The log has run since set-up, so it also covers the refused rows.
    EXPECT_EQ(mPlaylist.calls, (std::vector<std::string> {"clear", "clear"}));

    // The manager reports the load: the row is found by its path.
    Model().ClearCurrentPreset();
    // Row 2 was the one requested, and the model's entry has been cleared. Index 3 can therefore
    // come only from looking up the reported file.
    mManager.Loaded(rows[3].mFilePath, "Lead 4");
    mController->NotifyPresetLoaded(false);
    EXPECT_EQ(Model().GetCurrentIndex(), 3);
    EXPECT_EQ(Model().GetCurrentPath(), rows[3].mFilePath);
    EXPECT_EQ(mBrowser.listRefreshes, 1);
    EXPECT_EQ(mBrowser.toolbarRefreshes, 1);

    // A file outside the list, and a playlist preset, clear the current row instead of keeping a stale one.
    for (const auto& [path, playlist] :
         {std::pair<std::string, int> {(mDir.Path() / "elsewhere").string(), 0}, {rows[1].mFilePath, 1}})
    {
        // Makes row 4 current first, so that the -1 below shows a real change. The second case
        // reports the path of row 1, yet its playlist number of 1 still keeps it from matching
        // that row.
        mController->LoadPresetOfRow(4);
        mManager.Loaded(path, "Other", playlist);
        mController->NotifyPresetLoaded(false);
        EXPECT_EQ(Model().GetCurrentIndex(), -1) << path;
        // The view is told of the cleared row as well, with -1.
        EXPECT_EQ(mBrowser.selectedRow.back(), -1);
    }
    // The list-only notice leaves the current row alone.
    mController->LoadPresetOfRow(4);
    mController->NotifyPresetLoaded(true);
    EXPECT_EQ(Model().GetCurrentIndex(), 4);
}

// The data folder's copy of a factory preset gone (the folder deleted while the plug-in runs): the row loads the
// bundle's copy. A user preset gone, or a factory one the bundle lacks too, is refused as before.
TEST_F(PresetBrowserLoadingTest, AFactoryPresetGoneFromTheDataFolderLoadsFromTheBundle)
{
    // The bundle repeats the data folder's layout below its own root, so a preset has the same
    // relative path in both places.
    const fs::path bundle = mDir.Path() / "bundle/preset";
    const fs::path bundled = bundle / "Zorvek/Factory/Factory/Glow";
    fs::create_directories(bundled.parent_path());
    fs::copy_file(mDir.Path() / "Zorvek/Factory/Factory/Glow", bundled);
    // Takes the place of the controller from SetUp, because the bundle's root is given at
    // construction. The view and the playlist were attached to the earlier controller and are not
    // attached to this one.
    mController = MakeController(
        7, &mManager, [&](PresetBrowserControllerSeams& seams) { seams.factoryPresetRoot = bundle.string(); });
    const auto& rows = Query();
    // Gives -1 for a name that is not listed. The two ASSERT_GE checks must come before the casts
    // to size_t, which would turn -1 into a huge index.
    const auto rowOf = [&](const std::string& name) {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].mId.mName == name)
                return static_cast<int>(i);
        return -1;
    };
    const int glow = rowOf("Glow");
    const int lead = rowOf("Lead 1");
    ASSERT_GE(glow, 0);
    ASSERT_GE(lead, 0);
    const std::string glowPath = rows[static_cast<size_t>(glow)].mFilePath;
    // The files go after the query, so the list still shows both rows although nothing is left
    // behind them.
    fs::remove(glowPath);
    fs::remove(rows[static_cast<size_t>(lead)].mFilePath);

    ASSERT_TRUE(mController->LoadPresetOfRow(glow));
    ASSERT_EQ(mManager.requests.size(), 1u);
    // Both sides are resolved first, since the temporary folder may be reached through a symbolic
    // link and one file could then be spelled in two ways.
    EXPECT_EQ(fs::weakly_canonical(mManager.requests.back().mPath), fs::weakly_canonical(bundled));

    // Lead 1 has no copy in the bundle, so its missing file has nothing to fall back on.
    EXPECT_FALSE(mController->LoadPresetFromPath(1, 0, rows[static_cast<size_t>(lead)].mFilePath, 1));
    fs::remove(bundled);
    // The same path that loaded a moment ago is refused once the bundle's copy is gone too.
    EXPECT_FALSE(mController->LoadPresetFromPath(1, 0, glowPath, 1));
    EXPECT_EQ(mManager.requests.size(), 1u);
}

TEST_F(PresetBrowserLoadingTest, ALoadedFileFindsItsPlaceInTheFeaturedList)
{
    auto& rows = Leads(3);
    ASSERT_EQ(rows.size(), 3u);
    auto& featured = Model().GetFeaturedList();
    // The featured order differs from the row order on purpose: row 2 is featured entry 0 and row
    // 0 is entry 1. A row index returned by mistake would therefore not pass.
    featured = {{"First", rows[2].mFilePath}, {"Second", rows[0].mFilePath}};
    // The index is -1 until a load has been reported.
    EXPECT_EQ(Model().GetFeaturedRowIndex(), -1);
    // A featured file, a file that is not featured, and a playlist copy of a featured file.
    const std::vector<std::tuple<std::string, int32_t, int32_t>> cases {
        {rows[0].mFilePath, 0, 1}, {rows[1].mFilePath, 0, -1}, {rows[2].mFilePath, 0, 0}, {rows[2].mFilePath, 4, -1}};
    // The cases run on one controller, so the answers go 1, -1, 0, -1. Each -1 follows a match and
    // shows that the earlier index is dropped. In the last case the path is featured, but playlist
    // number 4 rules it out.
    for (const auto& [path, playlist, expected] : cases)
    {
        mManager.Loaded(path, "Lead", playlist);
        mController->NotifyPresetLoaded(false);
        EXPECT_EQ(Model().GetFeaturedRowIndex(), expected) << path << " " << playlist;
    }
}

// A program change selects a row of the current result list through the controller's interface: the row is
// loaded; an empty list or an index outside it loads nothing.
TEST_F(PresetBrowserLoadingTest, AProgramChangesPresetSelectionLoadsThatRow)
{
    // Calls go through the interface, so this checks the override that a caller without the
    // concrete class would reach.
    IPresetBrowserController& selections = *mController;
    Leads(0);
    EXPECT_FALSE(selections.SelectPreset(0)) << "empty list";
    auto& rows = Leads(3);
    ASSERT_EQ(rows.size(), 3u);
    // Three rows allow 0 to 2; these are the values just below and just above.
    for (int outside : {-1, 3})
        EXPECT_FALSE(selections.SelectPreset(outside)) << outside;
    EXPECT_TRUE(mManager.requests.empty());
    EXPECT_TRUE(selections.SelectPreset(1));
    ASSERT_EQ(mManager.requests.size(), 1u);
    EXPECT_EQ(mManager.requests[0].mPath.string(), rows[1].mFilePath);
    EXPECT_EQ(Model().GetCurrentIndex(), 1);
}

// A factory program names its preset file: the row that shows it is loaded and becomes current; a file the
// list does not show is loaded all the same; a missing file loads nothing.
TEST_F(PresetBrowserLoadingTest, AProgramsPresetFileLoadsItsRowOrTheFileItself)
{
    IPresetBrowserController& selections = *mController;
    auto& rows = Leads(3);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(selections.SelectPresetFile(rows[2].mFilePath));
    ASSERT_EQ(mManager.requests.size(), 1u);
    EXPECT_EQ(mManager.requests[0].mPath.string(), rows[2].mFilePath);
    EXPECT_EQ(Model().GetCurrentIndex(), 2);

    // A copy is needed, because emptying the list on the next line destroys the row that owns the
    // string.
    const std::string hidden = rows[0].mFilePath;
    Leads(0);
    // No row can match in an empty list, so the file is requested by its path instead.
    EXPECT_TRUE(selections.SelectPresetFile(hidden));
    ASSERT_EQ(mManager.requests.size(), 2u);
    EXPECT_EQ(mManager.requests[1].mPath.string(), hidden);
    EXPECT_EQ(mManager.requests[1].mLoadMode, PresetLoadRequest::kLoadInteractive);
    // One baseline for each of the two requests, whether it came from a row or from a bare path.
    EXPECT_EQ(mManager.baselines, 2);

    EXPECT_FALSE(selections.SelectPresetFile((mDir.Path() / "absent").string()));
    EXPECT_FALSE(selections.SelectPresetFile(""));
    EXPECT_EQ(mManager.requests.size(), 2u);
}

TEST_F(PresetBrowserLoadingTest, PathsOutsideThePresetRootAreRefused)
{
    const fs::path root = mDir.Path();
    // Built from the test folder's own name, which keeps it apart from other files in the shared
    // parent folder.
    const std::string outsideName = root.filename().string() + "-outside";
    const fs::path outside = root.parent_path() / outsideName;
    // The file really exists, so a refusal is due to its place and not to a missing file. The
    // temporary stream closes at the end of the statement, before the path is used.
    std::ofstream(outside) << "x";
    const std::string workingName = root.filename().string() + "-working";
    // A bare file name must be looked up below the preset root. If it were resolved against the
    // working folder, this file would be found and sent.
    const fs::path working = fs::current_path() / workingName;
    std::ofstream(working) << "x";
    const fs::path init = root / "Zorvek/User/Acid/Init";

    struct Case
    {
        std::string path;
        int slot;
        bool sent;
        // The path the request should carry; it is read only for cases that are sent.
        fs::path file;
    };
    // A leading slash still means a path below the preset root, so the forms with and without it
    // reach the same Init file, as does its full path. The empty path is refused for slot 0 but
    // sent for slot 1, where the request carries an empty path.
    const std::vector<Case> cases = {
        {"/../" + outsideName, 0, false, {}},
        {"../" + outsideName, 0, false, {}},
        {workingName, 0, false, {}},
        {"", 0, false, {}},
        {"/Zorvek/User/Acid/No Such", 0, false, {}},
        {"/Zorvek/User/Acid/Init", 0, true, init},
        {"Zorvek/User/Acid/Init", 0, true, init},
        {init.string(), 0, true, init},
        {"", 1, true, {}},
    };
    for (const Case& c : cases)
    {
        // Each case starts from an empty record, so a count of 1 or 0 belongs to that case alone.
        mManager.requests.clear();
        EXPECT_EQ(mController->LoadPresetFromPath(4, c.slot, c.path, 3), c.sent) << c.path;
        ASSERT_EQ(mManager.requests.size(), c.sent ? 1u : 0u) << c.path;
        if (!c.sent)
            continue;
        const PresetLoadRequest& request = mManager.requests[0];
        // Normalizing the text alone removes differences in spelling such as doubled separators,
        // and it also works for the empty path of the last case.
        EXPECT_EQ(fs::path(request.mPath).lexically_normal(), c.file.lexically_normal()) << c.path;
        EXPECT_EQ(request.mPart, static_cast<uint32_t>(c.slot));
        // The call passes 3, binary 11; dropping the bit worth 2 leaves 1.
        EXPECT_EQ(request.mReadOption, 1u) << "bit 1 is cleared";
        EXPECT_EQ(request.mLoadMode, 4);
    }
    // Both files lie outside the test folder, so they are removed by hand.
    fs::remove(outside);
    fs::remove(working);

    // While the info panel edits the current preset nothing loads.
    mManager.requests.clear();
    // The path used next was accepted in the table above, so the refusal can come only from the
    // editing state.
    mManager.editingInfo = true;
    EXPECT_FALSE(mController->LoadPresetFromPath(4, 0, init.string(), 1));
    EXPECT_TRUE(mManager.requests.empty());
}

TEST_F(PresetBrowserLoadingTest, EncoderStepsAccumulateFractionsAndWrap)
{
    auto& rows = Leads(5);
    ASSERT_EQ(rows.size(), 5u);
    // Sets the current entry without a highlight, so the first step has to start from the current
    // row.
    Model().SetCurrentPreset(rows[0], rows[0].mFilePath, 0);

    // Three steps of +0.3: only the second moves.
    EXPECT_EQ(mController->StepPreset(0, 0.3f).mName, "Lead 1");
    EXPECT_EQ(mController->StepPreset(0, 0.3f).mName, "Lead 2");
    // The sum goes from 0.3, which is too little to move, to 0.6, which moves one row. The move
    // takes off a whole 1 and leaves -0.4, so the third step only brings it to -0.1.
    EXPECT_NEAR(mController->GetStepAccumulator(), -0.4f, 1e-5f);
    EXPECT_EQ(mController->StepPreset(0, 0.3f).mName, "Lead 2");
    EXPECT_NEAR(mController->GetStepAccumulator(), -0.1f, 1e-5f);
    // The view is told after each of the three steps, even the two that did not move.
    EXPECT_EQ(mBrowser.highlightFractions.size(), 3u);
    EXPECT_EQ(mManager.browsingValues.back(), 1.0f);

    struct Case
    {
        int from;
        int steps;
        int highlighted;
    };
    // The target is the sum of start and steps, wrapped into 0 to 4 however many rounds it takes.
    // From 0, -7 plus two rounds of 5 gives 3; from 2, 13 more gives 15 and so 0; from 1, -26
    // gives -25 and so 0. The % operator alone would yield -2 for the first case, as it keeps the
    // sign.
    for (const Case& c : std::vector<Case> {{0, -7, 3}, {0, -1, 4}, {4, 1, 0}, {2, 13, 0}, {1, -26, 0}})
    {
        // Drops the fraction left by the steps before, so that whole steps are measured on their
        // own.
        mController->ResetStepAccumulator();
        Model().SetHighlightedIndex(c.from);
        mController->StepPreset(c.steps, 0.0f);
        EXPECT_EQ(Model().GetHighlightedIndex(), c.highlighted) << c.from << " " << c.steps;
    }

    // The hardware buttons load the stepped row.
    mManager.requests.clear();
    // A highlight left by the table would be the starting point. Without one the step starts from
    // current row 0, and -1 wraps to row 4.
    Model().SetHighlightedIndex(-1);
    Model().SetCurrentPreset(rows[0], rows[0].mFilePath, 0);
    mController->SelectPresetAt(-1);
    EXPECT_EQ(Model().GetCurrentIndex(), 4);
    ASSERT_EQ(mManager.requests.size(), 1u);
    EXPECT_EQ(mManager.requests[0].mPath.string(), rows[4].mFilePath);
    EXPECT_EQ(mBrowser.signals.back().first, "OpenGuiPageInstrument");
}

TEST_F(PresetBrowserLoadingTest, StepsAndArrowKeysGoToThePlaylistInPlaylistMode)
{
    Leads(3);
    EXPECT_FALSE(mController->IsPlaylistMode());
    mPlaylist.playlistMode = true;
    EXPECT_TRUE(mController->IsPlaylistMode());
    // Two steps forward appear in the log as a single next: for the playlist only the direction
    // counts. A step of 0 becomes validate.
    mController->StepPreset(2, 0.0f);
    mController->StepPreset(-1, 0.0f);
    mController->StepPreset(0, 0.0f);
    EXPECT_TRUE(mController->HandleBrowseCommand(juce::KeyPress::downKey));
    EXPECT_TRUE(mController->HandleBrowseCommand(juce::KeyPress::upKey));
    // A key that is neither arrow is not handled and leaves no entry in the log.
    EXPECT_FALSE(mController->HandleBrowseCommand('a'));
    mController->ValidatePreset();
    EXPECT_EQ(mPlaylist.calls,
              (std::vector<std::string> {"next", "previous", "validate", "load next", "load previous", "reload"}));
    EXPECT_EQ(mAnnounced, (std::vector<std::string>(3, "Song A")));
    EXPECT_TRUE(mController->GetHighlightedPresetId().mName.empty());

    mPlaylist.playlistMode = false;
    EXPECT_FALSE(mController->IsPlaylistMode());
    EXPECT_FALSE(mController->HandleBrowseCommand(juce::KeyPress::downKey));
    // Holds just the key pressed after playlist mode ended, so the arrows handled by the playlist
    // never reached the manager.
    EXPECT_EQ(mManager.keys, (std::vector<int> {juce::KeyPress::downKey}));
    // Without a playlist controller nothing drives the browsing.
    mPlaylist.playlistMode = true;
    // The fake still says playlist mode is on, but a controller without a playlist must answer
    // false and give an empty entry path.
    mController->SetPlaylist(nullptr);
    EXPECT_FALSE(mController->IsPlaylistMode());
    mPlaylist.itemPath = "/playlists/Set/Live Bass";
    EXPECT_EQ(mController->GetCurrentPlaylistEntryPath(), "");
    mController->SetPlaylist(&mPlaylist);
    // A save of a playlist preset writes the loaded entry's file.
    EXPECT_EQ(mController->GetCurrentPlaylistEntryPath(), "/playlists/Set/Live Bass");
    mPlaylist.itemPath.clear();

    // Entering browsing keeps the playlist driving; a second press leaves it for the category tree.
    mPlaylist.playlistMode = true;
    mController->EnterBrowsing();
    EXPECT_TRUE(mPlaylist.playlistMode);
    mController->EnterBrowsing();
    EXPECT_FALSE(mPlaylist.playlistMode);
}

TEST_F(PresetBrowserLoadingTest, BrowseButtonsTellThePresetManagerFirstOutsidePlaylistMode)
{
    auto& rows = Leads(3);
    Model().SetCurrentPreset(rows[0], rows[0].mFilePath, 0);
    mController->BrowseNext(false);
    mController->BrowsePrevious(true);
    EXPECT_EQ(mManager.keys, (std::vector<int> {juce::KeyPress::downKey, juce::KeyPress::upKey}));
    // The step itself still happens.
    EXPECT_EQ(mManager.requests.size(), 2u);
    // Down moves from row 0 to 1 and up moves back to 0. The index alone would look the same
    // without any step, so the two requests above are the proof.
    EXPECT_EQ(Model().GetCurrentIndex(), 0);

    mManager.keys.clear();
    // Both logs are emptied so that the comparison below sees just the playlist half of the test.
    mPlaylist.calls.clear();
    mPlaylist.playlistMode = true;
    mController->BrowseNext(false);
    mController->BrowsePrevious(false);
    EXPECT_TRUE(mManager.keys.empty());
    // After each step the playlist's views learn the current item (a step may stop on a song row).
    EXPECT_EQ(mPlaylist.calls, (std::vector<std::string> {"load next", "publish", "load previous", "publish"}));
}

TEST_F(PresetBrowserLoadingTest, NextAndPreviousStepTheCurrentEntry)
{
    auto& rows = Leads(3);
    struct Case
    {
        int rowCount;
        int current; // -1: none, 9: a preset not in the list
        bool next;
        bool wrap;
        // The row stepped to, or -1 when no step was made.
        int answer;
        int currentAfter;
        int selectedRow; // -2: none selected
    };
    // At either end a step without wrap answers -1, keeps the current row and selects nothing.
    // With wrap it goes round, and a list of one row comes back to that row. With no entry, or one
    // the list does not hold, both directions start at row 0. An empty list answers -1 even with
    // wrap.
    const std::vector<Case> cases = {
        {3, 0, true, false, 1, 1, 1},    {3, 2, true, false, -1, 2, -2},  {3, 2, true, true, 0, 0, 0},
        {3, 0, false, false, -1, 0, -2}, {3, 0, false, true, 2, 2, 2},    {3, 1, false, false, 0, 0, 0},
        {1, 0, true, true, 0, 0, 0},     {1, 0, false, true, 0, 0, 0},    {1, 0, true, false, -1, 0, -2},
        {3, 9, true, false, 0, 0, 0},    {3, 9, false, false, 0, 0, 0},   {3, -1, true, false, 0, 0, 0},
        {3, -1, false, false, 0, 0, 0},  {0, -1, true, true, -1, -1, -2},
    };
    // A copy, since rows is the live list and is cut to a new length for each case.
    const std::vector<PresetListEntry> all = rows;
    for (const Case& c : cases)
    {
        rows.assign(all.begin(), all.begin() + c.rowCount);
        Model().ClearCurrentPreset();
        if (c.current == 9)
        {
            PresetListEntry stranger = all[0];
            stranger.mId.mName = "Stranger";
            // The stored index is 0, a row that exists, but neither name nor path matches it. The
            // answer is 0 rather than 1, so the step does not simply continue from that index.
            Model().SetCurrentPreset(stranger, "/elsewhere", 0);
        }
        else if (c.current >= 0)
            Model().SetCurrentPreset(rows[c.current], rows[c.current].mFilePath, c.current);
        // Emptied so that no selection can be told apart from a selection of -1, which the view
        // receives when the row is cleared.
        mBrowser.selectedRow.clear();
        const int answer = c.next ? mController->SelectNextPreset(c.wrap) : mController->SelectPreviousPreset(c.wrap);
        const std::string label = std::to_string(c.rowCount) + "/" + std::to_string(c.current) +
                                  (c.next ? " next" : " previous") + (c.wrap ? " wrap" : "");
        EXPECT_EQ(answer, c.answer) << label;
        EXPECT_EQ(Model().GetCurrentIndex(), c.currentAfter) << label;
        EXPECT_EQ(mBrowser.selectedRow.empty() ? -2 : mBrowser.selectedRow.back(), c.selectedRow) << label;
    }

    // With no current entry the step starts from the row of the preset the manager has loaded (the start-up
    // preset, loaded before the list held it), found by its file and else by its name.
    rows = all;
    for (const bool byPath : {true, false})
    {
        for (const bool next : {true, false})
        {
            Model().ClearCurrentPreset();
            // Row 1 sits in the middle, so next gives 2 and previous gives 0. A next step that
            // found no starting row would answer 0 instead. In the second round the path matches
            // nothing and just the name can lead to the row.
            mManager.Loaded(byPath ? rows[1].mFilePath : "/elsewhere/Lead 2.preset", rows[1].mId.mName);
            EXPECT_EQ(next ? mController->SelectNextPreset(true) : mController->SelectPreviousPreset(true),
                      next ? 2 : 0)
                << (byPath ? "by path, " : "by name, ") << (next ? "next" : "previous");
        }
    }
    // Replaces the reported preset with one that fits no row, so it cannot serve as a starting
    // point any more.
    mManager.Loaded("", "");

    // The live playlist takes the step and the browser's entry stays.
    rows = all;
    Model().SetCurrentPreset(rows[1], rows[1].mFilePath, 1);
    EXPECT_FALSE(mController->IsLivePlaylistActive());
    mPlaylist.live = true;
    EXPECT_TRUE(mController->IsLivePlaylistActive());
    // Wrap is on and row 1 has neighbours on both sides, so -1 here means that the browser left
    // the step to the live playlist.
    EXPECT_EQ(mController->SelectNextPreset(true), -1);
    EXPECT_EQ(mController->SelectPreviousPreset(true), -1);
    EXPECT_EQ(Model().GetCurrentIndex(), 1);
    // The log was not cleared in this test, so it also shows that the many steps above sent the
    // playlist nothing.
    EXPECT_EQ(mPlaylist.calls, (std::vector<std::string> {"load next", "load previous"}));
}

TEST_F(PresetBrowserLoadingTest, FilterModeHighlightsTheCurrentEntryAgainWithoutLoading)
{
    auto& rows = Leads(4);
    ASSERT_EQ(rows.size(), 4u);
    struct Case
    {
        const char* what;
        int current; // -1: none
        bool live;
        bool closePanels;
        // Without a live playlist the highlight is dropped to -1. With one it moves from row 3 to
        // the current row.
        int highlightedAfter;
        int currentAfter;
        bool highlighted;
    };
    // A hardware step left row 3 highlighted each time.
    for (const Case& c :
         {Case {"current entry", 1, false, true, -1, 1, true}, Case {"live playlist", 1, true, false, 1, 1, true},
          Case {"no current entry", -1, false, false, -1, -1, false}})
    {
        Model().ClearCurrentPreset();
        if (c.current >= 0)
            Model().SetCurrentPreset(rows[c.current], rows[c.current].mFilePath, c.current);
        // Differs from each case's current row, so the returned id shows that the current entry is
        // used and not the leftover highlight.
        Model().SetHighlightedIndex(3);
        mPlaylist.live = c.live;
        mManager.filterModes.clear();
        mManager.browsingValues.clear();
        mBrowser.highlightFractions.clear();
        mBrowser.panelCloses = 0;
        // Requests are counted before and after, because the recorder is not cleared between the
        // cases.
        const size_t requests = mManager.requests.size();

        const PresetDataId id = mController->SwitchToFilterMode(c.closePanels);
        // With no current entry the id comes back with an empty name.
        EXPECT_EQ(id.mName, c.current >= 0 ? rows[c.current].mId.mName : "") << c.what;
        EXPECT_EQ(Model().GetHighlightedIndex(), c.highlightedAfter) << c.what;
        EXPECT_EQ(Model().GetCurrentIndex(), c.currentAfter) << c.what;
        EXPECT_EQ(mBrowser.highlightFractions.size(), c.highlighted ? 1u : 0u) << c.what;
        // The browsing value goes out together with the highlight, and neither is sent when there
        // is no entry to highlight. The filter mode is set in both situations.
        EXPECT_EQ(mManager.browsingValues, c.highlighted ? std::vector<float> {1.0f} : std::vector<float> {}) << c.what;
        EXPECT_EQ(mManager.filterModes, (std::vector<float> {1.0f})) << c.what;
        EXPECT_EQ(mManager.requests.size(), requests) << c.what << ": nothing loads";
        EXPECT_EQ(mBrowser.panelCloses, c.closePanels ? 1 : 0) << c.what;
        // Leads cut the list down by hand, and the library also holds a Lead 5. A new query would
        // therefore bring back more than four rows.
        EXPECT_EQ(rows.size(), 4u) << c.what << ": the list is not queried again";
    }
}

TEST_F(PresetBrowserLoadingTest, TypeButtonsFilterOneTypeToggleAndLoadTheFirstMatch)
{
    // Reads the live result list on each call, so the same lambda shows the types before and after
    // a filter change. Being a set, it counts a type once however many rows have it.
    const auto types = [&] {
        std::set<std::string> found;
        for (const auto& row : Model().GetResultList())
            found.insert(row.mId.mType);
        return found;
    };
    mPlaylist.playlistMode = true;
    // The first argument is the button already active, 0 for none, and the second is the one
    // pressed. Button 6 stands for Lead here.
    EXPECT_TRUE(mController->SelectInstrumentType(0, 6));
    EXPECT_FALSE(mPlaylist.playlistMode) << "the type buttons end playlist browsing";
    EXPECT_EQ(mController->GetTypesList().GetSelectedItems(), (std::vector<std::string> {"Lead"}));
    EXPECT_EQ(types(), (std::set<std::string> {"Lead"}));
    EXPECT_EQ(mAnnounced.back(), "Select Lead");
    ASSERT_FALSE(mManager.requests.empty());
    EXPECT_EQ(fs::path(mManager.requests.back().mPath).parent_path().filename(), "Acid");
    EXPECT_GT(mBrowser.searchResets, 0);

    // The same button again clears the type and still loads the first preset; so does a button out of range.
    for (const int requested : {6, 12})
    {
        const size_t before = mManager.requests.size();
        // Pressing 6 while 6 is active takes the filter away. Pressing 12 matches no type, so the
        // filter stays empty and the first preset of the full list is loaded again.
        EXPECT_TRUE(mController->SelectInstrumentType(requested == 6 ? 6 : 0, requested));
        EXPECT_TRUE(mController->GetTypesList().GetSelectedItems().empty()) << requested;
        EXPECT_GT(types().size(), 1u) << requested;
        EXPECT_EQ(mManager.requests.size(), before + 1) << requested;
    }
    // The display receives 6 for the chosen type and 0 for both calls that end without one. An
    // out-of-range number is thus never shown.
    EXPECT_EQ(mManager.filterDisplays, (std::vector<float> {6.0f, 0.0f, 0.0f}));
}

TEST_F(PresetBrowserLoadingTest, EntriesAreFoundByTheirExactPath)
{
    auto& rows = Leads(3);
    EXPECT_TRUE(mController->SelectPresetByPath(rows[2].mFilePath));
    EXPECT_EQ(Model().GetCurrentIndex(), 2);
    EXPECT_EQ(mBrowser.selectedRow.back(), 2);
    std::string upper = rows[2].mFilePath;
    // Only the case of the letters changes, so a lookup that ignored case would still find row 2.
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_FALSE(mController->SelectPresetByPath(upper));
    // A failed lookup does not keep the earlier row 2; the model and the view both go to -1.
    EXPECT_EQ(Model().GetCurrentIndex(), -1);
    EXPECT_EQ(mBrowser.selectedRow.back(), -1);

    // The first preset loads without raising the instrument page.
    mController->SelectFirstPreset();
    EXPECT_EQ(Model().GetCurrentIndex(), 0);
    // This is the first request of the test, so selecting an entry by its path sent none.
    ASSERT_EQ(mManager.requests.size(), 1u);
    EXPECT_EQ(mManager.requests[0].mPath.string(), rows[0].mFilePath);
    EXPECT_TRUE(mBrowser.signals.empty());
    // Empties the model's own list; the call after it then finds no first row and sends nothing.
    rows.clear();
    mController->SelectFirstPreset();
    EXPECT_EQ(mManager.requests.size(), 1u);
}
} // namespace
} // namespace presetlist

namespace presetlist
{
namespace
{
// Notes each path it is told with the number of requests the manager had queued by then.
class HookedController : public PresetBrowserController
{
public:
    HookedController(RequestRecorder& manager, const PresetBrowserControllerSeams& seams)
        : PresetBrowserController(&manager, seams), mManager(manager)
    {
    }
    // The count taken here is also the position the coming request will get in the recorder. If
    // the hook ran after queuing, each number would be one higher.
    void OnLoadRequested(const std::string& path) override { told.emplace_back(path, mManager.requests.size()); }
    std::vector<std::pair<std::string, size_t>> told;

private:
    // Refers to the fixture's recorder, which must outlive this controller. The test keeps the
    // controller as a local, so it is gone first.
    RequestRecorder& mManager;
};
} // namespace

// A derived browser hears of every request, whole preset or part, before the preset manager queues it.
TEST_F(PresetBrowserLoadingTest, ADerivedBrowserIsToldEachRequestBeforeItIsQueued)
{
    PresetBrowserControllerSeams seams;
    seams.model.libraryPath = dbtest::ShimPath();
    seams.resourcesFolder = (mDir.Path() / "resources").string();
    // A second controller beside the fixture's own, sharing its recorder. Nothing has been
    // requested yet, so the count starts at 0.
    HookedController hooked(mManager, seams);
    PresetLoadRequest whole;
    whole.mPath = mDir.Path() / "Zorvek/User/Acid/Lead 1";
    PresetLoadRequest part;
    // A part request needs no file, so its path stays empty and the hook is told an empty string.
    part.mPart = 2;
    hooked.SubmitLoadRequest(whole);
    hooked.SubmitLoadRequest(part);
    // The whole preset is announced with 0 requests queued and the part with 1, so each notice
    // comes before its own request is stored.
    EXPECT_EQ(hooked.told, (std::vector<std::pair<std::string, size_t>> {{whole.mPath.string(), 0}, {"", 1}}));
    EXPECT_EQ(mManager.requests.size(), 2u);
}
} // namespace presetlist
