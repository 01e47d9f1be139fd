/*
 * Drives the asynchronous preset loader through a test manager whose load can be held at a gate,
 * made to throw, and recorded. A test writes small preset files, hands requests to the manager,
 * and the loader's worker (or the caller, for a synchronous request) reads them and comes back
 * into the manager's load, which runs step 1 and notes the outcome. Tests that depend on queue
 * contents close the gate first, wait until the worker is inside a load, queue more, then open it.
 * Draining waits for an idle worker and pumps messages before results are compared.
 */
#include "PresetTestInstrument.h"

#include "testkit/BrowserControllerStub.h"
#include "testkit/LogCapture.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "testkit/TempDir.h"
#include "wrapperlib/src/Preset/AsyncPresetLoader.h"
#include "wrapperlib/src/Preset/PresetParamWrapper.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/VST3/IControllerSlots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

using namespace presettest;
using JuceVelmoraLib::IPresetParamWrapper;
using JuceVelmoraLib::PresetData;
using JuceVelmoraLib::PresetLoader;
using JuceVelmoraLib::PresetLoadRequest;

namespace
{
using Clock = std::chrono::steady_clock;

// Collects what the loader reports to the browser. The vectors have no lock, so tests read or
// clear them once the worker is idle, after a drain or a synchronous load.
class FakeBrowser : public browsertest::BrowserControllerStub
{
public:
    void OnAsyncLoadResult(int code) override { mResults.push_back(code); }
    void OnPresetLoadFinished(bool part) override { mFinished.push_back(part); }

    std::vector<int> mResults;
    std::vector<bool> mFinished;
};

// A preset manager whose load runs step 1 at once; a gate holds the worker inside a load.
class LoaderManager : public JuceVelmoraLib::IPresetManager
{
public:
    // One finished pass through LoadPresetData, in order of completion. A load that throws leaves
    // no entry, because the entry is added after step 1 returns.
    struct Call
    {
        std::string mName;
        uint32_t mPart = 0;
        // Tells a load on the loader's thread from one that a synchronous request ran on its
        // caller.
        bool mOnWorker = false;
        int mResult = -1;
    };

    explicit LoaderManager(const PresetPeers* peers) : IPresetManager(std::make_unique<AsyncPresetLoader>(this, peers))
    {
        SetPresetParamWrapper(std::make_unique<PresetParamWrapper>(this, peers));
        auto browser = std::make_unique<FakeBrowser>();
        // The raw pointer is taken before the move, which leaves the local empty. The manager owns
        // the browser from then on, so the pointer is good for as long as the manager lives.
        mBrowser = browser.get();
        SetPresetBrowserController(std::move(browser));
    }
    // The worker calls back into this object: it stops before the object goes.
    ~LoaderManager() override { GetPresetLoader()->Stop(); }

    // The cast holds because the constructor hands the base an AsyncPresetLoader and nothing here
    // replaces it.
    AsyncPresetLoader& Loader() { return static_cast<AsyncPresetLoader&>(*GetPresetLoader()); }

    // Announces the entry, passes the gate, then runs step 1 and records its result. Entry is
    // counted before the gate so that WaitEntered can return while the worker is still held. Only
    // the worker waits: a synchronous request runs on the test's own thread, which would otherwise
    // block on a gate that it has to open itself.
    bool LoadPresetData(PresetData& preset, const PresetLoadRequest& request) override
    {
        {
            std::unique_lock<std::mutex> lock(mMutex);
            ++mEntered;
            mEnteredCount.fetch_add(1);
            mChanged.notify_all();
            // A wait for the GUI thread gives up when a synchronous request asks the worker to flush.
            if (IsPresetLoaderThread())
                mChanged.wait(lock, [&] { return mOpen || Loader().IsFlushRequested(); });
            // Leaves while the lock is held; unwinding releases it, so the next load can enter.
            if (mThrow)
                throw std::runtime_error("listener failed");
        }
        // Step 1 runs without mMutex, so the test thread can still work the gate and copy the
        // calls meanwhile.
        const int result = Loader().PrepareLoad(preset, request, GetPresetParamWrapper());
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back({preset.mId.mName, request.mPart, IsPresetLoaderThread(), result});
        mChanged.notify_all();
        // A superseded load gives kResultNotApplied, which counts as handled here; kResultFailed
        // alone returns false.
        return result != PresetLoader::kResultFailed;
    }

