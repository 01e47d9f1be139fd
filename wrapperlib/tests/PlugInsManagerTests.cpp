#include "wrapperlib/tests/HostingTestRig.h"

#include "wrapperlib/src/Params/SlotPresetValues.h"

#include "platform/SharedLibrary.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

using namespace hostingtest;

namespace
{
float LastSent(const handlertest::Processor& processor, uint32_t index)
{
    float value = -1.0f;
    processor.LastSent(index, value);
    return value;
}

// The cache fills on four threads at once: engine construction must be thread-safe.
class LockedFactory final : public ::Processor::IProcessorFactory
{
public:
    LockedFactory() : mInner(Rig::DefaultConfig(), "Other") { std::strncpy(mProductName, "Other", kTextSize - 1); }
    ::Processor::IProcessor_V9* CreateProcessor() noexcept override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mInner.CreateProcessor();
    }

private:
    std::mutex mMutex;
    handlertest::Factory mInner;
};

// An extra processor descriptor that is not the main one, with its own fake factory.
void AddSecondProcessor(Rig& rig)
{
    ProcessorDescriptors::GetInstance()->AddDescriptor("fake/other.so", "Other", false);
    ProcessorFactories factories;
    factories.mProcessorFactory = std::make_unique<LockedFactory>();
    rig.manager.SetProcessorFactories(1, std::move(factories));
}
} // namespace

TEST(PlugInsManager, OneProcessorGivesOneSlotAndOtherCountsThree)
{
    Rig rig;
    EXPECT_EQ(rig.manager.GetSlotCount(), 1u);
    AddSecondProcessor(rig);
    PlugInsManager other;
    EXPECT_TRUE(other.Init(&rig.host.mPeers, nullptr));
    EXPECT_EQ(other.GetSlotCount(), 3u);
    ProcessorDescriptors::GetInstance()->TruncateTo(0);
    EXPECT_TRUE(other.Init(&rig.host.mPeers, nullptr));
    EXPECT_EQ(other.GetSlotCount(), 3u);
}

TEST(PlugInsManager, BindingLogsItsLineAndTransfersTheSlotValues)
{
    testkit::LogCapture log("parameters debug\n");
    Rig rig(false);
    rig.host.Set(2, ParamValue(0.875f));
    PlugInSlot& entry = rig.manager.GetEngineList()[0];
    ASSERT_TRUE(entry.mBindingPending);
    EXPECT_TRUE(rig.Bind());
    EXPECT_FALSE(entry.mBindingPending);
    EXPECT_EQ(log.Starting("[XML] Binding between vst3 and engine parameters OK").size(), 1u);
    EXPECT_FLOAT_EQ(LastSent(*rig.processor, 0), 0.1f);
    EXPECT_FLOAT_EQ(LastSent(*rig.processor, 1), 0.2f);
    EXPECT_FLOAT_EQ(LastSent(*rig.processor, 2), 0.875f);
    EXPECT_FLOAT_EQ(LastSent(*rig.processor, 3), 0.4f);
    EXPECT_EQ(rig.description->mVstParamDescriptors[2].mEngineParamIndex, 2);
    EXPECT_EQ(rig.processor->mV1Calls, 1); // primed once
    // The engine-listener parameter is read back; the read-back lists were built for the processor.
    EXPECT_EQ(rig.manager.GetControlReadBackLists(0).mProcessorId, 0);
    EXPECT_EQ(rig.manager.GetControlReadBackLists(0).mListA.size(), 1u);

    // A second check re-sends the values without binding again.
    rig.host.Set(2, ParamValue(0.5f));
    EXPECT_TRUE(rig.Bind());
    EXPECT_FLOAT_EQ(LastSent(*rig.processor, 2), 0.5f);
}

TEST(PlugInsManager, ParametersTheEngineLacksFailTheBindingUnlessReservedOrUnnamed)
{
    testkit::LogCapture log("parameters debug\n");
    Rig rig(false);
    ParamDescriptor missing = MakeFloatParam("Nope", "no_such_engine_param");
    ParamDescriptor unnamed = MakeFloatParam("Unnamed", "");
    const uint32_t base = static_cast<uint32_t>(rig.description->mVstParamDescriptors.size());
    rig.description->AddDescriptor(rig.description->mVstParamDescriptors, unnamed, base);
    rig.description->AddDescriptor(rig.description->mVstParamDescriptors, missing, base + 1);
    EXPECT_FALSE(rig.Bind());
    EXPECT_EQ(log.Starting("[XML] Binding between vst3 and engine parameters FAILED for slot 0").size(), 1u);
    EXPECT_EQ(log.Starting("param `no_such_engine_param` not found in the engine `TestProduct`").size(), 1u);
    EXPECT_EQ(log.Starting("the parameter Unnamed did not provide processor_paramname").size(), 1u);

    // The same parameter inside the reader's own reserved block is silently not transmitted.
    Rig reserved(false);
    const uint32_t at = static_cast<uint32_t>(reserved.description->mVstParamDescriptors.size());
    reserved.description->mFirstReservedVstIndex = at;
    reserved.description->AddDescriptor(reserved.description->mVstParamDescriptors, missing, at);
    EXPECT_TRUE(reserved.Bind());
    EXPECT_EQ(reserved.description->mVstParamDescriptors[at].mTransmission, Transmission::NotTransmitted);
}

