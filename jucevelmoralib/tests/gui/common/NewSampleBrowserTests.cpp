// The new sample browser over a sample tree in a temporary folder: its parameters and build errors, the bank and
// sample derived from a path, the sorted bank and sample columns, cue and selection by mouse and keys, stepping
// across banks, rows that went away under stale indices, the load-error popup, loading by bank and name, and
// the linked folders of the folder view with their file.
#include "NewSampleBrowserFixture.h"

#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "testkit/LogCapture.h"
#include "testkit/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using JuceVelmoraLib::NewSampleBankList;
using JuceVelmoraLib::NewSampleBrowser;
using JuceVelmoraLib::NewSampleBrowserMessage;
using testfixtures::BrowserGui;
namespace fs = std::filesystem;

namespace
{
// Reads in binary mode so the comparison is byte for byte, with no newline translation. A file
// that can't be opened gives an empty string rather than a failure, so compare the result with
// known content.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Matches whole lines only: "FileNameChanged a" is not found in "FileNameChanged ab".
bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Factory banks Bass (a, b) and Lead (c), user banks Default (empty) and Mine (m).
void WriteTree(BrowserGui& gui)
{
    gui.File("Factory/Bass/a.wav");
    gui.File("Factory/Bass/b.wav");
    gui.File("Factory/Lead/c.wav");
    gui.File("User/Mine/m.wav");
}

// Counts the journal lines that begin with "data " and the name; rfind with position 0 tests the
// prefix alone. The value after the name is ignored, and a longer name with the same beginning
// would be counted too. The journal grows through a test, so callers compare with 0 or with a
// count taken earlier.
int DataWrites(BrowserGui& gui, const std::string& name)
{
    return static_cast<int>(std::count_if(gui.mParameters.mJournal.begin(), gui.mParameters.mJournal.end(),
                                          [&](const std::string& line) { return line.rfind("data " + name, 0) == 0; }));
}
} // namespace

// The slots are declared with path 2 ahead of path 1, so an order taken from the description would
// give the ids the wrong way round. The titles' numbers and the expected ids agree on path 1
// first.
TEST(NewSampleBrowser, OrdersSlotsByIdAndFollowsTheCurrentSampleParameter)
{
    BrowserGui gui;
    ASSERT_TRUE(gui.Build(BrowserGui::Element(
        {},
        R"(<multiple_params param="Path 2" title="sample-path-2"/><multiple_params param="Path 1" title="sample-path-1"/>)"
        R"(<multiple_params param="Current" title="current-sample"/>)")))
        << gui.Error();
    EXPECT_EQ(gui.Browser().GetSamplePathParamIds(),
              (std::vector<std::int32_t> {BrowserGui::kPath1, BrowserGui::kPath2}));
    EXPECT_EQ(gui.Browser().GetActiveSamplePathParamId(), BrowserGui::kPath1);
    // With two slots, the value 0.75 resolves to the second one. The parameter is changed directly
    // and the browser is asked again, so the active slot has to be worked out from the current
    // value and not kept from the build.
    gui.Parameter(BrowserGui::kCurrent).value = 0.75f;
    EXPECT_EQ(gui.Browser().GetActiveSamplePathParamId(), BrowserGui::kPath2);

    // The other slot's path changes nothing; the active one is followed.
    const std::string kick = gui.Root() + "/User/Mine/kick.wav";
    gui.SetPath(BrowserGui::kPath1, kick);
    // Slot 2 is active here, so a write to slot 1 must not show up as the current sample, though
    // the same path does once it is written to slot 2.
    EXPECT_NE(gui.Browser().GetCurrentSamplePath(), kick);
    gui.SetPath(BrowserGui::kPath2, kick);
    EXPECT_EQ(gui.Browser().GetCurrentSamplePath(), kick);
}

