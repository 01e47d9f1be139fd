/*
 * Exercises saving and restoring a controller's state through getState and setState, with a fake
 * service object in place of the preset manager, the browser and the MIDI configuration. A save
 * takes its record from the fake and ends as bytes in an in-memory stream. Feeding such bytes to
 * setState leads, when the record is accepted, to the fake's LoadRecord, which notes the record
 * and writes its values into the controller's parameters. The tests judge the outcome by one
 * parameter's value, by what the fake noted and by captured log lines. The thread running a test
 * acts as the message thread, so work handed to it proceeds only while the test pumps messages.
 */
#include "ControllerTestHost.h"

#include "testkit/LogCapture.h"
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "wrapperlib/src/VST3/StateServices.h"
#include "wrapperlib/tests/TestStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

using namespace WrapperLib;
using namespace Steinberg;
using ctltest::TestController;
using JuceVelmoraLib::PresetData;
using wrappertest::TestStream;

namespace
{
// A preset manager that keeps one current record and loads a record by setting the named values.
struct FakeServices : IStateServices
{
    // Not owned. It must be set before the first save or load, because CollectStateRecord and
    // LoadRecord dereference it unchecked; SetUp does this.
    TestController* controller = nullptr;
    PresetData current;
    bool modified = false;
    bool browser = true;
    int browsingMode = 0;
    std::string midiXml = "<midiconfig/>";
    // Copies of the records given to LoadRecord, in call order. Its size is the number of loads,
    // which is how the tests tell a state that was applied from one that was refused or skipped.
    std::vector<PresetData> loaded;
    std::vector<std::string> controllersSelected;
    std::vector<std::string> midiApplied;
    // A count instead of a flag, so that restoring the mark twice for one state would show up as
    // 2.
    int modifiedRestored = 0;

    PresetData CollectStateRecord() override
    {
        PresetData record = current;
        // The live parameter value replaces whatever the current record holds under this name, so
        // an edit gets into the next save without the test touching the record. Other values, such
        // as "Other" in the last test, come from the current record alone.
        record.mParamValues["Cutoff"] = float(controller->getParamNormalized(controller->IdOf("Cutoff")));
        return record;
    }
    const PresetData& GetCurrentPreset() override { return current; }
    // 666 is the one instrument number this fake refuses; RefusedStatesChangeNothing builds its
    // forbidden record with it.
    bool IsForbiddenInstrument(const PresetData& record) override { return record.mId.mInstrumentId == 666; }
    void ResetPendingLoads() override {}
    bool LoadRecord(PresetData& record) override
    {
        // Copied before any value is set, so the entry shows the record just as the controller
        // handed it over, after its own filtering.
        loaded.push_back(record);
        for (const auto& [name, value] : record.mParamValues)
            controller->GetParamManager().SetParamValue(ParamChangeSource::PresetLoad, controller->IdOf(name),
                                                        ParamValue(value));
        return true;
    }
    void CopyPartsToCurrent(const PresetData& record) override { current.mChildren = record.mChildren; }
    void RestoreModifiedMark() override
    {
        modified = true;
        ++modifiedRestored;
    }
    void NotifyHardwarePresetLoaded() override {}
    void NotifyHardwarePresetModified() override {}
    void SelectMidiControllerByName(const std::string& name) override { controllersSelected.push_back(name); }

