// The classic sample browser over a real sample tree: bank and sample lists sorted by bytes, choosing by mouse
// and keys, previous and next across banks, the root test, stale row indices after a refill, imports with
// numbered names and failing copies, confirmed removals confined to the user half, and posted refills.
#include "jucevelmoralib/src/Samples/SampleBrowser.h"

#include "MessagePopupFixture.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalSlotEntry.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/tests/SamplesManagerFakes.h"
#include "testkit/LogCapture.h"
#include "testkit/ScopedEnv.h"
#include "testkit/ScopedFileSizeLimit.h"
#include "testkit/TempDir.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using JuceVelmoraLib::SampleBankList;
using JuceVelmoraLib::SampleBrowser;
using JuceVelmoraLib::SampleBrowserItem;
using JuceVelmoraLib::SampleBrowserMessage;
using JuceVelmoraLib::SampleList;
using JuceVelmoraLib::DeclarativeUI::GetSignalObject;
namespace fs = std::filesystem;
namespace gui = testkit::gui;

namespace
{
using Names = std::vector<std::string>;
// The rig registers its other parameters at neighbouring ids: 6 for slot, 8 and 9 for path2 and
// path3, 10 for level. Changing this number moves them all together.
constexpr std::int32_t kPath = 7;

using testfixtures::RootOnlySamples;

// The browser element; "params" replaces the single path parameter, "extra" goes inside the element.
std::string BrowserElement(const std::string& params = R"(param="path")", const std::string& extra = {})
{
    // The rig and the build tests depend on this exact text. Titles are looked up by name, and the
    // build tests cut or rename pieces by literal match, so a change in spacing or attribute order
    // here has to be repeated in those pieces.
    return R"(<samplebrowser title="SB" x="0" y="0" w="400" h="300" )" + params + R"( default-bank="Basses"
        default-sample="Init" default-user-bank="My Samples">)" +
           extra + R"(
  <zoomablecomponent title="SB_FZ" x="0" y="0" w="120" h="200" attached_comp="SB_FactoryBankList">
    <samplebanklist title="SB_FactoryBankList" x="0" y="0" w="100" h="100"/>
  </zoomablecomponent>
  <zoomablecomponent title="SB_UZ" x="120" y="0" w="120" h="200" attached_comp="SB_UserBankList">
    <samplebanklist title="SB_UserBankList" x="0" y="0" w="100" h="100"/>
  </zoomablecomponent>
  <zoomablecomponent title="SB_SZ" x="240" y="0" w="160" h="200" attached_comp="SB_SampleList">
    <samplelist title="SB_SampleList" x="0" y="0" w="150" h="100" wildcard="*.WAV;*.aif"/>
  </zoomablecomponent>
  <button title="SB_Close" x="0" y="250" w="40" h="20"/>
  <button title="SB_ImportFolder" x="50" y="250" w="40" h="20"/>
  <button title="SB_ImportSample" x="100" y="250" w="40" h="20"/>
</samplebrowser>)";
}

// A sample tree of three factory banks (one empty) and a user bank, and the browser built over it.
struct BrowserRig
{
    // Member order matters from here on. The environment, the root and the samples manager are
    // initialised from this folder, so it has to come first. As members are destroyed in reverse,
    // it also outlives everything that points into it.
    testkit::TempDir dir;
    testkit::ScopedEnv programData {"ZORVEK_PROGRAMDATA", dir.Path().string()};
    std::string root = (dir.Path() / "Velmora/Samples/Inst").string();
    RootOnlySamples samples {root};
    gui::NotifyingParameterControllerGenerator params;
    // Declared after samples and params because its context holds raw pointers to both, so the
    // widgets are destroyed before the objects they point to.
    gui::WidgetFromXml widgets {500, 400};
    // These four are looked up by title once the build has run. Tests that expect a failed build
    // check only built and the error text and do not dereference them.
    SampleBrowser* browser = nullptr;
    SampleBankList* factory = nullptr;
    SampleBankList* user = nullptr;
    SampleList* list = nullptr;
    // Scoped connections disconnect when destroyed. Being declared after widgets, they go first,
    // so handlers that capture a test's locals are detached before the browser is torn down.
    std::vector<boost::signals2::scoped_connection> connections;
    bool built = false;

    // levelGivesBytes: the float parameter "level" answers bytes, as the plug-in's controller does for a float.
    explicit BrowserRig(const std::string& path = {}, const std::string& element = BrowserElement(),
                        bool levelGivesBytes = false)
    {
        // The tree is written before the build. It holds a text file that the wildcard has to
        // reject and names in both cases for the byte order. The src folder lies in neither the
        // Factory nor the User half, so its files are import sources and not listed banks.
        for (const std::string file :
             {"Factory/Basses/b2.wav", "Factory/Basses/B1.WAV", "Factory/Basses/notes.txt", "Factory/Keys/k1.wav",
              "Factory/Keys/k2.aif", "User/Mine/m1.wav", "src/kick.wav", "src/Drums/d1.wav", "src/Drums/d2.wav"})
            dir.Write("Velmora/Samples/Inst/" + file, "RIFF " + file);
        // This bank has no file whose writing would create its folder, so it is made explicitly.
        // The stepping tests need it to show that a bank without samples is skipped.
        fs::create_directories(root + "/Factory/Empty");
        // The context is filled before Build because building already needs it: without a samples
        // manager the browser finds no root folder and the build fails.
        auto& context = widgets.mGui.mBuilder.GetContext();
        context.mSamplesManager = &samples;
        context.mParamControllerGenerator = &params;
        widgets.mIds["path"] = kPath;
        widgets.mIds["slot"] = kPath - 1;
        widgets.mIds["path2"] = kPath + 1;
        widgets.mIds["path3"] = kPath + 2;
        widgets.mIds["level"] = kPath + 3;
        // Two choices for the selector, to match elements that list two path parameters. An
        // element with three paths is refused for this reason.
        params.mParameters[kPath - 1].items = {"A", "B"};
        // The path parameters get a data size. The parameter level gets none, and the build tests
        // expect it to be refused as a sample path.
        params.mParameters[kPath + 1].dataSize = 1024;
        params.mParameters[kPath + 2].dataSize = 1024;
        params.mParameters[kPath + 3].floatBytes = levelGivesBytes;
        // The starting path is set before Build, so tests can check the loaded bank and sample
        // without choosing anything first.
        auto& parameter = params.mParameters[kPath];
        parameter.name = "sample-path-1";
        parameter.dataSize = 1024;
        // "@" stands for the root in a starting path.
        parameter.data = !path.empty() && path[0] == '@' ? root + path.substr(1) : path;
        // The popup element goes in with the browser because PopupMessage and the removal test
        // look for its parts. The result is stored, not asserted, so that the build tests can
        // expect a failure.
        built = widgets.Build(testfixtures::MessagePopupElement() + element);
        browser = widgets.Find<SampleBrowser>("SB");
        factory = widgets.Find<SampleBankList>("SB_FactoryBankList");
        user = widgets.Find<SampleBankList>("SB_UserBankList");
        list = widgets.Find<SampleList>("SB_SampleList");
    }

