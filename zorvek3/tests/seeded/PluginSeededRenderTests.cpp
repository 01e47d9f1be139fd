// Renders of the built bundle with ZORVEK_RANDOM_SEED set: every instance draws the same seeds, whatever other
// instances the process made before it (a host's probe instance, a second track), so the same blocks render the
// same. What a render does depend on is how much audio the instance processed before the notes: the
// oscillator's phase runs freely from one note to the next, and notes start at the engine's own blocks (44
// samples at 44.1 kHz), which stay where the instance's first block put them.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Read once by the engine library, which the first instance loads.
const bool kSeeded = setenv("ZORVEK_RANDOM_SEED", "7", 1) == 0;

constexpr double kRate = 44100.0;
constexpr int kBlock = 512;

class PluginSeededRenderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { sJuce.reset(); }

    std::unique_ptr<juce::AudioPluginInstance> Instantiate()
    {
        juce::OwnedArray<juce::PluginDescription> types;
        mFormat.findAllTypesForFile(types, ZORVEK3_BUNDLE);
        if (types.size() != 1)
            return nullptr;
        juce::String error;
        auto instance = mFormat.createInstanceFromDescription(*types[0], kRate, kBlock, error);
        EXPECT_TRUE(error.isEmpty()) << error;
        if (instance != nullptr)
            instance->prepareToPlay(kRate, kBlock);
        return instance;
    }

    // The left channel of silentBlocks empty blocks, then a note held over noteBlocks blocks.
    static std::vector<float> Render(juce::AudioPluginInstance& plugin, int silentBlocks, int noteBlocks)
    {
        juce::AudioBuffer<float> buffer(2, kBlock);
        std::vector<float> left;
        for (int b = 0; b < silentBlocks + noteBlocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == silentBlocks)
                midi.addEvent(juce::MidiMessage::noteOn(1, 45, 0.8f), 0);
            buffer.clear();
            plugin.processBlock(buffer, midi);
            if (b >= silentBlocks)
                left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + kBlock);
        }
        return left;
    }

    static double Energy(const std::vector<float>& samples)
    {
        double energy = 0.0;
        for (const float s : samples)
            energy += double(s) * s;
        return energy;
    }

    static double LargestDifference(const std::vector<float>& a, const std::vector<float>& b)
    {
        EXPECT_EQ(a.size(), b.size());
        double largest = 0.0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            largest = std::max(largest, double(std::abs(a[i] - b[i])));
        return largest;
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> sJuce;
    juce::VST3PluginFormat mFormat;
};

TEST_F(PluginSeededRenderTest, EveryInstanceRendersTheSameWhateverCameBeforeIt)
{
    ASSERT_TRUE(kSeeded);
    auto first = Instantiate();
    ASSERT_NE(first, nullptr);
    const std::vector<float> reference = Render(*first, 0, 60);
    ASSERT_GT(Energy(reference), 1e-3);
    first.reset();

    // A probe instance that never plays, then one beside a second instance that has already played.
    Instantiate().reset();
    auto other = Instantiate();
    ASSERT_NE(other, nullptr);
    (void)Render(*other, 5, 20);
    auto next = Instantiate();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(LargestDifference(Render(*next, 0, 60), reference), 0.0);
}

TEST_F(PluginSeededRenderTest, TheAudioBeforeTheFirstNoteMovesItsPhase)
{
    ASSERT_TRUE(kSeeded);
    auto prompt = Instantiate();
    auto late = Instantiate();
    ASSERT_NE(prompt, nullptr);
    ASSERT_NE(late, nullptr);
    const std::vector<float> atOnce = Render(*prompt, 0, 60);
    const std::vector<float> afterSilence = Render(*late, 7, 60);
    // The same note at the same level, from another point of the running oscillator's cycle and of the engine's
    // block grid.
    EXPECT_NEAR(Energy(afterSilence) / Energy(atOnce), 1.0, 0.1);
    EXPECT_GT(LargestDifference(atOnce, afterSilence), 0.01);
}

