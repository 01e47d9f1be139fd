/*
 * Runs an UndoRecorder and the UndoSystem it owns against an in-memory parameter controller and
 * preset manager. An edit goes from the controller to the recorder, which may turn it into a step
 * of the history; undo and redo come back through the same controller, or through a preset reload.
 * Time is a counter that tests advance by hand, and retries wait in a list until a test runs them,
 * so merge windows and delays are exact. The waits between calls are therefore part of what is
 * tested: changing one can join two steps or keep an edit from being recorded.
 */
#include "wrapperlib/src/VST3/UndoHistory.h"
#include "wrapperlib/src/VST3/UndoRecorder.h"
#include "wrapperlib/src/VST3/UndoableChange.h"
#include "testkit/ScopedDecimalComma.h"

#include "wrapperlib/tests/ParamObjectFixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace WrapperLib;

namespace
{
// The clock's unit is the nanosecond, so this is one millisecond.
constexpr int64_t kMs = 1'000'000;

// Stands in for the controller's edit path: every edit except sources 1, 4 and 8 goes to the recorder
// with the value the parameter holds, then the value is stored.
class EditController : public paramtest::FakeManager
{
public:
    explicit EditController(UndoRecorder& recorder) : mRecorder(recorder) {}

    // The flags go into the descriptor because recording depends on them. The default,
    // SavedInPreset, is enough for an ordinary edit with source 11 to be recorded.
    ParamId AddParam(const std::string& name, ParamId id, uint32_t flags = ParamFlags::SavedInPreset,
                     std::vector<std::string> items = {})
    {
        Add(name, id, std::move(items));
        mDescriptors[id].mName = name;
        mDescriptors[id].mFlags = flags;
        return id;
    }

    void BeginParamEdit(int source, ParamId id) override { mRecorder.BeginParamEdit(source, id, mFlags); }
    void EndParamEdit(int source, ParamId id) override { mRecorder.EndParamEdit(source, id, mFlags); }
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override
    {
        const auto it = mParams.find(id);
        if (it == mParams.end())
            return false;
        // Counted before the source is looked at, so replays and preset loads show up here as well
        // as edits by hand.
        ++mSetsBySource[source];
        // The recorder must be called before the value is stored, because the old value is read
        // from the parameter at this point. Sources 1, 4 and 8 stop here, so their edits stay out
        // of the history whatever the recorder would decide.
        if (source != 1 && source != 4 && source != 8)
            mRecorder.AddParameterUndoableChange(source, id, it->second->GetValue(), value, mFlags);
        it->second->SetValue(ParamValue(value), source, NotifyMode::Always);
        return true;
    }
    void Edit(ParamId id, float value, int source = 11) { SetParamValue(source, id, ParamValue(value)); }

    UndoRecorder& mRecorder;
    // Handed to the recorder with each call, also by the preset manager below, so a test changes
    // the controller's state by writing here.
    UndoControllerFlags mFlags {true, false, false};
    std::map<int, int> mSetsBySource;
};

// A preset manager whose "files" live in memory; loads run at once or when pumped.
class FakePresets : public IUndoPresetManager
{
public:
    FakePresets(EditController& controller, UndoRecorder& recorder) : mController(controller), mRecorder(recorder) {}

    bool HasBrowserController() const override { return mHasBrowser; }
    JuceVelmoraLib::PresetData SnapshotCurrentPreset() override { return GetCurrentPreset(); }
    JuceVelmoraLib::PresetData GetCurrentPreset() const override
    {
        // Id and children come from the last load, while the values are read live from the
        // controller. The record thus includes edits made since that load.
        JuceVelmoraLib::PresetData record = mCurrent;
        for (const auto& [name, id] : mController.mNames)
            record.mParamValues[name] = mController.Get(id);
        return record;
    }
    bool IsPresetModified() const override { return mModified; }
    void MarkPresetModified() override
    {
        mModified = true;
        ++mMarks;
    }
    std::string WriteTempPresetFile(const JuceVelmoraLib::PresetData& record) override
    {
        // The counter is not lowered when a file is removed, so paths stay unique and mFileCount
        // tells how many temporary presets were written in the whole test.
        const std::string path = "tmp/undo-" + std::to_string(++mFileCount) + ".preset";
        mFiles[path] = record;
        return path;
    }
    void LoadPresetFromPath(const std::string& path, int flags, std::function<void(bool)> done) override
    {
        mLastFlags = flags;
        // Path and callback are captured by value because a queued job runs after this call has
        // returned. An unknown path loads nothing and reports false.
        auto job = [this, path, done] {
            const auto it = mFiles.find(path);
            const bool found = it != mFiles.end();
            if (found)
                Load(it->second);
            done(found);
        };
        if (mAsync)
            mQueue.push_back(job);
        else
            job();
    }
    void RemoveTempPresetFile(const std::string& path) override { mFiles.erase(path); }
    std::string GetSelectedPlaylistEntryName() const override { return mEntry; }

    // A preset load as the preset manager runs it: bracketed for undo, values applied with source 4.
    void Load(const JuceVelmoraLib::PresetData& record, int32_t part = 0)
    {
        // The bracket opens while the previous values are still in place, since undoing the load
        // has to bring them back.
        mRecorder.BeginPresetLoadUndo(part, mController.mFlags);
        for (const auto& [name, value] : record.mParamValues)
            mController.SetParamValue(4, mController.Resolve(name), ParamValue(value));
        // Runs inside the bracket and after the preset's values, so what it changes counts as part
        // of the load and wins over the preset.
        if (mDuringLoad)
            mDuringLoad();
        // The recorder is given just a part and flags, so the name in the step's description has
        // to come from here. It must be set before the bracket closes.
        mCurrent.mId = record.mId;
        mCurrent.mChildren = record.mChildren;
        mModified = false;
        mRecorder.EndPresetLoadUndo(mController.mFlags);
    }
    void Pump()
    {
        while (!mQueue.empty())
        {
            // The job leaves the queue before it runs, so one that queues another load does not
            // disturb it; the loop then runs that one too.
            auto job = mQueue.front();
            mQueue.pop_front();
            job();
        }
    }

