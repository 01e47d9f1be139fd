// The classic sample browser over a real sample tree: bank and sample lists sorted by bytes, choosing by mouse
// and keys, previous and next across banks, the root test, stale row indices after a refill, imports with
// numbered names and failing copies, confirmed removals confined to the user half, and posted refills.
#include "jucevelmoralib/src/Samples/SampleBrowser.h"

#include "MessagePopupFixture.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalSlotEntry.h"
#include "jucevelmoralib/src/Preset/ISamplesManager.h"
#include "jucevelmoralib/src/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "testkit/LogCapture.h"
#include "testkit/ScopedFileSizeLimit.h"
#include "testkit/TempDir.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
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
// The rig uses this id twice, as the value behind the "path" title and as the key of the parameter
// itself. Both entries have to agree, or Path() would read a different parameter from the one the
// browser is bound to.
constexpr std::int32_t kPath = 7;

// Gives real answers for the root, the id list and the extensions; whatever would index, resolve
// or set a path reports failure. A path that a test finds in the parameter therefore owes nothing
// to work done by this manager.
class RootOnlySamples : public JuceVelmoraLib::ISamplesManager
{
public:
    explicit RootOnlySamples(std::string root) : mRoot(std::move(root)) {}
    bool IndexFolder(const std::string&, int*) override { return false; }
    JuceVelmoraLib::SampleStatus ResolveSample(const AudioSample&, std::string&) override
    {
        return JuceVelmoraLib::eSample_InternalError;
    }
    bool SetIndexedFolder(int, const std::string&) override { return false; }
    JuceVelmoraLib::SampleStatus UpdateProcessorPath(const AudioSample&, JuceVelmoraLib::ParamId, bool,
                                                     std::string&) override
    {
        return JuceVelmoraLib::eSample_InternalError;
    }
    JuceVelmoraLib::SampleStatus SetSamplePath(const std::string&, JuceVelmoraLib::ParamId, bool) override
    {
        return JuceVelmoraLib::eSample_InternalError;
    }
    JuceVelmoraLib::SampleStatus SetProcessorPath(const std::string&, JuceVelmoraLib::ParamId) override
    {
        return JuceVelmoraLib::eSample_InternalError;
    }
    std::string GetSamplesRoot() override { return mRoot; }
    AudioSample GetAudioSample(JuceVelmoraLib::ParamId) override { return {}; }
    const std::vector<JuceVelmoraLib::ParamId>& GetSampleParams() const override { return mIds; }
    const std::vector<std::string>& GetExtensions() const override { return mExtensions; }

    std::string mRoot;
    std::vector<JuceVelmoraLib::ParamId> mIds;
    // The tests expect k2.aif among the samples of Keys although .aif is absent here; it is the
    // sample list's own wildcard attribute that names it.
    std::vector<std::string> mExtensions {".wav"};
};