TEST(PlugInsManager, ReadBackTakesEngineValuesOnlyWhileTheLockIsFree)
{
    Rig rig;
    ASSERT_TRUE(rig.Bind());
    rig.processor->mInner.mValues[4] = 0.66f;
    EXPECT_TRUE(rig.manager.ReadBackEngineValues(0));
    ASSERT_TRUE(rig.manager.SwapReadBackSetsIfDone());
    EXPECT_FLOAT_EQ(rig.manager.GetControlReadBackLists(0).mListA[0].mFloat, 0.66f);
    EXPECT_FALSE(rig.manager.SwapReadBackSetsIfDone()); // nothing new
    EXPECT_FALSE(rig.manager.ReadBackEngineValues(1));  // no such slot
}

TEST(PlugInsManager, CacheKeepsTheMainEngineAndDestroysOthersOnTheCollector)
{
    Rig rig;
    AddSecondProcessor(rig);
    // No cache configured: the main processor's engine is still cached, another one is destroyed.
    PlugInSlot& prepared = rig.manager.GetPreparedEngineList()[0];
    ASSERT_TRUE(rig.manager.PutProcessorInstanceInSlot(prepared, 1, 0));
    EXPECT_EQ(rig.manager.CountAllEngineInstances(), 2u);
    EXPECT_FALSE(rig.manager.AddToCacheOrDestroy(std::move(prepared)));
    EXPECT_FALSE(prepared.mHandler);
    rig.manager.WaitForCollector();
    EXPECT_EQ(rig.manager.GetCollectedEngineCount(), 1u);

    ASSERT_TRUE(rig.manager.PutProcessorInstanceInSlot(prepared, 0, PlugInsManager::kProductId));
    EXPECT_TRUE(rig.manager.AddToCacheOrDestroy(std::move(prepared)));
    EXPECT_EQ(rig.manager.GetCachedEngineCount(0), 1u);
    // Taken back from the cache instead of being made new.
    handlertest::Processor* before = rig.factoryView->mLast;
    ASSERT_TRUE(rig.manager.PutProcessorInstanceInSlot(prepared, 0, PlugInsManager::kProductId));
    EXPECT_EQ(rig.factoryView->mLast, before);
    EXPECT_EQ(rig.manager.GetCachedEngineCount(), 0u);
    // The same processor again keeps the engine.
    PlugInHandler* handler = prepared.mHandler.get();
    ASSERT_TRUE(rig.manager.PutProcessorInstanceInSlot(prepared, 0, PlugInsManager::kProductId));
    EXPECT_EQ(prepared.mHandler.get(), handler);
    // -1 empties the entry.
    ASSERT_TRUE(rig.manager.PutProcessorInstanceInSlot(prepared, -1, 0));
    EXPECT_FALSE(prepared.mHandler);
    EXPECT_EQ(prepared.mProcessorId, -1);
}

TEST(PlugInsManager, FillEngineCacheCreatesTheMissingMinimumAndEvictsTheOldestSurplus)
{
    Rig rig;
    AddSecondProcessor(rig);
    rig.manager.SetCacheTotalMaximum(4);
    rig.manager.SetCacheCounts(0, {2, 1}); // minimum above maximum counts as 1
    rig.manager.SetCacheCounts(1, {2, 3});
    rig.manager.FillEngineCache();
    // Processor 0 already plays in slot 0: nothing to add. Processor 1: two new engines.
    EXPECT_EQ(rig.manager.GetCachedEngineCount(0), 0u);
    EXPECT_EQ(rig.manager.GetCachedEngineCount(1), 2u);
    EXPECT_EQ(rig.manager.CountEngineInstances(1), 2u);

    // Full cache: a returned engine evicts the oldest cached one above its minimum, or is destroyed.
    PlugInSlot& prepared = rig.manager.GetPreparedEngineList()[0];
    ASSERT_TRUE(rig.manager.CreateEngine(prepared, 1, 0, false));
    EXPECT_TRUE(rig.manager.AddToCacheOrDestroy(std::move(prepared)));
    EXPECT_EQ(rig.manager.GetCachedEngineCount(1), 3u);
    ASSERT_TRUE(rig.manager.CreateEngine(prepared, 1, 0, false));
    EXPECT_FALSE(rig.manager.AddToCacheOrDestroy(std::move(prepared))); // at its maximum of 3
    rig.manager.WaitForCollector();
    EXPECT_EQ(rig.manager.GetCollectedEngineCount(), 1u);
}