    EditController& mController;
    UndoRecorder& mRecorder;
    JuceVelmoraLib::PresetData mCurrent;
    std::map<std::string, JuceVelmoraLib::PresetData> mFiles;
    std::deque<std::function<void()>> mQueue;
    std::function<void()> mDuringLoad;
    bool mHasBrowser = true;
    // When set, a load through a path waits in mQueue until Pump, as with a host or browser that
    // loads later.
    bool mAsync = false;
    bool mModified = false;
    int mMarks = 0;
    int mFileCount = 0;
    // Stays -1 until a load through a path is asked for; direct calls of Load leave it alone.
    int mLastFlags = -1;
    std::string mEntry;
};

class CountingListener : public JuceVelmoraLib::IUndoSystem::Listener
{
public:
    void OnUndoHistoryChanged() override { ++mCalls; }
    int mCalls = 0;
};

class UndoHistoryTest : public ::testing::Test
{
protected:
    // The recorder gets a clock that reads mNow and a scheduler that merely stores the delay and
    // the task. Nothing runs by itself: a refused change is tried again when a test calls
    // RunRetries.
    UndoHistoryTest()
        : mRecorder([this] { return mNow; },
                    [this](int delay, std::function<void()> task) {
                        mRetryDelays.push_back(delay);
                        mRetries.push_back(std::move(task));
                    }),
          mController(mRecorder), mPresets(mController, mRecorder)
    {
        // The recorder is built before the controller and the preset manager, which hold
        // references to it, so it can be told about them only here.
        mRecorder.SetParamManager(&mController);
        mRecorder.SetPresetManager(&mPresets);
        mCutoff = mController.AddParam("Cutoff", 5);
        mResonance = mController.AddParam("Resonance", 6);
    }

    void Wait(int64_t ms) { mNow += ms * kMs; }
    UndoSystem& History() { return mRecorder.GetHistory(); }
    // Runs the scheduled retries, one delay at a time.
    void RunRetries()
    {
        // Each task is moved out and erased before it runs, because a task that is refused again
        // appends to this same vector. The loop ends when no further retry is scheduled, either
        // after a success or once the history gives up.
        while (!mRetries.empty())
        {
            auto task = std::move(mRetries.front());
            mRetries.erase(mRetries.begin());
            Wait(20);
            task();
        }
    }
    JuceVelmoraLib::PresetData Preset(const std::string& name, float cutoff, float resonance)
    {
        JuceVelmoraLib::PresetData record;
        record.mId.mName = name;
        record.mParamValues = {{"Cutoff", cutoff}, {"Resonance", resonance}};
        return record;
    }

