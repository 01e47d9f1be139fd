// The parameter manager's edit path on its own: a fake host face, the real registry, notifier and undo
// recorder, and no controller.
#include "testkit/ControllerProgramsStub.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamListener.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ParameterNotifier.h"
#include "wrapperlib/src/VST3/ControllerParamManager.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/Midi/MidiOutputPort.h"
#include "wrapperlib/src/Remote/IRemoteController.h"
#include "wrapperlib/src/VST3/UndoRecorder.h"
#include "wrapperlib/src/actions/PolyLimiter.h"
#include "testkit/LogCapture.h"
#include "wrapperlib/tests/RecordingMappings.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace WrapperLib;

namespace
{
constexpr int32_t kInstrument = 0x5EED01;

// One object plays all the outside roles the parameter manager talks to. Its switches (thread,
// timer, family, engine slots, links) are plain fields a test sets before an edit, and what the
// manager sends out lands in the vectors below, which a test clears between steps.
struct FakeHost : IControllerCore, IEditPoster, IMidiLearnSelection, IViewHooks, paramtest::ControllerProgramsStub
{
    bool PostEdit(IParamManager&, bool fromAnyThread, int source, ParamId id, const ParamValue& value) override
    {
        // False means the edit was not queued, and the manager goes on to apply it on the spot.
        // Off the message thread the edit is recorded and true is returned, so the manager leaves
        // the value alone.
        if (onMessageThread)
            return false;
        posted.push_back({fromAnyThread, source, id, value.GetFloat()});
        return true;
    }
    // The answer decides how long a controller's gesture lives: without a timer nothing would
    // close it later, so the manager closes it at once.
    bool StartControllerGestureTimer(int) override { return hasTimer; }
    bool UseShadowSet() const override { return false; }
    int GetShadowLoadMode() const override { return 0; }
    bool HostPerformEdit(ParamId id, double normalized) override
    {
        // Four characters keep two decimals and cut the rest off: 0.25 becomes "0.25" and 0.6f,
        // printed as 0.600000, becomes "0.60". Expected strings in the tests must have this form.
        calls.push_back("perform " + std::to_string(id) + " " + std::to_string(normalized).substr(0, 4));
        return true;
    }
    void HostBeginEdit(ParamId id) override { calls.push_back("begin " + std::to_string(id)); }
    void HostEndEdit(ParamId id) override { calls.push_back("end " + std::to_string(id)); }
    void HostRestart(int32_t flags) override
    {
        // An exact comparison: a restart that combines this flag with others leaves no entry.
        if (flags == Steinberg::Vst::kParamTitlesChanged)
            calls.push_back("titles");
    }
    HostFamily GetHostFamily() const override { return family; }
    void SendParamToProcessor(ParamId id, const ParamValue& value) override
    {
        // Both vectors grow together, so an index names the same send in each. A test that clears
        // just one of them loses that match.
        toProcessor.push_back(id);
        toProcessorValues.push_back(value.GetFloat());
    }
    void StoreSlotPreference(uint32_t, ParamId) override {}
    // With the default of 3, slots 0 to 2 have an engine. Lowering the count to 1 leaves slot 0
    // alone.
    bool IsEngineSlotReady(uint32_t slot) const override { return slot < engineSlots; }
    void ApplyProgramChangeValue(ParamId id, float value) override { programChanges.push_back({id, value}); }
    void ShowParameterEditOnDisplay(ParamId, float) override {}
    void GetLinkedValues(uint32_t, ParamId id, float value, std::vector<std::pair<ParamId, float>>& out) override
    {
        // A link runs one way and halves the value: 0.5 on the source gives 0.25 on the target.
        // The target has no link of its own, so the chain ends there. Both ids start as
        // kNoParamId, which leaves edits of real parameters unlinked.
        if (id == linkedFrom)
            out.push_back({linkedTo, value / 2.0f});
    }
    JuceVelmoraLib::IMidiAssignmentManager* GetMidiAssignmentManager() override { return learn; }
    void SelectForMidiLearn(ParamId, bool, bool) override {}
    bool ForwardViewHook(int hook, int source, ParamId id, void* data) override
    {
        hooks.push_back({hook, source, id, data});
        return true;
    }
    bool IsInitialized() const override { return initialized; }
    bool IsTerminating() const override { return terminating; }
    bool IsPresetApplying() const override { return false; }
    bool IsApplyingPresetData() const override { return false; }
    bool IsOnMessageThread() const override { return onMessageThread; }
    Steinberg::Vst::IComponentHandler* GetComponentHandler() const override { return nullptr; }
    bool IsStandaloneHost() const override { return false; }
    bool IsPlainVst3Host() const override { return true; }
    bool IsFennickHost() const override { return false; }
    bool IsVst2WrapperHost() const override { return false; }
    int GetHostCode() const override { return 0; }
    std::pair<float, float> GetSampleRateRange() const override { return {44100.0f, 384000.0f}; }
    void SetAudioOutputMidi(IOutputMidiAudioSide*) override {}
    std::unique_ptr<IMidiOutputPortFactory> CreateMidiOutputPortFactory() override { return nullptr; }
    std::unique_ptr<IRemoteController> CreateRemoteController() override { return nullptr; }