// Within the total budget the processors configured first are filled first, whatever their ids.
TEST(PlugInsManager, TheCacheFillsInTheConfigurationsOrder)
{
    Rig rig;
    AddSecondProcessor(rig);
    rig.manager.SetCacheTotalMaximum(3); // slot 0's engine and two cached ones
    rig.manager.SetCacheCounts(1, {2, 2});
    rig.manager.SetCacheCounts(0, {2, 2});
    rig.manager.FillEngineCache();
    EXPECT_EQ(rig.manager.GetCachedEngineCount(1), 2u);
    EXPECT_EQ(rig.manager.GetCachedEngineCount(0), 0u);
}

TEST(PlugInsManager, ControlLockMakesTheAudioSideSkipUntilReleased)
{
    Rig rig;
    rig.manager.LockSlotForControl(true, 0);
    EXPECT_FALSE(rig.manager.TryLockSlotForAudio(0));
    rig.manager.LockSlotForControl(false, 0);
    ASSERT_TRUE(rig.manager.TryLockSlotForAudio(0));
    // While the audio side holds it, the control side waits in 1 ms steps and raises its request.
    std::atomic<bool> locked {false};
    std::thread control([&] {
        rig.manager.LockSlotForControl(true, 0);
        locked = true;
    });
    // However late the control thread starts, the audio side lets go only once the request is up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!rig.manager.IsSlotRequestedForControl(0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(rig.manager.IsSlotRequestedForControl(0)) << "the control side never asked for the lock";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(locked.load());
    rig.manager.UnlockSlotForAudio(0);
    const bool audioTookIt = rig.manager.TryLockSlotForAudio(0);
    EXPECT_FALSE(audioTookIt); // request flag or control lock
    if (audioTookIt)
        rig.manager.UnlockSlotForAudio(0); // let the control thread finish
    control.join();
    EXPECT_TRUE(locked.load());
    EXPECT_EQ(rig.manager.GetSlotLockValue(0), 2);
    rig.manager.LockSlotForControl(false, 0);
}

