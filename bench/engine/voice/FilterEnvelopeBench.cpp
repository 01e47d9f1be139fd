// The ladder filter and the two envelopes, timed per second of audio at 44.1 kHz with the voice's
// oversampling: the filter at four times the rate, the amplitude envelope at twice, the filter
// envelope at the host rate, in the engine's blocks of 44 host samples.

#include "engine/voice/Filter303.h"
#include "engine/voice/FilterEnv303.h"
#include "engine/voice/VCAEnv303.h"
#include "testkit/ModuleBlockRig.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
using testkit::BlockRig;

constexpr float kHostRate = 44100.0f;
constexpr uint32_t kHostBlock = 44;
// 44100 / 44 is 1002.27; the cast drops the fraction and the + 1 makes it 1003 blocks, or 44132
// host samples, so an iteration covers slightly more than a second.
constexpr int kBlocksPerSecond = static_cast<int>(kHostRate / kHostBlock) + 1;

void FillSaw(BlockRig& rig, uint32_t input, uint32_t period)
{
    // The position outlives the call, so the ramp runs on across block borders instead of
    // restarting. A period of 1600 at 176400 Hz is a saw of about 110 Hz, one cycle in roughly
    // nine blocks of 176 samples; n = 0 gives -1 and n = 800 gives 0.
    static uint32_t n = 0;
    for (uint32_t i = 0; i < rig.BlockSize(); ++i, ++n)
        rig.In(input)[i] = 2.0f * static_cast<float>(n % period) / static_cast<float>(period) - 1.0f;
}

void BM_Filter303(benchmark::State& state)
{
    Processor::Filter303 filter;
    filter.SetParameter(Processor::Filter303::kResonance, 0.8f);
    filter.Init(4.0f * kHostRate, 4 * kHostBlock);
    BlockRig rig(3, 1, 4 * kHostBlock);
    rig.SetActive(Processor::Filter303::kInResonance, false);
    float control = 0.0f;
    for (auto _ : state)
    {
        for (int b = 0; b < kBlocksPerSecond; ++b)
        {
            FillSaw(rig, 0, 1600);
            // Climbs by 0.002 a block and drops to 0.05 once it has passed 0.5, so a full sweep
            // takes about 225 blocks and no two neighbouring blocks get the same control value.
            control = control > 0.5f ? 0.05f : control + 0.002f; // a moving cutoff
            rig.In(1)[0] = control;
            rig.Run(filter);
        }
        benchmark::DoNotOptimize(rig.Out(0)[0]);
    }
    state.SetLabel("one second of audio per iteration");
}
BENCHMARK(BM_Filter303)->Unit(benchmark::kMillisecond);

void BM_Filter303ResonanceSweep(benchmark::State& state)
{
    // The resonance smoother never rests: the resonance set is rebuilt every block.
    Processor::Filter303 filter;
    filter.Init(4.0f * kHostRate, 4 * kHostBlock);
    BlockRig rig(3, 1, 4 * kHostBlock);
    rig.SetActive(Processor::Filter303::kInResonance, false);
    int step = 0;
    for (auto _ : state)
    {
        for (int b = 0; b < kBlocksPerSecond; ++b, ++step)
        {
            FillSaw(rig, 0, 1600);
            // Steps from 0.00 to 0.99 and jumps back to 0, one cycle per 100 blocks or about a
            // tenth of a second. The cutoff control below stays at 0.2, so the resonance is the
            // only setting that moves.
            filter.SetParameter(Processor::Filter303::kResonance, static_cast<float>(step % 100) / 100.0f);
            rig.In(1)[0] = 0.2f;
            rig.Run(filter);
        }
        benchmark::DoNotOptimize(rig.Out(0)[0]);
    }
    state.SetLabel("one second of audio per iteration");
}
BENCHMARK(BM_Filter303ResonanceSweep)->Unit(benchmark::kMillisecond);

void BM_FilterEnv303(benchmark::State& state)
{
    using Env = Processor::FilterEnv303;
    Env env;
    env.SetParameter(Env::kCutoff, 0.4f);
    env.SetParameter(Env::kEnvMod, 0.7f);
    env.SetParameter(Env::kAccentFilterGain, 0.5f);
    env.Init(kHostRate, kHostBlock);
    BlockRig rig(5, 2, kHostBlock);
    rig.SetAllInactive();
    // Counts on across iterations. 1003 blocks are eight notes of 125 blocks plus three, so each
    // iteration starts three blocks later in the pattern.
    int step = 0;
    for (auto _ : state)
    {
        for (int b = 0; b < kBlocksPerSecond; ++b, ++step)
        {
            // A sixteenth-note pattern at 120 BPM with every other note accented.
            env.SetParameter(Env::kTrigIn, step % 125 == 0 ? 1.0f : 0.0f);
            // The integer division numbers the notes: blocks 0 to 124 are accented, 125 to 249 are
            // not. A note lasts 125 * 44 = 5500 samples, close to the 5512.5 of an exact
            // sixteenth.
            env.SetParameter(Env::kAccentOn, (step / 125) % 2 == 0 ? 1.0f : 0.0f);
            rig.Run(env);
        }
        benchmark::DoNotOptimize(rig.Out(0)[0]);
    }
    state.SetLabel("one second of audio per iteration");
}
BENCHMARK(BM_FilterEnv303)->Unit(benchmark::kMicrosecond);

void BM_VCAEnv303(benchmark::State& state)
{
    using Env = Processor::VCAEnv303;
    Env env;
    env.SetParameter(Env::kAccentAmt, 0.6f);
    env.Init(2.0f * kHostRate, 2 * kHostBlock);
    BlockRig rig(2, 1, 2 * kHostBlock);
    rig.SetActive(Env::kInAccentAmt, false);
    rig.Fill(Env::kInAccentLevel, 0.5f);
    int step = 0;
    for (auto _ : state)
    {
        for (int b = 0; b < kBlocksPerSecond; ++b, ++step)
        {
            // The gate is up for 100 of a note's 125 blocks, about 100 ms, then down for 25, so
            // the time includes the part after the gate closes. The trigger is up in the first
            // block only.
            env.SetParameter(Env::kGate, step % 125 < 100 ? 1.0f : 0.0f);
            env.SetParameter(Env::kTrigIn, step % 125 == 0 ? 1.0f : 0.0f);
            env.SetParameter(Env::kAccent, (step / 125) % 2 == 0 ? 1.0f : 0.0f);
            rig.Run(env);
        }
        benchmark::DoNotOptimize(rig.Out(0)[0]);
    }
    state.SetLabel("one second of audio per iteration");
}
BENCHMARK(BM_VCAEnv303)->Unit(benchmark::kMicrosecond);
} // namespace
