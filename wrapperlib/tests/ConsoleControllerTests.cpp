/*
 * Drives the console of a real plug-in controller over its named pipe, with the test thread acting
 * as the message thread. Standalone host message 2 creates the console or replaces the present
 * one, and terminate removes it. AskPumping sends a line from a worker thread and keeps
 * dispatching messages meanwhile, since the console hands its work to the message thread and a
 * plain blocking request would wait for itself. The tests then check the reply together with what
 * reached the standalone link, the played notes, the stale slot names or the preset files.
 */
#include "ControllerTestHost.h"
#include "jucevelmoralib/tests/DatabaseTestSupport.h"
#include "platform/KnownFolders.h"
#include "ipc/src/NamedPipeClient.h"
#include "testkit/PrivateRuntimeDir.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "wrapperlib/src/VST3/ControllerConsole.h"
#include "wrapperlib/src/Remote/IConsoleHost.h"
#include "wrapperlib/src/Remote/PlayedNoteSet.h"
#include "wrapperlib/src/Remote/RemoteController.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

namespace
{
// Asks the console on a worker while this thread, the message thread, dispatches the hand-off.
std::string AskPumping(const std::string& line)
{
    // Carries the reply from the worker; when the request cannot be sent, the text stays empty.
    std::promise<std::string> reply;
    std::thread client([&] {
        Velmora::IPC::NamedPipeClient pipe("tester", "Zorvek.control", nullptr, 5000, true);
        std::string text;
        if (pipe.SendRequest(line, false).code == 0)
            pipe.GetReply(&text);
        reply.set_value(text);
    });
    auto future = reply.get_future();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // A wait of zero only polls, so this thread returns at once to dispatching. After the deadline
    // it stops pumping, and the join below waits until the client gives up or gets its answer.
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline)
    {
        // The argument makes the call return false at once when no message is pending; the short
        // sleep then keeps the loop from using a full core.
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    client.join();
    return future.get();
}
class ControllerConsoleTest : public ctltest::ControllerFixture
{};
} // namespace

TEST_F(ControllerConsoleTest, TheStandaloneHostsConsoleIsReplacedAndGoesWithTerminate)
{
    // Must exist before the console opens its pipe, because the socket is looked up in this folder
    // further down.
    testkit::PrivateRuntimeDir runtime;
    Initialize();
    EXPECT_EQ(mController->GetRemoteController(), nullptr);
    mController->HandleStandaloneHostMessage(2);
    auto* first = dynamic_cast<WrapperLib::ControllerConsole*>(mController->GetRemoteController());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AskPumping("help noteplayed"),
              "noteplayed :\n    Returns the index of the last note played by the audio engine");
    EXPECT_EQ(AskPumping("cc 0 64 127"), "Error: midi commands only available in standalone.");

    // The second console uses the same pipe name as the first. Pointers are not compared, as the
    // new object may get the old address; what counts is that the socket is still there and
    // answers after the first console has gone.
    mController->HandleStandaloneHostMessage(2);
    EXPECT_NE(mController->GetRemoteController(), nullptr);
    const std::string socket = (runtime.Path() / "Velmora.Zorvek.control").string();
    EXPECT_TRUE(std::filesystem::exists(socket));
    EXPECT_EQ(AskPumping("get NoSuchParameter"), "Error: invalid parameter name: NoSuchParameter");
    EXPECT_EQ(AskPumping("is_loading_preset"), "false");
    // An engine swap not yet completed is part of the load.
    auto& swap = mController->GetEngineSlotState(1).mSwapState;
    // Set by hand, so no engine is really swapped; a state other than Idle in one slot is enough
    // to turn the answer to true.
    swap.store(WrapperLib::SwapState::ToCollect);
    EXPECT_EQ(AskPumping("is_loading_preset"), "true");
    swap.store(WrapperLib::SwapState::Idle);
    EXPECT_EQ(AskPumping("is_loading_preset"), "false");

    mController->terminate();
    // Keeps the fixture's flag in step with the terminate called by hand above.
    mInitialized = false;
    EXPECT_EQ(mController->GetRemoteController(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(socket));
}

namespace
{
// Keeps what the link delivers, in order of arrival. Bytes are kept for MIDI messages (type 3)
// only; other types are recorded with an empty list, whatever data they carried.
struct RecordingListener : JuceVelmoraLib::IStandaloneHostListener
{
    void Deliver(std::int32_t type, const void* data, std::size_t length) override
    {
        std::vector<uint8_t> bytes;
        // The length is checked before the cast, so a shorter block is not read as a MIDI message.
        if (type == 3 && length == sizeof(WrapperLib::StandaloneMidiMessage))
        {
            const auto* message = static_cast<const WrapperLib::StandaloneMidiMessage*>(data);
            // Copies only the bytes in use, so a three-byte message compares equal to a three-byte
            // list.
            bytes.assign(message->bytes, message->bytes + message->size);
        }
        messages.emplace_back(type, bytes);
    }
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> messages;
};
} // namespace

