/*
 * Renders one host audio block through up to four engine records: record 0 is slot 0's engine,
 * records 1 and 2 are the part slots, and record 3 is slot 0's second engine. Process does the
 * timing and housekeeping around ProcessSlots, which locks slots, sets records up, runs the parts
 * into pair buffers, then runs slot 0 on them. A slot's state drives engine swaps: 0 runs the main
 * engine, 1 the second engine alone, 2 both while the second fades out. SetUpProcessing allocates,
 * so it must precede activation; SetActive starts and joins the worker that can run record 2.
 */
#include "wrapperlib/src/VelmoraProcessor/PlugInsMixer.h"

#include "jucevelmoralib/src/Utils/IPerformanceManager.h"
#include "jucevelmoralib/src/Utils/PerformanceRecords.h"

#include "basictools/CLog.h"
#include "platform/ThreadInfo.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace WrapperLib
{
namespace
{
// Monotonic, so a change of the system time cannot make a measured span negative. Values are
// meaningful only as differences.
int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Relaxes the core while WaitForWorker spins. On other processors it compiles to nothing and the
// loop is a plain spin.
void PauseHint()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

void Clear(float* samples, uint32_t n)
{
    std::fill(samples, samples + n, 0.0f);
}

void Add(float* to, const float* from, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        to[i] += from[i];
}

// A note-on with velocity 0 counts as a note-off, as MIDI defines it: status 0x93 with data 0
// matches, with data 64 it does not. The low four bits, the channel, are masked out.
bool IsNoteOff(const MidiPacket& packet)
{
    return (packet.mStatus & 0xF0) == 0x80 || ((packet.mStatus & 0xF0) == 0x90 && packet.mData2 == 0);
}
} // namespace

// Records 1 and 2 get no data here; MakePartSlotBuffers adds it once there is more than one slot.
// Until then nothing may dereference their mData.
PlugInsMixer::PlugInsMixer(PlugInsManager& plugInsManager, ProcessDataManager& processDataManager)
    : mPlugInsManager(plugInsManager), mProcessDataManager(processDataManager), mClock(SteadyNanoseconds)
{
    // Slot 0 and its second engine (record 3, which fades out into pair 2) run in every set-up.
    mRecords[0].mData = std::make_unique<ProcessDataWithBuffers>();
    mRecords[3].mData = std::make_unique<ProcessDataWithBuffers>();
    mPairs[2].mLeft.assign(kMaxBlock, 0.0f);
    mPairs[2].mRight.assign(kMaxBlock, 0.0f);
    mRecords[3].mSecond = true;
    // Uses of the measure set test it for null first, so the mixer also runs without one.
    mMeasures = Velmora::PerfLogger::CreateMeasureSet(MeasureColumnNames());
}

// The position of a name is its column index, so the order must match the column constants given
// to AddMeasure and SetBudget.
const std::vector<std::string>& PlugInsMixer::MeasureColumnNames()
{
    // The last four are named for the log's layout; nothing feeds them.
    static const std::vector<std::string> names = {"process",    "slot0",       "slot1",      "slot2",    "slot0'",
                                                   "slot1'",     "slot2'",      "audio wait", "callback", "slot1 wait",
                                                   "slot2 wait", "slot1 sleep", "slot2 sleep"};
    return names;
}

// Does its work once, and not at all with a single slot, so repeated set-ups keep the same
// buffers. ProcessSlots tests mPartSlotBuffers before it touches pairs 0 and 1, which is why the
// flag is raised last.
void PlugInsMixer::MakePartSlotBuffers()
{
    if (mPartSlotBuffers || mPlugInsManager.GetSlotCount() <= 1)
        return;
    mScratch = std::make_unique<ProcessDataWithBuffers>();
    mSilence.assign(kMaxBlock, 0.0f);
    for (size_t p = 0; p < 2; ++p)
    {
        mPairs[p].mLeft.assign(kMaxBlock, 0.0f);
        mPairs[p].mRight.assign(kMaxBlock, 0.0f);
    }
    mRecords[1].mData = std::make_unique<ProcessDataWithBuffers>();
    mRecords[2].mData = std::make_unique<ProcessDataWithBuffers>();
    mPartSlotBuffers = true;
}

PlugInsMixer::~PlugInsMixer()
{
    // The worker must be joined first: destroying a joinable std::thread terminates the program,
    // and RunRecord on the worker still writes to the measure set released below.
    SetActive(false);
    if (mMeasures != nullptr)
        Velmora::PerfLogger::ReleaseEntry(mMeasures);
}

void PlugInsMixer::SetUpProcessing(float sampleRate, std::optional<uint32_t> maxBlockSize)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(sampleRate));
    CLOG("init", LogLevel::Notice, "PlugInsMixer : set sample rate to ", text);
    mSampleRate = sampleRate;
    MakePartSlotBuffers();
    mPlugInsManager.SetProcessSetup(sampleRate, maxBlockSize);
    // Two passes over the three engine lists: every slot gets the new set-up before the first
    // handler is reset, so no reset runs while another engine still has the old rate.
    for (auto* list : {&mPlugInsManager.GetEngineList(), &mPlugInsManager.GetSecondEngineList(),
                       &mPlugInsManager.GetPreparedEngineList()})
        for (PlugInSlot& entry : *list)
            mPlugInsManager.SetUpPluginSlot(entry);
    for (auto* list : {&mPlugInsManager.GetEngineList(), &mPlugInsManager.GetSecondEngineList(),
                       &mPlugInsManager.GetPreparedEngineList()})
        for (PlugInSlot& entry : *list)
            if (entry.mHandler)
                entry.mHandler->Reset();
    // About 30 ms in samples: 48000 gives 1440. A rate of 0 gives 0, which Process treats as
    // read-back switched off.
    mReadBackPeriod = static_cast<int32_t>(sampleRate * 0.030000001f);
    mReadBackAccumulator = 0;
    if (mMeasures != nullptr)
    {
        // The columns are shared with the logger, so the rename takes the set's mutex. At 48000
        // the column becomes process@48000.
        std::lock_guard<std::mutex> lock(mMeasures->mutex);
        mMeasures->columns[kProcessColumn].name = "process@" + std::to_string(static_cast<int64_t>(sampleRate));
    }
}

