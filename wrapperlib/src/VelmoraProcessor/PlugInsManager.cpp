/*
 * Owns the audio engines of the instrument's slots, from loading their libraries to destroying
 * them. Init comes first, then factories are loaded or registered; engines enter a slot from a
 * cache or are created, are bound to the shared parameter descriptors, and receive the
 * controller's values. Engines that leave go back to the cache or to a collector thread. Atomic
 * locks, 0 when free, 1 for audio and 2 for control, keep blocks and slot changes apart. Real-time
 * loads and whole program banks are gathered on the control side and handed over through atomic
 * pointers; engine values return through two swapped sets of lists.
 */
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"

#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "basictools/Resources.h"
#include "basictools/ThreadName.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/SlotPresetValues.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/VelmoraProcessor/EngineHostingPeers.h"
#include "wrapperlib/src/Common/IParamLookup.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>

namespace WrapperLib
{
namespace
{
// Binding writes shared descriptors: each (instrument, processor) pair is bound once per process.
std::mutex& BindingMutex()
{
    static std::mutex mutex;
    return mutex;
}

using BoundKey = std::tuple<const InstrumentParamDesc*, int32_t, int32_t>;

// Read and written with BindingMutex held. The pair is inserted when binding starts, so the engine
// that inserts it writes the shared descriptors and later engines of the same kind only compare
// with them.
std::set<BoundKey>& BoundPairs()
{
    static std::set<BoundKey> pairs;
    return pairs;
}

// The catalogue name of a product id; empty outside the catalogue.
std::string ProductName(int32_t productId)
{
    // Negative ids are caught before the cast, which would turn -1 into 4294967295.
    return productId >= 0 ? JuceVelmoraLib::InstrumentCatalog::GetName(static_cast<uint32_t>(productId)) : "";
}

// The catalogue id whose display name is the first matching component of a library path; 0 when none.
int32_t ProductOfLibraryPath(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size())
    {
        // When no separator is left, find_first_of gives npos and the minimum makes it the path's
        // length; start then becomes length + 1 and ends the loop. For "a//b" the components are
        // [0,1), an empty one at 2 that is skipped, and [3,4).
        const size_t end = std::min(path.find_first_of("\\/", start), path.size());
        if (end > start)
            if (const uint32_t id = JuceVelmoraLib::InstrumentCatalog::FindIdByDisplayName(
                    path.substr(start, end - start)))
                return static_cast<int32_t>(id);
        start = end + 1;
    }
    return 0;
}

// Tries the name as given, then once more without a leading "./", so "./x/y" is also looked up as
// "x/y". Returns false when neither is found.
bool DefaultLibraryResolver(const std::string& type, std::string& outPath)
{
    Velmora::Resources* resources = Velmora::Resources::GetInstance();
    if (resources->FindLibrary(type, outPath, true))
        return true;
    if (type.size() >= 3 && type[0] == '.' && type[1] == '/')
        return resources->FindLibrary(type.substr(2), outPath, true);
    return false;
}

// Takes a slot lock for a control thread by moving it from 0 to 2. The request goes up first, so
// TryLockForAudio turns new blocks away while this waits for the running one to end; it comes down
// once the value 2 itself keeps audio out. The lock is not recursive: a caller that already holds
// it would wait here forever.
void LockForControl(std::atomic<int32_t>& lock, std::atomic<bool>& request)
{
    request.store(true);
    int32_t expected = 0;
    while (!lock.compare_exchange_strong(expected, 2))
    {
        // A failed exchange writes the value it found into expected. Without this reset the next
        // try would compare with 1 and take the lock away from a running block.
        expected = 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    request.store(false);
}

bool TryLockForAudio(std::atomic<int32_t>& lock, const std::atomic<bool>& request)
{
    // The audio side does not wait: a pending control request or a lock that is not 0 makes it
    // give up at once, and the caller goes on without the slot.
    if (request.load())
        return false;
    int32_t expected = 0;
    return lock.compare_exchange_strong(expected, 1);
}

void UnlockForAudio(std::atomic<int32_t>& lock)
{
    // Exchanged rather than stored, so that only the audio side's own 1 is released; a 2 held by a
    // control thread stays.
    int32_t expected = 1;
    lock.compare_exchange_strong(expected, 0);
}

// The two values in use, 1 and 2, exclude each other and themselves alike, since the exchange
// succeeds only from 0. Waiting by yielding suits the short holds of these locks;
// ReadBackEngineValues does not use this and tries once instead.
void TakeReadBackLock(std::atomic<int32_t>& lock, int32_t value)
{
    int32_t expected = 0;
    while (!lock.compare_exchange_strong(expected, value))
    {
        expected = 0;
        std::this_thread::yield();
    }
}

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// mEngineParamIndex counts in the pre-processor's table for parameters sent there and in the
// processor's table for the rest, so the count has to be asked from the matching table.
int ValueCountOf(const PlugInHandler& handler, const ParamDescriptor& descriptor)
{
    return descriptor.mTransmission == Transmission::ToPreProcessor
               ? handler.GetPreProcessorValueCount(descriptor.mEngineParamIndex)
               : handler.GetProcessorValueCount(descriptor.mEngineParamIndex);
}

// One number ready to send: the value is already in the engine's range. The descriptor is not
// owned; it belongs to the shared instrument description, which has to outlive the list.
struct SlotFloatValue
{
    const ParamDescriptor* mDescriptor;
    float mValue;
};

// One block of bytes ready to send. It holds its own value, so the sending can come later without
// asking the controller again.
struct SlotDataValue
{
    int32_t mEngineId;
    ParamValue mValue;
};

// Where gathered values come from: the values of a set of the controller's parameters, and whether a value
// the load may leave alone has changed.
struct SlotValueSource
{
    std::function<std::optional<float>(ParamId)> mFloat;
    std::function<std::optional<ParamValue>(ParamId)> mValue;
    std::function<bool(ParamId)> mChanged;
};

// The three functions hold the peers by reference, so the source must not outlive them.
SlotValueSource PeerValues(const EngineHostingPeers& peers)
{
    return {[&peers](ParamId id) { return peers.Float(id); }, [&peers](ParamId id) { return peers.Value(id); },
            [&peers](ParamId id) { return peers.HasPendingChange(id); }};
}

// The values a load sends to the slot's engine: the data values, then the numbers.
void GatherSlotValues(const SlotValueSource& source, int32_t transitionKind, const InstrumentParamDesc& description,
                      const EngineSlotView& view, PlugInHandler& handler, bool presetVariant,
                      std::vector<SlotFloatValue>& floats, std::vector<SlotDataValue>& datas)
{
    const uint32_t s = view.mSlot;
    const int variant = presetVariant ? 1 : 0;
    // Only discrete parameters are converted, using the engine's own number of steps; others pass
    // unchanged. The result starts as the unconverted value, which therefore remains if the
    // conversion writes nothing.
    const auto toEngine = [&handler](const ParamDescriptor& descriptor, float value) {
        if (!descriptor.mIsDiscrete)
            return value;
        float scaled = value;
        PlugInHandler::ScaleParamValueToIProcessor(descriptor, value, ValueCountOf(handler, descriptor), &scaled);
        return scaled;
    };
    // Load lists 0 and 2 hold the numbers, for internal and host-visible parameters, and list 1
    // holds the data values. The variant picks the list for a preset load (1) or for any other
    // load (0).
    for (int group : {0, 2})
    {
        for (const auto& [index, descriptor] : description.mLoadLists[group][variant])
        {
            // The index may carry kInternalParamBit to tell which list it is from. MakeParamId
            // takes that as its own argument, so the bit is removed first.
            const ParamId id = MakeParamId(s, index & ~kInternalParamBit, group != 2);
            // A flagged parameter whose value has not changed is left alone, but only for
            // transition kind 0 and a source that can tell changes. PrepareProgram passes kind 1
            // and no mChanged, so its programs take in flagged values too.
            if ((descriptor->mFlags & ParamFlags::OptimizeLoad) != 0 && transitionKind == 0 && source.mChanged &&
                !source.mChanged(id))
                continue;
            const std::optional<float> value = source.mFloat(id);
            if (!value)
                continue;
            floats.push_back({descriptor, toEngine(*descriptor, *value)});
        }
    }
    for (const auto& [index, descriptor] : description.mLoadLists[1][variant])
    {
        const ParamId id = MakeParamId(s, index & ~kInternalParamBit, true);
        std::optional<ParamValue> value = source.mValue(id);
        if (!value)
            continue;
        // A data parameter can still hold a plain number. Its raw bytes are put in place of it,
        // because this list is sent with SetParameterData, which takes bytes and a length.
        if (value->IsFloat())
        {
            const float f = value->GetFloat();
            value->SetData(&f, sizeof f);
        }
        datas.push_back({descriptor->mEngineParamIndex, std::move(*value)});
    }
}

void SendFloatValues(PlugInHandler& handler, const std::vector<SlotFloatValue>& floats)
{
    for (const SlotFloatValue& value : floats)
        handler.SetParameterValue(*value.mDescriptor, value.mValue);
}

void SendDataValues(PlugInHandler& handler, const std::vector<SlotDataValue>& datas)
{
    for (const SlotDataValue& data : datas)
    {
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        data.mValue.GetData(bytes, length);
        handler.SetParameterData(data.mEngineId, bytes, static_cast<uint32_t>(length));
    }
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// PlugInSlot

PlugInSlot::PlugInSlot(PlugInSlot&& other) noexcept
    : mHandler(std::move(other.mHandler)), mProcessorId(other.mProcessorId), mBindingPending(other.mBindingPending),
      mPreparedSampleRate(other.mPreparedSampleRate), mPreparedBlockSize(other.mPreparedBlockSize)
{
    // Moving leaves plain members as they were, so they are reset by hand to the state Clear
    // gives. Otherwise the emptied slot would still name a processor and pass for bound and set
    // up.
    other.mProcessorId = -1;
    other.mBindingPending = true;
    other.mPreparedSampleRate = 0.0f;
    other.mPreparedBlockSize.reset();
}

// Assigning over a slot lets go of the engine it held, on the calling thread. Code that wants the
// old engine cached or collected has to move it out first, as PutProcessorInstanceInSlot does.
PlugInSlot& PlugInSlot::operator=(PlugInSlot&& other) noexcept
{
    if (this != &other)
    {
        mHandler = std::move(other.mHandler);
        mProcessorId = other.mProcessorId;
        mBindingPending = other.mBindingPending;
        mPreparedSampleRate = other.mPreparedSampleRate;
        mPreparedBlockSize = other.mPreparedBlockSize;
        other.mProcessorId = -1;
        other.mBindingPending = true;
        other.mPreparedSampleRate = 0.0f;
        other.mPreparedBlockSize.reset();
    }
    return *this;
}

// Brings the slot to the state of an empty one. The pending flag makes the next engine go through
// binding, and the rate of 0 makes SetUpPluginSlot set up the next engine for any other rate.
void PlugInSlot::Clear()
{
    mHandler.reset();
    mProcessorId = -1;
    mBindingPending = true;
    mPreparedSampleRate = 0.0f;
    mPreparedBlockSize.reset();
}

// Three moves, each into a slot that has just been emptied, so no engine is destroyed on the way.
// This lets ActivatePreparedEngine and TakeFromCache exchange engines without paying for a
// destruction at that point.
void swap(PlugInSlot& a, PlugInSlot& b) noexcept
{
    PlugInSlot held(std::move(a));
    a = std::move(b);
    b = std::move(held);
}

// ---------------------------------------------------------------------------------------------------------
// Collector

PlugInsManager::PluginGC::PluginGC()
{
    mQueue.reserve(10);
}

// The thread is stopped first, while the queue, the mutex and the counters that Run uses still
// exist. What is left afterwards is destroyed here, on the calling thread.
PlugInsManager::PluginGC::~PluginGC()
{
    Stop();
    std::vector<PlugInSlot> left;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        left.swap(mQueue);
    }
    mDestroyed.fetch_add(left.size());
}

void PlugInsManager::PluginGC::Enqueue(PlugInSlot&& entry)
{
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        mQueue.push_back(std::move(entry));
    }
    // Counted before Enqueue returns, so a Flush called next by the same thread waits for this
    // engine. The wake comes after the push, so the woken thread finds the entry.
    mEnqueued.fetch_add(1);
    Wake();
}

void PlugInsManager::PluginGC::Run()
{
    SetCurrentThreadName("PluginGC");
    while (true)
    {
        // Read before the wait: once a stop is requested the thread must not go to sleep again,
        // but still empties the queue below.
        const bool stopping = ShouldStop();
        if (!stopping)
            WaitForWake();
        std::vector<PlugInSlot> batch;
        {
            std::lock_guard<std::mutex> lock(mQueueMutex);
            batch.swap(mQueue);
        }
        if (!batch.empty())
        {
            // Destroyed outside the queue mutex, so that an Enqueue never waits for a destruction.
            Velmora::CTiming timing("PluginGC::Execute ", LogLevel::Notice, "timing");
            // The size is taken before clear, which brings it to 0. The counter rises only after
            // the engines are gone, so that Flush cannot return while one is still being
            // destroyed.
            const size_t count = batch.size();
            batch.clear();
            mDestroyed.fetch_add(count);
        }
        if (stopping || ShouldStop())
        {
            // One last pass for what was queued before the stop request.
            std::vector<PlugInSlot> last;
            {
                std::lock_guard<std::mutex> lock(mQueueMutex);
                last.swap(mQueue);
            }
            const size_t count = last.size();
            last.clear();
            mDestroyed.fetch_add(count);
            return;
        }
    }
}

// Polls until the destroyed engines have caught up with the queued ones. It needs the collector
// thread to be running: with engines queued and no thread to destroy them, it would not return.
void PlugInsManager::PluginGC::Flush()
{
    while (mDestroyed.load() < mEnqueued.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// ---------------------------------------------------------------------------------------------------------
// Manager

// A real-time load's values, gathered before the engine is held.
struct PlugInsManager::PreparedLoad
{
    // The control thread sets kWaiting before it offers the load. The block that takes the load
    // writes one of the other two as its last access, and the control thread touches the load
    // again only after seeing that.
    enum State : int32_t
    {
        kWaiting,
        kApplied,
        kRefused, // the slot's engine is not the one the values were gathered for
    };

    // The engine the values were gathered for.
    PlugInHandler* mHandler = nullptr;
    // A copy rather than a pointer, because FindLoadingGuard fills in an index and a transmission
    // for one engine and must not change the shared descriptor.
    std::optional<ParamDescriptor> mLoadingGuard;
    const ParamDescriptor* mAllSoundsOff = nullptr;
    bool mBound = true;
    std::vector<SlotFloatValue> mFloats;
    std::vector<SlotDataValue> mData;
    // Values put back after the priming block, where the engine no longer reports them.
    std::vector<SlotFloatValue> mKept;
    std::function<void()> mFollowUp;
    std::array<std::vector<std::vector<float>>, 3> mPrimingBuffers;
    std::array<std::vector<float*>, 3> mPrimingPointers;
    uint32_t mPrimingBlock = 0;
    std::atomic<int32_t> mState {kWaiting};
};

PlugInsManager::PlugInsManager() : mLibraryResolver(DefaultLibraryResolver)
{
    // Allocated once here, so that preparing a load for a slot reuses the same object and an
    // offered pointer keeps its address for the manager's lifetime.
    for (auto& prepared : mPrepared)
        prepared = std::make_unique<PreparedLoad>();
    mCollector.Start();
}

PlugInsManager::~PlugInsManager()
{
    // Engines run code from the loaded libraries, so the order matters: cached engines, those with
    // the collector, the three lists and the pre-processor go first, then the factories, and the
    // libraries last. Unloading a library earlier would leave destructors without their code.
    mCache.clear();
    mCollector.Stop();
    mEngineList.clear();
    mSecondEngineList.clear();
    mPreparedEngineList.clear();
    mPreProcessor.reset();
    mFactories.clear();
    mPlugInFactories.clear();
}

bool PlugInsManager::Init(const EngineHostingPeers* peers, PerformanceRecorder* recorder)
{
    mPeers = peers;
    mRecorder = recorder;
    mPlugInsLoaded = false;
    const ProcessorDescriptors& descriptors = *ProcessorDescriptors::GetInstance();
    const size_t count = descriptors.Size();
    // A single processor needs just one slot; with several, the full number is made.
    const size_t slots = count == 1 ? 1 : kMaxSlots;
    for (auto* list : {&mEngineList, &mSecondEngineList, &mPreparedEngineList})
    {
        list->resize(slots);
        for (PlugInSlot& entry : *list)
            entry.Clear();
    }
    for (uint32_t slot = 0; slot < kMaxSlots; ++slot)
    {
        mSlotLocks[slot].store(0);
        mReadBackLocks[slot].store(0);
    }
    for (size_t k = 0; k < count; ++k)
    {
        const ProcessorDescriptor& descriptor = descriptors.GetDescriptor(static_cast<int32_t>(k));
        // The id must equal the position, since ids are used as indices: the third descriptor has
        // to carry id 2. An empty name is refused too.
        if (descriptor.mName.empty() || descriptor.mId != static_cast<int32_t>(k))
        {
            CLOG("description", LogLevel::Error, "one of the processor is bad");
            return false;
        }
        // A factory pair already present for this id makes Init fail, so SetProcessorFactories and
        // the library loading have to come after Init.
        if (mFactories.count(static_cast<int32_t>(k)) != 0)
        {
            CLOG("description", LogLevel::Error, "twice the same ", "\n[LOG] ## desc.mProcessorId = ", k,
                 "\n[LOG] ## desc.mProcessorInstanceName = ", descriptor.mName, " ProcessorDescriptor state:\n ",
                 descriptors.ToString());
            return false;
        }
    }
    return true;
}

// Loads the library of each described processor, puts the main one into slot 0 at once and then
// fills the cache. A processor that fails turns the result false but does not stop the others.
// Repeated calls return early until Init lowers the flag. Init must have been given peers, or the
// main engine is refused by PutProcessorInstanceInSlot.
bool PlugInsManager::LoadPlugInsFactories()
{
    if (mPlugInsLoaded)
    {
        CLOG("internal", LogLevel::Error, "Plugins already loaded, no need to reload");
        return true;
    }
    const ProcessorDescriptors& descriptors = *ProcessorDescriptors::GetInstance();
    mPlugInFactories.resize(descriptors.Size());
    bool result = true;
    for (size_t i = 0; i < descriptors.Size(); ++i)
    {
        const ProcessorDescriptor& descriptor = descriptors.GetDescriptor(static_cast<int32_t>(i));
        if (!LoadPlugInFactory(static_cast<int32_t>(i)))
        {
            CLOG("internal", LogLevel::Error, "could not load the engine ",
                 "\n[LOG] ## processor_name.c_str() = ", descriptor.mName);
            result = false;
        }
        else if (descriptor.mIsMain && !mEngineList.empty())
        {
            // The call stands to the left of the operator so that it runs even when an earlier
            // processor has failed.
            result = PutProcessorInstanceInSlot(mEngineList[0], static_cast<int32_t>(i), kProductId) && result;
        }
    }
    mPlugInsLoaded = true;
    FillEngineCache();
    return result;
}

// Resolves the processor's library through mLibraryResolver and keeps the library and its
// factories under the processor's id. An invalid id, an empty type, an unresolved path or an
// exception gives false.
bool PlugInsManager::LoadPlugInFactory(int32_t processorId)
{
    const ProcessorDescriptors& descriptors = *ProcessorDescriptors::GetInstance();
    if (processorId < 0 || static_cast<size_t>(processorId) >= descriptors.Size())
    {
        CLOG("process", LogLevel::Error, "invalid processor id");
        return false;
    }
    const std::string& name = descriptors.GetDescriptor(processorId).mType;
    if (name.empty())
        return false;
    std::string path;
    if (!mLibraryResolver || !mLibraryResolver(name, path))
    {
        CLOG("process", LogLevel::Error, "unable to find lib: ", name);
        return false;
    }
    try
    {
        CLOG("process", LogLevel::Notice, "Loading PlugIn ", path, "...");
        if (mPlugInFactories.size() <= static_cast<size_t>(processorId))
            mPlugInFactories.resize(static_cast<size_t>(processorId) + 1);
        // The old pair must go before the library that made it.
        mFactories.erase(processorId);
        mPlugInFactories[processorId] = std::make_unique<Velmora::DynamicLibrary>();
        ProcessorFactories factories = LoadProcessorLibrary(*mPlugInFactories[processorId], path);
        // Read before the move below empties the pair. A pair without a processor factory is
        // stored all the same; CreateEngine then reports it and fails.
        const bool loaded = factories.mProcessorFactory != nullptr;
        mFactories[processorId] = std::move(factories);
        return loaded;
    }
    catch (...)
    {
        CLOG("process", LogLevel::Error, "ERROR : exception caught");
        return false;
    }
}

// CreateEngine looks only in mFactories, so a pair registered here makes engines without any
// library being loaded.
void PlugInsManager::SetProcessorFactories(int32_t processorId, ProcessorFactories factories)
{
    mFactories[processorId] = std::move(factories);
}

// Brings the wanted engine into the slot by the cheapest way: an engine of the same processor
// stays and is only set up again, then the cache is asked, and only then is a new one created. A
// different engine is first moved to the cache or the collector. The id -1 leaves the slot empty
// and counts as success. No slot lock is taken here.
bool PlugInsManager::PutProcessorInstanceInSlot(PlugInSlot& entry, int32_t processorId, int32_t productId)
{
    Velmora::CTiming timing("PutProcessorInstanceInSlot " + ProductName(productId), LogLevel::Info, "timing");
    if (mPeers == nullptr)
        return false;
    if (entry.mHandler)
    {
        if (entry.mProcessorId == processorId)
            return SetUpPluginSlot(entry);
        // The move leaves the entry empty, as the steps below expect. Should the old engine end up
        // in the cache, a later return to its processor finds it there.
        AddToCacheOrDestroy(std::move(entry));
    }
    if (processorId == -1)
    {
        entry.mProcessorId = -1;
        return true;
    }
    if (TakeFromCache(processorId, entry))
        return SetUpPluginSlot(entry);
    // At the limit one cached engine makes room: with a maximum of 4 and 4 engines alive, one is
    // evicted and the new one is again the fourth. If none can be evicted, the engine is created
    // anyway. A maximum of 0 means no cache and skips this.
    if (mCacheTotalMaximum > 0 && CountAllEngineInstances() >= mCacheTotalMaximum)
        EvictOneCachedEngine();
    return CreateEngine(entry, processorId, productId, productId == kLegacyProductId);
}

// Makes an engine from its factory pair, initialises it and sets it up for the current rate and
// block size. Whatever the entry held is dropped first. FillEngineCache runs this on several
// threads at once, so it only reads mFactories and mSetup, and these must not change meanwhile.
bool PlugInsManager::CreateEngine(PlugInSlot& entry, int32_t processorId, int32_t productId, bool legacy)
{
    entry.Clear();
    entry.mProcessorId = processorId;
    const auto it = mFactories.find(processorId);
    if (it == mFactories.end())
    {
        CLOG("process", LogLevel::Error, "invalid processorid ", processorId, " for mPlugInFactories");
        return false;
    }
    if (!it->second.mProcessorFactory)
    {
        CLOG("process", LogLevel::Error, "invalid handler ", processorId, " for mPlugInFactories");
        return false;
    }
    const std::string name = it->second.mProcessorFactory->GetProductNameText();
    entry.mHandler = CreatePlugInHandler(name, productId, it->second, mPreProcessor, mRecorder);
    if (!entry.mHandler)
        return false;
    bool initialized = false;
    // A standard exception thrown by the engine is logged and treated as a failed initialisation,
    // so it does not pass on to the caller or end a worker thread.
    try
    {
        initialized = entry.mHandler->Initialize(legacy);
    }
    catch (const std::exception& error)
    {
        CLOG("internal", LogLevel::Error, "engine initialisation raised: ", error.what());
    }
    if (!initialized)
    {
        CLOG("internal", LogLevel::Error, "could not init the engine ", name);
        return false;
    }
    entry.mBindingPending = true;
    return SetUpPluginSlot(entry);
}

// Tells the engine its sample rate and fixed block size, each only when it differs from what the
// engine last accepted. After 44100 was accepted, a setup at 48000 makes one call and repeating it
// makes none. An empty slot counts as success. A refused value is forgotten, so that the next call
// tries it again.
bool PlugInsManager::SetUpPluginSlot(PlugInSlot& entry)
{
    if (!entry.mHandler)
    {
        entry.mPreparedSampleRate = 0.0f;
        entry.mPreparedBlockSize.reset();
        return true;
    }
    bool result = true;
    if (mSetup.mSampleRate != entry.mPreparedSampleRate)
    {
        if (entry.mHandler->SetUpProcessing(mSetup))
        {
            entry.mPreparedSampleRate = mSetup.mSampleRate;
        }
        else
        {
            CLOG("init", LogLevel::Error, "error when setting processor::setup on plug in handler ",
                 entry.mHandler->GetName(), " ", LogShortNameView(__FILE__, "/\\"), ":", __LINE__,
                 " [SetUpPluginSlot] ");
            entry.mPreparedSampleRate = 0.0f;
            result = false;
        }
    }
    // Two empty optionals are equal, so a fresh engine gets no call when no fixed size is wanted.
    // This step also runs when the rate was refused, and the earlier failure stays in the result.
    if (entry.mPreparedBlockSize == mFixedBlockSize)
        return result;
    if (entry.mHandler->SetFixedBlockSize(mFixedBlockSize))
    {
        entry.mPreparedBlockSize = mFixedBlockSize;
        return result;
    }
    CLOG("init", LogLevel::Error, "error when setting processor::setup on plug in handler ", entry.mHandler->GetName(),
         " ", LogShortNameView(__FILE__, "/\\"), ":", __LINE__, " [SetUpPluginSlot] ");
    entry.mPreparedBlockSize.reset();
    return false;
}

// Only stores the values. Engines take them when SetUpPluginSlot next runs on their slot, which
// happens through PutProcessorInstanceInSlot or CreateEngine.
void PlugInsManager::SetProcessSetup(float sampleRate, std::optional<uint32_t> fixedBlockSize)
{
    mSetup.mSampleRate = sampleRate;
    mFixedBlockSize = fixedBlockSize;
}

// Counts engines of one processor in the three slot lists and the cache. Engines waiting in the
// collector no longer count, nor does one held in a local variable, which AddToCacheOrDestroy
// relies on.
uint32_t PlugInsManager::CountEngineInstances(int32_t processorId) const
{
    uint32_t count = 0;
    for (const auto* list : {&mEngineList, &mSecondEngineList, &mPreparedEngineList})
        for (const PlugInSlot& entry : *list)
            if (entry.mProcessorId == processorId && entry.mHandler)
                ++count;
    return count + static_cast<uint32_t>(GetCachedEngineCount(processorId));
}

uint32_t PlugInsManager::CountAllEngineInstances() const
{
    uint32_t count = 0;
    for (const auto* list : {&mEngineList, &mSecondEngineList, &mPreparedEngineList})
        for (const PlugInSlot& entry : *list)
            if (entry.mHandler)
                ++count;
    return count + static_cast<uint32_t>(mCache.size());
}

size_t PlugInsManager::GetCachedEngineCount(int32_t processorId) const
{
    return static_cast<size_t>(std::count_if(mCache.begin(), mCache.end(), [processorId](const PlugInSlot& entry) {
        return entry.mProcessorId == processorId;
    }));
}

// ---------------------------------------------------------------------------------------------------------
// Locks

void PlugInsManager::LockSlotForControl(bool lock, uint32_t slot)
{
    if (!IsValidSlot(slot))
        return;
    // Releasing stores 0 whatever the value was, so only the control thread that holds the lock
    // may release it.
    if (lock)
        LockForControl(mSlotLocks[slot], mSlotRequests[slot]);
    else
        mSlotLocks[slot].store(0);
}

// The second engines have locks and requests of their own, so holding a slot here does not keep
// audio away from the main engine of the same slot.
void PlugInsManager::LockSecondForControl(bool lock, uint32_t slot)
{
    if (!IsValidSlot(slot))
        return;
    if (lock)
        LockForControl(mSecondLocks[slot], mSecondRequests[slot]);
    else
        mSecondLocks[slot].store(0);
}

bool PlugInsManager::TryLockSlotForAudio(uint32_t slot)
{
    return IsValidSlot(slot) && TryLockForAudio(mSlotLocks[slot], mSlotRequests[slot]);
}

bool PlugInsManager::TryLockSecondForAudio(uint32_t slot)
{
    return IsValidSlot(slot) && TryLockForAudio(mSecondLocks[slot], mSecondRequests[slot]);
}

void PlugInsManager::UnlockSlotForAudio(uint32_t slot)
{
    if (IsValidSlot(slot))
        UnlockForAudio(mSlotLocks[slot]);
}

void PlugInsManager::UnlockSecondForAudio(uint32_t slot)
{
    if (IsValidSlot(slot))
        UnlockForAudio(mSecondLocks[slot]);
}

// Gives 0 when free, 1 when held by a block, 2 when held by a control thread, and -1 for a slot
// out of range. The answer can be outdated as soon as it is returned.
int32_t PlugInsManager::GetSlotLockValue(uint32_t slot) const
{
    return IsValidSlot(slot) ? mSlotLocks[slot].load() : -1;
}

bool PlugInsManager::IsSlotRequestedForControl(uint32_t slot) const
{
    return IsValidSlot(slot) && mSlotRequests[slot].load();
}

// Turns further blocks away from the slot without waiting for it. The flag stays up until a
// control lock is taken, since LockForControl and LockSlotBetweenBlocks lower it.
void PlugInsManager::RaiseSlotRequest(uint32_t slot)
{
    if (IsValidSlot(slot))
        mSlotRequests[slot].store(true);
}

int32_t PlugInsManager::GetSecondLockValue(uint32_t slot) const
{
    return IsValidSlot(slot) ? mSecondLocks[slot].load() : -1;
}

// The pointer comes without a lock. It stays valid only while the slot's engine is kept in place,
// for instance by holding the slot.
PlugInHandler* PlugInsManager::GetSlotHandler(uint32_t slot)
{
    return slot < mEngineList.size() ? mEngineList[slot].mHandler.get() : nullptr;
}

PlugInHandler* PlugInsManager::GetSecondHandler(uint32_t slot)
{
    return slot < mSecondEngineList.size() ? mSecondEngineList[slot].mHandler.get() : nullptr;
}

int32_t PlugInsManager::GetSlotProcessorId(uint32_t slot) const
{
    return slot < mEngineList.size() ? mEngineList[slot].mProcessorId : -1;
}

// ---------------------------------------------------------------------------------------------------------
// Engine cache

EngineCacheCounts& PlugInsManager::CountsFor(int32_t processorId)
{
    // The order list has to be extended before operator[] below creates the map entry, or the id
    // would no longer look new. FillEngineCache walks that list, so limits are filled in the order
    // in which ids were first asked for here.
    if (mCacheCounts.find(processorId) == mCacheCounts.end())
        mCacheOrder.push_back(processorId);
    return mCacheCounts[processorId];
}

// Looks at the main list alone, unlike CountEngineInstances, which takes in the second and
// prepared lists and the cache.
uint32_t PlugInsManager::CountInEngineList(int32_t processorId) const
{
    return static_cast<uint32_t>(std::count_if(mEngineList.begin(), mEngineList.end(), [processorId](const auto& e) {
        return e.mHandler && e.mProcessorId == processorId;
    }));
}

uint32_t PlugInsManager::CountLoadedInEngineList() const
{
    return static_cast<uint32_t>(
        std::count_if(mEngineList.begin(), mEngineList.end(), [](const auto& e) { return e.mHandler != nullptr; }));
}

void PlugInsManager::NotifyCache(PlugInHandler* handler, bool enter)
{
    // Engines are told about entering and leaving the cache only when their info reports version 6
    // or higher; empty handlers and handlers without a processor are passed over.
    if (handler == nullptr || !handler->HasProcessor() || handler->GetInfo().mVersion < 6)
        return;
    Processor::IProcessor_V9* processor = handler->GetProcessor();
    if (enter)
        processor->OnEnterCache();
    else
        processor->OnLeaveCache();
}

void PlugInsManager::CacheInsert(PlugInSlot&& entry)
{
    // Notified before the move, while the entry still holds the engine. Appending at the back
    // keeps the oldest engine in front, where trimming and eviction start.
    NotifyCache(entry.mHandler.get(), true);
    mCache.push_back(std::move(entry));
}

// The engine goes to the collector thread, so the caller does not pay for its destruction. The
// iterator is invalid afterwards, so loops have to search again or leave.
void PlugInsManager::EraseCached(CacheList::iterator it)
{
    mCollector.Enqueue(std::move(*it));
    mCache.erase(it);
}

void PlugInsManager::ReserveCache(size_t count)
{
    // The cache is a node list: nothing moves when it grows.
    (void)count;
}

// Brings the cache in line with its limits in three steps: surplus engines of a processor go
// first, then the oldest engines above the total maximum, and at last missing ones are created up
// to each processor's minimum. A total maximum of 0 empties the cache. Only ids known through
// CountsFor are considered for the first and last steps.
void PlugInsManager::FillEngineCache()
{
    if (mCacheTotalMaximum == 0)
    {
        mCache.clear();
        return;
    }
    ReserveCache(mCacheTotalMaximum);
    for (const int32_t id : mCacheOrder)
    {
        EngineCacheCounts& counts = mCacheCounts[id];
        counts.mMinimum = std::min(counts.mMinimum, counts.mMaximum);
        const uint32_t inUse = CountInEngineList(id);
        uint32_t cached = static_cast<uint32_t>(GetCachedEngineCount(id));
        // With a maximum of 2, one engine in use and three cached, 1 + 3 and 1 + 2 are too many,
        // so two are erased and one stays. Checking cached > 0 ensures that the search below finds
        // an entry; the engines in use are not touched.
        while (inUse + cached > counts.mMaximum && cached > 0)
        {
            const int32_t key = id;
            auto it = std::find_if(mCache.begin(), mCache.end(),
                                   [key](const auto& e) { return e.mProcessorId == key; });
            EraseCached(it);
            --cached;
        }
    }
    // Taken once, since trimming and filling the cache do not change the slots. The running total
    // of cached engines is kept beside it.
    const uint32_t loaded = CountLoadedInEngineList();
    uint32_t cachedTotal = static_cast<uint32_t>(mCache.size());
    while (loaded + cachedTotal > mCacheTotalMaximum && cachedTotal > 0)
    {
        EraseCached(mCache.begin());
        --cachedTotal;
    }

    CLOG("init", LogLevel::Notice, "Initializing audio engine cache...");
    std::vector<std::unique_ptr<PlugInSlot>> entries;
    std::vector<int32_t> processorIds;
    for (const int32_t id : mCacheOrder)
    {
        const EngineCacheCounts& counts = mCacheCounts[id];
        const uint32_t minimum = std::min(counts.mMinimum, counts.mMaximum);
        const uint32_t existing = CountEngineInstances(id);
        // With a minimum of 3 and one engine alive, 2 are needed. With a total maximum of 8 and 3
        // engines used, the budget is 5, so both are made and cachedTotal grows by 2 before the
        // next processor is looked at. Earlier ids in the order therefore get their share first.
        const uint32_t need = minimum > existing ? minimum - existing : 0;
        const uint32_t used = loaded + cachedTotal;
        const uint32_t budget = mCacheTotalMaximum > used ? mCacheTotalMaximum - used : 0;
        const uint32_t count = std::min(need, budget);
        for (uint32_t n = 0; n < count; ++n)
        {
            entries.push_back(std::make_unique<PlugInSlot>());
            processorIds.push_back(id);
        }
        cachedTotal += count;
    }
    {
        Velmora::CTiming timing("Create " + std::to_string(entries.size()) + " engines in cache", LogLevel::Notice,
                                "timing");
        // Each worker takes the next engine to create; starting and joining the workers orders the slots' writes.
        std::atomic<size_t> next {0};
        // fetch_add gives every worker a different index, so no two write the same entry. A worker
        // ends when its index is past the last one. The cache itself is not touched here: it has
        // no lock, and insertion waits until the workers are joined.
        const auto work = [&] {
            for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < entries.size();
                 i = next.fetch_add(1, std::memory_order_relaxed))
                CreateCachedEngine(processorIds[i], *entries[i]);
        };
        std::vector<std::jthread> workers;
        // No more workers than engines, so with nothing to create no thread is started.
        const size_t workerCount = std::min<size_t>(kCachePoolThreads, entries.size());
        for (size_t n = 0; n < workerCount; ++n)
            workers.emplace_back(work);
        for (std::jthread& worker : workers)
            worker.join();
        // The timing takes the insertion in too.
        for (auto& entry : entries)
            if (entry->mHandler)
                CacheInsert(std::move(*entry));
    }
}

void PlugInsManager::CreateCachedEngine(int32_t processorId, PlugInSlot& entry)
{
    // The main processor gets the fixed product id. For the others the id is derived from the
    // components of the library path, and it is 0 when none of them is a known display name.
    const ProcessorDescriptor& descriptor = ProcessorDescriptors::GetInstance()->GetDescriptor(processorId);
    const int32_t product = descriptor.mIsMain ? kProductId : ProductOfLibraryPath(descriptor.mType);
    if (!CreateEngine(entry, processorId, product, false))
        CLOG("init", LogLevel::Error, "Failed to create processor for ", descriptor.mName);
}

// Takes over an engine that leaves a slot. Returns true when it went into the cache and false when
// it was handed to the collector; in both cases the caller's entry is left empty.
bool PlugInsManager::AddToCacheOrDestroy(PlugInSlot&& entryIn)
{
    PlugInSlot entry(std::move(entryIn));
    Velmora::CTiming timing("AddToCacheOrDestroy " +
                                (entry.mHandler ? entry.mHandler->GetName() : std::string("Unknown")),
                            LogLevel::Notice, "timing");
    // The engine has already been moved into a local variable, so both counts cover only the other
    // engines. That is why the comparisons below use less-than: with a maximum of 2 and one other
    // alive, this one still fits.
    const uint32_t a = CountEngineInstances(entry.mProcessorId);
    const uint32_t b = CountAllEngineInstances();
    const ProcessorDescriptors& descriptors = *ProcessorDescriptors::GetInstance();
    const ProcessorDescriptor* main = descriptors.FindMainProcessor();
    int32_t mainId = -1;
    if (main == nullptr)
        CLOG("description", LogLevel::Error, "ProcessorDescriptors: main processor not found.");
    else
        mainId = main->mId;
    const bool isMain = entry.mProcessorId == mainId;
    // The main engine is kept whatever the limits say, even with a total maximum of 0. Others need
    // room below their own maximum and below the total, and at the total one cached engine must
    // first be evicted. Eviction is tried only when the total is reached, since the test before it
    // ends the condition early.
    const bool mayCache = isMain || (mCacheTotalMaximum != 0 && a < CountsFor(entry.mProcessorId).mMaximum);
    if (mayCache && entry.mHandler && (b < mCacheTotalMaximum || EvictOneCachedEngine() || isMain))
    {
        CacheInsert(std::move(entry));
        return true;
    }
    mCollector.Enqueue(std::move(entry));
    return false;
}

// Goes from the oldest cached engine on and removes the first whose processor has more instances
// than its minimum. Engines in slots count as well: with a minimum of 1, one in a slot and one
// cached, the cached one may go. False means that every cached engine is needed for a minimum.
bool PlugInsManager::EvictOneCachedEngine()
{
    for (auto it = mCache.begin(); it != mCache.end(); ++it)
    {
        const int32_t id = it->mProcessorId;
        if (CountsFor(id).mMinimum < CountEngineInstances(id))
        {
            EraseCached(it);
            return true;
        }
    }
    return false;
}

bool PlugInsManager::TakeFromCache(int32_t processorId, PlugInSlot& entry)
{
    auto it = std::find_if(mCache.begin(), mCache.end(),
                           [processorId](const PlugInSlot& cached) { return cached.mProcessorId == processorId; });
    if (it == mCache.end())
        return false;
    // The swap puts the cached engine into the slot together with its binding flag and its
    // prepared rate and block size, so an engine bound before is not bound again. Anything the
    // slot still held is now in the cache node and goes to the collector. The rate may be
    // outdated, so the caller runs SetUpPluginSlot next.
    swap(*it, entry);
    if (it->mHandler)
        mCollector.Enqueue(std::move(*it));
    mCache.erase(it);
    NotifyCache(entry.mHandler.get(), false);
    return true;
}

// Empties the slot's prepared place. An empty place returns early, so calling this twice does
// nothing more.
void PlugInsManager::ReleasePreparedEngine(uint32_t slot)
{
    if (slot >= mPreparedEngineList.size() || !mPreparedEngineList[slot].mHandler)
        return;
    AddToCacheOrDestroy(std::move(mPreparedEngineList[slot]));
}

void PlugInsManager::ActivatePreparedEngine(uint32_t slot)
{
    if (slot >= mEngineList.size() || slot >= mPreparedEngineList.size())
        return;
    // Taken unless the caller holds it already.
    const bool take = GetSlotLockValue(slot) != 2;
    if (take)
        LockSlotForControl(true, slot);
    // Only the exchange happens under the lock, so blocks are kept out for a moment. The engine
    // played so far lands in the prepared list and is cached or handed to the collector after the
    // release.
    swap(mPreparedEngineList[slot], mEngineList[slot]);
    if (take)
        LockSlotForControl(false, slot);
    ReleasePreparedEngine(slot);
}

void PlugInsManager::WaitForCollector()
{
    mCollector.Flush();
}

// ---------------------------------------------------------------------------------------------------------
// Binding

bool PlugInsManager::ReportParamNotFound(InstrumentParamDesc& description, uint32_t listIndex,
                                         ParamDescriptor& descriptor, const PlugInHandler& handler, bool writeBinding)
{
    // Decides whether a name the engine does not know counts as an error. This test comes before
    // the one for reserved parameters, so a shared parameter that lacks one of its two ends fails
    // even when it is reserved.
    if (descriptor.mTransmission == Transmission::Shared &&
        (!descriptor.mPreProcessorParamIndex || descriptor.mEngineParamIndex == -1))
    {
        CLOG("parameters", LogLevel::Error, "param `", descriptor.mProcessorParamName,
             "` with flag `SharedByPreAndProcessor` not found in the engine `", handler.GetName(),
             "`. PreProcessorParamId is: `",
             descriptor.mPreProcessorParamIndex ? std::to_string(*descriptor.mPreProcessorParamIndex) : "nullop",
             "`. ProcessorParamId is: `", descriptor.mEngineParamIndex, "`");
        return false;
    }
    // The reserved parameters the reader appended itself may be unknown to the engine.
    if (description.IsReservedParamIndex(listIndex))
    {
        if (writeBinding)
            description.SetShouldBeSentToEngine(listIndex);
        return true;
    }
    CLOG("parameters", LogLevel::Error, "param `", descriptor.mProcessorParamName, "` not found in the engine `",
         handler.GetName(), "`. Meaning VST not recognized");
    return false;
}

// Connects one parameter to the engine in the entry: finds its name, writes or checks the shared
// binding, registers its transition roles and sends the current value. A parameter that does not
// concern this engine gives true, so that it does not spoil the result of the whole slot.
bool PlugInsManager::InitBindingParamId(PlugInSlot& entry, ParamId id, uint32_t slot, uint32_t listIndex,
                                        ParamDescriptor& descriptor, InstrumentParamDesc& description,
                                        bool writeBinding)
{
    if (slot >= GetSlotCount())
    {
        CLOG("parameters", LogLevel::Error, "InitBindingParamId: slot id out of range: ", slot);
        return false;
    }
    if (!entry.mHandler || descriptor.mProcessorInstance != entry.mProcessorId ||
        descriptor.mTransmission == Transmission::NotTransmitted)
        return true;
    PlugInHandler& handler = *entry.mHandler;
    if (descriptor.mProcessorParamName.empty())
    {
        CLOG("parameters", LogLevel::Error, "the parameter ", descriptor.mName,
             " did not provide processor_paramname informations and can't be connected");
        return true;
    }
    // The loading flag is not looked up or sent here. FindLoadingGuard resolves it for each load,
    // and sending its value now would interfere with the load around this binding.
    if (descriptor.mProcessorParamName == "PresetLoading")
    {
        if (writeBinding)
            description.SetShouldBeSentToEngine(listIndex);
        return true;
    }

    std::optional<int32_t> preProcessorId;
    int32_t processorId = -1;
    // For a parameter sent to the pre-processor, the id found there takes the place of the
    // processor id and preProcessorId stays empty. The binding then holds it as the engine index,
    // which ValueCountOf and the sending code read together with the transmission.
    if (descriptor.mTransmission == Transmission::ToPreProcessor)
    {
        if (!mPreProcessor)
        {
            CLOG("internal", LogLevel::Error, "could not set bindinginfo of the descriptor ");
            return false;
        }
        const std::optional<int32_t> found = mPreProcessor->FindPreProcessorParameterId(descriptor.mProcessorParamName);
        if (!found)
            return ReportParamNotFound(description, listIndex, descriptor, *mPreProcessor, writeBinding);
        processorId = *found;
    }
    else
    {
        const std::optional<int32_t> found = handler.FindParameterIdByName(descriptor.mProcessorParamName);
        if (!found)
            return ReportParamNotFound(description, listIndex, descriptor, handler, writeBinding);
        processorId = *found;
        // A shared parameter needs an id on both sides, and the pre-processor is told which
        // processor id belongs to its own. Without a pre-processor it is bound like an ordinary
        // processor parameter.
        if (descriptor.mTransmission == Transmission::Shared && mPreProcessor)
        {
            const std::optional<int32_t> pre = mPreProcessor->FindPreProcessorParameterId(
                descriptor.mProcessorParamName);
            if (!pre)
                return ReportParamNotFound(description, listIndex, descriptor, *mPreProcessor, writeBinding);
            preProcessorId = pre;
            mPreProcessor->SetSharedParameter(*pre, processorId);
        }
    }

    // Only the first engine of a kind writes. The descriptors are shared by the whole process, so
    // a later engine with other ids is reported and the existing binding stays as it is.
    if (writeBinding)
    {
        if (!description.SetDescriptorPlugInsBinding(listIndex, preProcessorId, processorId))
        {
            CLOG("internal", LogLevel::Error, "could not set bindinginfo of the descriptor ");
            return false;
        }
    }
    else if (descriptor.mEngineParamIndex != processorId || descriptor.mPreProcessorParamIndex != preProcessorId)
    {
        CLOG("parameters", LogLevel::Error, "engine parameter ", descriptor.mProcessorParamName,
             " differs from the binding already made for ", descriptor.mName);
    }

    // These registrations live in the handler, not in the descriptor, so they are repeated for
    // every engine, also when the binding was already written.
    if (descriptor.mSendToPreProDuringTransition)
        handler.AddPreProcessorPassThroughParameter(preProcessorId ? *preProcessorId : processorId);
    if (descriptor.mTriggerTransition)
    {
        handler.AddTransitionTriggerParameter(processorId);
        if (preProcessorId)
            handler.AddTransitionTriggerParameter(*preProcessorId);
    }

    // The parameter is bound by now, only its value is held back.
    if ((descriptor.mFlags & ParamFlags::IgnoreOnLoad) != 0)
        return true;
    if (descriptor.mDefaultValue.IsData())
    {
        std::optional<ParamValue> current = mPeers ? mPeers->Value(id) : std::optional<ParamValue>();
        const ParamValue& value = current ? *current : descriptor.mDefaultValue;
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        ParamValue floatHolder;
        // The bytes sent below may lie inside floatHolder, which is why it is declared outside
        // this branch and lives until the calls are done.
        if (value.IsFloat())
        {
            floatHolder = value;
            const float f = value.GetFloat();
            floatHolder.SetData(&f, sizeof f);
            floatHolder.GetData(bytes, length);
        }
        else
        {
            value.GetData(bytes, length);
        }
        bool sent = true;
        if (descriptor.mTransmission != Transmission::ToPreProcessor)
            sent = handler.SetParameterData(processorId, bytes, static_cast<uint32_t>(length));
        if (sent && preProcessorId)
            sent = handler.SetParameterData(*preProcessorId, bytes, static_cast<uint32_t>(length));
        if (!sent)
        {
            CLOG("parameters", LogLevel::Warning, "set parameter data failed for param ", descriptor.mName,
                 " param id ", id);
            return false;
        }
        return true;
    }

    float value = descriptor.mDefaultValue.GetFloat();
    if (mPeers)
    {
        const std::optional<ParamValue> current = mPeers->Value(id);
        if (!current || !current->IsFloat())
            return false;
        value = current->GetFloat();
    }
    // The value has to be converted with the table in which the parameter's index counts, which is
    // the pre-processor's for parameters sent there. The converted value still goes through this
    // slot's own handler.
    PlugInHandler& packetMaker = (descriptor.mTransmission == Transmission::ToPreProcessor && mPreProcessor)
                                     ? *mPreProcessor
                                     : handler;
    ParameterPacket packet {};
    if (packetMaker.CreateParameterPacket(descriptor, value, packet) &&
        handler.SetParameterValue(descriptor, packet.mValue))
        return true;
    CLOG("parameters", LogLevel::Warning, "set parameter failed for param ", descriptor.mName, " param id ", id);
    return false;
}

// Binds the parameters of the slot's instrument to its engine, once per engine: the flag falls
// before the work, so later calls return true without binding anything. The binding mutex is held
// for the whole pass, because the descriptors being written are shared between instances.
bool PlugInsManager::BindSlotParameters(PlugInSlot& entry, const EngineSlotView& view)
{
    if (!entry.mBindingPending)
        return true;
    entry.mBindingPending = false;
    InstrumentParamDesc* description = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
        view.mInstrumentId);
    if (description == nullptr)
    {
        CLOG("parameters", LogLevel::Error, "no parameter description for instrument ", view.mInstrumentId);
        return false;
    }
    std::lock_guard<std::mutex> lock(BindingMutex());
    // insert reports whether the pair is new, so true means that no earlier engine has started
    // this binding and the ids may be written.
    const bool writeBinding = BoundPairs().insert({description, view.mInstrumentId, entry.mProcessorId}).second;
    const uint32_t s = view.mSlot;
    bool result = true;
    for (uint32_t i = 0; i < description->mInternalParamDescriptors.size(); ++i)
    {
        ParamDescriptor& descriptor = description->mInternalParamDescriptors[i];
        // The call comes before the operator so that a failed parameter does not keep the
        // remaining ones from being bound. The list index carries kInternalParamBit to tell these
        // entries from the host-visible ones, which use the plain index.
        result = InitBindingParamId(entry, MakeParamId(s, i, true), s, kInternalParamBit | i, descriptor, *description,
                                    writeBinding) &&
                 result;
    }
    for (uint32_t i = 0; i < description->mVstParamDescriptors.size(); ++i)
    {
        ParamDescriptor& descriptor = description->mVstParamDescriptors[i];
        result = InitBindingParamId(entry, MakeParamId(s, i, false), s, i, descriptor, *description, writeBinding) &&
                 result;
    }
    return result;
}

// Finds the parameter that tells the engine a load is under way and returns a copy of its
// descriptor, fitted to this engine. The result is empty when there are no peers, no description,
// no reserved id or no such name in the engine, and the load then runs without the flag.
std::optional<ParamDescriptor> PlugInsManager::FindLoadingGuard(PlugInHandler& handler, const EngineSlotView& view,
                                                                InstrumentParamDesc* description) const
{
    if (!mPeers || !description)
        return std::nullopt;
    const std::optional<ParamId> loading = mPeers->mParams.GetReservedParamId(ReservedIndex::PresetLoading,
                                                                              static_cast<int>(view.mSlot));
    if (!loading)
        return std::nullopt;
    ParamDescriptor guard = description->GetDescriptor(RemoveParamSlot(*loading));
    const std::optional<int32_t> inEngine = handler.FindParameterIdByName(guard.mProcessorParamName);
    const std::optional<int32_t> inPre = handler.FindPreProcessorParameterId(guard.mProcessorParamName);
    if (guard.mProcessorParamName.empty() || !(inEngine || inPre))
        return std::nullopt;
    // Known to both sides, the flag is sent as shared with the processor's index. Known to only
    // one, it goes there with that side's index.
    if (inEngine)
    {
        guard.mEngineParamIndex = *inEngine;
        guard.mTransmission = inPre ? Transmission::Shared : Transmission::ToProcessor;
    }
    else
    {
        guard.mEngineParamIndex = *inPre;
        guard.mTransmission = Transmission::ToPreProcessor;
    }
    return guard;
}

// Finds the parameter that silences the engine and binds it if needed, because loads pulse it
// before BindSlotParameters has run. A null result means there is nothing to pulse and is no
// error; bound turns false only when writing the binding fails. The function takes BindingMutex
// itself, so it must not be called with that mutex held.
const ParamDescriptor* PlugInsManager::BindAllSoundsOff(PlugInHandler& handler, InstrumentParamDesc* description,
                                                        bool& bound)
{
    bound = true;
    if (!description)
        return nullptr;
    const std::optional<uint32_t> index = description->FindParamIndexByName(kAllSoundsOffParamName);
    if (!index)
        return nullptr;
    ParamDescriptor& descriptor = description->GetDescriptor(*index);
    const std::optional<int32_t> found = handler.FindParameterIdByName(descriptor.mProcessorParamName);
    if (!found)
        return nullptr;
    if (descriptor.mEngineParamIndex < 0 || !descriptor.mPreProcessorParamIndex)
    {
        std::lock_guard<std::mutex> lock(BindingMutex());
        if (descriptor.mEngineParamIndex != *found)
            bound = description->SetDescriptorPlugInsBinding(
                *index, handler.FindPreProcessorParameterId(descriptor.mProcessorParamName), *found);
    }
    return &descriptor;
}

// Raised and lowered again at once, so that the next load finds the parameter at 0 and its 1 is a
// change once more.
bool PlugInsManager::PulseAllSoundsOff(PlugInHandler& handler, InstrumentParamDesc* description)
{
    bool bound = true;
    if (const ParamDescriptor* trigger = BindAllSoundsOff(handler, description, bound))
    {
        handler.SetParameterValue(*trigger, 1.0f);
        handler.SetParameterValue(*trigger, 0.0f);
    }
    return bound;
}

namespace
{
// Silent buffers of one engine block for the engine's inputs, outputs and feedback outputs; false when the
// handler has no engine to prime.
bool SizePrimingBuffers(PlugInHandler& handler, std::array<std::vector<std::vector<float>>, 3>& buffers,
                        std::array<std::vector<float*>, 3>& pointers, uint32_t& block)
{
    if (!handler.IsInitialized() || !handler.HasProcessor())
        return false;
    const Processor::Info_V6& info = handler.GetInfo();
    block = info.mBufferSize;
    const uint32_t counts[3] {info.mInputNumber, info.mOutputNumber, info.mAuxOutputNumber};
    for (int set = 0; set < 3; ++set)
    {
        buffers[set].resize(counts[set]);
        pointers[set].resize(counts[set]);
        for (uint32_t ch = 0; ch < counts[set]; ++ch)
        {
            // The address is taken after the resize, which may move the samples. The list of
            // channels was sized before the loop, so the stored pointers stay valid until the
            // buffers are sized again.
            buffers[set][ch].resize(block, 0.0f);
            pointers[set][ch] = buffers[set][ch].data();
        }
    }
    return true;
}

// One engine block in the sized buffers.
void RunPrimingBlock(PlugInHandler& handler, float sampleRate, std::array<std::vector<float*>, 3>& pointers,
                     uint32_t block, bool offline)
{
    Processor::ProcessData data {};
    data.mLegacyOffline = data.mOffline = offline ? 1 : 0;
    data.mLegacySampleRate = data.mSampleRate = sampleRate;
    data.mLegacyTempo = data.mTempo = 120.0f;
    data.mLegacyPlaying = data.mPlaying = 0;
    const auto count = [&pointers](int set) { return static_cast<uint32_t>(pointers[set].size()); };
    // An engine without channels of a kind gets a null pointer and a count of 0. The transport is
    // stopped at 120 beats per minute. The block goes straight to the processor, so the caller
    // must have checked that there is one.
    data.mInputs = count(0) ? pointers[0].data() : nullptr;
    data.mInputCount = count(0);
    data.mOutputs = count(1) ? pointers[1].data() : nullptr;
    data.mOutputCount = count(1);
    data.mNumSamples = block;
    data.mAuxOutputs = count(2) ? pointers[2].data() : nullptr;
    data.mAuxOutputCount = count(2);
    handler.GetProcessor()->ProcessV1(&data);
}
} // namespace

// Uses the manager's own buffers and may allocate while sizing them. Real-time loads do not come
// here: PrepareSlotValues sizes their buffers beforehand and ApplyPreparedLoad only runs the
// block.
void PlugInsManager::PrimeEngine(PlugInHandler& handler)
{
    uint32_t block = 0;
    if (SizePrimingBuffers(handler, mPrimingBuffers, mPrimingPointers, block))
        RunPrimingBlock(handler, mSetup.mSampleRate, mPrimingPointers, block, true);
}

// The full load of a slot's engine: loading flag up, sounds off, parameters bound, values sent,
// flag down, reset and one block to settle. Binding must precede the values, which are addressed
// by the ids it writes. The function allocates and takes no slot lock, so the caller has to keep
// blocks away from this engine. An empty slot counts as success.
bool PlugInsManager::CheckSlotBinding(PlugInSlot& entry, bool presetVariant, const EngineSlotView& view,
                                      const ProgressCallback& progress)
{
    if (!entry.mHandler)
        return true;
    PlugInHandler& handler = *entry.mHandler;
    const uint32_t s = view.mSlot;
    InstrumentParamDesc* description = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
        view.mInstrumentId);

