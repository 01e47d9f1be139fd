// What a musician hears first from the built bundle in a host: the effects' tails, the factory sounds.
#include "testkit/ScopedEnv.h"
#include "testkit/SignalAnalysis.h"
#include "tools/vst3host/HeadlessHost.h"
#include "tools/vst3host/tests/JuceEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;
// Host ids of the first effect slot's type and its items.
constexpr const char* kFx1Type = "#1551";
constexpr float kReverb = 1.0f / 17.0f;
constexpr float kDelay = 2.0f / 17.0f;

std::unique_ptr<vst3host::HeadlessHost> LoadPlugin(int block = 512)
{
    std::string error;
    auto host = vst3host::HeadlessHost::Load(ZORVEK3_BUNDLE, kRate, block, error);
    EXPECT_NE(host, nullptr) << error;
    return host;
}

// A factory preset file handed to the plug-in as the state a host restores.
bool LoadFactoryPreset(vst3host::HeadlessHost& host, const std::string& name)
{
    const juce::File file(juce::String(ZORVEK3_BUNDLE) + "/Contents/preset/Zorvek/Factory/Factory/" + name);
    juce::MemoryBlock preset;
    if (!file.loadFileAsData(preset) || preset.getSize() == 0)
        return false;
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(preset.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary(state, wrapped);
    std::string error;
    return host.SetState(wrapped, error);
}

double WindowRms(const juce::AudioBuffer<float>& audio, double from, double to)
{
    const int begin = std::clamp(static_cast<int>(from * kRate), 0, audio.getNumSamples());
    const int end = std::clamp(static_cast<int>(to * kRate), begin, audio.getNumSamples());
    return testkit::Rms(audio.getReadPointer(0) + begin, static_cast<size_t>(end - begin));
}

double WindowDb(const juce::AudioBuffer<float>& audio, double from, double to)
{
    return testkit::ToDb(std::max(WindowRms(audio, from, to), 1e-12));
}

// Seconds to the first sample above the threshold; -1 when there is none.
double FirstSound(const juce::AudioBuffer<float>& audio, double from = 0.0, float threshold = 1e-3f)
{
    const float* x = audio.getReadPointer(0);
    for (int i = static_cast<int>(from * kRate); i < audio.getNumSamples(); ++i)
        if (std::fabs(x[i]) > threshold)
            return i / kRate;
    return -1.0;
}

// One short note at 120 beats per minute through the first effect slot.
juce::AudioBuffer<float> ThroughFx1(float type, std::vector<vst3host::Automation> settings, double seconds,
                                    double noteBeats = 0.1)
{
    auto host = LoadPlugin();
    if (host == nullptr)
        return {};
    vst3host::RenderSettings render;
    render.seconds = seconds;
    render.notes = {{0.0, noteBeats, 45, 100}};
    render.automation = {{"Cutoff", 0.0, 0.5f}, {"Effects On", 0.0, 1.0f}, {kFx1Type, 0.0, type}};
    render.automation.insert(render.automation.end(), settings.begin(), settings.end());
    return host->Render(render);
}
} // namespace

// A freshly chosen reverb rings for seconds, its "Decay" sets how long, and with "Decay" 0 only the diffusers
// ring out.
TEST(HostedEffects, ReverbTailFollowsItsDecay)
{
    const auto tail = [](std::vector<vst3host::Automation> decay) {
        decay.push_back({"FX1 Mix", 0.0, 1.0f});
        return ThroughFx1(kReverb, decay, 3.0);
    };
    const auto standard = tail({});
    const auto none = tail({{"FX1 Reverb Decay", 0.0, 0.0f}});
    const auto longest = tail({{"FX1 Reverb Decay", 0.0, 1.0f}});
    ASSERT_GT(standard.getNumSamples(), 0);

    // The note ends at 0.05 s.
    EXPECT_GT(WindowDb(standard, 0.5, 0.7), -70.0) << "the default reverb leaves a tail";
    EXPECT_LT(WindowDb(none, 1.0, 1.25), WindowDb(standard, 1.0, 1.25) - 30.0) << "no feedback, a short tail";
    EXPECT_GT(WindowDb(longest, 2.0, 2.5), WindowDb(standard, 2.0, 2.5) + 20.0) << "more decay rings longer";
    EXPECT_GT(WindowDb(longest, 2.0, 2.5), -70.0);
}