    struct Posted
    {
        bool fromAnyThread;
        int source;
        ParamId id;
        float value;
    };
    struct Hook
    {
        int hook;
        int source;
        ParamId id;
        void* data;
    };
    const ControllerParamRegistry* registry = nullptr;
    JuceVelmoraLib::IMidiAssignmentManager* learn = nullptr;
    std::vector<Hook> hooks;
    ParamId linkedFrom = kNoParamId;
    ParamId linkedTo = kNoParamId;
    // Read by PostEdit and by IsOnMessageThread alike, so clearing it puts the test off the
    // message thread as the manager sees it, without a second thread being started.
    bool onMessageThread = true;
    bool hasTimer = false;
    bool initialized = true;
    bool terminating = false;
    uint32_t engineSlots = 3;
    HostFamily family = HostFamily::Unknown;
    std::vector<Posted> posted;
    std::vector<std::string> calls;
    std::vector<ParamId> toProcessor;
    std::vector<float> toProcessorValues;
    // Filled by the naming hook the fixture installs on the undo recorder, not by a method of this
    // struct.
    std::vector<int> undoSources;
    std::vector<std::pair<ParamId, float>> programChanges;
};

// Keeps the source along with the value, so a test can tell under which number a change was
// announced and how many times.
struct Spy : IParamListener
{
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override
    {
        seen.push_back({id, value.GetFloat(), source});
    }
    struct Seen
    {
        ParamId id;
        float value;
        int source;
    };
    std::vector<Seen> seen;
};

// The description lives in a process-wide singleton, so the first test to run creates it and later
// ones return early. Nothing rebuilds it between tests: a test that alters a descriptor has to put
// it back itself.
void DescribeInstrument()
{
    InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
    if (array->HasInstrument(kInstrument))
        return;
    array->CreateInstrumentParamDesc(kInstrument);
    InstrumentParamDesc& desc = array->GetInstrumentParamDesc(kInstrument);
    // VST index 0 is Cutoff and index 1 is Resonance; the internal table has its own numbering,
    // where Accent is also index 0. The internal flag in MakeParamId keeps the two zeros apart.
    for (uint32_t i = 0; i < 2; ++i)
    {
        ParamDescriptor d;
        d.mName = d.mDisplayName = i == 0 ? "Cutoff" : "Resonance";
        desc.AddDescriptor(desc.mVstParamDescriptors, d, i);
    }
    ParamDescriptor inner;
    inner.mName = inner.mDisplayName = "Accent";
    desc.AddDescriptor(desc.mInternalParamDescriptors, inner, 0);
}

class ParamManagerEdit : public ::testing::Test
{
protected:
    // The order matters: the notifier has to be created before the registry is given it, and the
    // registry has it before the parameters are made. The description comes first because
    // CreateParameters looks the instrument up by its id.
    void SetUp() override
    {
        DescribeInstrument();
        host.registry = &registry;
        // What reaches the undo recorder, seen where it names the step; nothing enters the history.
        undo.SetParamManager(&part);
        undo.SetNamingHook([this](int source, ParamId, const std::string&, const ParamValue&) {
            host.undoSources.push_back(source);
            return false;
        });
        part.SetSelectionAndViews(host, host);
        part.SetPrograms(host);
        part.CreateNotifier();
        part.SetEditPoster(&host);
        registry.SetNotifier(part.GetNotifier());
        // Slot 0 alone gets parameters here. A test that edits slot 1 creates them itself, and ids
        // in other slots stay unknown.
        ASSERT_TRUE(registry.CreateParameters(registry.GetTableSlotView(0, false), registry.GetReservedIds(false),
                                              kInstrument));
    }
    // Reads the value stored in the registry's parameter, not what was sent on, so a test can tell
    // storing from forwarding.
    float Value(ParamId id)
    {
        return ControllerParamRegistry::FindParameter(id, registry.GetSlotView(id, false))->GetValue().GetFloat();
    }