    // Tell the engine that a load is under way while the values arrive.
    const std::optional<ParamDescriptor> loadingGuard = FindLoadingGuard(handler, view, description);
    if (loadingGuard)
        handler.SetParameterValue(*loadingGuard, 1.0f);
    const bool silenceBinding = PulseAllSoundsOff(handler, description);

    const bool result = BindSlotParameters(entry, view) && silenceBinding;
    // The lists are rebuilt only when the slot's processor has changed, and after the binding,
    // since they copy the engine ids from the descriptors. The comparison is evaluated before the
    // range test, so an invalid slot reads entry 0 instead of going past the array.
    if (entry.mProcessorId != mReadBack[1][s < kMaxSlots ? s : 0].mProcessorId && s < kMaxSlots)
        RebuildReadBackLists(view, entry.mProcessorId, handler);
    SendSlotValuesToEngine(view, handler, presetVariant, progress);
    if (loadingGuard)
        handler.SetParameterValue(*loadingGuard, 0.0f);
    handler.Reset();
    if (result)
        CLOG("parameters", LogLevel::Notice, "[XML] Binding between vst3 and engine parameters OK");
    else
        CLOG("parameters", LogLevel::Error, "[XML] Binding between vst3 and engine parameters FAILED for slot ", s);
    PrimeEngine(handler);
    return result;
}