    std::string Path() { return params.mParameters[kPath].data; }
    std::string Src(const std::string& name) const { return root + "/src/" + name; }

    // Bank rows and the default entry carry plain names, while rows for sample files carry their
    // full path. Expected lists therefore mix "Init" with paths under the root.
    static Names RowNames(const JuceVelmoraLib::SampleBrowserList& l)
    {
        Names names;
        for (int i = 0; i < l.GetRowCount(); ++i)
            names.push_back(l.GetRow(i)->GetRowName());
        return names;
    }

    // Signature has to be the type the signal was declared with. A failed assertion returns from
    // this helper only: the test goes on without the connection, with the failure recorded.
    template <class Signature, class Function>
    void Listen(const std::string& name, Function function)
    {
        JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(browser->GetSignal(name, entry)) << name;
        connections.emplace_back(GetSignalObject<Signature>(entry)->connect(function));
    }

    // Looks a slot up by name, as a signal connection would, and calls it at once. Signature has
    // to be the slot's declared type, and string arguments are passed as std::string because Args
    // is deduced from the call.
    template <class Signature, class... Args>
    void CallSlot(const std::string& name, Args... args)
    {
        JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(browser->GetSlot(name, entry)) << name;
        (*entry.GetSlotCallable<Signature>())(args...);
    }

    // An empty result can mean that the popup has no message component or that its text is empty.
    std::string PopupMessage()
    {
        auto* message = widgets.Find<JuceVelmoraLib::DeclarativeUI::SmartComponent>("MessagePopup Message");
        return message == nullptr ? std::string() : message->GetText();
    }
};

// In byte order "B1.WAV" precedes "b2.wav" since 'B' is 0x42 and 'b' is 0x62. The default entry
// stands outside that order: "Init" heads the list although 'I' comes after 'B'.
TEST(SampleBrowserLists, BanksAndSamplesAreListedByBytesWithTheDefaultEntryFirst)
{
    BrowserRig rig;
    ASSERT_TRUE(rig.built) << rig.widgets.Error();
    ASSERT_NE(rig.browser, nullptr);
    ASSERT_NE(rig.list, nullptr);
    rig.browser->Show();
    EXPECT_EQ(BrowserRig::RowNames(*rig.factory), (Names {"Basses", "Empty", "Keys"}));
    EXPECT_EQ(rig.browser->GetShownBank(), "Basses");
    const std::string basses = rig.root + "/Factory/Basses/";
    // The text file is missing, and both spellings of the wav extension pass the "*.WAV" wildcard,
    // so matching ignores case.
    EXPECT_EQ(BrowserRig::RowNames(*rig.list), (Names {"Init", basses + "B1.WAV", basses + "b2.wav"}));
    EXPECT_TRUE(rig.list->GetRow(0)->IsDefaultEntry());
    EXPECT_EQ(rig.list->GetSelectedRow(), 0);                   // the empty path is the default sample
    EXPECT_EQ(rig.list->GetRow(1)->GetRemoveButton(), nullptr); // factory rows are protected

    // The user half: the default user bank is created and heads the rows; user rows may be removed.
    rig.browser->ViewFactoryBankList(false);
    // The fixture writes no such folder, so its presence shows that switching to the user list
    // made it.
    EXPECT_TRUE(fs::is_directory(rig.root + "/User/My Samples"));
    // By bytes "Mine" would come before "My Samples", so this order proves that the default bank
    // is placed first and not sorted.
    EXPECT_EQ(BrowserRig::RowNames(*rig.user), (Names {"My Samples", "Mine"}));
    // The default user bank cannot be removed from its row, unlike the bank below it.
    EXPECT_EQ(rig.user->GetRow(0)->GetRemoveButton(), nullptr);
    EXPECT_NE(rig.user->GetRow(1)->GetRemoveButton(), nullptr);

    // Bank rows: a 100-pixel list gives 17-pixel rows every 20 pixels, 91 wide.
    EXPECT_EQ(rig.user->GetRow(1)->getBounds(), juce::Rectangle<int>(0, 20, 91, 17));
    // Two rows at a pitch of 20 take 40 pixels, and the list is one pitch taller than that, which
    // gives 60.
    EXPECT_EQ(rig.user->getHeight(), 20 * 3);
}