// Acts only on a change of mRunning, so a repeated call with the same value does nothing. The
// worker is started only if there are several slots at activation; without it ProcessSlots runs
// record 2 on the audio thread.
void PlugInsMixer::SetActive(bool active)
{
    if (active && !mRunning)
    {
        if (mPlugInsManager.GetSlotCount() > 1)
        {
            mStop.store(false);
            mRecords[2].mWaiting.store(0);
            mWorker = std::thread([this] { WorkerLoop(); });
            // Waits until the worker has parked itself with mWaiting at 1. If a block woke it
            // earlier, the worker's own first store of 1 would overwrite the wake, and that block
            // would go on without record 2 having run.
            while (mRecords[2].mWaiting.load() != 1)
                std::this_thread::yield();
        }
    }
    else if (!active && mRunning)
    {
        if (mRecords[0].mActive)
        {
            mPlugInsManager.UnlockSlotForAudio(0);
            mRecords[0].mActive = false;
        }
        // A size of 0 matches no real block, so the first block after reactivation sets the
        // measure budgets again.
        mRecords[0].mData->mNumSamples = 0;
        mLastBlockSize = 0;
        // The callback being timed ends here: a pause of the host is not a callback period.
        if (mMeasures != nullptr && mCallbackStart != 0)
            mMeasures->AddMeasure(kCallbackColumn, mClock() - mCallbackStart);
        mCallbackStart = 0;
        if (mWorker.joinable())
        {
            // The stop flag goes up before the wake, so the worker sees it as soon as its wait
            // returns and leaves without rendering. The slot locks are given back only after the
            // join, when no engine can still be running.
            mStop.store(true);
            WakeWorker();
            mWorker.join();
        }
        for (uint32_t slot = 1; slot < PlugInsManager::kMaxSlots; ++slot)
            mPlugInsManager.UnlockSlotForAudio(slot);
        for (uint32_t slot = 0; slot < PlugInsManager::kMaxSlots; ++slot)
            mPlugInsManager.UnlockSecondForAudio(slot);
        for (Record& record : mRecords)
            record.mActive = false;
    }
    mRunning = active;
}

// Runs on the host's audio thread. Returns false for an empty or oversized block and when
// ProcessSlots has no slot 0 engine to run; an exception is passed on after the slots are
// released.
bool PlugInsMixer::Process(Steinberg::Vst::ProcessData& host, SlotTransitionState& state)
{
    const int64_t start = mClock();
    if (host.numSamples <= 0)
        return false;
    const uint32_t n = static_cast<uint32_t>(host.numSamples);
    if (mMeasures != nullptr)
    {
        // A new block size: the columns' reference is the block's duration, in whole microseconds.
        if (n != mRecords[0].mData->mNumSamples && mSampleRate > 0.0f)
        {
            // Cut to whole microseconds, then turned into nanoseconds: 512 samples at 48000 last
            // 10666.67 microseconds and give 10666000.
            const auto budget = static_cast<int64_t>(static_cast<double>(n) * 1000000.0 / mSampleRate) * 1000;
            for (unsigned column = kProcessColumn; column <= kAudioWaitColumn; ++column)
                mMeasures->SetBudget(column, budget);
        }
        // A callback period runs from the start of one block to the start of the next, so the
        // first block after activation has no period to report.
        if (mCallbackStart != 0)
            mMeasures->AddMeasure(kCallbackColumn, start - mCallbackStart);
        mCallbackStart = start;
    }
    mLastBlockSize = n;
    mPlugInsManager.NoteAudioBlockStart();
    // The pair buffers hold kMaxBlock samples and a longer block would write past their end. A
    // block of exactly kMaxBlock passes.
    if (n > kMaxBlock)
    {
        CLOG("process", LogLevel::Error, "PlugInsMixer : the requested buffer period is too high : ", n);
        return false;
    }
    // A real-time load's values, prepared by the control side, go in before this block plays.
    mPlugInsManager.TakeOfferedLoads();

    const bool offline = host.processMode == Steinberg::Vst::kOffline;
    if (host.processContext != nullptr)
    {
        const bool playing = (host.processContext->state & Steinberg::Vst::ProcessContext::kPlaying) != 0;
        // Resets the controller states once per start of playback, or once for an offline run. The
        // flag is cleared again only by a real-time block that is not playing, so stop, play, play
        // resets on the first playing block alone.
        if (!mMidiStatesReset && (offline || playing))
        {
            mProcessDataManager.ResetMidiControllerStates();
            mMidiStatesReset = true;
        }
        else if (!offline && !playing)
        {
            mMidiStatesReset = false;
        }
    }

    if (!offline || state.hostKind == HostFamily::Cubase)
    {
        mReadBackAccumulator += static_cast<int32_t>(n);
        // With a period of 1440 and blocks of 512 the sum reaches 1536 on the third block, raises
        // the flags and carries 96 over. The test for a positive period also keeps the loop below
        // from running forever.
        if (mReadBackAccumulator > mReadBackPeriod && mReadBackPeriod > 0)
        {
            mReadBackFlags.fill(true);
            while (mReadBackAccumulator > mReadBackPeriod)
                mReadBackAccumulator -= mReadBackPeriod;
        }
    }

    // Cleared for each block because ProcessSlots raises it only when the worker ran; an old value
    // would otherwise keep the load high.
    mWorkerLoad = 0.0f;
    bool result = false;
    try
    {
        result = ProcessSlots(host, state, n);
    }
    catch (...)
    {
        // A block that fails part way (a host list that throws, say) gives back every slot it took, so the
        // control side never waits on it and the next block runs.
        for (Record& record : mRecords)
            record.mActive = false;
        ReleaseAudioLocks();
        throw;
    }

    // The slots are free again: a preset load waiting for this moment may take one.
    mPlugInsManager.NoteAudioBlockDone(n, mSampleRate, offline);
    const int64_t elapsed = mClock() - start;
    if (mMeasures != nullptr)
        mMeasures->AddMeasure(kProcessColumn, elapsed);
    // The share of the block's duration that was spent: 5 ms for 480 samples at 48000, which last
    // 10 ms, gives 0.5.
    const float load = static_cast<float>(elapsed) * mSampleRate * (1e-9f / static_cast<float>(n));
    // The higher of the whole block's and the worker's load enters with weight 0.1. Starting from
    // 0, a load of 0.5 moves the smoothed value to 0.05.
    mSmoothedLoad = std::max(load, mWorkerLoad) * 0.1f + mSmoothedLoad * 0.9f;

    mHalfSecondAccumulator += static_cast<float>(n);
    // Counts samples rather than time: at 48000 with blocks of 512, the 47th block reaches 24064
    // and reports. The excess is dropped, not carried over.
    if (mHalfSecondAccumulator >= mSampleRate * 0.5f)
    {
        mHalfSecondAccumulator = 0.0f;
        if (mLoadReportId != kNoParamId)
            mProcessDataManager.AddParameterPacketOnOutputQueue({mLoadReportId, 0, mSmoothedLoad}, 0);
    }
    if (mPerformance != nullptr && mPerformance->IsActive())
        PushStatistics(host, elapsed, n);
    return result;
}

