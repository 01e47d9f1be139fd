// The sound designer's controller: one task at a time with its hand-over to the observers, a task that
// throws, cancelling on destruction, the validation of a pack over a real indexed library, and the fixes of its
// findings written back.
#include "jucevelmoralib/src/SoundDesign/SoundDesignerModeController.h"

#include "basictools/CException.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/tests/PresetLibraryFixture.h"
#include "testkit/LogCapture.h"
#include "testkit/ScopedDecimalComma.h"
#include "testkit/SoundDesignerLibrary.h"
#include "jucevelmoralib/src/Preset/ISamplesManager.h"
#include "jucevelmoralib/src/SoundDesign/PresetComparison.h"
#include "jucevelmoralib/src/SoundDesign/FactorySamples.h"
#include "jucevelmoralib/src/Preset/PresetBank.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "testkit/ImmutableFolder.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>
#include <functional>
#include <thread>

// The Linux message loop's own step, which JUCE does not declare in a public header.
namespace juce
{
// With true it returns at once when the queue is empty, and its result tells whether a message was
// handled. PumpMessages and the cancel loop of the CSV test both rely on that.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

using namespace JuceVelmoraLib;
using namespace JuceVelmoraLib::SoundDesignManager;
namespace fs = std::filesystem;
using sdtest::Good;
using sdtest::Library;
using sdtest::Manager;

namespace
{

// Only records what it is told. The length of mTabs is the number of finished tasks delivered, and
// its values are the tabs that were passed along.
struct Observer : ObserverSoundDesigner
{
    void OnPackLoaded() override { ++mPacks; }
    void OnTaskFinished(const int& tab) override { mTabs.push_back(tab); }
    int mPacks = 0;
    std::vector<int> mTabs;
};

// Runs what is queued for this thread and stops at the first empty look. The bound of 100 keeps a
// message that posts itself again from holding the test forever.
void PumpMessages()
{
    for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

// Polls about once a millisecond, up to 5000 times, so a condition that stays false costs a little
// over five seconds. The condition is asked once more at the end, so the result describes the
// moment of return. Tasks also call this from the worker thread.
bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 5000 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

} // namespace

TEST(SoundDesignerTasks, OneTaskAtATimeAndItsEndReachesTheObserversOnTheNextTick)
{
    // Declared before the controller so that it is destroyed after it; the controller's messages
    // need the toolkit for as long as the controller lives.
    const juce::ScopedJuceInitialiser_GUI toolkit;
    const int instrument = 87;
    // Running and delivering tasks needs no preset manager, so null is enough here. Loading a pack
    // is different and throws without one.
    SoundDesignerModeController controller(nullptr, instrument);
    Observer observer;
    controller.AddObserver(&observer);
    controller.mActiveTab = 2;

    // Holds the first task open, so the state stays Running for as long as this thread needs to
    // check the refusals.
    std::atomic<bool> release {false};
    std::atomic<int> runs {0};
    controller.StartTask(
        [&] {
            // The three tasks add 1, 10 and 100, so the final sum names the ones that ran: 1 means
            // the first alone, 11 would mean that the second had run too.
            ++runs;
            WaitFor([&] { return release.load(); });
        },
        true);
    EXPECT_EQ(controller.GetTaskState(), Running);
    // A start during a running task is dropped, not queued. It leaves a warning as the status, and
    // its function must not run later either.
    controller.StartTask([&] { runs += 10; }, true);
    EXPECT_EQ(controller.GetStatus().mText, "A task is running. Wait or cancel it");
    EXPECT_EQ(controller.GetStatus().mKind, Warning);
    release = true;
    // The worker sets Finished once its function has returned, so this thread has to poll for it.
    ASSERT_TRUE(WaitFor([&] { return controller.GetTaskState() == Finished; }));
    controller.StartTask([&] { runs += 100; }, true);
    EXPECT_EQ(controller.GetTaskState(), Finished) << "nothing starts before the end was delivered";
    EXPECT_TRUE(observer.mTabs.empty());
    // This thread pumps no messages, so the delivery is called by hand. It tells the observers and
    // moves the state from Finished to Idle; until then StartTask refuses new work.
    controller.DeliverFinishedTask();
    // A single entry also shows that the two refused starts produced no notification. The value is
    // the active tab set above.
    EXPECT_EQ(observer.mTabs, std::vector<int> {2});
    EXPECT_EQ(controller.GetTaskState(), Idle);
    EXPECT_EQ(runs.load(), 1);

    // A task that throws ends in red; the next one runs.
    controller.StartTask([] { throw std::runtime_error("The preset Browser Controller hasn't been created yet"); },
                         true);
    // The exception must not leave the worker thread, where it would end the process. It is turned
    // into the Error status with its own text, and the task still counts as finished.
    ASSERT_TRUE(WaitFor([&] { return controller.GetTaskState() == Finished; }));
    EXPECT_EQ(controller.GetStatus().mKind, Error);
    EXPECT_EQ(controller.GetStatus().mText, "The preset Browser Controller hasn't been created yet");
    controller.DeliverFinishedTask();
    // With false the task has run and its end has been delivered by the time StartTask returns, so
    // no polling and no DeliverFinishedTask are needed.
    controller.StartTask([&] { ++runs; }, false);
    EXPECT_EQ(controller.GetTaskState(), Idle) << "the synchronous form ends idle";
    EXPECT_EQ(runs.load(), 2);
    // The three are the first task, the one that threw and the synchronous one: a failed task is
    // announced like a successful one.
    EXPECT_EQ(observer.mTabs.size(), 3u);
}

TEST(SoundDesignerTasks, DestroyingTheControllerCancelsTheRunningTaskAndWaitsForIt)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    // Lives outside the inner block because the worker writes it while the controller is being
    // destroyed, and it is read after that.
    std::atomic<bool> stopped {false};
    {
        // The inner block ends the controller's life while the task still runs; its destructor has
        // to request the cancel and then wait for the worker.
        const int instrument = 87;
        SoundDesignerModeController controller(nullptr, instrument);
        controller.StartTask(
            [&] {
                WaitFor([&] { return controller.GetTaskState() == CancelRequested; });
                // WaitFor also returns when its time runs out, so the state is read again. The
                // flag becomes true only if the cancel was really seen, and not because five
                // seconds had passed.
                stopped = controller.GetTaskState() == CancelRequested;
            },
            true);
    }
    EXPECT_TRUE(stopped.load());
}

TEST(SoundDesignerValidation, APackIsValidatedIntoBothReportsAndAnUnreadableFileIsReported)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    // The comment "warm" lacks a capital and a closing full stop. Those are the rules 0 and 1,
    // which the table of fixes further down repairs.
    PresetData careless = Good("Warm one");
    careless.mId.mComment = "warm";
    Library library({Good("Deep and Dark"), careless, Good("Broken")});
    // The file is overwritten after the library was built from a good preset. The pack therefore
    // still lists "Broken", but the text, which starts like a serialization archive, cannot be
    // read as a preset.
    std::ofstream(library.File("Acid Lines", "Broken"), std::ios::binary | std::ios::trunc)
        << "22 serialization::archive 10 0 7 garbage";

    const int instrument = 87;
    SoundDesignerModeController controller(&library.manager, instrument);
    Observer observer;
    controller.AddObserver(&observer);
    // Loading reports through two channels: OnPackLoaded for the observers and the status text. No
    // task has to run for it.
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    EXPECT_EQ(controller.GetStatus().mText, "Selected Pack Acid Lines");
    EXPECT_EQ(observer.mPacks, 1);
    EXPECT_EQ(controller.GetPackNames(), std::vector<std::string> {"Acid Lines"});

    // Run synchronously, so the reports are complete on the next line and can be read without
    // waiting for a worker.
    controller.StartTask([&] { controller.ValidatePack(); }, false);
    EXPECT_EQ(controller.GetStatus().mText, "Acid Lines is not valid");
    EXPECT_DOUBLE_EQ(controller.GetProgress(), 1.0);
    const auto& errors = controller.mErrors.Issues();
    // A file that cannot be read goes into the errors under code 43 and does not stop the run.
    // Broken rules of readable presets go into the warnings instead.
    ASSERT_EQ(errors.count(43), 1u);
    EXPECT_NE(errors.at(43).front().mMessage.find("/Factory/Acid Lines/Broken"), std::string::npos);
    const auto& warnings = controller.mWarnings.Issues();
    for (const int code : {0, 1, 19})
    {
        // The count is that of the code in the map, not of its issues; the check guards the call
        // of at below, which throws for a code that is absent.
        ASSERT_EQ(warnings.count(code), 1u) << code;
        EXPECT_NE(warnings.at(code).front().mMessage.find("Warm one"), std::string::npos);
    }
    EXPECT_EQ(warnings.size(), 3u) << "the good preset gives nothing";
}

TEST(SoundDesignerValidation, ACancelStopsBetweenPresetsAndAMissingPackOrSourceSaysSo)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    Library library({Good("One"), Good("Two"), Good("Three")});
    // Cancels from inside the validation itself. No second thread is involved, so the moment of
    // the cancel is the same on each run.
    struct Cancelling : SoundDesignerModeController
    {
        using SoundDesignerModeController::SoundDesignerModeController;
        // Called by ValidatePack for a preset after which the state is looked at again. The issue
        // with code 99 serves as a visit counter.
        void ValidateAdditionalRules(PresetValidationReport&, PresetValidationReport& warnings,
                                     PresetData& preset) override
        {
            warnings.AddBareIssue(99, preset.mId.mName);
            SetTaskState(CancelRequested);
        }
    };
    const int instrument = 87;
    Cancelling controller(&library.manager, instrument);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    controller.ValidatePack();
    EXPECT_EQ(controller.GetStatus().mText, "Validation cancelled");
    // Three presets are in the pack but only one was visited: the cancel is honoured before the
    // second, and what the first one reported is kept.
    EXPECT_EQ(controller.mWarnings.Issues().at(99).size(), 1u) << "one preset, then the cancel";

    EXPECT_FALSE(controller.LoadPack("Nothing Here"));
    EXPECT_EQ(controller.GetStatus().mText, "No Preset in bank Nothing Here");
    EXPECT_EQ(controller.GetStatus().mKind, Error);
    // This name is not treated as a bank. The pack name becomes "Full Result List" even though the
    // load returns false, so the two must not be taken as one result.
    EXPECT_FALSE(controller.LoadPack("From Selection"));
    EXPECT_EQ(controller.mPackName, "Full Result List");

    const int other = 87;
    SoundDesignerModeController unattached(nullptr, other);
    // Without a manager LoadPack throws instead of setting a status. Inside StartTask such an
    // exception would become an Error status.
    EXPECT_THROW(unattached.LoadPack("Acid Lines"), std::runtime_error);
}

