// Cost of each filter and analysis effect for one second of stereo audio at 44.1 kHz, run the way the
// engine runs it: blocks of 44 samples, UpdateParameters then Process.

#include "engine/core/ChannelBuffers.h"
#include "engine/fx/AllpassDelay.h"
#include "engine/fx/EnvFollower.h"
#include "engine/fx/MultiModeFilter.h"
#include "engine/fx/MultiModeFilterPresetOchreFX.h"
#include "engine/fx/MultibandSplitter.h"
#include "engine/fx/ParamEq.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace
{
constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 44;
constexpr uint32_t kBlocksPerSecond = 1002; // 44 088 samples

// Input buffers with the active flag before their first sample; inputs 0 and 1 carry a test signal,
// the others are unconnected.
struct Buffers
{
    Buffers(uint32_t inputs, uint32_t outputs)
        : storage((inputs + outputs) * (kBlock + 4)), inputPointers(inputs, nullptr)
    {
        // For BM_EnvFollower, with 3 inputs and 1 output, slots 0 and 1 are signal inputs, slot 2
        // gets no pointer and slot 3 is the output. The slot of an unconnected input is still
        // allocated, which keeps the offset arithmetic the same for every i.
        for (uint32_t i = 0; i < inputs + outputs; ++i)
        {
            float* buffer = storage.data() + i * (kBlock + 4) + 4;
            buffer[-1] = 1.0f;
            if (i < inputs && i < 2)
            {
                // 0.05 radians per sample is about 351 Hz at 44.1 kHz. The second channel runs 7
                // samples ahead, so left and right differ. The block does not hold a whole period:
                // played over and over, the first channel jumps from about 0.42 back to 0 at each
                // block boundary.
                for (uint32_t j = 0; j < kBlock; ++j)
                    buffer[j] = 0.5f * std::sin(0.05f * static_cast<float>(j + 7 * i));
                inputPointers[i] = buffer;
            }
            else if (i >= inputs)
                outputPointers.push_back(buffer);
        }
        context.mInputs = inputPointers.data();
        context.mInputCount = inputs;
        context.mOutputs = outputPointers.data();
        context.mOutputCount = outputs;
        context.mBlockSize = kBlock;
    }

    dsp::AlignedFloatVector storage;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
    dsp::ProcessContext context;
};

// Nothing here rewrites the inputs between blocks, so the timed loop holds the module's work and
// almost nothing else. Init comes after the caller's parameter settings and outside the timing.
void RunSeconds(benchmark::State& state, dsp::Module& module, Buffers& buffers)
{
    module.Init(kRate, kBlock);
    for (auto _ : state)
    {
        for (uint32_t b = 0; b < kBlocksPerSecond; ++b)
            dsp::RunModule(module, buffers.context);
        benchmark::DoNotOptimize(buffers.outputPointers[0][0]);
    }
    state.SetItemsProcessed(state.iterations() * kBlocksPerSecond * kBlock);
}

template <uint32_t Bands>
void BM_ParamEq(benchmark::State& state)
{
    dsp::ParamEq<Bands> eq;
    for (uint32_t band = 0; band < Bands; ++band)
    {
        eq.SetParameter(dsp::ParamEq<Bands>::OnIndex(band), 1.0f);
        // Cycles through three modes by band: 3, 4, 5, then 3 again.
        eq.SetParameterPlain(dsp::ParamEq<Bands>::ModeIndex(band), static_cast<float>(3 + band % 3));
        // Spaces the bands by a factor of four: the shift gives 1, 4 and 16 for the first three,
        // hence 100, 400 and 1600.
        eq.SetParameterPlain(dsp::ParamEq<Bands>::CutoffIndex(band), 100.0f * static_cast<float>(1 << (2 * band)));
        eq.SetParameterPlain(dsp::ParamEq<Bands>::GainIndex(band), 6.0f);
        eq.SetParameterPlain(dsp::ParamEq<Bands>::QIndex(band), 1.0f);
    }
    eq.SetParameterPlain(dsp::ParamEq<Bands>::kScale, 1.0f);
    eq.SetParameter(dsp::ParamEq<Bands>::kSmoothOn, state.range(0) != 0 ? 1.0f : 0.0f);
    Buffers buffers(dsp::ParamEq<Bands>::kInputCount, 2);
    RunSeconds(state, eq, buffers);
}
// Bands is a compile-time size, so each band count is its own instantiation; the smoothing switch
// is a run-time argument, compared on five bands.
BENCHMARK_TEMPLATE(BM_ParamEq, 3)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_ParamEq, 5)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_EnvFollower(benchmark::State& state)
{
    dsp::EnvFollower follower;
    follower.SetParameter(dsp::EnvFollower::kStereoInput, 1.0f);
    follower.SetParameterPlain(dsp::EnvFollower::kRmsWindowDurationMs, static_cast<float>(state.range(0)));
    Buffers buffers(3, 1);
    RunSeconds(state, follower, buffers);
}
BENCHMARK(BM_EnvFollower)->Arg(0)->Arg(10)->Unit(benchmark::kMicrosecond);

