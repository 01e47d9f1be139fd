// MIDI as a DAW sends it to the built bundle: every event and controller at its sample offset, many of
// them in one block.
#include "testkit/SignalAnalysis.h"
#include "testkit/TempDir.h"
#include "tools/vst3host/HeadlessHost.h"
#include "tools/vst3host/tests/JuceEnvironment.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;

std::unique_ptr<vst3host::HeadlessHost> LoadPlugin(int block)
{
    std::string error;
    auto host = vst3host::HeadlessHost::Load(ZORVEK3_BUNDLE, kRate, block, error);
    EXPECT_NE(host, nullptr) << error;
    return host;
}

// The sub-oscillator is silenced, so that the pitch measured is the main oscillator's.
vst3host::RenderSettings Settings(double seconds)
{
    vst3host::RenderSettings settings;
    settings.seconds = seconds;
    settings.sampleAccurate = true;
    settings.automation = {{"#4296", 0.0, 0.0f}};
    return settings;
}

void Add(vst3host::RenderSettings& settings, juce::int64 sample, const juce::MidiMessage& message)
{
    settings.midi.push_back({sample, message});
}

// The bass voice sounds one octave below its key.
double VoiceHz(int note)
{
    return 440.0 * std::pow(2.0, (note - 12 - 69) / 12.0);
}

double Pitch(const juce::AudioBuffer<float>& audio, int from, int count)
{
    return testkit::FundamentalFrequency(audio.getReadPointer(0) + from, static_cast<size_t>(count), kRate, 20.0,
                                         2000.0);
}

double Rms(const juce::AudioBuffer<float>& audio, int from, int count)
{
    return testkit::Rms(audio.getReadPointer(0) + from, static_cast<size_t>(count));
}

double Peak(const juce::AudioBuffer<float>& audio, int from, int count)
{
    return testkit::Peak(audio.getReadPointer(0) + from, static_cast<size_t>(count));
}
} // namespace

// 128 keys pressed in one block and released 10 ms later: the note played 10 ms after that sounds at once
// with its own pitch, not after a backlog of the burst.
TEST(HostedMidi, ANoteAfterABurstOfNotesPlaysOnTime)
{
    auto host = LoadPlugin(512);
    ASSERT_NE(host, nullptr);
    constexpr int kBurst = 4608; // the start of a block
    auto settings = Settings(1.0);
    for (int key = 0; key < 128; ++key)
        Add(settings, kBurst, juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100)));
    for (int key = 0; key < 128; ++key)
        Add(settings, kBurst + 441, juce::MidiMessage::noteOff(1, key));
    const int start = kBurst + 882;
    Add(settings, start, juce::MidiMessage::noteOn(1, 57, static_cast<juce::uint8>(100)));
    const auto audio = host->Render(settings);

    const double measured = Pitch(audio, start + 441, 4410);
    EXPECT_NEAR(testkit::CentsBetween(measured, VoiceHz(57)), 0.0, 20.0) << measured << " Hz";
    // It sounds as loud as the note played alone.
    auto alone = Settings(1.0);
    Add(alone, start, juce::MidiMessage::noteOn(1, 57, static_cast<juce::uint8>(100)));
    const auto reference = LoadPlugin(512)->Render(alone);
    EXPECT_GT(Rms(audio, start, 4410), 0.5 * Rms(reference, start, 4410));
}

// A few hundred random note-ons and note-offs within 10 ms of one block, then a note-off for every key:
// nothing keeps sounding.
TEST(HostedMidi, AStormOfNotesInOneBlockLeavesNoNoteHanging)
{
    auto host = LoadPlugin(512);
    ASSERT_NE(host, nullptr);
    std::mt19937 random(20);
    for (int round = 0; round < 3; ++round)
    {
        auto settings = Settings(1.0);
        constexpr int kStorm = 4608;
        for (int i = 0; i < 300; ++i)
        {
            const int key = 24 + static_cast<int>(random() % 60);
            const auto at = static_cast<juce::int64>(kStorm + random() % 441);
            Add(settings, at,
                random() % 2 == 0 ? juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(1 + random() % 127))
                                  : juce::MidiMessage::noteOff(1, key));
        }
        std::stable_sort(settings.midi.begin(), settings.midi.end(),
                         [](const auto& a, const auto& b) { return a.sample < b.sample; });
        for (int key = 0; key < 128; ++key)
            Add(settings, kStorm + 441, juce::MidiMessage::noteOff(1, key));
        const auto audio = host->Render(settings);
        EXPECT_GT(Peak(audio, kStorm, 441), 1e-3) << "round " << round;
        EXPECT_LT(Peak(audio, 22050, audio.getNumSamples() - 22050), 1e-4) << "round " << round;
    }
}