    // Holds the next load that the worker enters, not one already past the gate. Call it before
    // the request that is to be held.
    void Close()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = false;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }
    // Wakes the gate's wait so that it sees a raised flush flag.
    void Poke() { mChanged.notify_all(); }
    // Counts entries since the manager was built, so a fresh manager needs 1 for its first load.
    // Returns false after five seconds, which lets a test fail rather than hang.
    bool WaitEntered(int count)
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(5), [&] { return mEntered >= count; });
    }
    // Returns a copy made under the lock, so a test can walk it while the worker goes on adding.
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mCalls;
    }

    FakeBrowser* mBrowser = nullptr;
    // A plain bool that the worker reads: change it before a request is queued or after a drain,
    // not during a load.
    bool mThrow = false;
    // Counts the same entries as mEntered, but can be polled without taking mMutex and so without
    // holding up the worker.
    std::atomic<int> mEnteredCount {0};

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    // Starts open, so tests that don't need the gate run straight through.
    bool mOpen = true;
    int mEntered = 0;
    std::vector<Call> mCalls;
};

// The controller's slot operations, but recording the instruments step 1 loads into its slots and loading none.
class SlotLoadRecorder : public IControllerSlots
{
public:
    explicit SlotLoadRecorder(IControllerSlots& slots) : mSlots(slots) {}
    void LoadProcessorDescriptors(uint32_t slot, int32_t instrumentId, bool) override
    {
        mLoads.emplace_back(slot, instrumentId);
    }
    bool FindSlotValue(const std::string& name, std::string& out, uint32_t slot) override
    {
        return mSlots.FindSlotValue(name, out, slot);
    }
    void SetSlotValue(const std::string& name, const std::string& text, bool store, uint32_t slot) override
    {
        mSlots.SetSlotValue(name, text, store, slot);
    }
    std::pair<bool, std::string> ParseParamFile(int32_t instrumentId) override
    {
        return mSlots.ParseParamFile(instrumentId);
    }
    void NotifySlotParameters(int slot, int source, const std::function<void()>& callback) override
    {
        mSlots.NotifySlotParameters(slot, source, callback);
    }
    IParamMappingMgr* GetParamMappingMgr() override { return mSlots.GetParamMappingMgr(); }
    void FadeOutSlot(uint32_t slot) override { mSlots.FadeOutSlot(slot); }
    void SetSlotPlaying(uint32_t slot) override { mSlots.SetSlotPlaying(slot); }
    void LockEngineSlots(bool lock, uint32_t slot) override { mSlots.LockEngineSlots(lock, slot); }
    void RequestEngineSwap(uint32_t slot, int32_t instrumentId, bool shadow) override
    {
        mSlots.RequestEngineSwap(slot, instrumentId, shadow);
    }
    void RequestEngineSwapAll(const std::array<int32_t, 3>& instrumentIds, bool shadow) override
    {
        mSlots.RequestEngineSwapAll(instrumentIds, shadow);
    }
    void CommitSlotLoad(uint32_t slot, bool swap) override { mSlots.CommitSlotLoad(slot, swap); }
    bool SendValuesToEngines(uint32_t slot) override { return mSlots.SendValuesToEngines(slot); }
    bool CanSendValuesBetweenBlocks(uint32_t slot) const override { return mSlots.CanSendValuesBetweenBlocks(slot); }
    bool SendValuesBetweenBlocks(uint32_t slot) override { return mSlots.SendValuesBetweenBlocks(slot); }

