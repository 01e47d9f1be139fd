// A project's state given back to the built bundle through the headless host: damaged states are refused
// and the plug-in keeps the state it had.
#include "testkit/ScopedEnv.h"
#include "tools/vst3host/HeadlessHost.h"
#include "tools/vst3host/tests/JuceEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace juce
{
// The toolkit's Linux message loop step, defined by juce_events without a public declaration.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// The component's and the controller's bytes of a state the toolkit's host wrote.
struct StateParts
{
    std::string component;
    std::string controller;
};

std::string Bytes(const juce::MemoryBlock& block)
{
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

bool Split(const juce::MemoryBlock& state, StateParts& parts)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    if (xml == nullptr)
        return false;
    juce::MemoryBlock component, controller;
    const auto* componentPart = xml->getChildByName("IComponent");
    const auto* controllerPart = xml->getChildByName("IEditController");
    if (componentPart == nullptr || controllerPart == nullptr ||
        !component.fromBase64Encoding(componentPart->getAllSubText()) ||
        !controller.fromBase64Encoding(controllerPart->getAllSubText()))
        return false;
    parts = {Bytes(component), Bytes(controller)};
    return true;
}

juce::MemoryBlock Join(const StateParts& parts)
{
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")
        ->addTextElement(juce::MemoryBlock(parts.component.data(), parts.component.size()).toBase64Encoding());
    state.createNewChildElement("IEditController")
        ->addTextElement(juce::MemoryBlock(parts.controller.data(), parts.controller.size()).toBase64Encoding());
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(state, block);
    return block;
}

// The plug-in with a sound of its own: the cutoff moved away from its default.
std::unique_ptr<vst3host::HeadlessHost> EditedPlugin()
{
    std::string error;
    auto host = vst3host::HeadlessHost::Load(ZORVEK3_BUNDLE, 44100.0, 512, error);
    EXPECT_NE(host, nullptr) << error;
    if (host != nullptr)
    {
        vst3host::RenderSettings settings;
        settings.seconds = 0.05;
        settings.automation = {{"Cutoff", 0.0, 0.3f}};
        host->Render(settings);
    }
    return host;
}
} // namespace

