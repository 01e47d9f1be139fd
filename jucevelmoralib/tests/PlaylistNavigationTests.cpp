// Live navigation over the current playlist's rows, loading through the preset loader, and pasting copied
// entries into another playlist.
#include "BrowserTestSupport.h"

#include "jucevelmoralib/src/Json/PlaylistFile.h"
#include "jucevelmoralib/src/Preset/IHardwareOutputManager.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
// Stands in for the hardware keyboard. Pop-ups and content changes are recorded and the other
// notifications are dropped, so a test asserts on what was sent and not on a device.
class Keyboard : public IHardwareOutputManager
{
public:
    void ShowPreset(const PresetDataId&) override {}
    void ShowBrowsingTexts(const BrowsingTexts&) override {}
    void ResetBrowsingEntry(int) override {}
    std::string GetLikedPresetText() override { return {}; }
    void SetLikedSoundsMode(bool) override {}
    bool HandlesRootEntry() override { return false; }
    void RefreshBrowsingScreen() override {}
    bool IsEssentialKeyboard() override { return essential; }
    bool IsCompactKeyboard() override { return compact; }
    bool CanShowPopup() override { return popups; }
    // Joins the three lines with "|" so that one string compare covers them all: "1 *B1", "B" and
    // an empty third line are stored as "1 *B1|B|".
    void ShowPopup(const std::string& line1, const std::string& line2, const std::string& line3, bool) override
    {
        shown.push_back(line1 + "|" + line2 + "|" + line3);
    }
    void OnBrowserContentChanged() override { ++contentChanges; }

    // The three flags are read on each query, so a test can switch the keyboard model between two
    // calls on the same store.
    bool essential = false;
    bool compact = false;
    bool popups = false;
    std::vector<std::string> shown;
    int contentChanges = 0;
};

class KeyboardPresetManager : public IPresetManager
{
public:
    KeyboardPresetManager() : IPresetManager(nullptr) {}
    // The keyboard is a member, so the returned pointer is valid only as long as this manager
    // lives.
    IHardwareOutputManager* GetHardwareOutputManager() override { return &keyboard; }
    void PublishPlaylistPosition(float position) override { positions.push_back(position); }

    Keyboard keyboard;
    std::vector<float> positions;
};

class PlaylistNavigationTest : public ::testing::Test
{
protected:
    // The browser has to exist first, because the store is built with pointers to the browser and
    // to its model. No preset manager is passed here; the test that needs a keyboard builds its
    // own store.
    void SetUp() override
    {
        mBrowser = dbtest::StartBrowser(mDir.Path());
        mStore = std::make_unique<PlaylistController>(
            &mBrowser->GetModel(), nullptr, mBrowser.get(), true,
            [this](const std::string& path) {
                // The path is recorded before the outcome is decided, so refused and throwing
                // loads are in the list too. An empty list therefore means that the loader was not
                // called at all.
                loaded.push_back(path);
                if (throwOnLoad)
                    throw std::runtime_error("load failed");
                return acceptLoads;
            },
            [](std::function<void()>) { return true; });
    }

    // Songs of the given entry counts; entry i of song s has the path "s/i".
    void UseSongs(const std::vector<int>& counts)
    {
        std::vector<PlaylistSong> songs;
        for (size_t s = 0; s < counts.size(); ++s)
        {
            PlaylistSong song;
            // Indices count from 0 while keys and displayed names count from 1: song 0 has key 1
            // and name "A", and its entry 0 is named "A1".
            song.idx = static_cast<int32_t>(s);
            song.key_id = static_cast<int32_t>(s + 1);
            song.name = std::string(1, static_cast<char>('A' + s));
            for (int i = 0; i < counts[s]; ++i)
            {
                PlaylistPresetInfo entry;
                entry.idx = i;
                entry.name = song.name + std::to_string(i + 1);
                entry.filePath = std::to_string(s) + "/" + std::to_string(i);
                // Four ids are set aside per song, so {2, 1} yields the endings 0, 1 and 4. A
                // fifth entry in a song would share its id with the first entry of the next song.
                entry.uuid = "0000-0000-0000-000" + std::to_string(s * 4 + static_cast<size_t>(i));
                song.presets.push_back(entry);
            }
            songs.push_back(song);
        }
        // Songs and rows are replaced together because the rows are derived from the songs. The
        // current and selected rows keep their old values, so a test that calls this again has to
        // set them to fit the new rows.
        mStore->mSongs = songs;
        mStore->mItems = MakePlaylistItems(songs);
    }

