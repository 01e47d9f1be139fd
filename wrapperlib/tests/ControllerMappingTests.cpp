// The mapping manager inside the controller: edits reach it through the controller's edit path and its writes
// come back as notifications, as in the plug-in.
#include "ControllerTestHost.h"

#include "testkit/LogCapture.h"
#include "testkit/MappingRig.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Preset/PresetManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

using namespace WrapperLib;
using namespace testkit::mapping;

namespace
{
// A catalogue id with no catalogued instrument, so with default macros of its own.
constexpr int32_t kControllerRig = 100;

// Puts one instrument into slot 0 of a real controller and borrows the controller's mapping
// manager. Tests name parameters through Id and read them through Float, and both need the layout
// and the controller that SetUp fills in, so neither works before SetUp has run.
class ControllerMappingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        mLayout = &EnsureInstrument(kControllerRig);
        mController = new ctltest::TestController();
        // Both parameter tables, the normal and the shadow one, are filled for slot 0 before the
        // mapping manager is set up, since Float and the manager's notifications look parameters
        // up there.
        for (const bool shadow : {false, true})
            ASSERT_TRUE(mController->CreateParameters(mController->GetTableSlotView(0, shadow),
                                                      mController->GetReservedIds(shadow), kControllerRig));
        // The controller hands the manager out as an interface, and the tests need the concrete
        // class for calls such as SumDestinationOffsets. A different implementation behind the
        // interface would give null here.
        mManager = dynamic_cast<ParamMappingMgr*>(mController->GetParamMappingMgr());
        ASSERT_NE(mManager, nullptr);
        // The mapping file is written and its path set before Initialize. The text comes from the
        // virtual MappingText, so a derived fixture swaps the whole file without a SetUp of its
        // own.
        mManager->SetMappingFilePath(mDir.Write("mapping.pref.xml", MappingText()).string());
        ASSERT_TRUE(mManager->Initialize(kControllerRig));
        mManager->InitializeSlot(0, kControllerRig);
        mManager->SwapSlotMappings(0);
    }

    void TearDown() override
    {
        // The manager is a borrowed pointer from the controller, so it is used for the last time
        // before the controller's reference is dropped. Pumping afterwards gives queued messages
        // their turn in this test and not in the next one.
        mManager->Shutdown();
        mController->release();
        ctltest::PumpMessages();
    }

    virtual std::string MappingText() const { return RigMappingFile(); }
    ParamId Id(const std::string& name) const { return MakeParamId(0, (*mLayout)[name], false); }
    // Reads the value from slot 0 of the normal table, never the shadow one. The found parameter
    // is dereferenced directly, so the name must belong to a parameter that SetUp created.
    float Float(const std::string& name)
    {
        return mController->FindParameter(Id(name), mController->GetTableSlotView(0, false))->GetValue().GetFloat();
    }

    const Layout* mLayout = nullptr;
    testkit::TempDir mDir;
    ctltest::TestController* mController = nullptr;
    ParamMappingMgr* mManager = nullptr;
};
} // namespace

