// Cost of each drive model per second of audio at 44.1 kHz (one channel unless stated, 64-sample blocks).

#include "engine/core/Module.h"
#include "engine/distortion/BitCrusher.h"
#include "engine/distortion/GermaniumOutputStage.h"
#include "engine/distortion/MultiDist.h"
#include "engine/distortion/RampartAsMultiDist.h"
#include "engine/distortion/TubeScreamer808.h"
#include "engine/distortion/Wavefolder.h"
#include "engine/distortion/Waveshaper.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

namespace
{
constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 64;
// Rounds up by adding one block: 44100 / 64 is 689, so 690 blocks or 44160 samples are rendered,
// slightly more than a second.
constexpr uint32_t kBlocksPerSecond = 44100 / kBlock + 1;

// Buffers for one model: inputs and outputs of one block, modulation inputs inactive.
struct Buffers
{
    Buffers(uint32_t inputs, uint32_t outputs)
    {
        // Storage gets its final size before any pointer is taken, as a later resize could move
        // the samples. Each pointer starts four floats into its vector, which leaves valid memory
        // in front of sample 0, including index -1.
        storage.resize(inputs + outputs, std::vector<float>(kBlock + 4, 0.0f));
        for (uint32_t i = 0; i < inputs; ++i)
            in.push_back(storage[i].data() + 4);
        for (uint32_t o = 0; o < outputs; ++o)
            out.push_back(storage[inputs + o].data() + 4);
        // The context takes the address of the pointer arrays, so this must follow the push_back
        // loops, which may reallocate them. For the same reason neither vector may grow later, and
        // the object must not be copied while its context is in use.
        context.mInputs = in.data();
        context.mInputCount = inputs;
        context.mOutputs = out.data();
        context.mOutputCount = outputs;
        context.mBlockSize = kBlock;
    }
    std::vector<std::vector<float>> storage;
    std::vector<float*> in;
    std::vector<float*> out;
    dsp::ProcessContext context;
};

// One second of a 0.7 sine, made once.
const std::vector<float>& TestSecond()
{
    // The static is built on the first call and then shared by reference, so the sine is computed
    // once for all benchmarks. Callers fetch it ahead of their timed loop. The step of 0.0391
    // radians per sample is about 274 Hz at 44.1 kHz.
    static const std::vector<float> second = [] {
        std::vector<float> x(kBlocksPerSecond * kBlock);
        for (size_t i = 0; i < x.size(); ++i)
            x[i] = 0.7f * std::sin(0.0391f * static_cast<float>(i));
        return x;
    }();
    return second;
}

// Drives one model through the test signal, block by block. Callers set the parameters first,
// because Init runs here. At least two inputs are required: input 1 is either filled or replaced
// by null.
void RenderSecond(benchmark::State& state, dsp::Module& module, uint32_t inputs, uint32_t outputs, bool stereo)
{
    module.Init(kRate, kBlock);
    Buffers buffers(inputs, outputs);
    // Mono is expressed as a null second input. The context points at this same array, so the
    // module sees the change without further setup.
    if (!stereo)
        buffers.in[1] = nullptr;
    const std::vector<float>& signal = TestSecond();
    for (auto _ : state)
    {
        for (uint32_t b = 0; b < kBlocksPerSecond; ++b)
        {
            const float* block = signal.data() + static_cast<size_t>(b) * kBlock;
            // The copy into the input buffer is inside the timed loop and so is part of the
            // result, equally for each model.
            std::copy(block, block + kBlock, buffers.in[0]);
            if (stereo)
                std::copy(block, block + kBlock, buffers.in[1]);
            dsp::RunModule(module, buffers.context);
            benchmark::DoNotOptimize(buffers.out[0][kBlock - 1]);
        }
    }
}

void BM_MultiDist(benchmark::State& state)
{
    dsp::MultiDist m("MultiDist");
    // The list is a permutation of 0 to 15, so each curve number occurs once. It is installed
    // before kDistType is set from the position argument.
    m.SetCurveList(std::array<int, 16> {1, 2, 0, 3, 4, 5, 6, 8, 10, 11, 12, 15, 14, 13, 7, 9});
    m.SetParameter(dsp::MultiDist::kStereo, 0.0f);
    m.SetParameterPlain(dsp::MultiDist::kDistType, static_cast<float>(state.range(0)));
    m.SetParameterPlain(dsp::MultiDist::kDrive, 24.0f);
    m.SetParameter(dsp::MultiDist::kConfAntiAl, state.range(1) != 0 ? 1.0f : 0.0f);
    m.SetParameter(dsp::MultiDist::kConfUpsamp, state.range(2) != 0 ? 1.0f : 0.0f);
    RenderSecond(state, m, 5, 4, false);
}
// The first three cases keep position 1 and add anti-aliasing, then upsampling, so their
// differences show the price of each option. The remaining cases change the position with
// anti-aliasing alone.
BENCHMARK(BM_MultiDist)
    ->ArgNames({"position", "antiAl", "upsamp"})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({6, 1, 0})
    ->Args({13, 1, 0})
    ->Args({15, 1, 0});

void BM_Wavefolder(benchmark::State& state)
{
    dsp::Wavefolder m;
    // The range is set before the plain value, which is meant in these units: with a linear 0 to
    // 36 mapping, 18 is the middle of the knob. Reversing the two calls would interpret 18 with
    // the previous mapping.
    m.Parameter(dsp::Wavefolder::kDrive).SetMapping(MappingTools::kMappingLinear, 0.0f, 36.0f, 1.0f, 0.5f, false);
    m.SetParameterPlain(dsp::Wavefolder::kDrive, 18.0f);
    m.SetParameter(dsp::Wavefolder::kType, static_cast<float>(state.range(0)));
    m.SetParameter(dsp::Wavefolder::kWet, 1.0f);
    m.SetParameter(dsp::Wavefolder::kUpsmp, static_cast<float>(state.range(1)));
    m.SetParameter(dsp::Wavefolder::kAntiAl, 1.0f);
    m.SetParameter(dsp::Wavefolder::kAutoComp, 1.0f);
    RenderSecond(state, m, 6, 4, false);
}
BENCHMARK(BM_Wavefolder)->ArgNames({"triangle", "upsmp"})->Args({0, 0})->Args({1, 0})->Args({1, 1});

void BM_Waveshaper(benchmark::State& state)
{
    dsp::Waveshaper m;
    // As in the wavefolder, the mapping comes first; a drive of 24 is then half of the 0 to 48
    // range.
    m.Parameter(dsp::Waveshaper::kDrive).SetMapping(MappingTools::kMappingLinear, 0.0f, 48.0f, 1.0f, 0.5f, false);
    m.SetParameterPlain(dsp::Waveshaper::kDrive, 24.0f);
    m.SetParameter(dsp::Waveshaper::kWet, 1.0f);
    m.SetParameter(dsp::Waveshaper::kAutoComp, 1.0f);
    RenderSecond(state, m, 4, 2, false);
}
BENCHMARK(BM_Waveshaper);

void BM_TubeScreamer808(benchmark::State& state)
{
    dsp::TubeScreamer808 m;
    m.SetParameter(dsp::TubeScreamer808::kStereo, 0.0f);
    m.SetParameter(dsp::TubeScreamer808::kDryWet, 1.0f);
    m.SetParameter(dsp::TubeScreamer808::kDrive, 0.7f);
    m.SetParameter(dsp::TubeScreamer808::kTone, 0.5f);
    m.SetParameter(dsp::TubeScreamer808::kLevel, 0.8f);
    m.SetParameterPlain(dsp::TubeScreamer808::kInGainCompensated, -10.0f);
    RenderSecond(state, m, 6, 2, false);
}
BENCHMARK(BM_TubeScreamer808);

void BM_BitCrusher(benchmark::State& state)
{
    dsp::BitCrusher m("BitCrusher", 12345u);
    m.SetParameterPlain(dsp::BitCrusher::kStereoBC, 0.0f);
    m.SetParameter(dsp::BitCrusher::kWet, 1.0f);
    m.SetParameterPlain(dsp::BitCrusher::kBitdepth, 6.0f);
    m.SetParameterPlain(dsp::BitCrusher::kDownsample, 4.0f);
    m.SetParameterPlain(dsp::BitCrusher::kJitter, 30.0f);
    m.SetParameter(dsp::BitCrusher::kConfAliasing, 1.0f);
    // The argument switches this one setting; kScale below is written in both cases, so the two
    // runs differ in nothing else.
    m.SetParameter(dsp::BitCrusher::kConfScale, state.range(0) != 0 ? 1.0f : 0.0f);
    m.SetParameterPlain(dsp::BitCrusher::kScale, 100.0f);
    RenderSecond(state, m, 10, 4, false);
}
BENCHMARK(BM_BitCrusher)->ArgName("companding")->Arg(0)->Arg(1);

void BM_RampartAsMultiDist(benchmark::State& state)
{
    dsp::RampartAsMultiDist m;
    // The feedback switch belongs to the inner drive object and is reached through Drive(), while
    // type and drive amount go to the wrapper.
    m.Drive().SetParameterPlain(dsp::RampartDisto::kConfFeedbackOn, 0.0f);
    m.SetParameterPlain(dsp::RampartAsMultiDist::kType, static_cast<float>(state.range(0)));
    m.SetParameter(dsp::RampartAsMultiDist::kDrive, 0.6f);
    RenderSecond(state, m, 5, 4, false);
}
BENCHMARK(BM_RampartAsMultiDist)->ArgName("type")->Arg(0)->Arg(2)->Arg(3);

// The stage is driven directly and not through RenderSecond, as it takes raw buffers instead of a
// context. Process receives no length, so the buffers must match the block size given to
// SampleRateSetup.
void BM_GermaniumOutputStage(benchmark::State& state)
{
    Processor::GermaniumOutputStage stage;
    stage.SetControlTarget(0.99f);
    stage.SampleRateSetup(kRate, kBlock);
    stage.Reset();
    // z is a second input that stays silent; y receives the output.
    std::vector<float> z(kBlock, 0.0f), y(kBlock);
    const std::vector<float>& signal = TestSecond();
    for (auto _ : state)
    {
        for (uint32_t b = 0; b < kBlocksPerSecond; ++b)
        {
            stage.Process(signal.data() + static_cast<size_t>(b) * kBlock, z.data(), y.data());
            benchmark::DoNotOptimize(y[kBlock - 1]);
        }
    }
}
BENCHMARK(BM_GermaniumOutputStage);
} // namespace

BENCHMARK_MAIN();
