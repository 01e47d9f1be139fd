/*
 * Takes preset load requests from other threads through a ring buffer and loads them on one worker
 * thread. Load stores a request and wakes the worker; Process keeps the newest request of each
 * part and passes it to LoadOne, whose result Report hands to the preset browser. A synchronous
 * request first has the worker drop its queue, then loads on the caller's thread. A load polls for
 * a stop, a flush or a newer request and gives up early.
 */
#include "wrapperlib/src/Preset/AsyncPresetLoader.h"

#include "basictools/CLog.h"
#include "basictools/ScopeExit.h"
#include "basictools/ThreadName.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "jucevelmoralib/src/Utils/ScopedTimer.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VST3/IControllerSlots.h"
#include "wrapperlib/src/VST3/IEngineSlots.h"
#include "wrapperlib/src/VST3/PresetPeers.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <optional>
#include <thread>

namespace WrapperLib
{
using JuceVelmoraLib::PresetData;
using JuceVelmoraLib::PresetLoadRequest;

namespace
{
constexpr auto kWaitStep = std::chrono::milliseconds(5);

uint64_t NextIndex(uint64_t index)
{
    return (index + 1) % AsyncPresetLoader::kRingSize;
}
} // namespace

AsyncPresetLoader::AsyncPresetLoader(JuceVelmoraLib::IPresetManager* manager, const PresetPeers* peers)
    : PresetLoader(manager), mCore(peers != nullptr ? &peers->mCore : nullptr),
      mSlots(peers != nullptr ? &peers->mSlots : nullptr), mEngines(peers != nullptr ? &peers->mEngines : nullptr),
      mReportSink(std::make_shared<ReportSink>())
{
    // Set before Start, as the worker may report as soon as it runs.
    mReportSink->mManager = manager;
    Start();
}

void AsyncPresetLoader::SetManagers(const ControllerManagers& managers)
{
    // The worker runs from the constructor on and may read this in PrepareLoad at the same time,
    // hence the atomic.
    mPerformance.store(managers.mPerformance);
}

AsyncPresetLoader::~AsyncPresetLoader()
{
    // The worker uses members that are gone before the base destructor could join it. With the
    // thread ended, clearing the manager under the sink's lock waits for a delivery under way and
    // silences those still queued.
    Stop();
    std::lock_guard<std::mutex> lock(mReportSink->mMutex);
    mReportSink->mManager = nullptr;
}

void AsyncPresetLoader::Stop()
{
    WorkerThread<AsyncPresetLoader>::Stop();
}

bool AsyncPresetLoader::HasPendingWork() const
{
    // Read in the order a request passes them (queued, taken into a batch, loading): each is raised before the
    // one before it is lowered, so a request moving on while this reads is always seen at one of them.
    return GetQueuedCount() > 0 || mBatchRunning.load() || mBusy.load();
}

size_t AsyncPresetLoader::GetQueuedCount() const
{
    const uint64_t write = mWriteIndex.load(std::memory_order_acquire);
    const uint64_t read = mReadIndex.load(std::memory_order_acquire);
    // kRingSize keeps the difference from going below zero: in a ring of 16, write 2 and read 14
    // give 4.
    return static_cast<size_t>((write + kRingSize - read) % kRingSize);
}

// ---------------------------------------------------------------------------------------------------------
// Requests
void AsyncPresetLoader::Load(const PresetLoadRequest& request)
{
    if (request.mLoadMode != PresetLoadRequest::kLoadSync)
    {
        {
            std::lock_guard<std::mutex> lock(mProducerMutex);
            const uint64_t write = mWriteIndex.load(std::memory_order_relaxed);
            // One cell stays free, so equal indexes mean empty, not full; a request meeting a full
            // ring is not queued. The release store shows the worker the filled cell along with
            // the new index.
            if (NextIndex(write) != mReadIndex.load(std::memory_order_acquire))
            {
                mRing[write] = request;
                mWriteIndex.store(NextIndex(write), std::memory_order_release);
            }
        }
        Wake();
        return;
    }

    // Queued work is dropped first; the worker lowers the flag once it has done so.
    if (IsRunning())
        mFlushRequested = true;
    Wake();
    // Only the worker lowers the flag, so a synchronous request must come from another thread. The
    // flag also makes a running load give up, which shortens the wait.
    while (IsRunning() && mFlushRequested.load())
        std::this_thread::sleep_for(kWaitStep);

    PresetData preset;
    if (InitPresetToLoad(request, preset, true) == kResultOk)
        LoadPreparedPreset(request, preset);
}

bool AsyncPresetLoader::IsSuperseded(uint32_t part) const
{
    std::lock_guard<std::mutex> lock(mProducerMutex);
    // Process moves the read index past its batch before loading, so a queued request is newer
    // than the load that asks. Only the oldest one counts: while part 2 loads, a 0 or 2 there ends
    // it, a 1 does not.
    const uint64_t read = mReadIndex.load(std::memory_order_acquire);
    if (read == mWriteIndex.load(std::memory_order_acquire))
        return false;
    const uint32_t oldest = mRing[read].mPart;
    return oldest == 0 || oldest == part;
}

bool AsyncPresetLoader::ShouldGiveUp() const
{
    return ShouldStop() || mFlushRequested.load();
}

// ---------------------------------------------------------------------------------------------------------
// The worker
void AsyncPresetLoader::Run()
{
    SetCurrentThreadName(kThreadName);
    // Lets PrepareLoad tell the worker's loads from those on a caller's thread.
    SetPresetLoaderThread(true);
    while (!ShouldStop())
    {
        WaitForWake();
        if (ShouldStop())
            break;
        try
        {
            Process();
        }
        catch (const std::exception& e)
        {
            CLOG("preset", LogLevel::Error, "Preset loader worker: ", e.what());
        }
        catch (...)
        {
            CLOG("preset", LogLevel::Error, "Preset loader worker: unknown error");
        }
    }
    SetPresetLoaderThread(false);
}

void AsyncPresetLoader::Process()
{
    while (!ShouldGiveUp())
    {
        const uint64_t read = mReadIndex.load(std::memory_order_relaxed);
        const uint64_t write = mWriteIndex.load(std::memory_order_acquire);
        if (read == write)
            break;

        // The newest request of each part; a whole-preset request replaces everything before it.
        std::array<std::optional<PresetLoadRequest>, 3> batch;
        // Queued parts 1, 2, 0, 1 leave part 0 and the last 1, loaded in that order. A part of 3
        // or more is passed over.
        for (uint64_t i = read; i != write; i = NextIndex(i))
        {
            const PresetLoadRequest& request = mRing[i];
            if (request.mPart == 0)
                batch.fill(std::nullopt);
            if (request.mPart < batch.size())
                batch[request.mPart] = request;
        }
        const Velmora::ScopedFlag<std::atomic<bool>> running(mBatchRunning);
        // The requests are copied by now; once the index moves, producers may overwrite their
        // cells.
        mReadIndex.store(write, std::memory_order_release);

        for (const auto& entry : batch)
        {
            if (ShouldGiveUp())
                break;
            if (entry)
                LoadOne(*entry);
        }
    }
    if (mFlushRequested.load())
    {
        // The ring is emptied before the flag falls, because the waiting Load goes on as soon as
        // it sees that.
        mReadIndex.store(mWriteIndex.load(std::memory_order_acquire), std::memory_order_release);
        mFlushRequested = false;
    }
}

void AsyncPresetLoader::LoadOne(const PresetLoadRequest& request)
{
    const Velmora::ScopedFlag<std::atomic<bool>> busy(mBusy);
    int result = kResultFailed;
    // Caught per request, so the rest of the batch still loads and the progress flag and the
    // report are handled on failure too.
    try
    {
        PresetData preset;
        result = InitPresetToLoad(request, preset, false);
        if (result == kResultOk && !LoadPreparedPreset(request, preset))
            result = kResultNotApplied;
    }
    catch (const std::exception& e)
    {
        CLOG("preset", LogLevel::Error, "Preset load of \"", request.mPath.string(), "\" failed: ", e.what());
        result = kResultFailed;
    }
    catch (...)
    {
        CLOG("preset", LogLevel::Error, "Preset load of \"", request.mPath.string(), "\" failed");
        result = kResultFailed;
    }
    SetLoadInProgress(false);
    Report(result);
}

void AsyncPresetLoader::Report(int result)
{
    // The callback holds the sink, not the loader, which may be gone by then. Without a message
    // manager the worker delivers the result itself.
    std::shared_ptr<ReportSink> sink = mReportSink;
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        juce::MessageManager::callAsync([sink, result] { sink->Deliver(result); });
        return;
    }
    sink->Deliver(result);
}