// Gathers the values completely before sending, then sends the data before the numbers. The
// progress callback runs at the start, between the two stages and at the end; without a
// description or peers it runs only once and nothing is sent.
void PlugInsManager::SendSlotValuesToEngine(const EngineSlotView& view, PlugInHandler& handler, bool presetVariant,
                                            const ProgressCallback& progress)
{
    progress();
    InstrumentParamDesc* description = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
        view.mInstrumentId);
    if (description == nullptr || mPeers == nullptr)
        return;
    std::vector<SlotFloatValue> floats;
    std::vector<SlotDataValue> datas;
    GatherSlotValues(PeerValues(*mPeers), GetPresetTransitionKind(), *description, view, handler, presetVariant, floats,
                     datas);
    progress();
    SendDataValues(handler, datas);
    SendFloatValues(handler, floats);
    progress();
}

// First half of a real-time load: does the lookups, gathers the values and sizes the buffers while
// the engine plays on. AddPreparedKeptValue and SetPreparedFollowUp may add to it afterwards, but
// not before, since it clears both. SendPreparedSlotValues then hands the result over.
bool PlugInsManager::PrepareSlotValues(PlugInSlot& entry, bool presetVariant, const EngineSlotView& view)
{
    const uint32_t s = view.mSlot;
    // Only an engine that is already bound and whose read-back lists fit its processor qualifies.
    // Otherwise binding or rebuilding is due, which is work for CheckSlotBinding, and false says
    // so.
    if (!entry.mHandler || entry.mBindingPending || !IsValidSlot(s) || mPeers == nullptr ||
        entry.mProcessorId != mReadBack[1][s].mProcessorId)
        return false;
    InstrumentParamDesc* description = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
        view.mInstrumentId);
    if (description == nullptr)
        return false;
    PlugInHandler& handler = *entry.mHandler;
    PreparedLoad& load = *mPrepared[s];
    load.mHandler = &handler;
    load.mLoadingGuard = FindLoadingGuard(handler, view, description);
    load.mAllSoundsOff = BindAllSoundsOff(handler, description, load.mBound);
    load.mFloats.clear();
    load.mData.clear();
    load.mKept.clear();
    load.mFollowUp = nullptr;
    GatherSlotValues(PeerValues(*mPeers), GetPresetTransitionKind(), *description, view, handler, presetVariant,
                     load.mFloats, load.mData);
    if (!SizePrimingBuffers(handler, load.mPrimingBuffers, load.mPrimingPointers, load.mPrimingBlock))
        load.mPrimingBlock = 0;
    return true;
}

