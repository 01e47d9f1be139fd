/*
 * Exercises the MIDI output factories and their ports without real devices, replacing the shared
 * library with a table of local functions and the device list with a lambda. Those functions have
 * no way to reach a test object, so they share one global record that the tests opening
 * shared-library ports reset first. A test builds a factory, opens a port, sends through it, then
 * compares the return values with the record and the captured log. Log captures start before the
 * objects they observe, since constructors already write messages.
 */
#include "wrapperlib/src/Midi/MidiOutputPort.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/Midi/PortillaOutputPort.h"

#include "platform/MidiDevices.h"
#include "testkit/LogCapture.h"
#include "wrapperlib/tests/ControllerTestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace WrapperLib;

namespace
{
// A fake shared-port library: records calls, answers as scripted.
struct FakePortilla
{
    // The handle that OpenPort hands out; -1 is the answer the factory must take as a failed open.
    int32_t openAnswer = 11;
    // Counted from 1, so 0 refuses nothing: the counter is already at least 1 when it is compared.
    int refuseSendNumber = 0;
    // Counts refused sends too, whereas sent holds the accepted ones, so the two differ after a
    // refusal.
    int sends = 0;
    int closes = 0;
    std::vector<std::vector<uint8_t>> sent;
    // Kept with opaque from the last open, so that a test can report a port state the way the
    // library would.
    PortillaOutputPortFactory::StateEntry entry = nullptr;
    void* opaque = nullptr;
};
FakePortilla gFake;

int32_t OpenPort(int32_t, PortillaOutputPortFactory::StateEntry callback, void* opaque)
{
    gFake.entry = callback;
    gFake.opaque = opaque;
    return gFake.openAnswer;
}
int32_t IsPortOpened(int32_t)
{
    return 1;
}
int32_t ClosePort(int32_t, int32_t)
{
    ++gFake.closes;
    return 0;
}
int32_t Send(int32_t, int32_t, const uint8_t* bytes, int32_t count)
{
    // Incremented before the comparison, so the call that is refused is counted as an attempt.
    if (++gFake.sends == gFake.refuseSendNumber)
        return 0;
    // Copies the bytes, because the pointer need not stay valid after the call.
    gFake.sent.emplace_back(bytes, bytes + count);
    return 1;
}
// Stands in for the five entries whose answer no test varies.
int32_t One(int32_t, int32_t)
{
    return 1;
}

// Builds a loader whose lookup finds the functions above, except the one named in missing. Both
// lambdas hold their own copy of that name, since they outlive the argument.
PortillaLibraryLoader FakeLibrary(const std::string& missing = "")
{
    return [missing]() -> PortillaSymbolLookup {
        return [missing](const char* name) -> void* {
            // Built once and shared by every fake library, so a missing function is hidden at
            // lookup and not removed from the table.
            static const std::map<std::string, void*> symbols = {
                {"PortillaOutput_OpenPort", reinterpret_cast<void*>(&OpenPort)},
                {"PortillaOutput_IsPortOpened", reinterpret_cast<void*>(&IsPortOpened)},
                {"PortillaOutput_ClosePort", reinterpret_cast<void*>(&ClosePort)},
                {"PortillaOutput_SendDataNowToPort", reinterpret_cast<void*>(&Send)},
                {"PortillaOutput_SendSoftDisconnect", reinterpret_cast<void*>(&One)},
                {"PortillaOutput_CanSpeak", reinterpret_cast<void*>(&One)},
                {"PortillaOutput_GetLockState", reinterpret_cast<void*>(&One)},
                {"PortillaOutput_LockPort", reinterpret_cast<void*>(&One)},
                {"PortillaOutput_UnlockPort", reinterpret_cast<void*>(&One)},
            };
            if (name == missing)
                return nullptr;
            auto found = symbols.find(name);
            return found != symbols.end() ? found->second : nullptr;
        };
    };
}

// Turns a thrown std::exception into its text, so that one comparison checks both that the code
// threw and what it said. Other thrown types pass through to the test framework.
std::string ErrorOf(const std::function<void()>& run)
{
    try
    {
        run();
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    return "";
}
} // namespace

TEST(MidiOutputPorts, WithoutTheSharedLibraryTheManagerTakesJuceOutputs)
{
    ctltest::EnsureJuce();
    testkit::LogCapture log("midi info\n");
    OutputMidiManager manager(nullptr, {});
    EXPECT_NE(dynamic_cast<JuceMidiOutputPortFactory*>(&manager.GetPortFactory()), nullptr);
    // This platform ships no such library: a normal start, not an error.
    const auto lines = log.Containing("portilla.dll not found !");
    // Asserted, as the next line reads the first element.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "notice");
    // A library that should be there and cannot be loaded is an error.
    log.Clear();
    // The log was cleared so that the single line expected below can come only from the second
    // manager.
    OutputMidiManager::Options options;
    // An empty lookup is how a loader says that the library could not be loaded.
    options.mPortillaLoader = [] { return PortillaSymbolLookup {}; };
    OutputMidiManager failed(nullptr, std::move(options));
    const auto failures = log.Containing("portilla.dll not found !");
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].level, "error");
    // Built directly, the factory throws where the manager above logged a line and carried on.
    EXPECT_EQ(ErrorOf([] { PortillaOutputPortFactory factory({}); }), "Cannot locate the Portilla shared lib");
}