// The wildcard is written "*.WAV;*.aif" while the tree holds both b2.wav and B1.WAV, so the
// expected rows also show that matching ignores case. The titles are the ones the rig looks up,
// and the list height of 100 is the basis of the row sizes checked below.
std::string BrowserElement()
{
    return R"(<samplebrowser title="SB" x="0" y="0" w="400" h="300" param="path" default-bank="Basses"
        default-sample="Init" default-user-bank="My Samples">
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
    // Members are initialised in this order and destroyed in reverse: root needs dir, samples
    // needs root, and the temporary tree is still there while the widgets are being destroyed.
    testkit::TempDir dir;
    std::string root = (dir.Path() / "Velmora/Samples/Inst").string();
    // The builder's context is given plain pointers to samples and params, so both are declared
    // ahead of widgets and outlive it.
    RootOnlySamples samples {root};
    gui::NotifyingParameterControllerGenerator params;
    gui::WidgetFromXml widgets {500, 400};
    SampleBrowser* browser = nullptr;
    SampleBankList* factory = nullptr;
    SampleBankList* user = nullptr;
    SampleList* list = nullptr;
    // Declared last and so destroyed first, which cuts the listeners off before the widgets that
    // emit the signals go away.
    std::vector<boost::signals2::scoped_connection> connections;

    // The files, the context and the parameter have to be ready before Build(), because the
    // browser takes its loaded bank and sample from the starting path while it is being built.
    explicit BrowserRig(const std::string& path = {})
    {
        // The mixed case is deliberate: 'B' (0x42) sorts before 'b' (0x62), so B1.WAV precedes
        // b2.wav by bytes. notes.txt must be filtered out, and src lies beside Factory and User,
        // which makes it a source for imports and not a bank.
        for (const std::string file : {"Factory/Basses/b2.wav", "Factory/Basses/B1.WAV", "Factory/Basses/notes.txt",
                                       "Factory/Keys/k1.wav", "Factory/Keys/k2.aif", "User/Mine/m1.wav",
                                       "src/kick.wav", "src/Drums/d1.wav", "src/Drums/d2.wav"})
            dir.Write("Velmora/Samples/Inst/" + file, "RIFF " + file);
        // No file is written into this bank, so its folder has to be made directly. It sorts
        // between Basses and Keys, where stepping has to pass over it.
        fs::create_directories(root + "/Factory/Empty");
        auto& context = widgets.mGui.mBuilder.GetContext();
        context.mSamplesManager = &samples;
        context.mParamControllerGenerator = &params;
        widgets.mIds["path"] = kPath;
        auto& parameter = params.mParameters[kPath];
        parameter.name = "sample-path-1";
        // Leaves ample room for the 256-character path that one test stores, so the length limit
        // met there is the browser's and not the parameter's.
        parameter.dataSize = 1024;
        // "@" stands for the root in a starting path.
        parameter.data = !path.empty() && path[0] == '@' ? root + path.substr(1) : path;
        // Fatal gtest assertions cannot be used in a constructor, so a failed build is recorded as
        // a plain failure and the lookups below still run.
        if (!widgets.Build(testfixtures::MessagePopupElement() + BrowserElement()))
            ADD_FAILURE() << widgets.Error();
        browser = widgets.Find<SampleBrowser>("SB");
        factory = widgets.Find<SampleBankList>("SB_FactoryBankList");
        user = widgets.Find<SampleBankList>("SB_UserBankList");
        list = widgets.Find<SampleList>("SB_SampleList");
    }

    std::string Path() { return params.mParameters[kPath].data; }
    std::string Src(const std::string& name) const { return root + "/src/" + name; }

    // Sample rows are named by full path, bank rows by folder name and the default entry by its
    // bare title, so expected values differ in form between the lists.
    static Names RowNames(const JuceVelmoraLib::SampleBrowserList& l)
    {
        Names names;
        for (int i = 0; i < l.GetRowCount(); ++i)
            names.push_back(l.GetRow(i)->GetRowName());
        return names;
    }

    // Connects a test function to a signal found by name. Signature must be the one the signal is
    // declared with. A failed assertion leaves this helper but not the calling test, which goes on
    // without the connection.
    template <class Signature, class Function>
    void Listen(const std::string& name, Function function)
    {
        JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(browser->GetSignal(name, entry)) << name;
        connections.emplace_back(GetSignalObject<Signature>(entry)->connect(function));
    }

    // Reaches the slot through its registered name, so a test also covers the registration and not
    // just the method behind it.
    template <class Signature, class... Args>
    void CallSlot(const std::string& name, Args... args)
    {
        JuceVelmoraLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(browser->GetSlot(name, entry)) << name;
        (*entry.GetSlotCallable<Signature>())(args...);
    }

    // Returns the text whether or not the popup is visible; a test that cares about visibility has
    // to check the popup itself.
    std::string PopupMessage()
    {
        auto* message = widgets.Find<JuceVelmoraLib::DeclarativeUI::SmartComponent>("MessagePopup Message");
        return message == nullptr ? std::string() : message->GetText();
    }
};

