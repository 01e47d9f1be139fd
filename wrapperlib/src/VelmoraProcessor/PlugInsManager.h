#pragma once
// Owns every engine instance of one plug-in instance: the processor libraries and their factories, the
// engine slots with the locks the audio thread shares with the control side, the engine cache, the
// collector thread that destroys engines, and the binding of plug-in parameters to engine parameters.
#include "basictools/DynamicLibrary.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/WorkerThread.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/PrePlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessorLibraryLoader.h"
#include "wrapperlib/src/VelmoraProcessor/ProgramMirror.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace WrapperLib
{
struct EngineHostingPeers;
struct SlotPresetValues;
class InstrumentParamDesc;
struct ParamDescriptor;

// One entry of an engine list. Moving leaves the source empty.
struct PlugInSlot
{
    std::unique_ptr<PlugInHandler> mHandler;
    int32_t mProcessorId = -1;
    bool mBindingPending = true;
    float mPreparedSampleRate = 0.0f;
    std::optional<uint32_t> mPreparedBlockSize;

    PlugInSlot() = default;
    PlugInSlot(PlugInSlot&& other) noexcept;
    PlugInSlot& operator=(PlugInSlot&& other) noexcept;
    PlugInSlot(const PlugInSlot&) = delete;
    PlugInSlot& operator=(const PlugInSlot&) = delete;

    // Destroys the engine on the calling thread and restores the defaults.
    void Clear();
};

void swap(PlugInSlot& a, PlugInSlot& b) noexcept;

// The slot a binding works for, as the controller sees it.
struct EngineSlotView
{
    uint32_t mSlot = 0;
    int32_t mInstrumentId = 0;
};

// Optional progress call-back of a value transfer.
struct ProgressCallback
{
    void* mUser = nullptr;
    void (*mFunction)(void*) = nullptr;
    bool mEnabled = false;

    void operator()() const
    {
        if (mEnabled && mFunction)
            mFunction(mUser);
    }
};

// One engine-owned value that is read back from the engine.
struct ReadBackItem
{
    uint32_t mParamIndex = 0; // bit 31 for internal parameters
    int32_t mEngineId = -1;
    bool mIsFloat = true;
    float mFloat = 0.0f;
    std::vector<uint8_t> mData; // sized when the lists are built; never resized on the audio side
    uint32_t mDataLength = 0;
    int32_t mValueCount = 0;
    // The engine answered the last read; an unanswered item holds an old value that must not be applied.
    bool mRead = false;
};

struct ReadBackLists
{
    std::vector<ReadBackItem> mListA; // always read back
    std::vector<ReadBackItem> mListB; // read back while the slot's GUI is visible
    int32_t mProcessorId = -1;
};

struct EngineCacheCounts
{
    uint32_t mMinimum = 0;
    uint32_t mMaximum = 0;
};

class PlugInsManager
{
public:
    static constexpr uint32_t kMaxSlots = 3;
    static constexpr int32_t kProductId = 87;
    static constexpr int32_t kLegacyProductId = 16;
    static constexpr uint32_t kCachePoolThreads = 4;

    using PerformanceRecorder = PlugInHandler::PerformanceRecorder;
    // Finds a processor library file by its descriptor's type; the default looks in the absolute
    // resource folders only (never the working folder).
    using LibraryResolver = std::function<bool(const std::string& type, std::string& outPath)>;

    // Starts the "PluginGC" thread.
    PlugInsManager();
    // Cached engines, then the collector, then the slot engines, the factories and last the libraries.
    ~PlugInsManager();
    PlugInsManager(const PlugInsManager&) = delete;
    PlugInsManager& operator=(const PlugInsManager&) = delete;

    // Control side.
    bool Init(const EngineHostingPeers* peers, PerformanceRecorder* recorder);
    bool LoadPlugInsFactories();
    bool LoadPlugInFactory(int32_t processorId);
    bool PutProcessorInstanceInSlot(PlugInSlot& entry, int32_t processorId, int32_t productId);
    bool CreateEngine(PlugInSlot& entry, int32_t processorId, int32_t productId, bool legacy);
    bool SetUpPluginSlot(PlugInSlot& entry);
    uint32_t CountEngineInstances(int32_t processorId) const;
    uint32_t CountAllEngineInstances() const;
    void SetLibraryResolver(LibraryResolver resolver) { mLibraryResolver = std::move(resolver); }
    // Installs factories made elsewhere (a statically linked engine, tests) for a processor id.
    void SetProcessorFactories(int32_t processorId, ProcessorFactories factories);

    // The set-up every engine receives; SetUpPluginSlot applies it.
    void SetProcessSetup(float sampleRate, std::optional<uint32_t> fixedBlockSize);
    float GetSampleRate() const { return mSetup.mSampleRate; }
    std::optional<uint32_t> GetFixedBlockSize() const { return mFixedBlockSize; }

    // Slot locks. Control side: raises the request flag and waits in 1 ms steps for 0 -> 2; false stores 0.
    void LockSlotForControl(bool lock, uint32_t slot);
    void LockSecondForControl(bool lock, uint32_t slot);
    // Audio side: one compare-and-swap 0 -> 1, never while the request flag is up; never waits.
    bool TryLockSlotForAudio(uint32_t slot);
    bool TryLockSecondForAudio(uint32_t slot);
    // Audio side: releases a lock the audio side holds (1 -> 0); other values are left alone.
    void UnlockSlotForAudio(uint32_t slot);
    void UnlockSecondForAudio(uint32_t slot);
    int32_t GetSlotLockValue(uint32_t slot) const;
    int32_t GetSecondLockValue(uint32_t slot) const;
    // True while the control side waits for the slot lock, or after a swap raised the flag.
    bool IsSlotRequestedForControl(uint32_t slot) const;
    // Raises the slot's request flag without waiting: the audio side leaves a freshly swapped engine alone until
    // the control side next takes the lock, which lowers the flag.
    void RaiseSlotRequest(uint32_t slot);

    std::vector<PlugInSlot>& GetEngineList() { return mEngineList; }
    std::vector<PlugInSlot>& GetSecondEngineList() { return mSecondEngineList; }
    std::vector<PlugInSlot>& GetPreparedEngineList() { return mPreparedEngineList; }
    uint32_t GetSlotCount() const { return static_cast<uint32_t>(mEngineList.size()); }
    // Audio side: the slot's engine handler, null when the slot is out of range or empty.
    PlugInHandler* GetSlotHandler(uint32_t slot);
    PlugInHandler* GetSecondHandler(uint32_t slot);
    int32_t GetSlotProcessorId(uint32_t slot) const;
    bool ArePlugInsLoaded() const { return mPlugInsLoaded; }

    // Engine cache configuration (copied by the controller from the engine-cache action).
    // The cache is trimmed and filled in the order the processors were first configured.
    void SetCacheCounts(int32_t processorId, EngineCacheCounts counts) { CountsFor(processorId) = counts; }
    void SetCacheTotalMaximum(uint32_t maximum) { mCacheTotalMaximum = maximum; }
    void SetPresetTransitionKind(int32_t kind) { mTransitionKind.store(kind); }
    int32_t GetPresetTransitionKind() const { return mTransitionKind.load(); }
    void SetWaitForAsyncLoad(bool wait) { mWaitForAsyncLoad.store(wait); }
    bool GetWaitForAsyncLoad() const { return mWaitForAsyncLoad.load(); }

    // Engine cache, control side.
    void FillEngineCache();
    bool AddToCacheOrDestroy(PlugInSlot&& entry);
    bool TakeFromCache(int32_t processorId, PlugInSlot& entry);
    bool EvictOneCachedEngine();
    void ReserveCache(size_t count);
    void ReleasePreparedEngine(uint32_t slot);
    // Audio stopped: the slot's prepared engine becomes its engine; the one it replaces is cached or destroyed.
    void ActivatePreparedEngine(uint32_t slot);
    // Preset changes take ready engines from the cache and cross over to them.
    bool IsEngineCacheInUse() const { return mCacheTotalMaximum > 0 && mTransitionKind.load() != 0; }
    size_t GetCachedEngineCount() const { return mCache.size(); }
    size_t GetCachedEngineCount(int32_t processorId) const;
    // Blocks until the collector has destroyed everything queued so far (tests and shutdown paths).
    void WaitForCollector();
    uint64_t GetCollectedEngineCount() const { return mCollector.GetDestroyedCount(); }

    // Binding and value transfer, control side, while the audio thread does not run the entry.
    bool InitBindingParamId(PlugInSlot& entry, ParamId id, uint32_t slot, uint32_t listIndex,
                            ParamDescriptor& descriptor, InstrumentParamDesc& description, bool writeBinding);
    bool BindSlotParameters(PlugInSlot& entry, const EngineSlotView& view);
    bool CheckSlotBinding(PlugInSlot& entry, bool presetVariant, const EngineSlotView& view,
                          const ProgressCallback& progress);
    void SendSlotValuesToEngine(const EngineSlotView& view, PlugInHandler& handler, bool presetVariant,
                                const ProgressCallback& progress);
    void RebuildReadBackLists(const EngineSlotView& view, int32_t processorId, PlugInHandler& handler);

    // Real-time loads, control side, in two steps so that the engine is held only while the values go in:
    // gathers the slot's values (the engine plays on meanwhile); false, with nothing gathered, when the entry
    // first needs what CheckSlotBinding does (a new engine or binding).
    bool PrepareSlotValues(PlugInSlot& entry, bool presetVariant, const EngineSlotView& view);
    // A value the prepared load sets last, only where the engine holds another (one the load leaves alone).
    void AddPreparedKeptValue(uint32_t slot, const ParamDescriptor& descriptor, float engineValue);
    // What runs last in the same hold, on whichever side sends the values; it must allocate, lock and wait for
    // nothing, and what it refers to must outlive SendPreparedSlotValues.
    void SetPreparedFollowUp(uint32_t slot, std::function<void()> followUp);
    // Then sends them as CheckSlotBinding does. While blocks run on another thread, the audio side takes them
    // at the start of its next block (TakeOfferedLoads), so the engine is never held from here; otherwise (or
    // when no block takes them within a while) they go in here, the slot held from right after a block ends.
    // Returns once they are in; the answer is CheckSlotBinding's.
    bool SendPreparedSlotValues(PlugInSlot& entry, const EngineSlotView& view);
    // Audio side, at the start of every block: a slot's offered load goes into its engine now. Allocates,
    // locks and waits for nothing.
    void TakeOfferedLoads() noexcept;
    // The host's programs, each gathered before any change arrives as the values it sets in slot 0's engine, so
    // that the audio side switches programs at their sample without the control side. The values are held once
    // per process for each engine kind and set of preset files (their sizes and times included), each program
    // as what it sets apart from the first one gathered.
    // Control side: the preset files of the programs, in program order. Taken when another instance gathered
    // them all for the same engine kind: they replace the ones the audio side switches to, with nothing to
    // gather; Wait while another instance gathers them (ask again later), unless mayWait is false; Gather when
    // they are to be gathered here (PrepareProgram, then PublishPrograms), or slot 0 has no bound engine.
    enum class ProgramShare
    {
        Taken,
        Wait,
        Gather,
    };
    ProgramShare TakeSharedPrograms(const std::vector<std::filesystem::path>& files, const EngineSlotView& view,
                                    bool mayWait = true);
    // Control side: gathers the program from its preset's values for slot 0 (those a load of it sets); false
    // when slot 0 has no bound engine, or when the program's values do not fit the bank's lists (it then loads
    // as a preset does).
    bool PrepareProgram(int program, const EngineSlotView& view, const SlotPresetValues& values);
    // Control side: the programs gathered so far replace the ones the audio side switches to, and the other
    // instances of the process take them too.
    void PublishPrograms();
    // Control side: no program is switched to on the audio side any more.
    void DropPrograms();
    // Either side: whether the audio side can switch to the program.
    bool HasProgram(int program) const noexcept;
    // The controller's values of a program's slot, for the mirrors of the audio side.
    using ProgramMirror = WrapperLib::ProgramMirror;
    // Audio side, slot 0 held by the caller: the program's values go into slot 0's engine, its loading flag up
    // while they do (the engine resets its voices when it comes down), as a preset load hands them over; the
    // engine's buffering is left as it is, so that the sound goes on at the same sample. The program's
    // controller values; null (nothing done) when the program is not prepared or slot 0 holds another engine.
    // Allocates, locks and waits for nothing.
    const ProgramMirror* TakeProgram(int program) noexcept;
    // Audio side: the controller values of a program the audio side can switch to, without switching; null
    // when it cannot.
    const ProgramMirror* FindProgramMirror(int program) const noexcept;

    // Control side, for a short hold: takes the slot right after a block ends, so that the next block finds it
    // free again; at once while no blocks run on another thread.
    void LockSlotBetweenBlocks(uint32_t slot);
    // Audio side, at the start and the end of every block.
    void NoteAudioBlockStart() noexcept;
    // Offline blocks are not paced: the control side does not wait for one.
    void NoteAudioBlockDone(uint32_t numSamples, float sampleRate, bool offline) noexcept;
    // Control side: blocks have run, on another thread than the caller's.
    bool AudioRunsElsewhere() const;

    // Audio side, between blocks of the slot's engine: false when the read-back lock is taken.
    bool ReadBackEngineValues(uint32_t slot);
    // Controller side: when the audio side has read values back, exchanges the audio and control sets
    // under every read-back lock (value 2) and clears the done flag. True when exchanged.
    bool SwapReadBackSetsIfDone();
    const ReadBackLists& GetControlReadBackLists(uint32_t slot) const { return mReadBack[1][slot]; }

private:
    // Destroys engines away from the audio and GUI threads.
    class PluginGC : public WorkerThread<PluginGC>
    {
    public:
        PluginGC();
        ~PluginGC() override;
        void Enqueue(PlugInSlot&& entry);
        void Run();
        void Flush();
        uint64_t GetDestroyedCount() const { return mDestroyed.load(); }

    private:
        std::mutex mQueueMutex;
        std::vector<PlugInSlot> mQueue;
        std::atomic<uint64_t> mEnqueued {0};
        std::atomic<uint64_t> mDestroyed {0};
    };

    // Cached engines in the order they entered the cache, oldest first.
    using CacheList = std::list<PlugInSlot>;

    struct PreparedLoad;
    struct ProgramValues;
    struct ProgramSet;
    struct ProgramBank;
    // The program sets the process holds: taken with their lock, null once the process's exit has closed them.
    struct SharedPrograms;
    static SharedPrograms* LockedSharedPrograms(std::unique_lock<std::mutex>& lock);
    // The description of slot 0's instrument while its engine is bound and ready for programs; null otherwise.
    InstrumentParamDesc* ProgramDescription(const EngineSlotView& view) const;
    // Control side: an empty draft bank for slot 0's engine, its values to come from the set.
    void StartProgramDraft(PlugInSlot& entry, const EngineSlotView& view, InstrumentParamDesc* description,
                           std::shared_ptr<ProgramSet> set);

    std::optional<ParamDescriptor> FindLoadingGuard(PlugInHandler& handler, const EngineSlotView& view,
                                                    InstrumentParamDesc* description) const;
    bool PulseAllSoundsOff(PlugInHandler& handler, InstrumentParamDesc* description);
    // The all-sounds-off trigger, bound when it was not; null when the engine has none. `bound` is the binding's
    // answer (true when none was made).
    const ParamDescriptor* BindAllSoundsOff(PlugInHandler& handler, InstrumentParamDesc* description, bool& bound);
    void PrimeEngine(PlugInHandler& handler);
    // Either side: the prepared values into the engine, as CheckSlotBinding sends them; the engine primed with a
    // block of the given offline flag in the load's own buffers. Allocates nothing.
    void ApplyPreparedLoad(PlugInHandler& handler, PreparedLoad& load, bool offlinePriming);

    bool ReportParamNotFound(InstrumentParamDesc& description, uint32_t listIndex, ParamDescriptor& descriptor,
                             const PlugInHandler& handler, bool writeBinding);
    void CacheInsert(PlugInSlot&& entry);
    void EraseCached(CacheList::iterator it);
    void NotifyCache(PlugInHandler* handler, bool enter);
    EngineCacheCounts& CountsFor(int32_t processorId);
    uint32_t CountInEngineList(int32_t processorId) const;
    uint32_t CountLoadedInEngineList() const;
    void CreateCachedEngine(int32_t processorId, PlugInSlot& entry);
    bool IsValidSlot(uint32_t slot) const { return slot < kMaxSlots; }

    const EngineHostingPeers* mPeers = nullptr;
    PerformanceRecorder* mRecorder = nullptr;
    ProcessSetup mSetup;
    std::optional<uint32_t> mFixedBlockSize;
    bool mPlugInsLoaded = false;
    std::atomic<int32_t> mTransitionKind {0};
    std::atomic<bool> mWaitForAsyncLoad {false};
    // Destroyed last: the factories and engines below must go before their libraries.
    std::vector<std::unique_ptr<Velmora::DynamicLibrary>> mPlugInFactories;
    std::map<int32_t, ProcessorFactories> mFactories;
    std::unique_ptr<PrePlugInHandler> mPreProcessor;
    std::vector<PlugInSlot> mEngineList;
    std::vector<PlugInSlot> mSecondEngineList;
    std::vector<PlugInSlot> mPreparedEngineList;
    PluginGC mCollector;
    CacheList mCache;
    std::map<int32_t, EngineCacheCounts> mCacheCounts;
    std::vector<int32_t> mCacheOrder;
    uint32_t mCacheTotalMaximum = 0;
    std::array<std::atomic<int32_t>, kMaxSlots> mReadBackLocks {};
    std::atomic<bool> mReadBackDone {false};
    // [0] the audio set, [1] the control set.
    std::array<std::array<ReadBackLists, kMaxSlots>, 2> mReadBack;
    std::array<std::atomic<int32_t>, kMaxSlots> mSlotLocks {};
    std::array<std::unique_ptr<PreparedLoad>, kMaxSlots> mPrepared;
    // Control side: the programs being gathered; then the ones the audio side reads (replaced only while slot 0
    // is held, so that a block never sees one go).
    std::unique_ptr<ProgramBank> mProgramDraft;
    std::unique_ptr<ProgramBank> mProgramBank;
    std::atomic<ProgramBank*> mLivePrograms {nullptr};
    // Control side to audio side: a slot's prepared load, waiting for the next block; null when none.
    std::array<std::atomic<PreparedLoad*>, kMaxSlots> mOfferedLoads {};
    std::atomic<uint64_t> mAudioBlocks {0};
    // Steady-clock nanoseconds: when the last block began (audio side only), and when the next one is due (a
    // period after it).
    int64_t mAudioBlockStart = 0;
    std::atomic<int64_t> mNextBlockDue {0};
    std::atomic<std::thread::id> mAudioThread {};
    std::array<std::atomic<bool>, kMaxSlots> mSlotRequests {};
    std::array<std::atomic<int32_t>, kMaxSlots> mSecondLocks {};
    std::array<std::atomic<bool>, kMaxSlots> mSecondRequests {};
    std::array<std::vector<std::vector<float>>, 3> mPrimingBuffers;
    std::array<std::vector<float*>, 3> mPrimingPointers;
    LibraryResolver mLibraryResolver;
};
} // namespace WrapperLib
