/*
 * Times a complete effect chain with four slots filled, fed by the same sine on both channels.
 * Setup selects the effects and then calls Init; each block after that generates its input,
 * updates the parameters, processes, and clears the change flags. The processor's denormal mode is
 * altered for the duration of the benchmark and put back at the end.
 */
#include "engine/distortion/FX9Container.h"

#include <benchmark/benchmark.h>

#include <xmmintrin.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 44;
constexpr uint32_t kBlocksPerSecond = 1002;

// One second of stereo audio through the chain with reverb, delay, chorus and distortion in series.
void BM_EffectChainFourHeavyEffects(benchmark::State& state)
{
    const unsigned savedCsr = _mm_getcsr();
    // Turns on flush-to-zero and denormals-are-zero in the SSE control register, so decaying
    // reverb and delay tails do not slow the arithmetic down.
    _mm_setcsr(savedCsr | 0x8040u);
    auto chain = std::make_unique<Processor::FX9Container>(true);
    chain->SetParameter(2129, 1.0f);
    const float kTypes[4] = {Processor::FXVariant::kDistortion, Processor::FXVariant::kChorus,
                             Processor::FXVariant::kDelay, Processor::FXVariant::kReverb};
    for (uint32_t s = 0; s < 4; ++s)
    {
        Processor::FXVariant& slot = chain->Slot(s);
        slot.SetParameterPlain(515, kTypes[s]);
        slot.SetParameter(520, 0.5f);
    }
    chain->SetParameter(408 + 41, 0.5f);
    chain->Init(kRate, static_cast<int32_t>(kBlock));

    // Buffers with their active flag at index -1; the modulation inputs are absent.
    std::vector<float> storage(4 * (kBlock + 4), 0.0f);
    // Zero initialisation matters: entries 2 to 9 stay null, and that is how the absent modulation
    // inputs are presented.
    float* in[10] = {};
    float* out[2] = {};
    // One allocation holds four buffers, each with four leading floats and 44 samples. They start
    // at offsets 4, 52, 100 and 148, and the last ends at 192, the exact size of storage.
    in[0] = storage.data() + 4;
    in[1] = in[0] + kBlock + 4;
    out[0] = in[1] + kBlock + 4;
    out[1] = out[0] + kBlock + 4;
    in[0][-1] = in[1][-1] = 1.0f;
    dsp::ProcessContext context;
    context.mInputs = in;
    context.mInputCount = 10;
    context.mOutputs = out;
    context.mOutputCount = 2;
    context.mBlockSize = kBlock;

    // The phase lives outside the loop, so the sine continues without a jump across blocks and
    // iterations. It is a double, so the long-running sum loses little precision.
    double phase = 0.0;
    for (auto _ : state)
    {
        for (uint32_t b = 0; b < kBlocksPerSecond; ++b)
        {
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                in[0][i] = in[1][i] = static_cast<float>(0.5 * std::sin(phase));
                phase += 2.0 * 3.14159265358979 * 110.0 / kRate;
            }
            // Process runs only when UpdateParameters returns true. The two flags are cleared
            // after that, so the update has already seen them and the next block starts with them
            // lowered.
            if (chain->UpdateParameters(context))
                chain->Process(context);
            chain->SetNeedsUpdate(false);
            chain->SetAllParametersDirty(false);
        }
        benchmark::DoNotOptimize(out[0][0]);
    }
    // Puts the saved control register back, so code that runs later on this thread gets its former
    // floating-point mode.
    _mm_setcsr(savedCsr);
}
BENCHMARK(BM_EffectChainFourHeavyEffects)->Unit(benchmark::kMillisecond);
} // namespace
