// What a musician hears first from the built bundle in a host: the effects' tails, the factory sounds.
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

std::unique_ptr<vst3host::HeadlessHost> LoadPlugin()
{
    std::string error;
    auto host = vst3host::HeadlessHost::Load(ZORVEK3_BUNDLE, kRate, 512, error);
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
    host.SetState(wrapped);
    return true;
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
    render.automation = {{"Cutoff", 0.0, 0.5f}, {"FX_Enable", 0.0, 1.0f}, {kFx1Type, 0.0, type}};
    render.automation.insert(render.automation.end(), settings.begin(), settings.end());
    return host->Render(render);
}
} // namespace

// A freshly chosen reverb rings for seconds, its "Decay" sets how long, and with "Decay" 0 only the diffusers
// ring out.
TEST(HostedEffects, ReverbTailFollowsItsDecay)
{
    const auto tail = [](std::vector<vst3host::Automation> decay) {
        decay.push_back({"FX1_Dry_Wet", 0.0, 1.0f});
        return ThroughFx1(kReverb, decay, 3.0);
    };
    const auto standard = tail({});
    const auto none = tail({{"FX1_Reverb_Decay", 0.0, 0.0f}});
    const auto longest = tail({{"FX1_Reverb_Decay", 0.0, 1.0f}});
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
        const auto wet = ThroughFx1(kDelay, {{"FX1_Dry_Wet", 0.0, 1.0f}, {"FX1_Delay_Feedback", 0.0, feedback}},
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

// The factory sound with an echo and a reverb rings on after the line stops.
TEST(HostedEffects, DubEchoPresetRingsAfterTheLine)
{
    auto host = LoadPlugin();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(LoadFactoryPreset(*host, "Dub Echo"));
    vst3host::RenderSettings render;
    render.seconds = 3.0;
    render.notes = {{0.0, 2.0, 45, 100}};
    const auto audio = host->Render(render);
    // The pattern plays while the key is held, for 1 s.
    EXPECT_GT(WindowDb(audio, 0.2, 0.9), -50.0);
    EXPECT_GT(WindowDb(audio, 1.5, 2.0), -75.0) << "echoes and reverb after the last step";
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
    return 10.0 * std::log10(std::max(
                      testkit::BandEnergy(audio.getReadPointer(0) + begin, static_cast<size_t>(end - begin), kRate,
                                          loHz, hiHz),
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
        {100, -1.0f, false}, {109, -1.0f, false}, {110, -1.0f, true},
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