TEST(SoundDesignerFixes, EachFixRepairsItsRuleAndRebuildsThePath)
{
    // The presets of the table are factory presets.
    const std::string folder = "/p/Zorvek/Factory/";
    // One row of the table: setUp spoils a good preset id, ApplyFix runs the rule with the given
    // code, then the field and the path are compared.
    struct Case
    {
        int code;
        std::function<void(PresetDataId&)> setUp;
        // What ApplyFix must return. It does not simply mean "changed": "deep (dark) of night" is
        // rewritten and still answers false, while code 19 changes nothing and answers true.
        bool answer;
        std::function<std::string(const PresetDataId&)> field;
        std::string expected;
        std::string path; // the rebuilt path's tail, empty: unchanged
    };
    const auto name = [](const PresetDataId& id) { return id.mName; };
    const auto pack = [](const PresetDataId& id) { return id.mPackName; };
    const auto comment = [](const PresetDataId& id) { return id.mComment; };
    // Rule 0 raises the first letter, so "-dark" has nothing to raise and answers false. Rule 1
    // drops trailing spaces before it adds the full stop. Rule 4 turns each underscore into a
    // space, so "Bass_One_" ends in one. Empty texts are left alone and answer false.
    const std::vector<Case> cases {
        {0, [](PresetDataId& id) { id.mComment = "warm pad."; }, true, comment, "Warm pad.", ""},
        {0, [](PresetDataId& id) { id.mComment = "-dark"; }, false, comment, "-dark", ""},
        {0, [](PresetDataId& id) { id.mComment.clear(); }, false, comment, "", ""},
        {1, [](PresetDataId& id) { id.mComment = "Loud!  "; }, true, comment, "Loud!.", ""},
        {2, [](PresetDataId& id) { id.mName = "Bass ( One"; }, true, name, "Bass (One", "Acid/Bass (One"},
        {3, [](PresetDataId& id) { id.mName = "Bass One )"; }, true, name, "Bass One)", "Acid/Bass One)"},
        {4, [](PresetDataId& id) { id.mName = "Bass_One_"; }, true, name, "Bass One ", "Acid/Bass One "},
        // "(" words count as uncapitalised even after the letter behind it was raised; small words stay.
        {5, [](PresetDataId& id) { id.mName = "deep (dark) of night"; }, false, name, "Deep (Dark) of Night",
         "Acid/Deep (Dark) of Night"},
        {5, [](PresetDataId& id) { id.mName = "deep 303 bass"; }, true, name, "Deep 303 Bass", "Acid/Deep 303 Bass"},
        // The path is rebuilt from its parts: a name that also starts the pack's folder name cuts nothing.
        {5,
         [](PresetDataId& id) {
             id.mName = "bass";
             id.mPackName = "bass pack";
         },
         true, name, "Bass", "bass pack/Bass"},
        {6, [](PresetDataId& id) { id.mPackName = "_Acid_"; }, true, pack, "Acid", "Acid/Name"},
        {18, [](PresetDataId& id) { id.mPackName = "acid of lines"; }, true, pack, "Acid of Lines",
         "Acid of Lines/Name"},
        {9, [](PresetDataId& id) { id.mFavorite = true; }, true,
         [](const PresetDataId& id) { return std::string(id.mFavorite ? "liked" : "plain"); }, "plain", ""},
        // No automatic fix: nothing changes and the answer is true.
        {19, [](PresetDataId& id) { id.mName = "odd_name"; }, true, name, "odd_name", ""},
        {4, [](PresetDataId& id) { id.mName.clear(); }, false, name, "", ""},
    };
    const int instrument = 87;
    // ApplyFix works on the issue it is given, both id and path, and writes no file. That is why a
    // controller without a manager can run the whole table.
    SoundDesignerModeController controller(nullptr, instrument);
    for (const Case& c : cases)
    {
        PresetValidationIssue issue;
        issue.mCode = c.code;
        issue.mPreset = Good("Name");
        // Set before setUp so that a row can replace the pack name, as rules 6 and 18 do.
        issue.mPreset.mId.mPackName = "Acid";
        c.setUp(issue.mPreset.mId);
        // Built after setUp, so the path holds the spoiled names as it would on disk. For rule 6
        // it starts as ".../Factory/_Acid_/Name" and must end as ".../Factory/Acid/Name".
        issue.mPath = folder + issue.mPreset.mId.mPackName + "/" + issue.mPreset.mId.mName;
        const std::string before = issue.mPath;
        SCOPED_TRACE(std::to_string(c.code) + " " + before);
        EXPECT_EQ(controller.ApplyFix(issue), c.answer);
        EXPECT_EQ(c.field(issue.mPreset.mId), c.expected);
        EXPECT_EQ(issue.mPath, c.path.empty() ? before : folder + c.path);
    }

    // A user preset made factory moves to the factory folder; one already factory stays where it is.
    PresetValidationIssue issue;
    // Code 8 changes the flag and the path together: the "User" folder becomes "Factory", while
    // the pack folder and the file name stay.
    issue.mCode = 8;
    issue.mPreset = Good("Name");
    issue.mPreset.mId.mIsFactory = false;
    issue.mPath = "/p/Zorvek/User/Acid Lines/Name";
    EXPECT_TRUE(controller.ApplyFix(issue));
    EXPECT_TRUE(issue.mPreset.mId.mIsFactory);
    EXPECT_EQ(issue.mPath, "/p/Zorvek/Factory/Acid Lines/Name");
    // A second run on the already repaired issue must change nothing, so applying the same fix
    // twice does no harm.
    EXPECT_TRUE(controller.ApplyFix(issue));
    EXPECT_EQ(issue.mPath, "/p/Zorvek/Factory/Acid Lines/Name");

    issue.mCode = 16;
    // Code 16 removes this one parameter. "Cutoff" is there to show that the others survive.
    issue.mPreset.mParamValues = {{"HardwareMappingChanged", 1.0f}, {"Cutoff", 0.5f}};
    EXPECT_TRUE(controller.ApplyFix(issue));
    EXPECT_EQ(issue.mPreset.mParamValues.count("HardwareMappingChanged"), 0u);
    EXPECT_EQ(issue.mPreset.mParamValues.count("Cutoff"), 1u);

    issue.mCode = 15;
    // Code 15 does the same for the reserved MIDI configuration among the text values; one of the
    // two entries must be left.
    issue.mPreset.mStringValues = {{"__STATE__RESERVED__MIDICONFIG", "x"}, {"Sample", "a.wav"}};
    EXPECT_TRUE(controller.ApplyFix(issue));
    EXPECT_EQ(issue.mPreset.mStringValues.size(), 1u);

    // Only the multi-instrument host's parts are switched back on.
    issue.mCode = 14;
    issue.mPreset.mParamValues = {{"Part1_OnOff", 0.0f}};
    EXPECT_TRUE(controller.ApplyFix(issue));
    EXPECT_FLOAT_EQ(issue.mPreset.mParamValues.at("Part1_OnOff"), 0.0f);
    // The same value of 0 is now seen as a part of instrument 60 and goes to 1. Under instrument
    // 87 the fix answered true as well, but left the value as it was.
    issue.mPreset.mId.mInstrumentId = 60;
    EXPECT_TRUE(controller.ApplyFix(issue));
    EXPECT_FLOAT_EQ(issue.mPreset.mParamValues.at("Part1_OnOff"), 1.0f);
}

namespace
{
// Reads the preset from disk again, so a check sees what was saved and not what the controller
// holds in memory. A failed read is recorded, but the test goes on with whatever the read left in
// the preset.
PresetData ReadBack(const fs::path& path)
{
    PresetData preset;
    EXPECT_TRUE(PresetData::ReadPresetFile(path, preset, PresetData::eRead_Convert)) << path;
    return preset;
}

// Copies the issues of the given codes, in the order of the codes. The copies matter: a successful
// fix removes its finding from the report, which would pull a reference away. A code without
// findings adds nothing, and the count check keeps at from throwing.
std::vector<PresetValidationIssue> Findings(const PresetValidationReport& report, std::initializer_list<int> codes)
{
    std::vector<PresetValidationIssue> issues;
    for (const int code : codes)
        if (report.Issues().count(code) != 0)
            for (const PresetValidationIssue& issue : report.Issues().at(code))
                issues.push_back(issue);
    return issues;
}
} // namespace

TEST(SoundDesignerFixes, FixAllWritesEachFixOnItsTickAndTheObserversHearAfterwards)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    PresetData careless = Good("warm one");
    careless.mId.mComment = "warm";
    // "Bass_Y" can become "Bass Y", which is free. "Bass_X" would become "Bass X", which the
    // library already holds; the end of the test uses both.
    PresetData underscored = Good("Bass_Y");
    PresetData clashing = Good("Bass_X");
    Library library({Good("Deep and Dark"), careless, underscored, clashing, Good("Bass X")});
    const int instrument = 87;
    SoundDesignerModeController controller(&library.manager, instrument);
    Observer observer;
    controller.AddObserver(&observer);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    controller.StartTask([&] { controller.ValidatePack(); }, false);
    const std::vector<PresetValidationIssue> comments = Findings(controller.mWarnings, {0, 1});
    ASSERT_EQ(comments.size(), 2u);
    // Runs whatever loading and validating left in the queue. After the clear, the tabs recorded
    // belong to the fixes alone.
    PumpMessages();
    observer.mTabs.clear();

    // While a task runs nothing is fixed and the reports stay as they are.
    controller.SetTaskState(Running);
    // The state was set to Running by hand, with no worker behind it. FixPresets must refuse on
    // the state alone.
    EXPECT_FALSE(controller.FixPresets(comments));
    EXPECT_EQ(controller.GetStatus().mText, "A task is running. Wait or cancel it");
    EXPECT_EQ(Findings(controller.mWarnings, {0, 1}).size(), 2u);
    controller.SetTaskState(Idle);

    // Only prepares the run and shows "Fixing...". The work is done by FixNextPreset, one finding
    // for each call, and the test calls it directly instead of waiting for the tick.
    ASSERT_TRUE(controller.FixPresets(comments));
    EXPECT_EQ(controller.GetStatus().mText, "Fixing...");
    controller.FixNextPreset();
    EXPECT_EQ(controller.GetTaskState(), Running) << "one finding per tick";
    controller.FixNextPreset();
    // The number counts findings, not files: both belong to "warm one", one for the capital and
    // one for the full stop.
    EXPECT_EQ(controller.GetStatus().mText, "Fixed 2 Presets");
    // The last fix leaves the state at Finished. The observers are told through the message queue,
    // so nothing has reached them until it is pumped.
    EXPECT_EQ(controller.GetTaskState(), Finished);
    EXPECT_TRUE(observer.mTabs.empty()) << "told after the caller returned";
    PumpMessages();
    EXPECT_EQ(observer.mTabs.size(), 1u);
    controller.DeliverFinishedTask();
    // Both findings were copied while the comment was still "warm". The result "Warm." shows that
    // the second fix builds on the first, "warm" to "Warm" to "Warm.", and does not write its old
    // copy over it.
    EXPECT_EQ(ReadBack(library.File("Acid Lines", "warm one")).mId.mComment, "Warm.");
    EXPECT_TRUE(Findings(controller.mWarnings, {0, 1}).empty());

    // A rename moves the file; one that would land on another preset is refused and both stay.
    PresetValidationIssue move;
    move.mCode = 4;
    move.mPreset = ReadBack(library.File("Acid Lines", "Bass_Y"));
    // Both paths start at the file as it is on disk. The fix rebuilds mPath from the new name, and
    // the file under the old name has to be gone afterwards.
    move.mPath = move.mRecordedPath = library.File("Acid Lines", "Bass_Y").string();
    EXPECT_TRUE(controller.FixPreset(move));
    EXPECT_EQ(controller.GetStatus().mText, "Fixed Bass Y");
    EXPECT_TRUE(fs::exists(library.File("Acid Lines", "Bass Y")));
    EXPECT_FALSE(fs::exists(library.File("Acid Lines", "Bass_Y")));
    // Only the rule's code is carried over from the first issue; preset and both paths are
    // replaced by those of "Bass_X".
    PresetValidationIssue clash = move;
    clash.mPreset = ReadBack(library.File("Acid Lines", "Bass_X"));
    clash.mPath = clash.mRecordedPath = library.File("Acid Lines", "Bass_X").string();
    EXPECT_FALSE(controller.FixPreset(clash));
    // The message names the preset as the fix would have called it, although the file keeps its
    // old name.
    EXPECT_EQ(controller.GetStatus().mText, "Error when trying to fix Bass X");
    EXPECT_TRUE(fs::exists(library.File("Acid Lines", "Bass_X")));
    // The refusal must come before a write: the preset that already owned the name still reads
    // back as itself.
    EXPECT_EQ(ReadBack(library.File("Acid Lines", "Bass X")).mId.mName, "Bass X");
    PumpMessages();
}

