// Cost of each dynamics effect for one second of stereo audio at 44.1 kHz, run the way the engine
// runs it: blocks of 44 samples, UpdateParameters then Process. The signal alternates loud and quiet
// bursts every 50 ms so that attack, release and the look-ahead ramp all work.

#include "engine/core/ChannelBuffers.h"
#include "engine/fx/Compressor.h"
#include "engine/fx/CompressorUpDown.h"
#include "engine/fx/MultibandCompressor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 44;
constexpr uint32_t kBlocksPerSecond = 1002; // 44 088 samples

// Channel buffers with the active flag before the first sample; inputs up to `audioInputs` carry the
// test signal, the modulation inputs stay unconnected.
struct Buffers
{
    // Slots come in the order connected inputs, unconnected inputs, outputs. With (8, 2, 2), slots
    // 0 and 1 are audio inputs, 2 to 7 stay null in inputPointers, and 8 and 9 are outputs.
    // audioInputs must not exceed inputs, or the first branch would write past the end of
    // inputPointers.
    Buffers(uint32_t inputs, uint32_t outputs, uint32_t audioInputs)
        : storage((inputs + outputs) * (kBlock + 4), 0.0f), inputPointers(inputs, nullptr)
    {
        for (uint32_t i = 0; i < inputs + outputs; ++i)
        {
            // A slot is 48 floats (192 bytes) and its first sample sits 4 floats (16 bytes) in, so
            // the first samples keep whatever 16-byte alignment the storage start has.
            float* buffer = storage.data() + i * (kBlock + 4) + 4;
            buffer[-1] = 1.0f;
            if (i < audioInputs)
                inputPointers[i] = buffer;
            else if (i >= inputs)
                outputPointers.push_back(buffer);
        }
        context.mInputs = inputPointers.data();
        context.mInputCount = inputs;
        context.mOutputs = outputPointers.data();
        context.mOutputCount = outputs;
        context.mBlockSize = kBlock;

        const size_t length = static_cast<size_t>(kBlocksPerSecond) * kBlock;
        signal[0].resize(length);
        signal[1].resize(length);
        // The whole second is computed up front, which keeps the sines out of the timed loop;
        // there, Load just copies.
        for (size_t k = 0; k < length; ++k)
        {
            // 2205 samples are 50 ms: samples 0 to 2204 are loud, 2205 to 4409 quiet. The second
            // holds 20 bursts and ends on a quiet one, so the alternation carries on when the next
            // iteration starts again at block 0. The step from 0.9 to 0.02 is about 33 dB.
            const float level = (k / 2205) % 2 == 0 ? 0.9f : 0.02f;
            const auto t = static_cast<float>(k) / kRate;
            // The left peak stays below 0.99, inside full scale. In BM_MultibandCompressor, 110 Hz
            // lies below the lower crossover of 200 Hz and 3300 Hz above the upper one of 2500 Hz,
            // so both outer bands get signal.
            signal[0][k] = level * std::sin(6.2831855f * 110.0f * t) +
                           0.1f * level * std::sin(6.2831855f * 3300.0f * t);
            signal[1][k] = level * std::sin(6.2831855f * 165.0f * t);
        }
    }

    // Copies block b of the signal into the audio inputs (the right signal into odd inputs).
    void Load(uint32_t b)
    {
        // b must stay below kBlocksPerSecond: block 1001 reads samples 44 044 to 44 087, the last
        // ones there are. With four audio inputs, 0 and 2 get the left signal, 1 and 3 the right.
        for (size_t i = 0; i < inputPointers.size(); ++i)
            if (inputPointers[i] != nullptr)
                std::copy_n(signal[i % 2].data() + static_cast<size_t>(b) * kBlock, kBlock, inputPointers[i]);
    }

    dsp::AlignedFloatVector storage;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
    dsp::ProcessContext context;
    std::vector<float> signal[2];
};

// Runs the module over the full burst pattern once per iteration. Its state carries over from one
// iteration to the next, since Init runs once before the loop. The copy in Load is part of the
// measured time.
void RunSeconds(benchmark::State& state, dsp::Module& module, Buffers& buffers)
{
    module.Init(kRate, kBlock);
    for (auto _ : state)
    {
        for (uint32_t b = 0; b < kBlocksPerSecond; ++b)
        {
            buffers.Load(b);
            dsp::RunModule(module, buffers.context);
        }
        benchmark::DoNotOptimize(buffers.outputPointers[0][0]);
    }
    state.SetItemsProcessed(state.iterations() * kBlocksPerSecond * kBlock);
}

