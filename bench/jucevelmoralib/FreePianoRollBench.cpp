// The free piano roll: a 4 MiB MIDI file of alternating note-ons and note-offs on one key imported (goal under
// 1 s), and 1024 notes painted at 1600 x 600 (goal under 10 ms).

#include "jucevelmoralib/src/widgets/rolls/FreePianoRoll.h"

#include "testkit/TempDir.h"
#include "testkit/gui/FakeParameterController.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
using Roll = JuceVelmoraLib::FreePianoRoll<1024>;
constexpr std::int32_t kDataId = 3;

// Builds a roll over one zero-filled data parameter of exactly the block's size. The roll is given
// the address of the parameters, so callers declare them first and they outlive it.
std::unique_ptr<Roll> MakeRoll(testkit::gui::FakeParameterControllerGenerator& parameters, int width, int height)
{
    auto& data = parameters.mParameters[kDataId];
    data.name = "data";
    data.dataSize = JuceVelmoraLib::FreeNoteBlock<1024>::kSize;
    data.data.assign(data.dataSize, '\0');
    auto roll = std::make_unique<Roll>("roll", &parameters, std::vector<std::int32_t> {kDataId},
                                       std::vector<std::string> {"Data"}, 128u, 32u, 0u);
    roll->setSize(width, height);
    return roll;
}

// One track just under 4 MiB: one-tick steps alternating a note-on and a note-off (velocity 0) of note 60,
// written with running status.
std::string AlternatingNoteOns()
{
    const std::size_t limit = 4u * 1024u * 1024u - 64u;
    // The explicit length is needed because the bytes begin with a zero, which would end a plain C
    // string. This event carries the status byte 0x90; those in the loop leave it out.
    std::string events = std::string("\x00\x90\x3C\x64", 4);
    while (events.size() + 3 < limit)
    {
        events += '\x01';
        events += '\x3C';
        // Each pass adds three bytes, so the quotient grows by one and its parity flips: a size of
        // 6 gives 2 and velocity 0x64, a size of 9 gives 3 and velocity 0.
        events += (events.size() / 3) % 2 == 0 ? '\x64' : '\x00';
    }
    events += std::string("\x00\xFF\x2F\x00", 4);
    const auto be32 = [](std::uint32_t v) {
        return std::string {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                            static_cast<char>(v)};
    };
    // The header says format 1, one track and 0x01E0 = 480 ticks per quarter note. The track
    // length is taken after the end-of-track event was added, so it counts those four bytes too.
    return "MThd" + be32(6) + std::string("\x00\x01\x00\x01\x01\xE0", 6) + "MTrk" +
           be32(static_cast<std::uint32_t>(events.size())) + events;
}

void FreePianoRollImportFourMiB(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    testkit::TempDir folder;
    const std::string path = folder.Write("long.mid", AlternatingNoteOns()).string();
    testkit::gui::FakeParameterControllerGenerator parameters;
    auto roll = MakeRoll(parameters, 320, 256);
    for (auto _ : state)
    {
        // Imports into the same roll each time, so later iterations replace notes that are already
        // there.
        roll->LoadMidiFile(path);
        benchmark::DoNotOptimize(roll->GetNotes().count);
    }
    state.counters["notes"] = static_cast<double>(roll->GetNotes().count);
}
BENCHMARK(FreePianoRollImportFourMiB)->Unit(benchmark::kMillisecond);

void FreePianoRollPaint1024Notes(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    testkit::gui::FakeParameterControllerGenerator parameters;
    auto roll = MakeRoll(parameters, 1600, 600);
    JuceVelmoraLib::FreeNoteList<1024> notes;
    for (std::uint32_t i = 0; i < 1024; ++i)
    {
        JuceVelmoraLib::FreeNote& note = notes[notes.count++];
        // Starts run from 0 to just under 31 and the longest note is 0.65, so every note ends
        // before 32.
        note.start = static_cast<float>(i) * 31.0f / 1024.0f;
        note.length = 0.25f + static_cast<float>(i % 5) * 0.1f;
        // 7 and 80 share no factor, so all 80 pitches from 24 to 103 occur before one returns.
        // That is 80 notes or about 2.4 later, longer than any note, so notes on one key do not
        // overlap.
        note.pitch = note.basePitch = static_cast<std::uint8_t>(24 + (i * 7) % 80);
        note.velocity = static_cast<std::uint8_t>(1 + i % 127);
        note.flags = i % 3 == 0 ? JuceVelmoraLib::FreeNote::kSelected : 0;
    }
    roll->StoreNotes(notes);
    // The view is refreshed from the stored block before the loop, so only painting is timed.
    roll->UpdateViewFromModel(kDataId);
    juce::Image canvas(juce::Image::ARGB, 1600, 600, true);
    for (auto _ : state)
    {
        juce::Graphics g(canvas);
        roll->paintEntireComponent(g, false);
        benchmark::DoNotOptimize(canvas.getPixelAt(800, 300));
    }
    state.counters["notes"] = static_cast<double>(roll->GetNotes().count);
}
BENCHMARK(FreePianoRollPaint1024Notes)->Unit(benchmark::kMillisecond);
} // namespace
