// The sample-missing popup built from its authored element: rows follow the managers' reports, the layout
// scales with the width, Locate relinks every slot of the same missing file, and Reimport copies only into a
// folder inside the samples root and never over a different file.
#include "jucevelmoralib/src/widgets/dialogs/SampleMissingPopup.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "testkit/TempDir.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using JuceVelmoraLib::ISamplesManager;
using JuceVelmoraLib::ParamId;
using JuceVelmoraLib::SampleMissingPopup;
using JuceVelmoraLib::SampleStatus;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
namespace fs = std::filesystem;

namespace
{
// A manager whose reports the test sends by hand. Only the root, the slot ids, the extensions and
// SetSamplePath give useful answers; the other overrides report failure or an empty sample, so a
// popup relying on them would not succeed here.
class FakeSamples : public ISamplesManager
{
public:
    explicit FakeSamples(std::string root, std::vector<ParamId> ids = {1, 2})
        : mRoot(std::move(root)), mIds(std::move(ids))
    {
    }
    bool IndexFolder(const std::string&, int*) override { return false; }
    SampleStatus ResolveSample(const AudioSample&, std::string&) override
    {
        return JuceVelmoraLib::eSample_InternalError;
    }
    bool SetIndexedFolder(int, const std::string&) override { return false; }
    SampleStatus UpdateProcessorPath(const AudioSample&, ParamId, bool, std::string&) override
    {
        return JuceVelmoraLib::eSample_InternalError;
    }
    // Found files are fine, others missing; the listeners hear it as from a real manager when asked to.
    SampleStatus SetSamplePath(const std::string& path, ParamId id, bool) override
    {
        // The call is recorded before the file is looked up, so an attempt with a missing path
        // shows up too. An entry reads like "1 /found/kick.wav", and the vector keeps the order of
        // the calls.
        mSet.push_back(std::to_string(id) + " " + path);
        const SampleStatus status = fs::exists(path) ? JuceVelmoraLib::eSample_Success
                                                     : JuceVelmoraLib::eSample_FileNotFound;
        // The report goes out while the caller is still inside SetSamplePath, so the popup has to
        // cope with its rows changing in the middle of its own relinking.
        if (mNotifies)
            Report(id, status, path);
        return status;
    }
    SampleStatus SetProcessorPath(const std::string&, ParamId) override
    {
        return JuceVelmoraLib::eSample_InternalError;
    }
    std::string GetSamplesRoot() override { return mRoot; }
    AudioSample GetAudioSample(ParamId) override { return {}; }
    const std::vector<ParamId>& GetSampleParams() const override { return mIds; }
    const std::vector<std::string>& GetExtensions() const override { return mExtensions; }

    // Lets a test play a status change without touching a file. The id is not checked against
    // mIds.
    void Report(ParamId id, SampleStatus status, const std::string& path)
    {
        // Iterates over a copy, so a listener that adds or removes itself during the callback
        // cannot invalidate the loop.
        const auto listeners = mListeners;
        for (IListener* listener : listeners)
            listener->SampleChanged(id, status, path);
    }

    std::string mRoot;
    std::vector<ParamId> mIds;
    std::vector<std::string> mExtensions {".wav", ".aif"};
    std::vector<std::string> mSet;
    // Off by default: a relink is then answered by the return value alone, with no report to the
    // listeners.
    bool mNotifies = false;
};

// The Top and Bottom parts are 60 high each, so the rows start at 60 and add to a base of 120 at
// the authored width of 600. The attributes text is spliced into the opening tag and must be valid
// there.
std::string PopupElement(const std::string& attributes = {})
{
    return R"(<sample-missing-popup title="SampleMissingPopup" x="0" y="0" w="600" h="200" visible="0" )" + attributes +
           R"(>
  <smartcomponent title="SampleMissingPopup Top" x="0" y="0" w="600" h="60"/>
  <smartcomponent title="SampleMissingPopup Bottom" x="0" y="140" w="600" h="60">
    <ibutton title="SampleMissingPopup Ok Button" x="500" y="10" w="80" h="30"/>
  </smartcomponent>
</sample-missing-popup>)";
}

struct MissingGui : testkit::gui::GuiFromXml
{
    MissingGui() : GuiFromXml(1400, 900) {}
    bool BuildWith(const std::string& attributes = {})
    {
        return Build("<gui><components>" + PopupElement(attributes) + "</components></gui>");
    }
    // Call this only after BuildWith has succeeded: the check records a failure but does not stop
    // the return of the reference.
    SampleMissingPopup& Popup()
    {
        auto* popup = dynamic_cast<SampleMissingPopup*>(mBuilder.FindComponent("SampleMissingPopup"));
        EXPECT_NE(popup, nullptr);
        return *popup;
    }
};