TEST(SampleBrowserLists, MouseAndKeysChooseSamplesAndWriteThePath)
{
    BrowserRig rig;
    rig.browser->Show();
    const std::string basses = rig.root + "/Factory/Basses/";
    std::vector<std::string> names;
    // Connected after Show, so names holds only what the choices below send.
    rig.Listen<void(const std::string&)>("FileNameChanged", [&](const std::string& name) { names.push_back(name); });

    gui::Click(*rig.list->GetRow(2), {5.0f, 5.0f});
    EXPECT_EQ(rig.Path(), basses + "b2.wav");
    EXPECT_EQ(rig.list->GetSelectedRow(), 2);
    // One click sends one signal, and it carries the display name without folder or extension, not
    // the path written to the parameter.
    EXPECT_EQ(names, Names {"b2"});

    // Moving the selection with the arrow keys loads the sample at once, with no confirming key
    // needed.
    EXPECT_TRUE(gui::PressKey(*rig.list, gui::MakeKey(juce::KeyPress::upKey)));
    EXPECT_EQ(rig.Path(), basses + "B1.WAV");
    EXPECT_TRUE(gui::PressKey(*rig.list, gui::MakeKey(juce::KeyPress::upKey)));
    EXPECT_EQ(rig.Path(), ""); // the default entry
    EXPECT_EQ(rig.browser->GetLoadedSample(), "Init");

    // The bank list: down moves to the next bank, right hands over to the samples.
    EXPECT_TRUE(gui::PressKey(*rig.factory, gui::MakeKey(juce::KeyPress::downKey)));
    // An empty bank can still be shown from the bank list. It is the stepping by LoadNext and
    // LoadPrevious that passes over it.
    EXPECT_EQ(rig.browser->GetShownBank(), "Empty");
    EXPECT_TRUE(gui::PressKey(*rig.factory, gui::MakeKey(juce::KeyPress::downKey)));
    EXPECT_EQ(rig.browser->GetShownBank(), "Keys");
    EXPECT_TRUE(gui::PressKey(*rig.factory, gui::MakeKey(juce::KeyPress::rightKey)));
    // Keys is not the default bank, so it has no "Init" row and its first row is a real file.
    EXPECT_EQ(rig.Path(), rig.root + "/Factory/Keys/k1.wav");
    EXPECT_EQ(rig.browser->GetLoadedBank(), "Keys");

    // Return on a chosen row closes the panel.
    EXPECT_TRUE(gui::PressKey(*rig.list, gui::MakeKey(juce::KeyPress::returnKey)));
    EXPECT_FALSE(rig.browser->isVisible());
}

TEST(SampleBrowserLists, PreviousAndNextStepAcrossNonEmptyBanks)
{
    BrowserRig rig;
    rig.browser->Show();
    const std::string keys = rig.root + "/Factory/Keys/";
    // The name is a bank and a file below the shown half, here Factory. From here the steps walk a
    // ring of Init, B1.WAV, b2.wav, k1.wav and k2.aif, then Init again. The user banks are not
    // part of it.
    rig.CallSlot<void(const std::string&)>("LoadInSampleRoot", std::string("Keys/k2.aif"));
    EXPECT_EQ(rig.Path(), keys + "k2.aif");

    // Past the last sample of the last bank: the first sample of the first bank, the default entry.
    rig.CallSlot<void()>("LoadNext");
    EXPECT_EQ(rig.Path(), "");
    EXPECT_EQ(rig.browser->GetShownBank(), "Basses");

    // Back past the first sample skips the empty bank to the last sample of Keys.
    rig.CallSlot<void()>("LoadPrevious");
    EXPECT_EQ(rig.Path(), keys + "k2.aif");
    rig.CallSlot<void()>("LoadPrevious");
    EXPECT_EQ(rig.Path(), keys + "k1.wav");
    rig.CallSlot<void()>("LoadPrevious");
    EXPECT_EQ(rig.Path(), rig.root + "/Factory/Basses/b2.wav");

    // The panel's own arrow keys do the same.
    EXPECT_TRUE(gui::PressKey(*rig.browser, gui::MakeKey(juce::KeyPress::downKey)));
    // The step from b2.wav, the last sample of Basses, lands on the first sample of Keys, so the
    // forward direction passes over Empty too.
    EXPECT_EQ(rig.Path(), keys + "k1.wav");
}

TEST(SampleBrowserLists, PathsOutsideTheTreeShowTheFactoryDefaultBank)
{
    struct Case
    {
        std::string path;
        std::string bankFolder;
        std::string bank;
        std::string sample;
    };
    // "@2" becomes a sibling folder whose name merely begins like the root, so comparing text
    // prefixes alone would accept it. The other refused paths have ".." in place of a bank, name
    // neither half, sit one folder too deep, or lie under another root. In each of them the sample
    // name is still taken from the file name.
    const std::vector<Case> cases = {
        {"@/User/Mine/m1.wav", "User", "Mine", "m1"},
        {"@2/User/Mine/a.wav", "Factory", "Basses", "a"},
        {"@/User/../x.wav", "Factory", "Basses", "x"},
        {"@/Other/B/a.wav", "Factory", "Basses", "a"},
        {"@/User/Mine/deeper/a.wav", "Factory", "Basses", "a"},
        {"/missing/root/User/B/c.wav", "Factory", "Basses", "c"},
    };
    for (const Case& c : cases)
    {
        // The browser reads its starting path while it is built, so each case needs its own rig.
        // The refused paths name files that were not written, hence the names come from the path
        // text and not from the disk.
        BrowserRig rig(c.path);
        EXPECT_EQ(rig.browser->GetLoadedBankFolder(), c.bankFolder) << c.path;
        EXPECT_EQ(rig.browser->GetLoadedBank(), c.bank) << c.path;
        EXPECT_EQ(rig.browser->GetLoadedSample(), c.sample) << c.path;
    }
}

TEST(SampleBrowserLists, StaleRowIndicesAfterARefillSelectNothing)
{
    BrowserRig rig;
    // With k1 and k2 already there, Keys ends up with five rows, and x2 sorts last at index 4.
    // That index is out of range once the list is refilled from Empty.
    for (int i = 0; i < 3; ++i)
        rig.dir.Write("Velmora/Samples/Inst/Factory/Keys/x" + std::to_string(i) + ".wav", "x");
    rig.browser->Show();
    rig.CallSlot<void(const std::string&)>("LoadInSampleRoot", std::string("Keys/x2.wav"));
    ASSERT_EQ(rig.list->GetRowCount(), 5);
    ASSERT_EQ(rig.list->GetSelectedRow(), 4);
    const std::string chosen = rig.Path();

    rig.browser->BankSelected("Empty"); // refills from an empty folder
    // No default entry appears here, as that row belongs to the default bank, so the list is
    // really without rows.
    EXPECT_EQ(rig.list->GetRowCount(), 0);
    // An index that was valid before the refill must not reach a row now. The keys that follow
    // then have no row to move from or to confirm.
    rig.list->SetSelectedRow(4);
    EXPECT_TRUE(gui::PressKey(*rig.list, gui::MakeKey(juce::KeyPress::downKey)));
    EXPECT_TRUE(gui::PressKey(*rig.list, gui::MakeKey(juce::KeyPress::returnKey)));
    EXPECT_EQ(rig.Path(), chosen);
    // Return closes the panel only when a row is chosen, and here there is none.
    EXPECT_TRUE(rig.browser->isVisible());
    // Back to the loaded bank, then past its last sample to the first of the next bank.
    rig.CallSlot<void()>("LoadNext");
    // The step starts from the loaded bank, Keys, and not from Empty, the bank on show. Starting
    // from Empty would have led to k1.wav instead.
    EXPECT_EQ(rig.browser->GetShownBank(), "Basses");
    EXPECT_EQ(rig.Path(), "");
}