    // Starts at 1,000,000 ms rather than zero, far beyond the windows the tests measure, the
    // longest of which is 3000 ms.
    int64_t mNow = 1000 * 1000 * kMs;
    std::vector<int> mRetryDelays;
    std::vector<std::function<void()>> mRetries;
    // The order of declaration matters: the recorder's lambdas use the clock and the lists above,
    // and the two fakes below keep references to the recorder, so they are built after it and
    // destroyed before it.
    UndoRecorder mRecorder;
    EditController mController;
    FakePresets mPresets;
    ParamId mCutoff = 0;
    ParamId mResonance = 0;
};

TEST_F(UndoHistoryTest, UndoAndRedoReplayParameterEditsWithoutRecordingThemselves)
{
    mController.Edit(mCutoff, 0.2f);
    // 200 ms is longer than the merge window, so the second edit becomes a step of its own.
    Wait(200);
    mController.Edit(mCutoff, 0.6f);
    ASSERT_EQ(History().GetSize(), 2u);
    EXPECT_EQ(History().GetCurrentIndex(), 2);

    History().Undo();
    EXPECT_FLOAT_EQ(mController.Get(mCutoff), 0.2f);
    History().Undo();
    EXPECT_FLOAT_EQ(mController.Get(mCutoff), 0.0f);
    EXPECT_FALSE(History().CanUndo());
    // One replayed set for each undone edit: 0.6 back to 0.2, then 0.2 back to 0.0.
    EXPECT_EQ(mController.mSetsBySource[ParameterUndoableChange::kReplaySource], 2);
    // The replay went through the edit path with source 2 and left the history as it was.
    EXPECT_EQ(History().GetSize(), 2u);

    Wait(500);
    History().Redo();
    History().Redo();
    EXPECT_FLOAT_EQ(mController.Get(mCutoff), 0.6f);
    EXPECT_EQ(History().GetCurrentIndex(), 2);
    EXPECT_FALSE(History().CanRedo());
    EXPECT_EQ(History().GetSize(), 2u);
}

// The getter widgets and the hardware hold leads to the recorder's own history; a listener added through it
// hears of the history's changes until it is removed through it.
TEST_F(UndoHistoryTest, TheHistoryGetterLeadsToTheRecordersHistoryAndItsListeners)
{
    JuceVelmoraLib::IUndoSystemGetter& getter = mRecorder.GetHistoryGetter();
    EXPECT_EQ(getter.GetUndoSystem(), &History());
    mController.Edit(mCutoff, 0.2f);
    Wait(200);
    CountingListener listener;
    getter.AddUndoListener(&listener);
    History().Undo();
    // The count is compared with itself later rather than with a fixed number, so the test does
    // not depend on how often a single undo notifies.
    const int heard = listener.mCalls;
    EXPECT_GT(heard, 0);
    getter.RemoveUndoListener(&listener);
    Wait(500);
    History().Redo();
    EXPECT_EQ(listener.mCalls, heard);
    EXPECT_FLOAT_EQ(mController.Get(mCutoff), 0.2f);
}

TEST_F(UndoHistoryTest, EditsWithinTheMergeWindowFormOneStep)
{
    mController.Edit(mCutoff, 0.25f);
    Wait(50);
    mController.Edit(mCutoff, 0.5f);
    Wait(50);
    mController.Edit(mResonance, 0.75f);
    ASSERT_EQ(History().GetSize(), 1u);
    // GetTransaction counts from 0, whereas GetDescription counts from 1 and keeps 0 for the state
    // before the first step.
    const auto& step = History().GetTransaction(0);
    ASSERT_EQ(step.mChanges.size(), 2u);
    const auto& cutoff = dynamic_cast<const ParameterUndoableChange&>(*step.mChanges[0]);
    // The two Cutoff edits have become one change with the first old value and the last new one:
    // 0.0 to 0.25 and 0.25 to 0.5 give 0.0 to 0.5.
    EXPECT_FLOAT_EQ(cutoff.GetOldValue().GetFloat(), 0.0f);
    EXPECT_FLOAT_EQ(cutoff.GetNewValue().GetFloat(), 0.5f);
    EXPECT_EQ(History().GetDescription(1), "Cutoff : 0.00 > 0.500 | Resonance : 0.00 > 0.750");

    History().Undo();
    EXPECT_FLOAT_EQ(mController.Get(mCutoff), 0.0f);
    EXPECT_FLOAT_EQ(mController.Get(mResonance), 0.0f);
}

TEST_F(UndoHistoryTest, EditAfterTheMergeWindowOpensANewStep)
{
    mController.Edit(mCutoff, 0.25f);
    // 119 ms is still inside the window, so 0.3 joins the step of 0.25. The pause of 120 ms that
    // follows is enough for 0.5 to open the second step.
    Wait(119);
    mController.Edit(mCutoff, 0.3f);
    Wait(120);
    mController.Edit(mCutoff, 0.5f);
    EXPECT_EQ(History().GetSize(), 2u);
}

TEST_F(UndoHistoryTest, EditBackToTheStartValueWithinTheWindowRemovesTheStep)
{
    mController.Edit(mCutoff, 0.25f);
    Wait(200);
    mController.Edit(mResonance, 0.5f);
    Wait(50);
    // Resonance went from 0.0 to 0.5 and back within one step, so nothing is left to undo. The
    // step disappears and the index falls back from 2 to 1, onto the Cutoff step.
    mController.Edit(mResonance, 0.0f);
    EXPECT_EQ(History().GetSize(), 1u);
    EXPECT_EQ(History().GetCurrentIndex(), 1);
}

TEST_F(UndoHistoryTest, GestureKeepsItsEditsInOneStepUntilShortlyAfterItEnds)
{
    mController.BeginParamEdit(11, mCutoff);
    // The edits are 500 ms apart and would be three steps without the open gesture.
    for (float value : {0.1f, 0.2f, 0.3f})
    {
        Wait(500);
        mController.Edit(mCutoff, value);
    }
    Wait(500);
    mController.EndParamEdit(11, mCutoff);
    // The window runs on from the end of the gesture: 100 ms later an edit of another parameter
    // still joins, and one 200 ms after that does not.
    Wait(100);
    mController.Edit(mResonance, 0.4f);
    ASSERT_EQ(History().GetSize(), 1u);
    Wait(200);
    mController.Edit(mResonance, 0.9f);
    EXPECT_EQ(History().GetSize(), 2u);

    // A first change long after the previous step opens a new one although a gesture is open.
    Wait(500);
    mController.BeginParamEdit(11, mCutoff);
    // Nothing has been recorded in this gesture yet, so there is no step of its own to join. The
    // last one is 1000 ms old by now, and the edit opens the third.
    Wait(500);
    mController.Edit(mCutoff, 0.8f);
    EXPECT_EQ(History().GetSize(), 3u);
    mController.EndParamEdit(11, mCutoff);
}

TEST_F(UndoHistoryTest, EmptiedStepStaysWhileItsGestureIsOpen)
{
    mController.BeginParamEdit(11, mCutoff);
    mController.Edit(mCutoff, 0.5f);
    Wait(500);
    mController.Edit(mCutoff, 0.0f);
    // The value is back at its start, so the step holds no change, but it has to stay for further
    // edits of the open gesture. It goes when EndParamEdit finds it still empty.
    ASSERT_EQ(History().GetSize(), 1u);
    EXPECT_EQ(History().GetDescription(1), "<Empty Transaction>");
    mController.EndParamEdit(11, mCutoff);
    EXPECT_EQ(History().GetSize(), 0u);
    EXPECT_EQ(History().GetCurrentIndex(), 0);
    EXPECT_EQ(History().GetDescription(0), "Initial State");
}

TEST_F(UndoHistoryTest, NothingIsRecordedRightAfterAStepOrAClear)
{
    mController.Edit(mCutoff, 0.5f);
    Wait(200);
    mController.Edit(mCutoff, 0.7f);
    History().Undo();
    Wait(100);
    // 100 ms after an undo the edit changes the parameter but not the history, so the undone step
    // can still be redone.
    mController.Edit(mResonance, 0.3f);
    EXPECT_EQ(History().GetSize(), 2u);
    EXPECT_TRUE(History().CanRedo());

    // Now 200 ms after the undo, the edit is recorded and replaces the undone step: one kept step
    // plus the new one makes 2 again. Its old value is 0.300, which the unrecorded edit had left.
    Wait(100);
    mController.Edit(mResonance, 0.6f);
    EXPECT_EQ(History().GetSize(), 2u);
    EXPECT_FALSE(History().CanRedo());
    EXPECT_EQ(History().GetDescription(2), "Resonance : 0.300 > 0.600");

    History().Clear();
    // After a clear the quiet time is 3000 ms. The edit at 2999 ms is dropped, and the one a
    // millisecond later is the first recorded.
    Wait(2999);
    mController.Edit(mCutoff, 0.1f);
    EXPECT_EQ(History().GetSize(), 0u);
    Wait(1);
    mController.Edit(mCutoff, 0.2f);
    EXPECT_EQ(History().GetSize(), 1u);
}

TEST_F(UndoHistoryTest, RecordingDependsOnChangeSourceAndDescriptorFlags)
{
    constexpr uint32_t kPreset = ParamFlags::SavedInPreset;
    struct Case
    {
        int source;
        uint32_t flags;
        bool recorded;
    };
    // Sources 3, 5, 10, 11, 12 and the widget's are recorded when the flags allow it. The two
    // ignore flags act on their own side: one silences source 3, the other silences source 11 and
    // the widget. AudioSamplePath is recorded without SavedInPreset, while SavedInState alone is
    // not enough.
    const Case cases[] = {
        {0, kPreset, false},
        {1, kPreset, false},
        {2, kPreset, false},
        {3, kPreset, true},
        {3, kPreset | ParamFlags::HistoryIgnoreFromProcessor, false},
        {4, kPreset, false},
        {5, kPreset, true},
        {6, kPreset, false},
        {7, kPreset, false},
        {8, kPreset, false},
        {9, kPreset, false},
        {10, kPreset, true},
        {11, kPreset, true},
        {11, kPreset | ParamFlags::HistoryIgnoreFromUI, false},
        {12, kPreset, true},
        // A widget's own source is a GUI edit; a negative one is none of the named paths.
        {1 << 16, kPreset, true},
        {1 << 16, kPreset | ParamFlags::HistoryIgnoreFromUI, false},
        {-1, kPreset, false},
        {11, ParamFlags::SavedInState, false},
        {11, ParamFlags::AudioSamplePath, true},
        {11, kPreset | UndoRecorder::kNeverRecordedFlag, false},
    };
    for (const Case& c : cases)
    {
        // Each row gets its own recorder and controller. With a shared one, the edits would merge,
        // as the clock stands still throughout the loop.
        UndoRecorder recorder([this] { return mNow; });
        EditController controller(recorder);
        recorder.SetParamManager(&controller);
        const ParamId id = controller.AddParam("Decay", 7, c.flags);
        controller.Edit(id, 0.5f, c.source);
        EXPECT_EQ(recorder.GetHistory().GetSize(), c.recorded ? 1u : 0u)
            << "source " << c.source << " flags 0x" << std::hex << c.flags;
    }
}

TEST_F(UndoHistoryTest, ControllerStateCanStopRecording)
{
    mController.mFlags.mRestoringState = true;
    mController.Edit(mCutoff, 0.5f);
    // The whole set is replaced, which also takes back the restoring flag where this list does not
    // set it; recording must stay off with this combination too.
    mController.mFlags = {true, true, false};
    mController.Edit(mCutoff, 0.6f);
    mController.mFlags = {true, false, false};
    // The first argument switches recording, the second says whether the history is emptied as
    // well.
    mRecorder.SetUndoActive(false, false);
    mController.Edit(mCutoff, 0.7f);
    EXPECT_EQ(History().GetSize(), 0u);

    mRecorder.SetUndoActive(true, false);
    // No wait is needed here: switching undo on again, unlike a clear, is followed by an edit that
    // is recorded at once.
    mController.Edit(mCutoff, 0.8f);
    ASSERT_EQ(History().GetSize(), 1u);
    mRecorder.SetUndoActive(false, true);
    EXPECT_EQ(History().GetSize(), 0u);
}

TEST_F(UndoHistoryTest, ForcedHostEditIsRecordedButAnUnchangedValueIsNot)
{
    // Source 0 is not recorded by itself, as the table above shows; the last argument forces it.
    // The recorder is called directly, so the parameter keeps its value.
    mRecorder.AddParameterUndoableChange(0, mCutoff, ParamValue(0.0f), ParamValue(0.4f), mController.mFlags, true);
    EXPECT_EQ(History().GetSize(), 1u);
    Wait(200);
    mRecorder.AddParameterUndoableChange(11, mCutoff, ParamValue(0.4f), ParamValue(0.4f), mController.mFlags);
    EXPECT_EQ(History().GetSize(), 1u);
}

TEST_F(UndoHistoryTest, MappedChangeOfAHostAutomatedSourceIsNotRecorded)
{
    const ParamId macro = mController.AddParam("Macro1", 8);
    // The last argument names the parameter that the macro moves. The macro's own change is not
    // recorded, but Cutoff is marked, and the mapped edit with source 9 that follows uses the mark
    // up.
    mRecorder.AddParameterUndoableChange(0, macro, ParamValue(0.0f), ParamValue(0.5f), mController.mFlags, false,
                                         mCutoff);
    EXPECT_TRUE(mRecorder.IsMarked(mCutoff));
    mController.Edit(mCutoff, 0.5f, 9);
    EXPECT_FALSE(mRecorder.IsMarked(mCutoff));
    EXPECT_EQ(History().GetSize(), 0u);
    mController.Edit(mCutoff, 0.7f, 11);
    ASSERT_EQ(History().GetSize(), 1u);
    // The unrecorded mapped change left the value the next step starts from.
    EXPECT_EQ(History().GetDescription(1), "Cutoff : 0.500 > 0.700");
}

TEST_F(UndoHistoryTest, DescriptionsShowItemNamesInternalDecimalsUnitsAndData)
{
    // The expected names fit four equal bands over 0 to 1: 0.49 * 4 = 1.96 gives item 1, Square,
    // and 0.75 * 4 = 3 gives item 3, Mix. The value 1.0 would give 4 and stays on the last item.
    const ParamId mode = mController.AddParam("Mode", 9, ParamFlags::SavedInPreset, {"Saw", "Square", "Sub", "Mix"});
    const ParamId depth = mController.AddParam("Depth", MakeParamId(0, 3, true));
    const ParamId tune = mController.AddParam("Tune", 10);
    mController.mDescriptors[tune].mUnit = "Hz";
    // The changes below are built straight from the targets and are not added to the history,
    // because only their text matters.
    const UndoTargets& targets = mRecorder.GetTargets();

    EXPECT_EQ(ParameterUndoableChange(targets, mode, ParamValue(0.0f), ParamValue(1.0f)).GetDescription(),
              "Mode : Saw > Mix");
    EXPECT_EQ(ParameterUndoableChange(targets, mode, ParamValue(0.49f), ParamValue(0.75f)).GetDescription(),
              "Mode : Square > Mix");
    EXPECT_EQ(ParameterUndoableChange(targets, depth, ParamValue(0.5f), ParamValue(0.25f)).GetDescription(),
              "Depth : 0.500 > 0.250");
    const std::string tuneText =
        ParameterUndoableChange(targets, tune, ParamValue(0.0f), ParamValue(1.0f)).GetDescription();
    // Just the name and the unit are compared, so the test leaves open how the number between them
    // is written.
    EXPECT_EQ(tuneText.rfind("Tune : ", 0), 0u) << tuneText;
    EXPECT_EQ(tuneText.substr(tuneText.size() - 3), " Hz") << tuneText;
    const char bytes[3] = {1, 2, 3};
    // Values holding bytes have no readable form, so the text says that the parameter was modified
    // and names neither value, even though this parameter has item names.
    EXPECT_EQ(ParameterUndoableChange(targets, mode, ParamValue(bytes, 3), ParamValue(bytes, 2)).GetDescription(),
              "Mode modified");
}

TEST_F(UndoHistoryTest, AnInternalValueIsDescribedWithAPointUnderAHostsDecimalComma)
{
    // Has to live until the description has been built, since the text is made under the locale in
    // force at that moment. Where no such locale is installed, the test is skipped.
    testkit::ScopedDecimalComma comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    const ParamId depth = mController.AddParam("Depth", MakeParamId(0, 3, true));
    EXPECT_EQ(
        ParameterUndoableChange(mRecorder.GetTargets(), depth, ParamValue(0.5f), ParamValue(0.25f)).GetDescription(),
        "Depth : 0.500 > 0.250");
}

TEST_F(UndoHistoryTest, PresetLoadIsOneStepAndItsUndoReloadsThePresetBefore)
{
    mController.Edit(mCutoff, 0.2f);
    mPresets.mModified = true;
    Wait(500);
    // An action's edit during the load belongs to the load.
    mPresets.mDuringLoad = [this] { mController.Edit(mResonance, 0.9f); };
    mPresets.Load(Preset("Acid Line", 0.8f, 0.4f));
    // The hook must go before the undo: reloading a preset runs through Load as well and would
    // make the same edit again.
    mPresets.mDuringLoad = nullptr;
    ASSERT_EQ(History().GetSize(), 2u);
    EXPECT_EQ(History().GetDescription(2), "Preset Load : Acid Line");
    EXPECT_TRUE(History().IsEnabled());
    EXPECT_FALSE(mRecorder.IsPresetLoadStepOpen());

    Wait(500);
    History().Undo();
    EXPECT_FLOAT_EQ(mController.Get(mCutoff), 0.2f);
    EXPECT_FLOAT_EQ(mController.Get(mResonance), 0.0f);
    // The preset counted as modified before the load, and undoing brings that state back although
    // Load itself clears the flag.
    EXPECT_TRUE(mPresets.mModified);
    EXPECT_EQ(mPresets.mLastFlags, PresetUndoableChange::kReloadFlags);
    // The temporary preset is removed once its reload has finished.
    EXPECT_TRUE(mPresets.mFiles.empty());
    // The reload passes through the same undo bracket as any load, yet it must not add a step of
    // its own.
    EXPECT_EQ(History().GetSize(), 2u);

    Wait(500);
    History().Redo();
    EXPECT_FLOAT_EQ(mController.Get(mCutoff), 0.8f);
    // The 0.9 of the action's edit, not the preset's 0.4, shows that redo returns to the state at
    // the end of the load.
    EXPECT_FLOAT_EQ(mController.Get(mResonance), 0.9f);
    EXPECT_FALSE(mPresets.mModified);
    EXPECT_EQ(History().GetSize(), 2u);
    EXPECT_EQ(History().GetCurrentIndex(), 2);
}

TEST_F(UndoHistoryTest, PartPresetLoadNamesTheChildPreset)
{
    JuceVelmoraLib::PresetData record = Preset("Multi", 0.3f, 0.3f);
    record.mChildren.resize(2);
    record.mChildren[1].mName = "Bass B";
    // Parts count from 1, so part 2 is described with mChildren[1]. The second preset has no
    // children, and the name in its description stays empty.
    mPresets.Load(record, 2);
    EXPECT_EQ(History().GetDescription(1), "Preset Load (Part 2) : Bass B");
    Wait(500);
    mPresets.Load(Preset("Single", 0.1f, 0.1f), 2);
    EXPECT_EQ(History().GetDescription(2), "Preset Load (Part 2) : ");
}

TEST_F(UndoHistoryTest, UndoAcrossAPresetLoadSkipsTheStepsAboveIt)
{
    mController.Edit(mCutoff, 0.1f);
    Wait(500);
    mPresets.Load(Preset("A", 0.6f, 0.6f));
    Wait(500);
    mController.Edit(mCutoff, 0.7f);
    Wait(500);
    mController.Edit(mResonance, 0.9f);
    ASSERT_EQ(History().GetSize(), 4u);
    mController.mSetsBySource.clear();

    // Steps 4 and 3 lie above the load. Reloading the preset from before it sets Cutoff to 0.1 and
    // Resonance to 0.0 whatever they did, so undoing them singly would be wasted. Step 1 is then
    // undone to reach 0.0.
    History().GoTo(0);
    EXPECT_EQ(History().GetCurrentIndex(), 0);
    EXPECT_FLOAT_EQ(mController.Get(mCutoff), 0.0f);
    EXPECT_FLOAT_EQ(mController.Get(mResonance), 0.0f);
    // One reload of the preset before the load, then only the first edit was undone one by one.
    EXPECT_EQ(mPresets.mFileCount, 1);
    EXPECT_EQ(mController.mSetsBySource[ParameterUndoableChange::kReplaySource], 1);

    Wait(500);
    mController.mSetsBySource.clear();
    // Going from 0 to 3, the reload of step 2 sets both values to 0.6 and makes a replay of step 1
    // needless. Step 3 then raises Cutoff to 0.7; step 4 remains undone, so Resonance keeps 0.6.
    History().GoTo(3);
    EXPECT_FLOAT_EQ(mController.Get(mCutoff), 0.7f);
    EXPECT_FLOAT_EQ(mController.Get(mResonance), 0.6f);
    // Redo reloads the preset and replays only what came after it.
    EXPECT_EQ(mPresets.mFileCount, 2);
    EXPECT_EQ(mController.mSetsBySource[ParameterUndoableChange::kReplaySource], 1);
}

// A host changing programs for hours loads a preset a second: the history keeps the latest steps, and undoing
// them all leads back to the state before the oldest one kept.
TEST_F(UndoHistoryTest, TheHistoryKeepsItsLatestStepsAndUndoesBackToTheOldestKept)
{
    // Five loads more than fit push out P0 to P4, which leaves P5 as the first step.
    const size_t loads = UndoSystem::kMaxSteps + 5;
    for (size_t i = 0; i < loads; ++i)
    {
        Wait(500);
        mPresets.Load(Preset("P" + std::to_string(i), static_cast<float>(i) / 1000.0f, 0.5f));
    }
    ASSERT_EQ(History().GetSize(), UndoSystem::kMaxSteps);
    EXPECT_EQ(History().GetCurrentIndex(), static_cast<int32_t>(UndoSystem::kMaxSteps));
    EXPECT_EQ(History().GetDescription(1), "Preset Load : P5");
    EXPECT_EQ(History().GetDescription(UndoSystem::kMaxSteps), "Preset Load : P" + std::to_string(loads - 1));

    Wait(500);
    History().GoTo(0);
    EXPECT_FALSE(History().CanUndo());
    // The state before P5 is the one P4 left, whose Cutoff was 4 / 1000.
    EXPECT_FLOAT_EQ(mController.Get(mCutoff), 0.004f);

    // A new step after undoing some drops the undone ones, the oldest kept staying the first.
    Wait(500);
    History().GoTo(3);
    Wait(500);
    mController.Edit(mResonance, 0.9f);
    // Three steps kept plus the new edit.
    EXPECT_EQ(History().GetSize(), 4u);
    EXPECT_EQ(History().GetDescription(1), "Preset Load : P5");
}

TEST_F(UndoHistoryTest, AsynchronousPresetReloadRestoresValuesAndKeepsTheRecordCurrent)
{
    mController.Edit(mCutoff, 0.2f);
    Wait(500);
    mPresets.Load(Preset("A", 0.8f, 0.5f));
    mPresets.mAsync = true;
    Wait(500);
    History().Undo();
    // The undo counts as done as soon as the reload has been handed over. The temporary file has
    // to stay until the queued job has read it.
    EXPECT_FALSE(History().IsPerforming());
    EXPECT_EQ(mPresets.mFiles.size(), 1u);
    Wait(500);
    mPresets.Pump();
    EXPECT_TRUE(mPresets.mFiles.empty());
    EXPECT_FLOAT_EQ(mController.Get(mCutoff), 0.2f);
    // The load finishes long after the undo, and still must not be taken for a new preset load,
    // which would drop the step that can be redone.
    EXPECT_EQ(History().GetSize(), 2u);
    EXPECT_TRUE(History().CanRedo());

    // The next edit starts from the reloaded value, not from the undone preset's.
    Wait(500);
    mController.Edit(mCutoff, 0.4f);
    EXPECT_EQ(History().GetDescription(2), "Cutoff : 0.200 > 0.400");
    Wait(500);
    History().Undo();
    EXPECT_FLOAT_EQ(mController.Get(mCutoff), 0.2f);
}

TEST_F(UndoHistoryTest, PresetLoadEndingDuringAStateRestoreClearsTheHistory)
{
    mController.Edit(mCutoff, 0.2f);
    Wait(500);
    mRecorder.BeginPresetLoadUndo(0, mController.mFlags);
    // While a preset load is open, the history itself is switched off.
    EXPECT_FALSE(History().IsEnabled());
    // The restore begins between the two calls, so the closing call meets it. The Cutoff step
    // recorded earlier is lost too, and the history must be switched on again nonetheless.
    mController.mFlags.mRestoringState = true;
    mRecorder.EndPresetLoadUndo(mController.mFlags);
    EXPECT_EQ(History().GetSize(), 0u);
    EXPECT_TRUE(History().IsEnabled());
}

TEST_F(UndoHistoryTest, AbortedPresetLoadRecordsNothing)
{
    mRecorder.BeginPresetLoadUndo(0, mController.mFlags);
    mRecorder.AbortPresetLoadUndo();
    EXPECT_TRUE(History().IsEnabled());
    // After an abort there is no open load, and the closing call has nothing to record.
    mRecorder.EndPresetLoadUndo(mController.mFlags);
    EXPECT_EQ(History().GetSize(), 0u);
}

TEST_F(UndoHistoryTest, PresetUndoWithoutBrowserControllerThrowsAndLeavesTheHistoryUsable)
{
    mPresets.Load(Preset("A", 0.8f, 0.5f));
    mPresets.mHasBrowser = false;
    // The recorder refuses to begin a load without the browser controller, so the step made by the
    // load above is the only one in the history.
    EXPECT_THROW(mRecorder.BeginPresetLoadUndo(0, mController.mFlags), std::runtime_error);
    Wait(500);
    // Caught by hand instead of with EXPECT_THROW because the text of the exception is checked as
    // well.
    try
    {
        History().Undo();
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "The preset Browser Controller hasn't been created yet");
    }
    EXPECT_FALSE(History().IsPerforming());
    Wait(500);
    mController.Edit(mCutoff, 0.1f);
    // A size of 2 also shows that the failed undo left the index at 1; from index 0 the edit would
    // have replaced the preset step.
    EXPECT_EQ(History().GetSize(), 2u);
}

