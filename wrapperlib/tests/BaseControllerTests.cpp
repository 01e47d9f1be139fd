/*
 * Drives a plug-in controller the way a host, an editor and an audio thread would: start it, edit
 * parameters, load slots, render blocks and shut it down. The fixture holds the shared state: the
 * controller, the host object, the event list and the audio buffers. Tests that need parameters,
 * slots or sound call Initialize or Prepare first. Edits go in through the parameter manager, and
 * their effect is read back from stored values, listeners, a recording host handler or captured
 * log lines. Work handed to the message thread shows only once the test pumps messages. Bus scans
 * and rendering depend on ZORVEK_PROCESSOR_LIBRARY and are skipped or left out of the build
 * without it.
 */
#include "ControllerTestHost.h"

#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "basictools/LogInstance.h"
#include "testkit/LogCapture.h"
#include "testkit/NamedVst3Host.h"
#include "testkit/CountingAllocator.h"
#include "wrapperlib/src/Common/ToolkitLock.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pluginterfaces/vst/ivstunits.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <thread>

using namespace WrapperLib;
using namespace Steinberg;
using ctltest::TestController;

namespace
{
// Records the id and source of every notification in order of arrival. The value itself is not
// kept, so a test that needs it reads it back from the controller.
class Listener : public IParamListener
{
public:
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override
    {
        // Both lists grow together, so one index in either describes the same notification.
        mIds.push_back(id);
        mSources.push_back(source);
    }
    std::vector<ParamId> mIds;
    std::vector<int> mSources;
};

// Adds no state of its own; it gives these tests a suite name and a base that the audio tests
// extend further down.
class BaseControllerTest : public ctltest::ProcessingFixture
{
protected:
};

TEST_F(BaseControllerTest, ResourceNamesFollowTheModuleStem)
{
    // Only the last path component is compared, so the test does not depend on where the fixture
    // folder lies.
    EXPECT_EQ(std::filesystem::path(mController->GetParamXml()).filename(), "ctltest.xml");
    EXPECT_EQ(std::filesystem::path(mController->GetGuiXml()).filename(), "ctltest_gui.xml");
    EXPECT_TRUE(mController->GetActionsXml().empty());
    EXPECT_TRUE(mController->GetControllersXml().empty());

    // The common controllers file stands in for the product's own, which wins once it exists.
    const auto& folder = ctltest::FixtureFolder();
    folder.Write("controllers/controllers-common.prefmidi.xml", "<rootnode/>");
    // The paths are resolved again after each write, because a file written after the last
    // resolution is not taken into account before that.
    mController->InitResourcePaths("ctltest.so");
    EXPECT_EQ(std::filesystem::path(mController->GetControllersXml()).filename(), "controllers-common.prefmidi.xml");
    folder.Write("controllers/controllers.prefmidi.xml", "<rootnode/>");
    mController->InitResourcePaths("ctltest.so");
    EXPECT_EQ(std::filesystem::path(mController->GetControllersXml()).filename(), "controllers.prefmidi.xml");
    // The fixture folder is shared, and other tests count on there being no controllers file: the
    // session record, for example, expects an empty controller name.
    std::filesystem::remove_all(folder.Path() / "controllers");
}

// The controllers of the process share one count with every other user of the logger's configuration: the
// last one to go, whoever it is, resets the logger, and no earlier release does.
TEST_F(BaseControllerTest, ControllersCountInTheProcessLogInstance)
{
    // The count belongs to the process, so the test compares against a starting value instead of
    // fixed numbers. Starting from 1, it runs 2 after the acquire, 3 with the second controller, 2
    // after its release and 1 at the end.
    const int withFixture = Velmora::LogInstanceCount();
    ASSERT_GE(withFixture, 1);
    EXPECT_EQ(Velmora::AcquireLogInstance(), withFixture + 1);
    // A controller counts from its construction on: this one is never initialized and still raises
    // the number. The release below drops its only reference and with it its share of the count.
    auto* second = new TestController();
    EXPECT_EQ(Velmora::LogInstanceCount(), withFixture + 2);
    second->release();
    EXPECT_EQ(Velmora::ReleaseLogInstance(), withFixture);
}

// Committing a loaded preset drops what was queued for the engines before it, so a value edited just before
// the load cannot reach the engine after the preset's own values; without smooth transitions the held-back
// notes go as well.
TEST_F(BaseControllerTest, CommittingALoadedSlotDropsWhatWasQueuedForItsEngineBefore)
{
    Initialize();
    ProcessDataManager* data = mController->GetProcessDataManager();
    ASSERT_NE(data, nullptr);
    auto& q = data->GetQueues();
    // Slot 0 holds the instrument and slot 2 is empty, so the queues must be cleared whether or
    // not the slot has an engine.
    for (uint32_t slot : {0u, 2u})
    {
        SCOPED_TRACE(slot);
        // Each queue gets one entry, so an empty queue after the commit can only mean that the
        // entry was dropped. The packet is a MIDI note-off (0x80) for key 60.
        q.mParamInputQueue[slot].Push({87, 3, 0.5f});
        q.mParamForwardQueue[slot].Push({3, 0.5f, 0});
        q.mUIMidiQueue[slot].Push(MidiPacket {0x80, 60, 0, 0, 0, 3});
        // False asks for a load without smooth transition, the case in which the MIDI queue has to
        // be emptied along with the two parameter queues.
        mController->GetSlotLifecycle().CommitSlotLoad(slot, false);
        EXPECT_TRUE(q.mParamInputQueue[slot].IsEmpty());
        EXPECT_TRUE(q.mParamForwardQueue[slot].IsEmpty());
        EXPECT_TRUE(q.mUIMidiQueue[slot].IsEmpty());
    }
}

TEST_F(BaseControllerTest, InitializeCreatesParametersAndReservedIds)
{
    Initialize();
    EXPECT_TRUE(mController->IsInitialized());
    // The writable files go to the user's data folder, none beside the resources.
    EXPECT_TRUE(std::filesystem::is_directory(ctltest::PreferencesFile().parent_path()));
    EXPECT_FALSE(std::filesystem::exists(ctltest::FixtureFolder().Path() / "tmp"));
    const int32 count = mController->getParameterCount();
    EXPECT_GT(count, 7);
    Vst::ParameterInfo info {};
    // The assert stops the test if the call fails, since info would then still hold its zeros and
    // the id check below would pass for the wrong reason.
    ASSERT_EQ(mController->getParameterInfo(0, info), kResultOk);
    EXPECT_EQ(info.id, 0u);
    // 0.25 is the default of Cutoff, and several tests below rely on it as the value before the
    // first edit.
    EXPECT_DOUBLE_EQ(mController->getParamNormalized(mController->IdOf("Cutoff")), 0.25);

    // A reserved parameter is asked for by index and slot and comes back as an optional. Looking
    // up the same parameter by name has to lead to the same id.
    const auto presetLoading = mController->GetParamManager().GetReservedParamId(ReservedIndex::PresetLoading, 0);
    ASSERT_TRUE(presetLoading.has_value());
    EXPECT_TRUE(IsInternalParam(*presetLoading));
    EXPECT_EQ(*presetLoading, mController->IdOf("PresetLoading"));
    // Slots 1 and 2 hold nothing; indexes beyond the tables are absent.
    EXPECT_FALSE(mController->GetParamManager().GetReservedParamId(ReservedIndex::PresetLoading, 1).has_value());
    // Two bounds are crossed here, one at a time: 69 lies past the reserved indexes of the valid
    // slot 0, and 3 is one past the last slot, 2.
    EXPECT_FALSE(mController->GetParamManager().GetReservedParamId(69, 0).has_value());
    EXPECT_FALSE(mController->GetParamManager().GetReservedParamId(0, 3).has_value());
    EXPECT_EQ(mController->GetMinSampleRate(), 44100.0f);

    // A second initialize in a plain host changes nothing.
    EXPECT_EQ(mController->initialize(&mHost), kResultOk);
    // An unchanged count shows that the repeated call did not append a second set of parameters.
    EXPECT_EQ(mController->getParameterCount(), count);
}

// Walks from the controller to its preset manager and on to the browser. The databases are
// compared by address, so manager and browser must share one object; two objects opened on the
// same file would fail.
TEST_F(BaseControllerTest, InitializeStartsThePresetBrowserOnTheDatabaseInThePresetRoot)
{
    Initialize();
    auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mController->GetPluginPresetManager());
    // A dynamic_cast gives null when the object is not of the wanted type, so each cast is
    // asserted before its result is used.
    ASSERT_NE(manager, nullptr);
    auto* browser = dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(manager->FindPresetBrowserController());
    ASSERT_NE(browser, nullptr);
    // The model is the preset manager's database, and its file lies in the preset root.
    EXPECT_EQ(manager->GetPresetDatabase(), &browser->GetModel());
    EXPECT_EQ(browser->GetModel().GetDatabasePath(), JuceVelmoraLib::GetPresetsFolder() + "/db.db3");
    // Its timer follows the population on the message thread.
    EXPECT_TRUE(browser->isTimerRunning(0));