    // The arguments are slot, index within the table, and whether the table is the internal one.
    const ParamId kCutoff = MakeParamId(0, 0, false);
    const ParamId kAccent = MakeParamId(0, 0, true);
    FakeHost host;
    UndoRecorder undo;
    ControllerParamManager part {host, registry, undo};
    ControllerParamRegistry registry;
};
} // namespace

TEST_F(ParamManagerEdit, AWidgetsEditNotifiesUnderItsTokenRecordsUndoAndReachesTheHostOnce)
{
    Spy widget;
    // The token returned for the listener is also the source number the widget passes with its own
    // edits, which is how a listener can recognise the echo of its own change.
    const int token = part.AddParamListener(kCutoff, &widget);
    EXPECT_EQ(EditSource::Of(token).kind, EditKind::Taken);

    EXPECT_TRUE(part.SetParamValue(token, kCutoff, ParamValue(0.25f)));

    EXPECT_FLOAT_EQ(Value(kCutoff), 0.25f);
    ASSERT_EQ(widget.seen.size(), 1u);
    EXPECT_EQ(widget.seen[0].source, token);
    EXPECT_EQ(host.undoSources, std::vector<int> {token});
    // One perform and no begin or end: a token edit opens no gesture by itself. The host carries
    // the value of this slot 0 VST parameter onwards, which is why nothing goes straight to the
    // processor.
    EXPECT_EQ(host.calls, std::vector<std::string> {"perform " + std::to_string(kCutoff) + " 0.25"});
    EXPECT_TRUE(host.toProcessor.empty());
}

TEST_F(ParamManagerEdit, EachSourceTakesItsPathToUndoHostAndProcessor)
{
    struct Case
    {
        int source;
        bool internal;
        bool undo;
        std::vector<std::string> calls;
        bool processor;
    };
    const std::string cutoff = std::to_string(MakeParamId(0, 0, false));
    const Case cases[] = {
        // Host automation comes from the host: it goes back neither to the host nor to the processor.
        {ParamChangeSource::Host, false, true, {}, false},
        {ParamChangeSource::Silent, false, false, {}, false},
        {ParamChangeSource::PresetLoad, false, false, {}, false},
        {ParamChangeSource::Bookkeeping, false, false, {}, false},
        {ParamChangeSource::Internal, false, true, {"perform " + cutoff + " 0.75"}, false},
        // A one-shot edit brackets itself in a host gesture.
        {ParamChangeSource::OneShot,
         false,
         true,
         {"begin " + cutoff, "perform " + cutoff + " 0.75", "end " + cutoff},
         false},
        // An internal parameter never reaches the host: the processor takes it.
        {ParamChangeSource::Gui, true, true, {}, true},
    };
    // The cases share one fixture, so the records are emptied at the top of each pass and the
    // source is streamed into the messages to show which row failed.
    for (const Case& c : cases)
    {
        host.calls.clear();
        host.undoSources.clear();
        host.toProcessor.clear();
        const ParamId id = c.internal ? kAccent : kCutoff;
        // Puts the parameter at 0.1 first, so that 0.75 is a real change in each row, whatever the
        // row before left. The undo record is cleared again afterwards so that it speaks for the
        // edit under test alone.
        part.SetParamValue(ParamChangeSource::Silent, id, ParamValue(0.1f));
        host.undoSources.clear();
        EXPECT_TRUE(part.SetParamValue(c.source, id, ParamValue(0.75f))) << c.source;
        EXPECT_FLOAT_EQ(Value(id), 0.75f) << c.source;
        EXPECT_EQ(!host.undoSources.empty(), c.undo) << c.source;
        EXPECT_EQ(host.calls, c.calls) << c.source;
        EXPECT_EQ(!host.toProcessor.empty(), c.processor) << c.source;
    }
}