// Creates missing parent folders and replaces an existing file. The stream is a temporary, so it
// is closed at the end of its statement and the text can be read back at once.
void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A file that cannot be opened reads as an empty string, which differs from the contents the tests
// expect.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

TEST(SampleMissingPopupTests, RowsFollowTheReportsAndThePopupHidesWhenNothingIsMissing)
{
    MissingGui gui;
    ASSERT_TRUE(gui.BuildWith()) << gui.mBuilder.GetLastError();
    SampleMissingPopup& popup = gui.Popup();
    FakeSamples samples("");
    // The same manager is added twice on purpose; a report must still give one row per slot, as
    // the row counts below show.
    popup.AddSamplesManager(&samples);
    popup.AddSamplesManager(&samples);

    // Success for a slot that has no row must not bring the popup up.
    samples.Report(2, JuceVelmoraLib::eSample_Success, "");
    EXPECT_FALSE(popup.isVisible());
    samples.Report(1, JuceVelmoraLib::eSample_FileNotFound, "/lost/a.wav");
    EXPECT_TRUE(popup.isVisible());
    // A second report for slot 1 replaces the path in its row and adds no further row. Both
    // statuses count as missing.
    samples.Report(1, JuceVelmoraLib::eSample_PathDoesNotExist, "/lost/b.wav");
    ASSERT_EQ(popup.GetRows().size(), 1u);
    EXPECT_EQ(popup.GetRowTextBox(0)->GetText(), "/lost/b.wav");
    EXPECT_EQ(popup.GetRowButton(0)->GetText(), "Locate");
    samples.Report(2, JuceVelmoraLib::eSample_FileNotFound, "/lost/c.wav");
    EXPECT_EQ(popup.GetRows().size(), 2u);
    // At the authored width the scale is 1: Top 60, Bottom 60 and two rows of 100 make 320.
    EXPECT_EQ(popup.getHeight(), 60 + 60 + 2 * 100);

    // Neither status counts as missing, so each must clear the row of slot 1. The popup stays up
    // because slot 2 still has its row; once that one succeeds, the empty list proves that slot 1
    // had gone already.
    for (const SampleStatus fine : {JuceVelmoraLib::eSample_EmptySample, JuceVelmoraLib::eSample_InvalidFilenameFormat})
        samples.Report(1, fine, "");
    EXPECT_TRUE(popup.isVisible());
    samples.Report(2, JuceVelmoraLib::eSample_Success, "/lost/c.wav");
    EXPECT_TRUE(popup.GetRows().empty());
    EXPECT_FALSE(popup.isVisible());
}

TEST(SampleMissingPopupTests, ARowShowsItsPathOnlyThroughTheEditor)
{
    MissingGui gui;
    ASSERT_TRUE(gui.BuildWith()) << gui.mBuilder.GetLastError();
    SampleMissingPopup& popup = gui.Popup();
    FakeSamples samples("");
    popup.AddSamplesManager(&samples);
    samples.Report(1, JuceVelmoraLib::eSample_FileNotFound, "/lost/a.wav");
    ASSERT_EQ(popup.GetRows().size(), 1u);
    // The drawable would paint the path a second time under the editor.
    EXPECT_FALSE(popup.GetRowTextBox(0)->GetTextDisplay());
}

TEST(SampleMissingPopupTests, RowsScaleWithTheWidth)
{
    MissingGui gui;
    ASSERT_TRUE(gui.BuildWith()) << gui.mBuilder.GetLastError();
    SampleMissingPopup& popup = gui.Popup();
    FakeSamples samples("");
    popup.AddSamplesManager(&samples);
    samples.Report(1, JuceVelmoraLib::eSample_FileNotFound, "/lost/a.wav");
    // Twice the authored width of 600 gives a scale of 2, while the height is passed on unchanged.
    // The layout then has to work out the new height itself: 120 for Top, 120 for Bottom and 200
    // for the row, 440 in all.
    popup.setSize(1200, popup.getHeight());
    popup.LayoutChildren();
    EXPECT_EQ(popup.getHeight(), 120 + 120 + 200);
    const juce::Rectangle<int> box = popup.GetRowTextBox(0)->getBounds();
    // The row starts below the scaled Top at 120 and is 200 high, so a margin of 20 above and
    // below leaves 160. The button starts at 35 + 480 + 35 = 550 and is 1200 - 550 - 35 = 615
    // wide, which leaves 35 free on the right.
    EXPECT_EQ(box, juce::Rectangle<int>(35, 120 + 20, 480, 160));
    EXPECT_EQ(popup.GetRowButton(0)->getBounds(), juce::Rectangle<int>(35 + 480 + 35, 140, 1200 - 550 - 35, 160));
}

