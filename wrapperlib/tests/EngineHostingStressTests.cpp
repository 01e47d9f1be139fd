// Bounded stress runs of the engine hosting: GUI pushes from two threads, host automation and engine swaps
// while an audio thread renders. Meant to run under ThreadSanitizer and AddressSanitizer as well.
#include "wrapperlib/tests/HostingTestRig.h"

#include "basictools/CLog.h"
#include "testkit/LogCapture.h"
#include "testkit/CountingAllocator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>

using namespace hostingtest;

namespace
{
constexpr float kScale = 1048576.0f; // sequence numbers as exact floats below 1
constexpr uint32_t kParams = 4;

struct Deliveries
{
    std::array<std::atomic<uint32_t>, kParams> last {};
    std::array<std::atomic<uint64_t>, kParams> count {};
    std::atomic<uint64_t> outOfOrder {0};
    std::atomic<int> inside {0};
    std::atomic<int> reentered {0};
    std::atomic<uint64_t> created {0};
    std::atomic<uint64_t> destroyed {0};
    std::atomic<uint32_t> outputSeq {0};
    uint32_t outputsPerBlock = 1;
};

class StressProcessor final : public ::Processor::IProcessor_V9
{
public:
    explicit StressProcessor(Deliveries& deliveries)
        : IProcessor_V9(new ::Processor::Info_V6()), mDeliveries(deliveries)
    {
        ::Processor::Info_V6& info = *GetInfoRecord();
        info.mParameterNumber = kParams;
        info.mOutputNumber = 2;
        info.mBufferSize = 44;
        info.mVersion = 9;
        info.mMidiOutputInProcessData = true;
        mDeliveries.created.fetch_add(1);
    }
    ~StressProcessor() override
    {
        mAlive = 0;
        mDeliveries.destroyed.fetch_add(1);
    }
    bool SetUpProcessing(const float*) noexcept override { return true; }
    bool Init(::Processor::IProcessorHandler*) noexcept override { return true; }
    bool FillParameterInfo(uint32_t index, ::Processor::ParameterInfo* info) noexcept override
    {
        if (index >= kParams)
            return false;
        std::snprintf(info->mName, sizeof info->mName, "p%u", index);
        return true;
    }
    bool GetParameterValue(uint32_t index, float* value) noexcept override
    {
        if (index >= kParams)
            return false;
        *value = mValues[index];
        return true;
    }
    bool SetParameterValue(uint32_t index, float value) noexcept override
    {
        Enter();
        if (index < kParams)
        {
            mValues[index] = value;
            const auto seq = static_cast<uint32_t>(value * kScale);
            // A carried value may be repeated at the next engine block; an older one must never come back.
            const uint32_t last = mDeliveries.last[index].load(std::memory_order_relaxed);
            if (seq < last)
                mDeliveries.outOfOrder.fetch_add(1);
            else if (seq > last)
                mDeliveries.count[index].fetch_add(1, std::memory_order_relaxed);
            mDeliveries.last[index].store(std::max(seq, last), std::memory_order_relaxed);
        }
        Leave();
        return true;
    }
    uint32_t GetBufferSizeForSampleRate(float) noexcept override { return 44; }
    bool PushMidiEvent(const ::Processor::MIDIPacket*) noexcept override { return true; }
    bool Process(::Processor::ProcessData* data) noexcept override
    {
        Enter();
        if (mAlive != 0x5EED)
            mDeliveries.reentered.fetch_add(1000); // used after destruction
        for (uint32_t ch = 0; ch < data->mOutputCount; ++ch)
            std::fill(data->mOutputs[ch], data->mOutputs[ch] + data->mNumSamples, 0.0f);
        mOutputCount = std::min<uint32_t>(mDeliveries.outputsPerBlock, static_cast<uint32_t>(mOutput.size()));
        for (uint32_t i = 0; i < mOutputCount; ++i)
        {
            const uint32_t seq = mDeliveries.outputSeq.fetch_add(1) + 1;
            mOutput[i] = {2, 0, static_cast<float>(seq) / kScale};
        }
        Leave();
        return true;
    }
    bool GetOutputParameterChanges(const ::Processor::ParameterChange** list, int32_t* count) noexcept override
    {
        *list = mOutput.data();
        *count = static_cast<int32_t>(mOutputCount);
        return true;
    }

private:
    void Enter()
    {
        if (mDeliveries.inside.fetch_add(1) != 0)
            mDeliveries.reentered.fetch_add(1);
    }
    void Leave() { mDeliveries.inside.fetch_sub(1); }

