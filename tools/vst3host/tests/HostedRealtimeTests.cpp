// The plug-in's audio path, hosted as a musician's host hosts it, never allocates, locks or waits: every such
// call made on the rendering thread from code of the plug-in's shared libraries is counted.
#include "testkit/rt/RealtimeTripwire.h"
#include "tools/vst3host/HeadlessHost.h"
#include "tools/vst3host/tests/JuceEnvironment.h"

#include <gtest/gtest.h>

#include <pthread.h>

namespace
{
vst3host::RenderSettings BusySettings(std::vector<int> blocks)
{
    vst3host::RenderSettings settings;
    settings.seconds = 2.0;
    settings.notes = vst3host::DemoBassLine(2);
    settings.blockPattern = std::move(blocks);
    // A drive, two effects and cutoff automation: the sound a musician plays, changing as it plays.
    settings.automation = {
        {"#4425", 0.0, 4.0f / 7.0f}, {"Drive Mix", 0.0, 1.0f},     {"Drive", 0.0, 0.6f},
        {"Effects On", 0.0, 1.0f},   {"#1551", 0.0, 1.0f / 17.0f}, {"#2075", 0.0, 3.0f / 17.0f},
        {"Cutoff", 0.5, 0.2f},       {"Cutoff", 1.0, 0.8f},        {"Cutoff", 1.5, 0.4f},
    };
    return settings;
}

// As a DAW sends them (the controllers mapped outside the audio call): controllers, a burst of notes and
// the channel mode messages at their sample offsets.
vst3host::RenderSettings MidiSettings()
{
    vst3host::RenderSettings settings = BusySettings({512, 8192, 100});
    settings.sampleAccurate = true;
    settings.midi = {{11025, juce::MidiMessage::pitchWheel(1, 12000)},
                     {33075, juce::MidiMessage::allNotesOff(1)},
                     {77175, juce::MidiMessage::allSoundOff(1)}};
    for (int key = 30; key < 90; ++key)
        settings.midi.push_back({55125, juce::MidiMessage::noteOn(1, key, static_cast<juce::uint8>(90))});
    for (int key = 30; key < 90; ++key)
        settings.midi.push_back({55200, juce::MidiMessage::noteOff(1, key)});
    return settings;
}
} // namespace

TEST(HostedRealtime, ProcessNeitherAllocatesNorBlocks)
{
    testkit::rt::WarmUp();
    std::string error;
    auto host = vst3host::HeadlessHost::Load(ZORVEK3_BUNDLE, 44100.0, 512, error);
    ASSERT_NE(host, nullptr) << error;
    ASSERT_GT(testkit::rt::WatchCode({"zorvek3"}), 0);

    for (const auto& settings : {BusySettings({}), BusySettings({1, 17, 64, 512, 3, 100, 4096, 10000}), MidiSettings()})
    {
        const size_t blocks = settings.blockPattern.size();
        host->Render(settings);              // the first pass may size what it needs
        testkit::rt::WatchCode({"zorvek3"}); // the engine library is loaded by now
        auto armed = settings;
        testkit::rt::ResetCounts();
        armed.aroundProcess = [](bool processing) { testkit::rt::Arm(processing); };
        const auto audio = host->Render(armed);
        EXPECT_GT(audio.getMagnitude(0, 0, audio.getNumSamples()), 1e-3f);
        EXPECT_EQ(testkit::rt::Allocations(), 0u) << "blocks " << blocks;
        EXPECT_EQ(testkit::rt::BlockingCalls(), 0u)
            << "blocks " << blocks << ", last: " << testkit::rt::LastBlockingCall();
    }
}

// The counters see what they must: calls made from the code they watch count, others do not.
TEST(HostedRealtime, CountersAttributeCallsToTheirCode)
{
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    const auto allocateAndLock = [&m] {
        testkit::rt::ResetCounts();
        {
            testkit::rt::ScopedArm arm;
            // Direct calls: a new-expression paired with its delete may be elided.
            void* p = ::operator new(sizeof(int));
            ::operator delete(p);
            pthread_mutex_lock(&m);
            pthread_mutex_unlock(&m);
        }
    };
    // This program's own code stands in for the plug-in's.
    ASSERT_GT(testkit::rt::WatchCode({""}), 0);
    allocateAndLock();
    EXPECT_EQ(testkit::rt::Allocations(), 2u);
    EXPECT_EQ(testkit::rt::BlockingCalls(), 1u);

    testkit::rt::WatchCode({"zorvek3"}); // not loaded in this test: nothing is the plug-in's
    allocateAndLock();
    EXPECT_EQ(testkit::rt::Allocations(), 0u);
    EXPECT_EQ(testkit::rt::BlockingCalls(), 0u);
}