TEST_F(ControllerConsoleTest, MidiGoesToTheStandaloneLinkAndEngineNotesReachNoteplayed)
{
    testkit::PrivateRuntimeDir runtime;
    Initialize();
    JuceVelmoraLib::StandaloneHostNotifier link;
    mController->standaloneLink = &link;
    // The reserved ids of the 128 notes follow each other, so note 60 is this id plus 60.
    const auto firstNote = mController->GetParamManager().GetReservedParamId(0, 0);
    ASSERT_TRUE(firstNote.has_value());
    // Notes played before any console exists are not kept.
    mController->ReservedParamListener().ParamChangedNotification(*firstNote + 10, WrapperLib::ParamValue(1.0f),
                                                                  WrapperLib::ParamChangeSource::Engine);
    mController->HandleStandaloneHostMessage(2);

    // A link alone is not enough: without a listener the command is refused, and nothing is left
    // queued for later.
    EXPECT_EQ(AskPumping("cc 0 64 127"), "Error: midi commands only available in standalone.");
    EXPECT_EQ(link.QueuedCount(), 0u);
    RecordingListener listener;
    link.SetListener(&listener);
    EXPECT_EQ(AskPumping("cc 0 64 127"), "");
    EXPECT_EQ(AskPumping("note on 1 60 100"), "");
    // Controller 64 on channel 0 gives status 0xB0, and a note on for channel 1 gives 0x91.
    const std::vector<std::pair<int32_t, std::vector<uint8_t>>> sent = {{3, {0xB0, 64, 127}}, {3, {0x91, 60, 100}}};
    EXPECT_EQ(listener.messages, sent);

    // Note 10, reported before the console came up, must not show here.
    EXPECT_EQ(AskPumping("noteplayed"), "[]");
    mController->ReservedParamListener().ParamChangedNotification(*firstNote + 60, WrapperLib::ParamValue(0.8f),
                                                                  WrapperLib::ParamChangeSource::Engine);
    mController->ReservedParamListener().ParamChangedNotification(*firstNote + 64, WrapperLib::ParamValue(0.5f),
                                                                  WrapperLib::ParamChangeSource::Engine);
    // Note 67 comes from an internal change and not from the engine, so it must be missing from
    // the list below.
    mController->ReservedParamListener().ParamChangedNotification(*firstNote + 67, WrapperLib::ParamValue(0.5f),
                                                                  WrapperLib::ParamChangeSource::Internal);
    EXPECT_EQ(AskPumping("noteplayed"), "[60,64]");
    // A value of zero releases the note; 0.8 and 0.5 above both counted as played.
    mController->ReservedParamListener().ParamChangedNotification(*firstNote + 60, WrapperLib::ParamValue(0.0f),
                                                                  WrapperLib::ParamChangeSource::Engine);
    EXPECT_EQ(AskPumping("noteplayed"), "[64]");
    // A new console starts with no note played.
    mController->HandleStandaloneHostMessage(2);
    EXPECT_EQ(AskPumping("noteplayed"), "[]");
    // The link and its listener are locals and die before the fixture's controller, so both
    // pointers are dropped first.
    link.SetListener(nullptr);
    mController->standaloneLink = nullptr;
}

// What the keyboard's reactions tell the standalone host: nothing without its link; without a listener a
// message waits in the link only when it asks to; with one it is delivered.
TEST_F(ControllerConsoleTest, AMessageToTheStandaloneHostWaitsForItOnlyWhenAskedTo)
{
    Initialize();
    // Even a message that asks to wait is dropped quietly when there is no link to hold it.
    EXPECT_NO_THROW(mController->NotifyStandaloneHost(1, "Pad", true));
    JuceVelmoraLib::StandaloneHostNotifier link;
    mController->standaloneLink = &link;
    mController->NotifyStandaloneHost(1, "Pad", false);
    EXPECT_EQ(link.QueuedCount(), 0u);
    // The keyboard's global input channel asks to wait.
    const auto channel = mController->GetParamManager().GetReservedInternalParamId(
        WrapperLib::ReservedInternalIndex::GlobalInputMidiChannel, 0);
    ASSERT_TRUE(channel.has_value());
    // The controller reacts to this change by sending message 14 itself.
    mController->ReservedParamListener().ParamChangedNotification(*channel, WrapperLib::ParamValue(0.0f),
                                                                  WrapperLib::ParamChangeSource::Internal);
    EXPECT_EQ(link.QueuedCount(), 1u);
    RecordingListener listener;
    link.SetListener(&listener);
    mController->NotifyStandaloneHost(1, "Pad", false);
    // The waiting 14 arrives ahead of the 1 sent after it. Both lists are empty because the
    // listener keeps bytes for type 3 only.
    const std::vector<std::pair<int32_t, std::vector<uint8_t>>> sent = {{14, {}}, {1, {}}};
    EXPECT_EQ(listener.messages, sent);
    link.SetListener(nullptr);
    mController->standaloneLink = nullptr;
}

