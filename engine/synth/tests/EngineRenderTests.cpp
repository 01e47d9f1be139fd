#include "engine/synth/Zorvek3ProcessorFactory.h"
#include "testkit/CountingAllocator.h"
#include "testkit/EnginePlayer.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
using testkit::EnginePlayer;

std::unique_ptr<EnginePlayer> Play(float rate = 44100.0f)
{
    return testkit::MakeSessionPlayer(std::make_unique<Processor::Zorvek3ProcessorFactory>(), rate);
}

// The voice sounds one octave below the key it is played with.
double VoiceHz(int note)
{
    note -= 12;
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

TEST(EngineRender, SilentBeforeTheFirstNote)
{
    auto player = Play();
    ASSERT_TRUE(player);
    const std::vector<float> out = player->Render(4410);
    EXPECT_TRUE(testkit::AllFinite(out));
    EXPECT_LT(testkit::Peak(out), 1e-6);
}

// Pitch from the period: the lag where the cumulative-mean-normalised difference of the signal with
// itself first dips below a threshold, refined to its local minimum and interpolated. The voice
// filter leaves low fundamentals weaker than their harmonics, which fools a strongest-peak estimate.
double PeriodFrequency(const float* x, size_t n, double rate, double minHz, double maxHz)
{
    const auto minLag = static_cast<size_t>(rate / maxHz);
    const auto maxLag = static_cast<size_t>(rate / minHz) + 1;
    if (n <= 2 * maxLag)
        return 0.0;
    const size_t window = std::min(n - maxLag - 1, static_cast<size_t>(rate * 0.2));
    std::vector<double> d(maxLag + 2, 1.0);
    double running = 0.0;
    for (size_t lag = 1; lag <= maxLag + 1; ++lag)
    {
        double sum = 0.0;
        for (size_t i = 0; i < window; ++i)
        {
            const double e = double(x[i]) - double(x[i + lag]);
            sum += e * e;
        }
        running += sum;
        d[lag] = running > 0.0 ? sum * double(lag) / running : 1.0;
    }
    size_t best = 0;
    for (size_t lag = std::max<size_t>(minLag, 2); lag <= maxLag && best == 0; ++lag)
        if (d[lag] < 0.15)
            best = lag;
    if (best == 0)
        return 0.0;
    while (best + 1 <= maxLag && d[best + 1] < d[best])
        ++best;
    const double a = d[best - 1], b = d[best], c = d[best + 1];
    const double denom = a - 2.0 * b + c;
    const double offset = denom != 0.0 ? 0.5 * (a - c) / denom : 0.0;
    return rate / (double(best) + offset);
}

// A held note's pitch, measured after the first half second; sub-oscillator off, filter open.
double HeldNotePitch(EnginePlayer& player, int note, float rate)
{
    player.Set("Osc303_SubOsc_Volume", 0.0f);
    player.Set("Filter303_Resonance", 0.0f); // no filter whistle
    player.Set("FilterEnv303_Cutoff", 1.0f); // open
    player.NoteOn(static_cast<uint8_t>(note), 100);
    const auto samples = static_cast<uint32_t>(rate * 1.0f);
    const std::vector<float> out = player.Render(samples);
    if (!testkit::AllFinite(out))
        return 0.0;
    const auto skip = static_cast<size_t>(rate * 0.5f);
    if (testkit::Rms(out.data() + skip, out.size() - skip) < 1e-3)
        return 0.0;
    return PeriodFrequency(out.data() + skip, out.size() - skip, rate, 20.0, 1000.0);
}

TEST(EngineRender, NoteOnPlaysAtItsPitch)
{
    for (const float rate : {44100.0f, 96000.0f, 192000.0f})
    {
        for (const int note : {33, 45, 57, 69})
        {
            auto player = Play(rate);
            ASSERT_TRUE(player);
            const double f0 = HeldNotePitch(*player, note, rate);
            EXPECT_LT(std::abs(testkit::CentsBetween(f0, VoiceHz(note))), 3.0) << rate << " note " << note << " " << f0;
        }
    }
}

TEST(EngineRender, MasterTuneAndPitchBendMoveThePitch)
{
    struct Case
    {
        float tune; // normalised "Master Tune": 0.5 is x1, 1 is x1.0909
        float bend; // normalised bend, range 12 semitones
        double cents;
    };
    const Case cases[] = {
        {0.5f, 1.0f, 1200.0},
        {0.5f, 0.0f, -1200.0},
        {1.0f, 0.5f, 1200.0 * std::log2(1.0909091)},
        {0.0f, 0.75f, 600.0 + 1200.0 * std::log2(0.90909094)},
    };
    for (const Case& c : cases)
    {
        auto player = Play();
        ASSERT_TRUE(player);
        player->Set("PitchBendRange", 1.0f); // 12
        player->Set("VST3_PitchBend", c.bend);
        player->Set("Master Tune", c.tune);
        player->EndChanges();
        const double f0 = HeldNotePitch(*player, 57, 44100.0f);
        EXPECT_LT(std::abs(testkit::CentsBetween(f0, VoiceHz(57)) - c.cents), 3.0)
            << "tune " << c.tune << " bend " << c.bend << " " << f0;
    }
}

TEST(EngineRender, NoteOffReleasesToSilence)
{
    auto player = Play();
    ASSERT_TRUE(player);
    player->NoteOn(48, 100);
    const std::vector<float> held = player->Render(8820);
    EXPECT_GT(testkit::Rms(held), 1e-3);
    player->NoteOff(48);
    player->Render(44100 * 2);
    const std::vector<float> after = player->Render(4410);
    EXPECT_LT(testkit::Peak(after), 1e-4);
}

// "IsPlaying" is the sequencer's report, not a switch: a pattern sounds from "OnOff", a held key and
// steps whose "State" is on (after construction every step is a rest and the clock runs at its slowest).
TEST(EngineRender, SequencerPatternPlays)
{
    auto player = Play();
    ASSERT_TRUE(player);
    player->Set("Sequencer_OnOff", 1.0f);
    player->Set("Sequencer_SeqLength", 1.0f / 63.0f);      // 2 steps
    player->Set("Sequencer_RateControlType", 1.0f / 3.0f); // synced
    player->Set("Sequencer_RateSynced", 4.0f / 5.0f);      // 1/16
    for (int step = 1; step <= 2; ++step)
        player->Set("Sequencer_ArpSeq_State" + std::to_string(step), 1.0f);
    player->EndChanges();

    // Nothing plays before a key is held.
    player->SetPlaying(true);
    const std::vector<float> idle = player->Render(11025);
    EXPECT_LT(testkit::Peak(idle), 1e-6);

    // The transport starts again with the key.
    player->SetSongPosition(0.0);
    player->NoteOn(48, 100);
    const std::vector<float> out = player->Render(44100);
    ASSERT_TRUE(testkit::AllFinite(out));
    EXPECT_GT(testkit::Rms(out), 1e-3);
    float isPlaying = 0.0f;
    ASSERT_TRUE(player->Engine().GetParameterValue(player->Index("Sequencer_IsPlaying"), &isPlaying));
    EXPECT_EQ(isPlaying, 1.0f);

    // 1/16 at 120 bpm: a new note every 5512.5 samples, each one struck again, so every step of the
    // second carries sound in its first half and the level falls back between notes.
    constexpr double kStep = 5512.5;
    for (int k = 1; k < 7; ++k)
    {
        const auto begin = static_cast<size_t>(k * kStep);
        const double head = testkit::Rms(out.data() + begin, 1500);
        const double tail = testkit::Rms(out.data() + begin + 4000, 1500);
        EXPECT_GT(head, 1e-3) << "step " << k;
        EXPECT_GT(head, 2.0 * tail) << "step " << k;
    }
}

TEST(EngineRender, BadParameterValuesNeverGiveNaN)
{
    const float bad[] = {-0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    auto player = Play();
    ASSERT_TRUE(player);
    player->NoteOn(45, 127);
    player->Render(4410);
    const uint32_t count = player->ParameterCount();
    const uint32_t voice = player->Index("VCAEnv303_Gate"); // the voice's first parameter
    const uint32_t panic = player->Index("Panic");
    const uint32_t presetLoading = player->Index("PresetLoading");
    for (const float value : bad)
    {
        // Every parameter of the voice, distortion and own blocks, plus a stride through the rest.
        for (uint32_t index = 0; index < count - 2; index += (index >= voice ? 1 : 7))
        {
            if (index == panic || index == presetLoading)
                continue;
            player->Engine().SetParameterValue(index, value);
        }
        player->EndChanges();
        const std::vector<float> out = player->Render(4410);
        EXPECT_TRUE(testkit::AllFinite(out)) << value;
    }
}

TEST(EngineRender, RenderingAllocatesNothing)
{
    auto player = Play();
    ASSERT_TRUE(player);
    Processor::IProcessor_V9& processor = player->Engine();
    const uint32_t masterVolume = player->Index("MasterVolume");
    const Processor::MIDIPacket on {0x90, 45, 100, 0, 0, 3};
    const Processor::MIDIPacket off {0x80, 45, 0, 0, 0, 3};
    processor.Process(&player->Data()); // first block after set-up
    testkit::ScopedAllocationCounter counter;
    for (int i = 0; i < 400; ++i)
    {
        if (i == 1)
            processor.PushMidiEvent(&on);
        if (i == 200)
            processor.PushMidiEvent(&off);
        if (i == 300)
            processor.SetParameterValue(masterVolume, 0.5f);
        processor.Process(&player->Data());
        processor.ClearInputEvents();
    }
    EXPECT_EQ(counter.Allocations(), 0u);
}
} // namespace
