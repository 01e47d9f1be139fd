// What the new sample browser changes on disk: deletions confined to the user half of the sample tree (samples,
// links, banks, through the confirmation popup), and imports of files, folders and path lists into user banks,
// with clashing names numbered and failed copies leaving nothing listed.
#include "NewSampleBrowserFixture.h"

#include "testkit/LogCapture.h"
#include "testkit/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using JuceVelmoraLib::NewSampleBrowserMessage;
using testfixtures::BrowserGui;
namespace fs = std::filesystem;

namespace
{
// Points the ProgramData stand-in, where the developer markers live, at an empty folder.
class ScopedProgramData
{
public:
    // The old value is copied into a string first, because setenv may invalidate the pointer that
    // getenv returned. mHad keeps an unset variable apart from one set to an empty string. The
    // environment belongs to the whole process, so the change is seen by everything that runs
    // while this object lives.
    ScopedProgramData()
    {
        if (const char* previous = std::getenv("ZORVEK_PROGRAMDATA"))
            mPrevious = previous;
        mHad = std::getenv("ZORVEK_PROGRAMDATA") != nullptr;
        ::setenv("ZORVEK_PROGRAMDATA", mDir.Path().c_str(), 1);
    }
    // Restores the earlier value, or removes the variable if there was none. mDir is destroyed
    // after this body, so the variable does not point at a deleted folder.
    ~ScopedProgramData()
    {
        if (mHad)
            ::setenv("ZORVEK_PROGRAMDATA", mPrevious.c_str(), 1);
        else
            ::unsetenv("ZORVEK_PROGRAMDATA");
    }
    testkit::TempDir mDir;

private:
    std::string mPrevious;
    bool mHad = false;
};

// Compares whole lines, not parts of them: "RemovedFolder" without its path would not match.
bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Writes two factory banks and one user bank with one sample each. The tests also see a user bank
// called Default, which is not written here.
void WriteTree(BrowserGui& gui)
{
    gui.File("Factory/Bass/a.wav");
    gui.File("Factory/Lead/c.wav");
    gui.File("User/Mine/m.wav");
}
} // namespace

TEST(NewSampleBrowserFiles, DeletesOnlyUserSamplesAndBanks)
{
    // Declared before the GUI, so the variable is already set when the browser is built and is
    // restored after the browser is gone.
    const ScopedProgramData programData;
    BrowserGui gui;
    WriteTree(gui);
    const std::string root = gui.Root();
    // Lies in the root of the tree, outside both halves. It is what root + "/User/../x" resolves
    // to, so that path names an existing file and the refusal cannot come from a missing one.
    gui.File("x");
    testkit::TempDir outside;
    const fs::path target = outside.Write("target.wav", "keep");
    fs::create_symlink(target, gui.mTree.Path() / "User" / "Mine" / "link.wav");
    ASSERT_TRUE(gui.Build()) << gui.Error();

    {
        testkit::LogCapture log("sample debug\n");
        // The three paths are a file outside the tree, one in the factory half, and one that
        // starts with the user folder but leaves it through "..". The last shows that comparing
        // the beginning of the text would not be enough.
        for (const std::string& path : {std::string("/etc/passwd"), root + "/Factory/Bass/a.wav", root + "/User/../x"})
        {
            gui.Browser().DeleteSample(path);
            EXPECT_TRUE(fs::exists(path)) << path;
            EXPECT_EQ(log.Starting("Refused to delete " + path).size(), 1u) << path;
        }
        // As folder names under User these would mean the user folder itself, its parent and a
        // nested path. The three refusals add to the three above, which makes the total of six.
        for (const std::string name : {"", "..", "a/b"})
            gui.Browser().DeleteBank(name);
        EXPECT_EQ(log.Starting("Refused to delete ").size(), 6u);
    }
    EXPECT_TRUE(gui.mEmitted.empty());
    EXPECT_TRUE(fs::exists(gui.mTree.Path() / "User" / "Mine" / "m.wav"));

    gui.Browser().DeleteSample(root + "/User/Mine/link.wav");
    // symlink_status looks at the link itself. Plain exists would follow it to the target, which
    // is meant to survive the deletion.
    EXPECT_FALSE(fs::exists(fs::symlink_status(gui.mTree.Path() / "User" / "Mine" / "link.wav")));
    EXPECT_TRUE(fs::exists(target));
    gui.Browser().DeleteSample(root + "/User/Mine/m.wav");
    EXPECT_FALSE(fs::exists(gui.mTree.Path() / "User" / "Mine" / "m.wav"));
    EXPECT_TRUE(Contains(gui.mEmitted, "RemovedSample " + root + "/User/Mine/m.wav"));
}