TEST(SoundDesignerFixes, ASingleFixThatDoesNotTakeSavesNothingAndKeepsItsFinding)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    PresetData dashed = Good("Dashed");
    // Starts with a dash, so there is no first letter to raise, and ends with a full stop, so rule
    // 1 stays silent. What remains is a single finding that its own fix cannot clear.
    dashed.mId.mComment = "- a dash first.";
    Library library({dashed});
    SoundDesignerModeController controller(&library.manager, 87);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    controller.StartTask([&] { controller.ValidatePack(); }, false);
    const std::vector<PresetValidationIssue> capital = Findings(controller.mWarnings, {0});
    ASSERT_EQ(capital.size(), 1u);
    // Reads the whole file on each call. Comparing bytes is stricter than comparing presets: a
    // file saved again with equal fields but different bytes would be noticed.
    const auto bytes = [&] {
        std::ifstream in(library.File("Acid Lines", "Dashed"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();

    EXPECT_FALSE(controller.FixPreset(capital.front()));
    EXPECT_EQ(controller.GetStatus().mKind, Error);
    EXPECT_EQ(controller.GetStatus().mText, "Error when trying to fix Dashed");
    EXPECT_EQ(Findings(controller.mWarnings, {0}).size(), 1u);
    EXPECT_EQ(bytes(), before);
    PumpMessages();
}

TEST(SoundDesignerFixes, ACancelAfterTheFirstFixKeepsThatOneAndSaysSo)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    std::vector<PresetData> presets;
    for (const char* name : {"one", "two", "three"})
    {
        presets.push_back(Good(name));
        // The closing full stop is already there, so each preset gives exactly one finding of rule
        // 0, three in all.
        presets.back().mId.mComment = "lower case start.";
    }
    Library library(presets);
    const int instrument = 87;
    SoundDesignerModeController controller(&library.manager, instrument);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    controller.StartTask([&] { controller.ValidatePack(); }, false);
    const std::vector<PresetValidationIssue> issues = Findings(controller.mWarnings, {0});
    ASSERT_EQ(issues.size(), 3u);
    ASSERT_TRUE(controller.FixPresets(issues));
    controller.FixNextPreset();
    // Set between two ticks. The next FixNextPreset sees it first, fixes nothing more and closes
    // the run with progress at 1.
    controller.SetTaskState(CancelRequested);
    controller.FixNextPreset();
    EXPECT_EQ(controller.GetStatus().mText, "Fixing cancelled");
    EXPECT_DOUBLE_EQ(controller.GetProgress(), 1.0);
    // Counts the repaired files instead of naming one, because the order in which the findings are
    // worked through is not part of the check.
    int fixed = 0;
    for (const char* name : {"one", "two", "three"})
        fixed += ReadBack(library.File("Acid Lines", name)).mId.mComment == "Lower case start." ? 1 : 0;
    EXPECT_EQ(fixed, 1);
    // Three findings less the one that was fixed: a cancelled run keeps its report in step with
    // the files.
    EXPECT_EQ(Findings(controller.mWarnings, {0}).size(), 2u);
    PumpMessages();
}

namespace
{
// Makes "exports" in the library's folder the export folder and answers its path.
fs::path UseExportFolder(Library& library)
{
    const fs::path exports = library.dir.Path() / "exports";
    fs::create_directories(exports);
    // The folder is looked up when an export runs. The pack CSV test changes it after the
    // controller was built, and the next export already fails on the new value.
    library.manager.mExportFolder = exports.string();
    return exports;
}

// Reads in binary, so line ends arrive as written. A missing file gives the same empty text as an
// empty one; where that matters, the test has to ask for the file's existence as well.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(SoundDesignerExports, ThePackCsvQuotesFormulasAndCommentsComeBackIntoTheirPresets)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    PresetData formula = Good("Acid Formula");
    // A spreadsheet would take this as a formula, so the export puts an apostrophe in front. "-5"
    // below also starts with an operator sign but is a number and must stay bare.
    formula.mId.mComment = "=1+1";
    PresetData number = Good("Minus Five");
    number.mId.mComment = "-5";
    PresetData separated = Good("Bass, Deep");
    // The semicolon separates the cells, so the export replaces it: "Low; round." is written as
    // "Low. round.".
    separated.mId.mComment = "Low; round.";
    Library library({formula, number, separated});
    const fs::path exports = UseExportFolder(library);
    const int instrument = 87;
    SoundDesignerModeController controller(&library.manager, instrument);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));

    controller.StartTask([&] { controller.ExportPackToCsv(); }, false);
    EXPECT_EQ(controller.GetStatus().mText, "Successfully exported to CSV");
    const std::string csv = ReadText(exports / "Acid Lines.csv");
    // The header closes its last column with a semicolon while the preset lines end with the
    // comment itself, as the searches below show.
    EXPECT_EQ(csv.substr(0, csv.find('\n')), "Preset;Designer;Bank;Instrument;Type;Subtype;Artist;Comment;");
    EXPECT_NE(csv.find(";'=1+1\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(";-5\n"), std::string::npos) << "numbers stay numbers";
    EXPECT_NE(csv.find(";Low. round.\n"), std::string::npos);

    // The comments file names each preset by its relative path; edited, it writes the comments back, also for a
    // name holding ",".
    controller.StartTask([&] { controller.ExportComments(); }, false);
    EXPECT_EQ(controller.GetStatus().mText, "Successfully exported comments to text");
    const std::string comments = ReadText(exports / "Acid Lines_COMMENTS.csv");
    const std::string display = InstrumentCatalog::GetDisplayName(87, true);
    EXPECT_NE(comments.find(display + "/Factory/Acid Lines/Bass, Deep;Low. round.\n"), std::string::npos) << comments;
    const fs::path edited = exports / "edited.csv";
    // Three forms of a line. With a semicolon the line is split there, so the comma in "Bass,
    // Deep" stays in the name, and a pair of quotes around the comment is removed. Without a
    // semicolon the comma separates. The lone quote has no partner and is kept as the comment. The
    // temporary stream closes at the end of the statement, so the import finds the text complete.
    std::ofstream(edited) << display + "/Factory/Acid Lines/Bass, Deep;\"Warm, deep.\"\n"
                          << display + "/Factory/Acid Lines/Minus Five,Five below.\n"
                          << display + "/Factory/Acid Lines/Acid Formula;\"\n";
    controller.mImportFilePath = edited.string();
    controller.StartTask([&] { controller.ImportComments(); }, false);
    EXPECT_EQ(controller.GetStatus().mText, "Successfully import comments into presets");
    EXPECT_EQ(ReadBack(library.File("Acid Lines", "Bass, Deep")).mId.mComment, "Warm, deep.");
    EXPECT_EQ(ReadBack(library.File("Acid Lines", "Minus Five")).mId.mComment, "Five below.");
    EXPECT_EQ(ReadBack(library.File("Acid Lines", "Acid Formula")).mId.mComment, "\"") << "a lone quote stays";

    // Paths from the file stay inside the presets folder: nothing outside is read or written.
    const fs::path outside = library.dir.Path() / "outside";
    // Lies in the library's folder but outside the presets. Its content is compared after each
    // attempt, which would show a write through the import.
    std::ofstream(outside) << "keep";
    // Three ways out: a parent step at the start, parent steps behind a valid first part, and an
    // absolute path.
    for (const std::string& bad : {std::string("../outside;x"), display + "/../../outside;x", outside.string() + ";x"})
    {
        SCOPED_TRACE(bad);
        std::ofstream(edited, std::ios::trunc) << bad << "\n";
        controller.StartTask([&] { controller.ImportComments(); }, false);
        // The message repeats the whole line, comment included, so the user can find it in the
        // file.
        EXPECT_EQ(controller.GetStatus().mText, "Cannot load preset " + bad);
        EXPECT_EQ(ReadText(outside), "keep");
    }

    // An export that cannot be written says so in red.
    library.manager.mExportFolder = (library.dir.Path() / "outside" / "sub").string();
    // "outside" is a regular file, so no folder can exist below it. Opening the export fails even
    // for a process with full rights.
    controller.StartTask([&] { controller.ExportArtists(); }, false);
    EXPECT_EQ(controller.GetStatus().mKind, Error);
    EXPECT_EQ(controller.GetStatus().mText, "Error when trying to open file");
}

TEST(SoundDesignerExports, AnExportStoppedWhileWaitingForTheBrowserSaysSoAndWritesNothing)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    Library library({Good("One")});
    const fs::path exports = UseExportFolder(library);
    const int instrument = 87;
    SoundDesignerModeController controller(&library.manager, instrument);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    const struct
    {
        // A pointer to the member function, so that the three exports go through exactly the same
        // steps.
        void (SoundDesignerModeController::*task)();
        const char* file;
    } cases[] = {{&SoundDesignerModeController::ExportPackToCsv, "Acid Lines.csv"},
                 {&SoundDesignerModeController::ExportComments, "Acid Lines_COMMENTS.csv"},
                 {&SoundDesignerModeController::ExportArtists, "Acid Lines_ARTISTS.csv"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        // This thread pumps no messages, so the worker waits for the browser until it is stopped.
        controller.StartTask([&controller, task = c.task] { (controller.*task)(); }, true);
        // Requests the cancel and returns once the worker has ended; the status and the missing
        // file are checked right after it without polling. It must also release a worker that is
        // still waiting for this thread.
        controller.StopTask();
        EXPECT_EQ(controller.GetStatus().mKind, Warning);
        EXPECT_EQ(controller.GetStatus().mText, "Export cancelled");
        EXPECT_FALSE(fs::exists(exports / c.file));
        // Brings the state back to Idle. Without it the next round's StartTask would be refused,
        // because the end of this one was not yet delivered.
        controller.DeliverFinishedTask();
        ASSERT_EQ(controller.GetTaskState(), Idle);
    }
}

TEST(SoundDesignerExports, SpellingFindingsGoOneALineIntoTheExportFolderAndNoneGiveAnEmptyFile)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    Library library({Good("One")});
    const fs::path exports = UseExportFolder(library);
    SoundDesignerModeController controller(&library.manager, 87);
    const fs::path file = exports / "preset_spell_issues.txt";

    // No pack is loaded: this export works from the warnings alone. Having none is a success and
    // still creates the file.
    controller.StartTask([&] { controller.ExportSpellIssues(); }, false);
    EXPECT_EQ(controller.GetStatus().mText, "Successfully exported spell issues to text");
    // ReadText cannot tell an empty file from a missing one, so the existence is checked by
    // itself.
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(ReadText(file), "");

    // Only code 44 is exported. The finding with code 19 between the two must be left out, and the
    // remaining lines keep the order in which they were added.
    controller.mWarnings.AddBareIssue(44, "One: Acdi -> (Acid, Arid)");
    controller.mWarnings.AddBareIssue(19, "not a spelling finding");
    controller.mWarnings.AddBareIssue(44, "One: baas");
    controller.StartTask([&] { controller.ExportSpellIssues(); }, false);
    EXPECT_EQ(controller.GetStatus().mKind, Success);
    EXPECT_DOUBLE_EQ(controller.GetProgress(), 1.0);
    EXPECT_EQ(ReadText(file), "One: Acdi -> (Acid, Arid)\nOne: baas\n");
}