TEST_F(ControllerMappingTest, MacroEditsMoveTheirTargetsAndTargetEditsSetTheirBase)
{
    const ParamId macro = Id(MacroName(0));
    mController->GetParamManager().SetParamValue(11, Id("Cutoff"), ParamValue(0.3f));
    mManager->AssignMacroDestination(macro, Id("Cutoff"), 0);
    // Assigning a destination does not move the target by itself. It still reads the 0.3 set
    // before the assignment, until the amount and the macro are raised below.
    EXPECT_NEAR(Float("Cutoff"), 0.3f, 1e-6f);

    // A GUI edit of the macro goes through the controller's edit handlers.
    mController->GetParamManager().SetParamValue(11, Id(Companion(0, 0, "Amount")), ParamValue(1.0f));
    mController->GetParamManager().SetParamValue(11, macro, ParamValue(1.0f));
    // The top value is kept for comparison and not checked against a fixed number: with amount and
    // macro at 1 the target has to rise above 0.3 and stay inside the normalized range, and with
    // the macro back at 0 it has to fall below the value kept here.
    const float top = Float("Cutoff");
    EXPECT_GT(top, 0.3f);
    EXPECT_LE(top, 1.0f);
    mController->GetParamManager().SetParamValue(11, macro, ParamValue(0.0f));
    EXPECT_LT(Float("Cutoff"), top);

    // The user moves the target: its base follows, the macro's contribution stays on top.
    mController->GetParamManager().SetParamValue(11, Id("Cutoff"), ParamValue(0.5f));
    float base = 0.0f;
    ASSERT_TRUE(mManager->FindBaseValue(Id("Cutoff"), base));
    // The base is what the user set less what the destinations add. If the offsets summed to 0.1,
    // a target set to 0.5 would need a base of 0.4, so that both together show 0.5 again.
    EXPECT_NEAR(base, 0.5f - mManager->SumDestinationOffsets(mManager->CollectDestinations(Id("Cutoff")), Id("Cutoff")),
                1e-5f);

    // Assignment is one step of the controller's history.
    JuceVelmoraLib::IUndoSystem& history = mController->GetUndoRecorder().GetHistory();
    // The size is read after all edits above, so whatever steps they recorded do not matter and
    // only the assignment is counted.
    const size_t before = history.GetSize();
    mManager->AssignMacroDestination(macro, Id("Reso"), 1);
    EXPECT_EQ(history.GetSize(), before + 1);
    history.Undo();
    // The second assignment used index 1 and left Cutoff on index 0. After the undo, the mapping
    // parameter of index 1 names no target any more.
    EXPECT_EQ(mManager->GetMappedTarget(Id(Mapping(0, 1)), kAnySlot), kNoParamId);
}

TEST_F(ControllerMappingTest, AHardwareControlForwardsItsEditsToItsTarget)
{
    ASSERT_TRUE(mManager->AssignDestinationByName("HwKnob", "Reso", 0, 0));
    mController->GetParamManager().SetParamValue(11, Id("HwKnob"), ParamValue(0.65f));
    // The knob's value arrives unscaled: 0.65 on HwKnob is 0.65 on Reso, written by the mapping
    // manager when it hears of the knob's change.
    EXPECT_NEAR(Float("Reso"), 0.65f, 1e-6f);
}

TEST_F(ControllerMappingTest, HostAutomationOfTheSlotTabWithoutABrowserLogsOnceAndSelectsTheSlot)
{
    // The capture has to exist before the first edit, since a line logged earlier would be missing
    // from the count at the end.
    testkit::LogCapture log("parameters debug\n");
    const ParamId tab = Id("MapControllerTab");
    // The id built from the layout name must be the one reserved for the tab in slot 0. Otherwise
    // the host edits below would move a parameter that the manager does not treat as its tab.
    ASSERT_EQ(mController->GetParamManager().GetReservedParamId(ParamMappingMgr::kMapControllerTab, 0),
              std::optional<ParamId>(tab));
    EXPECT_EQ(mController->setParamNormalized(tab, 0.0), Steinberg::kResultOk);
    EXPECT_EQ(mController->setParamNormalized(tab, 0.5), Steinberg::kResultOk);
    // The host's values are applied here explicitly, and the messages pumped after that, before
    // the current slot is read. The last value, 0.5, selects slot 1.
    mController->ApplyHostEdits(std::numeric_limits<size_t>::max());
    ctltest::PumpMessages();
    EXPECT_EQ(mManager->GetCurrentSlot(), 1u);
    size_t errors = 0;
    for (const testkit::LoggedLine& line : log.Lines())
        if (line.message.find("The preset Browser Controller hasn't been created yet") != std::string::npos)
            ++errors;
    // The tab was set twice, to 0.0 and to 0.5, but the missing browser is reported a single time.
    EXPECT_EQ(errors, 1u);
}

TEST_F(ControllerMappingTest, AHostChangeOfAHardwareControlLeavesItsForwardedChangeOutOfTheHistory)
{
    ASSERT_TRUE(mManager->AssignDestinationByName("HwKnob", "Reso", 0, 0));
    UndoRecorder& undo = mController->GetUndoRecorder();
    const size_t before = undo.GetHistory().GetSize();
    // A change could also join the last transaction without making the history longer, so its
    // number of changes is noted as well. An empty history has no last transaction, and before - 1
    // would wrap around, hence the test for zero here and below.
    const size_t changes = before > 0 ? undo.GetHistory().GetTransaction(before - 1).mChanges.size() : 0;
    // The same edit as from the GUI but with the host as its source, which decides that neither
    // the knob nor the forwarded change becomes a step.
    mController->GetParamManager().SetParamValue(ParamChangeSource::Host, Id("HwKnob"), ParamValue(0.65f));
    EXPECT_NEAR(Float("Reso"), 0.65f, 1e-6f);
    // The forwarded change used up the mark and recorded nothing.
    EXPECT_FALSE(undo.IsMarked(Id("Reso")));
    EXPECT_EQ(undo.GetHistory().GetSize(), before);
    if (before > 0)
    {
        EXPECT_EQ(undo.GetHistory().GetTransaction(before - 1).mChanges.size(), changes);
    }
    // The history's getter reaches the same history; switching undo off with clear empties it.
    EXPECT_EQ(mController->GetUndoSystemGetter().GetUndoSystem(), &undo.GetHistory());
    mController->SetUndoActive(false, true);
    EXPECT_EQ(undo.GetHistory().GetSize(), 0u);
    EXPECT_FALSE(mController->IsUndoActive());
}