TEST(SampleBrowserLists, LongPathsAndRefusedNamesChangeNothing)
{
    BrowserRig rig;
    rig.browser->Show();
    testkit::LogCapture log("sample debug\n");
    // The longest accepted path has 256 characters. One more leaves the parameter as it was and
    // reports the refusal both in the popup and in the log, while exactly 256 is written below
    // even though no such file exists.
    rig.browser->SampleSelected(std::string(257, 'a'), false);
    EXPECT_EQ(rig.Path(), "");
    EXPECT_EQ(rig.PopupMessage(), "Failed to load sample: Sample path is too long.");
    EXPECT_TRUE(log.Contains("The selected sample path is too long to be loaded."));
    rig.browser->SampleSelected(std::string(256, 'a'), false);
    EXPECT_EQ(rig.Path(), std::string(256, 'a'));

    const std::string before = rig.Path();
    // A name must be one bank and one sample. These texts climb out with "..", hide a ".." between
    // the parts, go one level too deep or have empty parts.
    for (const std::string text : {"../x", "../x/y", "Keys/../k1.wav", "a/b/c", "/"})
        rig.CallSlot<void(const std::string&)>("LoadInSampleRoot", text);
    // The 256-character path is still in place, so refused names neither load anything nor fall
    // back to the default sample.
    EXPECT_EQ(rig.Path(), before);
    EXPECT_EQ(rig.browser->GetShownBank(), "Basses");
}

// ---- Import and removal ----

TEST(SampleBrowserImport, FoldersAndFilesFillUserBanksWithNumberedNames)
{
    BrowserRig rig;
    rig.browser->Show();
    rig.CallSlot<void(const std::string&)>("AddFolder", rig.Src("Drums"));
    // The trailing slash must not count as part of the name, or the bank would have an empty one.
    // The name is then taken, so the second import becomes "Drums(1)" and does not merge into the
    // first.
    rig.CallSlot<void(const std::string&)>("AddFolder", rig.Src("Drums/"));
    EXPECT_EQ(BrowserRig::RowNames(*rig.user), (Names {"My Samples", "Drums", "Drums(1)", "Mine"}));
    // The factory list was on show before the import, so adding a folder also switches to the user
    // half and opens the new bank.
    EXPECT_EQ(rig.browser->GetCurrentBankList(), rig.user);
    EXPECT_EQ(rig.browser->GetShownBank(), "Drums(1)");
    const std::string bank = rig.root + "/User/Drums(1)/";
    EXPECT_EQ(BrowserRig::RowNames(*rig.list), (Names {bank + "d1.wav", bank + "d2.wav"}));

    // Single files go into the shown user bank; the second copy is numbered and chosen.
    rig.CallSlot<void(const std::string&)>("AddSample", rig.Src("kick.wav"));
    rig.CallSlot<void(const std::string&)>("AddSample", rig.Src("kick.wav"));
    // The first copy keeps its name and the second takes the next free number. Importing a single
    // file also loads the copy, not the source.
    EXPECT_EQ(rig.Path(), bank + "kick(1).wav");
    // The numbered copy sorts before the plain one because '(' is 0x28 and '.' is 0x2E.
    EXPECT_EQ(BrowserRig::RowNames(*rig.list),
              (Names {bank + "d1.wav", bank + "d2.wav", bank + "kick(1).wav", bank + "kick.wav"}));

    // With the factory list shown, files go into the default user bank.
    rig.browser->ViewFactoryBankList(true);
    rig.CallSlot<void(const std::string&)>("AddSamples", rig.Src("kick.wav") + ";" + rig.Src("Drums/d1.wav"));
    EXPECT_TRUE(fs::exists(rig.root + "/User/My Samples/kick.wav"));
    EXPECT_TRUE(fs::exists(rig.root + "/User/My Samples/d1.wav"));
    EXPECT_EQ(rig.Path(), bank + "kick(1).wav"); // several files choose none
    // Outside sound design mode an import does not write into the factory half, even while a
    // factory bank is shown.
    EXPECT_FALSE(fs::exists(rig.root + "/Factory/Basses/kick.wav"));
}