// A freshly chosen delay echoes at its time, each echo its feedback below the last.
TEST(HostedEffects, DelayEchoesAtItsTimeByItsFeedback)
{
    const auto dry = ThroughFx1(0.0f, {}, 0.5);
    ASSERT_GT(dry.getNumSamples(), 0);
    const double onset = FirstSound(dry);
    ASSERT_GE(onset, 0.0);

    // The default time is 2 + 1998 (e^1.5 - 1) / (e^3 - 1) ms.
    const double period = (2.0 + 1998.0 * (std::exp(1.5) - 1.0) / (std::exp(3.0) - 1.0)) / 1000.0;
    for (const float feedback : {0.35f, 0.7f})
    {
        SCOPED_TRACE(feedback);
        // Dry/wet at the top leaves only the echoes.
        const auto wet = ThroughFx1(kDelay, {{"FX1 Mix", 0.0, 1.0f}, {"FX1 Delay Feedback", 0.0, feedback}},
                                    4.0 * period + 0.3);
        ASSERT_GT(wet.getNumSamples(), 0);
        // The dry signal fades out over the first block, while the slot's wet setting glides in.
        EXPECT_NEAR(FirstSound(wet, 0.1), onset + period, 0.003);
        for (int echo = 1; echo <= 2; ++echo)
        {
            const double start = onset + echo * period;
            const double ratio = WindowRms(wet, start + period, start + period + 0.04) /
                                 WindowRms(wet, start, start + 0.04);
            EXPECT_NEAR(testkit::ToDb(ratio), testkit::ToDb(feedback), 1.5) << "echo " << echo;
        }
    }
}

// Every echo, chosen fresh, repeats the note for a second or more.
TEST(HostedEffects, EveryEchoTypeRepeatsTheNote)
{
    const struct
    {
        const char* name;
        float type;
    } echoes[] = {{"Delay", kDelay}, {"Tape Echo", 3.0f / 17.0f}, {"Octaver Delay", 4.0f / 17.0f}};
    for (const auto& echo : echoes)
    {
        SCOPED_TRACE(echo.name);
        const auto audio = ThroughFx1(echo.type, {{"FX1 Mix", 0.0, 0.5f}}, 1.6);
        ASSERT_GT(audio.getNumSamples(), 0);
        EXPECT_GT(WindowDb(audio, 0.3, 0.8), -70.0);
        EXPECT_GT(WindowDb(audio, 1.0, 1.6), -95.0);
    }
}

namespace
{
// The level of both channels together, in dB of full scale.
double StereoDb(const juce::AudioBuffer<float>& audio, double from, double to)
{
    const int begin = std::clamp(static_cast<int>(from * kRate), 0, audio.getNumSamples());
    const int end = std::clamp(static_cast<int>(to * kRate), begin, audio.getNumSamples());
    double power = 0.0;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        const double rms = testkit::Rms(audio.getReadPointer(ch) + begin, static_cast<size_t>(end - begin));
        power += rms * rms / audio.getNumChannels();
    }
    return testkit::ToDb(std::max(std::sqrt(power), 1e-12));
}

// Two seconds of a fresh instance playing the notes.
juce::AudioBuffer<float> Play(std::vector<vst3host::NoteEvent> notes, std::vector<vst3host::Automation> settings)
{
    auto host = LoadPlugin();
    if (host == nullptr)
        return {};
    vst3host::RenderSettings render;
    render.seconds = 2.0;
    render.notes = std::move(notes);
    render.automation = std::move(settings);
    return host->Render(render);
}
} // namespace