TEST_F(ControllerConsoleTest, ParametersRebuiltByTheLoaderMarkTheirSlotsNamesStaleWhileAConsoleExists)
{
    testkit::PrivateRuntimeDir runtime;
    Initialize();
    // Taken once and kept, so the marks can still be read after terminate.
    const auto stale = mController->GetConsoleStaleNames();
    // Builds the parameters of one slot again from its current table, as a loader would.
    auto rebuild = [this](uint32_t slot) {
        mController->CreateParameters(mController->GetTableSlotView(slot, true), mController->GetReservedIds(true),
                                      WrapperLib::kProductInstrumentId);
    };
    // No console exists yet, so the rebuild leaves no mark.
    rebuild(1);
    EXPECT_FALSE(stale->Take(1));
    mController->HandleStandaloneHostMessage(2);
    rebuild(1);
    // Take clears the mark it reports, so the second call returns false; slot 0 was not rebuilt
    // and has none.
    EXPECT_TRUE(stale->Take(1));
    EXPECT_FALSE(stale->Take(1));
    EXPECT_FALSE(stale->Take(0));
    mController->terminate();
    mInitialized = false;
    rebuild(2);
    EXPECT_FALSE(stale->Take(2));
}

namespace
{
// A console that only looks at the notes it was handed.
class NoteReadingConsole : public WrapperLib::IRemoteController
{
public:
    explicit NoteReadingConsole(const std::shared_ptr<WrapperLib::PlayedNoteSet>& notes) : mNotes(notes)
    {
        mSeen = mNotes->Notes().size();
    }
    // The body runs before the members are destroyed, so the shared set is still alive for this
    // last read.
    ~NoteReadingConsole() override { mSeen += mNotes->Notes().size(); }

private:
    // Shared ownership keeps the set valid for as long as this console lives, even if the
    // controller has moved on to another one.
    std::shared_ptr<WrapperLib::PlayedNoteSet> mNotes;
    // Takes up the sizes so that both reads have a result.
    size_t mSeen = 0;
};
} // namespace

TEST_F(ControllerConsoleTest, EngineNotesReportedFromAnotherThreadWhileConsolesAreReplaced)
{
    Initialize();
    WrapperLib::BaseController::SetRemoteControllerFactory(
        [](WrapperLib::BaseController& controller,
           const std::string&) -> std::unique_ptr<WrapperLib::IRemoteController> {
            return std::make_unique<NoteReadingConsole>(controller.GetConsolePlayedNotes());
        });
    const auto firstNote = mController->GetParamManager().GetReservedParamId(0, 0);
    ASSERT_TRUE(firstNote.has_value());
    std::atomic<bool> stop {false};
    std::thread engine([&] {
        // Odd notes get 0.8 and even ones 0. As 128 is even, a note gets the same value on each
        // round: 61 is played again and again, 60 released.
        for (uint32_t i = 0; !stop.load(); ++i)
            mController->ReservedParamListener().ParamChangedNotification(*firstNote + (i % 128),
                                                                          WrapperLib::ParamValue(i % 2 ? 0.8f : 0.0f),
                                                                          WrapperLib::ParamChangeSource::Engine);
    });
    for (int i = 0; i < 100; ++i)
    {
        // Message 2 has no content, but the call gets a valid pointer along with the zero length.
        const char none = 0;
        mController->GetStandaloneLink().Deliver(2, &none, 0);
        ASSERT_NE(mController->GetRemoteController(), nullptr);
    }
    // The engine thread uses the controller, so it must have ended before the test hands over to
    // the fixture's teardown.
    stop.store(true);
    engine.join();
    WrapperLib::BaseController::SetRemoteControllerFactory({});
}

