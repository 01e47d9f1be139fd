// Programs through the built bundle as hosts use them: the names a host lists, and a program change sent as
// MIDI or as automation of the program parameter, in a render faster than real time.
#include "testkit/ScopedEnv.h"
#include "testkit/SignalAnalysis.h"
#include "testkit/TempDir.h"
#include "tools/vst3host/HeadlessHost.h"
#include "tools/vst3host/tests/EffectTypeRound.h"
#include "tools/vst3host/tests/JuceEnvironment.h"
#include "tools/vst3host/tests/OctaveBands.h"
#include "tools/vst3host/tests/ParameterValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace juce
{
// The toolkit's Linux message loop step, defined by juce_events without a public declaration.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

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

using vst3hosttest::Values;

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

bool WriteMidiFile(const juce::File& path, const std::vector<std::pair<double, int>>& programs,
                   const std::vector<TimedNote>& notes)
{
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
    juce::FileOutputStream stream(path);
    return stream.openedOk() && file.writeTo(stream);
}

MidiTake WriteAndReadMidiFile(const std::vector<std::pair<double, int>>& programs, const std::vector<TimedNote>& notes)
{
    testkit::TempDir folder;
    const juce::File path(juce::String((folder.Path() / "take.mid").string()));
    MidiTake take;
    if (!WriteMidiFile(path, programs, notes))
        return take;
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

namespace
{
// A line of eighth notes (0.2 s each, two a beat at 120 beats a minute, from 0.5 s) with a program change every
// beat, in turn on the beat's first note, 22 ms before it, and under it (0.15 s in, so that it is the beat's
// second note that starts with it).
struct ProgramLine
{
    std::vector<std::pair<double, int>> changes; // seconds, program
    std::vector<TimedNote> notes;
    double seconds = 0.0;

    // The program of the last change at or before the time; -1 before the first.
    int ProgramAt(double time) const
    {
        int program = -1;
        for (const auto& [when, number] : changes)
            if (when <= time + 1e-9)
                program = number;
        return program;
    }
};

// onTick: every change on the tick of its beat's first note.
ProgramLine MakeProgramLine(int beats, const std::vector<int>& programs, bool onTick = false)
{
    ProgramLine line;
    for (int b = 0; b < beats; ++b)
    {
        const double beat = 0.5 + 0.5 * b;
        const int placement = onTick ? 0 : b % 3;
        line.changes.push_back({placement == 0   ? beat
                                : placement == 1 ? beat - 0.022
                                                 : beat + 0.15,
                                programs[static_cast<size_t>(b) % programs.size()]});
        for (const double from : {beat, beat + 0.25})
            line.notes.push_back({from, from + 0.2, 43 + b % 5});
    }
    line.seconds = 0.5 + 0.5 * beats + 0.3;
    return line;
}

// The level and the brightness (the level of the first difference over the level) of the left channel over
// 5 to 45 ms and 55 to 95 ms after `from`, in dB: a few periods of the line's notes each.
std::array<double, 4> SoundShape(const juce::AudioBuffer<float>& audio, double from)
{
    std::array<double, 4> shape {};
    const auto db = [](double level) { return level > 1e-6 ? 20.0 * std::log10(level) : -120.0; };
    for (size_t w = 0; w < 2; ++w)
    {
        const auto start = static_cast<int>((from + 0.005 + 0.05 * static_cast<double>(w)) * kRate);
        const auto count = static_cast<int>(0.04 * kRate);
        const float* samples = audio.getReadPointer(0) + start;
        double level = 0.0;
        double step = 0.0;
        for (int i = 0; i < count; ++i)
        {
            level += static_cast<double>(samples[i]) * samples[i];
            const double difference = static_cast<double>(samples[i]) - samples[i - 1];
            step += difference * difference;
        }
        shape[2 * w] = db(std::sqrt(level / count));
        shape[2 * w + 1] = db(std::sqrt(step / count)) - shape[2 * w];
    }
    return shape;
}

// Of the references (program and its render), the one whose level shape at `from` is nearest the render's.
int NearestProgram(const juce::AudioBuffer<float>& audio, double from,
                   const std::vector<std::pair<int, juce::AudioBuffer<float>>>& references)
{
    const std::array<double, 4> shape = SoundShape(audio, from);
    int best = -1;
    double bestDistance = 0.0;
    for (const auto& [program, reference] : references)
    {
        const std::array<double, 4> other = SoundShape(reference, from);
        double distance = 0.0;
        for (size_t i = 0; i < shape.size(); ++i)
            distance += std::fabs(shape[i] - other[i]);
        if (best < 0 || distance < bestDistance)
        {
            best = program;
            bestDistance = distance;
        }
    }
    return best;
}

// Runs of at least `shortest` seconds of exact zero in the left channel while the notes are held (of the notes
// that start at or after `from`), and the longest run in ms.
int ZeroRunsInNotes(const juce::AudioBuffer<float>& audio, const std::vector<TimedNote>& notes, double& longestMs,
                    double shortest = 0.0005, double from = 0.0)
{
    int runs = 0;
    longestMs = 0.0;
    for (const TimedNote& note : notes)
    {
        if (note.from < from)
            continue;
        const auto from = static_cast<int>((note.from + 0.003) * kRate);
        const int to = std::min(static_cast<int>(note.to * kRate), audio.getNumSamples());
        int length = 0;
        for (int i = from; i < to; ++i)
        {
            length = audio.getSample(0, i) == 0.0f ? length + 1 : 0;
            longestMs = std::max(longestMs, 1000.0 * length / kRate);
            if (length == static_cast<int>(shortest * kRate))
                ++runs;
        }
    }
    return runs;
}

struct LineFigures
{
    // Runs of zero of 0.5 ms or more in the notes that start at or after the first change.
    int zeroRuns = 0;
    // Notes below -50 dB over their held part.
    int silentNotes = 0;
    double longestZeroMs = 0.0;
    // Notes whose start plays another program than the one of the last change before them.
    int wrongStarts = 0;
    // Notes that no change falls under whose second half plays another program than the one of the last change
    // before them.
    int wrongEnds = 0;
    // The start times of the notes counted, for the failure message.
    std::string wrongNotes;
};

LineFigures Measure(const juce::AudioBuffer<float>& audio, const ProgramLine& line,
                    const std::vector<std::pair<int, juce::AudioBuffer<float>>>& references)
{
    LineFigures figures;
    figures.zeroRuns = ZeroRunsInNotes(audio, line.notes, figures.longestZeroMs, 0.0005,
                                       line.changes.empty() ? 0.0 : line.changes.front().first);
    for (size_t n = 0; n < line.notes.size(); ++n)
    {
        const TimedNote& note = line.notes[n];
        if (RmsDb(audio, note.from + 0.003, note.to) < -50.0)
        {
            ++figures.silentNotes;
            figures.wrongNotes += " silent " + std::to_string(note.from) + " s";
        }
        const bool wrongStart = NearestProgram(audio, note.from + 0.003, references) != line.ProgramAt(note.from);
        figures.wrongStarts += wrongStart ? 1 : 0;
        if (wrongStart)
            figures.wrongNotes += " " + std::to_string(note.from) + " s";
        const bool changeUnder = line.ProgramAt(note.to) != line.ProgramAt(note.from);
        figures.wrongEnds += !changeUnder &&
                                     NearestProgram(audio, note.from + 0.1, references) != line.ProgramAt(note.from)
                                 ? 1
                                 : 0;
        if (!changeUnder && NearestProgram(audio, note.from + 0.1, references) != line.ProgramAt(note.from))
            figures.wrongNotes += " the end of " + std::to_string(note.from) + " s";
    }
    return figures;
}

// The line's notes with the program loaded before them and no change: what each note should sound like.
std::vector<std::pair<int, juce::AudioBuffer<float>>> RenderReferences(const ProgramLine& line,
                                                                       const std::vector<int>& programs)
{
    std::vector<std::pair<int, juce::AudioBuffer<float>>> references;
    const MidiTake take = WriteAndReadMidiFile({}, line.notes);
    for (const int program : programs)
    {
        auto host = LoadPlugin();
        if (host == nullptr)
            return {};
        vst3host::RenderSettings settings;
        settings.pace = vst3host::RenderSettings::Pace::Offline;
        settings.seconds = line.seconds;
        settings.notes = take.notes;
        settings.midi.push_back({0, juce::MidiMessage::programChange(1, program)});
        references.emplace_back(program, host->Render(settings));
    }
    return references;
}

// How a host delivers the line's changes: as MIDI or as the program parameter, through the toolkit (which tells
// the controller of the parameter too) or straight to the processor (the parameter in its input only).
struct Delivery
{
    const char* name;
    bool automation;
    bool processorOnly;
};
const Delivery kDeliveries[] = {{"MIDI through the toolkit", false, false},
                                {"the program parameter through the toolkit", true, false},
                                {"MIDI to the processor", false, true},
                                {"the program parameter to the processor only", true, true}};

// What the host sets with each of a line's changes: (parameter title, normalised value) per change.
using ChangeValues = std::vector<std::vector<std::pair<std::string, float>>>;

// The line played at the block size and pace, its changes as MIDI or as automation of the program parameter, with
// the host's further automation; empty when the plug-in does not load.
juce::AudioBuffer<float> RenderLine(const ProgramLine& line, const MidiTake& take, int blockSize,
                                    vst3host::RenderSettings::Pace pace, bool automation, bool processorOnly = false,
                                    const std::vector<vst3host::Automation>& extra = {})
{
    std::string error;
    auto host = vst3host::HeadlessHost::Load(ZORVEK3_BUNDLE, kRate, blockSize, error);
    EXPECT_NE(host, nullptr) << error;
    if (host == nullptr)
        return {};
    vst3host::RenderSettings settings;
    settings.pace = pace;
    settings.seconds = line.seconds;
    settings.notes = take.notes;
    settings.sampleAccurate = processorOnly;
    if (automation)
        for (const auto& [when, program] : line.changes)
            settings.automation.push_back({"VST_ProgramChange_0", when, static_cast<float>(program) / 127.0f});
    else
        settings.beatMidi = take.programs;
    settings.automation.insert(settings.automation.end(), extra.begin(), extra.end());
    return host->Render(settings);
}

// The values as the host's automation: at each change's sample, after the program, or with `afterBlock` at the
// start of the block of that size after the change's own. The toolkit hands values over at the start of a block,
// where they would come before a change later in the block and give way to it.
std::vector<vst3host::Automation> ValuesAutomation(const ProgramLine& line, const ChangeValues& values,
                                                   int afterBlock = 0)
{
    std::vector<vst3host::Automation> automation;
    for (size_t i = 0; i < values.size() && i < line.changes.size(); ++i)
    {
        double at = line.changes[i].first;
        if (afterBlock > 0)
            at = static_cast<double>((std::llround(at * kRate) / afterBlock + 1) * afterBlock) / kRate;
        for (const auto& [title, value] : values[i])
            automation.push_back({title, at, value});
    }
    return automation;
}

// Presets without a pattern that sound apart in their level, brightness and decay: Deep Sine Sub, Square Acid,
// Tape Squelch and Init.
const std::vector<int> kLinePrograms = {4, 24, 29, 11};
} // namespace

// An eighth-note line with a program change every beat (on the tick of the beat's first note, or 22 ms before
// it, or under it), rendered offline as fast as the host can, on a worker while the message thread runs and on
// the message thread itself, however the host delivers the changes: every note plays its program from its first
// sample to its end, none is silent and none has a run of zero. Before, every note that came with a change was
// silent while the render waited 10 s for the controller at each change (a host that sends the program
// parameter to the processor only loaded nothing).
TEST(HostedProgram, AnOfflineRenderPlaysEveryNoteWithItsProgram)
{
    const testkit::ScopedEnv seeds("ZORVEK_RANDOM_SEED", "7");
    using Pace = vst3host::RenderSettings::Pace;
    for (const bool onTick : {true, false})
    {
        const ProgramLine line = MakeProgramLine(12, kLinePrograms, onTick);
        const auto references = RenderReferences(line, kLinePrograms);
        ASSERT_EQ(references.size(), kLinePrograms.size());
        const MidiTake take = WriteAndReadMidiFile(line.changes, line.notes);
        for (const Pace pace : {Pace::Offline, Pace::OfflineOnCaller})
            for (const Delivery& delivery : kDeliveries)
                for (const int blockSize : {128, 512, 1024})
                {
                    const std::string label = std::string(delivery.name) +
                                              (pace == Pace::Offline ? " on a worker" : " on the message thread") +
                                              (onTick ? ", changes on the tick" : ", changes around the tick") +
                                              " at blocks of " + std::to_string(blockSize);
                    const auto started = std::chrono::steady_clock::now();
                    const auto audio = RenderLine(line, take, blockSize, pace, delivery.automation,
                                                  delivery.processorOnly);
                    const double took =
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
                    ASSERT_EQ(audio.getNumSamples(), static_cast<int>(std::llround(line.seconds * kRate))) << label;
                    const LineFigures figures = Measure(audio, line, references);
                    std::printf("offline, %s: %.1f s loaded and played in %.2f s, %d silent, %d runs of zero, %d of "
                                "%zu notes start and %d end with another program\n",
                                label.c_str(), line.seconds, took, figures.silentNotes, figures.zeroRuns,
                                figures.wrongStarts, line.notes.size(), figures.wrongEnds);
                    EXPECT_EQ(figures.silentNotes, 0) << label << ":" << figures.wrongNotes;
                    EXPECT_EQ(figures.zeroRuns, 0) << label << ": the longest " << figures.longestZeroMs << " ms";
                    EXPECT_EQ(figures.wrongStarts, 0) << label << ":" << figures.wrongNotes;
                    EXPECT_EQ(figures.wrongEnds, 0) << label << ":" << figures.wrongNotes;
                }
    }
    // A 33 s line of 128 notes, 64 of them with a change, exported on the message thread: the time it takes is
    // shown (641 s before, at 10 s a change). The references play each program through the whole line, so past the
    // short lines the state a note finds (a glide from the note before, say) tells less of the program; the count
    // of starts is shown, not checked.
    const ProgramLine line = MakeProgramLine(64, kLinePrograms, true);
    const auto references = RenderReferences(line, kLinePrograms);
    ASSERT_EQ(references.size(), kLinePrograms.size());
    const MidiTake take = WriteAndReadMidiFile(line.changes, line.notes);
    const auto started = std::chrono::steady_clock::now();
    const auto audio = RenderLine(line, take, 512, Pace::OfflineOnCaller, false);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    const LineFigures figures = Measure(audio, line, references);
    std::printf("offline on the message thread, a %.1f s line with %zu changes: played in %.2f s, %d silent, %d runs "
                "of zero, %d of %zu notes start and %d end with another program\n",
                line.seconds, line.changes.size(), took, figures.silentNotes, figures.zeroRuns, figures.wrongStarts,
                line.notes.size(), figures.wrongEnds);
    EXPECT_EQ(figures.silentNotes, 0) << figures.wrongNotes;
    EXPECT_EQ(figures.zeroRuns, 0) << "the longest " << figures.longestZeroMs << " ms";
    EXPECT_EQ(figures.wrongEnds, 0) << figures.wrongNotes;
}

// The same line of changes on the tick played in real time at three block sizes, as MIDI through the toolkit and
// as the program parameter to the processor only: every note starts and ends with its program, none is silent,
// no change cuts a run of zero into a note. Before, nearly every note that came with a change started with the
// program before, fell to zero for 1 to 1.25 ms and started again (and the parameter to the processor only
// loaded nothing).
TEST(HostedProgram, ARealTimeRenderChangesProgramsWithoutADropout)
{
    const testkit::ScopedEnv seeds("ZORVEK_RANDOM_SEED", "7");
    const ProgramLine line = MakeProgramLine(6, kLinePrograms, true);
    const auto references = RenderReferences(line, kLinePrograms);
    ASSERT_EQ(references.size(), kLinePrograms.size());
    const MidiTake take = WriteAndReadMidiFile(line.changes, line.notes);
    for (const Delivery& delivery : {kDeliveries[0], kDeliveries[3]})
        for (const int blockSize : {128, 512, 1024})
        {
            const std::string label = std::string(delivery.name) + " at blocks of " + std::to_string(blockSize);
            const auto audio = RenderLine(line, take, blockSize, vst3host::RenderSettings::Pace::RealTime,
                                          delivery.automation, delivery.processorOnly);
            ASSERT_EQ(audio.getNumSamples(), static_cast<int>(std::llround(line.seconds * kRate))) << label;
            const LineFigures figures = Measure(audio, line, references);
            std::printf("real time, %s: %d silent, %d runs of zero (the longest %.1f ms), %d of %zu notes start "
                        "with another program, %d end with another\n",
                        label.c_str(), figures.silentNotes, figures.zeroRuns, figures.longestZeroMs,
                        figures.wrongStarts, line.notes.size(), figures.wrongEnds);
            EXPECT_EQ(figures.silentNotes, 0) << label << ":" << figures.wrongNotes;
            EXPECT_EQ(figures.zeroRuns, 0) << label << ": the longest " << figures.longestZeroMs << " ms";
            EXPECT_EQ(figures.wrongStarts, 0) << label << ":" << figures.wrongNotes;
            EXPECT_EQ(figures.wrongEnds, 0) << label << ":" << figures.wrongNotes;
        }
}

namespace
{
// Presets whose first effect is, in turn, every effect type and none, with the second effect's reverb, equaliser
// and bit crusher: each type is arrived at and left, those that build line memory (reverb, delay, tape echo,
// octaver delay, chorus, flanger) from and to types that build none and from and to each other.
const std::vector<int> kEffectLine = {11, 16, 5, 19, 32, 31, 30, 6, 12, 1,  14, 17,
                                      26, 3,  7, 27, 24, 2,  21, 9, 16, 30, 6,  11};
// What a real-time stretch may differ by before the type it brings has its line memory (10 to 20 ms).
constexpr double kArrival = 0.1;

// The energy of the difference of two renders over [from, to), against the energy of the first, in dB.
double DifferenceDb(const juce::AudioBuffer<float>& reference, const juce::AudioBuffer<float>& other, double from,
                    double to)
{
    double signal = 0.0;
    double difference = 0.0;
    for (int c = 0; c < reference.getNumChannels(); ++c)
        for (auto i = static_cast<int>(from * kRate); i < static_cast<int>(to * kRate); ++i)
        {
            const double x = reference.getSample(c, i);
            signal += x * x;
            difference += (x - other.getSample(c, i)) * (x - other.getSample(c, i));
        }
    return 10.0 * std::log10((difference + 1e-30) / (signal + 1e-30));
}

using vst3hosttest::BandDistance;
using vst3hosttest::OctaveBands;
} // namespace

// A line that changes program every beat through every effect type (kEffectLine), rendered offline and in real
// time at blocks of 128, 512 and 1024, as MIDI through the toolkit and as the program parameter sent to the
// processor only: each real-time stretch, from 0.1 s after its change, is the offline render of the same line
// within -60 dB sample by sample, and each offline stretch has the octave bands of its program's own render
// nearer than any other program's. Before, a distortion after a reverb played another drive model for as long
// as it stayed (2.4 dB quieter), the super unison, octaver delay, chorus and two effects in series after a type
// that waited for its memory played other phases or echoes (up to +2 dB), and a reverb that waited missed the
// input of its wait.
TEST(HostedProgram, EveryEffectTypePlaysInRealTimeAsTheExportWhateverCameBefore)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Its 24 real-time and offline renders take minutes unsanitized; the slots' catch-up it relies on runs
    // under the sanitizers in the engine's own effect-slot tests.
    GTEST_SKIP() << "too slow for a sanitized tree's time limit";
#endif
    const testkit::ScopedEnv seeds("ZORVEK_RANDOM_SEED", "7");
    using Pace = vst3host::RenderSettings::Pace;
    const ProgramLine line = MakeProgramLine(static_cast<int>(kEffectLine.size()), kEffectLine, true);
    std::vector<int> programs = kEffectLine;
    std::sort(programs.begin(), programs.end());
    programs.erase(std::unique(programs.begin(), programs.end()), programs.end());
    const MidiTake take = WriteAndReadMidiFile(line.changes, line.notes);
    // Each program's own render: the line with every change to that program, so that a pattern starts where it
    // does in the line.
    std::vector<std::pair<int, juce::AudioBuffer<float>>> references;
    for (const int program : programs)
    {
        ProgramLine own = line;
        for (auto& change : own.changes)
            change.second = program;
        references.emplace_back(
            program, RenderLine(own, WriteAndReadMidiFile(own.changes, own.notes), 512, Pace::Offline, false));
        ASSERT_EQ(references.back().second.getNumSamples(), static_cast<int>(std::llround(line.seconds * kRate)));
    }
    for (const Delivery& delivery : {kDeliveries[0], kDeliveries[3]})
        for (const int blockSize : {128, 512, 1024})
        {
            const std::string label = std::string(delivery.name) + " at blocks of " + std::to_string(blockSize);
            const auto offline = RenderLine(line, take, blockSize, Pace::Offline, delivery.automation,
                                            delivery.processorOnly);
            const auto live = RenderLine(line, take, blockSize, Pace::RealTime, delivery.automation,
                                         delivery.processorOnly);
            ASSERT_EQ(offline.getNumSamples(), static_cast<int>(std::llround(line.seconds * kRate))) << label;
            ASSERT_EQ(live.getNumSamples(), offline.getNumSamples()) << label;
            double worst = -300.0;
            int wrongSpectra = 0;
            for (size_t i = 0; i < line.changes.size(); ++i)
            {
                const auto [from, program] = line.changes[i];
                const double to = i + 1 < line.changes.size() ? line.changes[i + 1].first : line.seconds;
                const std::string stretch = label + ", program " + std::to_string(program) + " at " +
                                            std::to_string(from) + " s";
                const double difference = DifferenceDb(offline, live, from + kArrival, to);
                worst = std::max(worst, difference);
                EXPECT_LT(difference, -60.0) << stretch << " in real time against offline";
                const auto bands = OctaveBands(offline, kRate, from + 0.01, to);
                double own = 0.0;
                double nearestOther = 1e9;
                for (const auto& [number, reference] : references)
                {
                    const double distance = BandDistance(bands, OctaveBands(reference, kRate, from + 0.01, to));
                    if (number == program)
                        own = distance;
                    else
                        nearestOther = std::min(nearestOther, distance);
                }
                wrongSpectra += own < nearestOther ? 0 : 1;
                EXPECT_LT(own, nearestOther) << stretch << ": offline, its bands are " << own
                                             << " dB from its own render's, another program's " << nearestOther;
            }
            std::printf("%s: the real-time stretches at most %.1f dB from the offline ones past %.0f ms, %d of %zu "
                        "offline stretches nearer another program\n",
                        label.c_str(), worst, 1000.0 * kArrival, wrongSpectra, line.changes.size());
        }
}

namespace
{
// Presets with their effects on and the second to fourth slots empty, the first holding in turn a reverb, a
// distortion, a chorus, a delay and a phaser: Pluck Chamber, Dirty Lead, Warm Chorus, Night Drive and Phased Round.
const std::vector<int> kSlotLinePrograms = {16, 5, 32, 13, 14};
constexpr int kInit = 11;

// A change every beat through the effect type round in one slot (from 0), the host setting the slot's type with
// each program; the last change comes back to the first step.
struct SlotLine
{
    ProgramLine line;
    ChangeValues values;
    // Each change's type.
    std::vector<int> types;
};

// The slot's type, and a mix that lets it be heard: the programs leave the slot dry.
std::vector<std::pair<std::string, float>> SlotValues(size_t slot, int type)
{
    return {{vst3hosttest::EffectTypeTitle(slot), static_cast<float>(vst3hosttest::EffectTypeValue(type))},
            {vst3hosttest::EffectMixTitle(slot), 0.5f}};
}

// The mean distance of two band lists over the bands within 30 dB of the loudest of either, in dB: further down a
// faint tail of what came before (an echo of a change) would outweigh the sound.
double AudibleBandDistance(const std::array<double, 8>& a, const std::array<double, 8>& b)
{
    const double loudest = std::max(*std::max_element(a.begin(), a.end()), *std::max_element(b.begin(), b.end()));
    double distance = 0.0;
    int bands = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::max(a[i], b[i]) >= loudest - 30.0)
        {
            distance += std::fabs(a[i] - b[i]);
            ++bands;
        }
    return distance / bands;
}

// Where the line's stretch of the change ends, in seconds.
double StretchEnd(const ProgramLine& line, size_t change)
{
    return change + 1 < line.changes.size() ? line.changes[change + 1].first : line.seconds;
}

SlotLine MakeSlotLine(size_t slot)
{
    const size_t steps = vst3hosttest::kEffectTypeRound.size() + 1;
    SlotLine made;
    made.line = MakeProgramLine(static_cast<int>(steps), kSlotLinePrograms, true);
    for (size_t i = 0; i < steps; ++i)
    {
        const int type = vst3hosttest::EffectTypeAt(slot, i);
        made.types.push_back(type);
        made.values.push_back(SlotValues(slot, type));
    }
    return made;
}

// The slot's line through the delivery, offline and in real time at the block sizes: each real-time stretch from
// kArrival after its change is the offline render of the same line within -60 dB sample by sample, and each
// offline stretch has the audible octave bands of its own render (the line with every change to its program and
// type) nearer than those of any other program's with the same type. Through the toolkit the values come a block after
// the change, as they do in its references: one block size alone.
void PlayEveryTypeInSlot(size_t slot, const Delivery& delivery, const std::vector<int>& blockSizes)
{
    const testkit::ScopedEnv seeds("ZORVEK_RANDOM_SEED", "7");
    using Pace = vst3host::RenderSettings::Pace;
    {
        auto host = LoadPlugin();
        ASSERT_NE(host, nullptr);
        for (const auto& [title, value] : SlotValues(slot, 0))
            ASSERT_NE(host->FindParameter(title), nullptr) << title;
    }
    const SlotLine made = MakeSlotLine(slot);
    const ProgramLine& line = made.line;
    const MidiTake take = WriteAndReadMidiFile(line.changes, line.notes);
    const auto length = static_cast<int>(std::llround(line.seconds * kRate));
    // The references of every program of the line with each type: the line with every change to that program and
    // type, up to the end of the type's last stretch, each change come to from Init 5 ms before, so that the
    // program and the type start anew at each, as in the line (a chorus would otherwise be at another phase, a
    // type that echoes would have echoed the whole line).
    const int valuesAfterBlock = delivery.processorOnly ? 0 : blockSizes.front();
    ASSERT_TRUE(delivery.processorOnly || blockSizes.size() == 1);
    std::map<std::pair<int, int>, juce::AudioBuffer<float>> references;
    for (size_t i = 0; i < line.changes.size(); ++i)
    {
        const int type = made.types[i];
        for (const int program : kSlotLinePrograms)
        {
            if (references.count({program, type}) != 0)
                continue;
            ProgramLine own = line;
            for (size_t j = i; j < line.changes.size(); ++j)
                if (made.types[j] == type)
                    own.seconds = StretchEnd(line, j);
            for (auto& change : own.changes)
                change.second = program;
            const ChangeValues values(own.changes.size(), SlotValues(slot, type));
            std::vector<vst3host::Automation> anew;
            for (size_t j = 1; j < own.changes.size(); ++j)
                anew.push_back({"VST_ProgramChange_0", own.changes[j].first - 0.005, kInit / 127.0f});
            std::vector<vst3host::Automation> automation = ValuesAutomation(own, values, valuesAfterBlock);
            automation.insert(automation.end(), anew.begin(), anew.end());
            auto audio = RenderLine(own, take, 512, Pace::Offline, true, true, automation);
            ASSERT_EQ(audio.getNumSamples(), static_cast<int>(std::llround(own.seconds * kRate)));
            references.emplace(std::make_pair(program, type), std::move(audio));
        }
    }
    for (const int blockSize : blockSizes)
    {
        const std::string label = "FX" + std::to_string(slot + 1) + ", " + delivery.name + " at blocks of " +
                                  std::to_string(blockSize);
        const auto values = ValuesAutomation(line, made.values, delivery.processorOnly ? 0 : blockSize);
        const auto offline = RenderLine(line, take, blockSize, Pace::Offline, delivery.automation,
                                        delivery.processorOnly, values);
        const auto live = RenderLine(line, take, blockSize, Pace::RealTime, delivery.automation, delivery.processorOnly,
                                     values);
        ASSERT_EQ(offline.getNumSamples(), length) << label;
        ASSERT_EQ(live.getNumSamples(), length) << label;
        double worst = -300.0;
        int wrongSpectra = 0;
        for (size_t i = 0; i < line.changes.size(); ++i)
        {
            const auto [from, program] = line.changes[i];
            const double to = StretchEnd(line, i);
            const std::string stretch = label + ", program " + std::to_string(program) + " with type " +
                                        std::to_string(made.types[i]) + " after type " +
                                        std::to_string(made.types[(i + made.types.size() - 1) % made.types.size()]) +
                                        " at " + std::to_string(from) + " s";
            const double difference = DifferenceDb(offline, live, from + kArrival, to);
            worst = std::max(worst, difference);
            EXPECT_LT(difference, -60.0) << stretch << " in real time against offline";
            const auto bands = OctaveBands(offline, kRate, from + 0.01, to);
            double own = 0.0;
            double nearestOther = 1e9;
            int nearestProgram = -1;
            for (const int other : kSlotLinePrograms)
            {
                const double distance = AudibleBandDistance(
                    bands, OctaveBands(references.at({other, made.types[i]}), kRate, from + 0.01, to));
                if (other == program)
                    own = distance;
                else if (distance < nearestOther)
                {
                    nearestOther = distance;
                    nearestProgram = other;
                }
            }
            wrongSpectra += own < nearestOther ? 0 : 1;
            EXPECT_LT(own, nearestOther) << stretch << ": offline, its bands are " << own
                                         << " dB from its own render's, program " << nearestProgram
                                         << "'s with the type " << nearestOther;
        }
        std::printf("%s: the real-time stretches at most %.1f dB from the offline ones past %.0f ms, %d of %zu "
                    "offline stretches nearer another program's\n",
                    label.c_str(), worst, 1000.0 * kArrival, wrongSpectra, line.changes.size());
    }
}

struct SlotCase
{
    size_t slot; // from 0
    size_t delivery;
    std::vector<int> blockSizes;
};

// Also the case's name in the test list.
void PrintTo(const SlotCase& c, std::ostream* out)
{
    *out << "FX" << c.slot + 1 << ", " << kDeliveries[c.delivery].name << " at blocks of " << c.blockSizes.front();
    for (size_t i = 1; i < c.blockSizes.size(); ++i)
        *out << (i + 1 == c.blockSizes.size() ? " and " : ", ") << c.blockSizes[i];
}

class HostedProgramSlot : public testing::TestWithParam<SlotCase>
{};

// Slots 2 to 4: by the program parameter to the processor only at every block size, by MIDI through the toolkit
// at each block size apart (its references are the block size's).
std::vector<SlotCase> SlotCases()
{
    std::vector<SlotCase> cases;
    for (const size_t slot : {1, 2, 3})
    {
        cases.push_back({slot, 3, {128, 512, 1024}});
        for (const int blockSize : {128, 512, 1024})
            cases.push_back({slot, 0, {blockSize}});
    }
    return cases;
}
} // namespace

