// Programs through the built bundle as hosts use them: the names a host lists, and a program change sent as
// MIDI or as automation of the program parameter, in a render faster than real time.
#include "testkit/ScopedEnv.h"
#include "testkit/SignalAnalysis.h"
#include "testkit/TempDir.h"
#include "tools/vst3host/HeadlessHost.h"
#include "tools/vst3host/tests/JuceEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;

std::unique_ptr<vst3host::HeadlessHost> LoadPlugin()
{
    std::string error;
    auto host = vst3host::HeadlessHost::Load(ZORVEK3_BUNDLE, kRate, 512, error);
    EXPECT_NE(host, nullptr) << error;
    return host;
}

// The values of the plug-in's own parameters, the program parameters left out.
std::vector<float> Values(vst3host::HeadlessHost& host)
{
    std::vector<float> values;
    for (auto* parameter : host.Plugin().getParameters())
    {
        const std::string name = parameter->getName(1024).toStdString();
        values.push_back(name.rfind("VST_ProgramChange_", 0) == 0 ? 0.0f : parameter->getValue());
    }
    return values;
}

size_t Differences(const std::vector<float>& a, const std::vector<float>& b)
{
    size_t count = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        count += std::fabs(a[i] - b[i]) > 1e-5f ? 1 : 0;
    return count;
}

double RmsDb(const juce::AudioBuffer<float>& audio, double from, double to)
{
    const auto start = static_cast<int>(from * kRate);
    const auto count = static_cast<size_t>((to - from) * kRate);
    const double rms = testkit::Rms(audio.getReadPointer(0) + start, count);
    return rms > 0.0 ? 20.0 * std::log10(rms) : -200.0;
}

// A MIDI file of one track at 120 beats a minute (96 ticks a beat), written and read back as the host's command
// line reads it: its notes and its program changes, all on channel 1.
struct MidiTake
{
    std::vector<vst3host::NoteEvent> notes;
    std::vector<vst3host::BeatEvent> programs;
};

struct TimedNote
{
    double from; // seconds
    double to;
    int note;
};

MidiTake WriteAndReadMidiFile(const std::vector<std::pair<double, int>>& programs, const std::vector<TimedNote>& notes)
{
    testkit::TempDir folder;
    constexpr double kTicksPerSecond = 96.0 * 2.0;
    juce::MidiMessageSequence track;
    // At one tick the program change comes first, as clips and files begin.
    for (const auto& [seconds, program] : programs)
        track.addEvent(juce::MidiMessage::programChange(1, program), seconds * kTicksPerSecond);
    for (const TimedNote& note : notes)
    {
        track.addEvent(juce::MidiMessage::noteOn(1, note.note, static_cast<juce::uint8>(100)),
                       note.from * kTicksPerSecond);
        track.addEvent(juce::MidiMessage::noteOff(1, note.note), note.to * kTicksPerSecond);
    }
    track.sort();
    juce::MidiFile file;
    file.setTicksPerQuarterNote(96);
    file.addTrack(track);
    const juce::File path(juce::String((folder.Path() / "take.mid").string()));
    MidiTake take;
    {
        juce::FileOutputStream stream(path);
        if (!stream.openedOk() || !file.writeTo(stream))
            return take;
    }
    double tempo = 120.0;
    std::string error;
    EXPECT_TRUE(vst3host::ReadMidiFile(path.getFullPathName().toStdString(), take.notes, tempo, error, &take.programs))
        << error;
    return take;
}
} // namespace

TEST(HostedProgram, TheHostListsTheFactoryPresetsByNameThenProgramNumbers)
{
    auto host = LoadPlugin();
    ASSERT_NE(host, nullptr);
    auto& plugin = host->Plugin();
    ASSERT_EQ(plugin.getNumPrograms(), 128);
    const std::pair<int, std::string> expected[] = {{0, "Acid Line"},
                                                    {1, "Acid Scream"},
                                                    {32, "Warm Chorus"},
                                                    {33, "ProgramChange 33"},
                                                    {127, "ProgramChange 127"}};
    for (const auto& [program, name] : expected)
        EXPECT_EQ(plugin.getProgramName(program).toStdString(), name) << program;
}