// A host sets a slot's effect type, before the instance ever played or while it plays, plays, and saves the
// project; the host shows the mix and the chain's switch that the type set, and the reopened project holds them.
// Set before the instance played, the reopened project plays what was heard before it was saved. (The first
// second is left out: a slot that changes its effect glides into it, for a time that depends on the machine's
// load while it plays, so that such a take is only heard.)
TEST_F(PluginSeededRenderTest, AProjectReopensSoundingAsItPlayedWhenSaved)
{
    ASSERT_TRUE(kSeeded);
    struct Case
    {
        int mSlot;
        const char* mType;
        float mMix;
        int mPlayedBefore;
    };
    const Case cases[] = {{1, "Delay", 0.3f, 0}, {2, "Chorus", 0.5f, 0},     {3, "Bit Crusher", 1.0f, 0},
                          {4, "Delay", 0.3f, 8}, {1, "Distortion", 1.0f, 8}, {2, "Tape Echo", 0.3f, 8}};
    constexpr int kBlocks = 160;
    constexpr size_t kSettled = 100 * kBlock;
    auto tail = [](const std::vector<float>& samples) {
        return std::vector<float>(samples.begin() + kSettled, samples.end());
    };
    auto find = [](juce::AudioPluginInstance& plugin, const juce::String& name) {
        for (juce::AudioProcessorParameter* parameter : plugin.getParameters())
            if (parameter->getName(64) == name)
                return parameter;
        return static_cast<juce::AudioProcessorParameter*>(nullptr);
    };
    // The plug-in applies host edits and states on its own message thread; a state read applies what waits.
    auto settle = [](juce::AudioPluginInstance& plugin) {
        juce::MemoryBlock state;
        plugin.getStateInformation(state);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        plugin.getStateInformation(state);
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "FX" << c.mSlot << " " << c.mType << " after " << c.mPlayedBefore);
        auto dryInstance = Instantiate();
        ASSERT_NE(dryInstance, nullptr);
        (void)Render(*dryInstance, c.mPlayedBefore, 0);
        const std::vector<float> dry = Render(*dryInstance, 0, kBlocks);
        dryInstance.reset();

        auto played = Instantiate();
        ASSERT_NE(played, nullptr);
        (void)Render(*played, c.mPlayedBefore, 0);
        juce::AudioProcessorParameter* type = find(*played, "FX" + juce::String(c.mSlot) + " Effect Type");
        ASSERT_NE(type, nullptr);
        const int items = type->getNumSteps();
        float value = -1.0f;
        for (int k = 0; k < items && value < 0.0f; ++k)
            if (type->getText(float(k) / float(items - 1), 64) == c.mType)
                value = float(k) / float(items - 1);
        ASSERT_GE(value, 0.0f);
        type->setValueNotifyingHost(value);
        settle(*played);
        const std::vector<float> before = Render(*played, 0, kBlocks);
        settle(*played);
        juce::MemoryBlock state;
        played->getStateInformation(state);
        EXPECT_GT(LargestDifference(tail(before), tail(dry)), 1e-3) << "the effect is heard";
        const std::pair<juce::String, float> shown[] = {{"FX" + juce::String(c.mSlot) + " Mix", c.mMix},
                                                        {"Effects On", 1.0f}};
        auto expectShown = [&](juce::AudioPluginInstance& plugin, const char* who) {
            for (const auto& [name, expected] : shown)
            {
                juce::AudioProcessorParameter* parameter = find(plugin, name);
                ASSERT_NE(parameter, nullptr) << name;
                EXPECT_NEAR(parameter->getValue(), expected, 1e-6) << name << " as the host shows it, " << who;
            }
        };
        expectShown(*played, "played");
        played.reset();

        // As a host reopens a project: the state first, then the same blocks.
        auto reopened = Instantiate();
        ASSERT_NE(reopened, nullptr);
        reopened->setStateInformation(state.getData(), int(state.getSize()));
        settle(*reopened);
        expectShown(*reopened, "reopened");
        (void)Render(*reopened, c.mPlayedBefore, 0);
        if (c.mPlayedBefore == 0)
        {
            EXPECT_LT(LargestDifference(tail(Render(*reopened, 0, kBlocks)), tail(before)), 1e-4);
        }
    }
}
} // namespace
