// Cost of the 303 oscillator per second of audio at a 44.1 kHz host rate: the oscillator runs at the
// voice rate (176400 Hz, host x 4) with its square path oversampled twice more. Each iteration renders
// one second; the "realtime" counter is how many seconds of audio one second of CPU renders.
#include "engine/voice/Osc303.h"
#include "testkit/ModuleHarness.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
constexpr float kHostRate = 44100.0f;
constexpr float kVoiceRate = kHostRate * 4.0f;
constexpr uint32_t kHostBlock = 128;
constexpr uint32_t kVoiceBlock = kHostBlock * 4;
constexpr uint32_t kBlocksPerSecond = static_cast<uint32_t>(kVoiceRate) / kVoiceBlock;

void RenderOscillator(benchmark::State& state, bool square, float subVolumeDb)
{
    Processor::Osc303 osc("Osc303", 1234u);
    osc.Init(kVoiceRate, static_cast<int32_t>(kVoiceBlock));
    osc.SetParameter(Processor::Osc303::kCoarse, 0.5f);
    osc.SetParameter(Processor::Osc303::kFine, 0.5f);
    osc.SetParameter(Processor::Osc303::kWaveform, square ? 1.0f : 0.0f);
    osc.SetParameterPlain(Processor::SubOsc::kVolume, subVolumeDb);
    testkit::ModuleHarness harness(2, 2, kVoiceBlock);
    harness.mInputs[1].Resize(kVoiceBlock, 0.0f, false);
    harness.mInputPointers[1] = harness.mInputs[1].Data();

    // A bass line: a new pitch every eighth of a second.
    const float notes[8] = {55.0f, 65.4f, 82.4f, 110.0f, 49.0f, 73.4f, 98.0f, 130.8f};
    for (auto _ : state)
    {
        for (uint32_t block = 0; block < kBlocksPerSecond; ++block)
        {
            osc.SetParameterPlain(Processor::Osc303::kFrequency, notes[(block * 8 / kBlocksPerSecond) & 7]);
            harness.Run(osc);
            benchmark::DoNotOptimize(harness.mOutputs[0].Data()[0]);
        }
    }
    const double audioSeconds = static_cast<double>(kBlocksPerSecond * kVoiceBlock) / kVoiceRate;
    state.counters["realtime"] = benchmark::Counter(audioSeconds * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void BM_Osc303Sawtooth(benchmark::State& state)
{
    RenderOscillator(state, false, 0.0f);
}
void BM_Osc303Square(benchmark::State& state)
{
    RenderOscillator(state, true, 0.0f);
}
} // namespace

BENCHMARK(BM_Osc303Sawtooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Osc303Square)->Unit(benchmark::kMillisecond);