// Each description has one defect, and the build must fail with the message for that defect. A
// browser is built anew for each case, so no state carries over from one refusal to the next.
TEST(NewSampleBrowser, RefusesDescriptionsItCannotDrive)
{
    struct Case
    {
        std::string element;
        std::string error;
        bool currentGivesBytes = false;
    };
    // Two path slots against a current-sample parameter with three discrete values: the counts
    // differ, so a value could point at a slot that does not exist.
    const std::string three = R"(<multiple_params param="Path 1" title="sample-path-1"/>)"
                              R"(<multiple_params param="Path 2" title="sample-path-2"/>)"
                              R"(<multiple_params param="Three" title="current-sample"/>)";
    std::string missingClose = BrowserGui::Element();
    // Swaps in a name of the same length, 7 characters. If the description no longer held
    // "B_Close", find would return npos and replace would throw, so the case can't silently pass
    // with the button still there.
    missingClose.replace(missingClose.find("B_Close"), 7, "B_Other");
    const std::vector<Case> cases {
        {BrowserGui::Element({}, three),
         "SampleBrowser : Invalid correspondance between current slot discrete values and nb of samples."},
        {BrowserGui::Element({}, R"(<multiple_params param="Current" title="sample-path-1"/>)"),
         "SampleBrowser : Sample path param must be a data."},
        // A float parameter is no path even when its controller answers bytes for it.
        {BrowserGui::Element({}, R"(<multiple_params param="Current" title="sample-path-1"/>)"),
         "SampleBrowser : Sample path param must be a data.", true},
        {BrowserGui::Element({}, R"(<multiple_params param="Cue" title="cue-sample-path"/>)"),
         "SampleBrowser : no sample path param defined."},
        {missingClose, "SampleBrowser : couldn't find close button."},
    };
    for (const Case& c : cases)
    {
        BrowserGui gui;
        // Added for all cases, though only the first description refers to it. Its three items are
        // what give the parameter three discrete values.
        gui.AddParameter("Three", 40).items = {"1", "2", "3"};
        // Has to be set before Build, because the type of the path parameter is checked while the
        // browser is being built.
        gui.Parameter(BrowserGui::kCurrent).floatBytes = c.currentGivesBytes;
        EXPECT_FALSE(gui.Build(c.element));
        // A substring search, so the reported error may carry more text around the message; the
        // full error is printed on a mismatch.
        EXPECT_NE(gui.Error().find(c.error), std::string::npos) << gui.Error();
    }
    // The description is the default one here and only the root folder is empty, which is enough
    // to refuse the build.
    BrowserGui rootless;
    rootless.mSamples.mRoot.clear();
    EXPECT_FALSE(rootless.Build());
    EXPECT_NE(rootless.Error().find("SampleBrowser : sample root folder not defined."), std::string::npos);
}

// A path inside the root names its bank only if it has the form half, optional subfolder, bank,
// file. Otherwise the default bank, Bass in the factory half, is used. Outside the root the two
// folders directly above the file are taken as they are.
TEST(NewSampleBrowser, DerivesTheCommittedBankFromThePath)
{
    struct Case
    {
        std::string subfolder;
        std::string path; // "ROOT" stands for the sample root
        std::string folder;
        std::string bank;
        std::string fileName;
    };
    // Traced for "Samples": User/Samples/MyBank/kick.wav gives folder User/Samples and bank
    // MyBank. ROOT/a.wav has no bank level and falls back to Factory/Samples and Bass. Bogus is
    // neither Factory nor User, so inside the root it falls back as well, but outside the root it
    // is accepted as the folder. The file name is reported from the path in each case, even when
    // the bank is a fallback.
    const std::vector<Case> cases {
        {"", "", "Factory", "Bass", "FileNameChanged Init"},
        {"Samples", "ROOT/User/Samples/MyBank/kick.wav", "User/Samples", "MyBank", "FileNameChanged kick"},
        {"Samples", "ROOT/Factory/Samples/Bass/a.wav", "Factory/Samples", "Bass", "FileNameChanged a"},
        {"Samples", "ROOT/a.wav", "Factory/Samples", "Bass", "FileNameChanged a"},
        {"", "ROOT/Bogus/Kit/a.wav", "Factory", "Bass", "FileNameChanged a"},
        // Outside the root, also where the root is a prefix of a longer folder name.
        {"", "ROOT2/Bogus/Kit/a.wav", "Bogus", "Kit", "FileNameChanged a"},
        {"", "/elsewhere/Drums/Kit/x.wav", "Drums", "Kit", "FileNameChanged x"},
    };
    for (const Case& c : cases)
    {
        BrowserGui gui;
        ASSERT_TRUE(gui.Build(BrowserGui::Element(c.subfolder.empty() ? "" : "bank-subfolder=\"" + c.subfolder + "\"")))
            << gui.Error();
        // Drops whatever the build emitted, so the checks below see only the messages caused by
        // SetPath.
        gui.mEmitted.clear();
        std::string path = c.path;
        // Only the first four characters are replaced, so "ROOT2/Bogus" becomes the root's own
        // name with a 2 appended: a sibling folder that shares the root's text as a prefix but
        // does not lie in it.
        if (path.rfind("ROOT", 0) == 0)
            path.replace(0, 4, gui.Root());
        gui.SetPath(BrowserGui::kPath1, path);
        EXPECT_EQ(gui.Browser().GetCommittedBankFolder(), c.folder) << c.path;
        EXPECT_EQ(gui.Browser().GetCommittedBankName(), c.bank) << c.path;
        EXPECT_TRUE(Contains(gui.mEmitted, c.fileName)) << c.path;
        // An empty path must not be announced as a path change, while its file name is still
        // reported as Init.
        EXPECT_EQ(Contains(gui.mEmitted, "SamplePathChanged " + path), !path.empty()) << c.path;
        EXPECT_EQ(gui.Browser().GetCurrentSamplePath(), path.empty() ? "Init" : path);
    }
}