namespace
{
// Gives the same destinations for whatever id is asked; an empty list stands for a parameter
// without a mapping.
struct DestinationsStub : wrappertest::MappingsStub
{
    std::vector<Destination> GetMappedDestinations(ParamId) const override { return destinations; }
    std::vector<Destination> destinations;
};
} // namespace

// The engine gets the value the slot's polyphony limiter holds for the parameter while that override is on,
// and a part's engine no controller edit that a mapping takes elsewhere.
TEST_F(ParamManagerEdit, TheEngineGetsTheLimitersOverrideAndAPartsEngineNoMappedControllerEdit)
{
    auto& limiter = registry.Slots()[0].mPolyLimiter;
    limiter = std::make_unique<PolyLimiter>(0, PolyLimiter::Settings {}, "", &part,
                                            [](uint32_t, const std::string&) { return kNoParamId; });
    // The override is switched on for the accent with 0.5. The edit to 0.75 below is therefore
    // stored as 0.75 while the engine receives 0.5; once the override is off, 0.25 passes through
    // unchanged.
    limiter->mEngineOverrides[1] = {true, kAccent, 0.5f};
    EXPECT_TRUE(part.SetParamValue(ParamChangeSource::Gui, kAccent, ParamValue(0.75f)));
    EXPECT_FLOAT_EQ(Value(kAccent), 0.75f);
    limiter->mEngineOverrides[1].mEnabled = false;
    EXPECT_TRUE(part.SetParamValue(ParamChangeSource::Gui, kAccent, ParamValue(0.25f)));
    EXPECT_EQ(host.toProcessorValues, (std::vector<float> {0.5f, 0.25f}));

    ASSERT_TRUE(
        registry.CreateParameters(registry.GetTableSlotView(1, false), registry.GetReservedIds(false), kInstrument));
    DestinationsStub mappings;
    mappings.destinations.push_back({MakeParamId(0, 1, false), -1});
    part.SetMappingManager(&mappings);
    const ParamId partCutoff = MakeParamId(1, 0, false);
    // A taken number stands for a hardware controller or a widget, unlike the fixed sources such
    // as Internal, and it is this kind of source that a mapping can divert.
    const int controller = part.TakeNextChangeSource();
    host.toProcessor.clear();
    // The first edit is stored but withheld from the engine because the cutoff is mapped; the
    // second has a fixed source and gets through. That makes one entry, not two.
    EXPECT_TRUE(part.SetParamValue(controller, partCutoff, ParamValue(0.3f)));
    EXPECT_TRUE(part.SetParamValue(ParamChangeSource::Internal, partCutoff, ParamValue(0.35f)));
    EXPECT_EQ(host.toProcessor, std::vector<ParamId> {partCutoff}) << "the controller's own edit reaches it";
    // With no destination left, the same controller's edit is sent and adds the second entry.
    mappings.destinations.clear();
    EXPECT_TRUE(part.SetParamValue(controller, partCutoff, ParamValue(0.4f)));
    EXPECT_EQ(host.toProcessor, (std::vector<ParamId> {partCutoff, partCutoff}));
    // The stub is a local and the manager belongs to the fixture, so the pointer has to be taken
    // back before the stub goes out of scope.
    part.SetMappingManager(nullptr);
}

// With engines made for slot 0 only, a part's value is stored and goes to no engine queue.
TEST_F(ParamManagerEdit, AValueForASlotWithoutAnEngineIsStoredAndNotSent)
{
    ASSERT_TRUE(
        registry.CreateParameters(registry.GetTableSlotView(1, false), registry.GetReservedIds(false), kInstrument));
    // Slot 1 now has parameters but no ready engine. The edit of the accent in slot 0 is the
    // counter-check: it shows that the sending path works and that just the two slot 1 values were
    // held back.
    host.engineSlots = 1;
    const ParamId partCutoff = MakeParamId(1, 0, false);
    const ParamId partAccent = MakeParamId(1, 0, true);
    EXPECT_TRUE(part.SetParamValue(ParamChangeSource::Internal, partCutoff, ParamValue(0.3f)));
    EXPECT_TRUE(part.SetParamValue(ParamChangeSource::Internal, partAccent, ParamValue(0.4f)));
    EXPECT_TRUE(part.SetParamValue(ParamChangeSource::Internal, kAccent, ParamValue(0.6f)));
    EXPECT_FLOAT_EQ(Value(partCutoff), 0.3f);
    EXPECT_FLOAT_EQ(Value(partAccent), 0.4f);
    EXPECT_EQ(host.toProcessor, std::vector<ParamId> {kAccent});
}

