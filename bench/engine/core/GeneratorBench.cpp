// Cost of the control generators per second of audio: each iteration renders one second at 48 kHz in
// 44-sample blocks. The "realtime" counter is how many seconds of audio one second of CPU renders.
#include "engine/core/ChannelBuffers.h"
#include "engine/core/FunctionGenerator.h"
#include "engine/core/LFO.h"
#include "engine/core/MultiPointEnvelope.h"
#include "engine/core/NoteValueTables.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 44;
// Integer division drops the partial block: 48000 / 44 gives 1090 blocks, or 47960 samples, so an
// iteration renders slightly less than a full second.
constexpr uint32_t kBlocksPerSecond = static_cast<uint32_t>(kRate) / kBlock;

// Owns the output memory and the context that refers to it. The context keeps the address of this
// object's own outputs array, so an instance must stay where it was built: a copy's context would
// still point into the original.
struct Buffers
{
    Buffers()
    {
        float* pointers[2] = {};
        // The channel pointers refer into storage, which therefore has to live as long as the
        // context is in use and must not be resized afterwards.
        dsp::AllocateChannelBuffers(kBlock, storage, pointers);
        outputs[0] = pointers[0];
        outputs[1] = pointers[1];
        context.mOutputs = outputs;
        context.mOutputCount = 2;
        context.mBlockSize = kBlock;
        context.mTempo = 120.0f;
    }
    dsp::AlignedFloatVector storage;
    float* outputs[2] = {};
    dsp::ProcessContext context;
};