TEST(SampleBrowserLists, BanksAndSamplesAreListedByBytesWithTheDefaultEntryFirst)
{
    BrowserRig rig;
    ASSERT_NE(rig.browser, nullptr);
    ASSERT_NE(rig.list, nullptr);
    rig.browser->Show();
    // An empty folder still counts as a bank.
    EXPECT_EQ(BrowserRig::RowNames(*rig.factory), (Names {"Basses", "Empty", "Keys"}));
    EXPECT_EQ(rig.browser->GetShownBank(), "Basses");
    const std::string basses = rig.root + "/Factory/Basses/";
    EXPECT_EQ(BrowserRig::RowNames(*rig.list), (Names {"Init", basses + "B1.WAV", basses + "b2.wav"}));
    EXPECT_TRUE(rig.list->GetRow(0)->IsDefaultEntry());
    EXPECT_EQ(rig.list->GetSelectedRow(), 0); // the empty path is the default sample
    EXPECT_EQ(rig.list->GetRow(1)->GetRemoveButton(), nullptr); // factory rows are protected

    // The user half: the default user bank is created and heads the rows; user rows may be removed.
    rig.browser->ViewFactoryBankList(false);
    EXPECT_TRUE(fs::is_directory(rig.root + "/User/My Samples"));
    // By bytes "Mine" would come first, as 'i' (0x69) is below 'y' (0x79). The default user bank
    // is put at the head regardless of the sorting and, like a factory row, has no remove button.
    EXPECT_EQ(BrowserRig::RowNames(*rig.user), (Names {"My Samples", "Mine"}));
    EXPECT_EQ(rig.user->GetRow(0)->GetRemoveButton(), nullptr);
    EXPECT_NE(rig.user->GetRow(1)->GetRemoveButton(), nullptr);

    // Bank rows: a 100-pixel list gives 17-pixel rows every 20 pixels, 91 wide.
    EXPECT_EQ(rig.user->GetRow(1)->getBounds(), juce::Rectangle<int>(0, 20, 91, 17));
    // Two rows at a pitch of 20 fill 40 pixels; the list is one pitch taller than that, 60.
    EXPECT_EQ(rig.user->getHeight(), 20 * 3);
}

TEST(SampleBrowserLists, MouseAndKeysChooseSamplesAndWriteThePath)
{
    BrowserRig rig;
    rig.browser->Show();
    const std::string basses = rig.root + "/Factory/Basses/";
    std::vector<std::string> names;
    rig.Listen<void(const std::string&)>("FileNameChanged", [&](const std::string& name) { names.push_back(name); });

    // Row 0 is the default entry and row 1 is B1.WAV, so row 2 is b2.wav. The two up keys below
    // walk back over the same rows, 2 to 1 to 0.
    gui::Click(*rig.list->GetRow(2), {5.0f, 5.0f});
    EXPECT_EQ(rig.Path(), basses + "b2.wav");
    EXPECT_EQ(rig.list->GetSelectedRow(), 2);
    // The signal carries the name without folder or extension, and fires once for one click.
    EXPECT_EQ(names, Names {"b2"});

    EXPECT_TRUE(gui::PressKey(*rig.list, gui::MakeKey(juce::KeyPress::upKey)));
    EXPECT_EQ(rig.Path(), basses + "B1.WAV");
    EXPECT_TRUE(gui::PressKey(*rig.list, gui::MakeKey(juce::KeyPress::upKey)));
    EXPECT_EQ(rig.Path(), ""); // the default entry
    // The path is empty here, so the displayed name comes from the default-sample attribute and
    // not from a file.
    EXPECT_EQ(rig.browser->GetLoadedSample(), "Init");

    // The bank list: down moves to the next bank, right hands over to the samples.
    EXPECT_TRUE(gui::PressKey(*rig.factory, gui::MakeKey(juce::KeyPress::downKey)));
    // The arrow keys stop at the empty bank, unlike LoadNext and LoadPrevious, which pass over
    // banks without samples.
    EXPECT_EQ(rig.browser->GetShownBank(), "Empty");
    EXPECT_TRUE(gui::PressKey(*rig.factory, gui::MakeKey(juce::KeyPress::downKey)));
    EXPECT_EQ(rig.browser->GetShownBank(), "Keys");
    EXPECT_TRUE(gui::PressKey(*rig.factory, gui::MakeKey(juce::KeyPress::rightKey)));
    // Keys is not the default bank and has no default entry, so its first row is a real file.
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
    // The text is a bank and a file name, resolved here inside the Factory folder.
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
    // The empty bank sits between Keys and Basses, so this is the step that has to pass over it:
    // from k1.wav, the first of Keys, to b2.wav, the last of Basses.
    rig.CallSlot<void()>("LoadPrevious");
    EXPECT_EQ(rig.Path(), rig.root + "/Factory/Basses/b2.wav");

    // The panel's own arrow keys do the same.
    EXPECT_TRUE(gui::PressKey(*rig.browser, gui::MakeKey(juce::KeyPress::downKey)));
    EXPECT_EQ(rig.Path(), keys + "k1.wav");
}