TEST_F(ParamManagerEdit, AFloatEditMovesTheValuesLinkedToItWithTheSameSource)
{
    const ParamId resonance = MakeParamId(0, 1, false);
    host.linkedFrom = kCutoff;
    host.linkedTo = resonance;
    Spy spy;
    part.AddParamListener(resonance, &spy);

    EXPECT_TRUE(part.SetParamValue(ParamChangeSource::Internal, kCutoff, ParamValue(0.5f)));

    EXPECT_FLOAT_EQ(Value(resonance), 0.25f);
    ASSERT_EQ(spy.seen.size(), 1u);
    // The linked change keeps the source of the edit that caused it, so listeners and later
    // routing treat both alike.
    EXPECT_EQ(spy.seen[0].source, ParamChangeSource::Internal);
}

TEST_F(ParamManagerEdit, NothingIsForwardedBeforeInitialisationOrWhileTerminating)
{
    for (const bool terminating : {false, true})
    {
        // One flag drives both states. The first pass has initialized false and terminating false,
        // the time before initialisation; the second has both true, an initialised controller on
        // its way down.
        host.initialized = terminating;
        host.terminating = terminating;
        host.calls.clear();
        // The values differ between the passes so that the second is a change as well. The edit
        // still returns true: a missing forward to the host is not a refusal.
        EXPECT_TRUE(part.SetParamValue(ParamChangeSource::Gui, kCutoff, ParamValue(terminating ? 0.5f : 0.6f)));
        EXPECT_TRUE(host.calls.empty()) << terminating;
    }
}