TEST(SoundDesignerExports, ThePackCsvOfAnEmptySourceIsItsHeaderAndACancelKeepsTheLinesWrittenSoFar)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    Library library({Good("One"), Good("Two"), Good("Three"), Good("Four")});
    const fs::path exports = UseExportFolder(library);
    SoundDesignerModeController controller(&library.manager, 87);
    const std::string header = "Preset;Designer;Bank;Instrument;Type;Subtype;Artist;Comment;\n";

    // The load fails, yet the controller keeps the name: the export that follows is called
    // "Nothing Here.csv" and, with no preset to list, holds just the header.
    EXPECT_FALSE(controller.LoadPack("Nothing Here"));
    controller.StartTask([&] { controller.ExportPackToCsv(); }, false);
    EXPECT_EQ(controller.GetStatus().mText, "Successfully exported to CSV");
    EXPECT_EQ(ReadText(exports / "Nothing Here.csv"), header);

    // The worker waits for this thread at each preset. A message of the test's own, posted again each time it
    // runs, cancels once a line is written; the queue may hand the worker one more preset before it, never two.
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    controller.StartTask([&] { controller.ExportPackToCsv(); }, true);
    bool cancelled = false;
    // Posts a copy of itself until the progress leaves 0. The copies refer to these local
    // variables, so the variables have to outlive the last message; once it has cancelled, it
    // posts no further one.
    std::function<void()> cancelOnceALineIsWritten = [&] {
        if (controller.GetProgress() == 0.0)
            juce::MessageManager::callAsync(cancelOnceALineIsWritten);
        else
        {
            // Runs on the very thread the worker waits for. StopTask therefore has to wake the
            // worker and not just wait for its end, or both would stand still.
            controller.StopTask();
            cancelled = true;
        }
    };
    juce::MessageManager::callAsync(cancelOnceALineIsWritten);
    // Ends the wait after a minute, so an export that makes no progress fails the test instead of
    // hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Pumps one message at a time and rests briefly when the queue is empty. The flag is checked
    // between messages, so no further preset is handed over after the cancel.
    while (!cancelled && std::chrono::steady_clock::now() < deadline)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(controller.GetStatus().mKind, Warning);
    EXPECT_EQ(controller.GetStatus().mText, "Export cancelled");
    const std::string csv = ReadText(exports / "Acid Lines.csv");
    ASSERT_EQ(csv.rfind(header, 0), 0u) << csv;
    // Leaves out the header's line end, so this counts the presets written: one or two of the
    // four.
    const auto lines = std::count(csv.begin(), csv.end(), '\n') - 1;
    EXPECT_GE(lines, 1) << csv;
    EXPECT_LE(lines, 2) << csv;
    controller.DeliverFinishedTask();
}

namespace
{
// The browser's view with the filter views the controller binds; its selected rows are the selection.
struct SelectionView : presetlist::FakeBrowserView
{
    SelectionView()
    {
        // The controller looks the filter views up under these names, so they have to match its
        // own spelling exactly.
        for (const char* name : {"List Packs Filter", "List Types Filter", "List Characteristics Styles Filter",
                                 "Home Banks Filter", "List Subtypes Filter"})
            Add(name);
    }
    // Another name for the base class's vector, not a second list: what a test writes here is what
    // the browser reads as the selected rows.
    std::vector<int>& rows = selectedIndices;
};

// Knows a single parameter, id 3. The empty name for other ids makes the formatter fall back to
// the number itself.
class NamingManager : public Manager
{
public:
    std::string GetParamNameById(PresetParamId id) override { return id == 3 ? "Cutoff" : ""; }
};

// Comment and metadata are the same for all presets built here, so a comparison can differ only in
// the time stamp and the parameter values. The quotes in the comment exercise the doubling in the
// CSV.
PresetData Compared(const std::string& name, uint64_t time, std::map<std::string, float> values)
{
    PresetData preset = Good(name);
    preset.mId.mSaveTime = time;
    preset.mId.mComment = "Say \"hi\"";
    preset.mId.mMetadata = {{"Tempo", "120"}};
    preset.mParamValues = std::move(values);
    return preset;
}

// Selects the named presets of the result list, in the order given.
void Select(Library& library, SelectionView& view, const std::vector<std::string>& names)
{
    // The manager hands out an interface. The cast has to succeed, because its result is
    // dereferenced without a check.
    PresetBrowserController& browser = *dynamic_cast<PresetBrowserController*>(
        library.manager.FindPresetBrowserController());
    // Row numbers count within the current result list, so a selection has to be made again after
    // the list was filtered anew.
    const auto& rows = browser.GetModel().GetResultList();
    view.rows.clear();
    for (const std::string& name : names)
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].mId.mName == name)
                view.rows.push_back(static_cast<int>(i));
    // Catches a name that is missing from the list or appears twice. ASSERT leaves only this
    // helper; the calling test goes on with the failure recorded.
    ASSERT_EQ(view.rows.size(), names.size());
}
} // namespace

TEST(SoundDesignerComparison, DataParameterValuesReadAsMappingsSamplesBinaryOrText)
{
    NamingManager manager;
    const std::string sample = ISamplesManager::SerializeAudioSample(ISamplesManager::AudioSample("/s/kick.wav", 2));
    // A mapping holds a four-byte id, lowest byte first: all bits set means none, 3 has a name,
    // and 7 has none and stays a number. Two bytes are too short for an id and are shown as hex.
    // Zero bytes between texts become one space and are dropped at the end; other control bytes
    // lead to hex, but a tab counts as text.
    const struct
    {
        std::string name;
        // Given with an explicit length in the rows that contain zero bytes, since a plain literal
        // would end at the first one.
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"__Mapped1", std::string("\xff\xff\xff\xff", 4), "None"},
        {"__HW_Mapped2", std::string("\x03\x00\x00\x00", 4), "Cutoff"},
        {"Macro1_Mapped1", std::string("\x07\x00\x00\x00", 4), "7"},
        {"Macro1_Mapped1", std::string("\x03\x00", 2), "(hexdump) 0300"},
        {"Osc_SampleObject", sample, "AudioSample(\"/s/kick.wav\", 2, -1)"},
        {"Osc_SampleObject", "", "AudioSample()"},
        {"Blob", std::string("ab\x01\xc3", 4), "(hexdump) 616201c3"},
        {"Name", std::string("one\0\0two\0\0", 10), "one two"},
        {"Name", "tab\there", "tab\there"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name + " " + c.expected);
        EXPECT_EQ(FormatDataParameterValue(&manager, c.name, c.bytes), c.expected);
    }
    // The flag tells whether the preset has the value at all. A present cell is quoted and its
    // inner quotes are doubled; an absent one is left bare, which keeps it apart from a present
    // but empty text.
    EXPECT_EQ(FormatCsvCell({"a \"b\"", true}), "\"a \"\"b\"\"\"");
    EXPECT_EQ(FormatCsvCell({"ignored", false}), "");
}

TEST(SoundDesignerComparison, AHostPresetsPartsGoToTheirOwnTablesWithoutTheirPrefix)
{
    PresetData host = Good("Layered");
    host.mId.mInstrumentId = 60;
    host.mId.mMode = PresetDataId::eMode_Multi;
    host.mChildren = {Good("Lower").mId, Good("Upper").mId};
    // The prefix decides the table: "_Slot1_" and "_Slot2_" lead to the parts and are cut off, and
    // "Balance" without a prefix stays with the host.
    host.mParamValues = {{"Balance", 0.5f}, {"_Slot1_Cutoff", 0.25f}, {"_Slot2_Cutoff", 0.75f}};
    // Cutting "_Slot2_" off leaves "__Mapped1" with both of its underscores, so the value is still
    // recognised as a mapping and reads "None".
    host.mStringValues = {{"_Slot2___Mapped1", std::string("\xff\xff\xff\xff", 4)}};
    Manager manager;
    PresetComparisonTable hostTable, part1, part2;
    PresetComparisonCollector collector(&manager);
    // The three tables are filled from this one record; the last argument of AddPreset picks the
    // host itself with 0 or a part with 1 and 2. The record is passed by address and has to stay
    // alive meanwhile.
    collector.SetCurrentRecord(&host);
    collector.AddPreset(hostTable, host.mId, 0);
    collector.AddPreset(part1, host.mChildren[0], 1);
    collector.AddPreset(part2, host.mChildren[1], 2);
    const auto keys = [](const ComparisonParamRows& rows) {
        std::vector<std::string> names;
        for (const auto& [key, cells] : rows)
            names.push_back(key.mName + "=" + cells.back().mText);
        return names;
    };
    EXPECT_EQ(keys(hostTable.mParameters), (std::vector<std::string> {"Balance=0.500"}));
    EXPECT_EQ(keys(part1.mParameters), (std::vector<std::string> {"Cutoff=0.250"}));
    EXPECT_EQ(keys(part2.mParameters), (std::vector<std::string> {"Cutoff=0.750"}));
    EXPECT_EQ(keys(part2.mDataParameters), (std::vector<std::string> {"__Mapped1=None"}));
    EXPECT_TRUE(hostTable.mDataParameters.empty());
    // The mode comes from the part's own id, so a part of a multi preset still reads "Single".
    EXPECT_EQ(part1.mInfo.at("Mode").back().mText, "Single");
    EXPECT_EQ(hostTable.mInfo.at("Mode").back().mText, "Multi");
}