// Sends one block's costs to the performance view. A record that did not run reports 0, because
// its mCost would still be that of an earlier block.
void PlugInsMixer::PushStatistics(const Steinberg::Vst::ProcessData& host, int64_t elapsed, uint32_t n)
{
    const auto cost = [this](uint32_t record) {
        // mCost is in nanoseconds per sample, so the factor gives microseconds per sample.
        return mRecords[record].mActive ? static_cast<float>(mRecords[record].mCost) * 0.001f : 0.0f;
    };
    JuceVelmoraLib::Performance::AudioStatistics record;
    record.mTotalMs = static_cast<float>(elapsed) * 1e-6f;
    record.mMainSlotMicros = cost(0);
    record.mSlotAMicros = cost(1);
    record.mSlotBMicros = cost(2);
    record.mExtra = cost(3);
    record.mSampleCount = static_cast<uint16_t>(n);
    record.mInputBusCount = static_cast<uint16_t>(std::max(host.numInputs, 0));
    record.mRate = mSampleRate;
    // Shared by all mixers in the process, so a queue that stays full logs one line and does not
    // flood the log from the audio thread.
    static std::atomic<bool> warned {false};
    if (!mPerformance->PushAudioStatistics(record) && !warned.exchange(true))
        CLOG("process", LogLevel::Warning, "PlugInsMixer: Statistics queue is full.");
}

// Fade kinds are 0 for none, 1 for fast and 2 for slow. A slow fade is turned into a fast one at
// its current gain, since going back to 1 would make the level jump; a running fast fade is left
// alone.
void PlugInsMixer::StartFastFade(SlotTransitionState& state, uint32_t slot)
{
    if (state.fadeKind[slot] == 0)
    {
        state.gain[slot] = 1.0f;
        state.fadeKind[slot] = 1;
    }
    else if (state.fadeKind[slot] == 2)
    {
        state.fadeKind[slot] = 1;
    }
}

// Starts only when no fade is running, so it can neither restart a fade nor slow down a fast one.
void PlugInsMixer::StartSlowFade(SlotTransitionState& state, uint32_t slot)
{
    if (state.fadeKind[slot] == 0)
    {
        state.gain[slot] = 1.0f;
        state.fadeKind[slot] = 2;
    }
}

// Tells whether a transition may go on. Mode 0 has nothing to wait for and answers true; otherwise
// the first three slots at most must be marked available and slot 0 must have a handler.
// ProcessSlots therefore fills slotAvailable before it sets up records.
bool PlugInsMixer::AllSlotsAvailable(const SlotTransitionState& state, uint32_t count)
{
    if (state.mode == 0)
        return true;
    for (uint32_t i = 0; i < std::min(count, 3u); ++i)
        if (!state.slotAvailable[i])
            return false;
    if (mPlugInsManager.GetSlotCount() == 0)
    {
        CLOG("process", LogLevel::Error, "invalid processor slot id");
        return false;
    }
    return mPlugInsManager.GetSlotHandler(0) != nullptr;
}

// On true the slot stays locked for audio until ReleaseAudioLocks; on false this call holds no
// lock. slotAvailable records whether the lock was won, not whether an engine can run: a slot with
// an uninitialised handler is marked available, yet false is returned.
bool PlugInsMixer::TakeSlot(uint32_t slot, Record& record, SlotTransitionState& state)
{
    const bool taken = mPlugInsManager.TryLockSlotForAudio(slot);
    record.mActive = taken;
    if (slot < 3)
    {
        state.slotAvailable[slot] = taken;
        state.asyncLoading[slot] = false;
    }
    if (!taken)
        return false;
    if (slot >= mPlugInsManager.GetSlotCount())
    {
        CLOG("process", LogLevel::Error, "invalid processor slot id");
        record.mHandler = nullptr;
        record.mActive = false;
    }
    else
    {
        record.mHandler = mPlugInsManager.GetSlotHandler(slot);
        record.mSlot = slot;
        record.mSecond = false;
        record.mActive = record.mHandler != nullptr && record.mHandler->IsInitialized();
        if (record.mActive)
            state.asyncLoading[slot] = record.mHandler->PollAsyncLoading();
    }
    if (!record.mActive)
        mPlugInsManager.UnlockSlotForAudio(slot);
    return record.mActive;
}