TEST_F(ParamManagerEdit, OffTheMessageThreadAnEditIsPostedAndChangesNothingYet)
{
    host.onMessageThread = false;
    const float before = Value(kCutoff);
    // True off the message thread means accepted, not applied. The value read afterwards is still
    // the old one, and the host hears nothing until the posted edit is carried out.
    EXPECT_TRUE(part.SetParamValue(ParamChangeSource::Gui, kCutoff, ParamValue(0.9f)));
    EXPECT_TRUE(part.SetParamValueFromAnyThread(ParamChangeSource::Gui, kCutoff, ParamValue(0.8f)));
    EXPECT_FLOAT_EQ(Value(kCutoff), before);
    ASSERT_EQ(host.posted.size(), 2u);
    // The flag tells the poster which of the two entry points the edit came through.
    EXPECT_FALSE(host.posted[0].fromAnyThread);
    EXPECT_TRUE(host.posted[1].fromAnyThread);
    EXPECT_EQ(host.posted[1].source, ParamChangeSource::Gui);
    EXPECT_FLOAT_EQ(host.posted[1].value, 0.8f);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(ParamManagerEdit, AnEditOfAnIdWithoutAParameterIsRefused)
{
    // Three refusals: an index the instrument does not describe, a slot without parameters, and
    // the same unknown index through the any-thread call. The lookup comes before undo and host,
    // so a refused edit leaves no trace in either.
    EXPECT_FALSE(part.SetParamValue(ParamChangeSource::Gui, MakeParamId(0, 40, false), ParamValue(0.5f)));
    EXPECT_FALSE(part.SetParamValue(ParamChangeSource::Gui, MakeParamId(7, 0, false), ParamValue(0.5f)));
    EXPECT_FALSE(part.SetParamValueFromAnyThread(ParamChangeSource::Gui, MakeParamId(0, 40, false), ParamValue(0.5f)));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(host.undoSources.empty());
}

TEST_F(ParamManagerEdit, AWidgetsGestureOpensTheHostsOnceAndItsEditsStayInside)
{
    part.BeginParamEdit(ParamChangeSource::Gui, kCutoff);
    // A second begin for the parameter already being edited is not passed to the host. Begins are
    // not counted either: the single end below closes the gesture and clears the edited id.
    part.BeginParamEdit(ParamChangeSource::Gui, kCutoff);
    EXPECT_EQ(part.GetEditedParamId(), kCutoff);
    // Inside the open gesture the value goes out as a bare perform, without a begin and end of its
    // own.
    EXPECT_TRUE(part.SendValueToHost(kCutoff, 0.5f));
    part.EndParamEdit(ParamChangeSource::Gui, kCutoff);
    EXPECT_EQ(part.GetEditedParamId(), kNoParamId);
    const std::string cutoff = std::to_string(kCutoff);
    EXPECT_EQ(host.calls,
              (std::vector<std::string> {"begin " + cutoff, "perform " + cutoff + " 0.50", "end " + cutoff}));
}

TEST_F(ParamManagerEdit, AControllersGestureEndsAtOnceWithoutATimerAndStaysOpenWithOne)
{
    const std::string cutoff = std::to_string(kCutoff);
    // StartControllerGestureTimer answers false here, so begin, perform and end come out in one
    // call and no gesture is held afterwards.
    EXPECT_TRUE(part.SendControllerValueToHost(kCutoff, 0.5f));
    EXPECT_FALSE(part.HoldsControllerGesture(kCutoff));
    EXPECT_EQ(host.calls,
              (std::vector<std::string> {"begin " + cutoff, "perform " + cutoff + " 0.50", "end " + cutoff}));

    host.calls.clear();
    host.hasTimer = true;
    // With a timer the first value opens the gesture and the second joins it, so the host sees one
    // begin for both. EndControllerGestures then closes it by hand, as no timer runs in the test.
    part.SendControllerValueToHost(kCutoff, 0.5f);
    part.SendControllerValueToHost(kCutoff, 0.6f);
    EXPECT_TRUE(part.HoldsControllerGesture(kCutoff));
    part.EndControllerGestures();
    EXPECT_EQ(host.calls, (std::vector<std::string> {"begin " + cutoff, "perform " + cutoff + " 0.50",
                                                     "perform " + cutoff + " 0.60", "end " + cutoff}));
}

TEST_F(ParamManagerEdit, ActionsAndWidgetsTakeNumbersAboveEveryFixedSourceAndNeverShareOne)
{
    const int first = part.TakeNextChangeSource();
    const int second = part.TakeNextChangeSource();
    // Actions and listeners count up from two separate starting points, so handing out a number of
    // one sort does not move the other.
    EXPECT_EQ(first, ParamChangeSource::kFirstActionSource);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(EditSource::Of(first).kind, EditKind::Taken);
    Spy widget;
    const int token = part.AddParamListener(kNoParamId, &widget);
    EXPECT_EQ(token, ParamChangeSource::kFirstListenerToken);
    // Registering the same listener again, even for no parameter, yields a fresh token: a token
    // belongs to a registration, not to an object.
    EXPECT_EQ(part.AddParamListener(kNoParamId, &widget), token + 1);

    // An action's own write travels as a GUI edit: recorded and sent to the host under its number.
    EXPECT_TRUE(part.SetParamValue(first, kCutoff, ParamValue(0.3f)));
    EXPECT_EQ(host.undoSources, std::vector<int> {first});
    EXPECT_EQ(host.calls.size(), 1u);
}

TEST_F(ParamManagerEdit, AUnitTextReachesTheParameterAndItsDescriptor)
{
    InstrumentParamDesc& desc = InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(kInstrument);
    for (const ParamId id : {kCutoff, kAccent})
    {
        // Descriptors are shared by all slots, so the slot has to be stripped from the id before
        // the lookup.
        ParamDescriptor& descriptor = desc.GetDescriptor(RemoveParamSlot(id));
        // The descriptor outlives this test, so its unit is kept and written back at the end of
        // the pass. EXPECT does not leave the loop, so the write-back runs even after a mismatch.
        const std::string before = descriptor.mUnit;
        part.SetParamTextField(id, "ms");
        EXPECT_EQ(ControllerParamRegistry::FindParameter(id, registry.GetSlotView(id, false))->GetUnit(), "ms") << id;
        EXPECT_EQ(descriptor.mUnit, "ms") << id;
        descriptor.mUnit = before;
    }
}

// The face's pass-through operations: the MIDI assignments are the host's, the three view hooks reach the view's
// hooks 3, 2 and 1 with their arguments, and a reserved VST parameter the instrument lacks is absent and its
// interface throws with the table's name.
TEST_F(ParamManagerEdit, ThePassThroughOperationsReachTheHostAndTheReservedVstTable)
{
    IParamManager& face = part;
    EXPECT_EQ(face.GetMidiAssignmentManager(), nullptr);
    // The address serves as a recognisable non-null pointer. It is compared and not dereferenced,
    // so its real type does not matter. Asking twice also shows that the manager fetches the
    // pointer from the host again after it has changed.
    auto* learn = reinterpret_cast<JuceVelmoraLib::IMidiAssignmentManager*>(&host);
    host.learn = learn;
    EXPECT_EQ(face.GetMidiAssignmentManager(), learn);

    int data = 0;
    face.ForwardViewHookValueChanged(21, kCutoff, &data);
    face.ForwardViewHookGestureBegin(22, kAccent, nullptr);
    face.ForwardViewHookGestureEnd(23, kCutoff, &data);
    // An assertion that ends the test, because the loop below indexes three entries.
    ASSERT_EQ(host.hooks.size(), 3u);
    const FakeHost::Hook expected[] = {{3, 21, kCutoff, &data}, {2, 22, kAccent, nullptr}, {1, 23, kCutoff, &data}};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(host.hooks[i].hook, expected[i].hook) << i;
        EXPECT_EQ(host.hooks[i].source, expected[i].source) << i;
        EXPECT_EQ(host.hooks[i].id, expected[i].id) << i;
        EXPECT_EQ(host.hooks[i].data, expected[i].data) << i;
    }

    EXPECT_FALSE(face.GetReservedVstParamId(ReservedVstIndex::ProgramChange0, 0).has_value());
    EXPECT_FALSE(face.HasReservedVstParam(ReservedVstIndex::ProgramChange0, 0));
    try
    {
        face.GetReservedVstParamInterface(ReservedVstIndex::ProgramChange0, 0);
        // Reached when the call returns without throwing. An exception of another type is not
        // caught here and fails the test too.
        FAIL();
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_EQ(std::string(error.what()), "ParamInterface for reserved vst VST_ProgramChange_0 not found");
    }
}