void AsyncPresetLoader::ReportSink::Deliver(int result)
{
    // Held while the browser handles the result, so the handler must not destroy the loader, whose
    // destructor takes the same mutex.
    std::lock_guard<std::mutex> lock(mMutex);
    if (mManager == nullptr)
        return;
    JuceVelmoraLib::IPresetBrowserController* browser = mManager->FindPresetBrowserController();
    if (browser == nullptr)
    {
        CLOG("preset", LogLevel::Error, "The preset Browser Controller hasn't been created yet (load result ", result,
             ")");
        return;
    }
    browser->OnAsyncLoadResult(result);
}

// ---------------------------------------------------------------------------------------------------------
// Step 1
void AsyncPresetLoader::PrepareInstruments(const PresetData& preset, uint32_t part, bool shadow)
{
    auto load = [&](uint32_t slot, int32_t instrument) {
        if (slot < kControllerSlotCount)
            mSlots->LoadProcessorDescriptors(slot, instrument, shadow);
    };
    if (part != 0)
    {
        load(part, preset.GetSlotInstrumentId(part));
        return;
    }
    // Slot 0 takes the product's own instrument only where its engine plays.
    if (mEngines->AreEnginesPlaying())
        load(0, kProductInstrumentId);
    // mChildren[0] goes to slot 1 and mChildren[1] to slot 2; further children are left out.
    for (uint32_t n = 1; n <= 2 && n <= preset.mChildren.size(); ++n)
        load(n, preset.mChildren[n - 1].mInstrumentId);
}