TEST_F(UndoHistoryTest, RefusedLambdaIsRetriedAndGivenUpAfterTheLimit)
{
    // AddLambdaChange takes the redo first and the undo second. A function that returns false asks
    // to be called again later.
    int refusals = 2;
    int undone = 0;
    History().AddLambdaChange([] { return true; },
                              [&] {
                                  if (refusals > 0)
                                  {
                                      --refusals;
                                      return false;
                                  }
                                  ++undone;
                                  return true;
                              },
                              "Pattern shift");
    Wait(500);
    History().Undo();
    // The first attempt was refused, so the undo remains in progress until a retry succeeds.
    EXPECT_TRUE(History().IsPerforming());
    RunRetries();
    EXPECT_EQ(undone, 1);
    EXPECT_EQ(History().GetCurrentIndex(), 0);
    EXPECT_FALSE(History().IsPerforming());
    // Two refusals mean two scheduled retries: the direct call and the first retry are refused,
    // and the second retry succeeds.
    EXPECT_EQ(mRetryDelays, (std::vector<int> {UndoSystem::kRetryDelayMs, UndoSystem::kRetryDelayMs}));

    mRetryDelays.clear();
    Wait(500);
    // This step takes the place of the undone one, so it is step 1. Its undo refuses without end,
    // and after the limit the history stays on it, ready for new steps.
    History().AddLambdaChange([] { return true; }, [] { return false; }, "Stuck");
    Wait(500);
    History().Undo();
    RunRetries();
    EXPECT_EQ(static_cast<int>(mRetryDelays.size()), UndoSystem::kMaxRetries);
    EXPECT_FALSE(History().IsPerforming());
    EXPECT_EQ(History().GetCurrentIndex(), 1);
    Wait(500);
    mController.Edit(mCutoff, 0.5f);
    EXPECT_EQ(History().GetCurrentIndex(), 2);
}