TEST(MidiOutputPorts, ALibraryMissingAnyFunctionIsRefusedAsAWhole)
{
    EXPECT_EQ(ErrorOf([] { PortillaOutputPortFactory factory({}, FakeLibrary("PortillaOutput_IsPortOpened")); }),
              "Could not locate the function PortillaOutput_IsPortOpened\n");
    EXPECT_EQ(ErrorOf([] { PortillaOutputPortFactory factory({}, FakeLibrary()); }), "");
}

TEST(MidiOutputPorts, SharedLibraryPortsOpenSendAndReportState)
{
    testkit::LogCapture log("midi info\n");
    gFake = FakePortilla {};
    std::vector<int> states;
    // The callback refers to states, which is declared first and so outlives the factory.
    PortillaOutputPortFactory factory([&](int state) { states.push_back(state); }, FakeLibrary());

    gFake.openAnswer = -1;
    EXPECT_EQ(factory.OpenPortByIndex(3), nullptr);
    EXPECT_TRUE(log.Contains("Can't open output midi port 3"));
    // A refused open leaves no port behind, so there is nothing to close.
    EXPECT_EQ(gFake.closes, 0);

    gFake.openAnswer = 11;
    auto port = factory.OpenPortByIndex(2);
    ASSERT_NE(port, nullptr);
    // Plays the library's part: the state passes through the opaque pointer to the callback given
    // to the factory.
    gFake.entry(gFake.opaque, 2);
    EXPECT_EQ(states, std::vector<int> {2});

    // With the second of three notes refused, sending stops there: one message accepted, two
    // attempted, the third never tried.
    gFake.refuseSendNumber = 2;
    juce::MidiBuffer buffer;
    for (int note : {60, 61, 62})
        buffer.addEvent(juce::MidiMessage::noteOn(1, note, 0.5f), 0);
    EXPECT_FALSE(port->SendBuffer(buffer));
    EXPECT_EQ(gFake.sent.size(), 1u);
    EXPECT_EQ(gFake.sends, 2);
    port.reset();
    // Destroying the port closes it exactly once.
    EXPECT_EQ(gFake.closes, 1);
    EXPECT_EQ(factory.OpenPortByName("any"), nullptr);
}

TEST(MidiOutputPorts, SendDumpsBytesOnlyWhenDebugIsOn)
{
    gFake = FakePortilla {};
    PortillaOutputPortFactory factory({}, FakeLibrary());
    auto port = factory.OpenPortByIndex(0);
    // A complete SysEx message; its zero byte shows that the dump pads to two digits.
    const uint8_t bytes[] = {0xF0, 0x00, 0x7F, 0xF7};
    const juce::MidiMessage message(bytes, 4, 0.0);
    {
        testkit::LogCapture log("midi debug\n");
        EXPECT_TRUE(port->Send(message));
        EXPECT_TRUE(log.Contains("f0 00 7f f7 "));
    }
    {
        testkit::LogCapture log("midi info\n");
        EXPECT_TRUE(port->Send(message));
        // Looks for a shorter piece than above, so a partial dump would be caught too.
        EXPECT_FALSE(log.Contains("f0 00"));
    }
}

TEST(MidiOutputPorts, JuceFactoryRefusesIndicesOutsideItsList)
{
    testkit::LogCapture log("midi info\n");
    // With one device, index 0 is the sole valid one; 1 and -1 lie just outside either end.
    JuceMidiOutputPortFactory factory([] { return std::vector<MidiOutputDevice> {{"id-1", "Pad"}}; });
    EXPECT_EQ(factory.OpenPortByIndex(1), nullptr);
    EXPECT_EQ(factory.OpenPortByIndex(-1), nullptr);
    EXPECT_EQ(log.Containing("Couldn't open port").size(), 2u);
    EXPECT_EQ(factory.GetOpenFailureMessage("Pad"), "Couldn't open port Pad.");
}

// A machine without the system's MIDI device layer (the ALSA sequencer) lists no port and prints nothing while
// looking.
TEST(MidiOutputPorts, WithoutASequencerTheSystemListIsEmptyAndQuiet)
{
    if (platform::MidiDevicesAvailable())
        GTEST_SKIP() << "this machine has its MIDI device layer";
    // ALSA by default writes its errors straight to stderr, where a log capture would not see
    // them.
    testing::internal::CaptureStderr();
    const auto devices = JuceMidiOutputPortFactory::SystemDevices();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(devices.empty());
    EXPECT_EQ(printed, "");
}