// Each effect type, newly chosen in the first slot with the slot's mix at the top, plays within 6 dB of the dry
// voice, both a held note (whose level falls as it decays) and a bass line (whose notes start again and again):
// its own defaults neither mute nor blast the sound.
TEST(HostedEffects, EveryNewlyChosenEffectKeepsTheDryLevel)
{
    const char* const names[] = {
        "Reverb",        "Delay",      "Tape Echo",  "Octaver Delay",        "Chorus",      "Juno-6 Chorus",
        "Flanger",       "Phaser",     "Compressor", "Multiband Compressor", "Bit Crusher", "Filter",
        "Parametric EQ", "Stereo Pan", "Distortion", "Flanger Lite",         "Super Unison"};
    const struct
    {
        const char* name;
        std::vector<vst3host::NoteEvent> notes;
    } plays[] = {{"a held A2", {{0.0, 3.8, 45, 100}}}, {"the bass line", vst3host::DemoBassLine(1)}};
    for (const auto& play : plays)
    {
        SCOPED_TRACE(play.name);
        const auto dry = Play(play.notes, {});
        ASSERT_GT(dry.getNumSamples(), 0);
        // After the echoes' first repeat.
        const double from = 0.5, to = 1.9;
        const double dryDb = StereoDb(dry, from, to);
        EXPECT_GT(dryDb, -50.0);
        for (int type = 1; type <= 17; ++type)
        {
            const auto wet = Play(
                play.notes,
                {{"Effects On", 0.0, 1.0f}, {kFx1Type, 0.0, static_cast<float>(type) / 17.0f}, {"FX1 Mix", 0.0, 1.0f}});
            ASSERT_GT(wet.getNumSamples(), 0);
            const double wetDb = StereoDb(wet, from, to);
            const double peak = std::max(wet.getMagnitude(0, 0, wet.getNumSamples()),
                                         wet.getMagnitude(1, 0, wet.getNumSamples()));
            EXPECT_NEAR(wetDb, dryDb, 6.0) << names[type - 1];
            EXPECT_LT(peak, 1.0) << names[type - 1];
        }
    }
}

// A newly chosen effect's controls are heard at its defaults: the chorus's LFO shape and the multiband
// compressor's attack, time, knee and mode change the sound.
TEST(HostedEffects, ANewlyChosenEffectsControlsActAtItsDefaults)
{
    // The voices start alike, so the takes differ only by the control.
    const testkit::ScopedEnv seeds("ZORVEK_RANDOM_SEED", "7");
    const struct
    {
        const char* parameter;
        float type;
        float a, b;
    } controls[] = {{"FX1 Chorus LFO Shape", 5.0f / 17.0f, 0.0f, 1.0f},
                    {"FX1 Multiband Attack", 10.0f / 17.0f, 0.0f, 1.0f},
                    {"FX1 Multiband Time", 10.0f / 17.0f, 0.5f, 1.0f},
                    {"FX1 Multiband Knee", 10.0f / 17.0f, 0.6666667f, 0.0f},
                    {"FX1 Multiband Mode", 10.0f / 17.0f, 0.0f, 1.0f}};
    for (const auto& control : controls)
    {
        SCOPED_TRACE(control.parameter);
        const auto take = [&](float value) {
            return Play(vst3host::DemoBassLine(1), {{"Effects On", 0.0, 1.0f},
                                                    {kFx1Type, 0.0, control.type},
                                                    {"FX1 Mix", 0.0, 1.0f},
                                                    {control.parameter, 0.0, value}});
        };
        const auto a = take(control.a);
        const auto b = take(control.b);
        ASSERT_GT(a.getNumSamples(), 0);
        ASSERT_EQ(a.getNumSamples(), b.getNumSamples());
        const auto n = static_cast<size_t>(a.getNumSamples());
        std::vector<float> difference(n);
        for (size_t i = 0; i < n; ++i)
            difference[i] = a.getSample(0, static_cast<int>(i)) - b.getSample(0, static_cast<int>(i));
        EXPECT_GT(testkit::Rms(difference.data(), n), 0.01 * testkit::Rms(a.getReadPointer(0), n));
        const auto again = take(control.a);
        ASSERT_EQ(again.getNumSamples(), a.getNumSamples());
        for (size_t i = 0; i < n; ++i)
            difference[i] = a.getSample(0, static_cast<int>(i)) - again.getSample(0, static_cast<int>(i));
        EXPECT_EQ(testkit::Rms(difference.data(), n), 0.0) << "two takes alike differ";
    }
}