// Many Linux hosts set a locale with a decimal comma; the exported value texts must still read 0.500.
TEST(SoundDesignerComparison, ValueTextsKeepADecimalPointInAHostLocaleWithADecimalComma)
{
    // Changes the locale for this scope. On a system that has no such locale the test proves
    // nothing and is skipped.
    testkit::ScopedDecimalComma comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    PresetData preset = Good("Plain");
    preset.mParamValues = {{"Cutoff", 0.5f}};
    Manager manager;
    PresetComparisonTable described, plain;
    // The two collectors take different ways to a text: with a manager the value has three
    // decimals, without one it has six. Either way could pick up the locale's comma, so both are
    // checked.
    PresetComparisonCollector withManager(&manager);
    withManager.SetCurrentRecord(&preset);
    withManager.AddPreset(described, preset.mId, 0);
    PresetComparisonCollector withoutManager(nullptr);
    withoutManager.SetCurrentRecord(&preset);
    withoutManager.AddPreset(plain, preset.mId, 0);
    ASSERT_EQ(described.mParameters.size(), 1u);
    ASSERT_EQ(plain.mParameters.size(), 1u);
    EXPECT_EQ(described.mParameters.begin()->second.back().mText, "0.500");
    EXPECT_EQ(plain.mParameters.begin()->second.back().mText, "0.500000");
}

TEST(SoundDesignerComparison, OnePresetIsWrittenWholeAndComparisonsKeepWhatDiffers)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    // "Reso" is equal in all three, "Cutoff" differs in the second and "Drive" exists only there.
    // That gives one row to drop, one to keep and one to add.
    Library library({Compared("Acid One", 100, {{"Cutoff", 0.5f}, {"Reso", 0.25f}}),
                     Compared("Acid Two", 200, {{"Cutoff", 0.75f}, {"Reso", 0.25f}, {"Drive", 0.5f}}),
                     Compared("Acid Three", 300, {{"Cutoff", 0.5f}, {"Reso", 0.25f}})});
    SelectionView view;
    auto& browser = *dynamic_cast<PresetBrowserController*>(library.manager.FindPresetBrowserController());
    browser.setBrowserComponent(&view);
    // Fills the result list from the whole library, which Select needs in order to find its rows.
    browser.ClearFilters(true);
    SoundDesignerModeController controller(&library.manager, 87);
    const fs::path out = library.dir.Path() / "presets.csv";

    Select(library, view, {"Acid One"});
    controller.StartTask([&] { controller.ExportPresetsCsv(out.string(), false); }, false);
    EXPECT_EQ(controller.GetStatus().mText, "Export done");
    const std::string instrument = InstrumentCatalog::GetNameWithOverride(87);
    // The characteristics travel as "category,value" items of one metadata text, each its own row.
    const PresetDataId& id = Good("").mId;
    // The expected text has one characteristics row, so this relies on the fixture's preset
    // carrying one category with one value.
    const auto& [category, values] = *id.mCharacteristics.begin();
    // The whole file is compared: sections stay even when they are empty, rows are in alphabetical
    // order, and the comment's quotes appear doubled.
    EXPECT_EQ(ReadText(out), "Preset,\"Acid One\"\n"
                             "\nInfo\n"
                             "Bank,\"Acid Lines\"\n"
                             "Comment,\"Say \"\"hi\"\"\"\n"
                             "Factory,\"Yes\"\n"
                             "Favorite,\"No\"\n"
                             "Instrument,\"" +
                                 instrument +
                                 "\"\n"
                                 "Mode,\"Single\"\n"
                                 "Sound Designer,\"Velmora\"\n"
                                 "Store Product Id,\"\"\n"
                                 "Timestamp,\"100\"\n"
                                 "Variation,\"\"\n"
                                 "Version,\"\"\n"
                                 "\nMetadata\n" +
                                 category + ",\"" + values.front() +
                                 "\"\n"
                                 "Subtype,\"" +
                                 id.mSubtype +
                                 "\"\n"
                                 "Tempo,\"120\"\n"
                                 "Type,\"" +
                                 id.mType +
                                 "\"\n"
                                 "\nParameters\n"
                                 "Cutoff,\"0.500\"\n"
                                 "Reso,\"0.250\"\n"
                                 "\nData Parameters\n");

    // Two presets: only the differing rows, and the parameter only the second has among the added ones.
    Select(library, view, {"Acid One", "Acid Two"});
    controller.StartTask([&] { controller.ExportPresetsCsv(out.string(), true); }, false);
    // "Comment" and "Reso" are equal and vanish. "Acid One" has no "Drive", so its cell is empty
    // and unquoted, and the row belongs to the added parameters.
    EXPECT_EQ(ReadText(out), "Preset,\"Acid One\",\"Acid Two\"\n"
                             "\nInfo\n"
                             "Timestamp,\"100\",\"200\"\n"
                             "\nMetadata\n"
                             "\nModified Parameters\n"
                             "Cutoff,\"0.500\",\"0.750\"\n"
                             "\nAdded Parameters\n"
                             "Drive,,\"0.500\"\n"
                             "\nModified Data Parameters\n"
                             "\nAdded Data Parameters\n");

    // Three presets keep the plain titles and no added sections; "Drive" differs by being absent.
    Select(library, view, {"Acid One", "Acid Two", "Acid Three"});
    controller.StartTask([&] { controller.ExportPresetsCsv(out.string(), true); }, false);
    const std::string three = ReadText(out);
    // "Drive" ends after the second preset: the third has no value, and no trailing comma is
    // written for it.
    EXPECT_NE(three.find("\nParameters\nCutoff,\"0.500\",\"0.750\",\"0.500\"\nDrive,,\"0.500\"\n\nData Parameters\n"),
              std::string::npos)
        << three;
    EXPECT_EQ(three.find("Added"), std::string::npos);

    // Too small a selection, an unreadable preset and an unwritable file write nothing and say so.
    const std::string kept = ReadText(out);
    // The second argument of the export asks for a comparison, which needs two presets; the plain
    // export below needs one.
    Select(library, view, {"Acid One"});
    controller.StartTask([&] { controller.ExportPresetsCsv(out.string(), true); }, false);
    EXPECT_EQ(controller.GetStatus().mText, "Need to select at least 2 presets in the result list.");
    view.rows.clear();
    controller.StartTask([&] { controller.ExportPresetsCsv(out.string(), false); }, false);
    EXPECT_EQ(controller.GetStatus().mText, "Need to select at least 1 preset in the result list.");
    Select(library, view, {"Acid One", "Acid Three"});
    // Removed after indexing, so the row can still be selected and only the reading fails.
    fs::remove(library.File("Acid Lines", "Acid Three"));
    controller.StartTask([&] { controller.ExportPresetsCsv(out.string(), true); }, false);
    EXPECT_EQ(controller.GetStatus().mKind, Error);
    EXPECT_EQ(controller.GetStatus().mText.rfind("Failed to read ", 0), 0u) << controller.GetStatus().mText;
    // The earlier export is intact, so the presets have to be read before the output file is
    // opened for writing.
    EXPECT_EQ(ReadText(out), kept);
    Select(library, view, {"Acid One"});
    controller.StartTask([&] { controller.ExportPresetsCsv((library.dir.Path() / "no/such/x.csv").string(), false); },
                         false);
    EXPECT_EQ(controller.GetStatus().mKind, Error);
    EXPECT_EQ(controller.GetStatus().mText, "Error when trying to open file");
    // The view is destroyed before the library, whose browser still refers to it, so it has to be
    // detached first.
    browser.ClearBrowserComponent();
}

namespace
{
std::vector<std::string> ResultNames(Library& library)
{
    std::vector<std::string> names;
    auto* browser = dynamic_cast<PresetBrowserController*>(library.manager.FindPresetBrowserController());
    for (const PresetListEntry& row : browser->GetModel().GetResultList())
        names.push_back(row.mId.mName);
    return names;
}
} // namespace

TEST(SoundDesignerBatch, AVariationCopyIsRefusedForAnInstrumentThatIsNoEffect)
{
    // The catalogue holds no effect, so this product's variation copy ends before touching any file.
    const juce::ScopedJuceInitialiser_GUI toolkit;
    Library library({Good("One")});
    SoundDesignerModeController controller(&library.manager, 87);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    // The empty name is refused first, even though the instrument would be refused as well.
    for (const auto& [variation, text] :
         {std::pair<std::string, std::string> {"", "Variation is empty."}, {"Soft", "This instrument is not an FX."}})
    {
        // The variation is copied into the lambda under a new name because C++17 does not let a
        // lambda capture a structured binding directly.
        controller.StartTask([&, v = variation] { controller.ConvertToVariation(v); }, false);
        EXPECT_EQ(controller.GetStatus().mKind, Error);
        EXPECT_EQ(controller.GetStatus().mText, text);
    }
    EXPECT_EQ(ReadBack(library.File("Acid Lines", "One")).mId.mPackName, "Acid Lines");
    // Two created, none replaced, five to do: 5 - 2 - 0 leaves 3.
    const ConversionCounts cancelled {2, 0, std::vector<PresetDataId>(5)};
    EXPECT_EQ(cancelled.ToText(), "(Presets :2 created, 0 replaced, 3 left)");
}

TEST(SoundDesignerBatch, AVariationCopyCountsWhatItSavedAndEndsRedAtASaveThatFails)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    Library library({Good("One"), Good("Two")});
    SoundDesignerModeController controller(&library.manager, 87);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    const PresetCatalog::VariationSet set {"Mode", {"Soft", "Hard", "Crush"}, false};
    // Calls the copy step directly. ConvertToVariation would refuse this instrument, as the test
    // above shows, so the counting could not be reached through it.
    const auto copy = [&](const std::string& variation, size_t index) {
        controller.StartTask([&] { controller.CopyToVariation(variation, set, index); }, false);
        return controller.GetStatus();
    };

    EXPECT_EQ(copy("Hard", 1).mText, "Convert to VariationHard: OK (Presets :2 created, 0 replaced, 0 left)");
    const PresetData hard = ReadBack(library.File("Hard", "One"));
    // The position in the set becomes the parameter's value: "Hard" has index 1 of three, so 1 /
    // (3 - 1) = 0.5.
    EXPECT_FLOAT_EQ(hard.mParamValues.at("Mode"), 0.5f);
    // The same copy again finds its two files in place and counts them as replaced, not created.
    EXPECT_EQ(copy("Hard", 1).mText, "Convert to VariationHard: OK (Presets :0 created, 2 replaced, 0 left)");
    EXPECT_TRUE(fs::exists(library.File("Acid Lines", "One"))) << "the source stays";

    // A copy that cannot be written is neither counted nor reported as converted.
    fs::create_directories(library.File("Crush", "One").parent_path());
    testkit::ImmutableFolderTree lock(library.File("Crush", "One").parent_path());
    if (!lock.IsLocked())
        GTEST_SKIP() << "this file system cannot lock the pack folder";
    const Status failed = copy("Crush", 2);
    // Unlocked before the checks, so the folder can be removed again whatever they find.
    lock.Unlock();
    EXPECT_EQ(failed.mKind, Error);
    // Compares with the folder's path only, so it does not matter which of the two presets is
    // tried first.
    EXPECT_EQ(failed.mText.rfind("Error when saving preset " + library.File("Crush", "").string(), 0), 0u)
        << failed.mText;
    // Two left of two: the run ends at the first failed save, and the preset that failed counts as
    // left.
    EXPECT_NE(failed.mText.find(". (Presets :0 created, 0 replaced, 2 left)"), std::string::npos) << failed.mText;
    EXPECT_FALSE(fs::exists(library.File("Crush", "One")));
}

