/*
 * Checks that audio-path operations neither allocate nor free heap memory. Each test builds its
 * objects and buffers first, then counts allocations around the operations and expects zero of
 * both kinds. The first test posts, runs, copies and moves tasks; the second resamples, reads a
 * delay line and runs a meter block.
 */
#include "engine/core/DeferredCall.h"
#include "engine/core/DelayLineBase.h"
#include "engine/core/DigitalPPMN.h"
#include "engine/core/Oversampler.h"
#include "engine/core/ResourceManager.h"
#include "testkit/CountingAllocator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
using Manager = dsp::EngineResourceManager;
using Task = Manager::Task;

struct Receiver
{
    void Take(std::shared_ptr<std::vector<int>> list) { held = std::move(list); }
    void Tempo(float value) { tempo = value; }
    std::shared_ptr<std::vector<int>> held;
    float tempo = 0.0f;
};

TEST(AudioPathAllocationTest, RingsMoveTasksWithoutAllocating)
{
    Manager manager;
    Receiver receiver;
    auto list = manager.Create<std::vector<int>>(769);
    {
        testkit::ScopedAllocationCounter counter;
        // Each round fills the ring with 10 tasks, sees the 11th refused and then drains it, so
        // the next round can post 10 again.
        for (int round = 0; round < 3; ++round)
        {
            for (int i = 0; i < 10; ++i)
                ASSERT_TRUE(manager.PostToRendering(Task(dsp::MakeDeferredCall(&Receiver::Take, list, &receiver))));
            EXPECT_FALSE(manager.PostToRendering(Task(dsp::MakeDeferredCall(&Receiver::Take, list, &receiver))));
            while (manager.RunOne(manager.GetRenderingRing()))
            {
            }
            ASSERT_TRUE(manager.PostToWorker(Task(dsp::MakeDeferredCall(&Receiver::Tempo, 128.0f, &receiver))));
            ASSERT_TRUE(manager.RunOne(manager.GetWorkerRing()));
            // The task carries a shared_ptr, so copying it must adjust a reference count without
            // using the heap.
            Task copy(dsp::MakeDeferredCall(&Receiver::Take, list, &receiver));
            Task other(copy);
            other = std::move(copy);
        }
        receiver.held.reset(); // drops one reference, frees nothing
        EXPECT_EQ(counter.Allocations(), 0u);
        EXPECT_EQ(counter.Deallocations(), 0u);
    }
    EXPECT_EQ(receiver.tempo, 128.0f);
    // One reference is list itself and the other lies outside this test's variables; a higher
    // count would mean a finished task still held the list.
    EXPECT_EQ(list.use_count(), 2);

    // The worker side does allocate, and the counter sees it.
    testkit::ScopedAllocationCounter probe;
    manager.Create<std::vector<int>>(769);
    EXPECT_GT(probe.Allocations(), 0u);
}

TEST(AudioPathAllocationTest, DspBlocksProcessWithoutAllocating)
{
    dsp::Oversampler oversampler(8);
    dsp::Oversampler preamp(4, dsp::PreampOversamplerFilterSets.at(4));
    dsp::DelayLineBase<float> line;
    line.Resize(64);
    dsp::DigitalPPMN<2> meter("Meter");
    meter.Init(48000.0f, 64);
    // The 8x pass fills all 64 * 8 = 512 samples of high; the 4x pass needs only 256.
    std::vector<float> in(64, 0.25f), high(64 * 8), out(64);
    float* inputs[2] = {in.data(), in.data()};
    dsp::ProcessContext context;
    context.mInputs = inputs;
    context.mInputCount = 2;
    context.mBlockSize = 64;

    testkit::ScopedAllocationCounter counter;
    oversampler.Upsample(in.data(), high.data(), 64);
    oversampler.Downsample(high.data(), out.data(), 64);
    oversampler.UpsampleSample(0.5f);
    oversampler.DownsampleSample();
    oversampler.Clear();
    preamp.Upsample(in.data(), high.data(), 64);
    preamp.Downsample(high.data(), out.data(), 64);
    // The 200 writes run well past the 64 requested from Resize, and the first reads come before
    // that many samples were written. The modulo keeps the index inside out: i = 199 lands on 7.
    for (int i = 0; i < 200; ++i)
    {
        line.Write(static_cast<float>(i));
        out[i % 64] = line.ReadLinear(3, 0.5f) + line.ReadAllpass(5, 0.25f) + line.ReadQuintic(7, 0.75f);
    }
    line.Clear();
    EXPECT_TRUE(dsp::RunModule(meter, context));
    EXPECT_EQ(counter.Allocations(), 0u);
    EXPECT_EQ(counter.Deallocations(), 0u);
}
} // namespace
