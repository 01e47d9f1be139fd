/*
 * Feeds typed byte messages to a ControllerStandaloneLink and checks which calls come out, then
 * sends its set-up the other way through a notifier. A RecordingHost stands behind the link's
 * interfaces and turns calls into text lines, so a test compares one list of strings. The link
 * keeps calling into that host, which therefore has to outlive it. A listener attached to the
 * notifier collects the message types the set-up produces.
 */
#include "wrapperlib/src/VST3/ControllerStandaloneLink.h"

#include "jucevelmoralib/src/StandaloneHostNotifier.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace WrapperLib;

namespace
{
// Records each call of the link as one line; SetStandaloneTempo throws when asked to.
struct RecordingHost : IOutputMidiDevices, IStandaloneTempo, IStandaloneConsole, IFirstStartFocus
{
    const OutputMidiManager* GetPortSetUpManager() const override { return nullptr; }
    void FollowMidiDevice(bool found, const std::string& name) override
    {
        calls.push_back((found ? "found " : "removed ") + name);
    }
    void HandleStandaloneHostMessage(int32_t message) override
    {
        if (message == JuceVelmoraLib::IStandaloneHostListener::kCreateConsole)
            calls.push_back("console");
    }
    void SetStandaloneTempo(float tempo, bool externalSync) override
    {
        // The throw comes before the push, so a failing tempo leaves no line in calls.
        if (throwOnTempo)
            throw std::runtime_error("no tempo parameter");
        calls.push_back("tempo " + std::to_string(static_cast<int>(tempo)) + (externalSync ? " synced" : ""));
    }
    void FocusFirstStartMessage() override { calls.push_back("focus"); }

    std::vector<std::string> calls;
    bool throwOnTempo = false;
    float minSampleRate = 44100.0f;
    float maxSampleRate = 96000.0f;
};

// The link over the recording host's faces.
ControllerStandaloneLink MakeLink(RecordingHost& host)
{
    // One host fills the four interface parameters; the last two are the ends of the sample rate
    // range, lower first.
    return ControllerStandaloneLink(host, host, host, host, host.minSampleRate, host.maxSampleRate);
}

struct Listener : JuceVelmoraLib::IStandaloneHostListener
{
    void Deliver(std::int32_t type, const void*, std::size_t length) override
    {
        types.push_back(type);
        lengths.push_back(length);
    }
    std::vector<int32_t> types;
    std::vector<size_t> lengths;
};

std::string TempoBytes(float tempo, uint8_t sync)
{
    // Four bytes of float in the machine's own byte order, then the sync byte at index 4.
    std::string bytes(5, '\0');
    std::memcpy(bytes.data(), &tempo, sizeof tempo);
    bytes[4] = static_cast<char>(sync);
    return bytes;
}
} // namespace

TEST(ControllerStandaloneLink, EachMessageTypeReachesItsCallAndMalformedOnesReachNone)
{
    struct Case
    {
        int32_t type;
        std::string bytes;
        bool noData;
        std::vector<std::string> expected;
    };
    // A device name ends at its first zero byte or at the given length: 11 bytes of "Pad In\0rest"
    // and 6 unterminated bytes both give "Pad In". An empty name or missing data gives no call. A
    // tempo needs its 5 bytes, so the one cut to 4 is dropped, as are the unknown types 9 and -1.
    const std::vector<Case> cases = {
        {0, std::string("Pad In\0rest", 11), false, {"found Pad In"}},
        {1, "Pad In", false, {"removed Pad In"}},
        {0, std::string("\0Pad In", 7), false, {}},
        {1, "", true, {}},
        {2, "", true, {"console"}},
        {3, TempoBytes(120.0f, 1), false, {"tempo 120 synced"}},
        {3, TempoBytes(90.0f, 0).substr(0, 4), false, {}},
        {4, "", true, {"focus"}},
        {9, "Pad In", false, {}},
        {-1, "", true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("type " + std::to_string(c.type) + ", " + std::to_string(c.bytes.size()) + " bytes");
        RecordingHost host;
        ControllerStandaloneLink link = MakeLink(host);
        link.Deliver(c.type, c.noData ? nullptr : c.bytes.data(), c.bytes.size());
        EXPECT_EQ(host.calls, c.expected);
    }
}

TEST(ControllerStandaloneLink, AFailingCallIsLoggedAndGoesNoFurther)
{
    RecordingHost host;
    host.throwOnTempo = true;
    ControllerStandaloneLink link = MakeLink(host);
    testkit::LogCapture log("internal debug\n");
    const std::string bytes = TempoBytes(120.0f, 0);
    EXPECT_NO_THROW(link.Deliver(3, bytes.data(), bytes.size()));
    // The logged line carries the message type and the exception's text, and appears once.
    EXPECT_EQ(log.Starting("exception caught in standalone host message 3 :no tempo parameter").size(), 1u);
}

TEST(ControllerStandaloneLink, WithoutAnOutputManagerTheSetUpIsTheSampleRateRangeAlone)
{
    RecordingHost host;
    ControllerStandaloneLink link = MakeLink(host);
    JuceVelmoraLib::StandaloneHostNotifier notifier;
    Listener listener;
    notifier.SetListener(&listener);
    link.SendSetUp(notifier);
    // GetPortSetUpManager answers null here, so no device messages join the two limits, and the
    // minimum goes first.
    EXPECT_EQ(listener.types, (std::vector<int32_t> {JuceVelmoraLib::StandaloneHostNotifier::kSampleRateMinimum,
                                                     JuceVelmoraLib::StandaloneHostNotifier::kSampleRateMaximum}));
}