// A real-time load while blocks run on another thread: the start of a block takes the prepared values, so the
// control side never holds the slot (a hold the message thread loses its processor in refuses the blocks meanwhile,
// exact zero in a note). Before, the values went in under a hold taken between two blocks.
TEST(PlugInsManager, ARealTimeLoadGoesInAtABlockStartWithoutHoldingTheSlot)
{
    Rig rig;
    std::atomic<bool> stop {false};
    std::atomic<uint64_t> blocks {0};
    std::thread audio([&] {
        while (!stop.load())
        {
            rig.Block(128);
            blocks.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (blocks.load() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::atomic<uint64_t> heldSeen {0};
    std::atomic<bool> watching {true};
    std::thread watch([&] {
        while (watching.load())
            if (rig.manager.GetSlotLockValue(0) == 2)
                heldSeen.fetch_add(1);
    });

    PlugInSlot& entry = rig.manager.GetEngineList()[0];
    const EngineSlotView view {0, rig.instrument};
    bool sent = false;
    for (const float value : {0.3f, 0.6f, 0.9f})
    {
        rig.host.Set(2, ParamValue(value));
        ASSERT_TRUE(rig.manager.PrepareSlotValues(entry, false, view));
        sent = rig.manager.SendPreparedSlotValues(entry, view);
        EXPECT_TRUE(sent);
    }
    watching = false;
    watch.join();
    stop = true;
    audio.join();
    EXPECT_FLOAT_EQ(LastSent(*rig.processor, 2), 0.9f);
    EXPECT_EQ(heldSeen.load(), 0u) << "the control side held the slot";
}

// The first programs go live while a block runs: the control side publishes them without holding the slot, so
// blocks that come meanwhile still play (a host rendering ahead of real time met a hold right after its first
// block and heard silence).
TEST(PlugInsManager, TheFirstProgramsGoLiveWithoutHoldingTheSlot)
{
    Rig rig;
    const EngineSlotView view {0, rig.instrument};
    SlotPresetValues values;
    values.mVst.assign(Rig::kVstCount, std::nullopt);
    values.mVst[2] = ParamValue(0.75f);
    ASSERT_TRUE(rig.manager.PrepareProgram(0, view, values));
    ASSERT_FALSE(rig.manager.HasProgram(0));

    // A block holds the slot for the whole publication.
    ASSERT_TRUE(rig.manager.TryLockSlotForAudio(0));
    std::atomic<bool> published {false};
    std::thread control([&] {
        rig.manager.PublishPrograms();
        published = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!published.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(published.load()) << "the publication waited for the block";
    EXPECT_FALSE(rig.manager.IsSlotRequestedForControl(0)) << "the next block would be refused";
    EXPECT_TRUE(rig.manager.HasProgram(0));
    rig.manager.UnlockSlotForAudio(0);
    control.join();
    EXPECT_EQ(rig.manager.GetSlotLockValue(0), 0);

    // A block takes the program's values.
    ASSERT_TRUE(rig.manager.TryLockSlotForAudio(0));
    EXPECT_NE(rig.manager.TakeProgram(0), nullptr);
    rig.manager.UnlockSlotForAudio(0);
    EXPECT_FLOAT_EQ(LastSent(*rig.processor, 2), 0.75f);
}

#ifdef ZORVEK_PROCESSOR_LIBRARY
TEST(PlugInsManager, RealLibraryEnginesFillTheCacheAndTheLibraryIsReleasedAtTeardown)
{
    ASSERT_FALSE(platform::IsLibraryLoaded(ZORVEK_PROCESSOR_LIBRARY));
    {
        ProcessorDescriptors::GetInstance()->TruncateTo(0);
        ProcessorDescriptors::GetInstance()->AddDescriptor(ZORVEK_PROCESSOR_LIBRARY, "Main", true);
        FakeHost host;
        PlugInsManager manager;
        ASSERT_TRUE(manager.Init(&host.mPeers, nullptr));
        ASSERT_TRUE(manager.LoadPlugInsFactories());
        EXPECT_TRUE(platform::IsLibraryLoaded(ZORVEK_PROCESSOR_LIBRARY));
        PlugInHandler* handler = manager.GetSlotHandler(0);
        ASSERT_NE(handler, nullptr);
        EXPECT_TRUE(handler->IsInitialized());
        // Four engines made at once on the pool.
        manager.SetCacheTotalMaximum(5);
        manager.SetCacheCounts(0, {5, 5});
        manager.FillEngineCache();
        EXPECT_EQ(manager.GetCachedEngineCount(0), 4u);
        PlugInSlot& prepared = manager.GetPreparedEngineList()[0];
        ASSERT_TRUE(manager.PutProcessorInstanceInSlot(prepared, 0, PlugInsManager::kProductId));
        ASSERT_TRUE(prepared.mHandler && prepared.mHandler->IsInitialized());
        EXPECT_EQ(manager.GetCachedEngineCount(0), 3u);
        manager.AddToCacheOrDestroy(std::move(prepared));
    }
    EXPECT_FALSE(platform::IsLibraryLoaded(ZORVEK_PROCESSOR_LIBRARY));
    ProcessorDescriptors::GetInstance()->TruncateTo(0);
}
#endif

TEST(PlugInsManager, EnginesTakeTheProductOfTheirLibraryPathAndAreTimedUnderItsName)
{
    testkit::LogCapture log("timing info\n");
    const struct
    {
        const char* type;
        int32_t product;
    } cases[] {{"fake/other.so", 0}, {"engines\\Zorvek\\other.so", PlugInsManager::kProductId}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        Rig rig;
        ProcessorDescriptors::GetInstance()->AddDescriptor(c.type, "Other", false);
        ProcessorFactories factories;
        factories.mProcessorFactory = std::make_unique<LockedFactory>();
        rig.manager.SetProcessorFactories(1, std::move(factories));
        rig.manager.SetCacheTotalMaximum(4);
        rig.manager.SetCacheCounts(1, {1, 1});
        rig.manager.FillEngineCache();
        PlugInSlot entry;
        ASSERT_TRUE(rig.manager.TakeFromCache(1, entry));
        ASSERT_TRUE(entry.mHandler);
        EXPECT_EQ(entry.mHandler->GetProcessorNumber(), c.product);
    }
    // The main engine of every rig was put in its slot under the product's catalogue name.
    EXPECT_EQ(log.Starting("PutProcessorInstanceInSlot Zorvek : ").size(), 2u);
}