    // Puts a real preset on disk, which the paste test needs since it checks for copied files; the
    // paths made by UseSongs name none.
    std::string WritePreset(const std::string& name)
    {
        return dbtest::WriteBankPreset(*mBrowser, mDir.Path(), name, "Sub Bass");
    }

    // Members are destroyed in reverse order: the store goes before the browser it points to, and
    // the temporary directory goes last. A browser that was given the store must therefore be
    // detached from it with SetPlaylist(nullptr) at the end of a test.
    testkit::TempDir mDir;
    dbtest::ScopedProgramData mProgramData;
    std::unique_ptr<PresetBrowserController> mBrowser;
    std::unique_ptr<PlaylistController> mStore;
    std::vector<std::string> loaded;
    bool acceptLoads = true;
    bool throwOnLoad = false;
};
} // namespace

TEST_F(PlaylistNavigationTest, PreviousAndNextPresetPassSongRowsWithoutWrapping)
{
    UseSongs({2, 1}); // song A, a1, a2, song B, b1
    // Row 2 is the last entry of song A. The next step passes song row 3 and loads row 4, whose
    // path is "1/0".
    mStore->mCurrentItem = 2;
    mStore->LoadNextPreset();
    EXPECT_EQ(mStore->mCurrentItem, 4);
    EXPECT_EQ(loaded, (std::vector<std::string> {"1/0"}));
    // Row 4 is the last row, so this step neither wraps to the top nor calls the loader; the count
    // stays at 1.
    mStore->LoadNextPreset();
    EXPECT_EQ(loaded.size(), 1u);
    mStore->LoadPreviousPreset();
    EXPECT_EQ(mStore->mCurrentItem, 2);
    // Stepping back from the first entry is not symmetrical with the end of the list: the position
    // moves onto song row 0, but nothing is loaded and the preset text becomes "No preset".
    mStore->mCurrentItem = 1;
    mStore->LoadPreviousPreset();
    EXPECT_EQ(mStore->mCurrentItem, 0);
    EXPECT_EQ(loaded.size(), 2u);
    EXPECT_EQ(mStore->GetCurrentSongAndPreset(), (std::pair<std::string, std::string> {"A", "No preset"}));
}

TEST_F(PlaylistNavigationTest, SongStepsWrapSkipEmptySongsAndEndWhenNoSongHasEntries)
{
    UseSongs({2, 1});
    // Row 4 belongs to the last song, so a forward song step wraps to the first entry of song A,
    // row 1.
    mStore->mCurrentItem = 4;
    mStore->LoadSongRelative(true);
    EXPECT_EQ(mStore->mCurrentItem, 1);
    // The rows are A, a1, B, C. Going back from A wraps through C and B, which have no entry to
    // load, and arrives at row 1 again.
    UseSongs({1, 0, 0});
    mStore->mCurrentItem = 1;
    mStore->LoadSongRelative(false);
    EXPECT_EQ(mStore->mCurrentItem, 1) << "the empty songs are skipped back to the same song";
    // With no entry in any song the search for a loadable song has to give up by itself; a loop
    // that waits for one would hang here in either direction.
    UseSongs({0, 0});
    mStore->mCurrentItem = -1;
    loaded.clear();
    mStore->LoadSongRelative(true);
    mStore->LoadSongRelative(false);
    EXPECT_TRUE(loaded.empty());

    UseSongs({2, 1});
    // Selection steps do not wrap, unlike the loading steps above. In the first song, going back
    // from row 2 clears the selection to -1, while going back from row 1 leaves it where it is.
    mStore->mSelectedItem = 2;
    mStore->SelectPreviousSong();
    EXPECT_EQ(mStore->mSelectedItem, -1);
    mStore->mSelectedItem = 1;
    mStore->SelectPreviousSong();
    EXPECT_EQ(mStore->mSelectedItem, 1);
    // Row 4 lies in the last song, so the selection holds; from row 1 it jumps over a2 and the
    // song row to row 4.
    mStore->mSelectedItem = 4;
    mStore->SelectNextSong();
    EXPECT_EQ(mStore->mSelectedItem, 4);
    mStore->mSelectedItem = 1;
    mStore->SelectNextSong();
    EXPECT_EQ(mStore->mSelectedItem, 4);
}