namespace
{
// Sets another parameter with source 2 whenever it hears of its own.
struct FollowUp : IParamListener
{
    void ParamChangedNotification(ParamId, const ParamValue&, int) override
    {
        // Calls back into the manager from inside a notification, so this edit is nested in the
        // one being announced. The target must not be the parameter listened to, or the listener
        // could set off its own notification again.
        manager->SetParamValue(ParamChangeSource::Internal, target, ParamValue(0.6f));
    }
    ControllerParamManager* manager = nullptr;
    ParamId target = kNoParamId;
};
} // namespace

TEST_F(ParamManagerEdit, UnderProToolsAnEngineProgramValueGoesToTheProgramHandlerAndAnotherEditToTheEngine)
{
    host.family = HostFamily::ProTools;
    const ParamId resonance = MakeParamId(0, 1, false);
    ParamDescriptor& program =
        InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(kInstrument).mVstParamDescriptors[1];
    // Puts the shared descriptor's flags back when the test is left, including by the ASSERT
    // below, which returns early. The copy in flags is taken at construction, before the flag is
    // added.
    struct Restore
    {
        ParamDescriptor& descriptor;
        uint32_t flags = descriptor.mVstFlags;
        ~Restore() { descriptor.mVstFlags = flags; }
    } restore {program};
    program.mVstFlags |= VstFlags::ProgramChange;

    // The engine's read-back of a program parameter: the program handler takes it, nothing is stored.
    part.SetParamValue(ParamChangeSource::Silent, resonance, ParamValue(0.1f));
    EXPECT_TRUE(part.SetParamValue(ParamChangeSource::Engine, resonance, ParamValue(0.25f)));
    ASSERT_EQ(host.programChanges.size(), 1u);
    EXPECT_EQ(host.programChanges[0].first, resonance);
    EXPECT_FLOAT_EQ(host.programChanges[0].second, 0.25f);
    EXPECT_FLOAT_EQ(Value(resonance), 0.1f);
    // Any other source edits it as usual.
    EXPECT_TRUE(part.SetParamValue(ParamChangeSource::Internal, resonance, ParamValue(0.5f)));
    EXPECT_EQ(host.programChanges.size(), 1u);
    EXPECT_FLOAT_EQ(Value(resonance), 0.5f);
    // From here on the resonance is an ordinary parameter again, which the second half needs. The
    // destructor later writes the same flags once more, which changes nothing.
    program.mVstFlags = restore.flags;

    // While the host's edit of the cutoff is applied, a listener's edit of the resonance skips the host.
    FollowUp follow;
    follow.manager = &part;
    follow.target = resonance;
    part.AddParamListener(kCutoff, &follow);
    host.calls.clear();
    host.toProcessor.clear();
    testkit::LogCapture log("parameters debug\n");
    // The host's own edit of the cutoff is not echoed back to it. The nested edit of the resonance
    // would normally go out as a perform, but during the automation it goes to the processor
    // instead, so that one id is the whole record.
    EXPECT_TRUE(part.SetParamValue(ParamChangeSource::Host, kCutoff, ParamValue(0.3f)));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(host.toProcessor, std::vector<ParamId> {resonance});
    EXPECT_TRUE(log.Contains("dont performEdit " + std::to_string(resonance) + " (Resonance) during parameter " +
                             std::to_string(kCutoff) + " automation. Send directly to the processor."));
    // The listener is a local and the manager lives on until the fixture is destroyed, so it has
    // to be unregistered first.
    part.UnregisterController(kCutoff, &follow);
}