TEST(SampleMissingPopupTests, LocateRelinksEverySlotOfTheMissingFile)
{
    testkit::TempDir dir;
    const fs::path found = dir.Path() / "found" / "kick.wav";
    WriteFile(found, "kick");
    // Without notification no success report arrives, so the popup has to drop the rows on its
    // own. With it, the reports arrive during the relinking. Both ways must end with the same
    // calls and no rows.
    for (const bool managerNotifies : {false, true})
    {
        // Declared before the GUI, so it is in place when the click asks for a file and is
        // destroyed after the popup.
        testkit::gui::ScriptedModalRunner runner;
        MissingGui gui;
        ASSERT_TRUE(gui.BuildWith()) << gui.mBuilder.GetLastError();
        SampleMissingPopup& popup = gui.Popup();
        FakeSamples samples(dir.Path().string());
        samples.mNotifies = managerNotifies;
        popup.AddSamplesManager(&samples);
        samples.Report(1, JuceVelmoraLib::eSample_FileNotFound, "/lost/kick.wav");
        samples.Report(2, JuceVelmoraLib::eSample_FileNotFound, "/lost/kick.wav");
        // The click is on the row of slot 2, yet slot 1 names the same lost file and must be
        // relinked as well.
        testkit::gui::Click(*popup.GetRowButton(1), {5.0f, 5.0f});
        // Messages are pumped until the request turns up, because the file request need not be
        // there when the click returns.
        ASSERT_TRUE(testkit::gui::PumpUntil([&] { return !runner.mFileRequests.empty(); }));
        EXPECT_EQ(runner.mFileRequests[0].mRequest.mTitle, "Locate Sample kick.wav");
        // Built from the manager's extensions: each gets a "*" in front, and ";" joins them.
        EXPECT_EQ(runner.mFileRequests[0].mRequest.mPattern, "*.wav;*.aif");
        ASSERT_TRUE(runner.AnswerFiles({juce::File(found.string())}));
        EXPECT_EQ(samples.mSet, (std::vector<std::string> {"1 " + found.string(), "2 " + found.string()}));
        EXPECT_TRUE(popup.GetRows().empty());
        EXPECT_FALSE(popup.isVisible());
    }
}

TEST(SampleMissingPopupTests, ReimportCopiesOnlyIntoTheSamplesRootAndNeverOverAnotherFile)
{
    testkit::TempDir dir;
    // The root is a subfolder of the temporary folder, which leaves room beside it for targets
    // that lie outside the root, and for the chosen file.
    const fs::path root = dir.Path() / "ROOT";
    const fs::path chosen = dir.Path() / "picked" / "k.wav";
    WriteFile(chosen, "new");
    fs::create_directories(root);
    // missing is the lost path; existing is the text put at the target beforehand, empty for no
    // file; relinked is the path the popup should return; mustNotExist is a path that may not
    // appear, empty for no check.
    struct Case
    {
        std::string missing;
        std::string existing;
        std::string relinked;
        fs::path mustNotExist;
    };
    const std::string kits = (root / "kits" / "k.wav").string();
    // The target is the lost file's folder plus the chosen file's name, so /etc/x.wav and k.wav
    // give /etc/k.wav. The first three lie outside the root, the third only once its ".." is
    // resolved although its text starts with the root, and so the chosen file is linked where it
    // is. Inside the root, a free target gets the copy, a target with other contents is kept and
    // the chosen file linked, and a target with equal contents is linked as it stands.
    const Case cases[] = {
        {"/etc/x.wav", "", chosen.string(), "/etc/k.wav"},
        {(dir.Path() / "out" / "x.wav").string(), "", chosen.string(), dir.Path() / "out"},
        {(root / ".." / "out" / "x.wav").string(), "", chosen.string(), dir.Path() / "out"},
        {kits, "", kits, {}},
        {kits, "old", chosen.string(), {}},
        {kits, "new", kits, {}},
    };
    for (const Case& c : cases)
    {
        // Clears what an earlier case left behind, since a leftover k.wav would count as an
        // existing target. A folder that is not there is no error for remove_all.
        fs::remove_all(root / "kits");
        if (!c.existing.empty())
            WriteFile(root / "kits" / "k.wav", c.existing);
        MissingGui gui;
        ASSERT_TRUE(gui.BuildWith(R"(copy-no-relocate="true")")) << gui.mBuilder.GetLastError();
        SampleMissingPopup& popup = gui.Popup();
        // Not added to the popup: ReimportTarget is handed the manager directly, so this part
        // needs neither rows nor clicks.
        FakeSamples samples(root.string());
        EXPECT_EQ(popup.ReimportTarget(samples, c.missing, chosen.string()), c.relinked) << c.missing;
        if (!c.mustNotExist.empty())
        {
            EXPECT_FALSE(fs::exists(c.mustNotExist)) << c.missing;
        }
        // Holds for the fresh copy and for the target that already had the same contents.
        if (c.relinked == kits)
        {
            EXPECT_EQ(ReadFile(kits), "new");
        }
        if (c.existing == "old")
        {
            EXPECT_EQ(ReadFile(kits), "old") << "a different file is kept byte for byte";
        }
        // The chosen file must survive every case, since it is to be copied and not moved.
        EXPECT_EQ(ReadFile(chosen), "new");
    }

    // The whole path: a Reimport button relinks the slot to the copy.
    fs::remove_all(root / "kits");
    testkit::gui::ScriptedModalRunner runner;
    MissingGui gui;
    ASSERT_TRUE(gui.BuildWith(R"(copy-no-relocate="true")")) << gui.mBuilder.GetLastError();
    SampleMissingPopup& popup = gui.Popup();
    FakeSamples samples(root.string());
    popup.AddSamplesManager(&samples);
    samples.Report(1, JuceVelmoraLib::eSample_FileNotFound, kits);
    // The copy-no-relocate attribute changes the row's action, and the button text follows it.
    EXPECT_EQ(popup.GetRowButton(0)->GetText(), "Reimport");
    testkit::gui::Click(*popup.GetRowButton(0), {5.0f, 5.0f});
    ASSERT_TRUE(testkit::gui::PumpUntil([&] { return !runner.mFileRequests.empty(); }));
    ASSERT_TRUE(runner.AnswerFiles({juce::File(chosen.string())}));
    // The slot gets the path of the copy, not of the chosen file. Slot 2 was never reported
    // missing, so it is left alone.
    EXPECT_EQ(samples.mSet, std::vector<std::string> {"1 " + kits});
    EXPECT_EQ(ReadFile(kits), "new");
    EXPECT_FALSE(popup.isVisible());
}