TEST_F(PlaylistNavigationTest, NumberedLoadsCountEntriesAcrossSongsAndAFailedLoadChangesNothing)
{
    UseSongs({2, 1});
    // Numbers start at 0 and count entries only: 0 is row 1, 1 is row 2 and 2 is row 4, as song
    // rows are left out. With three entries, 3 and -1 are both out of range.
    EXPECT_TRUE(mStore->LoadPresetByNumber(2));
    EXPECT_EQ(mStore->mCurrentItem, 4);
    EXPECT_FALSE(mStore->LoadPresetByNumber(3));
    EXPECT_FALSE(mStore->LoadPresetByNumber(-1));

    // From here the loader refuses. The current row must stay at 4, which shows that it is moved
    // only for a load that succeeded.
    acceptLoads = false;
    EXPECT_FALSE(mStore->LoadPresetByNumber(0)) << "a refused load is not reported as done";
    EXPECT_EQ(mStore->mCurrentItem, 4);
    EXPECT_FALSE(mStore->LoadItem(1, false));
    EXPECT_EQ(mStore->mCurrentItem, 4);
    EXPECT_FALSE(mStore->mBusy);
    // The loader checks this flag before acceptLoads, so the next load throws. The exception has
    // to reach the caller, and the busy mark must be cleared on that path as well.
    throwOnLoad = true;
    EXPECT_THROW(mStore->LoadItem(2, false), std::runtime_error);
    EXPECT_FALSE(mStore->mBusy) << "a throwing load does not leave the store busy";
    EXPECT_EQ(mStore->mCurrentItem, 4);
    // The row and the remembered id must still describe the same entry; a failed load that updated
    // just one of them would be caught here.
    EXPECT_EQ(mStore->mItems[4].preset.uuid, mStore->mCurrentItemUuid);
}

TEST_F(PlaylistNavigationTest, PastingIntoAnotherPlaylistCopiesIntoItsOwnSongAndLeavesNoForeignSongFolder)
{
    std::string error;
    std::string a = "A";
    std::string b = "B";
    // A playlist created with a preset puts it in a song named "Song 1", which the next step
    // renames so that the source song's name does not occur in B.
    ASSERT_TRUE(mStore->CreatePlaylist(a, error, false, {WritePreset("p1")}));
    ASSERT_TRUE(mStore->RenameSong("A", "Song 1", "Intro", error)) << error;
    // Created without presets, B has no song yet. "Verse" becomes its only one, and so the only
    // place a pasted entry can go.
    ASSERT_TRUE(mStore->CreatePlaylist(b, error, false, {}));
    ASSERT_TRUE(mStore->AddSong("B", "Verse", error, false));
    mStore->SetCurrentPlaylist("A");
    // Row 0 is the song "Intro", so row 1 is the entry p1.
    mStore->CopyItems({1});
    ASSERT_TRUE(mStore->PasteCopiedElements(-2, "B"));
    // Pasting the same copy again must add a second entry with an id of its own, not replace the
    // first or share its id.
    ASSERT_TRUE(mStore->PasteCopiedElements(-2, "B"));
    const fs::path folder = mDir.Path() / "Zorvek/Playlists/B";
    EXPECT_FALSE(fs::exists(folder / "Intro"));
    // Reads the playlist back through a new PlaylistFile, so the checks cover what was saved;
    // GetSongs below then asks the store for the same songs.
    PlaylistFile file("B", "Zorvek", mBrowser.get(), &mBrowser->GetModel(), true, false);
    ASSERT_EQ(file.mData.songs.size(), 1u);
    ASSERT_EQ(file.mData.songs[0].presets.size(), 2u);
    EXPECT_NE(file.mData.songs[0].presets[0].uuid, file.mData.songs[0].presets[1].uuid);
    for (const auto& entry : file.mData.songs[0].presets)
        EXPECT_TRUE(fs::is_regular_file(file.FullPath(entry.path))) << entry.path;
    std::vector<PlaylistSong> songs;
    mStore->GetSongs("B", songs);
    ASSERT_EQ(songs.size(), 1u);
    EXPECT_EQ(songs[0].presets.size(), 2u);

    mStore->SetCurrentPlaylist("");
    EXPECT_FALSE(mStore->PasteCopiedElements(-2, ""));
    // B has one song row and two entries, so row 40 lies far outside it and the paste is refused.
    EXPECT_FALSE(mStore->PasteCopiedElements(40, "B"));
}