TEST_F(ControllerMappingTest, AForwardedEditIsOneStepOfTheControlAndItsTargetAndItsUndoBringsBothBack)
{
    ASSERT_TRUE(mManager->AssignDestinationByName("HwKnob", "Reso", 0, 0));
    UndoRecorder& undo = mController->GetUndoRecorder();
    const float before = Float("Reso");
    const float knob = Float("HwKnob");
    const size_t size = undo.GetHistory().GetSize();
    // Past the history's guard after the assignment's own step.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    mController->GetParamManager().SetParamValue(ParamChangeSource::Gui, Id("HwKnob"), ParamValue(0.65f));
    // The size is asserted, not just expected, because the next line reads the transaction at
    // index size, which exists only if a step was added. Transactions count from 0, so that index
    // is the new one.
    ASSERT_EQ(undo.GetHistory().GetSize(), size + 1);
    // The control's own change and the forced change of its target; the mapping's write adds none.
    EXPECT_EQ(undo.GetHistory().GetTransaction(size).mChanges.size(), 2u);
    undo.GetHistory().Undo();
    // The messages are pumped between the undo and the reads, so that work the undo posted is done
    // before the two values are compared with those noted at the start.
    ctltest::PumpMessages();
    EXPECT_FLOAT_EQ(Float("HwKnob"), knob);
    EXPECT_FLOAT_EQ(Float("Reso"), before);
}

TEST_F(ControllerMappingTest, AControlNeverRecordedItselfStillLeavesItsTargetsStepForKeyboardAndGuiEdits)
{
    ASSERT_TRUE(mManager->AssignDestinationByName("HwKnob", "Reso", 0, 0));
    // The control is kept out of presets, so its own changes are never steps.
    ParamDescriptor& knobDescriptor = InstrumentParamDescArray::GetInstance()
                                          ->GetInstrumentParamDesc(kControllerRig)
                                          .mVstParamDescriptors.at((*mLayout)["HwKnob"]);
    const uint32_t flags = knobDescriptor.mFlags;
    // The descriptor sits in the process-wide descriptor array, so changed flags would reach later
    // tests too. The destructor puts the old flags back on every way out, including an ASSERT that
    // leaves the test early.
    struct Restore
    {
        ParamDescriptor& mDescriptor;
        uint32_t mFlags;
        ~Restore() { mDescriptor.mFlags = mFlags; }
    } restore {knobDescriptor, flags};
    knobDescriptor.mFlags = flags & ~(ParamFlags::SavedInPreset | ParamFlags::AudioSamplePath);

    UndoRecorder& undo = mController->GetUndoRecorder();
    // One edit of the knob: its source, the value sent, and by how much the history must grow. The
    // value of steps also decides whether the undo and redo part of the loop runs.
    struct Case
    {
        int source;
        float value;
        size_t steps;
    };
    // A keyboard or GUI edit is the target's step; a host or internal one is none.
    const Case cases[] = {{ParamChangeSource::Midi, 0.7f, 1},
                          {ParamChangeSource::Gui, 0.2f, 1},
                          {ParamChangeSource::Rpn, 0.4f, 1},
                          {ParamChangeSource::Internal, 0.9f, 0},
                          {ParamChangeSource::Host, 0.1f, 0}};
    // The cases build on each other: each starts from the value the one before left on the knob.
    // Neighbouring values differ, 0.7, 0.2, 0.4, 0.9 and 0.1, so that each edit is a real change.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const float reso = Float("Reso");
        const size_t size = undo.GetHistory().GetSize();
        mController->GetParamManager().SetParamValue(c.source, Id("HwKnob"), ParamValue(c.value));
        ctltest::PumpMessages();
        EXPECT_NEAR(Float("Reso"), c.value, 1e-6f);
        ASSERT_EQ(undo.GetHistory().GetSize(), size + c.steps);
        if (c.steps == 0)
            continue;
        // One change here and not two as in the test above, because the knob is not recorded and
        // only its target is.
        EXPECT_EQ(undo.GetHistory().GetTransaction(size).mChanges.size(), 1u);
        undo.GetHistory().Undo();
        ctltest::PumpMessages();
        EXPECT_FLOAT_EQ(Float("Reso"), reso);
        // The redo puts the target back on the case's value, which the next case starts from. In
        // the GUI case the undo returns Reso from 0.2 to the 0.7 of the MIDI case, and the redo
        // brings 0.2 back.
        undo.GetHistory().Redo();
        ctltest::PumpMessages();
        EXPECT_NEAR(Float("Reso"), c.value, 1e-6f);
    }
}