TEST(SampleBrowserImport, RefusedSourcesAndFailingCopiesLeaveNoListedFile)
{
    BrowserRig rig;
    rig.browser->Show();
    rig.browser->ViewFactoryBankList(false);
    testkit::LogCapture log("sample debug\n");
    // The file system root has no last folder name that could name a bank, so it is refused before
    // anything is created.
    rig.CallSlot<void(const std::string&)>("AddFolder", std::string("/"));
    rig.CallSlot<void(const std::string&)>("AddFolder", rig.Src("kick.wav"));
    EXPECT_EQ(BrowserRig::RowNames(*rig.user), (Names {"My Samples", "Mine"}));
    EXPECT_EQ(log.Containing("Cannot import /").size(), 1u);
    EXPECT_TRUE(log.Contains(rig.Src("kick.wav") + " is not a valid folder path."));

    // The source is three times the size limit set below, so the copy fails partway. It is written
    // before the limit applies, as the limit would stop this write as well.
    const std::string big = rig.dir.Write("big.wav", std::string(300000, 'b')).string();
    {
        testkit::ScopedFileSizeLimit limit(100000);
        rig.CallSlot<void(const std::string&)>("AddSample", big);
    }
    EXPECT_TRUE(log.Contains("Cannot copy file \"" + big + "\" to " + rig.root + "/User/My Samples/big.wav: "));
    // The partial copy must appear neither in the list nor on disk, so the folder itself is read
    // as well.
    EXPECT_EQ(rig.list->GetRowCount(), 0);
    for (const auto& entry : fs::directory_iterator(rig.root + "/User/My Samples"))
        ADD_FAILURE() << "left behind: " << entry.path();
    EXPECT_EQ(rig.Path(), "");

    // A copy that fails under a numbered name reports that name.
    const std::string twice = rig.dir.Write("twice.wav", std::string(300000, 't')).string();
    // This copy runs without the limit and succeeds, so that the next one finds "twice.wav" taken
    // and has to pick "twice(1).wav" before it fails.
    rig.CallSlot<void(const std::string&)>("AddSample", twice);
    {
        testkit::ScopedFileSizeLimit limit(100000);
        rig.CallSlot<void(const std::string&)>("AddSample", twice);
    }
    EXPECT_TRUE(log.Contains("Cannot copy file \"" + twice + "\" to " + rig.root + "/User/My Samples/twice(1).wav: "));
}

TEST(SampleBrowserImport, RemovalsAreConfinedToTheUserHalfAndRefillLater)
{
    BrowserRig rig;
    rig.browser->Show();
    Names removedSamples;
    Names removedFolders;
    rig.Listen<void(const std::string&)>("RemovedSample", [&](const std::string& p) { removedSamples.push_back(p); });
    rig.Listen<void(const std::string&)>("RemovedFolder", [&](const std::string& p) { removedFolders.push_back(p); });
    testkit::LogCapture log("sample debug\n");

    const std::string factoryFile = rig.root + "/Factory/Basses/b2.wav";
    rig.browser->RemoveSample(factoryFile);
    // The text of this path starts inside the user folder, but ".." leads it back into Factory. A
    // check on the prefix alone would let it through.
    rig.browser->RemoveSample(rig.root + "/User/../Factory/Keys/k1.wav");
    EXPECT_TRUE(fs::exists(factoryFile));
    EXPECT_TRUE(fs::exists(rig.root + "/Factory/Keys/k1.wav"));
    EXPECT_EQ(log.Starting("Refused to delete ").size(), 2u);

    // RemoveBank takes a bare name and applies it to the current list, so the user bank of this
    // name is not touched. Nothing is logged either, which is why the count of refusals is still 2
    // further down.
    rig.browser->RemoveBank("Mine"); // the factory list is current: nothing happens
    EXPECT_TRUE(fs::exists(rig.root + "/User/Mine"));

    rig.browser->ViewFactoryBankList(false);
    rig.browser->BankSelected("Mine");
    ASSERT_EQ(rig.list->GetRowCount(), 1);
    const std::string m1 = rig.root + "/User/Mine/m1.wav";
    rig.browser->RemoveSample(m1);
    // RemoveSample deletes at once without asking. The question to the user is asked by the row's
    // button, before this method is reached.
    EXPECT_FALSE(fs::exists(m1));
    EXPECT_EQ(removedSamples, Names {m1});
    EXPECT_EQ(rig.list->GetRowCount(), 1); // the refill waits for its message
    // The posted message is handed over directly, since the test does not run a message loop. The
    // rows are refilled only here, so a row is not destroyed while its own button may still be
    // handling the click.
    rig.browser->handleMessage(SampleBrowserMessage(SampleBrowserMessage::kSampleRemoved));
    EXPECT_EQ(rig.list->GetRowCount(), 0);

    // Joined to the user folder, an empty name would mean the whole user half, ".." the sample
    // root, and "a/b" a folder inside a bank. Each is refused and logged.
    for (const std::string bank : {"", "..", "a/b"})
        rig.browser->RemoveBank(bank);
    EXPECT_TRUE(removedFolders.empty());
    // Two refused samples from above plus these three banks.
    EXPECT_EQ(log.Starting("Refused to delete ").size(), 5u);
    rig.browser->RemoveBank("Mine");
    EXPECT_FALSE(fs::exists(rig.root + "/User/Mine"));
    EXPECT_EQ(removedFolders, Names {rig.root + "/User/Mine"});
    // The view moves to the default user bank immediately, while the bank rows are compared only
    // after their message has been handled.
    EXPECT_EQ(rig.browser->GetShownBank(), "My Samples");
    rig.browser->handleMessage(SampleBrowserMessage(SampleBrowserMessage::kBankRemoved));
    EXPECT_EQ(BrowserRig::RowNames(*rig.user), Names {"My Samples"});
}

TEST(SampleBrowserImport, DeletingAUserBankForgetsOnlyALoadedSampleOfThatBank)
{
    struct Case
    {
        const char* path;
        const char* bank;
        const char* folder;
        const char* loadedBank;
        const char* loadedSample;
    };
    // A factory bank of the same name as the deleted user bank keeps its loaded sample.
    const Case cases[] = {{"@/User/Mine/m1.wav", "Mine", "Factory", "Basses", ""},
                          {"@/Factory/Keys/k1.wav", "Keys", "Factory", "Keys", "k1"}};
    for (const Case& c : cases)
    {
        BrowserRig rig(c.path);
        ASSERT_TRUE(rig.built) << rig.widgets.Error();
        // This gives the tree a bank named Keys in both halves, so the second case deletes
        // User/Keys while Factory/Keys is the loaded one. A comparison by bank name alone would
        // forget the wrong sample.
        rig.dir.Write("Velmora/Samples/Inst/User/Keys/u.wav", "RIFF u");
        rig.browser->Show();
        rig.browser->ViewFactoryBankList(false);
        rig.browser->RemoveBank(c.bank);
        ASSERT_FALSE(fs::exists(rig.root + "/User/" + c.bank)) << c.path;
        EXPECT_EQ(rig.browser->GetLoadedBankFolder(), c.folder) << c.path;
        // Forgetting the sample falls back to the factory default bank with an empty sample name,
        // which differs from the "Init" shown for an empty path.
        EXPECT_EQ(rig.browser->GetLoadedBank(), c.loadedBank) << c.path;
        EXPECT_EQ(rig.browser->GetLoadedSample(), c.loadedSample) << c.path;
        // Only the browser's own record is cleared. The parameter goes on naming the deleted file;
        // substr(1) drops the "@" that the rig replaced with the root.
        EXPECT_EQ(rig.Path(), rig.root + std::string(c.path).substr(1)) << "the parameter keeps its path";
    }
}