TEST_F(PlaylistNavigationTest, InPlaylistModeTheBrowsersKeysAndStepsWalkThePlaylist)
{
    UseSongs({2, 1}); // song A, a1, a2, song B, b1
    mBrowser->SetPlaylist(mStore.get());

    // Outside playlist mode the keys are not the playlist's.
    EXPECT_FALSE(mBrowser->HandleBrowseCommand(juce::KeyPress::downKey));
    EXPECT_TRUE(loaded.empty());

    mStore->SetPlaylistMode(true);
    // Four presses for three entries: the first three load rows 1, 2 and 4. The last loads nothing
    // but still returns true, so a key press at the end counts as handled.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(mBrowser->HandleBrowseCommand(juce::KeyPress::downKey));
    EXPECT_EQ(loaded, (std::vector<std::string> {"0/0", "0/1", "1/0"})) << "song rows are passed, the end holds";
    EXPECT_EQ(mStore->GetCurrentItemPath(), "1/0");
    EXPECT_TRUE(mBrowser->HandleBrowseCommand(juce::KeyPress::upKey));
    EXPECT_EQ(loaded.back(), "0/1");
    EXPECT_FALSE(mBrowser->HandleBrowseCommand(juce::KeyPress::leftKey));

    // Encoder steps move the highlight only; the highlighted entry's identity comes from its row here (the
    // fixture's paths name no file), and validating loads it.
    loaded.clear();
    // The up key left row 2 current, so one step forward highlights row 4. Its text is "1 B1"
    // because the number counts within the song, not across the playlist.
    EXPECT_EQ(mBrowser->StepPreset(1, 0.0f).mName, "B1");
    EXPECT_EQ(mStore->GetCurrentItemText(), "1 B1");
    EXPECT_EQ(mBrowser->StepPreset(-1, 0.0f).mName, "A2");
    EXPECT_TRUE(loaded.empty());
    mBrowser->ValidatePreset();
    EXPECT_EQ(loaded, (std::vector<std::string> {"0/1"}));
    mStore->ClearSelection();
    EXPECT_EQ(mBrowser->GetHighlightedPresetId().mName, "");

    // With the live mode on, the toolbar's steps are the playlist's and leave the browser's entry alone.
    mStore->SetPlaylistMode(false);
    mStore->SetLiveMode(true);
    loaded.clear();
    // The -1 results mean that the browser picked no entry of its own. The playlist still moves
    // from row 2 to row 4 and back, as the two recorded loads show.
    EXPECT_EQ(mBrowser->SelectNextPreset(true), -1);
    EXPECT_EQ(mBrowser->SelectPreviousPreset(true), -1);
    EXPECT_EQ(loaded, (std::vector<std::string> {"1/0", "0/1"}));
    EXPECT_EQ(mBrowser->GetModel().GetCurrentIndex(), -1);
    mBrowser->SetPlaylist(nullptr);
}