TEST(SampleMissingPopupTests, TheElementNeedsItsTitleAndParts)
{
    struct Case
    {
        std::string element;
        std::string error;
    };
    // The first element fails on its title. The second has the right title but no children, so it
    // gets as far as the check for the parts.
    const Case cases[] = {
        {R"(<sample-missing-popup title="Missing" x="0" y="0" w="600" h="200"/>)",
         "sample-missing-popup must have title=\"SampleMissingPopup\"."},
        {R"(<sample-missing-popup title="SampleMissingPopup" x="0" y="0" w="600" h="200"/>)",
         "Missing mandatory Top and/or Bottom part in SampleMissingPopup"},
    };
    for (const Case& c : cases)
    {
        MissingGui gui;
        EXPECT_FALSE(gui.Build("<gui><components>" + c.element + "</components></gui>"));
        EXPECT_NE(gui.mBuilder.GetLastError().find(c.error), std::string::npos) << gui.mBuilder.GetLastError();
    }

    // A popup laid out at no width (a parent not sized yet) takes reports without dividing by its width.
    SmartComponent root("root");
    // Put together by hand instead of from XML, so that the test controls the size and the moment
    // of UpdateAfterChildrenLoading.
    auto* popup = new SampleMissingPopup("SampleMissingPopup", false, {});
    root.addChildComponent(popup);
    root.AddNamedChild(popup);
    // The parts carry the same titles as in the authored element and have to be attached before
    // UpdateAfterChildrenLoading runs.
    for (const char* part : {"SampleMissingPopup Top", "SampleMissingPopup Bottom"})
    {
        auto* child = new SmartComponent(part);
        popup->addChildComponent(child);
        popup->AddNamedChild(child);
    }
    auto* ok = new JuceVelmoraLib::IButton("SampleMissingPopup Ok Button");
    popup->addChildComponent(ok);
    popup->AddNamedChild(ok);
    // Set before UpdateAfterChildrenLoading, so both that call and the reports that follow meet a
    // width of zero.
    popup->setSize(0, 200);
    popup->UpdateAfterChildrenLoading();
    FakeSamples samples("");
    popup->AddSamplesManager(&samples);
    samples.Report(1, JuceVelmoraLib::eSample_FileNotFound, "/lost/a.wav");
    EXPECT_EQ(popup->GetRows().size(), 1u);
    // Removing the last row lays the popup out again at no width, so the way back is covered too.
    samples.Report(1, JuceVelmoraLib::eSample_Success, "/lost/a.wav");
    EXPECT_TRUE(popup->GetRows().empty());
}