    bool HasPresetManager() override { return true; }
    bool IsPresetModified() override { return modified; }
    bool HasBrowserController() override { return browser; }
    int GetBrowsingMode() override { return browsingMode; }
    bool HasPlaylistController() override { return false; }
    std::string GetCurrentPlaylistName() override { return {}; }
    std::string GetCurrentPlaylistEntryUuid() override { return {}; }
    bool IsStageView() override { return false; }
    bool IsStandaloneHost() override { return false; }
    bool MidiConfigHasEmbeddedMark() override { return false; }
    std::string GetMidiConfigXml() override { return midiXml; }
    void SetBrowsingMode(int mode, bool) override { browsingMode = mode; }
    bool PlaylistExists(const std::string&) override { return false; }
    void SelectPlaylist(const std::string&) override {}
    bool SelectPlaylistEntry(const std::string&) override { return false; }
    void SelectFirstPresetOfFirstSong() override {}
    void SetStageView(bool) override {}
    void SetBrowserStateRestored(bool) override {}
    bool ApplyMidiConfigXml(const std::string& xml) override
    {
        midiApplied.push_back(xml);
        return true;
    }
    std::string GetCurrentMidiConfigName() override { return {}; }
    void SelectMidiConfig(const std::string&) override {}
};

class ControllerStateTest : public ctltest::ControllerFixture
{
protected:
    // The base set-up has to run first, since mController is used right after it. The controller
    // is deliberately not initialised here: each test calls Initialize itself, which lets one of
    // them send a state beforehand.
    void SetUp() override
    {
        ControllerFixture::SetUp();
        mServices.controller = mController;
        mServices.current.mId.mName = "Init";
        mServices.current.mId.mPackName = "Factory";
        mController->SetStateServices(&mServices);
    }

    double Cutoff() { return mController->getParamNormalized(mController->IdOf("Cutoff")); }
    // Writes as a user edit from the interface. Such a write also ends the "state in effect"
    // condition, so sending the same state afterwards loads it again.
    void SetCutoff(float v)
    {
        mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, mController->IdOf("Cutoff"),
                                                     ParamValue(v));
    }

    // Uses EXPECT because an ASSERT cannot be used in a function that returns a value. After a
    // failed save the caller still gets whatever bytes reached the stream.
    std::string SavedState()
    {
        TestStream stream;
        EXPECT_EQ(mController->getState(&stream), kResultOk);
        return stream.mBytes;
    }

    FakeServices mServices;
};
} // namespace

// Traced operations log "In : " or "Out : ", the source file's name, the line and the operation in brackets.
TEST_F(ControllerStateTest, TracedOperationsNameThemselvesAfterTheirDirection)
{
    // The capture has to exist before Initialize, otherwise the lines logged by initialize would
    // be missed.
    testkit::LogCapture log("init debug\nexit debug\nstate debug\n");
    Initialize();
    TestStream stream(SavedState());
    ASSERT_EQ(mController->setState(&stream), kResultOk);
    mController->editorAttached(nullptr);
    mController->editorRemoved(nullptr);
    ASSERT_EQ(mController->terminate(), kResultOk);
    // The test has already called terminate, so the fixture's flag is brought in line with the
    // controller.
    mInitialized = false;

    struct Case
    {
        const char* category;
        const char* start;
        const char* operation;
    };
    for (const Case& c : {Case {"init", "In : BaseController:", " [initialize] "},
                          Case {"init", "Out : BaseController:", " [initialize] "},
                          Case {"exit", "In : BaseController:", " [terminate] "},
                          Case {"state", "In : BaseControllerState:", " [getState] "},
                          Case {"state", "In : BaseControllerState:", " [setState] "},
                          Case {"state", "In : ControllerState:", " [ReadState] "},
                          Case {"init", "In : BaseController:", " [editorAttached] "},
                          Case {"exit", "In : BaseController:", " [editorRemoved] "}})
    {
        // One start can fit several lines: "In : BaseControllerState:" begins those of both
        // getState and setState. It is therefore enough that any one of them has the right
        // category and operation.
        bool found = false;
        for (const auto& line : log.Starting(c.start))
            found = found || (line.category == c.category && line.message.find(c.operation) != std::string::npos);
        EXPECT_TRUE(found) << c.start << c.operation;
    }
}