TEST(SampleBrowserImport, ConfirmedRowRemovalGoesThroughThePopup)
{
    BrowserRig rig;
    rig.browser->Show();
    rig.browser->ViewFactoryBankList(false);
    rig.browser->BankSelected("Mine");
    // The default entry exists only in the default bank, so row 0 here is m1.wav itself.
    SampleBrowserItem* row = rig.list->GetRow(0);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->GetRemoveButton(), nullptr);
    // The pointer over the row shows the button; a real pointer would be over it when it is pressed.
    row->MouseEnteredGroup(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f,
                                            0.0f, 0.0f, row, row, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_TRUE(row->GetRemoveButton()->isVisible());
    row->GetRemoveButton()->SetForcedHover(true);
    gui::Click(*row->GetRemoveButton(), {3.0f, 3.0f});
    // The question uses the display name, and the file is deleted only once the popup's handler
    // below has run.
    EXPECT_EQ(rig.PopupMessage(), "Are you sure you want to delete sample m1 ? This will affect all presets using "
                                  "this sample.\nIf this sample was used in the current preset, it will be removed "
                                  "as well.");
    auto* popup = rig.widgets.Find<JuceVelmoraLib::MessagePopup>("MessagePopup");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    // The first button is the one that confirms. Its handler is called directly, which then
    // carries out the removal that the row requested.
    popup->OnButtonClicked(dynamic_cast<JuceVelmoraLib::DeclarativeUI::SmartComponent*>(popup->mButtons[0].button));
    EXPECT_FALSE(fs::exists(rig.root + "/User/Mine/m1.wav"));
}

TEST(SampleBrowserImport, MultiplePathsImportFoldersAndAcceptedFilesAndChooseTheLast)
{
    BrowserRig rig;
    rig.browser->Show();
    rig.browser->ViewFactoryBankList(false);
    // A file in the import list whose extension the sample list's wildcard does not accept. It has
    // to be left out without stopping the entries after it.
    rig.dir.Write("Velmora/Samples/Inst/src/notes.txt", "x");
    // The entries are a folder, a rejected file, an accepted file, an empty entry and a file that
    // the folder import has already copied. They are handled in order, so the folder opens the
    // bank that receives the files after it.
    rig.CallSlot<void(const std::string&)>("AddMultipleSamples", rig.Src("Drums") + ";" + rig.Src("notes.txt") + ";" +
                                                                     rig.Src("kick.wav") + ";;" +
                                                                     rig.Src("Drums/d2.wav"));
    EXPECT_TRUE(fs::exists(rig.root + "/User/Drums/d1.wav"));
    // The files go into the shown bank, the new folder bank.
    EXPECT_TRUE(fs::exists(rig.root + "/User/Drums/kick.wav"));
    // d2.wav arrived with the folder, so the last entry is stored under a number, and that copy is
    // loaded. AddSamples differs here: with several files it loads none.
    EXPECT_EQ(rig.Path(), rig.root + "/User/Drums/d2(1).wav");
    EXPECT_FALSE(fs::exists(rig.root + "/User/Drums/notes.txt"));

    // After the ";" the last entry is empty. kick.wav is still imported, numbered because the bank
    // already has one, but the loaded sample stays as it was.
    rig.CallSlot<void(const std::string&)>("AddMultipleSamples", rig.Src("kick.wav") + ";");
    EXPECT_TRUE(fs::exists(rig.root + "/User/Drums/kick(1).wav"));
    EXPECT_EQ(rig.Path(), rig.root + "/User/Drums/d2(1).wav"); // a trailing ";" chooses none
}

TEST(SampleBrowserImport, SoundDesignModeImportsIntoFactoryBanksButNeverDeletesThem)
{
    BrowserRig rig;
    // The marker is written after the browser has been built and still takes effect, so the mode
    // is not fixed at build time.
    rig.dir.Write("Velmora/sounddesignmode.txt", "1");
    rig.browser->Show();
    EXPECT_NE(rig.list->GetRow(1)->GetRemoveButton(), nullptr); // factory rows get remove buttons
    // With the factory list shown this would normally go into "My Samples". In this mode it goes
    // into the shown factory bank.
    rig.CallSlot<void(const std::string&)>("AddSample", rig.Src("kick.wav"));
    const std::string imported = rig.root + "/Factory/Basses/kick.wav";
    EXPECT_TRUE(fs::exists(imported));
    testkit::LogCapture log("sample debug\n");
    // The remove button on a factory row does not widen what may be deleted: the confinement to
    // the user half holds in this mode too, even for a file that was just imported.
    rig.browser->RemoveSample(imported);
    EXPECT_TRUE(fs::exists(imported));
    EXPECT_TRUE(log.Contains("Refused to delete " + imported));
}

