// Hosts the built bundle the way a VST3 host does, through the toolkit's VST3 hosting.
#include "generated/ProductInfo.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>

namespace
{
class PluginHostingTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { sJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { sJuce.reset(); }

    std::unique_ptr<juce::AudioPluginInstance> Instantiate(double rate, int block)
    {
        juce::OwnedArray<juce::PluginDescription> types;
        mFormat.findAllTypesForFile(types, ZORVEK3_BUNDLE);
        if (types.size() != 1)
            return nullptr;
        juce::String error;
        auto instance = mFormat.createInstanceFromDescription(*types[0], rate, block, error);
        EXPECT_TRUE(error.isEmpty()) << error;
        return instance;
    }

    // Renders blocks, the first with a note-on; answers the energy of the left channel.
    static double Render(juce::AudioPluginInstance& plugin, int blocks, int block)
    {
        juce::AudioBuffer<float> buffer(2, block);
        double energy = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 48, 0.9f), 0);
            buffer.clear();
            plugin.processBlock(buffer, midi);
            for (int i = 0; i < block; ++i)
            {
                const float sample = buffer.getSample(0, i);
                EXPECT_TRUE(std::isfinite(sample));
                energy += double(sample) * sample;
            }
        }
        return energy;
    }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> sJuce;
    juce::VST3PluginFormat mFormat;
};

TEST_F(PluginHostingTest, ListsOneInstrument)
{
    juce::OwnedArray<juce::PluginDescription> types;
    mFormat.findAllTypesForFile(types, ZORVEK3_BUNDLE);
    ASSERT_EQ(types.size(), 1);
    const juce::PluginDescription& description = *types[0];
    EXPECT_EQ(description.name, ProductInfo::kProductName);
    EXPECT_EQ(description.manufacturerName, ProductInfo::kVendor);
    EXPECT_TRUE(description.isInstrument);
    EXPECT_TRUE(description.category.contains("Instrument"));
    EXPECT_EQ(description.version, ProductInfo::kVersion);
}

TEST_F(PluginHostingTest, RunsTheWholeLifecycle)
{
    auto plugin = Instantiate(44100.0, 512);
    ASSERT_NE(plugin, nullptr);
    EXPECT_GT(plugin->getParameters().size(), 0);
    EXPECT_EQ(plugin->getTotalNumOutputChannels(), 2);
    EXPECT_TRUE(plugin->acceptsMidi());

    plugin->prepareToPlay(44100.0, 512);
    EXPECT_GT(Render(*plugin, 40, 512), 1e-3);

    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    plugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    EXPECT_GT(Render(*plugin, 10, 512), 0.0);
    plugin->releaseResources();
    plugin.reset();
}

TEST_F(PluginHostingTest, UnsupportedSampleRateRendersSilence)
{
    auto plugin = Instantiate(22050.0, 256);
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(22050.0, 256);
    EXPECT_EQ(Render(*plugin, 20, 256), 0.0);
    plugin->prepareToPlay(48000.0, 256);
    EXPECT_GT(Render(*plugin, 40, 256), 1e-3);
    plugin->releaseResources();
}
} // namespace