    // A second initialize in a plain host keeps the running browser.
    EXPECT_EQ(mController->initialize(&mHost), kResultOk);
    // A different pointer here would mean that the browser had been rebuilt and that references to
    // the first one no longer hold.
    EXPECT_EQ(manager->FindPresetBrowserController(), browser);
}

// Reads the session record from the JSON document of the usage statistics, which is there as soon
// as the controller has been initialized.
TEST_F(BaseControllerTest, InitializeHandsTheSessionRecordToThePresetStatistics)
{
    Initialize();
    auto* manager = dynamic_cast<PresetManager*>(mController->GetPluginPresetManager());
    ASSERT_NE(manager, nullptr);
    const nlohmann::json& document = manager->GetUsageStatistics().GetDocument();
    ASSERT_TRUE(document.contains("session_data"));
    const nlohmann::json& session = document["session_data"];
    EXPECT_EQ(session.value("AppName", ""), "Zorvek");
    EXPECT_EQ(session.value("Version_Id", ""), ProductInfo::kVersion);
    // The fallback "?" separates a missing key from an empty text: without a "controller" entry
    // the check further down would read "?" and fail against the expected "".
    EXPECT_EQ(session.value("wrapper", "?"), mController->GetHostName());
    // Two names are recorded: "wrapper" is what the host object tells the controller, while "host"
    // is what DetectHost finds out by itself.
    EXPECT_EQ(session.value("host", "?"), JucedViewComp::GetHostName(JucedViewComp::DetectHost()));
    // Without a controllers file no hardware controller is chosen.
    EXPECT_EQ(session.value("controller", "?"), "");
    EXPECT_EQ(session.value("rev", 0), 2);
}

TEST_F(BaseControllerTest, ThePresetBrowsersAnnouncementsReachTheScreenReaderWhileItIsOn)
{
    Initialize();
    auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mController->GetPluginPresetManager());
    ASSERT_NE(manager, nullptr);
    auto* browser = dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(manager->FindPresetBrowserController());
    ASSERT_NE(browser, nullptr);
    std::vector<std::string> heard;
    // The switch and the poster are static and shared by the whole process, so the old setting is
    // kept here and put back at the end.
    const bool wasOn = ControllerAccessibility::IsEnabled();
    ControllerAccessibility::SetAnnouncementPoster([&](const std::string& text) { heard.push_back(text); });
    ControllerAccessibility::SetEnabled(true);
    browser->Announce("Acid tag, 12 presets");
    // The poster stays installed while the switch is off, so the second text can only be held back
    // by the switch.
    ControllerAccessibility::SetEnabled(false);
    browser->Announce("not heard");
    // The poster captures the local list by reference and must be gone before the list is. It is
    // removed before the switch is restored, so nothing can reach the list even when the switch
    // was on before.
    ControllerAccessibility::SetAnnouncementPoster({});
    ControllerAccessibility::SetEnabled(wasOn);
    EXPECT_EQ(heard, std::vector<std::string> {"Acid tag, 12 presets"});
}

// Follows the running count of toolkit users: the first start brings the toolkit up, the second
// finds 1 running, the first terminate still leaves 1, and the second takes the count to 0, which
// shuts the toolkit down.
TEST_F(BaseControllerTest, TwoInstancesShareTheToolkitRegistry)
{
    // The capture is opened before the first Initialize because the line about bringing up the
    // toolkit is logged in there.
    testkit::LogCapture log("gui notice\n");
    Initialize();
    auto* second = new TestController();
    ASSERT_EQ(second->initialize(&mHost), kResultOk);
    EXPECT_TRUE(log.Contains("JUCE INITIALIZE GUI"));
    EXPECT_TRUE(log.Contains("JUCE already initialized, 1 running."));
    EXPECT_EQ(mController->terminate(), kResultOk);
    // The test has terminated the fixture's controller itself, so the fixture's flag is brought in
    // line with that.
    mInitialized = false;
    EXPECT_TRUE(log.Contains("JUCE shutdowned asked, still 1 running."));
    EXPECT_EQ(second->terminate(), kResultOk);
    EXPECT_TRUE(log.Contains("JUCE SHUTDOWN GUI 0 instance"));
    second->release();
}