TEST_F(ControllerStateTest, SavedStateRestoresTheValuesAndTheModifiedMark)
{
    Initialize();
    SetCutoff(0.75f);
    mServices.modified = true;
    mServices.browsingMode = 1;
    mServices.current.mId.mFavorite = true;
    const std::string saved = SavedState();

    PresetData written;
    ASSERT_TRUE(JuceVelmoraLib::PresetArchive::Read(saved, written));
    EXPECT_EQ(written.mId.mName, "Init");
    // The marks travel as text among the record's string values, under reserved names, next to the
    // preset's own strings.
    EXPECT_EQ(written.mStringValues.at("__STATE__RESERVED__MODIFIED"), "1");
    EXPECT_EQ(written.mStringValues.at("__STATE__RESERVED__LIKED"), "1");
    EXPECT_EQ(written.mStringValues.at("__STATE__RESERVED__MIDICONFIG"), "<midiconfig/>");

    // Moves the value, the mark and the browsing mode away from what was saved, so that finding
    // the saved ones again can only be the work of setState.
    SetCutoff(0.1f);
    mServices.modified = false;
    mServices.browsingMode = 0;
    TestStream stream(saved);
    ASSERT_EQ(mController->setState(&stream), kResultOk); // on the message thread: applied at once
    EXPECT_TRUE(mController->WasStateReceived());
    EXPECT_NEAR(Cutoff(), 0.75, 1e-6);
    EXPECT_EQ(mServices.modifiedRestored, 1);
    EXPECT_EQ(mServices.browsingMode, 1);
    ASSERT_EQ(mServices.loaded.size(), 1u);
    // The modified and liked entries seen in the saved record are gone by the time LoadRecord gets
    // it; only the MIDI configuration entry is left among the strings.
    EXPECT_EQ(mServices.loaded[0].mStringValues,
              (std::map<std::string, std::string> {{"__STATE__RESERVED__MIDICONFIG", "<midiconfig/>"}}));
    EXPECT_EQ(mServices.midiApplied, (std::vector<std::string> {"<midiconfig/>"}));
    ASSERT_EQ(mServices.controllersSelected.size(), 1u);
    EXPECT_TRUE(mController->GetStateData().mId.mRuntimeFlag1);
}

TEST_F(ControllerStateTest, AStateFromBeforeInitialisationIsAppliedByInitialize)
{
    PresetData record;
    record.mId.mName = "Project";
    record.mId.mPackName = "User";
    record.mParamValues["Cutoff"] = 0.625f;
    TestStream stream(JuceVelmoraLib::PresetArchive::Write(record));
    ASSERT_EQ(mController->setState(&stream), kResultOk);
    // setState has accepted the record, but nothing may be loaded yet: it is held until
    // Initialize.
    EXPECT_TRUE(mServices.loaded.empty());
    Initialize();
    // Runs anything initialisation left for the message thread before the result is checked.
    ctltest::PumpMessages();
    ASSERT_EQ(mServices.loaded.size(), 1u);
    EXPECT_EQ(mServices.loaded[0].mId.mName, "Project");
    EXPECT_NEAR(Cutoff(), 0.625, 1e-6);
}

TEST_F(ControllerStateTest, AValueUnderANameNoParameterHasIsDroppedWithALogLine)
{
    Initialize();
    PresetData record;
    record.mId.mInstrumentId = kProductInstrumentId;
    // A damaged name, one holding a tab, a part beyond the slots; a record without an instrument is the
    // controller's own.
    record.mParamValues = {{"Cutoff", 0.625f}, {"Cutofg", 0.9f}, {"Cut\toff", 0.9f}, {"_Slot7_Cutoff", 0.9f}};
    PresetData unnamed;
    unnamed.mParamValues = {{"Cutoff", 0.25f}, {"Resonanse", 0.5f}};
    // The expected names follow the sorted order of the map, not the order written above: a tab
    // sorts before "o", so "Cut\toff" precedes "Cutofg", and "_" sorts after "C". The tab itself
    // is logged as "?". The records are held by reference and must outlive this array.
    const struct
    {
        const PresetData& record;
        float cutoff;
        const char* shown;
    } cases[] = {{record, 0.625f, "\"Cut?off\", \"Cutofg\", \"_Slot7_Cutoff\""}, {unnamed, 0.25f, "\"Resonanse\""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shown);
        // Cleared in each round, so that a size of 1 means exactly one load for this round's
        // record.
        mServices.loaded.clear();
        testkit::LogCapture log("state debug\n");
        PresetData written = c.record;
        TestStream stream(JuceVelmoraLib::PresetArchive::Write(written));
        ASSERT_EQ(mController->setState(&stream), kResultOk);
        ASSERT_EQ(mServices.loaded.size(), 1u);
        // The unknown names are removed before the load, so LoadRecord never has to look them up;
        // the valid value beside them survives.
        EXPECT_EQ(mServices.loaded[0].mParamValues, (std::map<std::string, float> {{"Cutoff", c.cutoff}}));
        EXPECT_NEAR(Cutoff(), c.cutoff, 1e-6);
        const auto lines = log.Containing("under a name no parameter has, dropped: ");
        // One line covers the whole record, even with three names dropped.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].message.find(c.shown), std::string::npos) << lines[0].message;
    }
}

