// Real-time factor of the built plug-in hosted through JUCE at 44.1 kHz with 512-sample blocks, playing the
// demo bass line: the init preset, and a heavy preset (germanium drive and four effects). The same sounds
// through the bare engine give the cost of the plug-in layer: compare the "RTF" counters of Hosted* and
// Engine* rows with the same label.
#include "engine/synth/Zorvek3ProcessorFactory.h"
#include "testkit/EnginePlayer.h"
#include "tools/vst3host/HeadlessHost.h"
#include "tools/vst3host/bench/EditorWindowBench.h"
#include "tools/vst3host/bench/EditorWindowMemoryBench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <xmmintrin.h>

namespace
{
using testkit::EnginePlayer;

constexpr double kRate = 44100.0;
constexpr int kHostBlock = 512;
constexpr double kSecondsPerIteration = 2.0;
constexpr double kTempo = 120.0;

// A count, so the divisor for the drive type is 8 - 1 = 7. kEffectTypeSteps is divided by as it
// stands, since it already is the number of steps.
constexpr int kDriveTypeCount = 8;
constexpr int kGermanium = 4;
constexpr int kEffectTypeSteps = 17;
// Reverb, tape echo, Juno-6 chorus and the multiband compressor: the costliest types of their families.
constexpr int kEffects[4] = {1, 3, 6, 10};

// Host ids of the slots' effect types.
const char* const kEffectTypeIds[4] = {"#1551", "#2075", "#2599", "#3123"};

// Puts every value at time 0, so a render has the whole preset from its start. Parameters are
// addressed either by host id, with a leading #, or by title. The amounts must stay equal to those
// in MakeEngine, or the two heavy rows compare different sounds.
std::vector<vst3host::Automation> HeavyPresetAutomation()
{
    std::vector<vst3host::Automation> values = {
        {"#4425", 0.0, static_cast<float>(kGermanium) / (kDriveTypeCount - 1)},
        {"Drive Mix", 0.0, 1.0f},
        {"Drive", 0.0, 0.6f},
        {"Effects On", 0.0, 1.0f},
    };
    for (int slot = 0; slot < 4; ++slot)
    {
        // Choices are sent as normalized values: type 1 in the first slot becomes 1/17, about
        // 0.059, and type 10 in the last becomes 10/17, about 0.588.
        values.push_back({kEffectTypeIds[slot], 0.0, static_cast<float>(kEffects[slot]) / kEffectTypeSteps});
        values.push_back({"FX" + std::to_string(slot + 1) + " Mix", 0.0, 0.4f});
    }
    return values;
}

// Loading and the first render stay outside the timed loop, and one host serves all iterations, so
// the figure covers rendering only.
void RunHosted(benchmark::State& state, bool heavy)
{
    std::string error;
    auto host = vst3host::HeadlessHost::Load(ZORVEK3_BUNDLE, kRate, kHostBlock, error);
    if (host == nullptr)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    vst3host::RenderSettings settings;
    settings.seconds = kSecondsPerIteration;
    settings.tempo = kTempo;
    settings.notes = vst3host::DemoBassLine(2);
    if (heavy)
    {
        settings.automation = HeavyPresetAutomation();
        // A name the plug-in doesn't know ends the case here, before a figure for some lighter
        // sound could be reported under the heavy label.
        for (const auto& value : settings.automation)
            if (host->FindParameter(value.parameterName) == nullptr)
            {
                state.SkipWithError(("no parameter " + value.parameterName).c_str());
                return;
            }
    }
    host->Render(settings); // warm-up: the values settle and every buffer exists
    double frames = 0.0;
    for (auto _ : state)
    {
        const auto audio = host->Render(settings);
        benchmark::DoNotOptimize(audio.getReadPointer(0));
        frames += audio.getNumSamples();
    }
    // Seconds of audio divided by elapsed time: 100 iterations of 2 s that take 4 s give 200 / 4 =
    // 50, so higher is faster.
    state.counters["RTF"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

// Null when a name is missing.
std::unique_ptr<EnginePlayer> MakeEngine(bool heavy)
{
    auto player = std::make_unique<EnginePlayer>(std::make_unique<Processor::Zorvek3ProcessorFactory>());
    // Short-circuiting keeps the order: the session starts only on a player that is ready and
    // prepared. A failure in any step also answers null.
    if (!player->Ready() || !player->Prepare(static_cast<float>(kRate)) || !player->StartSession())
        return nullptr;
    if (!heavy)
        return player;
    EnginePlayer& p = *player;
    // The &= accumulation doesn't short-circuit, so every value is still set after one fails and
    // the result is judged once at the end.
    bool ok = p.Set("Distortion_DryWet", 1.0f);
    ok &= p.Set("Distortion_Disto_ModuleType", static_cast<float>(kGermanium) / (kDriveTypeCount - 1));
    ok &= p.Set("Distortion_Disto_Drive", 0.6f);
    ok &= p.Set("FX_Enable", 1.0f);
    for (int slot = 0; slot < 4; ++slot)
    {
        const std::string prefix = "FX" + std::to_string(slot + 1) + "_";
        ok &= p.Set(prefix + "ModuleType", static_cast<float>(kEffects[slot]) / kEffectTypeSteps);
        ok &= p.Set(prefix + "Dry_Wet", 0.4f);
    }
    p.EndChanges();
    // The move is needed: a conditional expression gets no implicit move from a local, and a
    // unique_ptr can't be copied.
    return ok ? std::move(player) : nullptr;
}

// The demo bass line as note-on and note-off packets at engine-block resolution.
struct TimedNote
{
    // Counted in samples from the start of a pass.
    uint64_t frame;
    uint8_t status;
    uint8_t note;
    uint8_t velocity;
};

std::vector<TimedNote> DemoEvents(double seconds)
{
    std::vector<TimedNote> events;
    // At 120 beats per minute this is 22050 frames, so a note at beat 0.5 starts at frame 11025.
    const double framesPerBeat = kRate * 60.0 / kTempo;
    for (const auto& note : vst3host::DemoBassLine(2))
    {
        const auto on = static_cast<uint64_t>(std::llround(note.startBeat * framesPerBeat));
        const auto off = static_cast<uint64_t>(std::llround((note.startBeat + note.lengthBeats) * framesPerBeat));
        if (on < seconds * kRate)
            events.push_back({on, 0x90, static_cast<uint8_t>(note.note), static_cast<uint8_t>(note.velocity)});
        if (off < seconds * kRate)
            events.push_back({off, 0x80, static_cast<uint8_t>(note.note), 0});
    }
    // Stable, so events on the same frame keep the order they were pushed in: where a note ends as
    // the next listed one starts, its note-off goes first and can't cut off a repeated pitch.
    std::stable_sort(events.begin(), events.end(),
                     [](const TimedNote& a, const TimedNote& b) { return a.frame < b.frame; });
    return events;
}

void RunEngine(benchmark::State& state, bool heavy)
{
    const auto player = MakeEngine(heavy);
    if (!player)
    {
        state.SkipWithError("no processor");
        return;
    }
    const uint32_t blockSize = player->BlockSize();
    const auto events = DemoEvents(kSecondsPerIteration);
    const auto total = static_cast<uint64_t>(kSecondsPerIteration * kRate);
    player->SetTempo(kTempo);
    player->SetPlaying(true);
    const unsigned int savedCsr = _mm_getcsr();
    // Sets flush-to-zero and denormals-are-zero for this thread, as decaying tails can otherwise
    // reach denormal numbers, which are slow to compute. The saved value is put back after the
    // loop so that later cases don't inherit the mode.
    _mm_setcsr(savedCsr | 0x8040u);
    double frames = 0.0;
    for (auto _ : state)
    {
        size_t next = 0;
        player->SetSongPosition(0.0);
        for (uint64_t done = 0; done < total; done += blockSize)
        {
            // Sends what falls inside the coming block before processing it, so timing is rounded
            // down to a block start: with blocks of 64, an event at frame 11025 would sound from
            // frame 11008.
            for (; next < events.size() && events[next].frame < done + blockSize; ++next)
                player->Send(events[next].status, events[next].note, events[next].velocity);
            player->ProcessBlock();
        }
        for (const auto& event : events) // every key up before the next pass
            if (event.status == 0x80)
                player->NoteOff(event.note);
        benchmark::DoNotOptimize(player->Left().data());
        frames += static_cast<double>(total);
    }
    _mm_setcsr(savedCsr);
    state.counters["RTF"] = benchmark::Counter(frames / kRate, benchmark::Counter::kIsRate);
}

void BM_HostedInit(benchmark::State& state)
{
    state.SetLabel("init");
    RunHosted(state, false);
}
void BM_EngineInit(benchmark::State& state)
{
    state.SetLabel("init");
    RunEngine(state, false);
}
void BM_HostedHeavy(benchmark::State& state)
{
    // Plain text that doesn't follow kGermanium or kEffects: change it by hand with them, here and
    // in BM_EngineHeavy.
    state.SetLabel("germanium + reverb, tape echo, juno6 chorus, multiband");
    RunHosted(state, true);
}
void BM_EngineHeavy(benchmark::State& state)
{
    state.SetLabel("germanium + reverb, tape echo, juno6 chorus, multiband");
    RunEngine(state, true);
}
} // namespace

// UseRealTime makes the rate counter divide by wall time. The default, the CPU time of the main
// thread, would miss work done on other threads.
BENCHMARK(BM_HostedInit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineInit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HostedHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EngineHeavy)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    // Comes before the benchmark library sees the arguments, which would reject a measuring
    // process's own option as unrecognized. The test is whether a code is present, so an exit code
    // of 0 also ends the program here.
    if (const auto code = editorwindow::RunIdleEditorProcess(argc, argv))
        return *code;
    if (const auto code = editormemory::RunEditorMemoryProcess(argc, argv))
        return *code;
    editorwindow::Remember();
    editormemory::Remember();
    // Makes this thread JUCE's message thread and lives until main returns, so it outlasts every
    // host the cases create.
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