// The factory sound with an echo and a reverb rings on after the line stops, where the line alone is silent.
TEST(HostedEffects, DubEchoPresetRingsAfterTheLine)
{
    // The voices and the tape's wow start alike in every take.
    const testkit::ScopedEnv seeds("ZORVEK_RANDOM_SEED", "7");
    const auto take = [](std::vector<vst3host::Automation> automation) {
        auto host = LoadPlugin();
        if (host == nullptr || !LoadFactoryPreset(*host, "Dub Echo"))
            return juce::AudioBuffer<float>();
        vst3host::RenderSettings render;
        render.seconds = 3.0;
        render.notes = {{0.0, 2.0, 45, 100}};
        render.automation = std::move(automation);
        return host->Render(render);
    };
    const auto audio = take({});
    const auto dry = take({{"Effects On", 0.0, 0.0f}});
    ASSERT_GT(audio.getNumSamples(), 0);
    ASSERT_EQ(dry.getNumSamples(), audio.getNumSamples());
    // The pattern plays while the key is held, for 1 s. Half a second after it the tail has fallen some 35 dB
    // below the line, a level the random start moves by a decibel or so.
    const double line = WindowDb(audio, 0.2, 0.9);
    const double tail = WindowDb(audio, 1.5, 2.0);
    EXPECT_GT(line, -50.0);
    EXPECT_GT(tail, line - 45.0) << "echoes and reverb after the last step";
    EXPECT_LT(WindowDb(dry, 1.5, 2.0), tail - 60.0) << "the tail is the effects'";
}

namespace
{
struct Note
{
    int velocity;
    std::vector<vst3host::Automation> settings;
};

// One held note from a fresh start of the song; the plug-in keeps what earlier renders set.
juce::AudioBuffer<float> PlayNote(vst3host::HeadlessHost& host, const Note& note, double seconds = 0.5)
{
    vst3host::RenderSettings render;
    render.seconds = seconds;
    render.notes = {{0.0, 2.0 * seconds - 0.1, 45, note.velocity}};
    render.automation = note.settings;
    return host.Render(render);
}

double BandDb(const juce::AudioBuffer<float>& audio, double from, double to, double loHz, double hiHz)
{
    const int begin = static_cast<int>(from * kRate);
    const int end = std::min(static_cast<int>(to * kRate), audio.getNumSamples());
    return 10.0 * std::log10(std::max(testkit::BandEnergy(audio.getReadPointer(0) + begin,
                                                          static_cast<size_t>(end - begin), kRate, loHz, hiHz),
                                      1e-30));
}
} // namespace

// "Accent" raises the notes that are accented, and only those: in direct play the notes whose velocity reaches
// "Accent Velocity" (110 in a new instance).
TEST(HostedVoice, AccentActsOnNotesFromTheAccentVelocity)
{
    auto host = LoadPlugin();
    ASSERT_NE(host, nullptr);
    const struct
    {
        int velocity;
        float threshold; // normalised; negative keeps the instance's own
        bool accented;
    } cases[] = {
        {100, -1.0f, false}, {109, -1.0f, false},          {110, -1.0f, true},
        {127, -1.0f, true},  {99, 100.0f / 127.0f, false}, {100, 100.0f / 127.0f, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "velocity " << c.velocity << ", threshold " << c.threshold);
        std::vector<vst3host::Automation> settings;
        if (c.threshold >= 0.0f)
            settings.push_back({"Accent Velocity", 0.0, c.threshold});
        double attack[2] = {};
        for (const float accent : {0.0f, 1.0f})
        {
            auto s = settings;
            s.push_back({"Accent", 0.0, accent});
            attack[accent > 0.5f] = WindowDb(PlayNote(*host, {c.velocity, s}), 0.005, 0.1);
        }
        if (c.accented)
            EXPECT_GT(attack[1] - attack[0], 5.0);
        else
            EXPECT_NEAR(attack[1] - attack[0], 0.0, 1.5);
        if (c.threshold >= 0.0f)
        {
            // Back to the instance's own threshold.
            host.reset();
            host = LoadPlugin();
            ASSERT_NE(host, nullptr);
        }
    }
}