TEST_F(ControllerStateTest, RefusedStatesChangeNothing)
{
    Initialize();
    SetCutoff(0.75f);
    const std::string good = SavedState();
    PresetData forbidden;
    forbidden.mId.mInstrumentId = 666;
    forbidden.mParamValues["Cutoff"] = 0.2f;

    struct Case
    {
        const char* what;
        std::string bytes;
        tresult rc;
    };
    // Half an archive and plain text are errors, while a stream without bytes is answered with
    // kResultOk. In all three cases no state counts as received.
    const Case cases[] = {
        {"truncated", good.substr(0, good.size() / 2), kResultFalse},
        {"no archive", std::string(100, 'x'), kResultFalse},
        {"empty stream", "", kResultOk},
    };
    // Differs from the 0.75 inside the good bytes, so a truncated state that was applied in part
    // would show in the value.
    SetCutoff(0.3f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestStream stream(c.bytes);
        EXPECT_EQ(mController->setState(&stream), c.rc);
        EXPECT_FALSE(mController->WasStateReceived());
        EXPECT_TRUE(mServices.loaded.empty());
        // The tolerance absorbs the step from float to double: 0.3f read as a double is about
        // 0.300000012, not 0.3.
        EXPECT_NEAR(Cutoff(), 0.3, 1e-6);
    }
    EXPECT_EQ(mController->setState(nullptr), kResultOk);

    // A record of a forbidden instrument is read but not applied.
    TestStream stream(JuceVelmoraLib::PresetArchive::Write(forbidden));
    EXPECT_EQ(mController->setState(&stream), kResultOk);
    EXPECT_TRUE(mServices.loaded.empty());
    EXPECT_NEAR(Cutoff(), 0.3, 1e-6);

    // A host state wins over any later default preset.
    mController->LoadMonoStereoDefaultPreset(ParamValue(1.0f));
    EXPECT_TRUE(mServices.loaded.empty());
}

TEST_F(ControllerStateTest, GetStateNeedsThePresetManagerAndTheBrowser)
{
    Initialize();
    TestStream stream;
    // Two separate reasons to refuse: first the services are there but report no browser, then
    // there are no services at all. Both calls share one stream, so the emptiness check below
    // covers both.
    mServices.browser = false;
    EXPECT_EQ(mController->getState(&stream), kResultFalse);
    mController->SetStateServices(nullptr);
    EXPECT_EQ(mController->getState(&stream), kResultFalse);
    EXPECT_TRUE(stream.mBytes.empty());
    // Puts the pointer back, leaving the controller as SetUp made it.
    mController->SetStateServices(&mServices);
}

// A host stream that takes only part of the state gets a failed save, not a truncated state taken as saved.
TEST_F(ControllerStateTest, AStateTheStreamTakesOnlyInPartIsAFailedSave)
{
    Initialize();
    testkit::LogCapture log("preset debug\n");
    TestStream stream;
    // Lets the stream take only 10 bytes, fewer than the state has.
    stream.mMaxWrite = 10;
    EXPECT_EQ(mController->getState(&stream), kResultFalse);
    // The rest is not offered in a second write: one short write ends the save as failed, with one
    // log line.
    EXPECT_EQ(stream.mWrites, 1);
    EXPECT_EQ(log.Starting("error while writing in IBstream").size(), 1u);

    TestStream whole;
    EXPECT_EQ(mController->getState(&whole), kResultOk);
    EXPECT_EQ(whole.mWrites, 1);
    PresetData written;
    EXPECT_TRUE(JuceVelmoraLib::PresetArchive::Read(whole.mBytes, written));
}