namespace
{
// Answers every lookup by name with one entry and records the slot it was asked for.
struct NamedEntryStub : wrappertest::MappingsStub
{
    // The three arguments are joined into one string, name, mapping index and slot, so a test can
    // compare the whole request at once.
    std::optional<ParamId> GetParamMappingByName(const std::string& name, int32_t index, int32_t slot) override
    {
        lookups.push_back(name + " " + std::to_string(index) + " " + std::to_string(slot));
        return entry;
    }
    // Records the call and stores nothing, so a change of the entry's own parameter can't come
    // from this stub.
    void ApplyBaseValue(int, ParamId id, const ParamValue& value) override
    {
        applied.emplace_back(id, value.GetFloat());
    }
    ParamId entry = kNoParamId;
    std::vector<std::string> lookups;
    std::vector<std::pair<ParamId, float>> applied;
};
} // namespace

// A base or total value companion finds its entry among the mappings of slot 0, whatever slot it is edited in.
TEST_F(ParamManagerEdit, ABaseOrTotalValueEditLooksItsEntryUpWithoutTheEditedSlot)
{
    ASSERT_TRUE(
        registry.CreateParameters(registry.GetTableSlotView(1, false), registry.GetReservedIds(false), kInstrument));
    ParamDescriptor& resonance =
        InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(kInstrument).mVstParamDescriptors[1];
    // Turns the resonance into a companion of the mapping entry "Cutoff" with index 2, in both
    // roles at once. The manager reads these fields from the descriptor, so the change holds for
    // the resonance of both slots.
    resonance.mMappableParamName = "Cutoff";
    resonance.mMappingIndex = 2;
    resonance.mMappingRoles = MappingRole::MappingBaseValue | MappingRole::MappingTotalValue;
    NamedEntryStub mappings;
    mappings.entry = kCutoff;
    part.SetMappingManager(&mappings);

    for (uint32_t slot : {0u, 1u})
    {
        mappings.lookups.clear();
        mappings.applied.clear();
        // A different value for each slot: if the edit in slot 1 did nothing, the cutoff would
        // still read 0.6 from the first pass and the check would fail.
        const float value = slot == 0 ? 0.6f : 0.4f;
        EXPECT_TRUE(part.SetParamValue(ParamChangeSource::Internal, MakeParamId(slot, 1, false), ParamValue(value)));
        // The last number is the slot asked for. It stays 0 when the edited id lies in slot 1, and
        // the exact comparison also shows that one edit makes one lookup.
        EXPECT_EQ(mappings.lookups, std::vector<std::string> {"Cutoff 2 0"}) << slot;
        EXPECT_EQ(mappings.applied, (std::vector<std::pair<ParamId, float>> {{kCutoff, value}})) << slot;
        // The slot 0 cutoff follows the companion even when the edit was made in slot 1, because
        // the entry found is the cutoff of slot 0.
        EXPECT_FLOAT_EQ(Value(kCutoff), value) << slot;
    }

    // The local stub is detached first, then the shared descriptor gets its defaults back.
    // DescribeInstrument would not reset it, and a later test editing the resonance would
    // otherwise meet these roles.
    part.SetMappingManager(nullptr);
    resonance.mMappingRoles = 0u;
    resonance.mMappableParamName.clear();
    resonance.mMappingIndex = -1;
}
