#include "engine/synth/Zorvek3ProcessorFactory.h"
#include "testkit/EnginePlayer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <xmmintrin.h>

// Real-time factor of the whole engine at 44.1 kHz, playing a 16-step sequence (accents and slides)
// through the processor interface: the voice alone, with each drive type, and with a drive and four
// effects. "RTF" is seconds of audio rendered per second of CPU time.
namespace
{
using testkit::EnginePlayer;

constexpr float kRate = 44100.0f;
constexpr uint32_t kSecondsPerIteration = 1;
constexpr int kDriveTypeCount = 8;
const char* const kDriveNames[kDriveTypeCount] = {"multicurve", "plate",      "wavefolder", "rectifier",
                                                  "germanium",  "transistor", "rampart",    "tape"};

// Reverb, tape echo, Juno-6 chorus and the multiband compressor: the costliest types of their families.
constexpr int kEffects[4] = {1, 3, 6, 10};

// Null when a name is missing.
std::unique_ptr<EnginePlayer> MakeSequencedPlayer(int drive, bool effects)
{
    auto player = std::make_unique<EnginePlayer>(std::make_unique<Processor::Zorvek3ProcessorFactory>());
    if (!player->Ready() || !player->Prepare(kRate) || !player->StartSession())
        return nullptr;
    EnginePlayer& p = *player;
    bool ok = p.Set("Sequencer_OnOff", 1.0f);
    ok &= p.Set("Sequencer_SeqLength", 15.0f / 63.0f);
    ok &= p.Set("Sequencer_RateControlType", 1.0f / 3.0f);
    ok &= p.Set("Sequencer_RateSynced", 4.0f / 5.0f);
    for (int k = 0; k < 16; ++k)
    {
        const std::string n = std::to_string(k + 1);
        ok &= p.Set("Sequencer_ArpSeq_State" + n, k % 8 == 7 ? 0.0f : 1.0f);
        ok &= p.Set("Sequencer_ArpSeq_Pitch" + n, static_cast<float>((k * 5) % 12) / 11.0f);
        ok &= p.Set("Sequencer_ArpSeq_Octave" + n, 0.5f);
        ok &= p.Set("Sequencer_ArpSeq_Velocity" + n, k % 4 == 0 ? 1.0f : 0.0f);
        ok &= p.Set("Sequencer_ArpSeq_Slide" + n, k % 3 == 2 ? 1.0f : 0.0f);
    }
    ok &= p.Set("Distortion_DryWet", drive >= 0 ? 1.0f : 0.0f);
    if (drive >= 0)
    {
        ok &= p.Set("Distortion_Disto_ModuleType", static_cast<float>(drive) / (kDriveTypeCount - 1));
        ok &= p.Set("Distortion_Disto_Drive", 0.6f);
    }
    ok &= p.Set("FX_Enable", effects ? 1.0f : 0.0f);
    for (int slot = 0; effects && slot < 4; ++slot)
    {
        const std::string prefix = "FX" + std::to_string(slot + 1) + "_";
        ok &= p.Set(prefix + "ModuleType", static_cast<float>(kEffects[slot]) / 17.0f);
        ok &= p.Set(prefix + "Dry_Wet", 0.4f);
    }
    p.EndChanges();
    p.NoteOn(45, 100);
    return ok ? std::move(player) : nullptr;
}

void RunEngine(benchmark::State& state, int drive, bool effects)
{
    const auto player = MakeSequencedPlayer(drive, effects);
    if (!player)
    {
        state.SkipWithError("no processor");
        return;
    }
    const uint32_t blockSize = player->BlockSize();
    player->SetPlaying(true);
    uint64_t frames = 0;
    // The host's block calls flush denormals (flush-to-zero and denormals-are-zero) around the engine.
    const unsigned int savedCsr = _mm_getcsr();
    _mm_setcsr(savedCsr | 0x8040u);
    for (auto _ : state)
    {
        for (uint32_t done = 0; done < kSecondsPerIteration * 44100; done += blockSize)
        {
            player->ProcessBlock();
            frames += blockSize;
        }
        benchmark::DoNotOptimize(player->Left().data());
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