// A path counts as part of the tree when it has the form root, Factory or User, bank, file.
// Anything else falls back to the default factory bank, while the sample name is still taken from
// the file name, even where no such file exists.
TEST(SampleBrowserLists, PathsOutsideTheTreeShowTheFactoryDefaultBank)
{
    struct Case
    {
        std::string path;
        std::string bankFolder;
        std::string bank;
        std::string sample;
    };
    // "@2/User/Mine/a.wav" becomes a path under the neighbouring folder Inst2: it starts with the
    // root's characters but is not inside the root, so a plain prefix comparison would wrongly
    // accept it. "@/User/../x.wav" has the right depth, but ".." is no bank name, and "deeper"
    // adds one level too many.
    const std::vector<Case> cases = {
        {"@/User/Mine/m1.wav", "User", "Mine", "m1"},
        {"@2/User/Mine/a.wav", "Factory", "Basses", "a"},
        {"@/User/../x.wav", "Factory", "Basses", "x"},
        {"@/Other/B/a.wav", "Factory", "Basses", "a"},
        {"@/User/Mine/deeper/a.wav", "Factory", "Basses", "a"},
        {"/missing/root/User/B/c.wav", "Factory", "Basses", "c"},
    };
    // A new rig per case, because the starting path takes effect during the build; Show() is not
    // needed for the loaded names.
    for (const Case& c : cases)
    {
        BrowserRig rig(c.path);
        EXPECT_EQ(rig.browser->GetLoadedBankFolder(), c.bankFolder) << c.path;
        EXPECT_EQ(rig.browser->GetLoadedBank(), c.bank) << c.path;
        EXPECT_EQ(rig.browser->GetLoadedSample(), c.sample) << c.path;
    }
}

TEST(SampleBrowserLists, StaleRowIndicesAfterARefillSelectNothing)
{
    BrowserRig rig;
    // Written after the widgets were built and still listed below, so the bank's rows cannot come
    // from a scan made at build time. With k1.wav and k2.aif that makes five rows, and x2.wav is
    // row 4.
    for (int i = 0; i < 3; ++i)
        rig.dir.Write("Velmora/Samples/Inst/Factory/Keys/x" + std::to_string(i) + ".wav", "x");
    rig.browser->Show();
    rig.CallSlot<void(const std::string&)>("LoadInSampleRoot", std::string("Keys/x2.wav"));
    ASSERT_EQ(rig.list->GetRowCount(), 5);
    ASSERT_EQ(rig.list->GetSelectedRow(), 4);
    const std::string chosen = rig.Path();

    rig.browser->BankSelected("Empty"); // refills from an empty folder
    EXPECT_EQ(rig.list->GetRowCount(), 0);
    // Index 4 was valid before the refill and now points past an empty list. Both keys are still
    // reported as handled, but neither may change the path, and Return must not close the panel
    // without a chosen row.
    rig.list->SetSelectedRow(4);
    EXPECT_TRUE(gui::PressKey(*rig.list, gui::MakeKey(juce::KeyPress::downKey)));
    EXPECT_TRUE(gui::PressKey(*rig.list, gui::MakeKey(juce::KeyPress::returnKey)));
    EXPECT_EQ(rig.Path(), chosen);
    EXPECT_TRUE(rig.browser->isVisible());
    // Back to the loaded bank, then past its last sample to the first of the next bank.
    rig.CallSlot<void()>("LoadNext");
    EXPECT_EQ(rig.browser->GetShownBank(), "Basses");
    EXPECT_EQ(rig.Path(), "");
}

TEST(SampleBrowserLists, LongPathsAndRefusedNamesChangeNothing)
{
    BrowserRig rig;
    rig.browser->Show();
    testkit::LogCapture log("sample debug\n");
    // 257 characters is the first length refused, and 256 below is the last one accepted. No file
    // of either name exists, so it is the length that decides between them.
    rig.browser->SampleSelected(std::string(257, 'a'), false);
    EXPECT_EQ(rig.Path(), "");
    EXPECT_EQ(rig.PopupMessage(), "Failed to load sample: Sample path is too long.");
    EXPECT_TRUE(log.Contains("The selected sample path is too long to be loaded."));
    rig.browser->SampleSelected(std::string(256, 'a'), false);
    EXPECT_EQ(rig.Path(), std::string(256, 'a'));

    const std::string before = rig.Path();
    // Refused for a ".." part, for too many parts, or for having no names at all. The
    // 256-character path chosen above must survive the whole series.
    for (const std::string text : {"../x", "../x/y", "Keys/../k1.wav", "a/b/c", "/"})
        rig.CallSlot<void(const std::string&)>("LoadInSampleRoot", text);
    EXPECT_EQ(rig.Path(), before);
    EXPECT_EQ(rig.browser->GetShownBank(), "Basses");
}