// A plain prefix test is not enough: the character after the folder name must end that name. So
// /Root/User lies in /Root, but /Root2/User does not, and the folder counts as lying in itself. A
// path shorter than the folder, or an empty one, is outside. The sample files named here are never
// created, so the answer can't depend on their existence.
TEST(NewSampleBrowser, TellsWhetherAPathLiesInTheRoot)
{
    testkit::TempDir dir;
    const std::string root = dir.Path().string();
    fs::create_directories(dir.Path() / "User");
    struct Case
    {
        std::string path;
        std::string folder;
        bool inside;
    };
    const std::vector<Case> cases {
        {root + "/User/B/a.wav", root, true},
        {root, root, true},
        {root + "2/User/B/a.wav", root, false},
        {"/Root2/User/B/a.wav", "/Root", false},
        {"/Root/User/B/a.wav", "/Root", true},
        {"/Ro", "/Root", false},
        {"", root, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NewSampleBrowser::PathLiesIn(c.path, c.folder), c.inside) << c.path << " in " << c.folder;
}

// Factory banks come before user banks, and each half is sorted by itself. Byte order puts
// capitals before small letters, so B.wav (0x42) stands before a.wav (0x61).
TEST(NewSampleBrowser, ListsBanksAndSamplesSortedByBytes)
{
    BrowserGui gui;
    WriteTree(gui);
    // Lies beside b.wav, so this test needs a file system that tells upper and lower case apart;
    // elsewhere both names would be one file and a row would be lacking.
    gui.File("Factory/Bass/B.wav");
    // This file and the next three must not appear: a foreign extension, a temporary file whose
    // name merely contains .wav, and two banks named in ignore-banks, one in each half.
    gui.File("Factory/Bass/notes.txt");
    gui.File("Factory/Bass/.c.wav.tmp");
    gui.File("Factory/.svn/x.wav");
    gui.File("User/Temp/t.wav");
    // The rows' glyphs come from the product's brand font.
    fs::create_directories(gui.mGui.mFolder.Path() / "fonts");
    fs::copy_file(fs::path(ZORVEK_RESOURCES_DIR) / "fonts/Velmora.ttf", gui.mGui.mFolder.Path() / "fonts/Velmora.ttf");
    std::string element = BrowserGui::Element();
    // The 25 characters replaced are the whole title attribute, quotes included, which is written
    // back with ignore-banks after it. The attribute sits on the factory list's element, yet the
    // expected rows show that it hides User/Temp too.
    element.replace(element.find(R"(title="B_FactoryBankList")"), 25,
                    R"(title="B_FactoryBankList" ignore-banks=".svn,Temp")");
    ASSERT_TRUE(gui.Build(element)) << gui.Error();
    gui.Browser().Show();
    EXPECT_EQ(BrowserGui::Rows(gui.Banks()), (std::vector<std::string> {"Bass", "Lead", "Default", "Mine"}));
    EXPECT_EQ(gui.Banks().mSelectedText, "Bass");
    // The default bank shows the default row first.
    EXPECT_EQ(BrowserGui::Rows(gui.Samples()), (std::vector<std::string> {"Init", "B.wav", "a.wav", "b.wav"}));
    // No path has been set, so the default row is the selected one.
    EXPECT_TRUE(gui.Samples().GetItem(0)->mIsDefault);
    EXPECT_EQ(gui.Samples().mSelectedIndex, 0);
    // Factory rows have no remove button, user rows do.
    EXPECT_EQ(gui.Banks().GetItem(0)->GetRemoveButton(), nullptr);
    // Row 3 is Mine, after Bass, Lead and Default. The assertion stops the test before the button
    // is dereferenced further down.
    ASSERT_NE(gui.Banks().GetItem(3)->GetRemoveButton(), nullptr);
    // The glyphs of the remove button and the icons are drawn in the brand font.
    const juce::String brand = JuceVelmoraLib::AFont::GetInstance()->GetBrandFont().getTypefaceName();
    // If the brand font had not loaded and the default typeface stood in for it, the two
    // comparisons below could pass without proving anything, so the names must differ first.
    ASSERT_NE(brand, juce::Font().getTypefaceName());
    EXPECT_EQ(gui.Banks().GetItem(3)->GetRemoveButton()->TextElement().GetFont().getTypefaceName(), brand);
    ASSERT_NE(gui.Banks().GetItem(0)->GetLogo(), nullptr);
    EXPECT_EQ(gui.Banks().GetItem(0)->GetLogo()->TextElement().GetFont().getTypefaceName(), brand);
}

// No sample files are written before the build, so the Default folder and its row can only come
// from the build itself.
TEST(NewSampleBrowser, BankListCreatesTheUserBankAndLaysRowsOut)
{
    BrowserGui gui;
    ASSERT_TRUE(gui.Build()) << gui.Error();
    EXPECT_TRUE(fs::is_directory(gui.mTree.Path() / "User" / "Default"));
    EXPECT_EQ(BrowserGui::Rows(gui.Banks()), (std::vector<std::string> {"Default"}));
    NewSampleBankList& banks = gui.Banks();
    ASSERT_EQ(banks.getWidth(), 200);
    const auto bounds = banks.GetItem(0)->getBounds();
    // The row is 184 wide in a list of 200, which leaves 16 pixels free at the right.
    EXPECT_EQ(bounds, juce::Rectangle<int>(0, 0, 184, 34));
    EXPECT_EQ(banks.getHeight(), 40 * 2);

    // A factory bank named like the default user bank: the name selects the later row, the user bank.
    gui.File("Factory/Default/f.wav");
    // The new file was added after the build had filled the list, so the list has to be refilled
    // before the second Default row can appear.
    banks.SetFolder(gui.mTree.Path().string(), true, false, false);
    ASSERT_EQ(BrowserGui::Rows(banks), (std::vector<std::string> {"Default", "Default"}));
    banks.SelectItemByName("Default");
    EXPECT_EQ(banks.mSelectedIndex, 1);
    ASSERT_NE(banks.mSelectedItem, nullptr);
    EXPECT_FALSE(banks.mSelectedItem->mIsFactory);
}

// The wildcard is split at the semicolon and its extensions are compared without regard to case:
// *.WAV lets Kick.wav in and *.Aif lets Snare.AIF in, while Notes.txt matches neither. The names
// shown keep the case they have on disk.
TEST(NewSampleBrowser, SampleListAcceptsTheWildcardsExtensionsInAnyCase)
{
    BrowserGui gui;
    gui.File("User/Default/Kick.wav");
    gui.File("User/Default/Snare.AIF");
    gui.File("User/Default/Notes.txt");
    ASSERT_TRUE(gui.Build(BrowserGui::Element({}, BrowserGui::Params(), "newsamplelist", R"(wildcard="*.WAV;*.Aif")")))
        << gui.Error();
    gui.Samples().SetFolder(gui.Root() + "/User/Default", true, false, false);
    EXPECT_EQ(BrowserGui::Rows(gui.Samples()), (std::vector<std::string> {"Kick.wav", "Snare.AIF"}));
    // The message uses the file name without folder or extension, and is built from the path's
    // text: no such file has been created.
    EXPECT_EQ(gui.Samples().GetDeleteMessage("C:/S/Kick.wav"),
              "Are you sure you want to delete sample Kick? This will affect all presets using this sample.\n"
              "If this sample was used in the current preset, it will be removed as well.");
}

// A cue writes only the cue parameter, while a selection writes the active slot. The rows of Bass
// are Init 0, a.wav 1 and b.wav 2.
TEST(NewSampleBrowser, CuesByClickAndArrowAndSelectsByDoubleClickAndReturn)
{
    BrowserGui gui;
    WriteTree(gui);
    ASSERT_TRUE(gui.Build()) << gui.Error();
    gui.Browser().Show();
    const std::string a = gui.Root() + "/Factory/Bass/a.wav";
    const std::string b = gui.Root() + "/Factory/Bass/b.wav";

    gui.Click(gui.Samples(), 1);
    EXPECT_EQ(gui.Path(BrowserGui::kCue), a);
    EXPECT_EQ(gui.Samples().mCuedIndex, 1);
    // Cueing must leave the sample slot untouched, not even writing the same value again.
    EXPECT_EQ(DataWrites(gui, "Path 1"), 0);

    EXPECT_TRUE(gui.Key(juce::KeyPress::downKey));
    EXPECT_EQ(gui.Path(BrowserGui::kCue), b);
    // Return takes the cued row, b.wav at index 2, and not the row that was selected before.
    EXPECT_TRUE(gui.Key(juce::KeyPress::returnKey));
    EXPECT_EQ(gui.Path(BrowserGui::kPath1), b);
    EXPECT_EQ(gui.Samples().mSelectedIndex, 2);
    EXPECT_TRUE(Contains(gui.mEmitted, "FileNameChanged b"));

    gui.DoubleClick(gui.Samples(), 1);
    EXPECT_EQ(gui.Path(BrowserGui::kPath1), a);
    EXPECT_TRUE(Contains(gui.mEmitted, "SampleDoubleClicked"));
    EXPECT_FALSE(gui.Browser().isVisible());

    // The default row stores the empty path.
    gui.DoubleClick(gui.Samples(), 0);
    EXPECT_EQ(gui.Path(BrowserGui::kPath1), "");
    EXPECT_EQ(gui.Browser().GetCurrentSamplePath(), "Init");
}

// The order walked is Init, a, b in Bass, c in Lead, nothing in Default, m in Mine, then round to
// Init again. Both directions must pass over the empty bank.
TEST(NewSampleBrowser, StepsAcrossBanksAndWraps)
{
    BrowserGui gui;
    WriteTree(gui);
    ASSERT_TRUE(gui.Build()) << gui.Error();
    const std::string root = gui.Root();
    gui.SetPath(BrowserGui::kPath1, root + "/Factory/Bass/b.wav");
    gui.Browser().Show();

    gui.Call<void()>("LoadNext");
    EXPECT_EQ(gui.Path(BrowserGui::kPath1), root + "/Factory/Lead/c.wav");
    // The empty Default bank is stepped over.
    gui.Call<void()>("LoadNext");
    EXPECT_EQ(gui.Path(BrowserGui::kPath1), root + "/User/Mine/m.wav");
    // From the last bank to the first, whose first row is the default row.
    gui.Call<void()>("LoadNext");
    EXPECT_EQ(gui.Path(BrowserGui::kPath1), "");
    EXPECT_EQ(gui.Browser().GetDisplayedBankName(), "Bass");
    // Before the first sample of the first bank: the last sample of the last bank.
    gui.Call<void()>("LoadPrevious");
    EXPECT_EQ(gui.Path(BrowserGui::kPath1), root + "/User/Mine/m.wav");
    gui.Call<void()>("LoadPrevious");
    EXPECT_EQ(gui.Path(BrowserGui::kPath1), root + "/Factory/Lead/c.wav");

    // The arrows move the cue the same way.
    gui.SetPath(BrowserGui::kPath1, root + "/Factory/Bass/b.wav");
    gui.Browser().Show();
    // A click on the selected row does nothing; a cue moves from another row.
    gui.Click(gui.Samples(), 2);
    EXPECT_EQ(gui.Path(BrowserGui::kCue), "");
    gui.Click(gui.Samples(), 1);
    gui.Key(juce::KeyPress::downKey);
    ASSERT_EQ(gui.Path(BrowserGui::kCue), root + "/Factory/Bass/b.wav");
    // The cue is on the last row of Bass, so one more step down enters the next bank; the key up
    // then has to come back to the last row of Bass, not its first.
    gui.Key(juce::KeyPress::downKey);
    EXPECT_EQ(gui.Path(BrowserGui::kCue), root + "/Factory/Lead/c.wav");
    gui.Key(juce::KeyPress::upKey);
    EXPECT_EQ(gui.Path(BrowserGui::kCue), root + "/Factory/Bass/b.wav");
    // However far the cue has moved, even across banks, the slot still holds the path it had
    // before.
    EXPECT_EQ(gui.Path(BrowserGui::kPath1), root + "/Factory/Bass/b.wav");
}

// After a refill the list may be shorter than the indices remembered from before. Here index 4 is
// still remembered while no rows are left, so every use of it needs a range check.
TEST(NewSampleBrowser, StaleRowIndicesAfterARefillSelectNothing)
{
    BrowserGui gui;
    for (int i = 1; i <= 5; ++i)
        gui.File("User/Five/" + std::to_string(i) + ".wav");
    ASSERT_TRUE(gui.Build()) << gui.Error();
    gui.Browser().Show();
    ASSERT_EQ(BrowserGui::Rows(gui.Banks()), (std::vector<std::string> {"Default", "Five"}));
    gui.Click(gui.Banks(), 1);
    // Five is not the default bank and gets no Init row, so index 4 is the fifth file, 5.wav.
    ASSERT_EQ(gui.Samples().GetItemCount(), 5);
    gui.Click(gui.Samples(), 4);
    ASSERT_EQ(gui.Samples().mCuedIndex, 4);

    fs::remove_all(gui.mTree.Path() / "User" / "Five");
    // The bank folder is made again, but empty, so that the bank stays in place and only its
    // samples are gone.
    fs::create_directories(gui.mTree.Path() / "User" / "Five");
    // Handed over directly instead of being posted, so the refill is done when the next line runs.
    gui.Browser().handleMessage(NewSampleBrowserMessage(NewSampleBrowserMessage::kSampleDeleted));
    ASSERT_EQ(gui.Samples().GetItemCount(), 0);
    const int pathWrites = DataWrites(gui, "Path 1");
    // The keys still count as handled although there is no row to move to or select.
    EXPECT_TRUE(gui.Key(juce::KeyPress::downKey));
    EXPECT_TRUE(gui.Key(juce::KeyPress::returnKey));
    // Calls the list's own key handler as well, so that it is checked apart from the way gui.Key
    // takes.
    EXPECT_TRUE(gui.Samples().keyPressed(juce::KeyPress(juce::KeyPress::downKey)));
    // Both banks are empty now, so stepping finds no sample anywhere and has to stop after going
    // round instead of searching on without end.
    gui.Call<void()>("LoadNext");
    gui.Call<void()>("LoadPrevious");
    EXPECT_EQ(DataWrites(gui, "Path 1"), pathWrites);
    EXPECT_EQ(gui.Path(BrowserGui::kPath1), "");
}

// The limit is 256 characters. The first path has 1 + 256 = 257 and is refused with a popup and
// one log line, without any write; the same path less its slash has exactly 256 and is stored.
TEST(NewSampleBrowser, RefusesPathsLongerThanTheParameterTakes)
{
    BrowserGui gui;
    ASSERT_TRUE(gui.Build()) << gui.Error();
    testkit::LogCapture log("sample debug\n");
    const std::string path = "/" + std::string(256, 'x');
    gui.Browser().OnSampleSelected(path, false, 0);
    EXPECT_EQ(DataWrites(gui, "Path 1"), 0);
    EXPECT_EQ(gui.PopupMessage(), "Failed to load sample: Sample path is too long.");
    EXPECT_EQ(log.Starting("The selected sample path is too long to be loaded. (" + path + ").").size(), 1u);
    gui.Browser().OnSampleSelected(path.substr(1), false, 0);
    EXPECT_EQ(gui.Path(BrowserGui::kPath1), path.substr(1));
}

// The text must be exactly a bank and a name, and is looked up in the factory half even though a
// user bank is current. Init as the name stands for the default row and so stores the empty path.
TEST(NewSampleBrowser, LoadsByBankAndNameOnlyInsideTheFactoryHalf)
{
    BrowserGui gui;
    WriteTree(gui);
    ASSERT_TRUE(gui.Build()) << gui.Error();
    gui.SetPath(BrowserGui::kPath1, gui.Root() + "/User/Mine/m.wav");
    gui.Call<void(const std::string&)>("LoadInSampleRoot", std::string("Bass/Init"));
    EXPECT_EQ(gui.Path(BrowserGui::kPath1), "");
    EXPECT_EQ(gui.Browser().GetDisplayedBankName(), "Bass");
    EXPECT_EQ(gui.Browser().GetDisplayedBankFolder(), "Factory");
    gui.Call<void(const std::string&)>("LoadInSampleRoot", std::string("Lead/c.wav"));
    EXPECT_EQ(gui.Path(BrowserGui::kPath1), gui.Root() + "/Factory/Lead/c.wav");

    const int writes = DataWrites(gui, "Path 1");
    // Refused in turn: a parent folder as the bank, a parent folder as the name, three parts, and
    // a bank without a name. None may write the slot or move the displayed bank away from Lead.
    for (const std::string text : {"../x", "Bass/..", "a/b/c", "Bass"})
        gui.Call<void(const std::string&)>("LoadInSampleRoot", text);
    EXPECT_EQ(DataWrites(gui, "Path 1"), writes);
    EXPECT_EQ(gui.Browser().GetDisplayedBankName(), "Lead");
}

TEST(NewSampleBrowser, ShowsTheLoadErrorAndReportsItsButtons)
{
    BrowserGui gui;
    ASSERT_TRUE(gui.Build()) << gui.Error();
    gui.Call<void()>("LoadingFailed");
    EXPECT_EQ(gui.PopupMessage(), "Failed to load sample.");
    gui.Browser().onSmartComponentClicked(gui.Find("B_ImportFolder"), NewSampleBrowser::MakeSyntheticMouseEvent());
    gui.Browser().onSmartComponentClicked(gui.Find("B_ImportSample"), NewSampleBrowser::MakeSyntheticMouseEvent());
    // Compares the whole list, so the order counts and neither the build nor the error popup may
    // have emitted anything.
    EXPECT_EQ(gui.mEmitted, (std::vector<std::string> {"OpenFolderNavigator", "OpenFileNavigator"}));
    // The browser must be visible first, or the check after the close button could pass without
    // the button doing anything.
    gui.Browser().setVisible(true);
    gui.Browser().onSmartComponentClicked(gui.Find("B_Close"), NewSampleBrowser::MakeSyntheticMouseEvent());
    EXPECT_FALSE(gui.Browser().isVisible());
}

// Value 0 switches from the factory banks to the folder view, where the user bank list becomes the
// active one and shows linked folders. A link is only an entry in the file; the folder itself may
// lie anywhere, here in a second temporary folder.
TEST(NewSampleBrowser, LinksFoldersInTheFolderViewThroughTheFile)
{
    BrowserGui gui;
    testkit::TempDir outside;
    outside.Write("Loops/a.wav", "");
    const std::string loops = (outside.Path() / "Loops").string();
    ASSERT_TRUE(gui.Build()) << gui.Error();
    gui.Call<void(std::int32_t)>("ViewFactoryBankList", 0);
    ASSERT_TRUE(gui.Browser().GetFolderView());
    EXPECT_EQ(gui.Browser().GetActiveBankList(), gui.Browser().GetUserBankList());

    gui.Browser().ImportFolder(loops, true);
    // Importing the same folder again must not add a second entry or a second row.
    gui.Browser().ImportFolder(loops, true);
    const fs::path file = gui.mTree.Path() / NewSampleBankList::kLinkedFolderFile;
    EXPECT_EQ(NewSampleBankList::ReadLinkedFolders(file.string()), (std::vector<std::string> {loops}));
    EXPECT_EQ(ReadBytes(file).rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    EXPECT_EQ(gui.Browser().GetUserBankList()->GetItemCount(), 1);
    EXPECT_EQ(BrowserGui::Rows(gui.Samples()), (std::vector<std::string> {"a.wav"}));

    gui.Browser().DeleteBank(loops);
    EXPECT_TRUE(NewSampleBankList::ReadLinkedFolders(file.string()).empty());
    EXPECT_TRUE(Contains(gui.mEmitted, "RemovedFolder " + loops));
    // Deleting a linked bank removes its entry and row only; the folder and its samples stay on
    // disk.
    EXPECT_TRUE(fs::exists(outside.Path() / "Loops" / "a.wav"));
    EXPECT_EQ(gui.Browser().GetUserBankList()->GetItemCount(), 0);
}

// A file that can't be parsed is neither replaced nor treated as an empty list, and a failed write
// must leave the earlier content whole. Otherwise one error would lose all of the user's links.
TEST(NewSampleBrowser, LeavesABadOrHalfWrittenLinkFileAsItWas)
{
    BrowserGui gui;
    ASSERT_TRUE(gui.Build()) << gui.Error();
    gui.Call<void(std::int32_t)>("ViewFactoryBankList", 0);
    const fs::path file = gui.mTree.Path() / NewSampleBankList::kLinkedFolderFile;

    {
        testkit::LogCapture log("internal debug\nsample debug\n");
        // The tag is cut off before it is closed, so the text is not well-formed XML although the
        // path in it can be made out.
        const std::string malformed = "<rootnode><folderpath path=\"/a\"";
        gui.mTree.Write(NewSampleBankList::kLinkedFolderFile, malformed);
        gui.Browser().AddFolderToFolderList("/b");
        gui.Browser().RemoveFolderFromFolderList("/a");
        EXPECT_EQ(ReadBytes(file), malformed);
        // One line from the add and one from the remove; the remove also emits nothing, since no
        // link was taken out.
        EXPECT_EQ(log.Starting("Cannot read " + file.string()).size(), 2u);
        EXPECT_TRUE(gui.mEmitted.empty());
    }

    // The malformed file has to go first, because adding to it would be refused again. With no
    // file there, the add starts a new one.
    fs::remove(file);
    gui.Browser().AddFolderToFolderList("/a");
    const std::string before = ReadBytes(file);
    {
        testkit::LogCapture log("internal debug\n");
        // Allows 8 bytes more than the present file, while the new entry's path alone has 201
        // characters, so the write has to fail partway. The limit ends with this block, which lets
        // the removal further down write again.
        testkit::ScopedFileSizeLimit limit(before.size() + 8);
        gui.Browser().AddFolderToFolderList("/" + std::string(200, 'b'));
        EXPECT_EQ(log.Starting("Cannot write " + file.string() + " file.").size(), 1u);
    }
    EXPECT_EQ(ReadBytes(file), before);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(gui.mTree.Path()))
        names.push_back(entry.path().filename().string());
    // The failed write must not leave a temporary file behind in the sample root.
    EXPECT_FALSE(std::any_of(names.begin(), names.end(),
                             [](const std::string& n) { return n.find(".tmp") != std::string::npos; }));

    gui.Browser().RemoveFolderFromFolderList("/a");
    EXPECT_TRUE(NewSampleBankList::ReadLinkedFolders(file.string()).empty());
}

// Folders come before files at each level, and a click on a folder row opens or closes it in
// place. Which folders are open must survive SetFolder on the same root.
TEST(NewSampleBrowser, ExplorerReopensItsPathAndIndentsDeeperRows)
{
    BrowserGui gui;
    testkit::TempDir linked;
    linked.Write("A/B/x.wav", "");
    linked.Write("A/y.wav", "");
    linked.Write("z.wav", "");
    const std::string root = linked.Path().string();
    ASSERT_TRUE(gui.Build(BrowserGui::Element({}, BrowserGui::Params(), "samplefolderexplorer", R"(use-cue-item="1")")))
        << gui.Error();
    gui.Call<void(std::int32_t)>("ViewFactoryBankList", 0);
    gui.Browser().ImportFolder(root, true);
    auto& explorer = gui.Samples();
    ASSERT_EQ(BrowserGui::Rows(explorer), (std::vector<std::string> {"A", "z.wav"}));
    gui.Click(explorer, 0);
    ASSERT_EQ(BrowserGui::Rows(explorer), (std::vector<std::string> {"A", "B", "y.wav", "z.wav"}));
    gui.Click(explorer, 1);
    ASSERT_EQ(BrowserGui::Rows(explorer), (std::vector<std::string> {"A", "B", "x.wav", "y.wav", "z.wav"}));
    // Depth counts from 0 at the top: A is 0, B is 1 and x.wav is 2, which places its row at x =
    // 40.
    EXPECT_EQ(explorer.GetItem(2)->mDepth, 2);
    EXPECT_EQ(explorer.GetItem(2)->getX(), 40);

    explorer.SetFolder(root, true, false, false);
    EXPECT_EQ(BrowserGui::Rows(explorer), (std::vector<std::string> {"A", "B", "x.wav", "y.wav", "z.wav"}));
    // Closes B again. The refill after it must keep B closed and A open, so closed folders are
    // remembered as well as open ones.
    gui.Click(explorer, 1);
    explorer.SetFolder(root, true, false, false);
    EXPECT_EQ(BrowserGui::Rows(explorer), (std::vector<std::string> {"A", "B", "y.wav", "z.wav"}));
    // Explorer rows have no remove button; a file row cues with its depth.
    EXPECT_EQ(explorer.GetItem(2)->GetRemoveButton(), nullptr);
    // With B closed, row 2 is y.wav, which lies directly in A and so has depth 1.
    gui.Click(explorer, 2);
    EXPECT_EQ(gui.Path(BrowserGui::kCue), root + "/A/y.wav");
    EXPECT_EQ(gui.Browser().GetFolderDepth(), 1);
}