TEST(HostedState, ADamagedStateIsRefusedAndThePlugInKeepsItsState)
{
    auto host = EditedPlugin();
    ASSERT_NE(host, nullptr);
    const juce::MemoryBlock before = host->GetState();
    StateParts parts;
    ASSERT_TRUE(Split(before, parts));
    const std::string raw = Bytes(before);
    const size_t component = raw.find("<IComponent>");
    ASSERT_NE(component, std::string::npos);

    std::string topBit = raw;
    topBit[component + 100] = static_cast<char>(topBit[component + 100] ^ 0x80);
    std::string count = raw;
    count[component + 12] = count[component + 12] == '9' ? '1' : static_cast<char>(count[component + 12] + 1);
    const struct
    {
        const char* what;
        juce::MemoryBlock state;
        const char* message;
    } cases[] = {
        {"one byte", juce::MemoryBlock(raw.data(), 1), "damaged"},
        {"eight bytes", juce::MemoryBlock(raw.data(), 8), "damaged"},
        {"nine bytes", juce::MemoryBlock(raw.data(), 9), "cut short"},
        {"half", juce::MemoryBlock(raw.data(), raw.size() / 2), "cut short"},
        {"a byte's top bit flipped", juce::MemoryBlock(topBit.data(), topBit.size()), "damaged"},
        {"a part's byte count changed", juce::MemoryBlock(count.data(), count.size()), "does not decode"},
        {"the component's archive cut", Join({parts.component.substr(0, parts.component.size() / 2), parts.controller}),
         "the plug-in refused the state;"},
        {"the controller's archive cut",
         Join({parts.component, parts.controller.substr(0, parts.controller.size() / 2)}),
         "refused the state of its controller"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(host->SetState(c.state, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        StateParts now;
        ASSERT_TRUE(Split(host->GetState(), now));
        EXPECT_TRUE(now.component == parts.component && now.controller == parts.controller);
    }
}

// A damaged name in the controller's part reaches no parameter: the entry is dropped, and the next save holds
// the real parameter's entry, not the damaged one.
TEST(HostedState, AValueUnderAnUnknownNameIsNotSavedAgain)
{
    auto host = EditedPlugin();
    ASSERT_NE(host, nullptr);
    StateParts parts;
    ASSERT_TRUE(Split(host->GetState(), parts));
    // The edited cutoff (a value at its default is not in the state).
    const std::string real = " 19 FilterEnv303_Cutoff ";
    const std::string damaged = " 19 FilterEnv303_Cutofg ";
    const size_t at = parts.controller.find(real);
    ASSERT_NE(at, std::string::npos);
    StateParts edited = parts;
    edited.controller.replace(at, real.size(), damaged);

    std::string error;
    ASSERT_TRUE(host->SetState(Join(edited), error)) << error;
    StateParts saved;
    ASSERT_TRUE(Split(host->GetState(), saved));
    // The cutoff read no value and took its default, which a state leaves out.
    for (const std::string* part : {&saved.component, &saved.controller})
    {
        EXPECT_EQ(part->find(damaged), std::string::npos);
        EXPECT_EQ(part->find(real), std::string::npos);
    }
}

// The host sets FX1's effect type (id 1551) to "Delay", before the take and while it plays; the type turns the
// effect chain on and gives the slot its mix. What plays, what the host shows and the saved state agree: the state,
// reloaded, renders the note that follows as the take did, and a state saved after the type came during the take
// renders as one saved after it came first. (A slot that takes another effect while it plays glides into it for
// a time that depends on the machine's load: that take's own note is not compared.) The renders are offline: live,
// a type that builds line memory lands once the engine's worker has built it, which a render faster than the clock
// may outrun by the whole take when the machine is busy.
TEST(HostedState, AnEffectTypeTheHostSetsPlaysAndReloadsWithWhatItBrings)
{
    const testkit::ScopedEnv seeds("ZORVEK_RANDOM_SEED", "7");
    const auto load = [] {
        std::string error;
        auto host = vst3host::HeadlessHost::Load(ZORVEK3_BUNDLE, 44100.0, 512, error);
        EXPECT_NE(host, nullptr) << error;
        return host;
    };
    const auto shown = [](vst3host::HeadlessHost& host, const juce::String& name) {
        for (juce::AudioProcessorParameter* parameter : host.Plugin().getParameters())
            if (parameter->getName(64) == name)
                return parameter->getValue();
        return -1.0f;
    };
    // The note from 2 s, once the slot has taken its effect.
    const auto note = [](const juce::AudioBuffer<float>& audio) {
        const int from = 2 * 44100;
        return std::vector<float>(audio.getReadPointer(0) + from, audio.getReadPointer(0) + audio.getNumSamples());
    };
    const auto largestDifference = [](const std::vector<float>& a, const std::vector<float>& b) {
        float largest = a.size() == b.size() ? 0.0f : 1.0f;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            largest = std::max(largest, std::abs(a[i] - b[i]));
        return largest;
    };
    vst3host::RenderSettings settings;
    settings.seconds = 4.0;
    settings.notes = {{4.0, 1.0, 45, 100}};
    settings.pace = vst3host::RenderSettings::Pace::Offline;
    auto dryHost = load();
    ASSERT_NE(dryHost, nullptr);
    const std::vector<float> dry = note(dryHost->Render(settings));

    std::vector<float> firstReopened;
    for (const double at : {0.0, 0.5})
    {
        SCOPED_TRACE(testing::Message() << "set at " << at << " s");
        auto host = load();
        ASSERT_NE(host, nullptr);
        settings.automation = {{"#1551", at, 0.1176471f}};
        const std::vector<float> played = note(host->Render(settings));
        const juce::MemoryBlock state = host->GetState();
        EXPECT_GT(largestDifference(played, dry), 1e-3f) << "the echo is heard";
        EXPECT_FLOAT_EQ(shown(*host, "FX1 Mix"), 0.3f);
        EXPECT_FLOAT_EQ(shown(*host, "Effects On"), 1.0f);

        auto reopened = load();
        ASSERT_NE(reopened, nullptr);
        std::string error;
        ASSERT_TRUE(reopened->SetState(state, error)) << error;
        EXPECT_FLOAT_EQ(shown(*reopened, "FX1 Mix"), 0.3f);
        settings.automation.clear();
        const std::vector<float> again = note(reopened->Render(settings));
        if (firstReopened.empty())
        {
            EXPECT_LT(largestDifference(again, played), 1e-4f);
            firstReopened = again;
        }
        else
        {
            EXPECT_LT(largestDifference(again, firstReopened), 1e-4f);
        }
    }
}

// A state saved on the message thread right after a block that changed the program, before any message is handled,
// holds the program that plays: the host's program and a MIDI program change alike, the same state as once the
// messages were handled.
TEST(HostedState, AStateSavedRightAfterAProgramChangeHoldsTheNewProgram)
{
    std::string error;
    auto host = vst3host::HeadlessHost::Load(ZORVEK3_BUNDLE, 44100.0, 512, error);
    ASSERT_NE(host, nullptr) << error;
    const auto handleMessages = [](int milliseconds) {
        for (int i = 0; i < milliseconds / 10; ++i)
        {
            while (juce::dispatchNextMessageOnSystemQueue(true))
            {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    // The factory programs go live for the engine a while after the first activation.
    vst3host::RenderSettings settings;
    settings.seconds = 0.1;
    host->Render(settings);
    handleMessages(500);
    host->Render(settings);
    auto& plugin = host->Plugin();
    const struct
    {
        const char* what;
        int program;
        bool midi;
    } cases[] = {{"the host's program 1", 1, false}, {"MIDI program 0", 0, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        vst3host::RenderSettings block;
        block.seconds = 512.0 / 44100.0;
        block.programLoadTimeoutSeconds = 0.0;
        block.runMessageThread = false;
        if (c.midi)
            block.midi = {{0, juce::MidiMessage::programChange(1, c.program)}};
        else
            plugin.setCurrentProgram(c.program);
        host->Render(block);
        StateParts saved;
        ASSERT_TRUE(Split(host->GetState(), saved));
        const std::string wanted = plugin.getProgramName(c.program).toStdString();
        const std::string before = plugin.getProgramName(1 - c.program).toStdString();
        for (const std::string* part : {&saved.component, &saved.controller})
        {
            EXPECT_NE(part->find(wanted), std::string::npos);
            EXPECT_EQ(part->find(before), std::string::npos);
        }
        handleMessages(300);
        StateParts later;
        ASSERT_TRUE(Split(host->GetState(), later));
        EXPECT_TRUE(later.component == saved.component && later.controller == saved.controller);
    }
}