// Two kinds of lookup stand side by side: FindParamInterface answers null and logs, while
// GetParamInterface and the reserved lookups throw std::out_of_range with a text naming what was
// asked for.
TEST_F(BaseControllerTest, LookupsFailSoftAndThrowWhereTheyMust)
{
    Initialize();
    testkit::LogCapture log("internal debug\n");
    // An internal id of slot 1 (empty) is not found.
    const ParamId slot1Internal = kInternalParamBit + 1000005;
    EXPECT_EQ(mController->FindParamInterface(slot1Internal, mController->GetSlotView(slot1Internal)), nullptr);
    EXPECT_TRUE(log.Contains("Param not found (wrong id) "));
    // Index equal to the list's length.
    const ParamId pastEnd = MakeParamId(0, 100000, true);
    try
    {
        mController->GetParamManager().GetParamInterface(pastEnd);
        // FAIL records the failure and returns from the test. The try block is written out because
        // the text of the exception is compared too, which EXPECT_THROW does not do.
        FAIL();
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_EQ(std::string(error.what()), "ParamInterface " + std::to_string(pastEnd) + " not found");
    }
    EXPECT_TRUE(log.Contains("paraminterface is null "));
    try
    {
        // kNoParamId is -1 held in an unsigned 32-bit id, which is why the text shows 4294967295.
        mController->GetParamManager().GetParamInterface(kNoParamId);
        FAIL();
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_EQ(std::string(error.what()), "ParamInterface 4294967295 not found");
    }
    // Slot 3 and above name nothing and build no view.
    EXPECT_FALSE(mController->GetSlotView(3000000).IsValid());
    // Unregistering from an id that names nothing is a logged failed check naming the operation.
    {
        // This listener was never registered, and neither the old nor the new id of the change
        // names a parameter. Both calls must come back without throwing and leave only their log
        // lines.
        Listener stray;
        mController->GetParamManager().UnregisterController(pastEnd, &stray);
        mController->GetParamManager().ChangeRegisteredController(&stray, pastEnd, kNoParamId);
        EXPECT_TRUE(log.Contains(" [ Velmora::WrapperLib::BaseController::UnregisterController ] "));
        EXPECT_TRUE(log.Contains(" [ Velmora::WrapperLib::BaseController::ChangeRegisteredController ] "));
    }

    // The throwing lookup and the soft one must reach the same object for a valid id; a copy would
    // split the state between two callers.
    EXPECT_EQ(&mController->GetParamManager().GetParamInterface(5),
              mController->FindParamInterface(5, mController->GetSlotView(5)));

    Listener listener;
    // Tokens count on from one above every fixed change source, also for -1.
    const int first = mController->GetParamManager().AddParamListener(kNoParamId, &listener);
    EXPECT_GT(first, ParamChangeSource::Rpn);
    // The counter belongs to the manager and not to a parameter: registering on ids 0 and 1 gives
    // first + 1 and first + 2, although the ids differ and the listener is the same.
    EXPECT_EQ(mController->GetParamManager().AddParamListener(0, &listener), first + 1);
    EXPECT_EQ(mController->GetParamManager().AddParamListener(1, &listener), first + 2);

    EXPECT_THROW(mController->GetParamManager().GetReservedInternalParamInterface(
                     ReservedInternalIndex::MidiController + 100, 0),
                 std::out_of_range);
    try
    {
        // Slot 1 is empty, so the lookup throws. The text carries the name of reserved index 33
        // and not its number.
        mController->GetParamManager().GetReservedVstParamInterface(33, 1);
        FAIL();
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_EQ(std::string(error.what()), "ParamInterface for reserved vst HardwareBackControl not found");
    }
}

// Sends one parameter through the change sources in turn. The source decides separately whether a
// value is stored, whether listeners hear it and whether the host gets an edit, so all three are
// checked as the value moves from 0.25 over 0.5 and 0.75 to 0.1.
TEST_F(BaseControllerTest, EditsStoreNotifyAndForwardBySource)
{
    Initialize();
    ctltest::RecordingHandler handler;
    mController->setComponentHandler(&handler);
    const ParamId cutoff = mController->IdOf("Cutoff");
    Listener listener;
    mController->GetParamManager().RegisterController(cutoff, &listener);

    // Source 2 notifies even an unchanged value and goes to the host.
    EXPECT_TRUE(mController->GetParamManager().SetParamValue(ParamChangeSource::Internal, cutoff, ParamValue(0.25f)));
    EXPECT_EQ(listener.mIds.size(), 1u);
    // Asserted, because the next line reads the first element and would run past the end of an
    // empty list.
    ASSERT_EQ(handler.mEdits.size(), 1u);
    EXPECT_EQ(handler.mEdits[0].id, cutoff);

    // Source 1 stores silently: no notification, no host edit.
    EXPECT_TRUE(mController->GetParamManager().SetParamValue(ParamChangeSource::Silent, cutoff, ParamValue(0.5f)));
    EXPECT_EQ(listener.mIds.size(), 1u);
    EXPECT_EQ(handler.mEdits.size(), 1u);
    // The value has moved to 0.5 although both counters still stand at 1.
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(cutoff), 0.5f);

    // Host automation is stored and notified but not sent back.
    EXPECT_TRUE(mController->GetParamManager().SetParamValue(ParamChangeSource::Host, cutoff, ParamValue(0.75f)));
    EXPECT_EQ(listener.mSources.back(), ParamChangeSource::Host);
    // Still the one edit from the first step: returning a host's own automation to it would record
    // the same move twice.
    EXPECT_EQ(handler.mEdits.size(), 1u);

    // A one-shot edit brackets itself with a host gesture.
    EXPECT_TRUE(mController->GetParamManager().SetParamValue(ParamChangeSource::OneShot, cutoff, ParamValue(0.1f)));
    EXPECT_EQ(handler.mBegins, std::vector<Vst::ParamID> {cutoff});
    EXPECT_EQ(handler.mEnds, std::vector<Vst::ParamID> {cutoff});

    // Notification only: listeners hear the value, nothing is stored.
    EXPECT_FALSE(mController->GetParamManager().SetParamValue(ParamChangeSource::NotifyOnly, cutoff, ParamValue(0.9f)));
    // The announced 0.9 leaves the stored 0.1 untouched, and the false answer above means that
    // nothing was stored.
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(cutoff), 0.1f);
    EXPECT_EQ(listener.mSources.back(), ParamChangeSource::NotifyOnly);

    // Unknown ids and slots beyond 2 answer false.
    EXPECT_FALSE(mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, 1000005, ParamValue(0.5f)));
    EXPECT_FALSE(mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, 3000000, ParamValue(0.5f)));
    // The handler is a local object and the controller outlives it, so the controller must let go
    // of it before the test returns.
    mController->setComponentHandler(nullptr);
}

// Tries values of the wrong size or type and checks that each is refused with its own log text,
// leaves the data parameter as it was and adds nothing to the undo history.
TEST_F(BaseControllerTest, RefusedValuesKeepTheParameter)
{
    Initialize();
    testkit::LogCapture log("parameters debug\n");
    const ParamId blob = mController->IdOf("Blob");
    ASSERT_NE(blob, kNoParamId);
    // The array is 4 bytes larger than the 16 that the parameter can hold; the bytes after the
    // first three are zero.
    const uint8_t bytes[20] = {1, 2, 3};
    struct Case
    {
        ParamId id;
        ParamValue value;
        const char* message;
    };
    // Three ways to be refused: too many bytes for a data parameter, a float for a data parameter,
    // and bytes for a float parameter.
    const Case cases[] = {
        {blob, ParamValue(bytes, 20),
         "parameter value size set (20) is bigger than the param data descriptor size (16)Blob"},
        {blob, ParamValue(0.5f), "Invalid parameter typeBlob"},
        {mController->IdOf("Cutoff"), ParamValue(bytes, 4), "Invalid parameter typeCutoff"},
    };
    // Taken before the loop, so that a step left behind by any of the three refusals shows in one
    // comparison after it.
    const size_t undoSteps = mController->GetUndoRecorder().GetHistory().GetSize();
    for (const Case& c : cases)
    {
        const auto before = mController->GetParamDataView(blob);
        EXPECT_FALSE(mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, c.id, c.value)) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
        EXPECT_EQ(mController->GetParamDataView(blob), before);
    }
    // A refused value leaves no undo step; an accepted one does.
    EXPECT_EQ(mController->GetUndoRecorder().GetHistory().GetSize(), undoSteps);
    // The limit is inclusive: 20 bytes were refused above, and exactly 16 are accepted.
    EXPECT_TRUE(mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, blob, ParamValue(bytes, 16)));
    EXPECT_EQ(mController->GetParamDataView(blob)->second, 16u);
    EXPECT_GT(mController->GetUndoRecorder().GetHistory().GetSize(), undoSteps);
}