    // Slot and instrument pairs in call order; the third argument of the load is not kept.
    std::vector<std::pair<uint32_t, int32_t>> mLoads;

private:
    // Not owned: the wrapped slots have to outlive the recorder.
    IControllerSlots& mSlots;
};

class AsyncPresetLoaderTest : public PresetControllerTest
{
protected:
    void SetUp() override
    {
        PresetControllerTest::SetUp();
        // The peers come from the controller, so the manager is built after the base set-up and
        // goes before the base tear-down.
        mManager = std::make_unique<LoaderManager>(&mController->GetPresetPeers());
    }
    void TearDown() override
    {
        mManager.reset();
        PresetControllerTest::TearDown();
    }

    // A preset file named after the preset, with its cutoff value.
    std::filesystem::path Write(const std::string& name, float cutoff)
    {
        PresetData record;
        record.mId.mName = name;
        record.mId.mPackName = "Mine";
        record.mId.mInstrumentId = kInstrument;
        // Instruments outside the catalogue have version 0.
        record.mId.mInstrumentVersion = "0.3.0";
        record.mParamValues["Cutoff"] = cutoff;
        const auto path = mFolder.Path() / name;
        EXPECT_TRUE(PresetData::WritePresetFile(path, record));
        return path;
    }

    // The defaults ask for the whole preset (part 0) in mode 2, which runs on the worker. Mode 1
    // also goes to the worker but fills the shadow table; mode 0 is synchronous and runs on the
    // caller.
    static PresetLoadRequest Request(const std::filesystem::path& path, uint32_t part = 0, int32_t mode = 2)
    {
        PresetLoadRequest request;
        request.mPath = path;
        request.mPart = part;
        request.mLoadMode = mode;
        return request;
    }

    // Waits until the worker has stayed idle with an empty ring for a while, then delivers its reports.
    void Drain()
    {
        // The five seconds only bound the wait. Reaching them raises no failure here; the test's
        // own expectations have to notice it.
        const auto end = Clock::now() + std::chrono::seconds(5);
        auto idleSince = Clock::now();
        while (Clock::now() < end && Clock::now() - idleSince < std::chrono::milliseconds(40))
        {
            // Pending work restarts the 40 ms window, so a short pause between two loads doesn't
            // end the wait.
            if (mManager->Loader().HasPendingWork())
                idleSince = Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Reports reach the browser through the message queue, so without the pump mResults would
        // still be empty.
        ctltest::PumpMessages();
    }

    std::vector<std::string> LoadedNames()
    {
        std::vector<std::string> names;
        for (const auto& call : mManager->Calls())
            if (call.mResult == PresetLoader::kResultOk)
                names.push_back(call.mName);
        return names;
    }

    testkit::TempDir mFolder;
    std::unique_ptr<LoaderManager> mManager;
};

TEST_F(AsyncPresetLoaderTest, ARequestReadsAppliesAndReportsOnTheWorker)
{
    mManager->InitPresetToLoad(Request(Write("Bass", 0.75f)));
    Drain();
    const auto calls = mManager->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].mOnWorker);
    EXPECT_EQ(calls[0].mResult, PresetLoader::kResultOk);
    EXPECT_FLOAT_EQ(Float(Vst(kCutoff)), 0.75f);
    EXPECT_EQ(mManager->mBrowser->mResults, std::vector<int>({0}));
    EXPECT_FALSE(mManager->Loader().IsLoadInProgress());
}