// Same lock contract as TakeSlot, for the slot's second engine. It leaves slotAvailable and
// asyncLoading alone, since those describe the main engine.
bool PlugInsMixer::TakeSecondEngine(uint32_t slot, Record& record)
{
    const bool taken = mPlugInsManager.TryLockSecondForAudio(slot);
    record.mActive = taken;
    if (!taken)
        return false;
    if (slot >= mPlugInsManager.GetSlotCount())
    {
        CLOG("process", LogLevel::Error, "invalid processor slot id");
        record.mHandler = nullptr;
        record.mActive = false;
    }
    else
    {
        record.mHandler = mPlugInsManager.GetSecondHandler(slot);
        record.mSlot = slot;
        record.mSecond = true;
        record.mActive = record.mHandler != nullptr && record.mHandler->IsInitialized();
    }
    if (!record.mActive)
        mPlugInsManager.UnlockSecondForAudio(slot);
    return record.mActive;
}

// Hands pending parameter and data changes to an engine that renders no audio in this step.
// Returns 1 if the engine answered true to at least one packet, else 0; PrepareSlotParameters
// turns that into a fade request. The caller must hold the slot's lock.
int PlugInsMixer::FlushSlotParameters(Steinberg::Vst::IParameterChanges* changes, uint32_t slot, PlugInHandler* handler,
                                      SlotTransitionState*)
{
    if (handler == nullptr || slot >= ProcessDataManager::kSlotCount)
        return 0;
    if (slot != 0 && !mScratch)
        return 0;
    // Slot 0 borrows record 0's data, which is not being rendered at this point. The other slots
    // share one scratch block, so they must be flushed one after another.
    ProcessDataWithBuffers& data = slot == 0 ? *mRecords[0].mData : *mScratch;
    data.mMidiEventCount = 0;
    data.mParameterChangeCount = 0;
    data.mDataParameterChangeCount = 0;
    data.mOutputParameterChangeCount = 0;
    data.mOutputDataCount = 0;
    mProcessDataManager.SetUpParams(changes, data, slot, handler);
    int result = 0;
    bool triggered = false;
    for (uint32_t i = 0; i < data.mParameterChangeCount; ++i)
    {
        const bool answer = handler->SendParameterPacket(data.mParameterChanges[i]);
        triggered = triggered || answer;
        result = answer ? 1 : 0;
    }
    auto& garbage = mProcessDataManager.GetQueues().mMessageGarbageQueue[slot];
    for (uint32_t i = 0; i < data.mDataParameterChangeCount; ++i)
    {
        const DataMessage& message = data.mDataParameterChanges[i];
        // The engine gets the bytes before the message is pushed to the garbage queue. Once pushed
        // they may be freed, so the order must not be swapped.
        handler->SetParameterData(message.mId, message.mData, static_cast<uint32_t>(message.mSize));
        // The drain frees the bytes.
        garbage.Push(message);
    }
    data.mParameterChangeCount = 0;
    data.mDataParameterChangeCount = 0;
    return triggered ? 1 : result;
}

// Keeps an engine's parameters current while it is not rendering, and finds out whether it is
// ready. The lock is held only within this call; a slot that cannot be locked counts as
// unavailable for this block.
void PlugInsMixer::PrepareSlotParameters(uint32_t slot, Steinberg::Vst::ProcessData& host, SlotTransitionState& state)
{
    if (!mPlugInsManager.TryLockSlotForAudio(slot))
    {
        state.slotAvailable[slot] = false;
        state.asyncLoading[slot] = false;
        return;
    }
    bool loading = false;
    if (slot >= mPlugInsManager.GetSlotCount())
    {
        CLOG("process", LogLevel::Error, "invalid processor slot id");
    }
    else if (PlugInHandler* handler = mPlugInsManager.GetSlotHandler(slot); handler && handler->IsInitialized())
    {
        if (host.inputParameterChanges != nullptr)
        {
            const int flushed = FlushSlotParameters(host.inputParameterChanges, slot, handler);
            // A request of 1 sticks, so a later slot whose flush returned 0 cannot cancel the one
            // an earlier slot raised.
            state.fadeRequest = (state.fadeRequest == 1 || flushed == 1) ? 1 : flushed;
        }
        loading = handler->PollAsyncLoading();
    }
    state.asyncLoading[slot] = loading;
    // A slot that is still loading is held back only if the state asks to wait for it. This is
    // what delays a fade in AllSlotsAvailable.
    state.slotAvailable[slot] = !(state.waitForAsyncLoad && loading);
    mPlugInsManager.UnlockSlotForAudio(slot);
}

// Locks the engine the record names and sets it up, returning its phase. On failure it returns 0
// with mActive false, and ProcessSlots then skips the record.
int32_t PlugInsMixer::PrepareRecord(Record& record, Steinberg::Vst::ProcessData& host, SlotTransitionState& state,
                                    uint32_t n)
{
    const uint32_t count = mPlugInsManager.GetSlotCount();
    if (record.mSecond)
    {
        if (!TakeSecondEngine(record.mSlot, record))
        {
            if (AllSlotsAvailable(state, count))
            {
                // There is no second engine whose output could be ramped down, so the fade is put
                // straight at its end value of 0.
                state.fadeKind[record.mSlot] = 1;
                state.gain[record.mSlot] = 0.0f;
            }
            return 0;
        }
    }
    else if (!TakeSlot(record.mSlot, record, state))
    {
        return 0;
    }
    return SetUpRecord(record, host, state, n);
}