TEST_F(ControllerStateTest, ComponentStateIsReadOnlyInTheAuWrapperOfFlStudio)
{
    Initialize();
    PresetData record;
    record.mParamValues["Cutoff"] = 0.9f;
    TestStream stream(JuceVelmoraLib::PresetArchive::Write(record));
    EXPECT_EQ(mController->setComponentState(&stream), kResultOk);
    // The result is kResultOk although the stream was never read, so the 0.9 in the record cannot
    // reach LoadRecord.
    EXPECT_EQ(stream.mReads, 0);
    EXPECT_TRUE(mServices.loaded.empty());
}

TEST_F(ControllerStateTest, AStateFromAnotherThreadIsInEffectWhenSetStateReturns)
{
    // A host renders right after setState: the apply step must not still be pending on the message thread.
    Initialize();
    SetCutoff(0.75f);
    const std::string saved = SavedState();
    SetCutoff(0.2f);
    // The starting values of these three would fail the checks below if the host thread did not
    // overwrite them.
    tresult rc = kResultFalse;
    size_t loadedOnReturn = 0;
    double cutoffOnReturn = 0.0;
    std::atomic<bool> returned {false};
    std::thread host([&] {
        TestStream stream(saved);
        rc = mController->setState(&stream);
        // Sampled on the host thread directly after setState returns. Looking only after the join
        // would not show whether the load had been finished in time.
        loadedOnReturn = mServices.loaded.size();
        cutoffOnReturn = Cutoff();
        // Stored last, after the plain variables are written. The test reads those only after
        // join, which makes the host thread's writes visible here.
        returned.store(true);
    });
    // This thread is the message thread: it runs the apply step while the host thread waits for it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Joining straight away would block both threads: the host thread waits in setState for the
    // apply step, and only this thread can run it. The loop ends on return or after ten seconds.
    while (!returned.load() && std::chrono::steady_clock::now() < deadline)
    {
        ctltest::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    host.join();
    EXPECT_EQ(rc, kResultOk);
    EXPECT_EQ(loadedOnReturn, 1u);
    EXPECT_NEAR(cutoffOnReturn, 0.75, 1e-6);
    // Still one load after all the pumping, so the state was not applied a second time from the
    // message queue.
    EXPECT_EQ(mServices.loaded.size(), 1u);
}

// A host that gives the component and the controller the same state sends it twice: the second finds it in
// effect and loads nothing; once a value was written or a host edit waits, the same state is applied again.
TEST_F(ControllerStateTest, TheStateInEffectAgainIsKeptUntilSomethingChangedSince)
{
    Initialize();
    SetCutoff(0.75f);
    const std::string saved = SavedState();
    SetCutoff(0.2f);
    // Builds a new stream for each call, so every read begins at the first byte.
    const auto set = [&](const std::string& bytes) {
        TestStream stream(bytes);
        return mController->setState(&stream);
    };
    ASSERT_EQ(set(saved), kResultOk);
    ASSERT_EQ(set(saved), kResultOk);
    EXPECT_EQ(mServices.loaded.size(), 1u);
    EXPECT_NEAR(Cutoff(), 0.75, 1e-6);

    SetCutoff(0.3f);
    ASSERT_EQ(set(saved), kResultOk);
    EXPECT_EQ(mServices.loaded.size(), 2u) << "a value written since";
    EXPECT_NEAR(Cutoff(), 0.75, 1e-6);

    // Made from another thread, the edit waits for the message thread instead of taking effect at
    // once. The join ensures it is already waiting when the state is sent again.
    std::thread host([&] { mController->setParamNormalized(mController->IdOf("Cutoff"), 0.4); });
    host.join();
    ASSERT_EQ(set(saved), kResultOk);
    // Gives the waiting edit its chance to run: its 0.4 must not overwrite the 0.75 that the state
    // has just restored.
    ctltest::PumpMessages();
    EXPECT_EQ(mServices.loaded.size(), 3u) << "a host edit waiting";
    EXPECT_NEAR(Cutoff(), 0.75, 1e-6);

    // Makes a state that differs only in this value, then returns to 0.75, so the load that
    // follows comes with different bytes.
    SetCutoff(0.5f);
    const std::string other = SavedState();
    SetCutoff(0.75f);
    ASSERT_EQ(set(other), kResultOk);
    EXPECT_EQ(mServices.loaded.size(), 4u);
    EXPECT_NEAR(Cutoff(), 0.5, 1e-6);
}

// Another instance's writes are its own: the state in effect here stays so, while a write here still counts.
TEST_F(ControllerStateTest, AnotherInstancesValueWritesLeaveTheStateInEffect)
{
    Initialize();
    // A second controller with parameters of its own. It is reference counted, so it is given up
    // with terminate and release at the end, not with delete.
    auto* other = new TestController();
    ASSERT_EQ(other->initialize(&mHost), kResultOk);
    SetCutoff(0.75f);
    const std::string saved = SavedState();
    SetCutoff(0.2f);
    const auto set = [&] {
        TestStream stream(saved);
        return mController->setState(&stream);
    };
    ASSERT_EQ(set(), kResultOk);
    ASSERT_EQ(mServices.loaded.size(), 1u);

    other->GetParamManager().SetParamValue(ParamChangeSource::Gui, other->IdOf("Cutoff"), ParamValue(0.4f));
    // Confirms that the other instance really took the write; without that, the unchanged load
    // count below would prove nothing.
    ASSERT_NEAR(other->getParamNormalized(other->IdOf("Cutoff")), 0.4, 1e-6);
    ASSERT_EQ(set(), kResultOk);
    EXPECT_EQ(mServices.loaded.size(), 1u) << "another instance's write";

    SetCutoff(0.3f);
    ASSERT_EQ(set(), kResultOk);
    EXPECT_EQ(mServices.loaded.size(), 2u) << "a write here";
    EXPECT_NEAR(Cutoff(), 0.75, 1e-6);
    other->terminate();
    other->release();
}

// Saves in a row: each writes what changed since the one before, also where only the sign of a zero, a text or
// an identity field changed; nothing changed gives the same text.
TEST_F(ControllerStateTest, EachSaveWritesWhatChangedSinceTheOneBefore)
{
    Initialize();
    // Pairs an edit of the current record with a check on the record read back, so a save must not
    // only differ but contain that very change.
    struct Change
    {
        const char* what;
        std::function<void(PresetData&)> apply;
        std::function<bool(const PresetData&)> written;
    };
    // The order matters, as the edits pile up in one record. "Other" must first be saved as 0.0
    // before its sign flips: 0.0f == -0.0f is true, so a plain comparison of values would miss the
    // change and reuse the old text.
    const Change changes[] = {
        {"a value", [](PresetData& p) { p.mParamValues["Other"] = 0.0f; },
         [](const PresetData& p) { return p.mParamValues.count("Other") == 1; }},
        {"the sign of a zero", [](PresetData& p) { p.mParamValues["Other"] = -0.0f; },
         [](const PresetData& p) { return std::signbit(p.mParamValues.at("Other")); }},
        {"a text", [](PresetData& p) { p.mStringValues["Note"] = "b"; },
         [](const PresetData& p) { return p.mStringValues.at("Note") == "b"; }},
        {"an identity field", [](PresetData& p) { p.mId.mExtraText = "x"; },
         [](const PresetData& p) { return p.mId.mExtraText == "x"; }},
        {"a part", [](PresetData& p) { p.mChildren.push_back(p.mId); },
         [](const PresetData& p) { return p.mChildren.size() == 1; }},
    };
    std::string before = SavedState();
    EXPECT_EQ(SavedState(), before);
    for (const Change& change : changes)
    {
        change.apply(mServices.current);
        const std::string saved = SavedState();
        EXPECT_NE(saved, before) << change.what;
        PresetData written;
        ASSERT_TRUE(JuceVelmoraLib::PresetArchive::Read(saved, written)) << change.what;
        EXPECT_TRUE(change.written(written)) << change.what;
        // The next change is compared with this save, not with the first one.
        before = saved;
    }
    // This change is made in the controller's parameter, not in the current record, and reaches
    // the save through CollectStateRecord.
    SetCutoff(0.125f);
    PresetData written;
    ASSERT_TRUE(JuceVelmoraLib::PresetArchive::Read(SavedState(), written));
    EXPECT_FLOAT_EQ(written.mParamValues.at("Cutoff"), 0.125f);
}