// Takes the value in the engine's own range. The descriptor's address is stored, so the descriptor
// has to outlive the load.
void PlugInsManager::AddPreparedKeptValue(uint32_t slot, const ParamDescriptor& descriptor, float engineValue)
{
    if (IsValidSlot(slot))
        mPrepared[slot]->mKept.push_back({&descriptor, engineValue});
}

// The function runs at the end of ApplyPreparedLoad, on the audio thread when a block takes the
// load, so it must not block or do slow work.
void PlugInsManager::SetPreparedFollowUp(uint32_t slot, std::function<void()> followUp)
{
    if (IsValidSlot(slot))
        mPrepared[slot]->mFollowUp = std::move(followUp);
}

// Sends a prepared load in the same order as CheckSlotBinding, with the lookups and the gathering
// already done. Both callers hold the slot's lock, one for audio and one for control.
void PlugInsManager::ApplyPreparedLoad(PlugInHandler& handler, PreparedLoad& load, bool offlinePriming)
{
    // The engine is silent while its loading flag is up, and takes the values only then (a sequencer switched
    // on or off without it stops the held note): the whole transfer falls between two blocks.
    if (load.mLoadingGuard)
        handler.SetParameterValue(*load.mLoadingGuard, 1.0f);
    if (load.mAllSoundsOff)
    {
        handler.SetParameterValue(*load.mAllSoundsOff, 1.0f);
        handler.SetParameterValue(*load.mAllSoundsOff, 0.0f);
    }
    SendDataValues(handler, load.mData);
    SendFloatValues(handler, load.mFloats);
    if (load.mLoadingGuard)
        handler.SetParameterValue(*load.mLoadingGuard, 0.0f);
    handler.Reset();
    if (load.mPrimingBlock != 0 && handler.IsInitialized() && handler.HasProcessor())
        RunPrimingBlock(handler, mSetup.mSampleRate, load.mPrimingPointers, load.mPrimingBlock, offlinePriming);
    // Done after the reset and the priming block, which may have changed these values. A value is
    // sent only when the engine reports another one or cannot report it, so an unchanged parameter
    // gets no needless write.
    for (const SlotFloatValue& kept : load.mKept)
    {
        float current = 0.0f;
        if (!handler.GetParameterValue(kept.mDescriptor->mEngineParamIndex, &current) || current != kept.mValue)
            handler.SetParameterValue(*kept.mDescriptor, kept.mValue);
    }
    if (load.mFollowUp)
        load.mFollowUp();
}