// Fills the record's process data and returns the transition phase for SetUpRecordEvents. The
// caller must hold the engine's lock. Output and input pointers may be replaced further down, so
// the order of the steps matters.
int32_t PlugInsMixer::SetUpRecord(Record& record, Steinberg::Vst::ProcessData& host, SlotTransitionState& state,
                                  uint32_t n)
{
    if (!record.mActive || record.mHandler == nullptr)
        return 3;
    ProcessDataWithBuffers& data = *record.mData;
    const Processor::Info_V6& info = record.mHandler->GetInfo();
    const uint32_t count = mPlugInsManager.GetSlotCount();
    const uint32_t slot = record.mSlot;
    data.mOutputs = record.mOutputs.data();
    data.mOutputCount = 2;
    data.mInputs = record.mInputs.data();
    data.mInputCount = info.mInputNumber;
    // Info fields are read only from the version that brought them in: side chain from 4, MIDI
    // outputs from 5. An older engine gets 0.
    data.mSideChainInputCount = info.mVersion >= 4 ? info.mSideChainInputNumber : 0;
    data.mMidiPortOutputCount = info.mVersion >= 5 ? info.mMidiOutputPortNumber : 0;
    data.mNumSamples = n;

    const bool offline = host.processMode == Steinberg::Vst::kOffline;
    data.mOffline = offline ? 1 : 0;
    // Without a context the previous block's rate, tempo and transport values stay in place.
    if (const Steinberg::Vst::ProcessContext* context = host.processContext)
    {
        const bool playing = (context->state & Steinberg::Vst::ProcessContext::kPlaying) != 0;
        const bool tempoValid = (context->state & Steinberg::Vst::ProcessContext::kTempoValid) != 0;
        const bool musicValid = (context->state & Steinberg::Vst::ProcessContext::kProjectTimeMusicValid) != 0;
        data.mSampleRate = static_cast<float>(context->sampleRate);
        data.mTempo = tempoValid ? static_cast<float>(context->tempo) : 120.0f;
        data.mPlaying = playing ? 1 : 0;
        if (info.mVersion >= 3)
        {
            // The position is in quarter notes. If the host's musical time cannot be used during
            // playback it is worked out from samples: 96000 samples at 48000 and 120 beats per
            // minute give 96000 * 120 / (60 * 48000) = 4.
            if (!playing || (tempoValid && musicValid))
                data.mSongPosition = static_cast<float>(context->projectTimeMusic);
            else
                data.mSongPosition = static_cast<float>(static_cast<double>(context->projectTimeSamples) * data.mTempo /
                                                        (60.0 * context->sampleRate));
        }
    }
    data.mLegacyOffline = data.mOffline;
    data.mLegacySampleRate = data.mSampleRate;
    data.mLegacyTempo = data.mTempo;
    data.mLegacyPlaying = data.mPlaying;

    int32_t phase = 0;
    // Phase 0 means carry on, and a main engine gets nothing else. For a second engine in mode 1,
    // phase 1 means ready to start a fade and 2 that one is running. In mode 2, phase 1 waits for
    // the switch and 3 waits for held notes to end.
    if (state.mode == 0 || !record.mSecond || (state.state[slot] == 1 && !AllSlotsAvailable(state, count)))
        phase = 0;
    else if (state.mode == 1)
        phase = !AllSlotsAvailable(state, count) ? 0 : ((state.fadeKind[0] != 0 || state.fadeKind[slot] != 0) ? 2 : 1);
    else
        phase = state.state[slot] == 1 ? 1 : 3;

    // An engine on its way out gets audio but no parameters or events from the host, since those
    // now belong to the main engine of the same slot.
    if (record.mSecond && state.state[slot] == 2)
    {
        data.mMidiEventCount = 0;
        data.mParameterChangeCount = 0;
        data.mDataParameterChangeCount = 0;
        data.mOutputParameterChangeCount = 0;
        data.mOutputDataCount = 0;
        mProcessDataManager.SetUpAudio(host, data, record.mHandler);
        data.RestoreOutputLists();
        data.SetSlotMidiOutputCount(
            std::min(data.mMidiPortOutputCount, ProcessDataWithBuffers::kSlotMidiOutputListCount));
        data.mMidiEventCount = 0;
    }
    else
    {
        mProcessDataManager.SetUpVelmoraProcessData(host, data, slot, record.mHandler, !record.mSecond);
    }
    // The subtraction is valid only for an element of mRecords. Records 1 and 2 render into pairs
    // 0 and 1. Record 3 uses pair 2 only while both engines of slot 0 run; when it plays alone it
    // keeps the outputs set up above.
    const size_t index = static_cast<size_t>(&record - mRecords.data());
    if (index >= 1 && !(index == 3 && state.state[0] != 2))
    {
        Pair& pair = mPairs[index - 1];
        record.mOutputs = {pair.mLeft.data(), pair.mRight.data()};
        data.mOutputs = record.mOutputs.data();
        data.mOutputCount = 2;
    }
    if (slot == 0 && count > 1 && mPartSlotBuffers)
        RouteMasterInputs(record, state, count);
    return phase;
}

// Points slot 0's inputs at the part slots' pair buffers. Only pointers are set here; the buffers
// are filled later in the block, before slot 0 runs. The choice must agree with the record layout
// in ProcessSlots and with SumTransitionPairs.
void PlugInsMixer::RouteMasterInputs(Record& record, const SlotTransitionState& state, uint32_t count)
{
    float* p0l = mPairs[0].mLeft.data();
    float* p0r = mPairs[0].mRight.data();
    float* p1l = mPairs[1].mLeft.data();
    float* p1r = mPairs[1].mRight.data();
    float* z = mSilence.data();
    const bool main = !record.mSecond;
    enum Source
    {
        P0,
        P1,
        Z
    };
    Source first = P0;
    Source second = P1;
    if (state.mode != 0)
    {
        const auto& s = state.state;
        // When slot 0 and a part slot swap together, each engine of slot 0 hears its own
        // generation. For slot 1 the outgoing part plays in pair 0 and the incoming one in pair 1,
        // so the main engine reads pair 1 and the second engine pair 0.
        if (s[0] == 2 && s[1] == 2)
            main ? (first = P1, second = Z) : (first = P0, second = Z);
        else if (s[0] == 2 && s[2] == 2)
            main ? (first = Z, second = P0) : (first = Z, second = P1);
        else if (s[0] == 2 && s[1] == 1)
            main ? (first = Z, second = P1) : (first = P0, second = Z);
        else if (s[0] == 2)
            main ? (first = P0, second = Z) : (first = Z, second = P1);
        else if (s[1] == 2)
            first = P0, second = Z;
        else if (s[2] == 2)
            first = Z, second = P1;
    }
    const auto left = [&](Source source) { return source == P0 ? p0l : source == P1 ? p1l : z; };
    const auto right = [&](Source source) { return source == P0 ? p0r : source == P1 ? p1r : z; };
    record.mInputs = {left(first), right(first), left(second), right(second)};
    ProcessDataWithBuffers& data = *record.mData;
    data.mInputs = record.mInputs.data();
    // Two channels for each slot after slot 0: two slots give 2, three give 4.
    data.mInputCount = 2 * count - 2;
}