TEST(SoundDesignerBatch, FiltersFillTheResultListAndTheParameterFilterWritesItsMatches)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    PresetData low = Good("Low");
    low.mParamValues = {{"Cutoff", 0.25f}};
    PresetData half = Good("Half");
    half.mParamValues = {{"Cutoff", 0.5f}};
    PresetData high = Good("High");
    high.mParamValues = {{"Cutoff", 0.75f}};
    high.mId.mSoundDesigner = "Other";
    PresetData none = Good("None");
    Library library({low, half, high, none});
    auto& browser = *dynamic_cast<PresetBrowserController*>(library.manager.FindPresetBrowserController());
    SelectionView view;
    browser.setBrowserComponent(&view);
    SoundDesignerModeController controller(&library.manager, 87);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    // Takes its list by value and sorts the copy; the order of the result list is not part of
    // these checks.
    const auto sorted = [](std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    };

    controller.StartTask([&] { controller.FilterBySoundDesigner("ALL"); }, false);
    EXPECT_EQ(controller.GetStatus().mText, "4 presets match. See the result list");
    EXPECT_EQ(sorted(ResultNames(library)), (std::vector<std::string> {"Half", "High", "Low", "None"}));
    controller.StartTask([&] { controller.FilterBySoundDesigner("Other"); }, false);
    EXPECT_EQ(ResultNames(library), (std::vector<std::string> {"High"}));
    // Names compare exactly: no match leaves the list as it was.
    controller.StartTask([&] { controller.FilterBySoundDesigner("velmora"); }, false);
    EXPECT_EQ(controller.GetStatus().mKind, Warning);
    EXPECT_EQ(controller.GetStatus().mText, "No preset match");
    EXPECT_EQ(ResultNames(library), (std::vector<std::string> {"High"}));

    const fs::path exports = library.dir.Path() / "exports";
    fs::create_directories(exports);
    controller.SetExportFolder(exports.string());
    EXPECT_EQ(controller.GetStatus().mText, "New path : " + exports.string());
    // The list held just "High" before, yet "Half" and "Low" appear: the filter searches the
    // loaded pack, not the previous result. 0.25, 0.5 and 0.75 are exact as floats, so the limit
    // of 0.5 itself matches reliably. "None" lacks the parameter and is left out.
    controller.StartTask([&] { controller.FilterByParameterValue("Cutoff", LessOrEqual, 0.5f); }, false);
    EXPECT_EQ(sorted(ResultNames(library)), (std::vector<std::string> {"Half", "Low"}));
    std::istringstream csv(ReadText(exports / "Cutoff.csv"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(csv, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Preset,Value");
    EXPECT_EQ(sorted({lines[1], lines[2]}), sorted({library.File("Acid Lines", "Half").string() + ",0.5",
                                                    library.File("Acid Lines", "Low").string() + ",0.25"}));
    controller.StartTask([&] { controller.FilterByParameterValue("Cutoff", Less, 0.5f); }, false);
    EXPECT_EQ(ResultNames(library), (std::vector<std::string> {"Low"}));
    // A comparison value outside the enumeration matches nothing and ends like an ordinary search
    // without a result.
    controller.StartTask(
        [&] { controller.FilterByParameterValue("Cutoff", static_cast<ParameterComparison>(9), 0.5f); }, false);
    EXPECT_EQ(controller.GetStatus().mText, "No preset match");
    browser.ClearBrowserComponent();
}

TEST(SoundDesignerBatch, TheBulkSetterChangesOnlyWhatItMayAndNamesThePackSizeAtTheEnd)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    PresetData first = Good("First");
    first.mParamValues = {{"Cutoff", 0.25f}};
    first.mStringValues = {{"Label", "old"}};
    PresetData second = Good("Second");
    Library library({first, second});
    SoundDesignerModeController controller(&library.manager, 87);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    // The last argument allows the parameter to be created in presets that lack it.
    const auto set = [&](const std::string& name, const std::string& value, bool create) {
        controller.StartTask([&] { controller.SetParameterOnAllPresets(name, value, create); }, false);
        return controller.GetStatus();
    };
    const PresetData before = ReadBack(library.File("Acid Lines", "First"));

    // 1.5 is not written to either preset. The number in the text is the size of the pack, not the
    // count of changed presets, so it reads 2 all the same.
    EXPECT_EQ(set("Cutoff", "1.5", true).mText, "Cutoff  changed to 1.5 for 2 presets");
    EXPECT_EQ(ReadBack(library.File("Acid Lines", "First")).mParamValues, before.mParamValues);
    EXPECT_EQ(set("Missing", "text", true).mText, "Missing  changed to text for 2 presets");
    // Creating works for numbers alone: a text is not added to a preset that lacks the parameter,
    // even with the permission given.
    EXPECT_EQ(ReadBack(library.File("Acid Lines", "Second")).mStringValues.count("Missing"), 0u);

    set("Cutoff", "0.75", false);
    EXPECT_FLOAT_EQ(ReadBack(library.File("Acid Lines", "First")).mParamValues.at("Cutoff"), 0.75f);
    // Without the permission to create, "Second" stays without a "Cutoff"; the next call grants it
    // and adds the value there.
    EXPECT_EQ(ReadBack(library.File("Acid Lines", "Second")).mParamValues.count("Cutoff"), 0u);
    set("Cutoff", "0.5", true);
    EXPECT_FLOAT_EQ(ReadBack(library.File("Acid Lines", "Second")).mParamValues.at("Cutoff"), 0.5f);
    set("Label", "new", false);
    EXPECT_EQ(ReadBack(library.File("Acid Lines", "First")).mStringValues.at("Label"), "new");
    EXPECT_EQ(ReadBack(library.File("Acid Lines", "First")).mId.mName, "First");
}

TEST(SoundDesignerBatch, ABulkSetIntoAPackThatCannotBeWrittenKeepsTheOldFileAndRowAndSaysSo)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    PresetData first = Good("First");
    first.mParamValues = {{"Cutoff", 0.25f}};
    Library library({first});
    SoundDesignerModeController controller(&library.manager, 87);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    const fs::path pack = library.dir.Path() / "Zorvek/Factory/Acid Lines";
    // Taken before the folder is locked, to be compared byte for byte after the failed save.
    const std::string before = ReadText(library.File("Acid Lines", "First"));
    testkit::ImmutableFolderTree lock(pack);
    if (!lock.IsLocked())
        GTEST_SKIP() << "this file system cannot lock the pack folder";

    controller.StartTask([&] { controller.SetParameterOnAllPresets("Cutoff", "0.75", false); }, false);
    lock.Unlock();
    EXPECT_EQ(controller.GetStatus().mKind, Error);
    EXPECT_EQ(controller.GetStatus().mText, "Cannot save 1 of 1 presets: Cutoff not changed there");
    EXPECT_EQ(ReadText(library.File("Acid Lines", "First")), before);
    // The index is checked as well: the filter reads the preset's row, which must not have been
    // lost along with the failed save.
    controller.StartTask([&] { controller.FilterBySoundDesigner("ALL"); }, false);
    EXPECT_EQ(ResultNames(library), (std::vector<std::string> {"First"}));
}

namespace
{
// The order of a directory listing is unspecified, so the names are sorted. Everything in the
// folder is listed, so a leftover temporary file would fail the comparison too.
std::vector<std::string> PackFiles(Library& library)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(library.dir.Path() / "Zorvek/Factory/Acid Lines"))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace

TEST(SoundDesignerEdits, NameEditsRenameFilesAndNeverLandOnAnotherPreset)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    Library library({Good("Bass X"), Good("Bass"), Good("DEEP BASS_ONE"), Good("Lead X X")});
    SoundDesignerModeController controller(&library.manager, 87);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    const auto run = [&](const std::function<void()>& task) {
        controller.StartTask(task, false);
        return controller.GetStatus();
    };

    // Removing "X" from "Bass X" would land on "Bass": both stay. Only the first occurrence goes.
    EXPECT_EQ(run([&] { controller.SetAffix(true, false, " X"); }).mText, "Affix Changed");
    // "Lead X X" loses its first " X" and becomes "Lead X". "Bass" and "DEEP BASS_ONE" do not
    // contain the text and keep their names.
    EXPECT_EQ(PackFiles(library), (std::vector<std::string> {"Bass", "Bass X", "DEEP BASS_ONE", "Lead X"}));

    // A prefix gives each preset a new file; the old ones and their rows go.
    EXPECT_EQ(run([&] { controller.SetAffix(true, true, "Acid "); }).mText, "Affix Changed");
    EXPECT_EQ(PackFiles(library),
              (std::vector<std::string> {"Acid Bass", "Acid Bass X", "Acid DEEP BASS_ONE", "Acid Lead X"}));
    auto* browser = dynamic_cast<PresetBrowserController*>(library.manager.FindPresetBrowserController());
    // Asks the index for the old path. The empty key means that the row went together with the
    // file.
    EXPECT_EQ(browser->GetModel().GetPresetKey(library.File("Acid Lines", "Bass").string()), "");

    EXPECT_EQ(run([&] { controller.CapitalizeNames(); }).mText, "Conversion Done");
    EXPECT_EQ(PackFiles(library),
              (std::vector<std::string> {"Acid Bass", "Acid Bass X", "Acid Deep Bass_One", "Acid Lead X"}));
}

TEST(SoundDesignerEdits, TheCasingRuleLowersOnlyCapitalsInsideAWord)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    // A capital is lowered when a letter or a hyphen stands before it. After a digit or an
    // underscore it begins a word and stays: "303BASS" gives "303Bass", "BASS_ONE" gives
    // "Bass_One", but "A-B" gives "A-b". The "D" in "McDONALD" follows a letter and is lowered.
    const struct
    {
        const char* before;
        const char* after;
    } cases[] = {{"DEEP BASS_ONE", "Deep Bass_One"}, {"303BASS", "303Bass"}, {"McDONALD", "Mcdonald"}, {"A-B", "A-b"}};
    std::vector<PresetData> presets;
    for (const auto& c : cases)
        presets.push_back(Good(c.before));
    Library library(presets);
    SoundDesignerModeController controller(&library.manager, 87);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    controller.StartTask([&] { controller.CapitalizeNames(); }, false);
    std::vector<std::string> expected;
    for (const auto& c : cases)
        expected.push_back(c.after);
    // PackFiles returns its names sorted, so the expected ones have to be sorted in the same way.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(PackFiles(library), expected);
}