// Filter modes: 2 low-pass 24 dB, 7 high-pass 36 dB, 11 band-pass 3 sections, 19 feedback comb, 18 bell.
void BM_MultiModeFilter(benchmark::State& state)
{
    dsp::MultiModeFilter filter;
    // kMode is set through GetModeIndex, not with the mode number itself, so the list has to be in
    // place first. A mode added to the Args below belongs in this list as well.
    filter.SetModeList({1, 2, 3, 5, 6, 7, 9, 10, 11, 18, 19, 20});
    filter.SetParameterPlain(dsp::MultiModeFilter::kMode, filter.GetModeIndex(static_cast<int32_t>(state.range(0))));
    filter.SetParameter(dsp::MultiModeFilter::kStereo, 1.0f);
    filter.SetParameterPlain(dsp::MultiModeFilter::kFreq, 1200.0f);
    filter.SetParameterPlain(dsp::MultiModeFilter::kQ, 3.0f);
    filter.SetParameter(dsp::MultiModeFilter::kBassComp, state.range(1) != 0 ? 1.0f : 0.0f);
    Buffers buffers(7, 2);
    RunSeconds(state, filter, buffers);
}
BENCHMARK(BM_MultiModeFilter)
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({7, 0})
    ->Args({11, 0})
    ->Args({18, 0})
    ->Args({19, 0})
    ->Unit(benchmark::kMicrosecond);

// Per-sample coefficient updates with audio-rate frequency modulation.
void BM_MultiModeFilterAudioRateFM(benchmark::State& state)
{
    dsp::MultiModeFilter filter;
    filter.SetModeList({2});
    filter.SetParameter(dsp::MultiModeFilter::kStereo, 1.0f);
    filter.SetParameterPlain(dsp::MultiModeFilter::kFreq, 1200.0f);
    filter.SetParameterPlain(dsp::MultiModeFilter::kFMAmount, 0.2f);
    filter.SetParameterPlain(dsp::MultiModeFilter::kConfFMAudioRate, 1.0f);
    Buffers buffers(7, 2);
    // The left input doubles as the modulation source, so the filter is modulated by its own
    // signal. The context points at the array inside inputPointers, so changing an entry reaches
    // it without another assignment; resizing the vector would not be covered.
    buffers.inputPointers[dsp::MultiModeFilter::kInputFMSource] = buffers.inputPointers[0];
    RunSeconds(state, filter, buffers);
}
BENCHMARK(BM_MultiModeFilterAudioRateFM)->Unit(benchmark::kMicrosecond);

void BM_EffectFilter(benchmark::State& state)
{
    dsp::MultiModeFilterPresetOchreFX effect;
    effect.SetParameterPlain(dsp::MultiModeFilterPresetOchreFX::kMode, static_cast<float>(state.range(0)));
    effect.SetParameterPlain(dsp::MultiModeFilterPresetOchreFX::kSlope, 24.0f);
    effect.SetParameterPlain(dsp::MultiModeFilterPresetOchreFX::kFreq, 800.0f);
    effect.SetParameter(dsp::MultiModeFilterPresetOchreFX::kWet, 0.8f);
    Buffers buffers(5, 2);
    RunSeconds(state, effect, buffers);
}
BENCHMARK(BM_EffectFilter)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_MultibandSplitter(benchmark::State& state)
{
    dsp::MultibandSplitter splitter;
    splitter.SetParameterPlain(dsp::MultibandSplitter::kLowOnOff, 1.0f);
    splitter.SetParameterPlain(dsp::MultibandSplitter::kHighOnOff, 1.0f);
    splitter.SetParameterPlain(dsp::MultibandSplitter::kLowMidCrossover, 200.0f);
    splitter.SetParameterPlain(dsp::MultibandSplitter::kMidHighCrossover, 3000.0f);
    // Both inputs carry signal, and the six outputs take slots 2 to 7.
    Buffers buffers(2, 6);
    RunSeconds(state, splitter, buffers);
}
BENCHMARK(BM_MultibandSplitter)->Unit(benchmark::kMicrosecond);

// Eight modulated all-pass steps per sample (two channels of a four-element diffuser).
void BM_AllpassDelayModulated(benchmark::State& state)
{
    std::vector<dsp::AllpassDelay> elements(8);
    for (size_t e = 0; e < elements.size(); ++e)
    {
        // The length must cover the longest delay: the last element has 140 + 97 * 7 = 819
        // samples, and modulation adds up to 3, giving 822.
        elements[e].Resize(1200);
        elements[e].mCoefficient = 0.6f;
        elements[e].mBaseDelay = 140.0f + 97.0f * static_cast<float>(e);
    }
    // x passes through the eight elements in series and returns as the next sample's input, also
    // across iterations. Each step therefore waits for the one before it, and the timing shows
    // that dependent chain. The start value is nonzero so that there is a signal to circulate.
    float x = 0.1f;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kBlocksPerSecond * kBlock; ++i)
        {
            // The modulation stays within 3 samples either way and depends on i alone, so it
            // starts from 0 again in every iteration. This one sine per sample is timed along with
            // the eight all-pass steps.
            const float m = 3.0f * std::sin(0.0001f * static_cast<float>(i));
            for (dsp::AllpassDelay& element : elements)
                x = element.ProcessModulated(x, m);
        }
        benchmark::DoNotOptimize(x);
    }
    // One item is one pass through the eight elements, so the time per all-pass step is an eighth
    // of the time per item.
    state.SetItemsProcessed(state.iterations() * kBlocksPerSecond * kBlock);
}
BENCHMARK(BM_AllpassDelayModulated)->Unit(benchmark::kMicrosecond);
} // namespace

// Defines main, so another file linked into the same program must not do so too; its BENCHMARK
// lines register themselves before main starts and run from here.
BENCHMARK_MAIN();