TEST(SampleBrowserLists, SwitchingSignalsDoNotFeedBackAndAdditionalParametersFollowTheList)
{
    // The slot parameter is listed as an additional one, so it does not count as a second sample
    // slot and the browser stays single-slot.
    const std::string element = BrowserElement(R"(param="path" additional-parameters="1")",
                                               R"(<multiple_params param="path"/><multiple_params param="slot"/>)");
    BrowserRig rig({}, element);
    ASSERT_TRUE(rig.built) << rig.widgets.Error();
    EXPECT_TRUE(rig.browser->IsSingleSlot());
    auto& additional = rig.params.mParameters[kPath - 1];
    // Starts at 1 so that the write of 0 by the first trigger can be seen.
    additional.value = 1.0f;
    std::vector<int> switched;
    std::vector<int> display;
    // The handler sends the value straight back to the slot, as two linked views would. If a
    // repeated request signalled again, switched would get more than one entry or the calls would
    // not end.
    rig.Listen<void(int)>("SwitchedToFactoryBankList", [&](int factory) {
        switched.push_back(factory);
        rig.CallSlot<void(int)>("ViewFactoryBankList", factory); // a loop back changes nothing
    });
    rig.Listen<void(int)>("AdditionalDisplaySelected", [&](int on) { display.push_back(on); });
    rig.browser->Show();
    EXPECT_EQ(display.back(), 1);
    rig.browser->SampleSelected(rig.root + "/User/Mine/m1.wav", false);
    // One element of value 0: choosing a user file while the factory list is shown switches the
    // lists exactly once.
    EXPECT_EQ(switched, std::vector<int> {0});
    EXPECT_EQ(rig.browser->GetShownBank(), "Mine");
    rig.browser->ViewFactoryBankList(true);

    // The argument is not what gets written. The same call with 1 stores 0 here and 1 further
    // down, because the value follows the list on show.
    rig.CallSlot<void(int)>("AdditionalParamTrigger", 1);
    EXPECT_EQ(additional.value, 0.0f); // the factory list is shown
    rig.CallSlot<void()>("FactoryButtonClicked");
    EXPECT_EQ(additional.value, 0.0f); // its selected bank is the default bank
    rig.browser->ViewFactoryBankList(false);
    rig.CallSlot<void(int)>("AdditionalParamTrigger", 1);
    EXPECT_EQ(additional.value, 1.0f);
    EXPECT_EQ(rig.browser->GetCurrentBankList(), rig.user);
}

// ---- Building ----

std::string Without(std::string text, const std::string& part)
{
    // Removes the first occurrence only. If the part is not found the text comes back whole, the
    // element then builds, and the case fails on its check that the build was refused.
    const size_t at = text.find(part);
    if (at != std::string::npos)
        text.erase(at, part.size());
    return text;
}