// Delivers events and moves the transition on. Record 3 reads record 0's event list, so record 0
// must have been through here first.
void PlugInsMixer::SetUpRecordEvents(Record& record, int32_t phase, Steinberg::Vst::ProcessData& host,
                                     SlotTransitionState& state)
{
    const int32_t before = phase;
    const uint32_t slot = record.mSlot;
    ProcessDataWithBuffers& data = *record.mData;
    if (record.mSecond && state.state[slot] == 2)
    {
        const size_t index = static_cast<size_t>(&record - mRecords.data());
        if (index == 3)
        {
            const ProcessDataWithBuffers& main = *mRecords[0].mData;
            MidiPacket* events = data.MidiEventStorage();
            data.mMidiEvents = events;
            for (uint32_t i = 0; i < main.mMidiEventCount; ++i)
            {
                const MidiPacket& packet = main.mMidiEvents[i];
                // Slot 0's outgoing engine gets note-offs only: held notes can end, but new ones
                // do not start on it. Events beyond the list's capacity are dropped.
                if (!IsNoteOff(packet) || data.mMidiEventCount >= ProcessDataWithBuffers::kMidiInputCapacity)
                    continue;
                events[data.mMidiEventCount++] = packet;
                const uint32_t note = packet.mData1 & 0x7F;
                // The held notes are a 128-bit set in two words: note 69 is bit 5 of word 1. The
                // count drops only if the bit was set, so a repeated note-off cannot take it below
                // the real number.
                const uint64_t bit = uint64_t {1} << (note % 64);
                if ((state.heldNotes[note / 64] & bit) != 0)
                {
                    state.heldNotes[note / 64] &= ~bit;
                    --state.heldNoteCount;
                }
            }
        }
    }
    else
    {
        mProcessDataManager.SetUpMidi(data, host, slot, record.mHandler, &phase);
    }
    // The MIDI set-up got the phase by pointer and has moved it from 1 to 2, which is the signal
    // to start. Mode 1 begins a fast fade, on slot 0 if that slot is in transition. Mode 2 only
    // asks for the switch, since ProcessSlots still needs the old states for this block.
    if (before == 1 && phase == 2)
    {
        if (state.mode == 1)
        {
            if (slot == 0 || state.state[slot] != 0)
            {
                state.fadeRequest = 0;
                StartFastFade(state, state.state[0] != 0 ? 0 : slot);
            }
        }
        else if (state.mode == 2)
        {
            state.switchRequested = true;
        }
    }
    else if (state.mode == 2 && before == 3)
    {
        const int32_t held = (record.mSecond && state.state[slot] == 2) ? state.heldNoteCount
                                                                        : mProcessDataManager.GetHeldNoteCount(slot);
        // The slow fade waits for the last held note. A part slot also waits while both engines of
        // slot 0 are running.
        if (held == 0 && !((slot == 1 || slot == 2) && state.state[0] == 2))
        {
            state.fadeRequest = 0;
            StartSlowFade(state, slot);
        }
    }
    if (slot < mSlotPhases.size())
        mSlotPhases[slot] = phase;
}

// Renders one prepared record and times it. Runs on the worker for record 2 when that is in use,
// otherwise on the audio thread, and returns microseconds. The handler must not be null.
int64_t PlugInsMixer::RunRecord(Record& record)
{
    const int64_t start = mClock();
    record.mHandler->Process(*record.mData);
    const int64_t elapsed = mClock() - start;
    if (mMeasures != nullptr)
        mMeasures->AddMeasure((record.mSecond ? kFirstSecondSlotColumn : kFirstSlotColumn) + record.mSlot, elapsed);
    const int64_t blocks = record.mHandler->GetEngineBlockCount();
    const int64_t size = record.mHandler->GetInfo().mBufferSize;
    // Nanoseconds per sample the engine rendered: 96000 ns for 2 blocks of 64 samples give 750. An
    // engine that reports no blocks or no size gets 0 and avoids a division by zero.
    record.mCost = blocks > 0 && size > 0 ? elapsed / (blocks * size) : 0;
    return elapsed / 1000;
}

// Multiplies a channel by a falling gain, held between 0 and 1. On a 16-byte boundary, gain 1 and
// step 0.1 give 1, 0.9, 0.8 and 0.7, and the next group starts at 0.6.
void PlugInsMixer::ApplyRamp(float* channel, uint32_t n, float gain, float step)
{
    // Four lanes on 16-byte groups: lane k of a group holds the gain of the sample at that address.
    const uint32_t misalignment = static_cast<uint32_t>((reinterpret_cast<uintptr_t>(channel) / sizeof(float)) % 4);
    std::array<float, 4> lanes {};
    for (uint32_t k = 0; k < 4; ++k)
        lanes[k] = std::clamp(gain - static_cast<float>(k) * step, 0.0f, 1.0f);
    uint32_t lane = misalignment;
    for (uint32_t i = 0; i < n; ++i)
    {
        channel[i] *= lanes[lane];
        if (++lane == 4)
        {
            lane = 0;
            for (float& g : lanes)
                g = std::clamp(g - 4.0f * step, 0.0f, 1.0f);
        }
    }
}