TEST_F(UndoHistoryTest, RetryAfterClearOrDestructionDoesNothing)
{
    History().AddLambdaChange([] { return true; }, [] { return false; }, "Stuck");
    Wait(500);
    History().Undo();
    ASSERT_EQ(mRetries.size(), 1u);
    // The retry is already scheduled and cannot be called back. It still runs after the clear, and
    // must then find that its undo no longer exists.
    History().Clear();
    RunRetries();
    EXPECT_FALSE(History().IsPerforming());

    std::function<void()> pending;
    {
        // The task is kept outside the scope, so it outlives the history that scheduled it.
        // Calling it afterwards must not touch the destroyed object.
        UndoSystem history([this] { return mNow; }, [&](int, std::function<void()> task) { pending = task; });
        history.AddLambdaChange([] { return true; }, [] { return false; }, "Stuck");
        Wait(500);
        history.Undo();
    }
    ASSERT_TRUE(pending);
    pending();
}

TEST_F(UndoHistoryTest, TransactionsGroupNameAndOrderTheirChanges)
{
    std::vector<std::string> order;
    auto change = [&](const std::string& name) {
        History().AddLambdaChange(
            [&order, name] {
                order.push_back("redo " + name);
                return true;
            },
            [&order, name] {
                order.push_back("undo " + name);
                return true;
            },
            name);
    };
    {
        // The open scope holds both changes together although they are 1000 ms apart, and its name
        // replaces their own in the description.
        JuceVelmoraLib::ScopedUndoTransaction scope(&History(), "Randomize", false, false);
        change("a");
        Wait(1000);
        change("b");
    }
    ASSERT_EQ(History().GetSize(), 1u);
    EXPECT_EQ(History().GetDescription(1), "Randomize");
    Wait(500);
    History().Undo();
    Wait(500);
    History().Redo();
    // Within a step the changes are undone in the order they were added, not in reverse, so
    // changes of one transaction must not rely on a reversed undo. The list starts with an undo
    // because adding a change does not run it.
    EXPECT_EQ(order, (std::vector<std::string> {"undo a", "undo b", "redo a", "redo b"}));

    // An empty transaction leaves the history alone; without merge the next change gets its own step.
    Wait(500);
    change("c");
    History().BeginTransaction("Nothing", true);
    // The argument lets the next change join the step before, so d merges with c. With false, as
    // further down, e starts a new step even though no time has passed.
    History().EndTransaction(true);
    change("d");
    EXPECT_EQ(History().GetSize(), 2u);
    History().BeginTransaction("", true);
    History().EndTransaction(false);
    change("e");
    EXPECT_EQ(History().GetSize(), 3u);
    EXPECT_EQ(History().GetDescription(2), "c | d");
}