// ---- Import and removal ----

TEST(SampleBrowserImport, FoldersAndFilesFillUserBanksWithNumberedNames)
{
    BrowserRig rig;
    rig.browser->Show();
    rig.CallSlot<void(const std::string&)>("AddFolder", rig.Src("Drums"));
    // The trailing slash must not yield an empty bank name. Drums is taken by the first import, so
    // this one becomes Drums(1) and the existing bank is left alone.
    rig.CallSlot<void(const std::string&)>("AddFolder", rig.Src("Drums/"));
    EXPECT_EQ(BrowserRig::RowNames(*rig.user), (Names {"My Samples", "Drums", "Drums(1)", "Mine"}));
    // The factory list was current before; an import switches to the user list and shows the bank
    // it has just made.
    EXPECT_EQ(rig.browser->GetCurrentBankList(), rig.user);
    EXPECT_EQ(rig.browser->GetShownBank(), "Drums(1)");
    const std::string bank = rig.root + "/User/Drums(1)/";
    EXPECT_EQ(BrowserRig::RowNames(*rig.list), (Names {bank + "d1.wav", bank + "d2.wav"}));

    // Single files go into the shown user bank; the second copy is numbered and chosen.
    rig.CallSlot<void(const std::string&)>("AddSample", rig.Src("kick.wav"));
    rig.CallSlot<void(const std::string&)>("AddSample", rig.Src("kick.wav"));
    // The number goes before the extension. kick(1).wav is also listed ahead of kick.wav, since
    // '(' (0x28) sorts below '.' (0x2E).
    EXPECT_EQ(rig.Path(), bank + "kick(1).wav");
    EXPECT_EQ(BrowserRig::RowNames(*rig.list),
              (Names {bank + "d1.wav", bank + "d2.wav", bank + "kick(1).wav", bank + "kick.wav"}));

    // With the factory list shown, files go into the default user bank.
    rig.browser->ViewFactoryBankList(true);
    // Several paths travel in one string, separated by semicolons.
    rig.CallSlot<void(const std::string&)>("AddSamples", rig.Src("kick.wav") + ";" + rig.Src("Drums/d1.wav"));
    EXPECT_TRUE(fs::exists(rig.root + "/User/My Samples/kick.wav"));
    EXPECT_TRUE(fs::exists(rig.root + "/User/My Samples/d1.wav"));
    EXPECT_EQ(rig.Path(), bank + "kick(1).wav"); // several files choose none
    EXPECT_FALSE(fs::exists(rig.root + "/Factory/Basses/kick.wav"));
}