// The host sets the type of the second, third or fourth effect slot with every program change, through the whole
// type round (each type arrived at and left, those that build line memory from and to those that build none and
// from and to each other), the changes as MIDI through the toolkit or as the program parameter to the processor
// only: in real time every stretch plays as the export of the same line, and the export as each program with its
// type.
TEST_P(HostedProgramSlot, EveryEffectTypePlaysInRealTimeAsTheExport)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Its renders take minutes unsanitized; the slots' catch-up runs under the sanitizers in the engine's own
    // effect-slot tests.
    GTEST_SKIP() << "too slow for a sanitized tree's time limit";
#endif
    PlayEveryTypeInSlot(GetParam().slot, kDeliveries[GetParam().delivery], GetParam().blockSizes);
}

INSTANTIATE_TEST_SUITE_P(SecondToFourth, HostedProgramSlot, testing::ValuesIn(SlotCases()));

// The host's current program and every channel's program parameter follow the program that loaded: set by the
// host, by MIDI, and a number past the bank, which loads nothing and leaves the host showing the program that
// plays. Before, the parameters read 0 (Acid Line) whatever played.
TEST(HostedProgram, TheHostIsShownTheProgramThatLoaded)
{
    auto host = LoadPlugin();
    ASSERT_NE(host, nullptr);
    auto& plugin = host->Plugin();
    const auto programParameters = [&] {
        std::vector<int> programs;
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName(1024).startsWith("VST_ProgramChange_"))
                programs.push_back(static_cast<int>(std::lround(parameter->getValue() * 127.0f)));
        return programs;
    };
    // Plays a moment, then lets the message thread run for at least half a second, until the host shows the
    // program or five seconds have passed.
    const auto render = [&](std::vector<vst3host::MidiEvent> midi, int shown) {
        vst3host::RenderSettings settings;
        settings.seconds = 0.6;
        settings.midi = std::move(midi);
        host->Render(settings);
        const auto start = std::chrono::steady_clock::now();
        const auto shows = [&] {
            return plugin.getCurrentProgram() == shown && programParameters() == std::vector<int>(16, shown);
        };
        while (std::chrono::steady_clock::now() < start + std::chrono::seconds(30) &&
               (std::chrono::steady_clock::now() < start + std::chrono::milliseconds(500) || !shows()))
        {
            while (juce::dispatchNextMessageOnSystemQueue(true))
            {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    struct Step
    {
        const char* name;
        int hostProgram; // -1: by MIDI
        int midiProgram;
        int shown;
    };
    const Step steps[] = {{"the host sets program 6", 6, -1, 6},
                          {"MIDI program 9", -1, 9, 9},
                          {"the host sets program 40, past the bank", 40, -1, 9},
                          {"MIDI program 100, past the bank", -1, 100, 9},
                          {"the host sets program 2", 2, -1, 2}};
    for (const Step& step : steps)
    {
        if (step.hostProgram >= 0)
        {
            plugin.setCurrentProgram(step.hostProgram);
            render({}, step.shown);
        }
        else
            render({{0, juce::MidiMessage::programChange(1, step.midiProgram)}}, step.shown);
        EXPECT_EQ(plugin.getCurrentProgram(), step.shown) << step.name;
        EXPECT_EQ(programParameters(), std::vector<int>(16, step.shown)) << step.name;
    }
}

// A new instance plays its start-up sound while the host reads program 0 as current: the host's program 0, chosen
// from its program list or sent as MIDI, loads Acid Line there, which the controller then shows and the line
// plays. Before, the host's choice of program 0 loaded nothing, since the program parameter already read 0.
TEST(HostedProgram, ProgramZeroLoadsAcidLineOverTheStartUpSound)
{
    // Plays the line a moment, then lets the message thread run until the values are the wanted ones, or at least
    // half a second when none are wanted.
    const auto play = [](vst3host::HeadlessHost& host, std::vector<vst3host::MidiEvent> midi,
                         const std::vector<float>* wanted = nullptr) {
        vst3host::RenderSettings settings;
        settings.seconds = 1.5;
        settings.notes = vst3host::DemoBassLine(1);
        settings.midi = std::move(midi);
        auto audio = host.Render(settings);
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < start + std::chrono::seconds(30) &&
               (wanted != nullptr ? Differences(*wanted, Values(host)) != 0
                                  : std::chrono::steady_clock::now() < start + std::chrono::milliseconds(500)))
        {
            while (juce::dispatchNextMessageOnSystemQueue(true))
            {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return audio;
    };
    const auto bands = [](const juce::AudioBuffer<float>& audio) { return OctaveBands(audio, kRate, 0.1, 1.5); };
    // Acid Line chosen after another program, and how the line sounds with it.
    std::vector<float> acidLine;
    std::array<double, 8> acidLineBands {};
    {
        auto host = LoadPlugin();
        ASSERT_NE(host, nullptr);
        host->Plugin().setCurrentProgram(1);
        play(*host, {});
        host->Plugin().setCurrentProgram(0);
        play(*host, {});
        acidLine = Values(*host);
        acidLineBands = bands(play(*host, {}));
    }
    for (const bool midi : {false, true})
    {
        const char* way = midi ? "MIDI program 0" : "the host's program 0";
        auto host = LoadPlugin();
        ASSERT_NE(host, nullptr);
        auto& plugin = host->Plugin();
        const auto startUpBands = bands(play(*host, {}));
        ASSERT_GT(Differences(acidLine, Values(*host)), 5u) << "the start-up sound is Acid Line";
        ASSERT_EQ(plugin.getCurrentProgram(), 0);
        if (!midi)
            plugin.setCurrentProgram(0);
        play(*host,
             midi ? std::vector<vst3host::MidiEvent> {{0, juce::MidiMessage::programChange(1, 0)}}
                  : std::vector<vst3host::MidiEvent> {},
             &acidLine);
        EXPECT_EQ(Differences(acidLine, Values(*host)), 0u) << way;
        EXPECT_EQ(plugin.getCurrentProgram(), 0) << way;
        const auto after = bands(play(*host, {}));
        EXPECT_LT(BandDistance(after, acidLineBands), BandDistance(after, startUpBands)) << way;
    }
}
