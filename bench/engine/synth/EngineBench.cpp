#include "engine/synth/Zorvek3ProcessorFactory.h"
#include "testkit/SequencedSession.h"
#include "testkit/EnginePlayer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <xmmintrin.h>

// Real-time factor of the whole engine, playing a 16-step sequence (accents and slides) through the
// processor interface: the voice alone in either waveform, with each drive type, with a drive and four
// effects, and the heaviest preset (square wave, germanium drive, the four heavy effects), at 44.1 kHz
// and at 48, 96 and 192 kHz. "RTF" is seconds of audio rendered per second of CPU time.
namespace
{
using namespace enginetest;
using testkit::EnginePlayer;

constexpr float kRate = 44100.0f;
constexpr uint32_t kSecondsPerIteration = 1;

// Null when a name is missing.
std::unique_ptr<EnginePlayer> MakeSequencedPlayer(const SequencedSession& session, float rate)
{
    auto player = std::make_unique<EnginePlayer>(std::make_unique<Processor::Zorvek3ProcessorFactory>());
    if (!player->Ready() || !player->Prepare(rate) || !player->StartSession())
        return nullptr;
    return StartSequencedSession(*player, session) ? std::move(player) : nullptr;
}

void RunEngine(benchmark::State& state, int drive, bool effects, bool square = false, float rate = kRate)
{
    const auto player = MakeSequencedPlayer(SequencedSession {square, drive, effects}, rate);
    if (!player)
    {
        state.SkipWithError("no processor");
        return;
    }
    const uint32_t blockSize = player->BlockSize();
    const auto framesPerIteration = static_cast<uint32_t>(kSecondsPerIteration * rate);
    uint64_t frames = 0;
    // The host's block calls flush denormals (flush-to-zero and denormals-are-zero) around the engine.
    const unsigned int savedCsr = _mm_getcsr();
    _mm_setcsr(savedCsr | 0x8040u);
    for (auto _ : state)
    {
        for (uint32_t done = 0; done < framesPerIteration; done += blockSize)
        {
            player->ProcessBlock();
            frames += blockSize;
        }
        benchmark::DoNotOptimize(player->Left().data());
    }
    _mm_setcsr(savedCsr);
    state.counters["RTF"] = benchmark::Counter(static_cast<double>(frames) / rate, benchmark::Counter::kIsRate);
}

void BM_Voice(benchmark::State& state)
{
    RunEngine(state, kNoDrive, false);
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

// The voice in either waveform, at a rate.
void BM_VoiceWave(benchmark::State& state)
{
    state.SetLabel(std::string(state.range(0) != 0 ? "square" : "saw") + " at " + std::to_string(state.range(1)) +
                   " Hz");
    RunEngine(state, kNoDrive, false, state.range(0) != 0, static_cast<float>(state.range(1)));
}

void BM_FullChainSquare(benchmark::State& state)
{
    state.SetLabel(std::string("square, ") + kDriveNames[state.range(0)] +
                   " + reverb, tape echo, juno6 chorus, multiband");
    RunEngine(state, static_cast<int>(state.range(0)), true, true);
}

// The heaviest preset: square wave, germanium drive, reverb, tape echo, chorus and multiband compressor.
void BM_HeaviestPreset(benchmark::State& state)
{
    state.SetLabel("square, germanium + reverb, tape echo, juno6 chorus, multiband at " +
                   std::to_string(state.range(0)) + " Hz");
    RunEngine(state, kGermanium, true, true, static_cast<float>(state.range(0)));
}
} // namespace

BENCHMARK(BM_Voice)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoiceDrive)->DenseRange(0, kDriveTypeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullChain)->DenseRange(0, kDriveTypeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VoiceWave)
    ->ArgNames({"square", "rate"})
    ->ArgsProduct({{0, 1}, {44100, 48000, 96000, 192000}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullChainSquare)->DenseRange(0, kDriveTypeCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeaviestPreset)
    ->ArgName("rate")
    ->Arg(44100)
    ->Arg(48000)
    ->Arg(96000)
    ->Arg(192000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