// Hands the results back to the host side, then applies a running fade to the record's own
// outputs. In a transition mode only second engines are ramped, so the incoming engine keeps its
// full level. The state is const: the gain is not advanced here.
void PlugInsMixer::TearDownRecord(Record& record, Steinberg::Vst::ProcessData& host, const SlotTransitionState& state,
                                  uint32_t n)
{
    if (record.mHandler == nullptr)
        return;
    ProcessDataWithBuffers& data = *record.mData;
    mProcessDataManager.TearDownVelmoraProcessData(data, host, record.mSlot, record.mHandler, !record.mSecond);
    const uint32_t slot = record.mSlot;
    if ((state.mode == 0 || record.mSecond) && slot < 3 && state.fadeKind[slot] != 0 && data.mOutputs != nullptr)
    {
        const float gain = state.gain[slot];
        // A fade that would end inside the block ends with it: no part of the block is silent.
        const float step = std::min(state.fadeKind[slot] == 1 ? state.fastFadeStep : state.slowFadeStep,
                                    n > 0 ? gain / static_cast<float>(n) : 0.0f);
        for (uint32_t ch = 0; ch < data.mOutputCount; ++ch)
        {
            float* channel = data.mOutputs[ch];
            if (channel == nullptr)
                continue;
            if (gain > 0.0f)
                ApplyRamp(channel, n, gain, step);
            else
                Clear(channel, n);
        }
    }
}

// Adds the outgoing and incoming engine of one part slot into the pair slot 0 reads: pair 0 for
// slot 1, pair 1 for slot 2. In state 2 slot 0 has two engines that read the pairs separately, so
// nothing is added.
void PlugInsMixer::SumTransitionPairs(const SlotTransitionState& state, uint32_t n)
{
    if (state.state[0] == 2)
        return;
    if (state.state[1] == 2)
    {
        Add(mPairs[0].mLeft.data(), mPairs[1].mLeft.data(), n);
        Add(mPairs[0].mRight.data(), mPairs[1].mRight.data(), n);
    }
    else if (state.state[2] == 2)
    {
        Add(mPairs[1].mLeft.data(), mPairs[0].mLeft.data(), n);
        Add(mPairs[1].mRight.data(), mPairs[0].mRight.data(), n);
    }
}

// Unlocks both engines for every record, whether or not it holds a lock. Records 0 and 3 share
// slot 0, so the unlock calls must accept a slot that is already free.
void PlugInsMixer::ReleaseAudioLocks()
{
    for (const Record& record : mRecords)
    {
        mPlugInsManager.UnlockSlotForAudio(record.mSlot);
        mPlugInsManager.UnlockSecondForAudio(record.mSlot);
    }
}