    Deliveries& mDeliveries;
    std::array<float, kParams> mValues {};
    std::array<::Processor::ParameterChange, 4096> mOutput {};
    uint32_t mOutputCount = 0;
    uint32_t mAlive = 0x5EED;
};

class StressFactory final : public ::Processor::IProcessorFactory
{
public:
    explicit StressFactory(Deliveries& deliveries) : mDeliveries(deliveries)
    {
        std::strncpy(mProductName, "Stress", kTextSize - 1);
    }
    ::Processor::IProcessor_V9* CreateProcessor() noexcept override { return new StressProcessor(mDeliveries); }
    Deliveries& mDeliveries;
};
} // namespace

namespace
{
// The rig's slot 0 with a stress engine instead of the handler test processor.
void UseStressEngine(Rig& rig, Deliveries& deliveries)
{
    ProcessorFactories factories;
    factories.mProcessorFactory = std::make_unique<StressFactory>(deliveries);
    rig.manager.SetProcessorFactories(0, std::move(factories));
    rig.manager.GetEngineList()[0].Clear();
    ASSERT_TRUE(rig.manager.CreateEngine(rig.manager.GetEngineList()[0], 0, PlugInsManager::kProductId, false));
}
} // namespace

TEST(EngineHostingFlow, EngineOutputReachesTheGuiQueueAndTheControllerThroughTheDrain)
{
    Deliveries deliveries;
    Rig rig;
    UseStressEngine(rig, deliveries);
    rig.mixer.SetActive(true);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(rig.Block(88));
    EXPECT_FALSE(rig.data.GetQueues().mParamOutputQueue[0].IsEmpty());
    rig.data.timerCallback();
    size_t outputs = 0;
    float previous = 0.0f;
    for (const auto& applied : rig.host.TakeApplied())
    {
        if (applied.id != 2)
            continue;
        ++outputs;
        EXPECT_EQ(applied.source, ParamChangeSource::Engine);
        EXPECT_GT(applied.value.GetFloat(), previous);
        previous = applied.value.GetFloat();
    }
    EXPECT_GE(outputs, 4u);
}

TEST(EngineHostingFlow, FullOutputRingDropsWithItsMessageUntilTheNextDrain)
{
    testkit::LogCapture log("parameters debug\n");
    Deliveries deliveries;
    deliveries.outputsPerBlock = 4096;
    Rig rig;
    UseStressEngine(rig, deliveries);
    rig.mixer.SetActive(true);
    auto& ring = rig.data.GetQueues().mParamOutputQueue[0];
    for (int i = 0; i < 4 && !rig.data.GetOutputOverflow(0); ++i)
        ASSERT_TRUE(rig.Block(44));
    EXPECT_TRUE(rig.data.GetOutputOverflow(0));
    EXPECT_EQ(log.Starting("No more space available in the parameter output queue").size(), 1u);
    EXPECT_EQ(ring.Size(), ring.kCapacity);
    // Room again, but the slot sends nothing until the drain has run.
    ring.Clear();
    deliveries.outputsPerBlock = 1;
    ASSERT_TRUE(rig.Block(44));
    EXPECT_TRUE(ring.IsEmpty());
    rig.data.timerCallback();
    EXPECT_FALSE(rig.data.GetOutputOverflow(0));
    ASSERT_TRUE(rig.Block(44));
    ASSERT_TRUE(rig.Block(44));
    EXPECT_FALSE(ring.IsEmpty());
}

