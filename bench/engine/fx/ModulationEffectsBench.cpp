// Cost of the modulation effects per second of stereo audio at 44.1 kHz in 44-sample blocks (the
// engine's block at that rate). The "realtime" counter is how many seconds of audio one second of CPU
// renders. The entry point of engine_fx_bench lives in another file of this folder.
#include "engine/core/ChannelBuffers.h"
#include "engine/core/LFO.h"
#include "engine/fx/Chorus.h"
#include "engine/fx/Flanger.h"
#include "engine/fx/FlangerBelLite.h"
#include "engine/fx/Juno6Chorus.h"
#include "engine/fx/Phaser.h"
#include "engine/fx/StereoPan.h"
#include "engine/fx/SuperUnison.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

namespace
{
constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 44;
// Integer division drops the remainder: 44 100 / 44 gives 1002 blocks, or 44 088 samples.
constexpr uint32_t kBlocksPerSecond = static_cast<uint32_t>(kRate) / kBlock;
constexpr uint32_t kMaxInputs = 8;

// Stereo input (a slow sine per channel), silent inactive modulation slots and two outputs.
struct Buffers
{
    // inputCount must lie between 2 and kMaxInputs: inputs 0 and 1 are written below without a
    // check, and the array has no entry past the eighth. Entries from inputCount on stay null,
    // while the modulation slots below it point at real buffers.
    explicit Buffers(uint32_t inputCount)
    {
        float* pointers[kMaxInputs + 2] = {};
        dsp::AllocateChannelBuffers(kBlock + 4, storage, pointers);
        for (uint32_t i = 0; i < inputCount && i < kMaxInputs; ++i)
            inputs[i] = pointers[i] + 4; // the float before the first sample is the active flag
        // The steps are about 500 Hz on the left and 374 Hz on the right, but just these 44
        // samples are played over and over. The left block spans nearly half a period and ends
        // near 0.04; the right one ends near 0.38 and jumps back to 0.
        for (uint32_t n = 0; n < kBlock; ++n)
        {
            inputs[0][n] = 0.5f * std::sin(0.0712f * static_cast<float>(n));
            inputs[1][n] = 0.5f * std::sin(0.0533f * static_cast<float>(n));
        }
        inputs[0][-1] = 1.0f;
        inputs[1][-1] = 1.0f;
        // Unlike the inputs, the outputs start at the very beginning of their buffers.
        outputs[0] = pointers[kMaxInputs];
        outputs[1] = pointers[kMaxInputs + 1];
        // inputs and outputs are arrays inside this object, so the context points into the object
        // itself. Copying or moving it would leave the new context aimed at the old arrays; build
        // it in place, as RenderSeconds does.
        context.mInputs = inputs;
        context.mInputCount = inputCount;
        context.mOutputs = outputs;
        context.mOutputCount = 2;
        context.mBlockSize = kBlock;
        context.mTempo = 120.0f;
    }
    dsp::AlignedFloatVector storage;
    float* inputs[kMaxInputs] = {};
    float* outputs[2] = {};
    dsp::ProcessContext context;
};

// Expects a module whose parameters are already set. One iteration renders 1002 blocks, and the
// module keeps its state, such as delay lines and modulation phase, between iterations.
void RenderSeconds(benchmark::State& state, dsp::Module& module, uint32_t inputCount)
{
    Buffers buffers(inputCount);
    module.Init(kRate, static_cast<int32_t>(kBlock));
    for (auto _ : state)
    {
        for (uint32_t b = 0; b < kBlocksPerSecond; ++b)
            dsp::RunModule(module, buffers.context);
        benchmark::DoNotOptimize(buffers.outputs[0][0]);
        benchmark::DoNotOptimize(buffers.outputs[1][0]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlocksPerSecond * kBlock);
    // An iteration is about one second of audio, so iterations per CPU second is the real-time
    // factor: 400 iterations in 2 s of CPU time show as 200.
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

// Argument: voice count.
void BM_SuperUnison(benchmark::State& state)
{
    dsp::SuperUnison unison("SuperUnison", 1u);
    unison.SetParameterPlain(dsp::SuperUnison::kVoices, static_cast<float>(state.range(0)));
    RenderSeconds(state, unison, 8);
}
BENCHMARK(BM_SuperUnison)->Arg(1)->Arg(5)->Arg(8);

// Argument: 1 for the low-mono mode.
void BM_StereoPan(benchmark::State& state)
{
    dsp::StereoPan pan;
    // The rate gets its range of 0.1 to 20 before its value; the 2.0 set next lies inside that
    // range.
    pan.SetParameterMapping(dsp::LFO::kRateUnSynced, MappingTools::kMappingExp, 0.1f, 20.0f, 6.0f, 0.5f, false);
    pan.SetParameterPlain(dsp::LFO::kRateUnSynced, 2.0f);
    pan.SetParameterPlain(dsp::StereoPan::kAmount, 1.0f);
    pan.SetParameterPlain(dsp::StereoPan::kPanMode, 1.0f);
    pan.SetParameterPlain(dsp::StereoPan::kLoMono, static_cast<float>(state.range(0)));
    RenderSeconds(state, pan, 5);
}
BENCHMARK(BM_StereoPan)->Arg(0)->Arg(1);

// Arguments: mode, cell count (the effect slot uses mode 3 and 512 cells); mode 3 at full depth.
void BM_Juno6Chorus(benchmark::State& state)
{
    // The cell count goes to the constructor, whereas the mode is an ordinary parameter.
    dsp::Juno6Chorus chorus(true, static_cast<uint32_t>(state.range(1)), 2u);
    chorus.SetParameterPlain(dsp::Juno6Chorus::kModeSelector, static_cast<float>(state.range(0)));
    chorus.SetParameter(dsp::Juno6Chorus::kWetMixKnobOn, 1.0f);
    chorus.SetParameterPlain(dsp::Juno6Chorus::kWetMix, 0.5f);
    chorus.SetParameterPlain(dsp::Juno6Chorus::kDepthMs, 10.0f);
    RenderSeconds(state, chorus, 4);
}
// The first two runs differ in mode alone, the last two in cell count alone.
BENCHMARK(BM_Juno6Chorus)->Args({0, 128})->Args({3, 128})->Args({3, 512});

// Argument: voice count, stereo.
void BM_Chorus(benchmark::State& state)
{
    dsp::Chorus chorus("Chorus", 3u);
    chorus.SetParameterPlain(dsp::Chorus::kVoices, static_cast<float>(state.range(0)));
    chorus.SetParameterPlain(dsp::Chorus::kStereoMode, 1.0f);
    chorus.SetParameterPlain(dsp::Chorus::kFeedback, 0.5f);
    chorus.SetParameter(dsp::Chorus::kLPFOn, 1.0f);
    chorus.SetParameterPlain(dsp::Chorus::kLPFfc, 10000.0f);
    RenderSeconds(state, chorus, 5);
}
// Half the difference between the two times estimates the cost of one more voice.
BENCHMARK(BM_Chorus)->Arg(1)->Arg(3);

void BM_Flanger(benchmark::State& state)
{
    dsp::Flanger flanger(4u);
    // The first five settings use the indices of Chorus and the last two those of Flanger: the
    // flanger answers to both sets, so a change in the numbering of Chorus affects this benchmark
    // too.
    flanger.SetParameterPlain(dsp::Chorus::kDryWet, 0.5f);
    flanger.SetParameterPlain(dsp::Chorus::kFeedback, 0.7f);
    flanger.SetParameterPlain(dsp::Chorus::kLPFfc, 15000.0f);
    flanger.SetParameterPlain(dsp::Chorus::kHPFfc, 50.0f);
    flanger.SetParameterPlain(dsp::Chorus::kStereoMode, 1.0f);
    flanger.SetParameterPlain(dsp::Flanger::kMinDelay, 0.5f);
    flanger.SetParameterPlain(dsp::Flanger::kDepthFlanger, 0.5f);
    RenderSeconds(state, flanger, 5);
}
BENCHMARK(BM_Flanger);

void BM_FlangerBelLite(benchmark::State& state)
{
    dsp::FlangerBelLite flanger("FlangerBelLite", 5u);
    flanger.SetParameterPlain(dsp::FlangerBelLite::kMixWet, 0.7f);
    flanger.SetParameterPlain(dsp::FlangerBelLite::kRegen, 0.5f);
    flanger.SetParameterPlain(dsp::FlangerBelLite::kAutoDepth, 5.45f);
    flanger.SetParameterPlain(dsp::FlangerBelLite::kAutoRateUnSync, 0.5f);
    RenderSeconds(state, flanger, 4);
}
BENCHMARK(BM_FlangerBelLite);

// Argument: stage count.
void BM_Phaser(benchmark::State& state)
{
    dsp::Phaser phaser(6u);
    phaser.SetParameterPlain(dsp::Phaser::kGain, 0.8f);
    phaser.SetParameterPlain(dsp::Phaser::kFreq, 800.0f);
    phaser.SetParameterPlain(dsp::Phaser::kFeedback, 0.6f);
    phaser.SetParameterPlain(dsp::Phaser::kLFOAmount, 0.5f);
    phaser.SetParameterPlain(dsp::Phaser::kStereo, 90.0f);
    phaser.SetParameterPlain(dsp::Phaser::kNPoles, static_cast<float>(state.range(0)));
    RenderSeconds(state, phaser, 6);
}
// With 2 and 12 stages, a tenth of the difference estimates the cost per stage, and what remains
// is the fixed cost of the effect.
BENCHMARK(BM_Phaser)->Arg(2)->Arg(12);
} // namespace