std::string Renamed(std::string text, const std::string& from, const std::string& to)
{
    // Searching resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again without end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(SampleBrowserBuild, MissingPartsFailTheBuildWithTheirMessages)
{
    struct Case
    {
        std::string element;
        std::string error;
        bool levelGivesBytes = false;
    };
    const std::string full = BrowserElement();
    // Each case breaks one thing. Renaming "SB_SampleList" changes the title and attached_comp
    // together, so the container stays consistent and only the browser's own lookup fails.
    // Dropping one import button leaves the user parts incomplete, where all or none are required.
    // The last case gives three paths to a selector with two choices.
    const std::vector<Case> cases = {
        {Without(full, R"(default-bank="Basses")"), "Attribute (default-bank) required not defined"},
        {Renamed(full, "SB_SampleList", "SB_Other"), "SampleBrowser : couldn't find sample list component."},
        {Without(full, R"(<button title="SB_Close" x="0" y="250" w="40" h="20"/>)"),
         "SampleBrowser : couldn't find close button."},
        {Without(full, R"(<button title="SB_ImportSample" x="100" y="250" w="40" h="20"/>)"),
         "SampleBrowser : To support user sample, define all children SB_UserBankList, SB_ImportFolder, "
         "SB_ImportSample. Define none of them to support only Factory samples"},
        {BrowserElement(R"(param="level")"), "SampleBrowser : Sample path param must be a data."},
        {BrowserElement(R"(param="level")"), "SampleBrowser : Sample path param must be a data.", true},
        {BrowserElement(R"(param="path")", R"(<multiple_params param="slot"/><multiple_params param="path"/>
             <multiple_params param="path2"/><multiple_params param="path3"/>)"),
         "SampleBrowser : Invalid correspondance between current slot discrete values and nb of samples."},
    };
    for (const Case& c : cases)
    {
        BrowserRig rig({}, c.element, c.levelGivesBytes);
        EXPECT_FALSE(rig.built) << c.error;
        EXPECT_NE(rig.widgets.Error().find(c.error), std::string::npos) << rig.widgets.Error();
    }

    // Without a samples manager the root is empty.
    testkit::gui::WidgetFromXml bare;
    // This builder does not go through the rig, so its context has no samples manager. The path
    // parameter still gets a data size, so that the missing root is what fails the build.
    bare.AddParameter("path", kPath).dataSize = 1024;
    EXPECT_FALSE(bare.Build(testfixtures::MessagePopupElement() + BrowserElement()));
    EXPECT_NE(bare.Error().find("SampleBrowser : sample root folder not defined."), std::string::npos);

    // A list outside a zoomable container.
    BrowserRig loose(
        {},
        Renamed(
            Without(full,
                    R"(<zoomablecomponent title="SB_SZ" x="240" y="0" w="160" h="200" attached_comp="SB_SampleList">)"),
            "</zoomablecomponent>\n  <button title=\"SB_Close\"", "<button title=\"SB_Close\""));
    // Both tags of the container were cut. The closing one is found by the Close button that
    // directly follows it, so the two other containers keep theirs and the XML stays well formed.
    EXPECT_FALSE(loose.built);
    EXPECT_NE(loose.widgets.Error().find("Parent of SampleBrowserList \"SB_SampleList\" should be a zoomablecomponent"),
              std::string::npos)
        << loose.widgets.Error();
}

TEST(SampleBrowserBuild, SlotsFollowTheSelectorAndNameTheirSamples)
{
    // The selector is both the main parameter and the first entry of the list. The two paths after
    // it are the slots, matching its two choices, so the slot count is 2 and not 3.
    const std::string element = BrowserElement(R"(param="slot")", R"(<multiple_params param="slot"/>
        <multiple_params param="path"/><multiple_params param="path2"/>)");
    BrowserRig rig("@/User/Mine/m1.wav", element);
    ASSERT_TRUE(rig.built) << rig.widgets.Error();
    EXPECT_EQ(rig.browser->GetSlotCount(), 2u);
    EXPECT_FALSE(rig.browser->IsSingleSlot());
    std::vector<std::pair<std::string, std::int32_t>> named;
    rig.Listen<void(const std::string&, std::int32_t)>(
        "FileNameChangedOnIdx", [&](const std::string& name, std::int32_t slot) { named.emplace_back(name, slot); });

    // Another slot's path only names its sample.
    auto& second = rig.params.mParameters[kPath + 1];
    second.data = rig.root + "/Factory/Keys/k2.aif";
    // The model was changed from outside, so the browser has to be told. The id is that of the
    // second path, reported as slot 1 because slots count from zero.
    rig.browser->UpdateViewFromModel(kPath + 1);
    ASSERT_EQ(named.size(), 1u);
    EXPECT_EQ(named[0], std::make_pair(std::string("k2"), 1));
    // The first slot is still current, so news about the second one must not change what counts as
    // loaded.
    EXPECT_EQ(rig.browser->GetLoadedBank(), "Mine");

    // Selecting the second slot loads its bank but leaves the shown list where it was.
    rig.params.mParameters[kPath - 1].value = 0.75f;
    // With two choices, 0.75 falls on the second one.
    rig.browser->UpdateViewFromModel(kPath - 1);
    EXPECT_EQ(rig.browser->GetLoadedBank(), "Keys");
    EXPECT_EQ(rig.browser->GetLoadedSample(), "k2");
    EXPECT_EQ(rig.browser->GetShownBank(), "Mine");
    EXPECT_EQ(named.back(), std::make_pair(std::string("k2"), 1));
    EXPECT_EQ(rig.browser->GetCurrentPathId(), kPath + 1);

    // Choosing writes the current slot's path.
    rig.browser->Show();
    // The write goes to the parameter of the slot selected above, so the first slot keeps its own
    // path.
    rig.browser->SampleSelected(rig.root + "/Factory/Keys/k1.wav", false);
    EXPECT_EQ(second.data, rig.root + "/Factory/Keys/k1.wav");
    EXPECT_EQ(rig.Path(), rig.root + "/User/Mine/m1.wav");
}

TEST(SampleBrowserRows, GeometryTextsAndRemoveButtons)
{
    JuceVelmoraLib::SampleBrowserRowStyle style;
    style.wholeFileName = false;
    SampleBrowserItem sample("/Root/Bank/kick.wav", false, false, style, false, false);
    EXPECT_EQ(sample.GetText(), "kick");
    // Backslashes separate folders as well as slashes do, and the flag keeps the extension that
    // the row above drops.
    EXPECT_EQ(SampleBrowserItem::DisplayText("C:\\Bank\\kick.wav", true), "kick.wav");
    sample.setBounds(0, 0, 200, 30);
    ASSERT_NE(sample.GetRemoveButton(), nullptr);
    // The button is a square as high as the row, set against the right edge: 200 - 30 = 170. It
    // stays hidden until the pointer enters the row.
    EXPECT_EQ(sample.GetRemoveButton()->getBounds(), juce::Rectangle<int>(170, 0, 30, 30));
    EXPECT_FLOAT_EQ(sample.GetRemoveButton()->TextElement().GetFontSize(), 18.0f);
    EXPECT_FALSE(sample.GetRemoveButton()->isVisible());

    SampleBrowserItem factoryBank("Basses", true, true, style, false, false);
    EXPECT_EQ(factoryBank.GetRemoveButton(), nullptr);
    ASSERT_NE(factoryBank.GetLogo(), nullptr);
    SampleBrowserItem soundDesign("Basses", true, true, style, false, true);
    // The last flag is the only difference from factoryBank, and it is what brings the button.
    EXPECT_NE(soundDesign.GetRemoveButton(), nullptr);
    EXPECT_EQ(soundDesign.GetContainer(), nullptr); // a factory row's button does nothing

    // Selected rows take the selected colours; the button's inactive text is 70 % of them.
    sample.SetColours(juce::Colour(0xFF102030u), juce::Colour(0xFF405060u));
    EXPECT_EQ(sample.GetTextColour(), juce::Colour(0xFF102030u));
    // 70 % of the full alpha 255 is 178.5, cut to 178 or 0xB2, while the colour channels stay the
    // same.
    EXPECT_EQ(sample.GetRemoveButton()->mInactiveTextColour, juce::Colour(0xB2102030u));
}

TEST(SampleBrowserLists, TheSampleListFramesRowsAndTheSelectedOneStandsOut)
{
    BrowserRig rig;
    rig.browser->Show();
    rig.list->BorderStroke().SetThickness(1.5f);
    rig.list->SetBorder(true);
    rig.list->GetRowStyle().textColour = juce::Colours::white;
    rig.list->GetRowStyle().selectedTextColour = juce::Colour(0xFFFF0000u);
    // Selection goes by the display name, not by the full path that GetRowName returns for this
    // row.
    rig.list->SelectByName("b2"); // the last of three rows
    const int rowHeight = rig.list->GetRow(0)->getHeight();
    EXPECT_EQ(rowHeight, 30);
    // The product is 145.35, and the fraction is dropped.
    EXPECT_EQ(rig.list->GetRow(0)->getWidth(), 145); // 150 x 0.969
    // The image starts out transparent, so the alpha of a pixel tells how strongly the frame line
    // was drawn there.
    juce::Image image(juce::Image::ARGB, rig.list->getWidth(), rig.list->getHeight(), true);
    {
        juce::Graphics g(image);
        rig.list->PaintComponent(g);
    }
    // Rows are 30 pixels high without gaps, so the lines between and under the three rows lie at
    // 30, 60 and 90. Any column inside the row width would do.
    const auto at = [&](int y) { return image.getPixelAt(10, y); };
    // An ordinary line is faint: 26 is about a tenth of 255. The lines that touch the selected row
    // are opaque and take its text colour instead.
    EXPECT_EQ(at(30).getAlpha(), 26);             // between rows 0 and 1
    EXPECT_EQ(at(60), juce::Colour(0xFFFF0000u)); // above the selected row
    EXPECT_EQ(at(90), juce::Colour(0xFFFF0000u)); // under the last, selected row
}
} // namespace