TEST_F(AsyncPresetLoaderTest, AWholeMultiPresetLoadsItsPartsAndLeavesSlotZeroWhereNoEnginePlays)
{
    // The fixture's manager was built on the controller's own peers and is dropped before one with
    // the recorder takes its place.
    mManager.reset();
    auto recorder = std::make_unique<SlotLoadRecorder>(mController->GetSlotLifecycle());
    const PresetPeers& own = mController->GetPresetPeers();
    // Copies the controller's peers in member order, with the recorder in the place of the slots.
    // A member added to or moved in PresetPeers has to be followed here.
    const PresetPeers peers {own.mCore,    own.mLookup,     own.mTables,      *recorder,    own.mSteps,
                             own.mParams,  own.mUndo,       own.mPeripherals, own.mEngines, own.mGuis,
                             own.mScreens, own.mConversion, own.mPrograms};
    mManager = std::make_unique<LoaderManager>(&peers);

    PresetData preset;
    preset.mId.mName = "Duo";
    preset.mId.mInstrumentId = 60;
    preset.mChildren.resize(2);
    preset.mChildren[0].mInstrumentId = 11;
    preset.mChildren[1].mInstrumentId = 12;
    // The controller has no engines: slot 0 keeps what it holds.
    mManager->Loader().PrepareLoad(preset, Request({}, 0, 0), mManager->GetPresetParamWrapper());
    // Child 0 goes to slot 1 and child 1 to slot 2. Neither slot 0 nor the multi's own instrument
    // 60 appears, so nothing was loaded over slot 0.
    EXPECT_EQ(recorder->mLoads, (std::vector<std::pair<uint32_t, int32_t>> {{1, 11}, {2, 12}}));
    // The manager goes before the peers it was given.
    mManager.reset();
}

TEST_F(AsyncPresetLoaderTest, InteractiveRequestsFillTheShadowTableOthersTheNormalOne)
{
    struct Case
    {
        int32_t mode;
        bool shadow;
    };
    for (const Case c : {Case {1, true}, Case {2, false}, Case {0, false}})
    {
        // Both tables go back to 0.1 in each round, since the round before left 0.6 in one of
        // them. A load that wrote to the wrong table, or to both, then shows in the second check.
        Set(Vst(kCutoff), ParamValue(0.1f));
        Set(Vst(kCutoff), ParamValue(0.1f), true);
        mManager->InitPresetToLoad(Request(Write("Keys", 0.6f), 0, c.mode));
        Drain();
        EXPECT_FLOAT_EQ(Float(Vst(kCutoff), c.shadow), 0.6f) << c.mode;
        EXPECT_FLOAT_EQ(Float(Vst(kCutoff), !c.shadow), 0.1f) << c.mode;
    }
}

TEST_F(AsyncPresetLoaderTest, ARingOfElevenHoldsTenRequestsAndTheNewestOfABatchWins)
{
    const auto first = Write("First", 0.1f);
    std::vector<std::filesystem::path> queued;
    // P1 to P11 carry 0.05 to 0.55, so the final cutoff tells which one was applied.
    for (int i = 1; i <= 11; ++i)
        queued.push_back(Write("P" + std::to_string(i), 0.05f * float(i)));

    mManager->Close();
    mManager->InitPresetToLoad(Request(first));
    // Once the worker is inside First, that request has left the ring and the worker takes no
    // more, so the count below covers the queued ones alone.
    ASSERT_TRUE(mManager->WaitEntered(1));
    for (const auto& path : queued)
        mManager->InitPresetToLoad(Request(path));
    // Eleven requests meet ten usable places: P1 to P10 stay and P11 is refused, rather than
    // pushing out an older one.
    EXPECT_EQ(mManager->Loader().GetQueuedCount(), 10u);
    mManager->Open();
    Drain();

    // The held request is superseded by the queued ones; the eleventh was dropped.
    const auto calls = mManager->Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].mName, "First");
    EXPECT_EQ(calls[0].mResult, PresetLoader::kResultNotApplied);
    EXPECT_EQ(calls[1].mName, "P10");
    EXPECT_EQ(calls[1].mResult, PresetLoader::kResultOk);
    // P10 carries 0.05 * 10 = 0.5; had P11 got in, this would read 0.55.
    EXPECT_FLOAT_EQ(Float(Vst(kCutoff)), 0.5f);
}