namespace
{
// The hardware family's defaults and one default macro.
class ControllerLoadDefaultsTest : public ControllerMappingTest
{
protected:
    // The hardware family lists Cutoff first, and the tests below expect its control 0 to get that
    // one. The default macro also points at Cutoff, over the full range from 0 to 1.
    std::string MappingText() const override
    {
        return R"(<rootnode>
          <param name="__HW_Mapped__" dest_slot="current"><dest name="Cutoff"/><dest name="Reso"/></param>
          <defaultmappingmacro name="Rig"><macro name="Bright"><dest name="Cutoff" min="0" max="1"/></macro>
          </defaultmappingmacro>
        </rootnode>)";
    }
};
} // namespace

TEST_F(ControllerLoadDefaultsTest, DefaultsPreparedOnALoadLeaveTheirSourcesValuesInTheCurrentPresetsRecord)
{
    PresetManager presets(&mController->GetPresetPeers());
    mController->SetPresetManagerLink(&presets);
    // Declared after the preset manager and so destroyed before it: the controller drops its link
    // while the manager still exists, also when an ASSERT ends the test early, and TearDown finds
    // no link to a dead object.
    struct Unlink
    {
        ctltest::TestController* mController;
        ~Unlink() { mController->SetPresetManagerLink(nullptr); }
    } unlink {mController};

    struct Case
    {
        const char* what;
        bool hardware;
        bool macros;
        std::string source;
    };
    // A hardware control takes its default target's value; a macro its own once its destination is prepared.
    const Case cases[] = {{"hardware defaults", true, false, "HwKnob"}, {"macro defaults", false, true, MacroName(0)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        mController->GetParamManager().SetParamValue(11, Id("Cutoff"), ParamValue(0.4f));
        mController->GetParamManager().SetParamValue(11, Id(MacroName(0)), ParamValue(0.25f));
        // The record is emptied after the two edits above, so an entry found below can only come
        // from the load of this turn, not from those edits or from the case before.
        presets.GetCurrentPresetForEdit().mParamValues.clear();
        mManager->LoadCurrentSlot(ParamChangeSource::Internal, c.hardware, c.macros, false, 0);

        const auto& values = presets.GetCurrentPreset().mParamValues;
        const auto stored = values.find(c.source);
        ASSERT_NE(stored, values.end());
        // For the hardware case this is the 0.4 set on Cutoff, which the knob took over. For the
        // macro case it is the macro's live value after the load, not the 0.25 written before it.
        EXPECT_FLOAT_EQ(stored->second, c.hardware ? 0.4f : Float(MacroName(0)));
    }
}

TEST_F(ControllerLoadDefaultsTest, DefaultsPreparedWithoutAPresetManagerStillMapTheirDestinations)
{
    // The base fixture links no preset manager. If it ever did, this test would no longer cover
    // the load without one, so the condition is asserted first.
    ASSERT_EQ(mController->GetPresetManagerLink(), nullptr);
    mManager->LoadCurrentSlot(ParamChangeSource::Internal, true, true, false, 0);
    EXPECT_EQ(mManager->GetMappedTarget(Id("__HW_Mapped__0"), kAnySlot), Id("Cutoff"));
    EXPECT_EQ(mManager->GetMappedTarget(Id(Mapping(0, 0)), kAnySlot), Id("Cutoff"));
}