// Sets up slot 0 first, then sets up and runs the parts, and runs slot 0 last because its inputs
// are their output. Locks taken on the way are held until ReleaseAudioLocks. Returns false if slot
// 0 has no engine to run.
bool PlugInsMixer::ProcessSlots(Steinberg::Vst::ProcessData& host, SlotTransitionState& state, uint32_t n)
{
    const uint32_t count = mPlugInsManager.GetSlotCount();
    if (count == 0)
        return false;
    // Part slots without their buffers (the manager grew slots after the last set-up) do not run.
    const bool parts = count > 1 && mPartSlotBuffers;
    for (uint32_t p = 0; parts && p + 1 < count && p < 2; ++p)
    {
        // A part that cannot be locked then leaves silence in its pair instead of the previous
        // block's sound.
        Clear(mPairs[p].mLeft.data(), n);
        Clear(mPairs[p].mRight.data(), n);
    }
    Record& r0 = mRecords[0];
    Record& r3 = mRecords[3];
    r0.mSlot = 0;
    r0.mSecond = false;
    r3.mSlot = 0;
    r3.mSecond = true;

    // Availability is settled before any record is set up, because SetUpRecord derives its phase
    // from it. In state 1 the main engine does not render, but still gets its parameters.
    if (state.state[0] == 1)
    {
        r0.mActive = false;
        PrepareSlotParameters(0, host, state);
    }
    else if (r0.mActive)
    {
        state.slotAvailable[0] = true;
    }
    else
    {
        PrepareSlotParameters(0, host, state);
    }
    for (uint32_t i = 1; i < count; ++i)
    {
        state.slotAvailable[i] = true;
        if (state.state[i] == 1)
            PrepareSlotParameters(i, host, state);
    }

    if (state.state[0] != 1 && TakeSlot(0, r0, state))
        SetUpRecordEvents(r0, SetUpRecord(r0, host, state, n), host, state);
    if (state.state[0] != 0)
    {
        if (TakeSecondEngine(0, r3))
        {
            SetUpRecordEvents(r3, SetUpRecord(r3, host, state, n), host, state);
        }
        else
        {
            // The second engine that should be heard cannot be taken, so the transition is pushed
            // on with a fast fade instead of waiting for a request.
            state.fadeRequest = 0;
            StartFastFade(state, 0);
        }
    }
    else
    {
        r3.mActive = false;
    }

    if (state.state[0] == 0 && !r0.mActive)
    {
        mRecords[1].mActive = mRecords[2].mActive = r3.mActive = false;
        ReleaseAudioLocks();
        return false;
    }
    if (r0.mActive && state.state[0] == 1)
    {
        r0.mActive = false;
        mPlugInsManager.UnlockSlotForAudio(0);
    }
    if (!r0.mActive && !r3.mActive)
    {
        ReleaseAudioLocks();
        return false;
    }

    if (parts)
    {
        Record& r1 = mRecords[1];
        Record& r2 = mRecords[2];
        bool secondFirst = false;
        // In state 2 both records serve the same slot and the other part slot does not run in this
        // block. The outgoing engine keeps the pair it had: pair 0 for slot 1, pair 1 for slot 2.
        // If both slots are in state 2, slot 1 goes first.
        if (state.state[1] == 2)
        {
            r1.mSlot = 1, r1.mSecond = true;
            r2.mSlot = 1, r2.mSecond = false;
            secondFirst = true;
        }
        else if (state.state[2] == 2)
        {
            r1.mSlot = 2, r1.mSecond = false;
            r2.mSlot = 2, r2.mSecond = true;
        }
        else
        {
            r1.mSlot = 1, r1.mSecond = state.state[1] != 0;
            r2.mSlot = 2, r2.mSecond = state.state[2] != 0;
        }
        // Records on the same slot share one entry in mSlotPhases, and the last one written stays.
        // The second engine is therefore prepared last, so that its phase is the one kept.
        if (secondFirst)
        {
            mSlotPhases[r2.mSlot] = PrepareRecord(r2, host, state, n);
            mSlotPhases[r1.mSlot] = PrepareRecord(r1, host, state, n);
        }
        else
        {
            mSlotPhases[r1.mSlot] = PrepareRecord(r1, host, state, n);
            mSlotPhases[r2.mSlot] = PrepareRecord(r2, host, state, n);
        }
        // A copy, because SetUpRecordEvents for the first record writes to mSlotPhases and could
        // change the phase the second one is about to use.
        const std::array<int32_t, 3> phases = mSlotPhases;
        if (r1.mActive)
        {
            SetUpRecordEvents(r1, phases[r1.mSlot], host, state);
            RunRecord(r1);
            TearDownRecord(r1, host, state, n);
        }
        if (r2.mActive)
        {
            SetUpRecordEvents(r2, phases[r2.mSlot], host, state);
            if (state.workerAllowed && r1.mActive && mWorker.joinable())
            {
                // Record 2 must be completely set up before the wake, since the worker reads it
                // without a lock. Its results and mWorkerLoad may be read only once the wait has
                // returned.
                WakeWorker();
                WaitForWorker();
                mWorkerLoad = std::max(mWorkerLoad, r2.mWorkerLoad);
            }
            else
            {
                RunRecord(r2);
            }
            TearDownRecord(r2, host, state, n);
        }
        // Comes after both tear-downs, so the fade has been applied to the outgoing pair alone
        // before the two are mixed.
        SumTransitionPairs(state, n);
    }

    if (r0.mActive)
    {
        RunRecord(r0);
        TearDownRecord(r0, host, state, n);
    }
    if (r3.mActive)
    {
        RunRecord(r3);
        TearDownRecord(r3, host, state, n);
        // The main engine has already written the host's first bus, so the fading engine is added
        // on top, for two channels at most. In state 1 record 3 writes the host outputs itself and
        // must not be added again.
        if (state.state[0] == 2 && host.numOutputs > 0 && host.outputs != nullptr)
        {
            float** out = host.outputs[0].channelBuffers32;
            for (int32_t ch = 0; out != nullptr && ch < host.outputs[0].numChannels && ch < 2; ++ch)
                if (out[ch] != nullptr)
                    Add(out[ch], ch == 0 ? mPairs[2].mLeft.data() : mPairs[2].mRight.data(), n);
        }
    }

    // Reads values back from main engines that ran, while their slots are still locked. A flag
    // stays up until the read succeeds, so a failed one is tried again in the next block.
    for (const Record& record : mRecords)
    {
        if (!record.mActive || record.mSecond || record.mSlot >= 3 || !mReadBackFlags[record.mSlot])
            continue;
        if (mPlugInsManager.ReadBackEngineValues(record.mSlot))
            mReadBackFlags[record.mSlot] = false;
    }

    // States move from 1 to 2 only after everything has run, so routing and phases hold for a
    // whole block. The next block then runs both engines.
    if (state.switchRequested)
    {
        for (int32_t& s : state.state)
            if (s == 1)
                s = 2;
        state.switchRequested = false;
    }
    // Carries out a fade request once the slots are ready; until then it stays at 1 for later
    // blocks. Slot 0 takes precedence, otherwise each part slot in transition starts a fade.
    if (state.fadeRequest == 1 && AllSlotsAvailable(state, count))
    {
        if (state.state[0] != 0)
        {
            state.fadeRequest = 0;
            StartFastFade(state, 0);
        }
        else
        {
            for (uint32_t i = 1; i < count; ++i)
                if (state.state[i] != 0)
                {
                    state.fadeRequest = 0;
                    StartFastFade(state, i);
                }
        }
    }
    ReleaseAudioLocks();
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Worker for record 2. The audio side wakes it with an atomic notification and spins until it is done;
// it takes no mutex.

void PlugInsMixer::WorkerLoop()
{
    platform::SetNativeThreadName("PlugInsMixer");
    if (!platform::RaiseCurrentThreadToHighestPriority() && !mPriorityRefusalLogged.exchange(true))
        CLOG("process", LogLevel::Notice,
             "PlugInsMixer : highest thread priority refused, the worker keeps the default priority");
    mWorkerRealTime.store(platform::CurrentThreadIsRealTime());
    Record& record = mRecords[2];
    record.mWaiting.store(1);
    record.mWaiting.notify_all();
    while (!mStop.load())
    {
        // Returns at once if the value is already 0, so a wake that arrives before the wait is not
        // lost.
        record.mWaiting.wait(1);
        if (mStop.load())
            break;
        if (record.mActive && record.mHandler != nullptr)
        {
            const int64_t micros = RunRecord(record);
            const ProcessDataWithBuffers& data = *record.mData;
            // The share of the block's duration: 2500 microseconds for 480 samples at 48000 give
            // 0.25.
            record.mWorkerLoad = data.mNumSamples > 0 ? static_cast<float>(micros) * data.mSampleRate /
                                                            (static_cast<float>(data.mNumSamples) * 1e6f)
                                                      : 0.0f;
        }
        // Stored even if there was nothing to run, as the audio thread spins until it sees 1. It
        // needs no notification because it polls.
        record.mWaiting.store(1);
    }
    record.mWaiting.store(1);
}

void PlugInsMixer::WakeWorker()
{
    mRecords[2].mWaiting.store(0);
    mRecords[2].mWaiting.notify_one();
}

// Spins instead of sleeping, so the audio thread does not depend on the scheduler to wake it. Call
// it only after WakeWorker with a live worker; with no one to store the 1, it would not return.
void PlugInsMixer::WaitForWorker()
{
    const int64_t start = mClock();
    while (mRecords[2].mWaiting.load() != 1)
        PauseHint();
    if (mMeasures != nullptr)
        mMeasures->AddMeasure(kAudioWaitColumn, mClock() - start);
}
} // namespace WrapperLib
