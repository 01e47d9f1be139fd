// Cost of one second of audio at 44.1 kHz (engine blocks of 44 samples) through each preamp-family
// drive model, driven hard enough to exercise its nonlinear path.

#include "engine/core/Module.h"
#include "engine/core/ProcessContext.h"
#include "engine/fx/EnvFollower.h"
#include "engine/distortion/GrampianPreamp.h"
#include "engine/distortion/PlatePreamp.h"
#include "engine/distortion/Rectifier.h"
#include "engine/distortion/SEPreamp.h"
#include "engine/distortion/TapeDistortion.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <xmmintrin.h>

namespace
{
constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 44;
// Rounds up: (44100 + 43) / 44 gives 1003 blocks, or 44132 samples, so a full second is always
// covered.
constexpr uint32_t kBlocksPerSecond = (44100 + kBlock - 1) / kBlock;

// perSecond runs before every second of audio (parameter changes to keep a glide going).
void RunOneSecond(benchmark::State& state, dsp::Module& module, uint32_t inputs, uint32_t outputs,
                  const std::function<void(uint64_t)>& perSecond = {})
{
    _mm_setcsr(_mm_getcsr() | 0x8040u); // flush denormals, as on the audio thread
    module.Init(kRate, static_cast<int32_t>(kBlock));
    // Each vector has four floats ahead of the samples, so index -1 is valid memory. The vectors
    // are not resized afterwards, which keeps the pointers taken below valid.
    std::vector<std::vector<float>> in(inputs, std::vector<float>(kBlock + 4, 0.0f));
    std::vector<std::vector<float>> out(outputs, std::vector<float>(kBlock + 4, 0.0f));
    std::vector<float*> inPointers(inputs), outPointers(outputs);
    for (uint32_t i = 0; i < inputs; ++i)
        inPointers[i] = in[i].data() + 4;
    for (uint32_t i = 0; i < outputs; ++i)
        outPointers[i] = out[i].data() + 4;
    dsp::ProcessContext context;
    context.mInputs = inPointers.data();
    context.mInputCount = inputs;
    context.mOutputs = outPointers.data();
    context.mOutputCount = outputs;
    context.mBlockSize = kBlock;

    std::vector<float> signal(static_cast<std::size_t>(kBlocksPerSecond) * kBlock);
    // The signal is computed before timing starts. Each iteration replays it from sample 0 while
    // the module keeps its state; 44132 samples are about 110.08 cycles, so the sine makes a small
    // phase jump at each restart.
    for (std::size_t n = 0; n < signal.size(); ++n)
        signal[n] = 0.7f * std::sin(2.0f * 3.14159265f * 110.0f * static_cast<float>(n) / kRate);

    uint64_t second = 0;
    for (auto _ : state)
    {
        // The counter is passed before it is incremented, so the first iteration receives 0.
        if (perSecond)
            perSecond(second++);
        for (uint32_t b = 0; b < kBlocksPerSecond; ++b)
        {
            const float* source = signal.data() + static_cast<std::size_t>(b) * kBlock;
            std::copy(source, source + kBlock, inPointers[0]);
            // More than three inputs is taken to mean that input 1 is a second audio channel. The
            // models run with 5 or 8 inputs get the signal there too, while those with 3 have
            // input 1 left at zero.
            if (inputs > 3)
                std::copy(source, source + kBlock, inPointers[1]);
            dsp::RunModule(module, context);
        }
        benchmark::DoNotOptimize(outPointers[0][0]);
        benchmark::ClobberMemory();
    }
    // Counts 44132 sample frames per iteration, independent of the number of channels.
    state.SetItemsProcessed(state.iterations() * kBlocksPerSecond * kBlock);
}

void BM_PlatePreampBaseRate(benchmark::State& state)
{
    dsp::PlatePreamp plate;
    // Switched off before the runner calls Init. BM_PlatePreampOversampled omits this call and is
    // otherwise identical, so the two results show the cost of oversampling.
    plate.SetOversamplingEnabled(false);
    plate.SetParameterPlain(dsp::PlatePreamp::kGain, 30.0f);
    RunOneSecond(state, plate, 3, 2);
}
BENCHMARK(BM_PlatePreampBaseRate)->Unit(benchmark::kMicrosecond);

void BM_PlatePreampOversampled(benchmark::State& state)
{
    dsp::PlatePreamp plate;
    plate.SetParameterPlain(dsp::PlatePreamp::kGain, 30.0f);
    RunOneSecond(state, plate, 3, 2);
}
BENCHMARK(BM_PlatePreampOversampled)->Unit(benchmark::kMicrosecond);

void BM_PlatePreampAsymmetryGlide(benchmark::State& state)
{
    // The curve is re-derived per sample while the asymmetry glides: the worst case.
    dsp::PlatePreamp plate;
    plate.SetOversamplingEnabled(false);
    plate.SetParameterPlain(dsp::PlatePreamp::kGain, 30.0f);
    // The callback sets the asymmetry to 1 in even seconds and 0 in odd ones, so a new glide
    // starts with each iteration. Capturing plate by reference is sound because the runner returns
    // before plate goes out of scope.
    RunOneSecond(state, plate, 3, 2, [&plate](uint64_t second) {
        plate.SetParameterPlain(dsp::PlatePreamp::kAsymmetry, second % 2 == 0 ? 1.0f : 0.0f);
    });
}
BENCHMARK(BM_PlatePreampAsymmetryGlide)->Unit(benchmark::kMicrosecond);

void BM_SEPreamp(benchmark::State& state)
{
    dsp::SEPreamp preamp;
    preamp.SetParameterPlain(dsp::SEPreamp::kGain, 30.0f);
    RunOneSecond(state, preamp, 5, 4);
}
BENCHMARK(BM_SEPreamp)->Unit(benchmark::kMicrosecond);

void BM_GrampianPreamp(benchmark::State& state)
{
    dsp::GrampianPreamp preamp("GrampianPreamp");
    // Stereo is off here, yet the runner still copies the signal to input 1, because five inputs
    // are passed.
    preamp.SetParameter(dsp::GrampianPreamp::kStereo, 0.0f);
    preamp.SetParameterPlain(dsp::GrampianPreamp::kPreampType, static_cast<float>(state.range(0)));
    preamp.SetParameterPlain(dsp::GrampianPreamp::kGain, 30.0f);
    RunOneSecond(state, preamp, 5, 4);
}
BENCHMARK(BM_GrampianPreamp)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Rectifier(benchmark::State& state)
{
    dsp::Rectifier rectifier("Rectifier");
    rectifier.SetParameter(dsp::Rectifier::kStereo, 0.0f);
    rectifier.SetParameterPlain(dsp::Rectifier::kSlope, 0.8f);
    rectifier.SetParameterPlain(dsp::Rectifier::kKnee, 0.05f);
    RunOneSecond(state, rectifier, 8, 4);
}
BENCHMARK(BM_Rectifier)->Unit(benchmark::kMicrosecond);

void BM_TapeDistortion(benchmark::State& state)
{
    dsp::TapeDistortion tape("TapeDistortion");
    tape.SetParameter(dsp::TapeDistortion::kStereo, 0.0f);
    tape.SetParameterPlain(dsp::TapeDistortion::kDrive, 20.0f);
    RunOneSecond(state, tape, 5, 4);
}
BENCHMARK(BM_TapeDistortion)->Unit(benchmark::kMicrosecond);

void BM_EnvFollower(benchmark::State& state)
{
    // No parameter is set, so the follower is measured with its default settings, with three
    // inputs and a single output.
    dsp::EnvFollower follower;
    RunOneSecond(state, follower, 3, 1);
}
BENCHMARK(BM_EnvFollower)->Unit(benchmark::kMicrosecond);
} // namespace