int AsyncPresetLoader::PrepareLoad(PresetData& preset, const PresetLoadRequest& request,
                                   JuceVelmoraLib::IPresetParamWrapper* wrapper)
{
    // mSlots and mEngines come from the same peers as mCore, so this check covers them too.
    if (mCore == nullptr || ShouldGiveUp())
        return kResultNotApplied;
    if (IsSuperseded(request.mPart))
        return kResultNotApplied;

    const bool async = request.mLoadMode != PresetLoadRequest::kLoadSync;
    JuceVelmoraLib::Performance::ScopedTimer timer(
        ("Load '" + preset.mId.mName + "' Step 1 " + (async ? "Async" : "Sync")).c_str(), mPerformance.load(),
        LogLevel::Info);

    // Values of an interactive request prepared on the worker go to the shadow table.
    const bool shadow = IsPresetLoaderThread() && request.mLoadMode == PresetLoadRequest::kLoadInteractive;
    const int table = shadow ? JuceVelmoraLib::IPresetParamWrapper::kShadowTable
                             : JuceVelmoraLib::IPresetParamWrapper::kNormalTable;
    if (JuceVelmoraLib::IsMultiInstrumentId(preset.mId.mInstrumentId))
        PrepareInstruments(preset, request.mPart, shadow);

    if (ShouldGiveUp() || IsSuperseded(request.mPart))
        return kResultNotApplied;
    const bool applied = LoadPreset(preset, request.mPart, wrapper, mCore->IsApplyingPresetData(), table);
    // Asked again after each step, as a newer request may have come meanwhile. A load overtaken
    // inside LoadPreset gives kResultNotApplied even when LoadPreset succeeded.
    if (ShouldGiveUp() || IsSuperseded(request.mPart))
        return kResultNotApplied;
    return applied ? kResultOk : kResultFailed;
}
} // namespace WrapperLib
