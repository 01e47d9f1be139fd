// MIDI controllers through the built bundle in the toolkit's host: controller 74, which the shipped "Generic"
// configuration assigns to the cutoff, moves the cutoff as the host reads it, and a state saved after it gives
// that value back.
#include "HostedPluginFixture.h"

namespace
{
using namespace Steinberg;
using ZorvekTests::BytesStream;

class PluginMidiControllerTest : public ZorvekTests::HostedPluginTest
{
protected:
    // The host parameter of the id, as the host itself shows it.
    juce::AudioProcessorParameter* HostParameter(Vst::ParamID id)
    {
        for (juce::AudioProcessorParameter* parameter : mPlugin->getParameters())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter))
                if (hosted->getParameterID() == juce::String(id))
                    return parameter;
        return nullptr;
    }
    // The parameter the bundle's "Generic" configuration assigns to the controller on channel 1.
    static Vst::ParamID GenericAssignment(int controller)
    {
        const juce::File file = juce::File(ZORVEK3_BUNDLE).getChildFile("Contents/resources/plugin.prefmidi.xml");
        const std::unique_ptr<juce::XmlElement> root = juce::XmlDocument::parse(file);
        if (root == nullptr)
            return 0;
        for (const juce::XmlElement* config : root->getChildWithTagNameIterator("midiconfig"))
            if (config->getStringAttribute("name") == "Generic")
                for (const juce::XmlElement* assignment : config->getChildWithTagNameIterator("assignment"))
                    if (assignment->getIntAttribute("controller", -1) == controller &&
                        assignment->getIntAttribute("channel", -1) == 0)
                        return static_cast<Vst::ParamID>(assignment->getIntAttribute("paramid"));
        return 0;
    }
    void SendControllers(int controller, int from, int to, int step)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        for (int value = from; step > 0 ? value <= to : value >= to; value += step)
        {
            juce::MidiBuffer midi;
            midi.addEvent(juce::MidiMessage::controllerEvent(1, controller, value), 0);
            buffer.clear();
            mPlugin->processBlock(buffer, midi);
        }
    }
};
} // namespace

TEST_F(PluginMidiControllerTest, ControllerSeventyFourMovesTheCutoffTheHostReadsAndTheStateKeepsIt)
{
    const Vst::ParamID cutoff = GenericAssignment(74);
    ASSERT_NE(cutoff, 0u);
    juce::AudioProcessorParameter* shown = HostParameter(cutoff);
    ASSERT_NE(shown, nullptr);

    // Swept up and down again, the controller catches the cutoff on its way and carries it to its last value.
    SendControllers(74, 0, 124, 4);
    SendControllers(74, 122, 42, -4);
    // Only the last controller value is 42.
    const double swept = 42.0 / 127.0;
    // The controllers are mapped on the plug-in's message thread, on its next tick.
    for (int i = 0; i < 500 && std::fabs(mController->getParamNormalized(cutoff) - swept) > 1e-6; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Settle();
    EXPECT_NEAR(mController->getParamNormalized(cutoff), swept, 1e-5);
    EXPECT_NEAR(shown->getValue(), swept, 1e-5);

    // The state saved now gives that cutoff back after the host moved it elsewhere.
    const std::string state = State();
    mController->setParamNormalized(cutoff, 0.1);
    shown->setValueNotifyingHost(0.1f);
    Settle();
    ASSERT_NEAR(mController->getParamNormalized(cutoff), 0.1, 1e-5);
    BytesStream stream(state);
    ASSERT_EQ(mComponent->setState(&stream), kResultOk);
    Settle();
    EXPECT_NEAR(mController->getParamNormalized(cutoff), swept, 1e-5);
}

// Every shipped configuration reaches the panel's knobs, as their names show, never a hidden copy of one.
TEST_F(PluginMidiControllerTest, EveryFactoryConfigurationMovesThePanelsKnobs)
{
    const juce::File file = juce::File(ZORVEK3_BUNDLE).getChildFile("Contents/resources/plugin.prefmidi.xml");
    const std::unique_ptr<juce::XmlElement> root = juce::XmlDocument::parse(file);
    ASSERT_NE(root, nullptr);
    const std::vector<std::string> knobs = {"Cutoff", "Resonance", "Env Mod", "Decay", "Accent", "Drive", "Volume"};
    int configurations = 0;
    for (const juce::XmlElement* config : root->getChildWithTagNameIterator("midiconfig"))
    {
        ++configurations;
        std::vector<std::string> names;
        for (const juce::XmlElement* assignment : config->getChildWithTagNameIterator("assignment"))
        {
            const auto id = static_cast<Vst::ParamID>(assignment->getIntAttribute("paramid"));
            juce::AudioProcessorParameter* shown = HostParameter(id);
            ASSERT_NE(shown, nullptr) << id;
            EXPECT_TRUE(shown->isAutomatable()) << shown->getName(64).toStdString();
            names.push_back(shown->getName(64).toStdString());
        }
        EXPECT_EQ(names, knobs) << config->getStringAttribute("name").toStdString();
    }
    EXPECT_GT(configurations, 0);
}