// "Decay" sets how long the filter stays open on a note that is not accented; an accented note always takes the
// shortest decay.
TEST(HostedVoice, DecayShapesNotesThatAreNotAccented)
{
    auto host = LoadPlugin();
    ASSERT_NE(host, nullptr);
    for (const int velocity : {100, 127})
    {
        SCOPED_TRACE(velocity);
        const auto shortest = PlayNote(*host, {velocity, {{"Decay", 0.0, 0.0f}}});
        const auto longest = PlayNote(*host, {velocity, {{"Decay", 0.0, 1.0f}}});
        const double opened = BandDb(longest, 0.2, 0.45, 300.0, 5000.0) - BandDb(shortest, 0.2, 0.45, 300.0, 5000.0);
        if (velocity < 110)
            EXPECT_GT(opened, 6.0);
        else
            EXPECT_NEAR(opened, 0.0, 1.0);
    }
}

// With "Phase Retrigger" on, a note played from silence renders the same from its first sample, whatever idle
// blocks, of whatever size, the host ran before it: the note starts at its own sample and the oscillator from
// its start phase. Without it the oscillator runs freely through the idle blocks.
TEST(HostedVoice, RetriggeredNoteRendersAlikeAfterAnyIdleBlocks)
{
    const testkit::ScopedEnv seeds("ZORVEK_RANDOM_SEED", "7");
    constexpr int kLength = 22050;
    const auto play = [](int block, int idleBlocks, bool retrigger) {
        std::vector<float> take;
        auto host = LoadPlugin(block);
        if (host == nullptr)
            return take;
        const juce::int64 start = static_cast<juce::int64>(block) * idleBlocks;
        vst3host::RenderSettings render;
        render.seconds = static_cast<double>(start + kLength) / kRate + 0.01;
        render.automation = {{"Phase Retrigger", 0.0, retrigger ? 1.0f : 0.0f}};
        // Held past the compared span: a later event takes effect at the start of its engine block.
        render.midi = {{start, juce::MidiMessage::noteOn(1, 45, static_cast<juce::uint8>(100))},
                       {start + kLength + 100, juce::MidiMessage::noteOff(1, 45)}};
        const auto audio = host->Render(render);
        const float* left = audio.getReadPointer(0);
        take.assign(left + start, left + start + kLength);
        return take;
    };
    const auto largestDifference = [](const std::vector<float>& a, const std::vector<float>& b) {
        double worst = 0.0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            worst = std::max(worst, static_cast<double>(std::fabs(a[i] - b[i])));
        return worst;
    };
    const std::vector<float> reference = play(512, 0, true);
    ASSERT_EQ(reference.size(), static_cast<size_t>(kLength));
    ASSERT_GT(testkit::Peak(reference), 0.01);
    const struct
    {
        int block;
        int idleBlocks;
    } cases[] = {{512, 1}, {512, 3}, {100, 0}, {100, 1}, {100, 3}, {64, 1}, {37, 3}, {44, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.idleBlocks << " idle blocks of " << c.block);
        const std::vector<float> take = play(c.block, c.idleBlocks, true);
        ASSERT_EQ(take.size(), reference.size());
        EXPECT_EQ(largestDifference(take, reference), 0.0);
    }

    const std::vector<float> free = play(512, 0, false);
    EXPECT_GT(largestDifference(play(512, 1, false), free), 0.1 * testkit::Peak(free))
        << "the free-running oscillator starts the note elsewhere in its cycle";
}

namespace
{
// Seconds of every note start: a sample above the threshold after at least `gap` seconds below it.
std::vector<double> NoteStarts(const juce::AudioBuffer<float>& audio, float threshold = 1e-3f, double gap = 0.005)
{
    std::vector<double> starts;
    const float* x = audio.getReadPointer(0);
    const int quiet = static_cast<int>(gap * kRate);
    int below = quiet;
    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        if (std::fabs(x[i]) <= threshold)
        {
            ++below;
            continue;
        }
        if (below >= quiet)
            starts.push_back(i / kRate);
        below = 0;
    }
    return starts;
}

