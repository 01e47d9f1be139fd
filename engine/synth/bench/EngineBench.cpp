#include "engine/synth/tests/EngineTestSupport.h"

#include <benchmark/benchmark.h>

#include <string>
#include <xmmintrin.h>

// Real-time factor of the whole engine at 44.1 kHz, playing a 16-step sequence (accents and slides)
// through the processor interface: the voice alone, with each drive type, and with a drive and four
// effects. "RTF" is seconds of audio rendered per second of CPU time.
namespace
{
using namespace enginetest;
using Core = Processor::Sequencer303::Core;

constexpr float kRate = 44100.0f;
constexpr uint32_t kSecondsPerIteration = 1;
constexpr uint32_t kDistortionDryWet = 4523;
constexpr uint32_t kDriveType = 4494;
constexpr uint32_t kDrive = 4499;
constexpr uint32_t kFxEnable = 1053 + 2129;
constexpr uint32_t kSlotModuleType = 515;
constexpr uint32_t kSlotDryWet = 520;
constexpr uint32_t kSlotSize = 532;
constexpr int kDriveTypeCount = 8;
const char* const kDriveNames[kDriveTypeCount] = {"multicurve", "plate",      "wavefolder", "rectifier",
                                                  "germanium",  "transistor", "rampart",    "tape"};

// Reverb, tape echo, Juno-6 chorus and the multiband compressor: the costliest types of their families.
constexpr int kEffects[4] = {1, 3, 6, 10};

ProcessorPtr MakeSequencedProcessor(int drive, bool effects)
{
    ProcessorPtr processor = MakePlayingProcessor(kRate);
    if (!processor)
        return processor;
    Processor::IProcessor_V9& p = *processor;
    const uint32_t base = kSequencerBase;
    p.SetParameterValue(kSequencerOnOff, 1.0f);
    p.SetParameterValue(base + Processor::Sequencer303::kSeqLength, 15.0f / 63.0f);
    p.SetParameterValue(base + Processor::Sequencer303::kRateControlType, 1.0f / 3.0f);
    p.SetParameterValue(base + Processor::Sequencer303::kRateSynced, 4.0f / 5.0f);
    for (uint32_t k = 0; k < 16; ++k)
    {
        p.SetParameterValue(base + Core::kState1 + k, k % 8 == 7 ? 0.0f : 1.0f);
        p.SetParameterValue(base + Core::kPitch1 + k, static_cast<float>((k * 5) % 12) / 11.0f);
        p.SetParameterValue(base + Core::kOctave1 + k, 0.5f);
        p.SetParameterValue(base + Core::kVelocity1 + k, k % 4 == 0 ? 1.0f : 0.0f);
        p.SetParameterValue(base + Core::kSlide1 + k, k % 3 == 2 ? 1.0f : 0.0f);
    }
    p.SetParameterValue(kDistortionDryWet, drive >= 0 ? 1.0f : 0.0f);
    if (drive >= 0)
    {
        p.SetParameterValue(kDriveType, static_cast<float>(drive) / (kDriveTypeCount - 1));
        p.SetParameterValue(kDrive, 0.6f);
    }
    p.SetParameterValue(kFxEnable, effects ? 1.0f : 0.0f);
    for (uint32_t slot = 0; effects && slot < 4; ++slot)
    {
        p.SetParameterValue(1053 + kSlotSize * slot + kSlotModuleType, static_cast<float>(kEffects[slot]) / 17.0f);
        p.SetParameterValue(1053 + kSlotSize * slot + kSlotDryWet, 0.4f);
    }
    p.EndParameterChanges();
    Send(p, 0x90, 45, 100);
    return processor;
}

void RunEngine(benchmark::State& state, int drive, bool effects)
{
    ProcessorPtr processor = MakeSequencedProcessor(drive, effects);
    if (!processor)
    {
        state.SkipWithError("no processor");
        return;
    }
    const uint32_t blockSize = processor->GetInfo()->mBufferSize;
    Block block(blockSize);
    block.mData.mPlaying = 1;
    double position = 0.0;
    uint64_t frames = 0;
    // The host's block calls flush denormals (flush-to-zero and denormals-are-zero) around the engine.
    const unsigned int savedCsr = _mm_getcsr();
    _mm_setcsr(savedCsr | 0x8040u);
    for (auto _ : state)
    {
        for (uint32_t done = 0; done < kSecondsPerIteration * 44100; done += blockSize)
        {
            block.mData.mSongPosition = static_cast<float>(position);
            processor->Process(&block.mData);
            processor->ClearInputEvents();
            position += blockSize * 2.0 / kRate; // quarter notes at 120 bpm
            frames += blockSize;
        }
        benchmark::DoNotOptimize(block.mLeft.data());
    }
    _mm_setcsr(savedCsr);
    state.counters["RTF"] = benchmark::Counter(static_cast<double>(frames) / kRate, benchmark::Counter::kIsRate);
}

void BM_Voice(benchmark::State& state)
{
    RunEngine(state, -1, false);
}

void BM_VoiceDrive(benchmark::State& state)
{
    state.SetLabel(kDriveNames[state.range(0)]);
    RunEngine(state, static_cast<int>(state.range(0)), false);
}

void BM_FullChain(benchmark::State& state)
{
    state.SetLabel(std::string(kDriveNames[state.range(0)]) + " + reverb, tape echo, juno6 chorus, multiband");
    RunEngine(state, static_cast<int>(state.range(0)), true);
}
} // namespace

BENCHMARK(BM_Voice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoiceDrive)->DenseRange(0, kDriveTypeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullChain)->DenseRange(0, kDriveTypeCount - 1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