// Arguments: look-ahead in ms (0 = off), linked stereo, soft knee.
void BM_Compressor(benchmark::State& state)
{
    dsp::Compressor compressor;
    compressor.SetParameterPlain(dsp::Compressor::kWet, 1.0f);
    compressor.SetParameterPlain(dsp::Compressor::kOutputGain, 0.0f);
    compressor.SetParameterPlain(dsp::Compressor::kThreshold, -30.0f);
    compressor.SetParameterPlain(dsp::Compressor::kRatio, 4.0f);
    compressor.SetParameterPlain(dsp::Compressor::kAttack, 1.0f);
    compressor.SetParameterPlain(dsp::Compressor::kRelease, 80.0f);
    compressor.SetParameterPlain(dsp::Compressor::kMakeup, 1.0f);
    compressor.SetParameterPlain(dsp::Compressor::kLevelMeasureSmoothAR, 1.0f);
    const auto lookahead = static_cast<float>(state.range(0));
    // A look-ahead argument of 0 switches the feature off and sets the time to 0.01 ms instead of
    // zero; 5 switches it on with 5 ms.
    compressor.SetParameterPlain(dsp::Compressor::kLookaheadEnable, lookahead > 0.0f ? 1.0f : 0.0f);
    compressor.SetParameterPlain(dsp::Compressor::kLookaheadTimeMs, lookahead > 0.0f ? lookahead : 0.01f);
    compressor.SetParameterPlain(dsp::Compressor::kStereoMode, static_cast<float>(state.range(1)));
    compressor.SetParameterPlain(dsp::Compressor::kKneeWidth, state.range(2) != 0 ? 6.0f : 0.0f);
    Buffers buffers(8, 2, 2);
    RunSeconds(state, compressor, buffers);
}
// The first run is the baseline: the second changes just the stereo link, the third the knee, the
// fourth the look-ahead. The fifth differs from the second in look-ahead alone.
BENCHMARK(BM_Compressor)
    ->Args({0, 0, 1})
    ->Args({0, 1, 1})
    ->Args({0, 0, 0})
    ->Args({5, 0, 1})
    ->Args({10, 1, 1})
    ->Unit(benchmark::kMicrosecond);

// Argument: RMS detection.
void BM_CompressorUpDown(benchmark::State& state)
{
    dsp::CompressorUpDown band;
    band.SetFloorCoefficients(-36.2f, -29.1f, -76.2f);
    band.SetParameterPlain(dsp::CompressorUpDown::kThresholdBelow, -40.0f);
    band.SetParameterPlain(dsp::CompressorUpDown::kThresholdAbove, -15.0f);
    band.SetParameterPlain(dsp::CompressorUpDown::kRatioBelow, 3.0f);
    band.SetParameterPlain(dsp::CompressorUpDown::kRatioAbove, 4.0f);
    band.SetParameterPlain(dsp::CompressorUpDown::kBelowEnabled, 1.0f);
    band.SetParameter(dsp::CompressorUpDown::kRMS, state.range(0) != 0 ? 1.0f : 0.0f);
    // Four of the five inputs carry signal, so this band is fed two stereo pairs with the same
    // content; input 4 is null.
    Buffers buffers(5, 2, 4);
    RunSeconds(state, band, buffers);
}
BENCHMARK(BM_CompressorUpDown)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Argument: outer bands on.
void BM_MultibandCompressor(benchmark::State& state)
{
    dsp::MultibandCompressor multiband;
    const float on = state.range(0) != 0 ? 1.0f : 0.0f;
    multiband.SetParameterPlain(dsp::MultibandCompressor::kLowOnOff, on);
    multiband.SetParameterPlain(dsp::MultibandCompressor::kHighOnOff, on);
    multiband.SetParameterPlain(dsp::MultibandCompressor::kRMS, 1.0f);
    multiband.SetParameterPlain(dsp::MultibandCompressor::kInput, 0.0f);
    multiband.SetParameterPlain(dsp::MultibandSplitter::kLowMidCrossover, 200.0f);
    multiband.SetParameterPlain(dsp::MultibandSplitter::kMidHighCrossover, 2500.0f);
    // A band's parameters are addressed as its first index plus the CompressorUpDown index, so the
    // numbering of that enum matters here too. The outer bands get their settings even when the
    // argument turns them off.
    for (uint32_t first : {dsp::MultibandCompressor::kLowBandFirst, dsp::MultibandCompressor::kMidBandFirst,
                           dsp::MultibandCompressor::kHighBandFirst})
    {
        multiband.SetParameterPlain(first + dsp::CompressorUpDown::kThresholdAbove, -20.0f);
        multiband.SetParameterPlain(first + dsp::CompressorUpDown::kRatioAbove, 4.0f);
        multiband.SetParameterPlain(first + dsp::CompressorUpDown::kRatioBelow, 2.0f);
    }
    Buffers buffers(10, 2, 2);
    RunSeconds(state, multiband, buffers);
}
BENCHMARK(BM_MultibandCompressor)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