// A held note; in the middle of a block a controller arrives.
namespace
{
constexpr int kBlock = 2048;
constexpr int kController = 10 * kBlock + 1500;

vst3host::RenderSettings HeldNote(int note, double seconds)
{
    auto settings = Settings(seconds);
    Add(settings, 0, juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)));
    return settings;
}

// The largest change from one sample to the next.
double MaxStep(const juce::AudioBuffer<float>& audio, int from, int count)
{
    return testkit::MaxStep(audio.getReadPointer(0) + from, static_cast<size_t>(count));
}
} // namespace

// All Notes Off releases the held note: it sounds until the controller, then dies away in its release.
TEST(HostedMidi, AllNotesOffReleasesTheHeldNotes)
{
    auto settings = HeldNote(69, 2.0);
    const auto held = LoadPlugin(kBlock)->Render(settings);
    Add(settings, kController, juce::MidiMessage::allNotesOff(1));
    const auto released = LoadPlugin(kBlock)->Render(settings);

    EXPECT_GT(Rms(released, kController - 450, 400), 0.5 * Rms(released, kController - 4410, 4000));
    EXPECT_GT(Peak(held, 66150, 22050), 1e-3);
    EXPECT_LT(Peak(released, 66150, 22050), 1e-4);
}

// All Sound Off silences at its sample offset within a few milliseconds, without a click.
TEST(HostedMidi, AllSoundOffSilencesAtItsOffsetWithoutAClick)
{
    auto settings = HeldNote(69, 1.5);
    Add(settings, kController, juce::MidiMessage::allSoundOff(1));
    const auto audio = LoadPlugin(kBlock)->Render(settings);

    EXPECT_GT(Rms(audio, kController - 450, 400), 0.5 * Rms(audio, kController - 4410, 4000));
    EXPECT_LT(Peak(audio, kController + 882, 22050), 1e-5);
    EXPECT_LT(MaxStep(audio, kController - 441, 1323), 1.5 * MaxStep(audio, kController - 8820, 8379));
}

// Pitch bend changes the pitch at its sample offset, not from the start of its block.
TEST(HostedMidi, PitchBendActsAtItsOffset)
{
    auto settings = HeldNote(81, 1.0);
    Add(settings, kController, juce::MidiMessage::pitchWheel(1, 16383));
    const auto audio = LoadPlugin(kBlock)->Render(settings);

    const double before = Pitch(audio, kController - 1400, 1300);
    const double after = Pitch(audio, kController + 882, 4410);
    EXPECT_NEAR(testkit::CentsBetween(before, VoiceHz(81)), 0.0, 10.0) << before << " Hz";
    // The bend range is two semitones.
    EXPECT_NEAR(testkit::CentsBetween(after, VoiceHz(81)), 200.0, 10.0) << after << " Hz";
}

// More events in one block than the event lists hold (the host's block, then the engine's block of a
// millisecond): what does not fit may be lost, but never a release.
TEST(HostedMidi, ReleasesBeyondTheRoomOfABlockStillArrive)
{
    for (const int pressures : {1000, 300})
    {
        auto host = LoadPlugin(512);
        ASSERT_NE(host, nullptr);
        auto settings = Settings(1.0);
        constexpr int kFull = 4608;
        for (int key = 20; key < 60; ++key)
            Add(settings, kFull, juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(100)));
        for (int i = 0; i < pressures; ++i)
            Add(settings, kFull + 100, juce::MidiMessage::aftertouchChange(1, 20 + i % 40, 64));
        for (int key = 20; key < 60; ++key)
            Add(settings, kFull + 101, juce::MidiMessage::noteOff(1, key));
        const auto audio = host->Render(settings);
        EXPECT_GT(Peak(audio, kFull, 441), 1e-3) << pressures;
        EXPECT_LT(Peak(audio, 22050, 22050), 1e-4) << pressures;
    }
}