// A key held for two bars with the sequencer on.
juce::AudioBuffer<float> HoldKey(vst3host::HeadlessHost& host, double tempo, std::vector<vst3host::Automation> settings,
                                 int key = 57)
{
    vst3host::RenderSettings render;
    render.tempo = tempo;
    render.seconds = 8.0 * 60.0 / tempo;
    render.notes = {{0.0, 8.0, key, 100}};
    render.automation = {{"Sequencer", 0.0, 1.0f}};
    render.automation.insert(render.automation.end(), settings.begin(), settings.end());
    return host.Render(render);
}

double StepFundamental(const juce::AudioBuffer<float>& audio, double from, double to)
{
    const int begin = static_cast<int>(from * kRate);
    const int end = std::min(static_cast<int>(to * kRate), audio.getNumSamples());
    return testkit::FundamentalFrequency(audio.getReadPointer(0) + begin, static_cast<size_t>(end - begin), kRate, 20.0,
                                         2000.0);
}
} // namespace

// A new instance's pattern, switched on, plays sixteenth notes of the held key, one octave down as the voice
// plays every key, in time with the host's tempo.
TEST(HostedSequencer, NewPatternPlaysInTimeWithTheTempo)
{
    const struct
    {
        double tempo;
        int block;
    } cases[] = {{120.0, 512}, {150.0, 4096}, {97.0, 64}};
    for (const auto [tempo, block] : cases)
    {
        SCOPED_TRACE(testing::Message() << tempo << " bpm, blocks of " << block);
        auto host = LoadPlugin(block);
        ASSERT_NE(host, nullptr);
        const auto audio = HoldKey(*host, tempo, {{"Resonance", 0.0, 0.0f}});
        const double step = 15.0 / tempo;
        const auto starts = NoteStarts(audio);
        ASSERT_EQ(starts.size(), 32u);
        // A step starts with the engine's block that holds its tick, and its first loud sample depends on the
        // oscillator's phase: a few milliseconds.
        for (size_t k = 0; k < starts.size(); ++k)
            EXPECT_NEAR(starts[k] - starts[0], static_cast<double>(k) * step, 0.005) << "step " << k;
        EXPECT_LT(starts[0], 0.01);
        const double expected = 440.0 * std::pow(2.0, (57 - 12 - 69) / 12.0);
        EXPECT_NEAR(testkit::CentsBetween(StepFundamental(audio, 0.0, audio.getNumSamples() / kRate), expected), 0.0,
                    15.0);
    }
}

// Without a held key the pattern stays silent; "Force Accent" accents every step by the "Accent" amount.
TEST(HostedSequencer, PatternNeedsAKeyAndForceAccentAccentsEveryStep)
{
    auto host = LoadPlugin();
    ASSERT_NE(host, nullptr);
    vst3host::RenderSettings render;
    render.seconds = 1.0;
    render.automation = {{"Sequencer", 0.0, 1.0f}};
    const auto silent = host->Render(render);
    EXPECT_EQ(testkit::Peak(silent.getReadPointer(0), static_cast<size_t>(silent.getNumSamples())), 0.0);

    const double plain = WindowDb(HoldKey(*host, 120.0, {{"Accent", 0.0, 1.0f}, {"Force Accent", 0.0, 0.0f}}), 0.0,
                                  4.0);
    const double forced = WindowDb(HoldKey(*host, 120.0, {{"Accent", 0.0, 1.0f}, {"Force Accent", 0.0, 1.0f}}), 0.0,
                                   4.0);
    EXPECT_GT(forced - plain, 3.0);
}