TEST(NewSampleBrowserFiles, DeletingTheShownBankOfTheCurrentSampleFallsBackToTheDefaultBank)
{
    const ScopedProgramData programData;
    BrowserGui gui;
    WriteTree(gui);
    const std::string root = gui.Root();
    ASSERT_TRUE(gui.Build()) << gui.Error();
    // Show opens the bank that holds the current sample, so this path is what brings up Mine.
    gui.SetPath(BrowserGui::kPath1, root + "/User/Mine/m.wav");
    gui.Browser().Show();
    ASSERT_EQ(gui.Browser().GetDisplayedBankName(), "Mine");
    // Factory banks come before user banks. The remove click below counts on Mine being row 3.
    ASSERT_EQ(BrowserGui::Rows(gui.Banks()), (std::vector<std::string> {"Bass", "Lead", "Default", "Mine"}));

    // Through the row's remove button and the popup: Cancel keeps the bank, Ok deletes it.
    gui.Banks().OnRemoveClicked(*gui.Banks().GetItem(3));
    EXPECT_EQ(gui.PopupMessage(),
              "Are you sure you want to delete bank Mine? All presets using samples coming from this bank will be "
              "affected.\nIf any samples of this bank were used in the current preset, they will be removed from "
              "their slots.");
    // Button 1 is Cancel and button 0 is Ok. Cancel goes first, because the bank has to be still
    // there for Ok to delete.
    gui.Popup().mButtons[1].action();
    EXPECT_TRUE(fs::exists(gui.mTree.Path() / "User" / "Mine"));
    gui.Popup().mButtons[0].action();
    EXPECT_FALSE(fs::exists(gui.mTree.Path() / "User" / "Mine"));

    EXPECT_TRUE(Contains(gui.mEmitted, "RemovedFolder " + root + "/User/Mine"));
    EXPECT_TRUE(Contains(gui.mEmitted, "SwitchedToFactoryBankList 1"));
    // The browser leaves the user list for the first factory bank, Bass, and commits it. The 1 in
    // the emitted line stands for the factory list; an import into a user bank emits 0. The
    // current sample path is emptied because its file went away with the bank.
    EXPECT_EQ(gui.Browser().GetDisplayedBankName(), "Bass");
    EXPECT_EQ(gui.Browser().GetCommittedBankFolder(), "Factory");
    EXPECT_EQ(gui.Browser().GetCommittedBankName(), "Bass");
    EXPECT_EQ(gui.Browser().GetCurrentSamplePath(), "");
    // The message is handed over directly instead of waiting for a message loop. The bank rows are
    // compared only after it has been handled.
    gui.Browser().handleMessage(NewSampleBrowserMessage(NewSampleBrowserMessage::kBankDeleted));
    EXPECT_EQ(BrowserGui::Rows(gui.Banks()), (std::vector<std::string> {"Bass", "Lead", "Default"}));
    EXPECT_EQ(gui.Banks().mSelectedText, "Bass");
}