namespace
{
struct Sent
{
    juce::int64 sample;
    Steinberg::Vst::Event event;
};

// "Night Drive" played by a key held for three seconds on channel 3, as a host calling the processor itself
// renders it in blocks of the pattern's lengths in turn (the prepared size when empty): every event the plug-in
// sends, with its sample in the render. Each offset lies inside the block it came with. It renders as an export,
// so the program at the first sample lands there: live, a first instance reads its programs a while after it
// starts and a change before that loads as a preset does, a few blocks late, wherever the host's blocks fall.
std::vector<Sent> RenderPatternOutput(const std::vector<int>& blockPattern)
{
    auto host = LoadPlugin(512);
    if (host == nullptr)
        return {};
    int program = -1;
    for (int i = 0; i < host->Plugin().getNumPrograms() && program < 0; ++i)
        if (host->Plugin().getProgramName(i) == "Night Drive")
            program = i;
    EXPECT_GE(program, 0);

    vst3host::RenderSettings settings;
    settings.seconds = 4.5;
    settings.sampleAccurate = true;
    settings.pace = vst3host::RenderSettings::Pace::OfflineOnCaller;
    settings.blockPattern = blockPattern;
    Add(settings, 0, juce::MidiMessage::programChange(1, program));
    Add(settings, 22050, juce::MidiMessage::noteOn(3, 40, static_cast<juce::uint8>(100)));
    Add(settings, 3 * 44100 + 22050, juce::MidiMessage::noteOff(3, 40));
    // The length of the block that starts at each sample, as the host cuts them.
    std::map<juce::int64, int> lengths;
    const auto total = static_cast<juce::int64>(std::llround(settings.seconds * kRate));
    for (juce::int64 position = 0, k = 0; position < total; ++k)
    {
        const int size = blockPattern.empty() ? 512 : blockPattern[static_cast<size_t>(k) % blockPattern.size()];
        lengths[position] = static_cast<int>(std::min<juce::int64>(size, total - position));
        position += size;
    }
    std::vector<Sent> sent;
    settings.outputEvents = [&](juce::int64 blockStart, const Steinberg::Vst::Event& event) {
        EXPECT_GE(event.sampleOffset, 0);
        EXPECT_LT(event.sampleOffset, lengths[blockStart]) << "an event past the end of the block at " << blockStart;
        sent.push_back({blockStart + event.sampleOffset, event});
    };
    host->Render(settings);
    return sent;
}
} // namespace

// A preset whose pattern plays its notes on the MIDI output, as a host calling the processor itself receives
// them: each note begins and ends once, on the channel of the key that plays the pattern, and every field of
// every event holds what the plug-in means (the rest of the record zero).
TEST(HostedMidi, APatternSendsEachNoteOnceOnTheKeysChannel)
{
    const std::vector<Sent> sent = RenderPatternOutput({});

    using Steinberg::Vst::Event;
    std::map<int, std::vector<juce::int64>> sounding; // pitch: the samples of its open note-ons
    int ons = 0;
    int offs = 0;
    for (const Sent& s : sent)
    {
        const Event& e = s.event;
        SCOPED_TRACE(testing::Message() << "event of type " << e.type << " at " << s.sample);
        EXPECT_EQ(e.busIndex, 0);
        EXPECT_EQ(e.ppqPosition, 0.0);
        EXPECT_EQ(e.flags, 0);
        if (e.type == Event::kNoteOnEvent)
        {
            ++ons;
            EXPECT_EQ(e.noteOn.channel, 2);
            EXPECT_GE(e.noteOn.pitch, 0);
            EXPECT_LT(e.noteOn.pitch, 128);
            EXPECT_GT(e.noteOn.velocity, 0.0f);
            EXPECT_LE(e.noteOn.velocity, 1.0f);
            EXPECT_EQ(e.noteOn.tuning, 0.0f);
            EXPECT_EQ(e.noteOn.length, 0);
            EXPECT_EQ(e.noteOn.noteId, 0);
            sounding[e.noteOn.pitch].push_back(s.sample);
        }
        else if (e.type == Event::kNoteOffEvent)
        {
            ++offs;
            EXPECT_EQ(e.noteOff.channel, 2);
            EXPECT_GE(e.noteOff.velocity, 0.0f);
            EXPECT_LE(e.noteOff.velocity, 1.0f);
            EXPECT_EQ(e.noteOff.tuning, 0.0f);
            EXPECT_EQ(e.noteOff.noteId, 0);
            std::vector<juce::int64>& open = sounding[e.noteOff.pitch];
            ASSERT_FALSE(open.empty()) << "a note-off of " << e.noteOff.pitch << " that no note-on began";
            open.erase(open.begin());
        }
        else
        {
            ASSERT_EQ(e.type, Event::kLegacyMIDICCOutEvent);
            EXPECT_EQ(e.midiCCOut.channel, 2);
            EXPECT_EQ(e.midiCCOut.controlNumber, 1) << "the pattern's vibrato flag";
            EXPECT_TRUE(e.midiCCOut.value == 0 || e.midiCCOut.value == 127);
            EXPECT_EQ(e.midiCCOut.value2, 0);
        }
    }
    EXPECT_GT(ons, 20);
    EXPECT_EQ(offs, ons);
    for (const auto& [pitch, open] : sounding)
        EXPECT_TRUE(open.empty()) << "note " << pitch << " still sounding at the end";
}