// Shared timing loop. The caller sets the parameters, calls Init and chooses the output count
// first. The module is not reset between iterations, so its phase and envelope state run on from
// one rendered second to the next.
void RenderSeconds(benchmark::State& state, dsp::Module& module, Buffers& buffers)
{
    for (auto _ : state)
    {
        for (uint32_t b = 0; b < kBlocksPerSecond; ++b)
            dsp::RunModule(module, buffers.context);
        benchmark::DoNotOptimize(buffers.outputs[0][0]);
    }
    // Items are sample frames, 1090 * 44 = 47960 per iteration, whatever the number of output
    // channels.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlocksPerSecond * kBlock);
    // kIsRate divides the iteration count by the elapsed time. With about one second of audio per
    // iteration, 500 iterations in one second read as roughly 500 times real time.
    state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

// Argument: waveform (0 sine ... 5 sample and hold); second argument: stereo.
void BM_LFO(benchmark::State& state)
{
    dsp::LFO lfo("LFO", 1234u);
    lfo.SetParameterPlain(dsp::LFO::kWaveform, static_cast<float>(state.range(0)));
    lfo.SetParameterPlain(dsp::LFO::kStereo, static_cast<float>(state.range(1)));
    lfo.SetParameterPlain(dsp::LFO::kStereoSpread, 90.0f);
    lfo.SetParameterPlain(dsp::LFO::kRateUnSynced, 5.0f);
    lfo.SetParameterPlain(dsp::LFO::kFade, 0.5f);
    lfo.Init(kRate, static_cast<int32_t>(kBlock));
    Buffers buffers;
    // The context offers the second output just when the stereo argument is set, so the mono runs
    // expose one channel to the module even though Buffers allocates two.
    buffers.context.mOutputCount = state.range(1) != 0 ? 2 : 1;
    RenderSeconds(state, lfo, buffers);
}
BENCHMARK(BM_LFO)->Args({0, 0})->Args({0, 1})->Args({1, 0})->Args({4, 0})->Args({5, 1});

void BM_LFOSmoothedSynced(benchmark::State& state)
{
    dsp::LFO lfo("LFO", 1234u);
    lfo.SetParameter(dsp::LFO::kMidiSync, 1.0f);
    lfo.SetParameterPlain(dsp::LFO::kRateSynced, 5.0f);
    lfo.SetParameterPlain(dsp::LFO::kWaveform, 4.0f);
    lfo.SetParameterPlain(dsp::LFO::kSmooth, 0.002f);
    lfo.Init(kRate, static_cast<int32_t>(kBlock));
    Buffers buffers;
    // The synced LFO runs with the transport marked as playing, at the 120 tempo that Buffers puts
    // in the context.
    buffers.context.mPlaying = true;
    RenderSeconds(state, lfo, buffers);
}
BENCHMARK(BM_LFOSmoothedSynced);

// Writes a zigzag shape into a generator whose X, Y and tension parameters are numbered
// consecutively from kPointX, kPointY and kTension. With two segments the points are (0, 0.1),
// (0.5, 0.9) and (1, 0.1). The segment count must not be zero, since it divides the X positions.
template <typename Generator>
void SetUpPoints(Generator& gen, uint32_t segments, float tensionMode)
{
    gen.SetParameterPlain(Generator::kLastActivePointIndex, static_cast<float>(segments));
    // The bound is inclusive because n segments need n + 1 points; the last one lands on X = 1.
    for (uint32_t k = 0; k <= segments; ++k)
    {
        gen.SetParameterPlain(Generator::kPointX + k, static_cast<float>(k) / static_cast<float>(segments));
        gen.SetParameterPlain(Generator::kPointY + k, (k % 2 == 0) ? 0.1f : 0.9f);
        // Tension belongs to a segment, so the final point has none. Segments 0, 3, 6 and so on
        // get 0, and the others vary: 150 for k = 1, 50 for k = 2, -150 for k = 4. The product is
        // computed in float, so going below zero does not wrap although k is unsigned.
        if (k < segments)
            gen.SetParameterPlain(Generator::kTension + k, (k % 3 == 0) ? 0.0f : 250.0f - 100.0f * k);
    }
    gen.SetParameterPlain(Generator::kTensionMode, tensionMode);
}

// Arguments: number of segments, tension mode.
void BM_FunctionGenerator(benchmark::State& state)
{
    dsp::FunctionGenerator gen("Function1", dsp::FunctionSyncRateNoteValues);
    SetUpPoints(gen, static_cast<uint32_t>(state.range(0)), static_cast<float>(state.range(1)));
    gen.SetParameterPlain(dsp::FunctionGenerator::kMode, 1.0f);
    gen.SetParameterPlain(dsp::FunctionGenerator::kRateUnSynced, 2.0f);
    gen.Init(kRate, static_cast<int32_t>(kBlock));
    Buffers buffers;
    buffers.context.mOutputCount = 1;
    RenderSeconds(state, gen, buffers);
}
BENCHMARK(BM_FunctionGenerator)->Args({2, 0})->Args({8, 0})->Args({8, 1})->Args({63, 0});

void BM_FunctionGeneratorControlRate(benchmark::State& state)
{
    dsp::FunctionGenerator gen("Function1", dsp::FunctionSyncRateNoteValues);
    SetUpPoints(gen, 8, 0.0f);
    gen.SetParameterPlain(dsp::FunctionGenerator::kMode, 1.0f);
    gen.SetParameterPlain(dsp::FunctionGenerator::kRateUnSynced, 2.0f);
    // The rest of the setup equals the {8, 0} case of BM_FunctionGenerator, so the difference
    // between the two results is the effect of this switch.
    gen.SetParameter(dsp::FunctionGenerator::kControlRate, 1.0f);
    gen.Init(kRate, static_cast<int32_t>(kBlock));
    Buffers buffers;
    buffers.context.mOutputCount = 1;
    RenderSeconds(state, gen, buffers);
}
BENCHMARK(BM_FunctionGeneratorControlRate);

void BM_MultiPointEnvelopeLooping(benchmark::State& state)
{
    dsp::MultiPointEnvelope env("Function1", dsp::FunctionSyncRateNoteValues);
    SetUpPoints(env, 8, 0.0f);
    // The shape has points 0 to 8, so loop start 2 and sustain point 6 both lie inside it, at X =
    // 0.25 and X = 0.75.
    env.SetParameterPlain(dsp::MultiPointEnvelope::kSustainPoint, 6.0f);
    env.SetParameterPlain(dsp::MultiPointEnvelope::kLoopStartPoint, 2.0f);
    env.SetParameter(dsp::MultiPointEnvelope::kLoopOn, 1.0f);
    env.SetParameterPlain(dsp::MultiPointEnvelope::kRateUnSynced, 4.0f);
    // The gate is raised before Init and is not lowered while rendering, so the timed part
    // contains no release.
    env.SetParameter(dsp::MultiPointEnvelope::kGateIn, 1.0f);
    env.Init(kRate, static_cast<int32_t>(kBlock));
    Buffers buffers;
    buffers.context.mOutputCount = 1;
    RenderSeconds(state, env, buffers);
}
BENCHMARK(BM_MultiPointEnvelopeLooping);
} // namespace