TEST_F(UndoHistoryTest, AnnouncedNameNamesTheNextStepOnlyWhileFresh)
{
    mController.Edit(mCutoff, 0.1f);
    History().AnnounceTransactionName("Sweep");
    EXPECT_TRUE(History().HasAnnouncedName());
    Wait(50);
    // 50 ms after the first edit this one would have merged; the announced name makes it a step of
    // its own.
    mController.Edit(mCutoff, 0.2f);
    ASSERT_EQ(History().GetSize(), 2u);
    EXPECT_EQ(History().GetDescription(2), "Sweep");

    Wait(500);
    History().AnnounceTransactionName("Late");
    // The name has expired after 130 ms, so the step gets its usual description from the change.
    Wait(130);
    EXPECT_FALSE(History().HasAnnouncedName());
    mController.Edit(mCutoff, 0.3f);
    EXPECT_EQ(History().GetDescription(3), "Cutoff : 0.200 > 0.300");
}

TEST_F(UndoHistoryTest, WouldOpenNewTransactionFollowsTheJoinRules)
{
    EXPECT_TRUE(History().WouldOpenNewTransaction());
    mController.Edit(mCutoff, 0.1f);
    Wait(50);
    // At 50 ms an edit would join the last step; at 150 ms it would open one. A disabled history
    // opens none, whatever the time.
    EXPECT_FALSE(History().WouldOpenNewTransaction());
    Wait(100);
    EXPECT_TRUE(History().WouldOpenNewTransaction());
    History().SetEnabled(false);
    EXPECT_FALSE(History().WouldOpenNewTransaction());
}