// The keyboard's previous button from the first entry stops on the first song row without loading, and the
// playlist's views show that row as the current one.
TEST_F(PlaylistNavigationTest, APreviousStepThatStopsOnASongRowIsShownByThePlaylistsViews)
{
    struct CurrentRowView : IPlaylistController::IView
    {
        void OnContentChanged() override {}
        void OnCurrentItemChanged(int row) override { current = row; }
        void OnItemLoading(int) override {}
        void OnSelectionChanged(int) override {}
        // Starts at a value that is neither a row nor the -1 used for no row, so the checks cannot
        // pass unless the view was really notified.
        int current = -2;
    } view;
    UseSongs({2, 1}); // song A, a1, a2, song B, b1
    mBrowser->SetPlaylist(mStore.get());
    mStore->SetPlaylistMode(true);
    mStore->AddView(&view);
    mStore->mCurrentItem = 1;
    mBrowser->BrowsePrevious(false);
    EXPECT_TRUE(loaded.empty());
    EXPECT_EQ(mStore->mCurrentItem, 0);
    EXPECT_EQ(view.current, 0);
    // A step that loads an entry shows it too.
    mBrowser->BrowseNext(false);
    EXPECT_EQ(loaded, (std::vector<std::string> {"0/0"}));
    EXPECT_EQ(view.current, 1);
    // The view is a local object and the store outlives this test body, so it must be removed
    // before it goes out of scope.
    mStore->RemoveView(&view);
    mBrowser->SetPlaylist(nullptr);
}

// A bank select's MSB picks a playlist by its place in the list and its LSB a song of the current playlist;
// an index outside either, or a browser without playlists, selects nothing.
TEST_F(PlaylistNavigationTest, InPlaylistModeTheFilterStepsWalkTheSongsOfAPlaylistThatHasSeveral)
{
    UseSongs({2, 1}); // song A, a1, a2, song B, b1
    mBrowser->SetPlaylist(mStore.get());
    mStore->SetPlaylistMode(true);

    // The encoder moves the selection song by song, and the keyboard's title line names the song.
    mStore->mSelectedItem = 1;
    // With two songs a filter step goes from the first entry of A to the first entry of B, row 1
    // to row 4, without stopping at a2.
    BrowsingTexts texts = mBrowser->BrowseFilter(1, 0.0f, false);
    EXPECT_EQ(mStore->mSelectedItem, 4);
    EXPECT_EQ(texts.category, "B");
    EXPECT_EQ(texts.label, "1 B1");
    texts = mBrowser->BrowseFilter(-1, 0.0f, false);
    EXPECT_EQ(mStore->mSelectedItem, 1);
    EXPECT_EQ(texts.category, "A");
    EXPECT_EQ(mBrowser->GetBrowsingTexts().category, "A");
    EXPECT_TRUE(loaded.empty()) << "a step only selects";

    // While browsing the filters the previous and next keys load the first preset of the neighbouring song;
    // asked for presets only, they step through the presets.
    mBrowser->EnterBrowsing();
    ASSERT_TRUE(mBrowser->IsFilterBrowsingActive());
    ASSERT_TRUE(mStore->IsPlaylistMode());
    mStore->mCurrentItem = 1;
    // Starting at row 1, the song steps load "1/0" and then "0/0". The final call, asked for
    // presets only, moves on to "0/1" and not to song B.
    mBrowser->BrowseNext(false);
    mBrowser->BrowsePrevious(false);
    mBrowser->BrowseNext(true);
    EXPECT_EQ(loaded, (std::vector<std::string> {"1/0", "0/0", "0/1"}));

    // A playlist of one song is walked preset by preset.
    UseSongs({3});
    // The rows are now A, a1, a2, a3. Both positions are set again because the values left from
    // the two-song playlist do not describe these rows.
    mStore->mSelectedItem = 1;
    mStore->mCurrentItem = -1;
    EXPECT_EQ(mBrowser->BrowseFilter(1, 0.0f, false).label, "2 A2");
    EXPECT_EQ(mStore->mSelectedItem, 2);
    loaded.clear();
    mStore->mCurrentItem = 1;
    // Filter browsing is still active, yet the step loads the next entry, "0/1": with a single
    // song there is no neighbouring song to go to.
    mBrowser->BrowseNext(false);
    EXPECT_EQ(loaded, (std::vector<std::string> {"0/1"}));
    mBrowser->SetPlaylist(nullptr);
}