// Blocks of uneven lengths, as a DAW cuts its cycles at automation and region edges (lengths that end short of
// the engine's 44-sample blocks, a single sample, a block shorter than the latency): the same events come out in
// the same order, every one inside its own block. A step that falls a few samples into an engine block may start
// with that block or the next one, as the block's song position is rounded from where the host's block began.
TEST(HostedMidi, UnevenBlocksSendEveryEventOfTheirPatternAtItsSample)
{
    const std::vector<Sent> even = RenderPatternOutput({});
    ASSERT_FALSE(even.empty());
    const std::vector<std::vector<int>> patterns {{212, 300, 44, 1, 979, 512}, {7, 43, 45, 88, 1024}, {1000, 24, 37}};
    for (const std::vector<int>& pattern : patterns)
    {
        SCOPED_TRACE(testing::Message() << "pattern starting with " << pattern.front());
        const std::vector<Sent> uneven = RenderPatternOutput(pattern);
        ASSERT_EQ(uneven.size(), even.size());
        for (size_t i = 0; i < even.size(); ++i)
        {
            EXPECT_NEAR(static_cast<double>(uneven[i].sample), static_cast<double>(even[i].sample), 44.0)
                << "event " << i;
            EXPECT_EQ(uneven[i].event.type, even[i].event.type) << "event " << i;
        }
    }
}

namespace
{
// A format 0 file of one track at 96 ticks a quarter holding the events and its end.
std::string SmfWithTrack(std::initializer_list<int> events, const std::string& extra = {})
{
    std::string track;
    for (const int b : events)
        track += static_cast<char>(b);
    track += extra + std::string("\x00\xFF\x2F\x00", 4);
    const auto word = [](size_t v) { return std::string {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    return std::string("MThd") + word(6) + std::string("\x00\x00\x00\x01\x00\x60", 6) + "MTrk" + word(track.size()) +
           track;
}
} // namespace

// The host's MIDI file reader: running status, a tempo, a note cut by the next one of its key; files that
// would play nothing, or break off, are refused with a message.
TEST(HostedMidiFile, ReadsRunningStatusAndRefusesFilesThatPlayNothing)
{
    testkit::TempDir dir;
    // At 100 bpm: a note at beat 0 that running status ends half a beat later, one at beat 1 ended by the next
    // note-on of its key at 1.25.
    const std::string played = SmfWithTrack({0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0, 0x00, 0x90, 40,   100, 0x30,
                                             40,   0,    0x30, 43,   90,   0x18, 43,   110,  0x30, 0x80, 43,  0});
    std::vector<vst3host::NoteEvent> notes;
    double tempo = 120.0;
    std::string error;
    ASSERT_TRUE(vst3host::ReadMidiFile(dir.Write("played.mid", played).string(), notes, tempo, error)) << error;
    EXPECT_NEAR(tempo, 100.0, 1e-9);
    ASSERT_EQ(notes.size(), 3u);
    const double expected[3][3] = {{0.0, 0.5, 40}, {1.0, 0.25, 43}, {1.25, 0.5, 43}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_DOUBLE_EQ(notes[i].startBeat, expected[i][0]) << i;
        EXPECT_DOUBLE_EQ(notes[i].lengthBeats, expected[i][1]) << i;
        EXPECT_EQ(notes[i].note, static_cast<int>(expected[i][2])) << i;
    }
    EXPECT_EQ(notes[2].velocity, 110);

    const std::string sysex = std::string("\x00\xF0\x81\xB7\x8D\x40", 6) + std::string(2'999'999, '\x11') + "\xF7";
    const struct
    {
        const char* name;
        std::string bytes;
        const char* message;
    } refused[] = {
        {"sysex.mid", SmfWithTrack({}, sysex), "holds no notes"},
        {"meta.mid", SmfWithTrack({0x00, 0xFF, 0x01, 0x80, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c'}), "truncated meta event"},
        {"cut.mid", played.substr(0, played.size() - 9), "truncated chunk"},
        {"status.mid", SmfWithTrack({0x00, 40, 100}), "data byte without a status"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.name);
        notes = {vst3host::NoteEvent {}};
        error.clear();
        EXPECT_FALSE(vst3host::ReadMidiFile(dir.Write(c.name, c.bytes).string(), notes, tempo, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_TRUE(notes.empty());
    }
}