// Program 1 at 1 s of a bass line: the plug-in takes the preset that the program parameter set to 1/127
// gives, and the line plays on with it, whether the change came as MIDI through the toolkit, as MIDI through
// a host calling the processor itself, or as automation.
TEST(HostedProgram, AProgramChangeLoadsThePresetAtItsNumberAndTheLinePlaysOn)
{
    struct Case
    {
        const char* name;
        bool midi;
        bool sampleAccurate;
    };
    const Case cases[] = {
        {"MIDI through the toolkit", true, false}, {"MIDI to the processor", true, true}, {"automation", false, false}};
    std::vector<float> initial;
    std::vector<float> loaded;
    for (const Case& c : cases)
    {
        auto host = LoadPlugin();
        ASSERT_NE(host, nullptr);
        if (initial.empty())
            initial = Values(*host);
        vst3host::RenderSettings settings;
        settings.seconds = 3.0;
        settings.notes = vst3host::DemoBassLine(2);
        settings.sampleAccurate = c.sampleAccurate;
        if (c.midi)
            settings.midi.push_back({44100, juce::MidiMessage::programChange(1, 1)});
        else
            settings.automation.push_back({"VST_ProgramChange_0", 1.0, 1.0f / 127.0f});
        const auto audio = host->Render(settings);
        const std::vector<float> after = Values(*host);
        EXPECT_GT(Differences(initial, after), 5u) << c.name;
        if (loaded.empty())
            loaded = after;
        EXPECT_EQ(Differences(loaded, after), 0u) << c.name;
        EXPECT_GT(RmsDb(audio, 0.0, 1.0), -60.0) << c.name;
        EXPECT_GT(RmsDb(audio, 1.5, 3.0), -60.0) << c.name;
    }
}

TEST(HostedProgram, AMidiFileGivesItsProgramChangesWithItsNotes)
{
    testkit::TempDir folder;
    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::noteOn(1, 45, static_cast<juce::uint8>(100)), 0.0);
    track.addEvent(juce::MidiMessage::noteOff(1, 45), 96.0);
    track.addEvent(juce::MidiMessage::programChange(3, 5), 192.0);
    juce::MidiFile file;
    file.setTicksPerQuarterNote(96);
    file.addTrack(track);
    const juce::File path(juce::String((folder.Path() / "program.mid").string()));
    {
        juce::FileOutputStream stream(path);
        ASSERT_TRUE(stream.openedOk());
        ASSERT_TRUE(file.writeTo(stream));
    }
    std::vector<vst3host::NoteEvent> notes;
    std::vector<vst3host::BeatEvent> programs;
    double tempo = 120.0;
    std::string error;
    ASSERT_TRUE(vst3host::ReadMidiFile(path.getFullPathName().toStdString(), notes, tempo, error, &programs)) << error;
    ASSERT_EQ(notes.size(), 1u);
    ASSERT_EQ(programs.size(), 1u);
    EXPECT_DOUBLE_EQ(programs[0].beat, 2.0);
    EXPECT_EQ(programs[0].message.getChannel(), 3);
    EXPECT_EQ(programs[0].message.getProgramChangeNumber(), 5);
}