TEST_F(UndoHistoryTest, GoToIgnoresIndexesBeyondTheHistoryAndNotifiesOnceForTheCurrentIndex)
{
    const auto steps = static_cast<uint32_t>(UndoSystem::kMaxSteps);
    for (uint32_t i = 1; i <= steps; ++i)
    {
        Wait(200);
        mController.Edit(mCutoff, static_cast<float>(i) / 1000.0f);
    }
    EXPECT_EQ(History().GetSize(), steps);
    CountingListener listener;
    History().AddListener(&listener);
    // One past the last step is out of range and changes nothing, so the listener hears nothing.
    // Going to the current index moves nothing either, but still notifies once.
    History().GoTo(steps + 1);
    EXPECT_EQ(listener.mCalls, 0);
    History().GoTo(steps);
    EXPECT_EQ(listener.mCalls, 1);
    History().GoTo(0);
    EXPECT_FLOAT_EQ(mController.Get(mCutoff), 0.0f);
    // The listener is a local and the history belongs to the fixture, so it must be taken off
    // before it goes out of scope.
    History().RemoveListener(&listener);
}
} // namespace

TEST_F(UndoHistoryTest, SequencerFamiliesNameOrSuppressTheirStepsOnTheirInstrumentOnly)
{
    // The rules know the sequencer of instrument 22; the hook stands in for the controller's slot lookup.
    int32_t instrument = UndoRecorder::kArpSeqInstrumentId;
    // The instrument is captured by reference, so assigning another id later in the test changes
    // which rules apply without setting a new hook.
    mRecorder.SetNamingHook([&](int source, ParamId, const std::string& name, const ParamValue& value) {
        return mRecorder.ApplyUndoNamingRules(instrument, name, source, value);
    });
    const ParamId apply = mController.AddParam("ArpSeq_Apply", 20);
    const ParamId pitch = mController.AddParam("ArpSeq_Pitch3", 21);
    const ParamId generate = mController.AddParam("ArpSeq_GenerateSlide", 22);
    const ParamId family = mController.AddParam("ArpSeq_Pitch", 23);

    // Off names nothing; on names the next step.
    mController.Edit(apply, 0.0f);
    EXPECT_FALSE(History().HasAnnouncedName());
    Wait(500);
    mController.Edit(apply, 1.0f);
    EXPECT_EQ(History().GetDescription(History().GetSize()), "Sequencer Apply Random Values");
    Wait(5000);
    mController.Edit(generate, 1.0f);
    EXPECT_EQ(History().GetDescription(History().GetSize()), "Slide Random Generation");

    // The engine's step update alone is no step; the family name itself is no member of its family.
    Wait(5000);
    const size_t steps = History().GetSize();
    // Source 3 is recorded under the plain rules, so it is the naming rules that hold this step
    // back. The parameter named just ArpSeq_Pitch, without a step number, is recorded as usual.
    mController.Edit(pitch, 0.7f, 3);
    EXPECT_EQ(History().GetSize(), steps);
    mController.Edit(family, 0.7f, 3);
    EXPECT_EQ(History().GetSize(), steps + 1);
    // Another instrument's parameters of the same names follow the plain rules.
    Wait(5000);
    instrument = 87;
    mController.Edit(pitch, 0.2f, 3);
    EXPECT_EQ(History().GetSize(), steps + 2);
}

