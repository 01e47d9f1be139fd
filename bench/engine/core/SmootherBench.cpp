/*
 * Times parameter smoothing in two settings: the block call of several smoother types, and a
 * smoothed gain applied to a stereo pair. Both flip the target between 1 and 0 before each block,
 * so the code for a moving value is measured and not that for a settled one. Sample rate and ramp
 * length are set before UpdateCoefficients, and the target is set before the block is processed.
 */
#include "engine/core/ChannelBuffers.h"
#include "engine/core/CrossfadeGain.h"
#include "engine/core/Smoother.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr uint32_t kBlock = 44;

// Block forms of moving smoothers, one engine block per iteration; the target flips every block.
template <typename SmootherType>
void BM_SmootherBlock(benchmark::State& state)
{
    SmootherType smoother;
    smoother.SetSampleRate(44100.0f);
    // Not all smoother types have a ramp length. The requires test drops the call at compile time
    // for those without SetRampLength, so one template serves the whole list; the others ramp over
    // exactly one block.
    if constexpr (requires { smoother.SetRampLength(kBlock); })
        smoother.SetRampLength(kBlock);
    smoother.UpdateCoefficients();
    dsp::AlignedFloatVector out(kBlock);
    float target = 1.0f;
    for (auto _ : state)
    {
        smoother.SetTarget(target);
        target = 1.0f - target;
        smoother.ProcessBlock(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK_TEMPLATE(BM_SmootherBlock, dsp::SmootherSRL);
BENCHMARK_TEMPLATE(BM_SmootherBlock, dsp::SmootherInterp);
BENCHMARK_TEMPLATE(BM_SmootherBlock, dsp::SmootherLPF);
BENCHMARK_TEMPLATE(BM_SmootherBlock, dsp::SmootherInterpLPF);

// A moving master gain on a stereo block: one ramp shared by both channels.
void BM_CrossfadeGainMoving(benchmark::State& state)
{
    dsp::SmootherLPF smoother(0.008);
    smoother.SetSampleRate(44100.0);
    smoother.UpdateCoefficients();
    dsp::AlignedFloatVector storage, left(kBlock, 0.5f), right(kBlock, 0.5f);
    float* ramp[1] = {};
    dsp::AllocateChannelBuffers(kBlock, storage, ramp);
    float target = 1.0f;
    engine::CrossfadeGainState<dsp::SmootherLPF> gain;
    for (auto _ : state)
    {
        smoother.SetTarget(target);
        target = 1.0f - target;
        // Prepare has to come before ApplyCrossfadeGain: it takes the smoother with its new target
        // and the ramp buffer, and the gain state it leaves is what both channels are then
        // processed with.
        gain.Prepare(smoother, &ramp[0]);
        engine::ApplyCrossfadeGain(kBlock, left.data(), right.data(), gain);
        benchmark::DoNotOptimize(left.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_CrossfadeGainMoving);
} // namespace