// An edit made off the message thread is only queued. It is applied when the message thread next
// runs its messages, so a caller on another thread cannot read its own value back at once.
TEST_F(BaseControllerTest, EditsFromOtherThreadsArePostedToTheMessageThread)
{
    Initialize();
    const ParamId cutoff = mController->IdOf("Cutoff");
    bool unknownAnswer = false;
    bool knownAnswer = false;
    std::thread worker([&] {
        // True means posted here, not found: the id is looked up only when the message is handled,
        // while the same kind of call on the message thread answers false for an unknown id.
        unknownAnswer = mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, 1999999, ParamValue(0.5f));
        knownAnswer = mController->GetParamManager().SetParamValueFromAnyThread(ParamChangeSource::Gui, cutoff,
                                                                                ParamValue(0.625f));
    });
    // After the join the two plain bools can be read without further synchronisation, and both
    // edits are known to be in the queue.
    worker.join();
    EXPECT_TRUE(unknownAnswer);
    EXPECT_TRUE(knownAnswer);
    // The worker is done, yet the value is still the default 0.25; only the pump below turns it
    // into 0.625.
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(cutoff), 0.25f);
    ctltest::PumpMessages();
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(cutoff), 0.625f);
}

TEST_F(BaseControllerTest, HostAutomationEntry)
{
    Initialize();
    const ParamId cutoff = mController->IdOf("Cutoff");
    struct Case
    {
        double value;
        tresult answer;
        float stored;
    };
    // The valid range is 0 to 1. Most values outside it are refused with kResultFalse, but -1.0
    // and NAN are answered with kResultOk and ignored. The accepted 0.5 comes last, because the
    // rows before it expect the default 0.25 to be still in place.
    const Case cases[] = {{-1.0, kResultOk, 0.25f}, {-0.5, kResultFalse, 0.25f},     {1.5, kResultFalse, 0.25f},
                          {NAN, kResultOk, 0.25f},  {INFINITY, kResultFalse, 0.25f}, {-INFINITY, kResultFalse, 0.25f},
                          {0.5, kResultOk, 0.5f}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(mController->setParamNormalized(cutoff, c.value), c.answer) << c.value;
        EXPECT_FLOAT_EQ(mController->GetParamFloatValue(cutoff), c.stored) << c.value;
    }
}

TEST_F(BaseControllerTest, UnitsAndBuses)
{
    Initialize();
    // Starts at a value that no unit has, so the check below can only pass if the call wrote its
    // answer.
    Vst::UnitID unit = -1;
    EXPECT_EQ(mController->getUnitByBus(Vst::kEvent, Vst::kInput, 0, 15, unit), kResultTrue);
    // Channels count from 0 and the unit is the channel plus one, since unit 0 is the root unit in
    // VST3. Channel 15 gives unit 16, and channel 16 is already past the end.
    EXPECT_EQ(unit, 16);
    EXPECT_EQ(mController->getUnitByBus(Vst::kEvent, Vst::kInput, 0, 16, unit), kResultFalse);
    EXPECT_EQ(mController->getUnitByBus(Vst::kAudio, Vst::kInput, 0, 0, unit), kResultFalse);
    EXPECT_GE(mController->getUnitCount(), 1);

#ifdef ZORVEK_PROCESSOR_LIBRARY
    // These answers come from the engine's description, so they are checked only in builds that
    // have the engine library.
    EXPECT_EQ(mController->getBusCount(Vst::kAudio, Vst::kOutput), 1);
    EXPECT_EQ(mController->getBusCount(Vst::kEvent, Vst::kInput), 1);
    Vst::BusInfo info {};
    ASSERT_EQ(mController->getBusInfo(Vst::kEvent, Vst::kInput, 0, info), kResultTrue);
    EXPECT_EQ(info.channelCount, 16);
#endif
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    Vst::SpeakerArrangement mono = Vst::SpeakerArr::kMono;
    // The accepted layouts are no input with a stereo output, and no buses at all. A mono output
    // or an additional input is refused. The null pointers go with a count of 0, so there is
    // nothing to read behind them.
    EXPECT_EQ(mController->setBusArrangements(nullptr, 0, &stereo, 1), kResultOk);
    EXPECT_EQ(mController->setBusArrangements(nullptr, 0, &mono, 1), kResultFalse);
    EXPECT_EQ(mController->setBusArrangements(&mono, 1, &stereo, 1), kResultFalse);
    EXPECT_EQ(mController->setBusArrangements(nullptr, 0, nullptr, 0), kResultOk);
}

// Every bus a host reads: kind, direction, name, channels, type and flags.
std::vector<std::string> BusAnswers(Vst::IComponent& component)
{
    // The order is fixed: audio before events, inputs before outputs, then by index. Two
    // controllers therefore give equal lists only if number, order and every field of their buses
    // agree.
    std::vector<std::string> answers;
    for (const Vst::MediaType type : {Vst::kAudio, Vst::kEvent})
        for (const Vst::BusDirection dir : {Vst::kInput, Vst::kOutput})
            for (int32 i = 0; i < component.getBusCount(type, dir); ++i)
            {
                Vst::BusInfo info {};
                EXPECT_EQ(component.getBusInfo(type, dir, i, info), kResultTrue);
                std::string name;
                // A VST3 name is an array of 128 UTF-16 units, so the loop stops at the terminator
                // or at the end of the array. The cast keeps the low byte, which is enough for
                // plain ASCII names.
                for (int c = 0; c < 128 && info.name[c] != 0; ++c)
                    name += static_cast<char>(info.name[c]);
                answers.push_back(std::to_string(type) + "/" + std::to_string(dir) + " " + name + " " +
                                  std::to_string(info.channelCount) + " " + std::to_string(info.busType) + " " +
                                  std::to_string(info.flags));
            }
    return answers;
}

// A start that ends at the buses must describe them exactly as a full start does, yet hold no
// parameters and run no sender thread. FinishStart then makes up the rest on the same controller.
TEST_F(BaseControllerTest, AStartAtTheBusesMakesNoParametersAndStartsNoSenderUntilItIsFinished)
{
#ifndef ZORVEK_PROCESSOR_LIBRARY
    GTEST_SKIP() << "no engine library";
#else
    // A full start supplies the reference that the shortened starts are compared with. That
    // controller is gone again before the first scan begins.
    std::vector<std::string> wholeBuses;
    int32 wholeCount = 0;
    {
        auto* whole = new TestController();
        ASSERT_EQ(whole->initialize(&mHost), kResultOk);
        wholeBuses = BusAnswers(*whole);
        wholeCount = whole->getParameterCount();
        whole->terminate();
        whole->release();
    }
    ASSERT_GT(wholeCount, 0);
    // Two empty lists would compare equal, so the comparisons below mean something only if there
    // are buses.
    ASSERT_FALSE(wholeBuses.empty());

    // The first reads the engine's record from an engine of its own, the second the record kept since.
    for (const char* round : {"read", "kept"})
    {
        SCOPED_TRACE(round);
        auto* scan = new TestController();
        // The permission has to be given before initialize, because initialize decides how far the
        // start goes.
        scan->AllowStartWithBusesOnly();
        ASSERT_EQ(scan->initialize(&mHost), kResultOk);
        EXPECT_TRUE(scan->IsStartPending());
        EXPECT_EQ(BusAnswers(*scan), wholeBuses);
        // Zero parameters while the buses already match is what sets a pending start apart from a
        // finished one.
        EXPECT_EQ(scan->getParameterCount(), 0);
        auto* output = dynamic_cast<OutputMidiManager*>(scan->GetOutputMidiManager());
        ASSERT_NE(output, nullptr);
        EXPECT_FALSE(output->IsSending()) << "a sender thread started";
        scan->terminate();
        scan->release();
    }

    mController->AllowStartWithBusesOnly();
    Initialize();
    // Asserted, since FinishStart would prove nothing on a controller that had started completely
    // in the first place.
    ASSERT_TRUE(mController->IsStartPending());
    mController->FinishStart();
    EXPECT_FALSE(mController->IsStartPending());
    auto* output = dynamic_cast<OutputMidiManager*>(mController->GetOutputMidiManager());
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(output->IsSending());
    // After FinishStart the controller must not be distinguishable from one started in a single
    // go: same parameter count, same buses.
    EXPECT_EQ(mController->getParameterCount(), wholeCount);
    EXPECT_EQ(BusAnswers(*mController), wholeBuses);
#endif
}