TEST_F(AsyncPresetLoaderTest, ABatchKeepsOneRequestPerPartAndAWholePresetClearsTheParts)
{
    AddInstrument(2, false);
    const auto held = Write("Held", 0.1f);
    mManager->Close();
    mManager->InitPresetToLoad(Request(held));
    ASSERT_TRUE(mManager->WaitEntered(1));
    // The order matters: PartOne comes before Whole and is cleared by it, while PartTwo comes
    // after and survives as a load on top of it. PartThree is queued last, yet no load is expected
    // for part 3.
    mManager->InitPresetToLoad(Request(Write("PartOne", 0.2f), 1));
    mManager->InitPresetToLoad(Request(Write("Whole", 0.3f), 0));
    mManager->InitPresetToLoad(Request(Write("PartTwo", 0.4f), 2));
    mManager->InitPresetToLoad(Request(Write("PartThree", 0.5f), 3));
    mManager->Open();
    Drain();

    std::vector<std::pair<std::string, uint32_t>> loaded;
    for (const auto& call : mManager->Calls())
        if (call.mName != "Held")
            loaded.emplace_back(call.mName, call.mPart);
    EXPECT_EQ(loaded, (std::vector<std::pair<std::string, uint32_t>> {{"Whole", 0}, {"PartTwo", 2}}));
    EXPECT_FLOAT_EQ(Float(Vst(kCutoff, 0)), 0.3f);
    EXPECT_FLOAT_EQ(Float(Vst(kCutoff, 2)), 0.4f);
}

TEST_F(AsyncPresetLoaderTest, AStepOneOfAPartIsSupersededByAQueuedRequestForItOrTheWhole)
{
    AddInstrument(1, false);
    AddInstrument(2, false);
    struct Case
    {
        uint32_t queuedPart;
        int result;
    };
    // Held loads part 1. A queued request for part 1 replaces it and one for part 0 covers it, so
    // both stop its step 1; one for part 2 leaves it alone and Held is applied.
    for (const Case c : {Case {1, PresetLoader::kResultNotApplied}, Case {0, PresetLoader::kResultNotApplied},
                         Case {2, PresetLoader::kResultOk}})
    {
        // A new manager starts with no entries and no calls; with the old one WaitEntered(1) would
        // pass at once and calls[0] would come from an earlier round. The reset comes first so
        // that the old worker has stopped before a new one starts on the same peers.
        mManager.reset();
        mManager = std::make_unique<LoaderManager>(&mController->GetPresetPeers());
        mManager->Close();
        mManager->InitPresetToLoad(Request(Write("Held", 0.1f), 1));
        ASSERT_TRUE(mManager->WaitEntered(1));
        mManager->InitPresetToLoad(Request(Write("Next", 0.2f), c.queuedPart));
        mManager->Open();
        Drain();
        const auto calls = mManager->Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].mName, "Held");
        EXPECT_EQ(calls[0].mResult, c.result) << c.queuedPart;
    }
}

