// Cost of each delay and reverb effect for one second of stereo audio at 44.1 kHz, run the way the
// engine runs it: blocks of 44 samples, UpdateParameters then Process, on a steady noise input.

#include "engine/fx/Delay.h"
#include "engine/fx/OctaverDelay.h"
#include "engine/fx/Reverb.h"
#include "engine/fx/SpaceEchoLite.h"

#include <benchmark/benchmark.h>

#include <pmmintrin.h>
#include <xmmintrin.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace
{
constexpr float kRate = 44100.0f;
constexpr uint32_t kBlock = 44;
// A whole number of blocks: 44 100 / 44 is 1002.27, so a rendered second ends 12 samples early.
constexpr uint32_t kBlocksPerSecond = 1002; // 44 088 samples

// Stereo noise in, stereo out; modulation inputs unconnected.
struct StereoBuffers
{
    // Four slots of kBlock + 4 floats, two for input and two for output; their first samples lie
    // at 4, 52, 100 and 148. The loop fills the first two entries of inputPointers unchecked, so
    // inputs must be at least 2; further entries stay null.
    explicit StereoBuffers(uint32_t inputs) : storage(4 * (kBlock + 4), 0.0f), inputPointers(inputs, nullptr)
    {
        uint32_t seed = 12345u;
        for (uint32_t c = 0; c < 4; ++c)
        {
            float* buffer = storage.data() + c * (kBlock + 4) + 4;
            if (c < 2)
            {
                inputPointers[c] = buffer;
                for (uint32_t i = 0; i < kBlock; ++i)
                {
                    // Xorshift step: a zero seed would stay zero, hence the nonzero start. The
                    // seed runs on from the left channel into the right, so the two carry
                    // different noise.
                    seed ^= seed << 13;
                    seed ^= seed >> 17;
                    seed ^= seed << 5;
                    // Scales the 32-bit value to -0.25..0.25: 0x40000000 gives 0.5, minus 1 is
                    // -0.5, times 0.25 is -0.125.
                    buffer[i] = 0.25f * (static_cast<float>(seed) * 0x1p-31f - 1.0f);
                }
            }
            else
            {
                outputPointers.push_back(buffer);
            }
        }
        // The array addresses are taken after the loop because push_back may move outputPointers.
        // The context keeps these raw pointers, so the vectors must not grow while it is in use.
        context.mInputs = inputPointers.data();
        context.mInputCount = inputs;
        context.mOutputs = outputPointers.data();
        context.mOutputCount = 2;
        context.mBlockSize = kBlock;
        context.mTempo = 120.0f;
    }

    std::vector<float> storage;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
    dsp::ProcessContext context;
};

// Renders one second of audio per benchmark iteration, feeding the same 44-sample noise block 1002
// times. Callers set the parameters beforehand; the optional hook gets the iteration number and
// runs inside the timed loop, so its cost counts.
void RunSecond(benchmark::State& state, dsp::Module& module, uint32_t inputs,
               const std::function<void(int64_t)>& perSecond = {})
{
    const unsigned savedCsr = _mm_getcsr();
    // Bit 15 flushes tiny results to zero and bit 6 reads tiny operands as zero. The saved value
    // goes back at the end, so that later benchmarks on this thread start from the original mode.
    _mm_setcsr(savedCsr | 0x8040u); // the audio thread flushes denormals
    module.Init(kRate, kBlock);
    StereoBuffers buffers(inputs);
    int64_t second = 0;
    for (auto _ : state)
    {
        if (perSecond)
            perSecond(second++);
        for (uint32_t block = 0; block < kBlocksPerSecond; ++block)
            dsp::RunModule(module, buffers.context);
        benchmark::DoNotOptimize(buffers.outputPointers[0][0]);
    }
    // Counts sample frames, not single floats: an iteration of 10 ms yields about 4.4 million
    // items per second, or 100 times real time.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlocksPerSecond * kBlock);
    _mm_setcsr(savedCsr);
}

void BM_Reverb(benchmark::State& state)
{
    dsp::Reverb reverb;
    reverb.SetParameterPlain(dsp::Reverb::kWet, 0.5f);
    RunSecond(state, reverb, 11);
}

void BM_ReverbSizeGlide(benchmark::State& state)
{
    // The size flips every second and glides meanwhile: the tank stays on its interpolating path.
    dsp::Reverb reverb;
    reverb.SetParameterPlain(dsp::DattorroCore::kSmoothTimeDelay, 1.0f);
    RunSecond(state, reverb, 11, [&](int64_t second) {
        // The first second gets 1.5, the next 0.5, and so on, set ahead of that second's first
        // block.
        reverb.SetParameterPlain(dsp::DattorroCore::kSize, second % 2 == 0 ? 1.5f : 0.5f);
    });
}

void BM_Delay(benchmark::State& state)
{
    dsp::Delay delay;
    delay.SetParameterPlain(dsp::Delay::kDelayTimeMs, 350.0f);
    delay.SetParameterPlain(dsp::Delay::kFeedback, 0.5f);
    delay.SetParameterPlain(dsp::Delay::kWet, 0.5f);
    delay.SetParameterPlain(dsp::Delay::kLPFreq, 8000.0f);
    RunSecond(state, delay, 10);
}

void BM_DelayPingPong(benchmark::State& state)
{
    dsp::Delay delay;
    delay.SetParameterPlain(dsp::Delay::kDelayTimeMs, 350.0f);
    delay.SetParameterPlain(dsp::Delay::kFeedback, 0.5f);
    delay.SetParameterPlain(dsp::Delay::kWet, 0.5f);
    delay.SetParameterPlain(dsp::Delay::kStereoMode, 1.0f);
    delay.SetParameterPlain(dsp::Delay::kStereoWidthPP, 1.0f);
    RunSecond(state, delay, 10);
}

void BM_OctaverDelay(benchmark::State& state)
{
    dsp::OctaverDelay octaver;
    octaver.SetParameterPlain(dsp::OctaverDelay::kDryWet, 0.5f);
    octaver.SetParameterPlain(dsp::OctaverDelay::kDelayTimeMs, 300.0f);
    octaver.SetParameterPlain(dsp::OctaverDelay::kPitchShift, 12.0f);
    octaver.SetParameterPlain(dsp::OctaverDelay::kFeedback, 0.5f);
    octaver.SetParameterPlain(dsp::OctaverDelay::kMode, static_cast<float>(state.range(0)));
    RunSecond(state, octaver, 11);
}

void BM_TapeEcho(benchmark::State& state)
{
    dsp::SpaceEchoLite echo("TapeEcho", 1u);
    echo.SetParameterPlain(dsp::SpaceEchoLite::kConfInGainCompensated, -24.3f);
    echo.SetParameterPlain(dsp::SpaceEchoLite::kDelayTime, 300.0f);
    echo.SetParameterPlain(dsp::SpaceEchoLite::kIntensity, 0.6f);
    echo.SetParameterPlain(dsp::SpaceEchoLite::kDryWet, 0.5f);
    echo.SetParameterPlain(dsp::SpaceEchoLite::kDelayType, static_cast<float>(state.range(0)));
    RunSecond(state, echo, 10);
}
} // namespace

BENCHMARK(BM_Reverb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReverbSizeGlide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delay)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DelayPingPong)->Unit(benchmark::kMillisecond);
// Each Arg registers a separate run, whose value the function reads as the mode through
// state.range(0).
BENCHMARK(BM_OctaverDelay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TapeEcho)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