// A host's look at the buses alone (initialize, terminate, release) waits for the message thread twice: its
// release finds nothing left that the message thread runs. The calls come from a host thread, as a host's scan
// makes them, while this thread runs the toolkit's messages.
TEST_F(BaseControllerTest, TheReleaseOfAStartStoppedAtTheBusesTakesNoToolkitLock)
{
    const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    ASSERT_NE(manager, nullptr);
    // This thread pumps the messages below, which serves the host thread only if this is the
    // toolkit's message thread.
    ASSERT_TRUE(manager->isThisTheMessageThread());
    uint64_t scanRelease = 0;
    uint64_t wholeRelease = 0;
    std::atomic<bool> done {false};
    // The counts are plain integers written on the host thread and read after the join. Only the
    // flag is touched by both threads while they run, so only the flag is atomic.
    std::thread host([&] {
        auto* scan = new TestController();
        scan->AllowStartWithBusesOnly();
        EXPECT_EQ(scan->initialize(&mHost), kResultOk);
        EXPECT_TRUE(scan->IsStartPending());
        scan->terminate();
        // The lock counter only tells how many locks have been made so far, so the cost of one
        // release is the difference around it. It is read after terminate to leave out the locks
        // taken there.
        uint64_t before = HeldToolkitLock::MadeCount();
        scan->release();
        scanRelease = HeldToolkitLock::MadeCount() - before;

        // A start finished before its terminate lets go of its message listener under the lock.
        auto* whole = new TestController();
        EXPECT_EQ(whole->initialize(&mHost), kResultOk);
        whole->terminate();
        before = HeldToolkitLock::MadeCount();
        whole->release();
        wholeRelease = HeldToolkitLock::MadeCount() - before;
        done.store(true);
    });
    // The pump must keep running until the host thread has finished: initialize and terminate wait
    // for the message thread, so joining straight away would leave both threads waiting for each
    // other.
    while (!done.load())
    {
        ctltest::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    host.join();
    EXPECT_EQ(scanRelease, 0u);
    EXPECT_EQ(wholeRelease, 1u);
}

// The curve has three parts, mirrored for negative input. Up to the knee at about 2.512 a sample
// passes unchanged, so 2.5 stays 2.5. From there to about 5.45 it is bent, so 3.0 becomes about
// 2.959. Beyond that it is held at about 3.981, so 10.0 gives the ceiling.
TEST(SoftClipper, CurveAroundTheKnee)
{
    EXPECT_EQ(SoftClipSample(2.5f), 2.5f);
    EXPECT_EQ(SoftClipSample(-2.5f), -2.5f);
    EXPECT_FLOAT_EQ(SoftClipSample(3.0f), 2.9594579f);
    EXPECT_FLOAT_EQ(SoftClipSample(-3.0f), -2.9594579f);
    EXPECT_EQ(SoftClipSample(-10.0f), -3.9810717f);
    EXPECT_EQ(SoftClipSample(10.0f), 3.9810717f);
    // The curve meets the identity at the knee and the ceiling at its end.
    EXPECT_NEAR(SoftClipSample(2.5118866f), 2.5118866f, 1e-5f);
    EXPECT_NEAR(SoftClipSample(5.45025f), 3.9810717f, 1e-4f);
}

// An unsupported rate does not make setupProcessing fail: 22050 Hz is answered with kResultOk, the
// controller remembers that the rate is not supported, and the user is told once and not at each
// set-up.
TEST_F(BaseControllerTest, UnsupportedSampleRatePostsTheMessageOnce)
{
    Initialize();
    testkit::LogCapture log("gui debug\ninit error\n");
    Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, 512, 22050.0};
    EXPECT_EQ(mController->setupProcessing(setup), kResultOk);
    EXPECT_FALSE(mController->IsSampleRateSupported());
    const std::string text =
        "This sample rate is not supported. Please select a sample rate between 44100 Hz and 384000 Hz.";
    // Counts the lines that contain the text, since a simple Contains could not tell one message
    // from two.
    auto count = [&] {
        int n = 0;
        for (const auto& line : log.Lines())
            n += line.message.find(text) != std::string::npos ? 1 : 0;
        return n;
    };
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(mController->setupProcessing(setup), kResultOk);
    // Pumped before counting again, so that a second message still waiting in the queue would be
    // found as well.
    ctltest::PumpMessages();
    EXPECT_EQ(count(), 1);
    setup.sampleRate = 48000.0;
    EXPECT_EQ(mController->setupProcessing(setup), kResultOk);
    EXPECT_TRUE(mController->IsSampleRateSupported());
    // 64-bit samples are refused, the rest of the set-up still runs.
    setup.symbolicSampleSize = Vst::kSample64;
    EXPECT_EQ(mController->setupProcessing(setup), kResultFalse);
}

// Everything up to the last slash goes, then "lib" if the remaining name begins with it; the
// extension stays. "mylibzorvek.so" keeps its inner "lib", and the "lib" folder in the third path
// has no influence on the name.
TEST(BaseControllerNames, ModuleNameDropsFolderAndLeadingLib)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/plugins/libzorvek3_vst3.vst3", "zorvek3_vst3.vst3"},
        {"/plugins/mylibzorvek.so", "mylibzorvek.so"},
        {"/usr/lib/zorvek3_vst3.so", "zorvek3_vst3.so"},
        {"libx.so", "x.so"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(BaseController::ModuleNameFromPath(path), name) << path;
}

using NamedHost = testkit::NamedVst3Host;

TEST_F(BaseControllerTest, HostNamesAreComparedExactly)
{
    struct Case
    {
        const char* name;
        bool vst2;
        bool plain;
    };
    // The trailing blank in the second name is deliberate: the name no longer equals the wrapper's
    // and counts as a plain host. The third name is neither of the two, so the flags are not
    // simply opposites.
    const Case cases[] = {
        {"VST2 Wrapper", true, false}, {"VST2 Wrapper ", false, true}, {"Velmora Fennick", false, false}};
    for (const Case& c : cases)
    {
        // A new controller for each name, because the name is taken from the host during
        // initialize. The local host object lives until the end of the round, after terminate and
        // release.
        auto* controller = new TestController();
        NamedHost host(c.name);
        ASSERT_EQ(controller->initialize(&host), kResultOk);
        EXPECT_EQ(controller->GetHostName(), c.name);
        EXPECT_EQ(controller->IsVst2WrapperHost(), c.vst2) << c.name;
        EXPECT_EQ(controller->IsPlainVst3Host(), c.plain) << c.name;
        controller->terminate();
        controller->release();
    }
}

