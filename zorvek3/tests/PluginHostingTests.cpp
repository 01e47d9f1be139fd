// Hosts the built bundle the way a VST3 host does, through the toolkit's VST3 hosting.
#include "generated/ProductInfo.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
class PluginHostingTest : public ::testing::Test
{
protected:
    // One initialiser serves the whole suite and is released in the teardown, after each test's
    // plug-in instance, a local of the test, has gone.
    static void SetUpTestSuite() { sJuce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { sJuce.reset(); }

    std::unique_ptr<juce::AudioPluginInstance> Instantiate(double rate, int block)
    {
        // Scans the bundle anew for each instance. The result is null when the bundle does not
        // hold exactly one type or when creation fails, so callers assert on it before use.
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
        // The block size must be the one the plug-in was prepared with, as the callers here do.
        juce::AudioBuffer<float> buffer(2, block);
        double energy = 0.0;
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            // The note starts at sample 0 of the first block and gets no note-off, so it is held
            // through all the blocks that follow.
            if (b == 0)
                midi.addEvent(juce::MidiMessage::noteOn(1, 48, 0.9f), 0);
            // The same buffer carries input and output; without clearing, each block would be
            // handed the previous block's output, and the first one uninitialised memory.
            buffer.clear();
            plugin.processBlock(buffer, midi);
            for (int i = 0; i < block; ++i)
            {
                const float sample = buffer.getSample(0, i);
                EXPECT_TRUE(std::isfinite(sample));
                // Sums in double, where even the smallest float's square is not zero: a result of
                // exactly 0.0 means that every left sample was zero.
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
    // 40 blocks of 512 are 20480 samples, about 0.46 seconds at 44100 Hz, for the note to build up
    // energy.
    EXPECT_GT(Render(*plugin, 40, 512), 1e-3);

    juce::MemoryBlock state;
    plugin->getStateInformation(state);
    // The plug-in gets its own state back while still prepared, and has to sound again without
    // another prepareToPlay.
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
    // Compared for exact equality on purpose: even the faintest noise at the unsupported rate
    // fails.
    EXPECT_EQ(Render(*plugin, 20, 256), 0.0);
    // The same instance is prepared again at a supported rate and must now sound, so the silence
    // may not outlast the rate that caused it.
    plugin->prepareToPlay(48000.0, 256);
    EXPECT_GT(Render(*plugin, 40, 256), 1e-3);
    plugin->releaseResources();
}

// A host that lists the parameters by their units (the toolkit flattens the tree) shows them by the editor's
// sections: the voice's controls first, each effect slot's type ahead of its settings, and every parameter a
// host may automate in a section of its own, none left in the catch-all "Master".
TEST_F(PluginHostingTest, ListsTheParametersByTheEditorsSections)
{
    auto plugin = Instantiate(44100.0, 512);
    ASSERT_NE(plugin, nullptr);
    const juce::Array<juce::AudioProcessorParameter*> listed = plugin->getParameters();
    std::map<std::string, int> place;
    // Names can repeat across sections, and emplace keeps the first place found, so each name maps
    // to its earliest position in the flattened list.
    for (int i = 0; i < listed.size(); ++i)
        place.emplace(listed[i]->getName(128).toStdString(), i);
    for (const char* voice : {"Cutoff", "Resonance", "Env Mod", "Decay", "Accent", "Tuning", "Waveform"})
    {
        // Has to come before the look-up by operator[], which would insert a missing name at place
        // 0 and let the next check pass.
        ASSERT_EQ(place.count(voice), 1u) << voice;
        EXPECT_LT(place[voice], 40) << voice;
    }
    const juce::AudioProcessorParameterGroup& tree = plugin->getParameterTree();
    std::vector<std::string> sections;
    // Only the direct children of the tree, in tree order, so the first entry is the section a
    // host shows first.
    for (const juce::AudioProcessorParameterGroup* group : tree.getSubgroups(false))
        sections.push_back(group->getName().toStdString());
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(sections.front(), "Voice");
    for (const char* section : {"Sequencer", "Drive", "Modulation", "Effects", "FX1", "FX2", "FX3", "FX4"})
        EXPECT_NE(std::find(sections.begin(), sections.end(), section), sections.end()) << section;
    for (const juce::AudioProcessorParameterGroup* group : tree.getSubgroups(false))
    {
        const juce::String name = group->getName();
        // Lets through three-letter names such as FX1 and leaves out Effects, the section the
        // slots share.
        if (name.length() != 3 || !name.startsWith("FX"))
            continue;
        const juce::Array<juce::AudioProcessorParameter*> slot = group->getParameters(true);
        // An empty slot has no first parameter to dereference, so the test stops here.
        ASSERT_FALSE(slot.isEmpty()) << name.toStdString();
        EXPECT_EQ(slot.getFirst()->getName(128).toStdString(), (name + " Effect Type").toStdString())
            << "the slot's type comes before its settings";
    }
    for (const juce::AudioProcessorParameterGroup* group : tree.getSubgroups(false))
    {
        // A tree without a Master section passes; if there is one, it may hold only parameters
        // that are not automatable, nested groups included.
        if (group->getName() != "Master")
            continue;
        for (const juce::AudioProcessorParameter* parameter : group->getParameters(true))
            EXPECT_FALSE(parameter->isAutomatable()) << parameter->getName(128).toStdString() << " is in Master";
    }
    int automatableAtTop = 0;
    // Walks the top level only. A node is either a group, for which getParameter gives null, or a
    // parameter outside every section, and only the latter can be counted.
    for (const juce::AudioProcessorParameterGroup::AudioProcessorParameterNode* node : tree)
        if (const juce::AudioProcessorParameter* parameter = node->getParameter())
            automatableAtTop += parameter->isAutomatable() ? 1 : 0;
    EXPECT_EQ(automatableAtTop, 0) << "automatable parameters outside every section";
}
} // namespace