// A note that comes with a program change (at its tick, or a few milliseconds after) plays with the new preset for
// as long as it is held, at every block size: the MIDI file's change through the toolkit and straight to the
// processor, and the host's program parameter set with the note. Before, the end of the preset's load stopped the
// note within 50 ms and left silence until the next note-on.
TEST(HostedProgram, ANoteThatComesWithAProgramChangePlaysWithTheNewPreset)
{
    const testkit::ScopedEnv seeds("ZORVEK_RANDOM_SEED", "7");
    struct Way
    {
        const char* name;
        bool automation;
        bool sampleAccurate;
        double noteDelay; // seconds after the change
    };
    // The values program 10 gives.
    std::vector<float> expected;
    {
        auto host = LoadPlugin();
        ASSERT_NE(host, nullptr);
        vst3host::RenderSettings settings;
        settings.seconds = 0.5;
        settings.midi.push_back({0, juce::MidiMessage::programChange(1, 10)});
        host->Render(settings);
        expected = Values(*host);
    }
    const Way ways[] = {{"MIDI file through the toolkit", false, false, 0.0},
                        {"MIDI file to the processor", false, true, 0.0},
                        {"MIDI file, the note 4 ms later", false, true, 0.004},
                        {"program parameter", true, false, 0.0}};
    for (const int blockSize : {128, 512, 1024})
        for (const Way& way : ways)
        {
            const std::string label = std::string(way.name) + " at blocks of " + std::to_string(blockSize);
            const MidiTake take = WriteAndReadMidiFile(
                way.automation ? std::vector<std::pair<double, int>> {}
                               : std::vector<std::pair<double, int>> {{0.5, 3}, {2.5, 10}},
                {{0.5 + way.noteDelay, 2.0, 45}, {2.5 + way.noteDelay, 3.9, 45}});
            ASSERT_EQ(take.notes.size(), 2u) << label;
            std::string error;
            auto host = vst3host::HeadlessHost::Load(ZORVEK3_BUNDLE, kRate, blockSize, error);
            ASSERT_NE(host, nullptr) << error;
            vst3host::RenderSettings settings;
            settings.seconds = 4.0;
            settings.notes = take.notes;
            settings.beatMidi = take.programs;
            settings.sampleAccurate = way.sampleAccurate;
            if (way.automation)
                settings.automation = {{"VST_ProgramChange_0", 0.5, 3.0f / 127.0f},
                                       {"VST_ProgramChange_0", 2.5, 10.0f / 127.0f}};
            const auto audio = host->Render(settings);
            ASSERT_EQ(audio.getNumSamples(), static_cast<int>(4.0 * kRate)) << label;
            EXPECT_EQ(Differences(expected, Values(*host)), 0u) << label << ": the preset of program 10";
            EXPECT_GT(RmsDb(audio, 0.7, 2.0), -50.0) << label << ": the first note";
            EXPECT_GT(RmsDb(audio, 2.7, 3.9), -50.0) << label << ": the second note";
        }
}

// A key held through a program change sounds on with the new preset, without a new note-on: a plain note, and the
// key that plays the pattern of "Acid Line" (program 0, which the take also starts with).
TEST(HostedProgram, AKeyHeldThroughAProgramChangeSoundsOnWithTheNewPreset)
{
    const testkit::ScopedEnv seeds("ZORVEK_RANDOM_SEED", "7");
    struct Case
    {
        const char* name;
        std::vector<std::pair<double, int>> programs;
        double change; // seconds
        double noteFrom;
    };
    const Case cases[] = {{"a held note", {{1.0, 3}}, 1.0, 0.1},
                          {"a held pattern key", {{0.0, 0}, {2.0, 1}}, 2.0, 0.0}};
    for (const int blockSize : {128, 512, 1024})
        for (const Case& c : cases)
        {
            const std::string label = std::string(c.name) + " at blocks of " + std::to_string(blockSize);
            const MidiTake take = WriteAndReadMidiFile(c.programs, {{c.noteFrom, 3.9, 45}});
            std::string error;
            auto host = vst3host::HeadlessHost::Load(ZORVEK3_BUNDLE, kRate, blockSize, error);
            ASSERT_NE(host, nullptr) << error;
            vst3host::RenderSettings settings;
            settings.seconds = 4.0;
            settings.notes = take.notes;
            settings.beatMidi = take.programs;
            const auto audio = host->Render(settings);
            ASSERT_EQ(audio.getNumSamples(), static_cast<int>(4.0 * kRate)) << label;
            EXPECT_GT(RmsDb(audio, 0.2, c.change), -50.0) << label << ": before the change";
            EXPECT_GT(RmsDb(audio, c.change + 0.2, 3.9), -50.0) << label << ": after the change";
        }
}