TEST_F(BaseControllerTest, UnknownBrowserInstrumentFailsInitialize)
{
    const auto& folder = ctltest::FixtureFolder();
    const auto guiFile = std::string(ctltest::kDescriptionStem) + "_gui.xml";
    // One known and one unknown name: a single unknown entry is enough to make the whole start
    // fail. The file is written before initialize, which reads it.
    folder.Write(guiFile, "<rootnode><database instruments=\"Zorvek, Foo\"/></rootnode>");
    testkit::LogCapture log("internal debug\ngui notice\n");
    EXPECT_EQ(mController->initialize(&mHost), kResultFalse);
    EXPECT_FALSE(mController->IsInitialized());
    EXPECT_TRUE(log.Contains("Error: Unknown instrument name 'Foo' in gui xml. "));
    // The toolkit registration is undone by terminate all the same.
    mController->terminate();
    EXPECT_TRUE(log.Contains("JUCE SHUTDOWN GUI 0 instance"));
    // Other tests read the same description file, so a valid one is put back.
    folder.Write(guiFile, "<rootnode><database instruments=\"Zorvek\"/></rootnode>");
}

// Checks how the browser's instruments are chosen: from the listed names, else from the default
// name, else from the product itself when there is no database element.
TEST(BrowserInstruments, CatalogueNamesGiveTheirIdsAndUnknownNamesThrow)
{
    // An empty optional means that the instruments attribute is absent, which differs from an
    // empty list. A null error means that no exception is expected.
    struct Case
    {
        const char* what;
        bool hasDatabase;
        std::optional<std::string> instruments;
        std::string defaultName;
        std::vector<std::string> names;
        std::vector<int32_t> ids;
        bool withDatabase;
        const char* error;
    };
    // The first row has a leading blank that must be trimmed, and its ids come out in the order of
    // the names: Zorvek 87, then Tonarium 60. In the last row the default "Nope" is not looked up
    // at all, so it does not throw as it does two rows earlier.
    const Case cases[] = {
        {"listed", true, " Zorvek,Tonarium", "Zorvek", {"Zorvek", "Tonarium"}, {87, 60}, true, nullptr},
        {"unknown listed",
         true,
         "Zorvek, Foo",
         "Zorvek",
         {},
         {},
         true,
         "Error: Unknown instrument name 'Foo' in gui xml. "},
        {"default", true, std::nullopt, "Zorvek", {"Zorvek"}, {87}, true, nullptr},
        {"unknown default",
         true,
         std::nullopt,
         "Nope",
         {},
         {},
         true,
         "Error: Unknown default instrument name 'Nope' for browser config. "},
        {"no default", true, std::nullopt, "", {}, {}, true, nullptr},
        {"no database element", false, std::nullopt, "Nope", {"Zorvek"}, {87}, true, nullptr},
    };
    for (const Case& c : cases)
    {
        // The lists are filled through references, so each row starts with empty ones and cannot
        // pass on names left by the row before.
        std::vector<std::string> names;
        std::vector<int32_t> ids;
        try
        {
            const bool with = BaseController::ResolveBrowserInstruments(c.hasDatabase, c.instruments, c.defaultName,
                                                                        names, ids);
            EXPECT_EQ(c.error, nullptr) << c.what;
            EXPECT_EQ(with, c.withDatabase) << c.what;
            EXPECT_EQ(names, c.names) << c.what;
            EXPECT_EQ(ids, c.ids) << c.what;
        }
        catch (const std::exception& error)
        {
            // Checked first, because an unexpected exception would otherwise lead to a null
            // pointer being used as text in the next line.
            ASSERT_NE(c.error, nullptr) << c.what << ": " << error.what();
            // Finding the text at position 0 makes this a test for how the message begins;
            // whatever follows it is not compared.
            EXPECT_EQ(std::string(error.what()).rfind(c.error, 0), 0u) << error.what();
        }
    }
}

TEST_F(BaseControllerTest, EditorCallbacksTrackTheView)
{
    Initialize();
    testkit::LogCapture log("gui debug\n");
    // The result is an optional, so the value checks below run only if the description has this
    // reserved parameter. The callbacks themselves run in either case.
    const auto guiVisible = mController->GetParamManager().GetReservedInternalParamId(ReservedInternalIndex::GuiVisible,
                                                                                      0);
    mController->editorAttached(nullptr);
    if (guiVisible)
    {
        EXPECT_FLOAT_EQ(mController->GetParamFloatValue(*guiVisible), 1.0f);
    }
    mController->editorRemoved(nullptr);
    if (guiVisible)
    {
        EXPECT_FLOAT_EQ(mController->GetParamFloatValue(*guiVisible), 0.0f);
    }
    // The callbacks are called with a null view throughout. They must note it in the log and carry
    // on, and the visibility value has to follow regardless.
    mController->editorDestroyed(nullptr);
    EXPECT_TRUE(log.Contains("inView is null"));
    EXPECT_TRUE(log.Contains("mPlugView already destroyed and null"));
}

// Notifying a slot uses up its mark: a later pass over the marked slots finds nothing until
// something marks them again.
TEST_F(BaseControllerTest, SlotNotificationReachesListenersOnce)
{
    Initialize();
    const ParamId cutoff = mController->IdOf("Cutoff");
    Listener listener;
    mController->GetParamManager().RegisterController(cutoff, &listener);
    int callbacks = 0;
    // The callback runs once for each slot notified, not once for each parameter, so the counter
    // ends at 1 although the slot has several parameters.
    mController->GetSlotLifecycle().NotifySlotParameters(0, ParamChangeSource::Internal, [&] { ++callbacks; });
    // Slots 1 and 2 are empty: one notified slot, one callback.
    EXPECT_EQ(callbacks, 1);
    ASSERT_EQ(listener.mIds.size(), 1u);
    EXPECT_EQ(listener.mSources[0], ParamChangeSource::Internal);
    // Nothing is pending any more.
    mController->GetSlotLifecycle().NotifyMarkedSlots(0, ParamChangeSource::Internal, [&] { ++callbacks; });
    EXPECT_EQ(callbacks, 1);
    // A posted slot notification marks every slot again.
    mController->PostControllerMessage(BaseControllerMessageListener::kNotifyMarkedSlots, ParamChangeSource::Internal,
                                       0.0f);
    // The second notification is already there without a pump, so on the message thread the posted
    // message is handled within the call.
    EXPECT_EQ(listener.mIds.size(), 2u);
}

TEST_F(BaseControllerTest, MessageListenerDispatchesByKind)
{
    Initialize();
    testkit::LogCapture log("gui debug\n");
    BaseControllerMessageListener* listener = mController->GetMessageListener();
    ASSERT_NE(listener, nullptr);
    const ParamId cutoff = mController->IdOf("Cutoff");
    // The message carries signed 32-bit numbers, hence the cast of the unsigned id.
    listener->Post(BaseControllerMessageListener::kSetParamValue, ParamChangeSource::Gui, static_cast<int32_t>(cutoff),
                   ParamValue(0.375f));
    // No kind has the number 42; the message must be passed over without disturbing the valid one
    // queued before it.
    listener->Post(42, 0, 0, ParamValue(0.0f));
    ctltest::PumpMessages();
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(cutoff), 0.375f);

    // The sample-rate check only speaks while the rate is unsupported.
    BaseControllerMessageListener::PostMessageToMessageQueue check(BaseControllerMessageListener::kCheckSampleRate, 3,
                                                                   -1, ParamValue(0.0f));
    // Handed over directly and not through the queue, so the log can be checked right after the
    // call.
    listener->handleMessage(check);
    EXPECT_FALSE(log.Contains("Unsupported Sample Rate"));

    // A detached listener no longer acts for the controller, so the 0.5 posted next is lost and
    // the value stays at 0.375 even after the pump.
    listener->Detach();
    listener->Post(BaseControllerMessageListener::kSetParamValue, ParamChangeSource::Gui, static_cast<int32_t>(cutoff),
                   ParamValue(0.5f));
    ctltest::PumpMessages();
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(cutoff), 0.375f);
}