TEST(SoundDesignerEdits, MacroNamesAreWrittenInPlaceAndThePackCheckSetsItsFlags)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    PresetData first = Good("First");
    // Covers the lengths that are treated differently: two letters become capitals altogether, a
    // longer name keeps one capital at its start, a single letter is raised, and an empty name
    // stays empty.
    first.mStringValues = {
        {"__Macro1_Name", "fX"}, {"__Macro2_Name", "DARK PAD"}, {"__Macro3_Name", "x"}, {"__Macro4_Name", ""}};
    PresetData second = Good("Second");
    second.mStringValues = {{"__Macro1_Name", "Mine"}};
    Library library({first, second});
    SoundDesignerModeController controller(&library.manager, 87);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));

    controller.StartTask([&] { controller.ReformatMacroNames(); }, false);
    EXPECT_EQ(controller.GetStatus().mText, "Reformat Macros Done");
    EXPECT_EQ(
        ReadBack(library.File("Acid Lines", "First")).mStringValues,
        (std::map<std::string, std::string> {
            {"__Macro1_Name", "FX"}, {"__Macro2_Name", "Dark pad"}, {"__Macro3_Name", "X"}, {"__Macro4_Name", ""}}));

    // The macro is counted from zero, so 2 addresses "__Macro3_Name". The entry is added where it
    // was missing, and "__Macro1_Name" keeps its text.
    controller.StartTask([&] { controller.RenameMacros(2); }, false);
    EXPECT_EQ(controller.GetStatus().mText, "Rename Macros Done");
    const auto names = ReadBack(library.File("Acid Lines", "Second")).mStringValues;
    EXPECT_EQ(names, (std::map<std::string, std::string> {{"__Macro1_Name", "Mine"}, {"__Macro3_Name", "Time"}}));

    // Every preset of the pack has the product's id.
    controller.CheckPackInstrument();
    EXPECT_TRUE(controller.mAllPresetsSameInstrument);
    EXPECT_FALSE(controller.mMultiHostPack);

    // The effect-bus copy needs its base and accepts only host presets.
    controller.StartTask([&] { controller.DuplicateFx("Nobody"); }, false);
    EXPECT_EQ(controller.GetStatus().mText, "Base Preset Nobody not initialized");
    controller.StartTask([&] { controller.DuplicateFx("First"); }, false);
    // Finding the base preset is enough for this status. Neither preset of the pack is a host
    // preset, so there is none here that could take the copy.
    EXPECT_EQ(controller.GetStatus().mText, "Duplicate FX from First: OK");

    // A multi conversion of single presets turns them into host presets under their own names.
    controller.StartTask([&] { controller.ConvertPresetsToMulti(); }, false);
    EXPECT_EQ(controller.GetStatus().mText, "Conversion Done");
}

TEST(SoundDesignerEdits, ResettingAllMacrosOfASinglePresetOnlyRemovesThem)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    PresetData single = Good("Single");
    single.mParamValues = {{"Cutoff", 0.5f}};
    single.mStringValues = {{"__Macro1_Name", "Bright"}};
    Library library({single});
    SoundDesignerModeController controller(&library.manager, 87);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    PresetData preset = ReadBack(library.File("Acid Lines", "Single"));
    // Added in memory after reading, so the reset has a macro value to remove besides the macro
    // name from the file.
    preset.mParamValues["__Macro1_Value"] = 0.25f;
    const PresetData before = preset;
    controller.ResetPresetMacros(preset, std::nullopt);
    // The expected preset is built with the removal function itself for 0, 1 and 2, so the test
    // states that the reset does this much and nothing beyond it.
    PresetData expected = before;
    expected.RemoveMacrosParameters(0);
    expected.RemoveMacrosParameters(1);
    expected.RemoveMacrosParameters(2);
    EXPECT_EQ(preset.mParamValues, expected.mParamValues);
    EXPECT_EQ(preset.mStringValues, expected.mStringValues);
    // A load into the instrument would fail here and leave an Error, as in the next test; the
    // status shows that none was tried.
    EXPECT_EQ(controller.GetStatus().mKind, Success) << "the running instrument is not touched";

    controller.ResetMacros(std::nullopt);
    EXPECT_EQ(controller.GetStatus().mText, "Reset Macros Done");
}

// Resetting one macro loads the preset into the instrument as a host slot; when that load fails the record
// goes back to what was read, and the file keeps the single preset.
TEST(SoundDesignerEdits, AFailedLoadDuringAMacroResetLeavesThePresetFileAsItWas)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    PresetData single = Good("Single");
    single.mParamValues = {{"Cutoff", 0.5f}, {"__Macro1", 0.25f}};
    Library library({single});
    SoundDesignerModeController controller(&library.manager, 87);
    ASSERT_TRUE(controller.LoadPack("Acid Lines"));
    const fs::path file = library.File("Acid Lines", "Single");
    const std::string before = testkit::ReadFile(file);

    PresetData preset = ReadBack(file);
    // A copy of the record as read, because ResetPresetMacros changes its argument in place and
    // has to put it back after the failure.
    const PresetData read = preset;
    EXPECT_FALSE(controller.ResetPresetMacros(preset, 0u));
    EXPECT_FALSE(preset.IsDifferent(read)) << "the conversion for the load is undone";
    EXPECT_EQ(controller.GetStatus().mKind, Error);
    EXPECT_EQ(controller.GetStatus().mText, "Error when loading preset Single");

    controller.ResetMacros(0u);
    EXPECT_EQ(testkit::ReadFile(file), before);
    // The instrument id would be that of the host if the preset converted for the load had been
    // saved.
    EXPECT_EQ(ReadBack(file).mId.mInstrumentId, 87);
}

namespace
{
// Creates the missing parent folders first, as opening a file for writing does not. The stream
// closes at the end of its statement, so the file is complete on return.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A development tree with the factory samples of the product, and an installation beside it.
struct SampleTrees
{
    explicit SampleTrees(const fs::path& root) : dev(root / "dev"), resources(root / "inst" / "resources")
    {
        // The extra element in front has to be skipped on the way to the samples manager. The
        // second sample has no export folder, which must read as an empty text and not shift the
        // list.
        WriteFile(dev / "jucevelmoralib/data/resources/samples/SamplesParameters.xml",
                  "<rootnode><other/><samplesmanager value=\"Zorvek\" export-all=\"1\">"
                  "<sample param=\"Osc_SampleObject\" export-subfolder=\"osc\"/>"
                  "<sample param=\"Preview_SampleObject\" preview=\"1\"/></samplesmanager></rootnode>");
        // The file itself is not created. DevelopmentRoot works its way up from this path to the
        // "dev" folder, so the folders in between have to stay as deep as they are.
        modulePath = (dev / "a/b/c/module.so").string();
        factory = dev / "Zorvek/data/sample/Zorvek";
        // Sits next to the resources folder, not inside it; the controller is given the resources
        // folder and finds the installed samples from there.
        installed = root / "inst/sample/Zorvek";
        // Created even while it is empty, because the sample check examines nothing when this
        // folder is absent.
        fs::create_directories(factory);
    }
    fs::path dev;
    fs::path resources;
    fs::path factory;
    fs::path installed;
    std::string modulePath;
};

PresetData WithSample(const std::string& name, const std::string& parameter, const std::string& path)
{
    PresetData preset = Good(name);
    preset.mStringValues[parameter] = ISamplesManager::SerializeAudioSample(ISamplesManager::AudioSample(path, 1));
    return preset;
}

// A library of one preset and a sound-design controller that finds its sample trees beside it.
struct ImportRig
{
    // The members are built in the order of their declaration: the trees lie in the library's
    // folder and the controller uses the library's manager, so the library has to stay first.
    ImportRig() : library({Good("Existing")}), trees(library.dir.Path() / "trees"), controller(&library.manager, 87)
    {
        controller.mModulePath = trees.modulePath;
        controller.mResourcesFolder = trees.resources.string();
    }
    Library library;
    SampleTrees trees;
    SoundDesignerModeController controller;
};

// Uses at, so a parameter that was erased would throw. An emptied slot has to keep its entry and
// hold a sample with an empty path.
std::string SamplePath(const PresetData& preset, const std::string& parameter)
{
    return ISamplesManager::DeserializeAudioSample(preset.mStringValues.at(parameter)).mPath.ToString();
}
} // namespace

TEST(SoundDesignerImports, TheSampleDescriptionComesFromTheDevelopmentTree)
{
    testkit::TempDir dir;
    SampleTrees trees(dir.Path());
    SampleDescription description;
    ASSERT_TRUE(GetSampleHelper(87, description, DevelopmentRoot(trees.modulePath)));
    EXPECT_EQ(description.mParameters,
              (std::vector<std::pair<std::string, int>> {{"Osc_SampleObject", 0}, {"Preview_SampleObject", 1}}));
    // Parallel to mParameters: the entry at one index belongs to the parameter at the same index.
    EXPECT_EQ(description.mExportSubfolders, (std::vector<std::string> {"osc", ""}));
    EXPECT_TRUE(description.mExportAll);
    // An instrument the description does not list gives false, not an exception.
    EXPECT_FALSE(GetSampleHelper(60, description, DevelopmentRoot(trees.modulePath)));
    {
        testkit::LogCapture log("sample debug\n");
        EXPECT_FALSE(GetSampleHelper(87, description, (dir.Path() / "nowhere").string()));
        // The missing file is named with the source and function in front.
        const auto lines = log.Containing("SamplesParameters.xml file not existing.");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, "error");
        EXPECT_EQ(lines[0].message.rfind("PresetBankImports.cpp:", 0), 0u) << lines[0].message;
        EXPECT_NE(lines[0].message.find("[GetSampleHelper] SamplesParameters.xml file not existing."),
                  std::string::npos)
            << lines[0].message;
    }
    // An empty file, or one without its root node, cannot describe anything.
    for (const char* text : {"", "<samples><samplesmanager value=\"Zorvek\"><sample param=\"Osc\"/></samplesmanager>"
                                 "</samples>"})
    {
        SCOPED_TRACE(text);
        WriteFile(trees.dev / "jucevelmoralib/data/resources/samples/SamplesParameters.xml", text);
        // A file that exists but cannot be understood throws, while a missing one was merely
        // logged and answered with false. Callers have to be ready for both.
        EXPECT_THROW(GetSampleHelper(87, description, DevelopmentRoot(trees.modulePath)), Velmora::CException);
    }
}