// Second half of a real-time load. While audio runs on another thread, the load is offered to the
// next block; if no block takes it in time or the block refuses it, this thread applies it with
// the slot held. Waits may be long, so this belongs on a control thread. Returns whether the
// binding was complete.
bool PlugInsManager::SendPreparedSlotValues(PlugInSlot& entry, const EngineSlotView& view)
{
    const uint32_t s = view.mSlot;
    if (!IsValidSlot(s))
        return false;
    PreparedLoad& load = *mPrepared[s];
    // While blocks run on another thread (and have not stopped a while ago), the next one takes the values.
    constexpr int64_t kStopped = 20'000'000;
    constexpr auto kTakeLimit = std::chrono::milliseconds(200);
    bool applied = false;
    // Audio counts as running until 20 ms after its next block was due. A host that stopped
    // earlier would leave the offer lying, so the values are then applied directly.
    if (AudioRunsElsewhere() && SteadyNanoseconds() < mNextBlockDue.load(std::memory_order_relaxed) + kStopped)
    {
        // The state is set before the pointer is published. The release store pairs with the
        // acquire in TakeOfferedLoads, so the block sees the filled load.
        load.mState.store(PreparedLoad::kWaiting, std::memory_order_relaxed);
        mOfferedLoads[s].store(&load, std::memory_order_release);
        const auto deadline = std::chrono::steady_clock::now() + kTakeLimit;
        while (load.mState.load(std::memory_order_acquire) == PreparedLoad::kWaiting &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // Withdraws the offer. If the pointer is still there no block has taken it, and none can
        // after the exchange. If it is gone a block is using the load, and this thread has to wait
        // without a limit, because clearing the lists below would pull them from under it.
        PreparedLoad* offered = &load;
        if (!mOfferedLoads[s].compare_exchange_strong(offered, nullptr, std::memory_order_acq_rel))
        {
            // Taken: the block that took it finishes it.
            while (load.mState.load(std::memory_order_acquire) == PreparedLoad::kWaiting)
                std::this_thread::yield();
        }
        applied = load.mState.load(std::memory_order_acquire) == PreparedLoad::kApplied;
    }
    // Reached without a running audio thread, after a withdrawn offer or after a refusal. The load
    // may have been refused because the slot's engine changed, so the handler is read again once
    // the slot is held.
    if (!applied)
    {
        LockSlotBetweenBlocks(s);
        if (entry.mHandler)
            ApplyPreparedLoad(*entry.mHandler, load, true);
        LockSlotForControl(false, s);
    }
    const bool result = load.mBound;
    if (result)
        CLOG("parameters", LogLevel::Notice, "[XML] Binding between vst3 and engine parameters OK");
    else
        CLOG("parameters", LogLevel::Error, "[XML] Binding between vst3 and engine parameters FAILED for slot ", s);
    // Emptied on this thread, so that values and whatever the follow-up holds are freed here and
    // not in a block.
    load.mFloats.clear();
    load.mData.clear();
    load.mKept.clear();
    load.mFollowUp = nullptr;
    return result;
}

// Called by the audio side to pick up offered loads. Slots without an offer cost one atomic read.
void PlugInsManager::TakeOfferedLoads() noexcept
{
    for (uint32_t s = 0; s < kMaxSlots; ++s)
    {
        if (mOfferedLoads[s].load(std::memory_order_acquire) == nullptr || !TryLockSlotForAudio(s))
            continue;
        // Taken only with the slot held, so a refused lock leaves the offer for a later block. The
        // exchange may still return null, as the control thread can withdraw the offer between the
        // first look and this point.
        if (PreparedLoad* load = mOfferedLoads[s].exchange(nullptr, std::memory_order_acq_rel))
        {
            PlugInHandler* handler = GetSlotHandler(s);
            const bool same = handler != nullptr && handler == load->mHandler && handler->IsInitialized();
            if (same)
                ApplyPreparedLoad(*handler, *load, false);
            // The last access to the load: as soon as the control thread sees this state it may
            // clear the lists. The release makes the block's work visible to it.
            load->mState.store(same ? PreparedLoad::kApplied : PreparedLoad::kRefused, std::memory_order_release);
        }
        UnlockSlotForAudio(s);
    }
}

// One program as its differences from the first. The places in both lists ascend, because
// TakeProgram walks them once alongside the first program's values.
struct PlugInsManager::ProgramValues
{
    // Where the program sets another value than its set's first program: (place in that program's list, value).
    std::vector<std::pair<uint32_t, float>> mFloats;
    std::vector<std::pair<uint32_t, ParamValue>> mData;
    ProgramMirror mMirror;
};

// The programs of one bank, shared between instances through shared pointers. The first program is
// stored in full and the others only as differences, and a null entry means that the program is
// not available. Nothing changes after publishing, so blocks of several instances can read it
// without a lock.
struct PlugInsManager::ProgramSet
{
    // Identifies a file by path, size and modification time, so an edited file no longer matches a
    // set gathered before.
    struct File
    {
        std::string mPath;
        uintmax_t mSize = 0;
        int64_t mTime = 0;
        bool operator==(const File&) const = default;
    };
    // What the values were gathered from; a set without files is its instance's own.
    int32_t mInstrumentId = 0;
    int32_t mProcessorId = -1;
    std::vector<File> mFiles;
    // The first program gathered, whole.
    std::vector<SlotFloatValue> mFloats;
    std::vector<SlotDataValue> mData;
    ProgramMirror::Shared mMirror;
    bool mHasFirst = false;
    // Written only before the set is published.
    std::array<std::unique_ptr<ProgramValues>, 128> mPrograms;

    // A set without files matches nothing, not even itself, which keeps an instance's own values
    // from being shared.
    bool SameSource(const ProgramSet& other) const
    {
        return !mFiles.empty() && mInstrumentId == other.mInstrumentId && mProcessorId == other.mProcessorId &&
               mFiles == other.mFiles;
    }
};

// What one instance plays: a possibly shared set, plus the loading flag and the silencing
// parameter found for its own engine.
struct PlugInsManager::ProgramBank
{
    // The engine kind and the engine-side parameters the values were gathered for.
    int32_t mProcessorId = -1;
    std::optional<ParamDescriptor> mLoadingGuard;
    const ParamDescriptor* mAllSoundsOff = nullptr;
    std::shared_ptr<ProgramSet> mSet;
};

namespace
{
// Both outlive the lists: a host that leaks an instance can have it drained on the message thread while the
// process's exit destroys the lists, and the drain then finds them closed.
constinit std::mutex sSharedProgramsMutex;
constinit bool sSharedProgramsClosed = false;
} // namespace

// The process-wide lists of program sets. Drafts are held weakly, so that a set whose instance
// goes away while gathering expires and others stop waiting for it.
struct PlugInsManager::SharedPrograms
{
    std::vector<std::shared_ptr<ProgramSet>> mSets;
    // The sets instances are gathering.
    std::vector<std::weak_ptr<ProgramSet>> mDrafts;

    ~SharedPrograms()
    {
        const std::lock_guard<std::mutex> lock(sSharedProgramsMutex);
        mSets.clear();
        mDrafts.clear();
        sSharedProgramsClosed = true;
    }
};

// Returns with the mutex held in either case, and null once the lists are destroyed. The pointer
// may be used only as long as the lock is kept. The lists are built on the first call, before the
// mutex is taken.
PlugInsManager::SharedPrograms* PlugInsManager::LockedSharedPrograms(std::unique_lock<std::mutex>& lock)
{
    static SharedPrograms shared;
    lock = std::unique_lock<std::mutex>(sSharedProgramsMutex);
    return sSharedProgramsClosed ? nullptr : &shared;
}

// Replaces any unfinished draft. Blocks do not see a draft; PublishPrograms makes it the live
// bank.
void PlugInsManager::StartProgramDraft(PlugInSlot& entry, const EngineSlotView& view, InstrumentParamDesc* description,
                                       std::shared_ptr<ProgramSet> set)
{
    mProgramDraft = std::make_unique<ProgramBank>();
    mProgramDraft->mProcessorId = entry.mProcessorId;
    mProgramDraft->mLoadingGuard = FindLoadingGuard(*entry.mHandler, view, description);
    bool bound = true;
    mProgramDraft->mAllSoundsOff = BindAllSoundsOff(*entry.mHandler, description, bound);
    mProgramDraft->mSet = std::move(set);
}

// Programs exist for slot 0 only, and only for an engine that is bound and initialised, because
// gathering reads the ids written by the binding. Null in any other case.
InstrumentParamDesc* PlugInsManager::ProgramDescription(const EngineSlotView& view) const
{
    if (mPeers == nullptr || mEngineList.empty() || view.mSlot != 0)
        return nullptr;
    const PlugInSlot& entry = mEngineList[0];
    if (!entry.mHandler || entry.mBindingPending || !entry.mHandler->IsInitialized())
        return nullptr;
    return InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(view.mInstrumentId);
}

// Looks for programs already gathered from the same files. Taken means they are live, Wait means
// another instance is gathering them and the call should be repeated later, and Gather leaves the
// caller to run PrepareProgram for its programs and then PublishPrograms.
PlugInsManager::ProgramShare PlugInsManager::TakeSharedPrograms(const std::vector<std::filesystem::path>& files,
                                                                const EngineSlotView& view, bool mayWait)
{
    InstrumentParamDesc* description = ProgramDescription(view);
    if (description == nullptr)
        return ProgramShare::Gather;
    PlugInSlot& entry = mEngineList[0];
    auto wanted = std::make_shared<ProgramSet>();
    wanted->mInstrumentId = view.mInstrumentId;
    wanted->mProcessorId = entry.mProcessorId;
    for (const std::filesystem::path& file : files)
    {
        // The overloads with an error code do not throw on a missing file. A time that cannot be
        // read is stored as 0.
        std::error_code error;
        ProgramSet::File seen {file.generic_string(), std::filesystem::file_size(file, error), 0};
        const auto time = std::filesystem::last_write_time(file, error);
        seen.mTime = error ? 0 : static_cast<int64_t>(time.time_since_epoch().count());
        wanted->mFiles.push_back(std::move(seen));
    }
    std::shared_ptr<ProgramSet> found;
    std::unique_lock<std::mutex> lock;
    if (SharedPrograms* shared = LockedSharedPrograms(lock))
    {
        for (const std::shared_ptr<ProgramSet>& set : shared->mSets)
            if (set->SameSource(*wanted))
                found = set;
        auto& drafts = shared->mDrafts;
        std::erase_if(drafts, [](const std::weak_ptr<ProgramSet>& draft) { return draft.expired(); });
        if (!found)
        {
            // Instances made together gather once: the others wait for the set, unless its instance goes.
            const bool elsewhere = std::any_of(
                drafts.begin(), drafts.end(), [&](const std::weak_ptr<ProgramSet>& draft) {
                    // The instance's own draft is left out, or a repeated call would wait for
                    // itself.
                    const std::shared_ptr<ProgramSet> set = draft.lock();
                    return set && set->SameSource(*wanted) && (!mProgramDraft || mProgramDraft->mSet != set);
                });
            if (elsewhere && mayWait)
                return ProgramShare::Wait;
            // Registered before the lock is released, so that the next instance asking for these
            // files sees the draft. When mayWait is false two instances can gather the same set,
            // and PublishPrograms then keeps one of them.
            drafts.push_back(wanted);
        }
    }
    // Released before PublishPrograms, which takes the same mutex again; it is not recursive.
    lock = {};
    StartProgramDraft(entry, view, description, found ? found : wanted);
    if (!found)
        return ProgramShare::Gather;
    PublishPrograms();
    return ProgramShare::Taken;
}

// Gathers one program into the draft without touching the engine. False means that the number is
// outside 0 to 127, that slot 0 is not ready, or that the program does not fit the first one, and
// the program then stays absent from the set.
bool PlugInsManager::PrepareProgram(int program, const EngineSlotView& view, const SlotPresetValues& presetValues)
{
    InstrumentParamDesc* description = ProgramDescription(view);
    if (program < 0 || program >= 128 || description == nullptr)
        return false;
    PlugInSlot& entry = mEngineList[0];
    PlugInHandler& handler = *entry.mHandler;
    // A draft for another processor or instrument is useless here, so a new one without files is
    // started, which will not be shared.
    if (!mProgramDraft || mProgramDraft->mProcessorId != entry.mProcessorId ||
        mProgramDraft->mSet->mInstrumentId != view.mInstrumentId)
    {
        auto own = std::make_shared<ProgramSet>();
        own->mInstrumentId = view.mInstrumentId;
        own->mProcessorId = entry.mProcessorId;
        StartProgramDraft(entry, view, description, std::move(own));
    }
    ProgramSet& set = *mProgramDraft->mSet;
    // A preset writes only its own values: the engine keeps the others as the controller holds them.
    const auto number = [&presetValues](ParamId id) {
        const ParamValue* value = presetValues.Find(id);
        return value != nullptr && value->IsFloat() ? std::optional<float>(value->GetFloat()) : std::nullopt;
    };
    const SlotValueSource source {number,
                                  [&presetValues](ParamId id) {
                                      const ParamValue* value = presetValues.Find(id);
                                      return value != nullptr ? std::optional<ParamValue>(*value) : std::nullopt;
                                  },
                                  {}};
    // Every value the program holds: the engine may play anything before the change.
    std::vector<SlotFloatValue> floats;
    std::vector<SlotDataValue> datas;
    GatherSlotValues(source, 1, *description, view, handler, false, floats, datas);
    // The numbers as the controller holds them, one place per descriptor: list 0 for host-visible
    // parameters and list 1 for internal ones. A parameter the preset does not set as a number
    // leaves its place empty.
    ProgramMirror::Shared mirror;
    for (const bool internal : {false, true})
    {
        auto& list = mirror[internal ? 1 : 0];
        list.resize(internal ? description->mInternalParamDescriptors.size()
                             : description->mVstParamDescriptors.size());
        for (uint32_t i = 0; i < list.size(); ++i)
            list[i] = number(MakeParamId(0, i, internal));
    }
    // The first program to arrive, whatever its number, becomes the base of the set. Its own entry
    // holds no differences.
    if (!set.mHasFirst)
    {
        set.mFloats = std::move(floats);
        set.mData = std::move(datas);
        set.mMirror = std::move(mirror);
        set.mHasFirst = true;
        set.mPrograms[static_cast<size_t>(program)] = std::make_unique<ProgramValues>(
            ProgramValues {{}, {}, ProgramMirror(set.mMirror, {})});
        return true;
    }
    // The rest are kept as what they set apart from the first, which sets the same parameters in the same order.
    const auto sameMirrorPlaces = [&set, &mirror] {
        for (size_t list = 0; list < mirror.size(); ++list)
        {
            if (mirror[list].size() != set.mMirror[list].size())
                return false;
            for (size_t i = 0; i < mirror[list].size(); ++i)
                if (mirror[list][i].has_value() != set.mMirror[list][i].has_value())
                    return false;
        }
        return true;
    };
    // The sizes are compared first because std::equal takes its length from the first range alone
    // and would read past a shorter second one. The match must be exact, since later differences
    // are stored by place.
    const bool fits =
        floats.size() == set.mFloats.size() && datas.size() == set.mData.size() &&
        std::equal(floats.begin(), floats.end(), set.mFloats.begin(),
                   [](const SlotFloatValue& a, const SlotFloatValue& b) { return a.mDescriptor == b.mDescriptor; }) &&
        std::equal(datas.begin(), datas.end(), set.mData.begin(),
                   [](const SlotDataValue& a, const SlotDataValue& b) { return a.mEngineId == b.mEngineId; }) &&
        sameMirrorPlaces();
    if (!fits)
    {
        CLOG("preset", LogLevel::Warning, "program ", program,
             " sets other parameters than the bank's first: it loads as a preset");
        return false;
    }
    // If the first program holds 0.5, 0.2, 1.0 and this one 0.5, 0.3, 1.0, the only entry stored
    // is place 1 with 0.3. A program equal to the first stores nothing.
    auto values = std::make_unique<ProgramValues>(ProgramValues {{}, {}, ProgramMirror(set.mMirror, {})});
    for (uint32_t i = 0; i < floats.size(); ++i)
        if (floats[i].mValue != set.mFloats[i].mValue)
            values->mFloats.emplace_back(i, floats[i].mValue);
    for (uint32_t i = 0; i < datas.size(); ++i)
        if (datas[i].mValue != set.mData[i].mValue)
            values->mData.emplace_back(i, std::move(datas[i].mValue));
    ProgramMirror::Own own;
    for (const bool internal : {false, true})
    {
        // The first program's place can be read without a test, because sameMirrorPlaces has shown
        // that both are filled in the same places.
        const auto& list = mirror[internal ? 1 : 0];
        for (uint32_t i = 0; i < list.size(); ++i)
            if (list[i] && *list[i] != *set.mMirror[internal ? 1 : 0][i])
                own.emplace_back(i | (internal ? ProgramMirror::kInternalBit : 0u), *list[i]);
    }
    values->mFloats.shrink_to_fit();
    values->mData.shrink_to_fit();
    own.shrink_to_fit();
    values->mMirror = ProgramMirror(set.mMirror, std::move(own));
    set.mPrograms[static_cast<size_t>(program)] = std::move(values);
    return true;
}

// Turns the draft into the live bank. A set made from files is first entered into the shared
// lists; a set without files skips that. Without a draft nothing happens.
void PlugInsManager::PublishPrograms()
{
    if (!mProgramDraft)
        return;
    std::unique_lock<std::mutex> lock;
    SharedPrograms* shared = mProgramDraft->mSet->mFiles.empty() ? nullptr : LockedSharedPrograms(lock);
    if (shared != nullptr)
    {
        // Held once per process: an instance that gathered the same files meanwhile keeps its set, and sets no
        // instance plays any more give way to newer ones beyond a few.
        constexpr size_t kKeptSets = 4;
        auto& sets = shared->mSets;
        const auto same = std::find_if(sets.begin(), sets.end(), [this](const std::shared_ptr<ProgramSet>& set) {
            return set->SameSource(*mProgramDraft->mSet);
        });
        // Removed from the drafts in the same hold that enters the set, so a waiting instance
        // finds either the draft or the finished set.
        std::erase_if(shared->mDrafts, [this](const std::weak_ptr<ProgramSet>& draft) {
            return draft.expired() || draft.lock() == mProgramDraft->mSet;
        });
        if (same != sets.end())
            mProgramDraft->mSet = *same;
        else
        {
            sets.push_back(mProgramDraft->mSet);
            // A use count of 1 means that only this list holds the set. With five sets, the oldest
            // such set goes and four remain. The new one is also held by the draft, so it stays,
            // and when every set is in use the list is allowed to grow.
            for (auto it = sets.begin(); sets.size() > kKeptSets && it != sets.end();)
                it = it->use_count() == 1 ? sets.erase(it) : std::next(it);
        }
    }
    // Given back before waiting for a gap between blocks, so that other instances are not held up.
    // The old bank moves into a local variable and is freed on return, after the slot has been
    // released.
    lock = {};
    std::unique_ptr<ProgramBank> old = std::move(mProgramBank);
    if (!old)
    {
        // Nothing to retire: a block finds no programs or the whole bank, so the bank goes in without holding the
        // slot. A hold would silence the blocks of a host that renders ahead of real time, which come at once.
        mProgramBank = std::move(mProgramDraft);
        mLivePrograms.store(mProgramBank.get(), std::memory_order_release);
        return;
    }
    // The bank a block may be reading goes only once no block runs.
    LockSlotBetweenBlocks(0);
    mProgramBank = std::move(mProgramDraft);
    mLivePrograms.store(mProgramBank.get(), std::memory_order_release);
    LockSlotForControl(false, 0);
}

// The live pointer is cleared with the slot held, so that no block is still reading the bank, and
// the bank itself is freed after the release.
void PlugInsManager::DropPrograms()
{
    mProgramDraft.reset();
    if (!mProgramBank)
        return;
    LockSlotBetweenBlocks(0);
    mLivePrograms.store(nullptr, std::memory_order_release);
    LockSlotForControl(false, 0);
    mProgramBank.reset();
}

// The processor comparison keeps a bank from being used with an engine of another kind that has
// since been put into slot 0, where its ids would mean other parameters.
bool PlugInsManager::HasProgram(int program) const noexcept
{
    const ProgramBank* bank = mLivePrograms.load(std::memory_order_acquire);
    return bank != nullptr && program >= 0 && program < 128 && bank->mSet->mPrograms[static_cast<size_t>(program)] &&
           !mEngineList.empty() && mEngineList[0].mProcessorId == bank->mProcessorId;
}

// The pointer reaches into the live bank and is valid only until that bank is replaced or dropped.
const PlugInsManager::ProgramMirror* PlugInsManager::FindProgramMirror(int program) const noexcept
{
    if (!HasProgram(program))
        return nullptr;
    return &mLivePrograms.load(std::memory_order_acquire)->mSet->mPrograms[static_cast<size_t>(program)]->mMirror;
}

// Sends a program to the engine from within a block and returns the values for the controller, or
// null when nothing was changed. The caller has to hold slot 0, since a bank is freed only after
// slot 0 has been held for control. Unlike a prepared load, it neither resets the engine nor runs
// an extra block.
const PlugInsManager::ProgramMirror* PlugInsManager::TakeProgram(int program) noexcept
{
    if (!HasProgram(program))
        return nullptr;
    const ProgramBank& bank = *mLivePrograms.load(std::memory_order_acquire);
    PlugInHandler* handler = mEngineList[0].mHandler.get();
    if (handler == nullptr || !handler->IsInitialized())
        return nullptr;
    const ProgramSet& set = *bank.mSet;
    const ProgramValues& values = *set.mPrograms[static_cast<size_t>(program)];
    // Host values from before the change's sample that still wait for the engine's next block go in first: the
    // program's values replace them.
    handler->ApplyHeldParameters();
    if (bank.mLoadingGuard)
        handler->SetParameterValue(*bank.mLoadingGuard, 1.0f);
    if (bank.mAllSoundsOff)
    {
        handler->SetParameterValue(*bank.mAllSoundsOff, 1.0f);
        handler->SetParameterValue(*bank.mAllSoundsOff, 0.0f);
    }
    // The first program's values, with the program's own in their places: the data, then the numbers.
    size_t own = 0;
    // Walks both lists together, and own moves on only when its place comes up. With a single
    // difference at place 1, place 0 sends the first program's value, place 1 the program's own,
    // and the rest the first's again.
    for (uint32_t i = 0; i < set.mData.size(); ++i)
    {
        const bool differs = own < values.mData.size() && values.mData[own].first == i;
        const ParamValue& value = differs ? values.mData[own++].second : set.mData[i].mValue;
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        value.GetData(bytes, length);
        handler->SetParameterData(set.mData[i].mEngineId, bytes, static_cast<uint32_t>(length));
    }
    own = 0;
    for (uint32_t i = 0; i < set.mFloats.size(); ++i)
    {
        const bool differs = own < values.mFloats.size() && values.mFloats[own].first == i;
        handler->SetParameterValue(*set.mFloats[i].mDescriptor,
                                   differs ? values.mFloats[own++].second : set.mFloats[i].mValue);
    }
    if (bank.mLoadingGuard)
        handler->SetParameterValue(*bank.mLoadingGuard, 0.0f);
    return &values.mMirror;
}

// Goes before the block's work; NoteAudioBlockDone adds the block's length to this time, not to
// the time the block ended.
void PlugInsManager::NoteAudioBlockStart() noexcept
{
    mAudioBlockStart = SteadyNanoseconds();
}

void PlugInsManager::NoteAudioBlockDone(uint32_t numSamples, float sampleRate, bool offline) noexcept
{
    // The next block is expected one block length after this one began: 480 samples at 48000 Hz
    // give 10,000,000 ns, or 10 ms. Offline rendering has no such rhythm and stores 0, a time long
    // past, so it does not count as running.
    const double period = sampleRate > 0.0f && !offline ? 1e9 * numSamples / sampleRate : 0.0;
    mNextBlockDue.store(offline ? 0 : mAudioBlockStart + static_cast<int64_t>(period), std::memory_order_relaxed);
    mAudioThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    // Counted last and with release: a thread that reads the new count with acquire also sees the
    // due time and the thread id stored above.
    mAudioBlocks.fetch_add(1, std::memory_order_release);
}

// False before the first block, and false on the audio thread itself, which would otherwise wait
// for a block that only it can run.
bool PlugInsManager::AudioRunsElsewhere() const
{
    return mAudioBlocks.load(std::memory_order_acquire) != 0 &&
           mAudioThread.load(std::memory_order_relaxed) != std::this_thread::get_id();
}

// Takes the slot for control in the gap after a block, so that the hold costs no block its sound.
// If no good gap appears in 50 ms, it falls back to the ordinary lock. The caller releases it with
// LockSlotForControl(false, slot).
void PlugInsManager::LockSlotBetweenBlocks(uint32_t slot)
{
    if (!IsValidSlot(slot))
        return;
    // Right after a block ends, while the next is not due for a while (the hold takes a fraction of a
    // millisecond): a host that is behind starts its next block at once, so such an end does not count.
    constexpr int64_t kMargin = 1'000'000;
    constexpr int64_t kStopped = 20'000'000;
    // When audio is not running, the deadline is now and the loop is skipped, so the lock is tried
    // at once.
    const bool running = AudioRunsElsewhere() &&
                         SteadyNanoseconds() < mNextBlockDue.load(std::memory_order_relaxed) + kStopped;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(running ? 50 : 0);
    while (std::chrono::steady_clock::now() < deadline)
    {
        // Waits for the count to change, which marks the end of a block. An unchanged count after
        // the wait means that the deadline has passed.
        const uint64_t seen = mAudioBlocks.load(std::memory_order_acquire);
        while (mAudioBlocks.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (mAudioBlocks.load(std::memory_order_acquire) == seen)
            break;
        // With the next block due at 10 ms, a block that ends at 3 ms leaves a gap to use, while
        // one that ends at 9.5 ms is within the 1 ms margin and the wait goes on.
        if (SteadyNanoseconds() + kMargin >= mNextBlockDue.load(std::memory_order_relaxed))
            continue;
        int32_t expected = 0;
        if (mSlotLocks[slot].compare_exchange_strong(expected, 2))
        {
            mSlotRequests[slot].store(false);
            return;
        }
    }
    // Tried once without raising the request, which would turn blocks away. Only when the slot is
    // busy is the ordinary lock used, with its request. A request raised earlier is lowered on
    // each way out.
    int32_t expected = 0;
    if (mSlotLocks[slot].compare_exchange_strong(expected, 2))
        mSlotRequests[slot].store(false);
    else
        LockForControl(mSlotLocks[slot], mSlotRequests[slot]);
}

// Builds the lists of engine values to read back for one slot, in both sets. The locks of all
// slots are taken, because SwapReadBackSetsIfDone exchanges the sets whole. Both functions take
// them in ascending order, so neither can hold one the other needs while waiting for it. A block
// that reads meanwhile gives up instead of waiting.
void PlugInsManager::RebuildReadBackLists(const EngineSlotView& view, int32_t processorId, PlugInHandler& handler)
{
    for (uint32_t slot = 0; slot < kMaxSlots; ++slot)
        TakeReadBackLock(mReadBackLocks[slot], 1);
    const uint32_t s = view.mSlot;
    if (s < kMaxSlots)
    {
        ReadBackLists& audio = mReadBack[0][s];
        ReadBackLists& control = mReadBack[1][s];
        audio = ReadBackLists {};
        audio.mProcessorId = processorId;
        InstrumentParamDesc* description = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
            view.mInstrumentId);
        if (description)
        {
            for (const auto& [index, descriptor] : description->mEngineListenerParams)
            {
                if (descriptor->mProcessorParamName.empty() || descriptor->mEngineParamIndex <= 0)
                    continue;
                ReadBackItem item;
                item.mParamIndex = index;
                item.mEngineId = descriptor->mEngineParamIndex;
                item.mValueCount = ValueCountOf(handler, *descriptor);
                std::optional<ParamValue> value = mPeers ? mPeers->Value(index + s * kParamSlotStride)
                                                         : std::optional<ParamValue>();
                const ParamValue& current = value ? *value : descriptor->mDefaultValue;
                item.mIsFloat = current.IsFloat();
                if (item.mIsFloat)
                {
                    item.mFloat = current.GetFloat();
                }
                else
                {
                    const uint8_t* bytes = nullptr;
                    uint64_t length = 0;
                    current.GetData(bytes, length);
                    item.mData.assign(bytes, bytes + length);
                    // The buffer gets its full size now, so that reading in a block needs no
                    // allocation. A value of 4 bytes with a capacity of 64 gets 64 bytes, and one
                    // with a capacity of 0 gets 16, while mDataLength keeps the real 4.
                    item.mData.resize(std::max<uint64_t>({length, 16, current.GetCapacity()}));
                    item.mDataLength = static_cast<uint32_t>(length);
                }
                // Values that end up in a saved state, preset or preference file go to list A,
                // which is read each time. The others go to list B, which is read only while the
                // slot's GUI values are wanted.
                const bool always = (descriptor->mFlags & (ParamFlags::SavedInState | ParamFlags::SavedInPreset |
                                                           ParamFlags::SavedInPrefFile)) != 0;
                (always ? audio.mListA : audio.mListB).push_back(std::move(item));
            }
        }
        // Both sets need the same entries in the same order, since after a swap each one takes the
        // other's role.
        control.mListA = audio.mListA;
        control.mListB = audio.mListB;
        control.mProcessorId = processorId;
    }
    for (uint32_t slot = 0; slot < kMaxSlots; ++slot)
        mReadBackLocks[slot].store(0);
}

// Reads the engine's current values into set 0. The lock is tried once, and false means that the
// lists are being rebuilt or swapped and this round is skipped. The caller has to keep the slot's
// engine in place during the call.
bool PlugInsManager::ReadBackEngineValues(uint32_t slot)
{
    if (slot >= GetSlotCount() || !mEngineList[slot].mHandler)
        return false;
    int32_t expected = 0;
    if (!mReadBackLocks[slot].compare_exchange_strong(expected, 1))
        return false;
    PlugInHandler& handler = *mEngineList[slot].mHandler;
    ReadBackLists& lists = mReadBack[0][slot];
    const auto readList = [&handler](std::vector<ReadBackItem>& list) {
        for (ReadBackItem& item : list)
        {
            if (item.mIsFloat)
            {
                // Read into a local first, so that a failed read keeps the last good value and
                // only lowers mRead.
                float value = 0.0f;
                item.mRead = handler.GetParameterValue(item.mEngineId, &value);
                if (item.mRead)
                    item.mFloat = value;
            }
            else
            {
                // The size goes in as the room available and comes back as the length written. It
                // is limited to the buffer, so mDataLength cannot point past it.
                uint32_t size = static_cast<uint32_t>(item.mData.size());
                item.mRead = handler.GetParameterData(item.mEngineId, item.mData.data(), &size);
                if (item.mRead)
                    item.mDataLength = std::min<uint32_t>(size, static_cast<uint32_t>(item.mData.size()));
            }
        }
    };
    readList(lists.mListA);
    // When list B is skipped its marks are cleared, or values from an earlier round would pass for
    // fresh ones.
    if (mPeers && mPeers->mFeedback.ReadsBackSlotGuiValues(slot))
        readList(lists.mListB);
    else
        for (ReadBackItem& item : lists.mListB)
            item.mRead = false;
    mReadBackDone.store(true);
    mReadBackLocks[slot].store(0);
    return true;
}

// Hands the values read by the audio side to the control side. Set 1 then holds the fresh values,
// and the next round writes into the set the control side has finished with. False means that
// nothing has been read since the last swap.
bool PlugInsManager::SwapReadBackSetsIfDone()
{
    if (!mReadBackDone.load())
        return false;
    for (uint32_t slot = 0; slot < kMaxSlots; ++slot)
        TakeReadBackLock(mReadBackLocks[slot], 2);
    std::swap(mReadBack[0], mReadBack[1]);
    // Lowered while all the locks are still held, so that a read completed right after the release
    // raises it again and is not lost.
    mReadBackDone.store(false);
    for (uint32_t slot = 0; slot < kMaxSlots; ++slot)
        mReadBackLocks[slot].store(0);
    return true;
}
} // namespace WrapperLib