#ifdef ZORVEK_PROCESSOR_LIBRARY
// Adds names for starting and rendering to the fixture. Render answers the energy of the rendered
// blocks, which is exactly 0.0 for silence, so tests can compare it directly.
class ProcessingTest : public BaseControllerTest
{
protected:
    void Prepare(int32 maxBlock, double rate = 44100.0) { StartProcessing(maxBlock, rate); }
    double Render(int blocks, int32 samples) { return RenderBlocks(blocks, samples); }
};

TEST_F(ProcessingTest, ANotePlaysWithoutAllocatingOnTheAudioPath)
{
    Prepare(512);
    // Two blocks run before the count begins, so that work done only in the first blocks after the
    // start is not counted against the note.
    Render(2, 512);
    mEvents.AddNote(true, 48, 0.9f, 0);
    double energy = 0.0;
    {
        // The counter covers the rendering alone. The note is added before it, because filling the
        // event list is the test's own work and may allocate.
        testkit::ScopedAllocationCounter counter;
        energy = Render(40, 512);
        EXPECT_EQ(counter.Allocations(), 0u);
    }
    // The fixture leaves the engine at its own (quiet) defaults.
    EXPECT_GT(energy, 1e-7);
    // The bound is the ceiling of the soft clipper, which no output sample may exceed.
    for (float sample : mOut[0])
        EXPECT_TRUE(std::isfinite(sample) && std::fabs(sample) <= 3.9810717f);

    // The note activity reaches "MidiEvent" through the GUI-thread drain.
    const ParamId midiEvent = mController->IdOf("MidiEvent");
    // Still 0 after 40 blocks with a note: the audio path only leaves a notice, and the parameter
    // changes when DrainAudioNotices is called.
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(midiEvent), 0.0f);
    mController->DrainAudioNotices();
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(midiEvent), 1.0f);
}

TEST_F(ProcessingTest, UnsupportedRateSilencesTheOutput)
{
    Prepare(512, 22050.0);
    mEvents.AddNote(true, 48, 0.9f, 0);
    // Compared with exactly 0.0, since an engine that does not run has to write zeros and not
    // merely something quiet.
    EXPECT_EQ(Render(20, 512), 0.0);
}

// Makes the controller answer as an effect, so that the input path can be tested although the
// product itself is an instrument.
class EffectController : public ctltest::TestController
{
public:
    bool IsEffectProduct() const override { return true; }
};

class EffectProcessingTest : public ctltest::ProcessingFixture
{
protected:
    // Replaces the fixture's own set-up without calling it, because the controller has to be of
    // the derived type. The toolkit must be there before the controller is made.
    void SetUp() override
    {
        ctltest::EnsureJuce();
        mController = new EffectController();
    }
};

TEST_F(EffectProcessingTest, AnEffectWhoseEngineDoesNotRunPassesItsInputThroughChannelByChannel)
{
    EXPECT_FALSE(ctltest::TestController().IsEffectProduct()) << "the product is an instrument";
    // The unsupported rate is what keeps the engine from running here.
    StartProcessing(512, 22050.0);
    std::vector<float> left(512, 0.5f);
    float* inputs[1] {left.data()};
    Vst::AudioBusBuffers in {};
    in.numChannels = 1;
    in.channelBuffers32 = inputs;
    mData.numInputs = 1;
    mData.inputs = &in;
    // Filled with 0.25 beforehand, so the silence expected in the second channel must really be
    // written and cannot be left over from a zeroed buffer.
    std::fill(mOut[1].begin(), mOut[1].end(), 0.25f);
    mData.numSamples = 512;
    ASSERT_EQ(mController->process(mData), kResultOk);
    EXPECT_EQ(std::count(mOut[0].begin(), mOut[0].begin() + 512, 0.5f), 512);
    EXPECT_EQ(std::count(mOut[1].begin(), mOut[1].begin() + 512, 0.0f), 512) << "a channel without input is silent";
}

// Input and output share their buffers here, and the host sends 1024 samples after announcing at
// most 512. Such a block must come out silent, and the array of channel pointers that belongs to
// the host must stay as it was.
TEST_F(ProcessingTest, InPlaceBuffersAboveTheAnnouncedMaximumRenderSilence)
{
    Prepare(512);
    Vst::AudioBusBuffers in {};
    in.numChannels = 2;
    // Pointing the input at the output's pointer array is what makes the processing in place.
    in.channelBuffers32 = mPointers;
    mData.numInputs = 1;
    mData.inputs = &in;
    mEvents.AddNote(true, 48, 0.9f, 0);
    for (auto& channel : mOut)
        std::fill(channel.begin(), channel.end(), 0.25f);
    // The buffers hold 0.25 before this call, so a block that was merely skipped would still give
    // energy and fail.
    EXPECT_EQ(Render(4, 1024), 0.0);
    EXPECT_EQ(in.channelBuffers32, mPointers);
    // Within the maximum the same buffers render and the host's pointer array comes back unchanged.
    mEvents.AddNote(true, 48, 0.9f, 0);
    EXPECT_GT(Render(40, 512), 1e-7);
    EXPECT_EQ(in.channelBuffers32, mPointers);
}

TEST_F(ProcessingTest, ParameterOnlyBlockRendersNothing)
{
    Prepare(512);
    // A VST3 host sends a block without samples to deliver parameter changes alone. It must
    // succeed with nothing to render.
    mData.numSamples = 0;
    EXPECT_EQ(mController->process(mData), kResultOk);
}

// A host list whose one queue (an ordinary parameter) fails when a block reads its points.
class BrokenParameterChanges : public Vst::IParameterChanges
{
public:
    // Names parameter 0 normally and fails only when its points are counted, so the exception
    // arises in the middle of reading the host's list.
    class BrokenQueue : public Vst::IParamValueQueue
    {
    public:
        Vst::ParamID PLUGIN_API getParameterId() override { return 0; }
        int32 PLUGIN_API getPointCount() override { throw std::runtime_error("host list broke"); }
        tresult PLUGIN_API getPoint(int32, int32&, Vst::ParamValue&) override { return kResultFalse; }
        tresult PLUGIN_API addPoint(int32, Vst::ParamValue, int32&) override { return kResultFalse; }
        tresult PLUGIN_API queryInterface(const TUID, void** obj) override
        {
            *obj = nullptr;
            return kNoInterface;
        }
        // The object lives on the test's stack, so the reference count is a constant and no
        // release ever deletes it. The outer class does the same.
        uint32 PLUGIN_API addRef() override { return 1; }
        uint32 PLUGIN_API release() override { return 1; }
    };

    int32 PLUGIN_API getParameterCount() override { return 1; }
    Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override { return index == 0 ? &mQueue : nullptr; }
    Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID&, int32&) override { return nullptr; }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    BrokenQueue mQueue;
};