TEST(NewSampleBrowserFiles, ImportsSamplesIntoTheShownUserBankWithNumberedNames)
{
    const ScopedProgramData programData;
    BrowserGui gui;
    WriteTree(gui);
    // With kick.wav and kick(1).wav taken, the first free number for another kick.wav is 2.
    gui.File("User/Mine/kick.wav");
    gui.File("User/Mine/kick(1).wav");
    testkit::TempDir sources;
    const std::string kick = sources.Write("kick.wav", "k").string();
    const std::string snare = sources.Write("snare.wav", "s").string();
    const std::string root = gui.Root();
    ASSERT_TRUE(gui.Build()) << gui.Error();
    gui.SetPath(BrowserGui::kPath1, root + "/User/Mine/m.wav");
    gui.Browser().Show();

    gui.Call<void(const std::string&)>("AddSample", kick);
    EXPECT_TRUE(fs::exists(gui.mTree.Path() / "User" / "Mine" / "kick(2).wav"));
    // Importing a single sample also selects it, so the path parameter moves to the numbered copy.
    // In the rows, "kick(1).wav" comes before "kick.wav" because "(" sorts before ".".
    EXPECT_EQ(gui.Path(BrowserGui::kPath1), root + "/User/Mine/kick(2).wav");
    EXPECT_EQ(BrowserGui::Rows(gui.Samples()),
              (std::vector<std::string> {"kick(1).wav", "kick(2).wav", "kick.wav", "m.wav"}));

    // Two files: both imported, neither selected.
    gui.Call<void(const std::string&)>("AddSamples", snare + ";" + kick);
    EXPECT_TRUE(fs::exists(gui.mTree.Path() / "User" / "Mine" / "snare.wav"));
    EXPECT_TRUE(fs::exists(gui.mTree.Path() / "User" / "Mine" / "kick(3).wav"));
    EXPECT_EQ(gui.Path(BrowserGui::kPath1), root + "/User/Mine/kick(2).wav");

    // While a factory bank is shown the default user bank takes the file.
    gui.Click(gui.Banks(), 0);
    ASSERT_EQ(gui.Browser().GetDisplayedBankFolder(), "Factory");
    // Cleared so that the switch to the user list found below can only come from this import.
    gui.mEmitted.clear();
    gui.Call<void(const std::string&)>("AddSample", kick);
    // The copy keeps its plain name, since names are numbered within the receiving bank and
    // Default has no kick.wav yet.
    EXPECT_TRUE(fs::exists(gui.mTree.Path() / "User" / "Default" / "kick.wav"));
    EXPECT_FALSE(fs::exists(gui.mTree.Path() / "Factory" / "Bass" / "kick.wav"));
    EXPECT_TRUE(Contains(gui.mEmitted, "SwitchedToFactoryBankList 0"));
    EXPECT_EQ(gui.Browser().GetDisplayedBankName(), "Default");
    EXPECT_EQ(gui.Path(BrowserGui::kPath1), root + "/User/Default/kick.wav");
}

// A file is copied only into a bank of the tree: the default user bank before any is shown, nothing in the
// folder view or under a bank name that would leave the tree.
TEST(NewSampleBrowserFiles, ImportsLandOnlyInBanksOfTheTree)
{
    const ScopedProgramData programData;
    BrowserGui gui;
    WriteTree(gui);
    testkit::TempDir sources;
    const std::string kick = sources.Write("kick.wav", "k").string();
    ASSERT_TRUE(gui.Build()) << gui.Error();
    // No bank is shown yet and the folder name is empty. A target path built from empty names
    // would be the root of the tree, which is why kick.wav is also checked for there.
    ASSERT_EQ(gui.Browser().GetDisplayedBankFolder(), "");
    gui.Call<void(const std::string&)>("AddSample", kick);
    EXPECT_TRUE(fs::exists(gui.mTree.Path() / "User" / "Default" / "kick.wav"));
    EXPECT_FALSE(fs::exists(gui.mTree.Path() / "kick.wav"));

    testkit::LogCapture log("sample debug\n");
    // From the user folder "../Out" would lead to a folder Out in the root of the tree, so that is
    // the place checked after the refusal.
    gui.Browser().SelectBank(false, "../Out");
    gui.Call<void(const std::string&)>("AddSample", kick);
    EXPECT_EQ(log.Starting("Cannot import " + kick + ": ").size(), 1u);
    EXPECT_FALSE(fs::exists(gui.mTree.Path() / "Out"));

    gui.Call<void(std::int32_t)>("ViewFactoryBankList", 0);
    ASSERT_TRUE(gui.Browser().GetFolderView());
    gui.Browser().SelectBank(false, sources.Path().string());
    gui.Call<void(const std::string&)>("AddSample", kick);
    EXPECT_EQ(log.Starting("Cannot import a sample file in the folder view: " + kick).size(), 1u);
    // Counts the files anywhere in the tree whose names begin with "kick". The one found is the
    // first import into Default, so neither refused import left a copy behind, even under a
    // numbered name.
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(gui.mTree.Path()))
        files += entry.is_regular_file() && entry.path().filename().string().rfind("kick", 0) == 0;
    EXPECT_EQ(files, 1u);
}