TEST_F(PlaylistNavigationTest, BrowsingMyPlaylistsMarksThePlaylistUnderTheCursorInThePlaylistsMenu)
{
    struct Menu : IPlaylistsMenu
    {
        void Refresh(bool) override {}
        void SetSelectedIndex(int index) override { marks.push_back(index); }
        void OpenPlaylistsView() override {}
        // Keeps each mark in order. The checks look at the last one, so repeated notifications in
        // between do no harm.
        std::vector<int> marks;
    } menu;
    std::string error;
    for (std::string name : {"Gig", "Rehearsal"})
        ASSERT_TRUE(mStore->CreatePlaylist(name, error, false, {})) << error;
    mStore->SetPlaylistsMenu(&menu);
    mBrowser->SetPlaylist(mStore.get());
    mBrowser->RefreshPlaylistCategories();

    mBrowser->SetCurrentFilterCategory(SearchFilters::MyPlaylists);
    // Has to be an ASSERT, since back() on an empty vector is undefined behaviour.
    ASSERT_FALSE(menu.marks.empty());
    EXPECT_EQ(menu.marks.back(), 0);
    mBrowser->BrowseFilter(1, 0.0f, false);
    EXPECT_EQ(menu.marks.back(), 1);
    EXPECT_EQ(mBrowser->GetBrowsingTexts().label, "Rehearsal");

    // Another category, or the end of browsing, leaves no playlist marked.
    mBrowser->SetCurrentFilterCategory(SearchFilters::Types);
    EXPECT_EQ(menu.marks.back(), -1);
    mBrowser->SetCurrentFilterCategory(SearchFilters::MyPlaylists);
    EXPECT_EQ(menu.marks.back(), 0);
    mBrowser->ResetBrowsing(false);
    EXPECT_EQ(menu.marks.back(), -1);
    // The menu is a local object, so the store must drop its pointer before the test body ends.
    mStore->SetPlaylistsMenu(nullptr);
    mBrowser->SetPlaylist(nullptr);
}

TEST_F(PlaylistNavigationTest, EnteringAPlaylistOfMyPlaylistsMakesItTheCurrentPlaylist)
{
    std::string error;
    for (std::string name : {"Gig", "Rehearsal"})
        ASSERT_TRUE(mStore->CreatePlaylist(name, error, false, {})) << error;
    mBrowser->SetPlaylist(mStore.get());
    mBrowser->RefreshPlaylistCategories();

    mBrowser->SetCurrentFilterCategory(SearchFilters::MyPlaylists);
    mBrowser->BrowseFilter(1, 0.0f, false);
    ASSERT_EQ(mBrowser->GetBrowsingTexts().label, "Rehearsal");
    EXPECT_TRUE(mStore->mCurrentPlaylist.empty()) << "highlighting alone selects nothing";
    // Validating turns the highlighted playlist into the current one. Moving the cursor with
    // BrowseFilter must not do so, as the check above shows.
    mBrowser->ValidateFilter(true);
    EXPECT_EQ(mStore->mCurrentPlaylist, "Rehearsal");
    mBrowser->SetPlaylist(nullptr);
}