namespace
{
// One bounded run. Without swaps every accepted GUI value and every automation point reaches the engine once
// and in order; with swaps, values still queued inside an outgoing engine are the controller's to send again
// (its binding check does), so the run checks safety: no re-entry, no use after free, no allocation, no wait.
void RunStress(bool withSwaps)
{
    Deliveries deliveries;
    {
        Rig rig;
        ProcessorFactories factories;
        factories.mProcessorFactory = std::make_unique<StressFactory>(deliveries);
        rig.manager.SetProcessorFactories(0, std::move(factories));
        // Replace the rig's engine by a stress engine and prepare a second one for the swaps.
        rig.manager.GetEngineList()[0].Clear();
        ASSERT_TRUE(rig.manager.CreateEngine(rig.manager.GetEngineList()[0], 0, PlugInsManager::kProductId, false));
        rig.Bind(); // the stress engine lacks the listener parameter; the rest is bound already
        for (uint32_t i = 0; i < kParams; ++i)
        {
            deliveries.last[i] = 0;
            deliveries.count[i] = 0;
        }
        rig.mixer.SetActive(true);
        rig.mixer.mLoadReportId = kInternalParamBit | 7;

        // The producers (GUI, loader, swaps) stop first; audio and the drain keep running until they have ended.
        std::atomic<bool> stopProducers {false};
        std::atomic<bool> stop {false};
        std::array<std::atomic<uint64_t>, kParams> accepted {};
        std::atomic<uint64_t> swaps {0};
        std::atomic<uint64_t> skipped {0};
        std::atomic<uint64_t> automationSent {0};
        std::atomic<uint64_t> audioAllocations {0};
        std::atomic<int64_t> longestBlockUs {0};

        std::thread audio([&] {
            CLog::SetCurrentThreadIsAudio(true);
            uint32_t seq = 0;
            while (!stop.load())
            {
                rig.changes.Clear();
                rig.changes.Add(3, 10, static_cast<double>(++seq) / kScale);
                const auto start = std::chrono::steady_clock::now();
                bool ran = false;
                {
                    testkit::ScopedAllocationCounter counter;
                    ran = rig.Block(64);
                    audioAllocations.fetch_add(counter.Allocations() + counter.Deallocations());
                }
                const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                                      start)
                                    .count();
                longestBlockUs.store(std::max<int64_t>(longestBlockUs.load(), us));
                if (ran)
                    automationSent.fetch_add(1);
                else
                    skipped.fetch_add(1);
            }
            rig.changes.Clear();
            for (int i = 0; i < 200; ++i)
                rig.Block(64); // empties what the GUI side queued
            CLog::SetCurrentThreadIsAudio(false);
        });

        const auto pusher = [&](uint32_t param) {
            uint32_t seq = 0;
            while (!stopProducers.load())
            {
                const float value = static_cast<float>(seq + 1) / kScale;
                if (rig.data.PushParamDataToProcessorFromUIThread(param, &value, sizeof value))
                {
                    ++seq;
                    accepted[param].fetch_add(1);
                }
                if (seq % 64 == 0)
                    std::this_thread::yield();
            }
        };
        // The GUI thread and the preset loader push at the same time.
        std::thread gui([&] { pusher(0); });
        std::thread loader([&] { pusher(1); });
        // The GUI thread's other work: the drain, with stalls.
        std::thread drain([&] {
            std::mt19937 random(11);
            while (!stop.load())
            {
                rig.data.timerCallback();
                std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 3000));
            }
        });
        std::thread control([&] {
            PlugInsManager& manager = rig.manager;
            while (withSwaps && !stopProducers.load())
            {
                PlugInSlot& prepared = manager.GetPreparedEngineList()[0];
                if (!manager.PutProcessorInstanceInSlot(prepared, 0, PlugInsManager::kProductId))
                    break;
                prepared.mHandler->Reset(); // as the binding check does for an engine that comes back
                manager.LockSlotForControl(true, 0);
                swap(manager.GetEngineList()[0], prepared);
                manager.LockSlotForControl(false, 0);
                manager.AddToCacheOrDestroy(std::move(prepared));
                swaps.fetch_add(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });

        // Stop the producers first, let audio drain the queues, then stop everything.
        // At least 300 ms, and on a busy machine until every thread has done what the checks below count.
        const auto start = std::chrono::steady_clock::now();
        const auto reached = [&] {
            return (!withSwaps || swaps.load() > 10u) && accepted[0].load() > 0u && accepted[1].load() > 0u;
        };
        while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(300) ||
               (!reached() && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stopProducers.store(true);
        gui.join();
        loader.join();
        control.join();
        stop.store(true);
        drain.join();
        audio.join();
        rig.data.timerCallback();

        EXPECT_EQ(deliveries.reentered.load(), 0);
        for (uint32_t param : {0u, 1u})
            EXPECT_GT(accepted[param].load(), 0u);
        if (!withSwaps)
        {
            EXPECT_EQ(deliveries.outOfOrder.load(), 0u);
            for (uint32_t param : {0u, 1u})
                EXPECT_EQ(deliveries.count[param].load(), accepted[param].load()) << param; // every accepted push, once
            // Host automation reaches the engine in every block that was not skipped.
            EXPECT_EQ(deliveries.count[3].load(), automationSent.load());
        }
        else
        {
            EXPECT_GT(swaps.load(), 10u);
        }
        EXPECT_EQ(audioAllocations.load(), 0u);
        EXPECT_LT(longestBlockUs.load(), 200000); // never waited for the control side

        // Engine output reached the controller in order.
        float previous = 0.0f;
        size_t outputs = 0;
        size_t backwards = 0;
        for (const auto& applied : rig.host.TakeApplied())
        {
            if (applied.id != 2)
                continue;
            ++outputs;
            backwards += applied.value.GetFloat() <= previous ? 1 : 0;
            previous = applied.value.GetFloat();
        }
        EXPECT_GT(outputs, 0u);
        if (!withSwaps)
        {
            EXPECT_EQ(backwards, 0u);
        }
        rig.mixer.SetActive(false);
    }
    // Every engine made was destroyed exactly once.
    EXPECT_EQ(deliveries.created.load(), deliveries.destroyed.load());
}
} // namespace

TEST(EngineHostingStress, GuiPushesAndHostAutomationWhileAudioRenders)
{
    RunStress(false);
}

TEST(EngineHostingStress, EngineSwapsWhileGuiPushesAndAudioRenders)
{
    RunStress(true);
}
