// Programs through the built bundle as hosts use them: the names a host lists, and a program change sent as
// MIDI or as automation of the program parameter, in a render faster than real time.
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