// The factory line plays its steps in time, with its rests, at the pitches and octaves it was written with.
TEST(HostedSequencer, AcidLinePlaysItsPattern)
{
    auto host = LoadPlugin();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(LoadFactoryPreset(*host, "Acid Line"));
    const double step = 0.125;
    const auto audio = HoldKey(*host, 120.0, {{"Resonance", 0.0, 0.0f}, {"Env Mod", 0.0, 0.0f}});
    for (const int rest : {7, 23})
        EXPECT_LT(WindowDb(audio, rest * step + 0.02, (rest + 1) * step), -100.0) << "step " << rest + 1;
    for (const int sounding : {0, 4, 8, 16, 20})
        EXPECT_GT(WindowDb(audio, sounding * step, (sounding + 1) * step), -45.0) << "step " << sounding + 1;
    // Step 1 is the key's own pitch, step 2 the octave above, step 5 a fifth above.
    const double key = 440.0 * std::pow(2.0, (57 - 12 - 69) / 12.0);
    const struct
    {
        int step;
        double hz;
    } pitches[] = {{0, key}, {1, 2.0 * key}, {4, key * std::pow(2.0, 7.0 / 12.0)}};
    for (const auto& p : pitches)
        EXPECT_NEAR(testkit::CentsBetween(StepFundamental(audio, p.step * step, (p.step + 0.5) * step), p.hz), 0.0,
                    50.0)
            << "step " << p.step + 1;
}

namespace
{
// The share of a take's energy in each third-octave band from 40 Hz to 13 kHz, in dB: the take's tone colour,
// whatever its level.
std::vector<double> BandProfile(const std::vector<float>& take)
{
    std::vector<double> energies;
    double total = 0.0;
    const double third = std::pow(2.0, 1.0 / 3.0);
    for (double lo = 40.0; lo < 13000.0; lo *= third)
    {
        energies.push_back(testkit::BandEnergy(take.data(), take.size(), kRate, lo, third * lo));
        total += energies.back();
    }
    for (double& e : energies)
        e = 10.0 * std::log10(std::max(e / std::max(total, 1e-30), 1e-12));
    return energies;
}

// The root mean square distance of two band profiles in dB over the bands that hold at least a ten-thousandth of
// either take's energy.
double ProfileDistance(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0.0;
    int bands = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (std::max(a[i], b[i]) < -40.0)
            continue;
        const double d = std::min(std::fabs(a[i] - b[i]), 30.0);
        sum += d * d;
        ++bands;
    }
    return bands == 0 ? 0.0 : std::sqrt(sum / bands);
}
} // namespace