TEST_F(UndoHistoryTest, RememberedValuesKeepFloatsAndDataApart)
{
    // The old value goes in and out. With no entry for the name yet, the call returns false and
    // leaves it at 0.1; the next call returns true and replaces it with the remembered 0.3.
    ParamValue old(0.1f);
    EXPECT_FALSE(mRecorder.RememberLastValue("Cutoff", old, ParamValue(0.3f)));
    EXPECT_FLOAT_EQ(old.GetFloat(), 0.1f);
    EXPECT_TRUE(mRecorder.RememberLastValue("Cutoff", old, ParamValue(0.6f)));
    EXPECT_FLOAT_EQ(old.GetFloat(), 0.3f);
    const char first[3] = {'a', 'b', 'c'};
    const char second[2] = {'x', 'y'};
    ParamValue data(first, 3);
    // Data follows the same pattern but is kept in a map of its own, apart from the floats.
    EXPECT_FALSE(mRecorder.RememberLastValue("Path", data, ParamValue(first, 3)));
    EXPECT_TRUE(mRecorder.RememberLastValue("Path", data, ParamValue(second, 2)));
    EXPECT_EQ(data, ParamValue(first, 3));
    EXPECT_EQ(mRecorder.GetLastRecordedValues().mStringValues.at("Path"), "xy");
}

// The record found through ids answers as the record by name: ids sharing a name share its entry, an id
// whose name changes leaves the old entry, and a preset load replaces every entry.
TEST_F(UndoHistoryTest, RememberedValuesByIdFollowRenamesAndPresetLoads)
{
    struct Step
    {
        ParamId id;
        const char* name; // null: a preset load with Cutoff 0.5 and Resonance 0.4
        float value;
        bool replaced;
        float old;
    };
    // Ids 1 and 2 both write the Cutoff entry, so id 2 finds the 0.6 of id 1. Renamed to
    // Resonance, id 1 finds no entry; back at Cutoff, it finds the 0.8 that id 2 wrote meanwhile.
    // After the load the old values are the preset's 0.4 and 0.5.
    const Step steps[] = {
        {1, "Cutoff", 0.3f, false, 0.0f},    {1, "Cutoff", 0.6f, true, 0.3f},    {2, "Cutoff", 0.7f, true, 0.6f},
        {1, "Resonance", 0.2f, false, 0.0f}, {2, "Cutoff", 0.8f, true, 0.7f},    {1, "Cutoff", 0.85f, true, 0.8f},
        {0, nullptr, 0.0f, false, 0.0f},     {1, "Resonance", 0.9f, true, 0.4f}, {2, "Cutoff", 0.1f, true, 0.5f},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
    {
        const Step& step = steps[i];
        if (step.name == nullptr)
        {
            mPresets.Load(Preset("Acid Line", 0.5f, 0.4f));
            continue;
        }
        // Starts at 0.0, which is also the old value expected in the rows where nothing is
        // replaced.
        ParamValue old(0.0f);
        EXPECT_EQ(mRecorder.RememberLastValue(step.id, step.name, old, ParamValue(step.value)), step.replaced)
            << "step " << i;
        EXPECT_FLOAT_EQ(old.GetFloat(), step.old) << "step " << i;
        EXPECT_FLOAT_EQ(mRecorder.GetLastRecordedValues().mParamValues.at(step.name), step.value) << "step " << i;
    }
}

TEST_F(UndoHistoryTest, APresetLoadKeepsThePlaylistEntriesAroundIt)
{
    mPresets.mEntry = "1. Intro";
    // The entry changes in the middle of the load, so the two names differ only if one is taken
    // when the bracket opens and the other when it closes.
    mPresets.mDuringLoad = [this] { mPresets.mEntry = "2. Drop"; };
    mPresets.Load(Preset("Acid Line", 0.8f, 0.4f));
    ASSERT_EQ(History().GetSize(), 1u);
    const auto& change = dynamic_cast<const PresetUndoableChange&>(*History().GetTransaction(0).mChanges.front());
    EXPECT_EQ(change.GetBeforeEntryName(), "1. Intro");
    EXPECT_EQ(change.GetAfterEntryName(), "2. Drop");
}

TEST_F(UndoHistoryTest, SwitchingUndoOffWithClearEmptiesTheHistory)
{
    mController.Edit(mCutoff, 0.2f);
    ASSERT_EQ(History().GetSize(), 1u);
    mRecorder.SetUndoActive(false, false);
    Wait(500);
    mController.Edit(mCutoff, 0.5f);
    EXPECT_EQ(History().GetSize(), 1u);
    // With undo off, a preset load is ignored just like an edit, while the step from before is
    // kept until the call that asks for a clear.
    mPresets.Load(Preset("Acid Line", 0.8f, 0.4f));
    EXPECT_EQ(History().GetSize(), 1u);
    mRecorder.SetUndoActive(false, true);
    EXPECT_EQ(History().GetSize(), 0u);
}