namespace
{
// The value a preset file holds for the cutoff; -1 when it cannot be read.
float StoredCutoff(const std::filesystem::path& path)
{
    JuceVelmoraLib::PresetData record;
    if (!JuceVelmoraLib::PresetData::ReadPresetFile(path, record, 0))
        return -1.0f;
    // Matches by part of the name, so a slot prefix does no harm; the first match counts.
    for (const auto& [name, value] : record.mParamValues)
        if (name.find("Cutoff") != std::string::npos)
            return value;
    return -1.0f;
}

// A controller whose preset database opens (its SQLite library in the data folder of the test's own).
class ConsoleLibraryTest : public ctltest::ControllerFixture
{
protected:
    void SetUp() override
    {
        // Comes before the controller, which has to find the test's own data folder when it is
        // created.
        mProgramData = std::make_unique<dbtest::ScopedProgramData>();
        ctltest::EnsureJuce();
        mController = new ctltest::TestController();
    }
    void TearDown() override
    {
        // The controller is taken down first, while its data folder still exists.
        ctltest::ControllerFixture::TearDown();
        mProgramData.reset();
    }
    std::unique_ptr<dbtest::ScopedProgramData> mProgramData;
};
} // namespace

// "save" and "saveto" through the plug-in's own preset manager, with no editor ever built: both write the
// parameters' values of the moment, not those of the preset loaded last.
TEST_F(ConsoleLibraryTest, SavesWithoutAnEditorWriteTheValuesOfTheMoment)
{
    testkit::PrivateRuntimeDir runtime;
    Initialize();
    auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mController->GetPluginPresetManager());
    ASSERT_NE(manager, nullptr);
    auto* browser = dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(manager->FindPresetBrowserController());
    ASSERT_NE(browser, nullptr);
    // The database fills in the background, and its messages have to be handled before the first
    // save adds presets.
    browser->WaitForDatabasePopulation();
    ctltest::PumpMessages();
    mController->HandleStandaloneHostMessage(2);
    ASSERT_NE(mController->GetRemoteController(), nullptr);
    const std::filesystem::path bank = std::filesystem::path(JuceVelmoraLib::GetPresetsFolder()) / "Zorvek/User/Steps";
    // Only the first entry has to name its type; the others take it over. The three distinct
    // values make it possible to tell the files apart.
    for (const auto& [value, name] : {std::pair {"0.1", "Aa"}, {"0.2", "Bb"}, {"0.3", "Cc"}})
    {
        // A find from position 0 that returns 0 means the reply starts with this text. An error
        // would start differently.
        ASSERT_EQ(AskPumping(std::string("set Cutoff ") + value).rfind("\"Cutoff\" -> ", 0), 0u);
        // Here the bank comes before the name; load below takes the name first.
        ASSERT_EQ(AskPumping(std::string("saveas Steps ") + name), "saved");
    }
    ASSERT_TRUE(std::filesystem::is_regular_file(bank / "Cc"));
    const float storedAa = StoredCutoff(bank / "Aa");

    // The order differs from that of saving, so each load has to change the current preset.
    for (const char* name : {"Aa", "Cc", "Bb"})
    {
        EXPECT_EQ(AskPumping(std::string("load ") + name + " Steps"), "");
        EXPECT_EQ(AskPumping("get_preset"), std::string(name) + "\nSteps");
    }
    // "save" writes the values of the moment into the current preset's file, "saveto" into another.
    ASSERT_EQ(AskPumping("load Aa Steps"), "");
    ASSERT_EQ(AskPumping("set Cutoff 0.8").rfind("\"Cutoff\" -> ", 0), 0u);
    const float now = static_cast<float>(mController->getParamNormalized(mController->IdOf("Cutoff")));
    // Without this difference, the check after the save would also pass if the file had not been
    // written.
    ASSERT_NE(now, storedAa);
    EXPECT_EQ(AskPumping("save"), "");
    EXPECT_FLOAT_EQ(StoredCutoff(bank / "Aa"), now);
    // A third value, so the copy cannot match by holding what was saved last.
    ASSERT_EQ(AskPumping("set Cutoff 0.6").rfind("\"Cutoff\" -> ", 0), 0u);
    const float later = static_cast<float>(mController->getParamNormalized(mController->IdOf("Cutoff")));
    // A bare name goes into the plug-in's temporary folder.
    const std::filesystem::path copy = std::filesystem::path(platform::ProgramDataFolder()) / "Velmora/tmp/copy.preset";
    // A file left over from an earlier run would otherwise hide a save that wrote nothing; a
    // missing file is no error here.
    std::filesystem::remove(copy);
    EXPECT_EQ(AskPumping("saveto copy.preset"), "");
    EXPECT_FLOAT_EQ(StoredCutoff(copy), later);
    // A factory or unnamed preset is not saved in place: the reply says what to do instead.
    ASSERT_EQ(AskPumping("load Aa Steps"), "");
    manager->GetCurrentPresetForEdit().mId.mIsFactory = true;
    EXPECT_EQ(AskPumping("save").rfind("Error: the current preset cannot be saved in place", 0), 0u);
    manager->GetCurrentPresetForEdit().mId.mIsFactory = false;
}