TEST(NewSampleBrowserFiles, ACopyFailingHalfWayLeavesNoListedFile)
{
    const ScopedProgramData programData;
    BrowserGui gui;
    WriteTree(gui);
    testkit::TempDir sources;
    const std::string big = sources.Write("big.wav", std::string(200000, 'x')).string();
    ASSERT_TRUE(gui.Build()) << gui.Error();
    gui.SetPath(BrowserGui::kPath1, gui.Root() + "/User/Mine/m.wav");
    gui.Browser().Show();
    testkit::LogCapture log("sample debug\n");
    {
        // The file has 200000 bytes, so a copy breaks off after 4096 of them, with part of it
        // already written. The limit ends with this block and does not affect the checks that
        // follow.
        const testkit::ScopedFileSizeLimit limit(4096);
        gui.Call<void(const std::string&)>("AddSample", big);
    }
    EXPECT_EQ(log.Starting("Cannot import " + big + ": ").size(), 1u);
    // Rebuilds the lists after the failure, so a partial file left in the bank would appear among
    // the rows. The selected path has to stay on m.wav too.
    gui.Browser().UpdateLists(false, true, true, false);
    EXPECT_EQ(BrowserGui::Rows(gui.Samples()), (std::vector<std::string> {"m.wav"}));
    EXPECT_FALSE(fs::exists(gui.mTree.Path() / "User" / "Mine" / "big.wav"));
    EXPECT_EQ(gui.Path(BrowserGui::kPath1), gui.Root() + "/User/Mine/m.wav");
}

TEST(NewSampleBrowserFiles, ImportsFoldersAsNewUserBanks)
{
    const ScopedProgramData programData;
    BrowserGui gui;
    WriteTree(gui);
    testkit::TempDir sources;
    // Of this folder only a.wav is imported: b.txt is no sample, and subfolders are not entered.
    sources.Write("Drums/a.wav", "a");
    sources.Write("Drums/b.txt", "b");
    sources.Write("Drums/sub/c.wav", "c");
    const std::string drums = (sources.Path() / "Drums").string();
    const std::string loose = sources.Write("x.wav", "x").string();
    const std::string notes = sources.Write("notes.txt", "n").string();
    ASSERT_TRUE(gui.Build()) << gui.Error();
    const fs::path user = gui.mTree.Path() / "User";

    gui.Call<void(const std::string&)>("AddFolder", drums);
    EXPECT_TRUE(fs::exists(user / "Drums" / "a.wav"));
    EXPECT_FALSE(fs::exists(user / "Drums" / "b.txt"));
    EXPECT_FALSE(fs::exists(user / "Drums" / "sub"));
    EXPECT_EQ(gui.Browser().GetDisplayedBankName(), "Drums");
    EXPECT_EQ(BrowserGui::Rows(gui.Samples()), (std::vector<std::string> {"a.wav"}));
    gui.Call<void(const std::string&)>("AddFolder", drums);
    EXPECT_TRUE(fs::exists(user / "Drums(1)" / "a.wav"));
    EXPECT_EQ(gui.Browser().GetDisplayedBankName(), "Drums(1)");

    {
        testkit::LogCapture log("sample debug\n");
        gui.Call<void(const std::string&)>("AddFolder", loose);
        EXPECT_EQ(log.Starting(loose + " is not a valid folder path.").size(), 1u);
        // The root is a valid folder but has no last name that a bank could take, so it is refused
        // with a different message from the one for a plain file.
        gui.Call<void(const std::string&)>("AddFolder", std::string("/"));
        EXPECT_EQ(log.Starting("Cannot import /: ").size(), 1u);
    }
    std::vector<std::string> banks;
    for (const auto& entry : fs::directory_iterator(user))
        banks.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before comparing. The
    // list shows that neither refused import created a bank.
    std::sort(banks.begin(), banks.end());
    EXPECT_EQ(banks, (std::vector<std::string> {"Default", "Drums", "Drums(1)", "Mine"}));

    // A folder, a sample file that is not the last piece and a file of another kind.
    const int writes = static_cast<int>(gui.mParameters.mJournal.size());
    // The folder creates the bank Drums(2), and the loose sample after it goes into that same
    // bank. The text file is skipped without stopping the import.
    gui.Call<void(const std::string&)>("AddMultipleSamples", drums + ";" + loose + ";" + notes);
    EXPECT_TRUE(fs::exists(user / "Drums(2)" / "a.wav"));
    EXPECT_TRUE(fs::exists(user / "Drums(2)" / "x.wav"));
    EXPECT_FALSE(fs::exists(user / "Drums(2)" / "notes.txt"));
    for (size_t i = static_cast<size_t>(writes); i < gui.mParameters.mJournal.size(); ++i)
        EXPECT_EQ(gui.mParameters.mJournal[i].rfind("data Path 1", 0), std::string::npos);
    EXPECT_EQ(BrowserGui::Rows(gui.Samples()), (std::vector<std::string> {"a.wav", "x.wav"}));
}