TEST_F(PlaylistNavigationTest, TheBrowsersBankSelectionsPickAPlaylistAndAPendingSong)
{
    // The calls go through the interface type. Both must return false, not crash, while the
    // browser has no playlist controller.
    IPresetBrowserController& selections = *mBrowser;
    EXPECT_FALSE(selections.SelectPlaylist(0)) << "no playlist controller yet";
    EXPECT_FALSE(selections.SetPlaylistSongIndex(0)) << "no playlist controller yet";
    mBrowser->SetPlaylist(mStore.get());

    std::string error;
    for (std::string name : {"Live", "Studio"})
        ASSERT_TRUE(mStore->CreatePlaylist(name, error, false, {})) << error;
    ASSERT_EQ(mStore->mPlaylists.size(), 2u);
    // The name is read from the list by position, so the test does not depend on the order in
    // which the store keeps its playlists.
    const std::string second = mStore->GetPlaylist(1).name;
    // The two nearest invalid values: one below the first index, and the count itself.
    for (int outside : {-1, 2})
        EXPECT_FALSE(selections.SelectPlaylist(outside)) << outside;
    selections.SelectPlaylist(1);
    EXPECT_EQ(mStore->mCurrentPlaylist, second);

    UseSongs({2, 1});
    for (int outside : {-1, 2})
        EXPECT_FALSE(selections.SetPlaylistSongIndex(outside)) << outside;
    // A rejected index must leave nothing pending; -1 stands for no pending song.
    EXPECT_EQ(mBrowser->GetPendingSongIndex(), -1);
    EXPECT_TRUE(selections.SetPlaylistSongIndex(1));
    EXPECT_EQ(mBrowser->GetPendingSongIndex(), 1);
    selections.SelectPlaylist(0);
    EXPECT_EQ(mBrowser->GetPendingSongIndex(), -1) << "another playlist starts without a pending song";
}

TEST_F(PlaylistNavigationTest, LoadsReachTheKeyboardAndEntryTextsFollowItsModel)
{
    KeyboardPresetManager manager;
    // Replaces the store from SetUp with one that knows the manager and so reaches the keyboard.
    // The browser has not been given the old store, so no pointer to it is left there.
    mStore = std::make_unique<PlaylistController>(
        &mBrowser->GetModel(), &manager, mBrowser.get(), true, [](const std::string&) { return true; },
        [](std::function<void()>) { return true; });
    UseSongs({2, 1}); // song A, a1, a2, song B, b1
    ASSERT_TRUE(mStore->LoadItem(2, false));
    EXPECT_TRUE(manager.keyboard.shown.empty()) << "a keyboard without pop-ups shows none";
    manager.keyboard.popups = true;
    ASSERT_TRUE(mStore->LoadItem(4, false));
    EXPECT_EQ(manager.keyboard.shown, (std::vector<std::string> {"1 *B1|B|"}));
    // Both loads publish their row number as the position, including the first one, for which no
    // pop-up was shown.
    EXPECT_EQ(manager.positions, (std::vector<float> {2.0f, 4.0f}));
    mStore->OnPlaylistContentChanged();
    EXPECT_EQ(manager.keyboard.contentChanges, 1);

    struct Case
    {
        bool essential;
        bool compact;
        bool loaded;
        bool withNumber;
        std::string text;
    };
    // The star marks the loaded entry. By default it stands before the name and appears only with
    // a number: "1 *B1" against "B1". A compact keyboard puts it first, with or without a number,
    // and wins when both flags are set. An essential keyboard that is not compact shows no star.
    const std::vector<Case> cases {
        {false, false, true, true, "1 *B1"}, {true, false, true, true, "1 B1"},  {false, true, true, true, "*1 B1"},
        {true, true, true, true, "*1 B1"},   {false, true, false, true, "1 B1"}, {false, true, true, false, "*B1"},
        {false, false, true, false, "B1"},   {true, false, true, false, "B1"},
    };
    const PlaylistPresetInfo entry = mStore->mItems[4].preset;
    for (const auto& c : cases)
    {
        manager.keyboard.essential = c.essential;
        manager.keyboard.compact = c.compact;
        // The entry stays selected in each case and only the current row changes, so the star is
        // shown to follow the loaded entry and not the selection.
        mStore->mSelectedItem = 4;
        mStore->mCurrentItem = c.loaded ? 4 : 2;
        EXPECT_EQ(mStore->GetPresetDisplayText(entry, c.withNumber), c.text)
            << c.essential << c.compact << c.loaded << c.withNumber;
    }
    // The manager is local to this test while the store is a fixture member, so the store has to
    // go first or it would be left with a pointer to a destroyed manager.
    mStore.reset();
}
