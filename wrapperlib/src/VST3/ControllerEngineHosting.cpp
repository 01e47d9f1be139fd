/*
 * Sets up and drives the controller's engine slots through the plug-ins manager, the process data
 * and the mixer, and reads an engine's record for callers that need it without a slot. Start runs
 * first: it loads the factories, passes on the cache settings, wires the process data and then
 * prepares slot 0 under its lock. Later control-side changes take the slot locks, while
 * FlushParameters just tries each lock and passes over a busy slot. The last record read is kept
 * for the whole process under a mutex, so that asking again for an unchanged library need not load
 * it.
 */
#include "wrapperlib/src/VST3/ControllerEngineHosting.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Utils/IPerformanceManager.h"
#include "wrapperlib/src/Params/HostEditFollowUps.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/PrePlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessorLibraryLoader.h"
#include "wrapperlib/src/actions/EngineCache.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

namespace WrapperLib
{
namespace
{
// The engine slots the controller holds: the main instrument and its two parts.
constexpr uint32_t kHeldSlots = 3;

// The last engine record a slot's handler gave, for buses-only starts of the same library file.
struct EngineRecordMemo
{
    std::string library;
    // Write time and size stand for the file's content: a library replaced at the same path
    // normally differs in one of them, and the kept record is then not used.
    std::filesystem::file_time_type written {};
    std::uintmax_t size = 0;
    Processor::Info_V6 record;
};

std::mutex sEngineRecordMutex;
// Holds one library at a time. Remembering B replaces A, so the next request for A loads its
// library again. Access goes through sEngineRecordMutex.
std::optional<EngineRecordMemo> sEngineRecord;

bool LibraryStamp(const std::string& library, std::filesystem::file_time_type& written, std::uintmax_t& size)
{
    // With an error code, a missing or unreadable file gives false instead of an exception.
    std::error_code error;
    written = std::filesystem::last_write_time(library, error);
    if (error)
        return false;
    size = std::filesystem::file_size(library, error);
    return !error;
}

std::optional<Processor::Info_V6> RememberedEngineRecord(const std::string& library)
{
    std::filesystem::file_time_type written {};
    std::uintmax_t size = 0;
    // The file is queried before the mutex is taken, so a slow disk does not hold up other
    // threads.
    if (!LibraryStamp(library, written, size))
        return std::nullopt;
    const std::lock_guard<std::mutex> lock(sEngineRecordMutex);
    if (!sEngineRecord || sEngineRecord->library != library || sEngineRecord->written != written ||
        sEngineRecord->size != size)
        return std::nullopt;
    // Returned as a copy made under the lock, so a later replacement cannot change what the caller
    // holds.
    return sEngineRecord->record;
}
} // namespace

void ControllerEngineHosting::RememberEngineRecord(const std::string& library, const Processor::Info_V6& record)
{
    EngineRecordMemo memo;
    // Without a stamp a later lookup could not tell whether the file has changed, so nothing is
    // stored and the previous record stays.
    if (library.empty() || !LibraryStamp(library, memo.written, memo.size))
        return;
    memo.library = library;
    memo.record = record;
    const std::lock_guard<std::mutex> lock(sEngineRecordMutex);
    sEngineRecord = std::move(memo);
}

std::optional<Processor::Info_V6> ControllerEngineHosting::ReadEngineRecord(const std::string& library)
{
    // A match in path, write time and size answers at once; otherwise the library is loaded, a
    // temporary handler reads the record, and all of it is released before the return.
    if (std::optional<Processor::Info_V6> remembered = RememberedEngineRecord(library))
        return remembered;
    // The record a slot's handler reads once initialised, from a handler of its own: no slot, no parameters.
    Velmora::DynamicLibrary file;
    ProcessorFactories factories = LoadProcessorLibrary(file, library);
    if (!factories.mProcessorFactory)
        return std::nullopt;
    bool read = false;
    // Declared outside the inner block because it must outlive the handler it is copied from.
    std::optional<Processor::Info_V6> record;
    {
        // Declared before the handler, so it is destroyed after it when the block ends.
        std::unique_ptr<PrePlugInHandler> preProcessor;
        const std::string name = factories.mProcessorFactory->GetProductNameText();
        std::unique_ptr<PlugInHandler> handler = CreatePlugInHandler(name, PlugInsManager::kProductId, factories,
                                                                     preProcessor, nullptr);
        try
        {
            // A plain handler reads the description without learning the parameters.
            if (handler != nullptr)
                read = factories.mPreProcessorFactory ? handler->Initialize(false)
                                                      : handler->ReadDescriptionOnly(false);
        }
        catch (const std::exception& error)
        {
            // The exception stops here and read stays false, so the caller gets an empty answer
            // and the clean-up below still runs.
            CLOG("internal", LogLevel::Error, "engine initialisation raised: ", error.what());
        }
        if (read)
        {
            record = handler->GetInfo();
            RememberEngineRecord(library, *record);
        }
    }
    // The factories go before the library that made them.
    factories = ProcessorFactories();
    if (!read)
        CLOG("init", LogLevel::Error, "could not init the engine for its buses");
    return record;
}

ControllerEngineHosting::ControllerEngineHosting(const EngineHostingPeers& peers, LibraryResolver resolver)
    : mPeers(peers)
{
    mPlugIns.SetLibraryResolver(std::move(resolver));
}

ControllerEngineHosting::~ControllerEngineHosting()
{
    // The mixer is switched off in the body, while all members still exist; their own destruction
    // starts after it.
    mMixer.SetActive(false);
}

// A failed step is logged and makes the answer false, but the rest still runs. False therefore
// does not mean that nothing was set up, and the slot 0 callback may have been called.
bool ControllerEngineHosting::Start(StartSettings settings, const std::function<void(PlugInHandler&)>& onSlotZero)
{
    static constexpr const char* kStartName = "WrapperLib::ControllerEngineHosting::Start";
    bool result = true;
    if (!mPlugIns.Init(&mPeers, settings.mPerformance))
    {
        CLOG("init", LogLevel::Error, "mPlugInsManager->Init(this) failed: ", LogShortNameView(__FILE__, "/\\"), ':',
             __LINE__, " [ ", kStartName, " ] ");
        result = false;
    }
    const auto start = std::chrono::steady_clock::now();
    if (!mPlugIns.LoadPlugInsFactories())
    {
        CLOG("init", LogLevel::Error,
             "mPlugInsManager->LoadPlugInsFactories() failed: ", LogShortNameView(__FILE__, "/\\"), ':', __LINE__,
             " [ ", kStartName, " ] ");
        result = false;
    }
    else
    {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (settings.mPerformance != nullptr)
            settings.mPerformance->SetDataPoint("Audio Engine Creation", "ms", static_cast<float>(ms));
        CLOG("timing", LogLevel::Info, "Audio Engine Creation ", ms, " ms");
    }

    if (const EngineCache* cache = settings.mCache)
    {
        // The counts and the total are handed over before FillEngineCache is called. Filling is
        // left out when the total is 0 or the plug-ins are not loaded.
        for (const auto& [processor, counts] : cache->GetCounts())
            mPlugIns.SetCacheCounts(processor, {counts.first, counts.second});
        mPlugIns.SetCacheTotalMaximum(cache->GetTotalCount());
        if (cache->GetTotalCount() > 0 && mPlugIns.ArePlugInsLoaded())
            mPlugIns.FillEngineCache();
        mPlugIns.SetPresetTransitionKind(cache->GetTransitionKind());
        mPlugIns.SetWaitForAsyncLoad(cache->GetWaitForAsyncLoad());
    }

    mProcessData.SetUp(&mPeers, &mPlugIns);
    if (settings.mMappingView != nullptr)
        mProcessData.SetMappingView(settings.mMappingView);
    if (settings.mFollowUps)
        mProcessData.SetHostEditFollowUps(std::move(settings.mFollowUps));
    mMixer.mLoadReportId = settings.mLoadReportId;
    mMixer.mPerformance = settings.mPerformance;

    // Slot 0 stays locked from here to the end of the function, including while onSlotZero runs.
    // The guard object gives the lock back on every way out, also when the callback throws.
    mPlugIns.LockSlotForControl(true, 0);
    struct SlotZeroRelease
    {
        PlugInsManager& manager;
        ~SlotZeroRelease() { manager.LockSlotForControl(false, 0); }
    } release {mPlugIns};

    mProcessData.SetUpSlot(0);
    if (PlugInHandler* handler = mPlugIns.GetSlotHandler(0))
    {
        // The stream count comes from the handler, so this has to wait until the slot is known to
        // have one.
        mProcessData.SetFeedbackStreamCount(0, handler->GetFeedbackBufferCount(), mPlugIns.GetSampleRate());
        // Bound here so that the engine follows the parameters even when no value transfer comes next.
        mPlugIns.BindSlotParameters(mPlugIns.GetEngineList()[0], EngineSlotView {0, settings.mInstrumentId});
        if (onSlotZero)
            onSlotZero(*handler);
    }
    return result;
}

// Slot 0 stands for the whole instrument: it locks or releases slots 0, 1 and 2 in that order,
// while 1 or 2 concerns that slot alone. Numbers from 3 up are ignored. A release must name the
// same slot as its lock, or slots stay held.
void ControllerEngineHosting::LockSlots(bool lock, uint32_t slot)
{
    if (slot >= kHeldSlots)
        return;
    mPlugIns.LockSlotForControl(lock, slot);
    if (slot == 0)
        for (uint32_t other = 1; other < kHeldSlots; ++other)
            mPlugIns.LockSlotForControl(lock, other);
}

void ControllerEngineHosting::SetOutputMidi(IOutputMidiAudioSide* manager)
{
    if (manager != nullptr)
    {
        mProcessData.SetOutputMidiManager(manager);
        return;
    }
    // The audio side reads the pointer inside a slot's block: once every slot lock was held, no block
    // still uses the old manager.
    for (uint32_t slot = 0; slot < kHeldSlots; ++slot)
        mPlugIns.LockSlotForControl(true, slot);
    mProcessData.SetOutputMidiManager(nullptr);
    for (uint32_t slot = 0; slot < kHeldSlots; ++slot)
        mPlugIns.LockSlotForControl(false, slot);
}

uint32_t ControllerEngineHosting::LatencySamples()
{
    // A latency of 0 also stands for no slot, no handler or no processor.
    if (mPlugIns.GetSlotCount() == 0)
        return 0;
    PlugInHandler* handler = mPlugIns.GetSlotHandler(0);
    if (handler == nullptr)
        return 0;
    Processor::IProcessor_V9* processor = handler->GetProcessor();
    const Processor::Info_V6& info = handler->GetInfo();
    // Records of version 3 or lower are not asked for a latency: version 3 gives 0, version 4
    // calls GetLatency.
    if (processor != nullptr && info.mVersion > 3)
        return static_cast<uint32_t>(processor->GetLatency());
    return 0;
}

void ControllerEngineHosting::SetUpProcessing(float rate, std::optional<uint32_t> fixedBlock)
{
    // The engines are reconfigured with every slot held for the control side.
    LockSlots(true, 0);
    mMixer.SetUpProcessing(rate, fixedBlock);
    LockSlots(false, 0);
    for (uint32_t slot = 0; slot < ProcessDataManager::kSlotCount; ++slot)
        if (const auto* streams = mProcessData.GetFeedbackStreams(slot))
            mProcessData.SetFeedbackStreamCount(slot, static_cast<uint32_t>(streams->size()), rate);
}

// Hands the host's changes to each slot whose lock is free at that moment. A slot held elsewhere
// is skipped without waiting, and the others still get theirs.
void ControllerEngineHosting::FlushParameters(Steinberg::Vst::IParameterChanges* changes)
{
    if (changes == nullptr)
        return;
    const uint32_t slots = mPlugIns.GetSlotCount();
    for (uint32_t slot = 0; slot < slots; ++slot)
    {
        if (!mPlugIns.TryLockSlotForAudio(slot))
            continue;
        // The lock is given back however the transfer ends, so the control side never waits on it.
        struct SlotUnlock
        {
            PlugInsManager& manager;
            uint32_t slot;
            ~SlotUnlock() { manager.UnlockSlotForAudio(slot); }
        } unlock {mPlugIns, slot};
        // Looked up after the lock was taken, so the control side cannot hold the slot while its
        // handler is in use here.
        PlugInHandler* handler = mPlugIns.GetSlotHandler(slot);
        if (handler != nullptr && handler->IsInitialized())
            mMixer.FlushSlotParameters(changes, slot, handler);
    }
}
} // namespace WrapperLib