// Every factory preset, held on A2 for two seconds in a fresh instance, sounds while the key is held (not only in
// its first click, whose size the random start of the voice sets); all play within 6 dB of each other, and again
// within 6 dB with the sequencer on (each preset's own pattern, the key held for four seconds), and no two
// sound alike: neither their takes nor their tone colours are close. The voices start from fixed seeds, so the
// comparison does not move with the random start (two presets of one line lie near the tone-colour bound).
TEST(HostedFactoryBank, EveryPresetSoundsAtOneLevelAndNoTwoAlike)
{
    const testkit::ScopedEnv seeds("ZORVEK_RANDOM_SEED", "7");
    const std::string folder = std::string(ZORVEK3_BUNDLE) + "/Contents/preset/Zorvek/Factory/Factory";
    std::vector<std::string> names;
    // "Default", the template a new preset starts from, holds the values of "Init" (the bank's own tests check it).
    for (const auto& file : juce::File(folder).findChildFiles(juce::File::findFiles, false))
        if (file.getFileName() != "Default")
            names.push_back(file.getFileName().toStdString());
    std::sort(names.begin(), names.end());
    ASSERT_GE(names.size(), 32u);
    std::vector<std::vector<float>> takes;
    std::vector<double> levels, patternLevels;
    for (const std::string& name : names)
    {
        {
            auto host = LoadPlugin();
            ASSERT_NE(host, nullptr);
            ASSERT_TRUE(LoadFactoryPreset(*host, name)) << name;
            vst3host::RenderSettings render;
            render.seconds = 4.0;
            render.tempo = 120.0;
            render.notes = {{0.0, 8.0, 45, 100}};
            render.automation = {{"Sequencer", 0.0, 1.0f}};
            patternLevels.push_back(StereoDb(host->Render(render), 0.0, 4.0));
        }
        auto host = LoadPlugin();
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(LoadFactoryPreset(*host, name)) << name;
        vst3host::RenderSettings render;
        render.seconds = 2.0;
        render.tempo = 120.0;
        render.notes = {{0.0, 3.8, 45, 100}}; // in beats: held for 1.9 s
        const auto audio = host->Render(render);
        EXPECT_GT(WindowDb(audio, 0.1, 1.9), -60.0) << name << " is silent while the key is held";
        levels.push_back(StereoDb(audio, 0.0, 2.0));
        const double peak = std::max(audio.getMagnitude(0, 0, audio.getNumSamples()),
                                     audio.getMagnitude(1, 0, audio.getNumSamples()));
        EXPECT_LT(peak, 1.0) << name;
        takes.emplace_back(audio.getReadPointer(0), audio.getReadPointer(0) + audio.getNumSamples());
    }
    const auto [quietest, loudest] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_LE(*loudest - *quietest, 6.0) << names[static_cast<size_t>(quietest - levels.begin())] << " at " << *quietest
                                         << " dB, " << names[static_cast<size_t>(loudest - levels.begin())] << " at "
                                         << *loudest << " dB";
    const auto [quietPattern, loudPattern] = std::minmax_element(patternLevels.begin(), patternLevels.end());
    EXPECT_LE(*loudPattern - *quietPattern, 6.0)
        << "with the sequencer on: " << names[static_cast<size_t>(quietPattern - patternLevels.begin())] << " at "
        << *quietPattern << " dB, " << names[static_cast<size_t>(loudPattern - patternLevels.begin())] << " at "
        << *loudPattern << " dB";
    std::vector<std::vector<double>> profiles;
    for (const auto& take : takes)
        profiles.push_back(BandProfile(take));
    for (size_t a = 0; a < takes.size(); ++a)
        for (size_t b = a + 1; b < takes.size(); ++b)
        {
            const size_t n = std::min(takes[a].size(), takes[b].size());
            std::vector<float> difference(n);
            for (size_t i = 0; i < n; ++i)
                difference[i] = takes[a][i] - takes[b][i];
            const double louder = std::max(testkit::Rms(takes[a].data(), n), testkit::Rms(takes[b].data(), n));
            EXPECT_GT(testkit::Rms(difference.data(), n), 0.05 * louder) << names[a] << " and " << names[b];
            // Takes whose profiles lie within 1.5 dB of each other sound alike.
            EXPECT_GT(ProfileDistance(profiles[a], profiles[b]), 1.5)
                << names[a] << " and " << names[b] << " have one tone colour";
        }
}

// The factory preset as a host's preset menu loads it, from its VST3 preset file in the bundle, sounds as the
// preset itself does.
TEST(HostedFactoryBank, AVstPresetFileLoadsItsFactoryPreset)
{
    const juce::File file(juce::String(ZORVEK3_BUNDLE) + "/Contents/vstpresets/Dub Echo.vstpreset");
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes)) << file.getFullPathName();
    vst3host::RenderSettings render;
    render.seconds = 2.0;
    render.notes = {{0.0, 3.0, 45, 100}};
    auto fromPreset = LoadPlugin();
    auto fromFile = LoadPlugin();
    ASSERT_NE(fromPreset, nullptr);
    ASSERT_NE(fromFile, nullptr);
    ASSERT_TRUE(LoadFactoryPreset(*fromPreset, "Dub Echo"));
    // As a host applies a ".vstpreset" file: through the plug-in's VST3 extensions.
    struct PresetVisitor : juce::ExtensionsVisitor
    {
        explicit PresetVisitor(const juce::MemoryBlock& data) : mData(data) {}
        void visitVST3Client(const VST3Client& client) override { mLoaded = client.setPreset(mData); }
        const juce::MemoryBlock& mData;
        bool mLoaded = false;
    } visitor(bytes);
    fromFile->Plugin().getExtensions(visitor);
    ASSERT_TRUE(visitor.mLoaded);
    const auto expected = fromPreset->Render(render);
    const auto heard = fromFile->Render(render);
    EXPECT_GT(WindowDb(heard, 0.0, 2.0), -50.0);
    EXPECT_LT(std::abs(WindowDb(heard, 0.0, 2.0) - WindowDb(expected, 0.0, 2.0)), 0.5);
    EXPECT_GT(WindowDb(heard, 1.6, 2.0), -75.0) << "the echo and reverb of the preset";
}