TEST(SampleBrowserImport, RefusedSourcesAndFailingCopiesLeaveNoListedFile)
{
    BrowserRig rig;
    rig.browser->Show();
    rig.browser->ViewFactoryBankList(false);
    testkit::LogCapture log("sample debug\n");
    // "/" has no last part that could name a bank, and the next source is a file and not a folder.
    // Both are logged, and neither adds a row.
    rig.CallSlot<void(const std::string&)>("AddFolder", std::string("/"));
    rig.CallSlot<void(const std::string&)>("AddFolder", rig.Src("kick.wav"));
    EXPECT_EQ(BrowserRig::RowNames(*rig.user), (Names {"My Samples", "Mine"}));
    EXPECT_EQ(log.Containing("Cannot import /").size(), 1u);
    EXPECT_TRUE(log.Contains(rig.Src("kick.wav") + " is not a valid folder path."));

    // Written before the limit applies. At 300000 bytes against a limit of 100000, the copy can
    // start but cannot finish, which is the case where a partial target might be left.
    const std::string big = rig.dir.Write("big.wav", std::string(300000, 'b')).string();
    {
        // The inner scope lifts the limit again before the log and the folder are examined.
        testkit::ScopedFileSizeLimit limit(100000);
        rig.CallSlot<void(const std::string&)>("AddSample", big);
    }
    EXPECT_TRUE(log.Contains("Cannot copy file \"" + big + "\" to " + rig.root + "/User/My Samples/big.wav: "));
    EXPECT_EQ(rig.list->GetRowCount(), 0);
    // The bank folder must be empty, so the loop body runs just for a leftover and names it.
    for (const auto& entry : fs::directory_iterator(rig.root + "/User/My Samples"))
        ADD_FAILURE() << "left behind: " << entry.path();
    EXPECT_EQ(rig.Path(), "");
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
    // This path begins with the user folder as text but leads into Factory through "..", so the
    // check has to look at where it ends up.
    rig.browser->RemoveSample(rig.root + "/User/../Factory/Keys/k1.wav");
    EXPECT_TRUE(fs::exists(factoryFile));
    EXPECT_TRUE(fs::exists(rig.root + "/Factory/Keys/k1.wav"));
    EXPECT_EQ(log.Starting("Refused to delete ").size(), 2u);

    rig.browser->RemoveBank("Mine"); // the factory list is current: nothing happens
    EXPECT_TRUE(fs::exists(rig.root + "/User/Mine"));

    rig.browser->ViewFactoryBankList(false);
    rig.browser->BankSelected("Mine");
    ASSERT_EQ(rig.list->GetRowCount(), 1);
    const std::string m1 = rig.root + "/User/Mine/m1.wav";
    rig.browser->RemoveSample(m1);
    EXPECT_FALSE(fs::exists(m1));
    EXPECT_EQ(removedSamples, Names {m1});
    EXPECT_EQ(rig.list->GetRowCount(), 1); // the refill waits for its message
    // Calls the handler directly, in place of a running message loop, so the test decides when the
    // refill happens.
    rig.browser->handleMessage(SampleBrowserMessage(SampleBrowserMessage::kSampleRemoved));
    EXPECT_EQ(rig.list->GetRowCount(), 0);

    // Joined to the user folder, an empty name would mean that folder itself, ".." its parent, and
    // "a/b" something below a bank.
    for (const std::string bank : {"", "..", "a/b"})
        rig.browser->RemoveBank(bank);
    EXPECT_TRUE(removedFolders.empty());
    // Two refused samples and three refused banks. The earlier RemoveBank("Mine") under the
    // factory list adds no entry, as it was ignored and not refused.
    EXPECT_EQ(log.Starting("Refused to delete ").size(), 5u);
    rig.browser->RemoveBank("Mine");
    EXPECT_FALSE(fs::exists(rig.root + "/User/Mine"));
    EXPECT_EQ(removedFolders, Names {rig.root + "/User/Mine"});
    // The shown bank changes at once to the default user bank, while the rows of the bank list are
    // checked after the message below.
    EXPECT_EQ(rig.browser->GetShownBank(), "My Samples");
    rig.browser->handleMessage(SampleBrowserMessage(SampleBrowserMessage::kBankRemoved));
    EXPECT_EQ(BrowserRig::RowNames(*rig.user), Names {"My Samples"});
}

TEST(SampleBrowserImport, ConfirmedRowRemovalGoesThroughThePopup)
{
    BrowserRig rig;
    rig.browser->Show();
    rig.browser->ViewFactoryBankList(false);
    rig.browser->BankSelected("Mine");
    SampleBrowserItem* row = rig.list->GetRow(0);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->GetRemoveButton(), nullptr);
    // The pointer over the row shows the button; a real pointer would be over it when it is pressed.
    row->MouseEnteredGroup(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                            0.0f, 0.0f, 0.0f, row, row, juce::Time(), {}, juce::Time(), 1, false));
    EXPECT_TRUE(row->GetRemoveButton()->isVisible());
    row->GetRemoveButton()->SetForcedHover(true);
    // The click must not delete anything yet; it opens the question, which names the sample
    // without its extension.
    gui::Click(*row->GetRemoveButton(), {3.0f, 3.0f});
    EXPECT_EQ(rig.PopupMessage(), "Are you sure you want to delete sample m1 ? This will affect all presets using "
                                  "this sample.\nIf this sample was used in the current preset, it will be removed "
                                  "as well.");
    auto* popup = rig.widgets.Find<JuceVelmoraLib::MessagePopup>("MessagePopup");
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    // Presses the first button, the confirming one, through the popup's own handler. The file goes
    // away only on this path.
    popup->OnButtonClicked(dynamic_cast<JuceVelmoraLib::DeclarativeUI::SmartComponent*>(popup->mButtons[0].button));
    EXPECT_FALSE(fs::exists(rig.root + "/User/Mine/m1.wav"));
}
} // namespace