// An exception thrown while a block is processed must not reach the host. The block answers
// kResultFalse, the engine slot is given back, the text gets into the log and the next block plays
// as usual.
TEST_F(ProcessingTest, AFailingBlockIsLoggedWithItsTextAndFreesTheEngineSlot)
{
    Prepare(512);
    // A parameter-only block, then a block that renders: each fails in the host's list.
    for (const int32 samples : {0, 512})
    {
        SCOPED_TRACE(samples);
        testkit::LogCapture log("internal debug\n");
        BrokenParameterChanges broken;
        mData.numSamples = samples;
        mData.inputParameterChanges = &broken;
        EXPECT_EQ(mController->process(mData), kResultFalse);
        // Cleared before the next rendering, which would otherwise fail in the same list, and
        // before the local object goes out of scope.
        mData.inputParameterChanges = nullptr;
        // The control side can take the slot again, and the next block plays.
        EXPECT_EQ(mController->GetPlugInsManager()->GetSlotLockValue(0), 0);
        // Drained before the log is searched, so that notices left by the audio path have been
        // dealt with on this side.
        mController->DrainAudioNotices();
        EXPECT_TRUE(log.Contains("Error in BaseController process : host list broke"));
        mEvents.AddNote(true, 48, 0.9f, 0);
        EXPECT_GT(Render(40, 512), 1e-7);
    }
}
#endif
} // namespace

// The named queries of the parameter manager's neighbours: a name resolves whole, or as "_Slot<n>_<base>", in the
// instrument asked; a float default comes out before the flag, and nothing comes out for a name that resolves not.
TEST_F(BaseControllerTest, NamedParameterQueriesReadTheInstrumentsDescriptors)
{
    Initialize();
    const int32_t instrument = kProductInstrumentId;
    EXPECT_TRUE(mController->HasNamedParam("Cutoff", instrument));
    // Slot 1 is empty and the name still resolves, because the lookup goes to the descriptors of
    // the given instrument and not to what the slot holds.
    EXPECT_TRUE(mController->HasNamedParam("_Slot1_Cutoff", instrument));
    EXPECT_TRUE(mController->HasNamedParam("Blob", instrument));
    EXPECT_FALSE(mController->HasNamedParam("Nothing", instrument));
    // The name is known but the instrument id is not, so the answer is false: names are never
    // looked for in another instrument.
    EXPECT_FALSE(mController->HasNamedParam("Cutoff", 0x5EEDFF));

    struct Case
    {
        const char* name;
        bool optimize, state, preset;
        float defaultValue;
    };
    // Cutoff and its slot form must give the same answers. The rows also show that the three flags
    // are independent: Cutoff is saved but not optimized, and Panic has none of them.
    for (const Case& c :
         {Case {"Cutoff", false, true, true, 0.25f}, Case {"_Slot2_Cutoff", false, true, true, 0.25f},
          Case {"Filter303_Resonance", true, true, true, 0.0f}, Case {"Panic", false, false, false, 0.0f}})
    {
        // No default is -7, so the value shows whether a query wrote its result. It is set again
        // before each query, because otherwise the first one's result would hide a later one that
        // wrote nothing.
        float value = -7.0f;
        EXPECT_EQ(mController->IsNamedParamOptimizeSave(c.name, value, instrument), c.optimize) << c.name;
        EXPECT_FLOAT_EQ(value, c.defaultValue) << c.name;
        value = -7.0f;
        EXPECT_EQ(mController->IsNamedParamSavedInState(c.name, value, instrument), c.state) << c.name;
        EXPECT_FLOAT_EQ(value, c.defaultValue) << c.name;
        value = -7.0f;
        EXPECT_EQ(mController->IsNamedParamSavedInPreset(c.name, value, instrument), c.preset) << c.name;
        EXPECT_FLOAT_EQ(value, c.defaultValue) << c.name;
        EXPECT_FALSE(mController->IsNamedParamResetOnLoad(c.name, instrument)) << c.name;
    }
    // A data default and a name that resolves not leave the out value alone.
    float value = -7.0f;
    // Blob has bytes as its default, so the flags can be true without any float to hand out.
    EXPECT_TRUE(mController->IsNamedParamOptimizeSave("Blob", value, instrument));
    EXPECT_TRUE(mController->IsNamedParamSavedInState("Blob", value, instrument));
    EXPECT_FALSE(mController->IsNamedParamSavedInPreset("Nothing", value, instrument));
    EXPECT_FLOAT_EQ(value, -7.0f);
}

// Reads the display details a host parameter offers, then checks that a refused query changes none
// of its outputs and that only slot 0 has an instrument.
TEST_F(BaseControllerTest, DisplayInfoAndSlotInstrumentsOfTheCallingThreadsSet)
{
    Initialize();
    bool discrete = false;
    size_t items = 0;
    std::string name;
    ASSERT_TRUE(mController->GetVstParamDisplayInfo(mController->IdOf("Mode"), discrete, items, name));
    EXPECT_TRUE(discrete);
    EXPECT_EQ(items, 3u);
    EXPECT_EQ(name, "Mode");
    ASSERT_TRUE(mController->GetVstParamDisplayInfo(mController->IdOf("Cutoff"), discrete, items, name));
    EXPECT_FALSE(discrete);
    EXPECT_EQ(name, "Cutoff");
    // -1, an internal parameter and an empty slot's id give nothing.
    name = "kept";
    EXPECT_FALSE(mController->GetVstParamDisplayInfo(kNoParamId, discrete, items, name));
    EXPECT_FALSE(mController->GetVstParamDisplayInfo(mController->IdOf("Blob"), discrete, items, name));
    EXPECT_FALSE(mController->GetVstParamDisplayInfo(MakeParamId(1, 0, false), discrete, items, name));
    // Holds after three refusals in a row, so a caller may keep its earlier name when the answer
    // is false.
    EXPECT_EQ(name, "kept");

    EXPECT_TRUE(mController->SlotHasInstrument(0));
    EXPECT_FALSE(mController->SlotHasInstrument(1));
    EXPECT_FALSE(mController->SlotHasInstrument(2));
}

namespace
{
// The using declarations make these members of the base public, so the test can set the host
// itself and apply the options again.
class HostOptionsController : public TestController
{
public:
    using BaseController::ApplyHostProcessOptions;
    using BaseController::mHostCode;
    using BaseController::mHostFamily;
};
} // namespace

// Once started the process-data manager takes the host's options: MIDI output to every host but DigitalPerformer,
// the Live option for Ableton Live only.
TEST_F(BaseControllerTest, TheStartSwitchesTheProcessDataOptionsOfTwoHosts)
{
    // The fixture's controller is exchanged before Initialize, so the helper starts the derived
    // one. The old one is released first, since its pointer is about to be overwritten.
    mController->release();
    auto* controller = new HostOptionsController();
    mController = controller;
    Initialize();
    ProcessDataManager& data = *mController->GetProcessDataManager();
    EXPECT_TRUE(data.IsMidiOutputEnabled());
    EXPECT_FALSE(data.GetLiveHostOption());

    // First a host with neither special code nor family, as a baseline: MIDI output on, Live
    // option off.
    controller->mHostCode = 7;
    controller->mHostFamily = HostFamily::Unknown;
    controller->ApplyHostProcessOptions();
    EXPECT_TRUE(data.IsMidiOutputEnabled());
    EXPECT_FALSE(data.GetLiveHostOption());

    // Only the code changes while the family stays Unknown, so the Live option must follow the
    // code. MIDI output is not affected by it.
    controller->mHostCode = 3;
    controller->ApplyHostProcessOptions();
    EXPECT_TRUE(data.GetLiveHostOption()) << "the test host is no wrapper host";
    EXPECT_TRUE(data.IsMidiOutputEnabled());

    // Code and family are changed together here, and the MIDI output that was on in every step
    // before has to be switched off again.
    controller->mHostCode = 14;
    controller->mHostFamily = HostFamily::DigitalPerformer;
    controller->ApplyHostProcessOptions();
    EXPECT_FALSE(data.IsMidiOutputEnabled());
}