TEST(SoundDesignerImports, FactorySamplesAreCheckedRepointedCopiedOrRefused)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    testkit::TempDir dir;
    SampleTrees trees(dir.Path());
    WriteFile(trees.factory / "Factory/kit/have.wav", "have");
    // The same file name with the same content in both trees: the preset may be pointed at the
    // factory copy.
    WriteFile(trees.factory / "Factory/kit/found.wav", "four");
    WriteFile(trees.installed / "Kits/found.wav", "four");
    // The name matches again, but four bytes stand against eight, so the sample must not be
    // exchanged for the factory file.
    WriteFile(trees.factory / "Factory/kit/diff.wav", "four");
    WriteFile(trees.installed / "Kits/diff.wav", "eight...");
    WriteFile(trees.factory / "Factory/kit/lost.wav", "lost");
    // Exists in the installation alone, at a factory path, so it is expected to be copied into the
    // development tree.
    WriteFile(trees.installed / "Factory/kit/copy.wav", "copy");
    WriteFile(dir.Path() / "outside/a.wav", "out");
    // With a source file in place, a copy through the link would succeed and replace "out" by
    // "link" outside the tree. Without this file the refusal could not be told from a missing
    // sample.
    WriteFile(trees.installed / "Factory/link/a.wav", "link");
    fs::create_directory_symlink(dir.Path() / "outside", trees.factory / "Factory/link");

    Manager manager;
    SoundDesignerModeController controller(&manager, 87);
    controller.mModulePath = trees.modulePath;
    controller.mResourcesFolder = trees.resources.string();
    const struct
    {
        std::string sample;
        std::string report;
        // The path the preset holds afterwards. A report and a change can go together: "lost.wav"
        // is pointed at the factory file and still reported, because the installed original is
        // missing.
        std::string after;
    } cases[] = {
        {"Factory/kit/have.wav", "", "Factory/kit/have.wav"},
        {"Kits/found.wav", "", "Factory/kit/found.wav"},
        {"Kits/diff.wav", "Sample Kits/diff.wav found but file not corresponding to the one in Factory for preset P\n",
         "Kits/diff.wav"},
        {"Kits/none.wav", "User Sample in preset : P not found in Factory : Kits/none.wav\n", "Kits/none.wav"},
        {"Kits/lost.wav",
         "Fail to find non Factory sample : " + (trees.installed / "Kits/lost.wav").string() + " for preset P\n",
         "Factory/kit/lost.wav"},
        {"Factory/kit/copy.wav", "", "Factory/kit/copy.wav"},
        {"Factory/kit/gone.wav",
         "Missing Factory Sample : " + (trees.installed / "Factory/kit/gone.wav").string() +
             " not existing for preset P\n",
         "Factory/kit/gone.wav"},
        {"../../x.wav", "Refused sample path ../../x.wav for preset P\n", "../../x.wav"},
        {"/etc/passwd", "Refused sample path /etc/passwd for preset P\n", "/etc/passwd"},
        {"Factory/link/a.wav", "Refused sample path Factory/link/a.wav for preset P\n", "Factory/link/a.wav"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sample);
        PresetData preset = WithSample("P", "Osc_SampleObject", c.sample);
        bool changed = false;
        EXPECT_EQ(controller.CheckFactorySamples(preset, changed), c.report);
        EXPECT_EQ(SamplePath(preset, "Osc_SampleObject"), c.after);
        EXPECT_EQ(changed, c.after != c.sample);
    }
    EXPECT_TRUE(fs::exists(trees.factory / "Factory/kit/copy.wav")) << "a missing factory sample is copied in";
    // The link leads out of the tree even though its path has no parent step, so the refusal has
    // to look at where the path really ends. Neither the target nor a temporary file may have been
    // written.
    EXPECT_EQ(ReadText(dir.Path() / "outside/a.wav"), "out");
    EXPECT_FALSE(fs::exists(dir.Path() / "outside/a.wav.tmp"));

    // A preview slot is emptied without a report.
    PresetData preview = WithSample("P", "Preview_SampleObject", "Kits/none.wav");
    bool changed = false;
    EXPECT_EQ(controller.CheckFactorySamples(preview, changed), "");
    // The caller learns of the emptied slot through this flag alone, since the report is empty.
    EXPECT_TRUE(changed);
    EXPECT_EQ(SamplePath(preview, "Preview_SampleObject"), "");

    // Without the development tree nothing is examined.
    fs::remove_all(trees.factory);
    PresetData missing = WithSample("P", "Osc_SampleObject", "Kits/none.wav");
    EXPECT_EQ(controller.CheckFactorySamples(missing, changed), "");
    // The flag was still true from the preview sample, so the function has to clear it itself,
    // even when it examines nothing.
    EXPECT_FALSE(changed);
}

TEST(SoundDesignerImports, ABankBecomesTheDefaultPresetOrAFactoryBank)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    ImportRig rig;
    Library& library = rig.library;
    SoundDesignerModeController& controller = rig.controller;
    // Takes the presets by value, so a call can build them in place, and exports them to a bank in
    // the library's folder. Its result is the path that the import is given.
    const auto bank = [&](const std::string& file, std::vector<PresetData> presets) {
        const fs::path path = library.dir.Path() / file;
        EXPECT_TRUE(Export(path, presets, {}, {library.dir.Path() / "images", {}}).mSuccess);
        return path.string();
    };
    const auto run = [&](const std::function<void()>& task) {
        controller.StartTask(task, false);
        return controller.GetStatus();
    };

    PresetData one = Good("Round");
    // The tempo, the favourite mark and the name are all things a default preset must not bring
    // along; the checks after the import look for each of them.
    one.mId.mMetadata = {{"Tempo", "120"}};
    one.mId.mFavorite = true;
    controller.mImportFilePath = bank("one.bank", {one});
    EXPECT_EQ(run([&] { controller.ImportAsDefaultBank(); }).mText, "Successfully imported as Default preset");
    const PresetData defaults = ReadBack(library.dir.Path() / "Zorvek/Factory/Factory/Default");
    EXPECT_EQ(defaults.mId.mName, "Default");
    EXPECT_EQ(defaults.mId.mType, "Template");
    EXPECT_EQ(defaults.mId.mSubtype, "");
    EXPECT_FALSE(defaults.mId.mFavorite);
    EXPECT_EQ(defaults.mId.mMetadata.count("Tempo"), 0u);

    controller.mImportFilePath = bank("two.bank", {Good("A"), Good("B")});
    // A default bank is a single preset, so a bank of two is refused instead of taking the first
    // one.
    EXPECT_EQ(run([&] { controller.ImportAsDefaultBank(); }).mText, "Should have only one preset");
    controller.mImportFilePath = (library.dir.Path() / "none.bank").string();
    EXPECT_EQ(run([&] { controller.ImportAsDefaultBank(); }).mText, "Error when trying to open file");

    // A factory bank lands under its sanitised name; a sample that is nowhere says so at the end.
    controller.mImportName = "New/Bank";
    // "C" needs no sample and "D" points to one that is nowhere. A missing sample ends in a
    // warning and not an error, so both presets are still saved.
    controller.mImportFilePath = bank("three.bank", {Good("C"), WithSample("D", "Osc_SampleObject", "Kits/none.wav")});
    const Status status = run([&] { controller.ImportAsFactoryBank(); });
    EXPECT_EQ(status.mKind, Warning);
    EXPECT_EQ(status.mText, "Samples not found in imported presets, please check the logs");
    const fs::path pack = library.dir.Path() / "Zorvek/Factory" / SanitizePathComponent("New/Bank");
    EXPECT_TRUE(ReadBack(pack / "C").mId.mIsFactory);
    // The folder gets the sanitised name, but the preset keeps the name as it was entered, slash
    // included.
    EXPECT_EQ(ReadBack(pack / "D").mId.mPackName, "New/Bank");
    // The slash must not have been taken as a folder level, which would have left a folder "New"
    // with "Bank" inside it.
    EXPECT_FALSE(fs::exists(library.dir.Path() / "Zorvek/Factory/New"));
}

TEST(SoundDesignerImports, BothBankImportsHandEachPresetToThePresetManagersImportHook)
{
    struct HookManager : Manager
    {
        // Records the name the preset has at the moment of the call and leaves the samples alone.
        void PlaceImportedPresetSamples(PresetData& preset, std::vector<FileToImport>&, bool) override
        {
            mPlaced.push_back(preset.mId.mName);
        }
        std::vector<std::string> mPlaced;
    };
    const juce::ScopedJuceInitialiser_GUI toolkit;
    sdtest::BasicLibrary<HookManager> library({Good("Existing")});
    SoundDesignerModeController controller(&library.manager, 87);
    const fs::path one = library.dir.Path() / "one.bank";
    const fs::path two = library.dir.Path() / "two.bank";
    std::vector<PresetData> single {Good("Round")};
    std::vector<PresetData> pair {Good("A"), Good("B")};
    ASSERT_TRUE(Export(one, single, {}, {library.dir.Path() / "images", {}}).mSuccess);
    ASSERT_TRUE(Export(two, pair, {}, {library.dir.Path() / "images", {}}).mSuccess);

    controller.mImportFilePath = one.string();
    controller.StartTask([&] { controller.ImportAsDefaultBank(); }, false);
    // The default import saves its preset as "Default", yet the hook sees "Round": it is called
    // before the preset is renamed.
    EXPECT_EQ(library.manager.mPlaced, std::vector<std::string> {"Round"});
    controller.mImportFilePath = two.string();
    controller.mImportName = "Pair";
    controller.StartTask([&] { controller.ImportAsFactoryBank(); }, false);
    // The list keeps the entry of the first import, and the two presets of the second follow in
    // the order of their bank.
    EXPECT_EQ(library.manager.mPlaced, (std::vector<std::string> {"Round", "A", "B"}));
}

TEST(SoundDesignerImports, AHostPresetWhosePartCannotBeTakenOutStopsTheFactoryImport)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    ImportRig rig;
    Library& library = rig.library;
    SoundDesignerModeController& controller = rig.controller;
    // The bank holds the host's presets before the product's own, so the host preset comes first.
    PresetData host = Good("Host");
    // The id says host and multi, but the preset has neither parts nor slot values, so taking out
    // the first slot must fail.
    host.mId.mInstrumentId = 60;
    host.mId.mMode = PresetDataId::eMode_Multi;
    std::vector<PresetData> presets {Good("Own"), host};
    const fs::path bank = library.dir.Path() / "host.bank";
    ASSERT_TRUE(Export(bank, presets, {}, {library.dir.Path() / "images", {}}).mSuccess);
    controller.mImportFilePath = bank.string();
    controller.mImportName = "Hosted";

    controller.StartTask([&] { controller.ImportAsFactoryBank(); }, false);
    EXPECT_EQ(controller.GetStatus().mKind, Error);
    EXPECT_EQ(controller.GetStatus().mText, "Invalid Slot 1  for preset Host");
    // "Own" would have been saved into this folder. As the import ends at the host preset before
    // it, the folder is not even created.
    EXPECT_FALSE(fs::exists(library.dir.Path() / "Zorvek/Factory/Hosted")) << "nothing after the host preset";
}