TEST_F(AsyncPresetLoaderTest, ASynchronousRequestDropsTheQueueAndRunsOnTheCaller)
{
    mManager->Close();
    mManager->InitPresetToLoad(Request(Write("Held", 0.1f)));
    ASSERT_TRUE(mManager->WaitEntered(1));
    mManager->InitPresetToLoad(Request(Write("Queued1", 0.2f)));
    mManager->InitPresetToLoad(Request(Write("Queued2", 0.3f), 1));

    // The worker waits inside a load (as for a pending step 2); the flush ends that wait.
    std::thread poker([&] {
        // Raising the flush flag doesn't signal the gate's condition variable, and the test thread
        // is busy inside the synchronous request, so another thread has to watch the flag and wake
        // the worker.
        while (!mManager->Loader().IsFlushRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        mManager->Poke();
    });
    const auto start = Clock::now();
    mManager->InitPresetToLoad(Request(Write("Now", 0.8f), 0, 0));
    poker.join();
    // The gate is still closed at this point, so a quick return shows that the flush ended the
    // worker's wait.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
    mManager->Open();
    Drain();

    const auto calls = mManager->Calls();
    // Queued1 and Queued2 never reach a load, not even Queued2, which asked for another part than
    // Now.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].mName, "Held");
    EXPECT_EQ(calls[0].mResult, PresetLoader::kResultNotApplied);
    EXPECT_EQ(calls[1].mName, "Now");
    EXPECT_FALSE(calls[1].mOnWorker);
    EXPECT_EQ(calls[1].mResult, PresetLoader::kResultOk);
    EXPECT_FLOAT_EQ(Float(Vst(kCutoff)), 0.8f);
    EXPECT_EQ(mManager->Loader().GetQueuedCount(), 0u);
    EXPECT_FALSE(mManager->Loader().IsFlushRequested());
    // The single false is the finish report for Now, a whole preset and not a part.
    EXPECT_EQ(mManager->mBrowser->mFinished, std::vector<bool>({false}));
}

TEST_F(AsyncPresetLoaderTest, FailingFilesLeaveTheFlagsClearAndTheValuesIntact)
{
    testkit::LogCapture log("preset debug\n");
    const auto good = Write("Good", 0.4f);
    const auto truncated = mFolder.Path() / "Truncated.preset";
    {
        const std::string text = testkit::ReadFile(good);
        // Half of a valid file: it starts as a real preset and breaks off, unlike the garbage
        // file, which holds no preset at all.
        std::ofstream(truncated, std::ios::binary) << text.substr(0, text.size() / 2);
    }
    const auto garbage = mFolder.Write("Garbage.preset", "22 serialization::archive 10 not a preset");
    struct Case
    {
        std::filesystem::path path;
        int result;
        const char* message;
    };
    // A missing file counts as failed, while one that exists but can't be read counts as not
    // applied.
    const std::vector<Case> cases = {
        {mFolder.Path() / "Missing.preset", PresetLoader::kResultFailed, "Error preset file does not exist at path: "},
        {truncated, PresetLoader::kResultNotApplied, "Error could not read preset file"},
        {garbage, PresetLoader::kResultNotApplied, "Error could not read preset file"},
    };
    for (const Case& c : cases)
    {
        // 0.9 is in none of the files, so a value applied by mistake would show.
        Set(Vst(kCutoff), ParamValue(0.9f));
        mManager->mBrowser->mResults.clear();
        log.Clear();
        mManager->InitPresetToLoad(Request(c.path));
        Drain();
        EXPECT_EQ(mManager->mBrowser->mResults, std::vector<int>({c.result})) << c.path;
        EXPECT_FLOAT_EQ(Float(Vst(kCutoff)), 0.9f) << c.path;
        EXPECT_FALSE(mManager->Loader().IsBusy());
        EXPECT_FALSE(mManager->Loader().IsLoadInProgress());
        EXPECT_FALSE(log.Starting(c.message).empty()) << c.path;
    }
    // All three cases end while the file is being read, before the manager's load is called.
    EXPECT_TRUE(mManager->Calls().empty());

    // The same loader takes a good file afterwards, so the failures didn't end its worker.
    mManager->InitPresetToLoad(Request(good));
    Drain();
    EXPECT_FLOAT_EQ(Float(Vst(kCutoff)), 0.4f);
}

TEST_F(AsyncPresetLoaderTest, AnExceptionInALoadIsReportedAndTheNextLoadWorks)
{
    mManager->mThrow = true;
    mManager->InitPresetToLoad(Request(Write("Throws", 0.3f)));
    Drain();
    // The exception skips the recording in LoadPresetData, so the browser's report is where the
    // failure can be seen.
    EXPECT_EQ(mManager->mBrowser->mResults, std::vector<int>({PresetLoader::kResultFailed}));
    EXPECT_FALSE(mManager->Loader().IsBusy());
    EXPECT_FALSE(mManager->Loader().IsLoadInProgress());

    mManager->mThrow = false;
    mManager->InitPresetToLoad(Request(Write("Works", 0.7f)));
    Drain();
    EXPECT_FLOAT_EQ(Float(Vst(kCutoff)), 0.7f);
}

TEST_F(AsyncPresetLoaderTest, StopEndsTheWorkerAndLaterStepsApplyNothing)
{
    // The manager's destructor calls Stop again at tear-down, so stopping has to work on a loader
    // that has already stopped.
    mManager->Loader().Stop();
    EXPECT_FALSE(mManager->Loader().IsRunning());
    PresetData record;
    record.mId.mName = "Late";
    record.mId.mPackName = "Mine";
    // Calls step 1 directly with a preset already in memory, so the result comes from the stopped
    // loader and not from a file that can't be read.
    EXPECT_EQ(mManager->Loader().PrepareLoad(record, Request("x"), mManager->GetPresetParamWrapper()),
              PresetLoader::kResultNotApplied);
    // A stopped loader applies nothing, not even a synchronous request.
    Set(Vst(kCutoff), ParamValue(0.9f));
    // No drain is needed: mode 0 does its work, or declines it, before the call returns.
    mManager->InitPresetToLoad(Request(Write("Sync", 0.35f), 0, 0));
    EXPECT_FLOAT_EQ(Float(Vst(kCutoff)), 0.9f);
    EXPECT_FALSE(mManager->Loader().IsLoadInProgress());
}

TEST_F(AsyncPresetLoaderTest, ConcurrentProducersNeverHandOverAHalfWrittenRequest)
{
    std::vector<std::filesystem::path> paths;
    std::set<std::string> names;
    for (int i = 0; i < 4; ++i)
    {
        names.insert("S" + std::to_string(i));
        paths.push_back(Write("S" + std::to_string(i), 0.1f * float(i)));
    }
    // The two producers start one file apart, so they tend to offer different paths at the same
    // time. Together they make 2000 requests, far more than the ring holds, and many may be
    // dropped or superseded.
    auto produce = [&](int offset) {
        for (int i = 0; i < 1000; ++i)
            mManager->InitPresetToLoad(Request(paths[static_cast<size_t>(i + offset) % paths.size()]));
    };
    std::thread a(produce, 0);
    std::thread b(produce, 1);
    a.join();
    b.join();
    Drain();
    // How many loads run, and which, depends on timing. What must hold is that at least one ran
    // and that each recorded name is one of S0 to S3.
    const auto calls = mManager->Calls();
    EXPECT_FALSE(calls.empty());
    for (const auto& call : calls)
        EXPECT_EQ(names.count(call.mName), 1u) << call.mName;
}

// An offline render goes on once nothing is pending: from the moment a request is queued until its load has
// started, the loader answers that work is pending, however the worker's steps fall against the reading.
TEST_F(AsyncPresetLoaderTest, WorkIsPendingFromItsRequestUntilItsLoadRuns)
{
    const auto path = Write("Bass", 0.5f);
    int gaps = 0;
    // Repeats the hand-over up to 2000 times to meet different timings, and stops at the first
    // gap.
    for (int i = 0; i < 2000 && gaps == 0; ++i)
    {
        // Read before the request is queued; read afterwards, it could already include the new
        // load, and the loop below would wait for one that never comes.
        const int before = mManager->mEnteredCount.load();
        mManager->InitPresetToLoad(Request(path));
        while (mManager->mEnteredCount.load() == before)
            if (!mManager->Loader().HasPendingWork() && mManager->mEnteredCount.load() == before)
                ++gaps;
        const auto end = Clock::now() + std::chrono::seconds(5);
        // The next round needs an idle loader, so that its request gets a load of its own. Drain
        // would cost at least 40 ms a round, 80 seconds over 2000 rounds.
        while (mManager->Loader().HasPendingWork() && Clock::now() < end)
            std::this_thread::yield();
    }
    EXPECT_EQ(gaps, 0);
}
} // namespace
