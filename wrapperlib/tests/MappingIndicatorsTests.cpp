// The indicators of a hardware control's selectors: a control with MIDI controller assignments that drives a
// proxy shows whether the proxy's destination is bipolar or a two-state switch and takes clicks again.
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "testkit/LogCapture.h"
#include "testkit/MappingRig.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace WrapperLib;
using namespace testkit::mapping;

namespace
{
// Counts lines, not occurrences: a line that holds the text twice counts once.
size_t Count(const std::vector<testkit::LoggedLine>& lines, const std::string& text)
{
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const testkit::LoggedLine& line) {
        return line.message.find(text) != std::string::npos;
    }));
}

// Macros count from 0 in the code and from 1 in these names: macro 0 has "MacroName1".
std::string MacroNameParam(uint32_t m)
{
    return "MacroName" + std::to_string(m + 1);
}

// A catalogue id without a catalogued instrument: its record holds its own bipolar list.
constexpr int32_t kProxyInstrument = 104;
// An id past the catalogue's, whose instrument has no lists of its own.
constexpr int32_t kUncataloguedInstrument = 9151;

// A selector without a user interface that keeps what the manager sends it. SetParamDefined values
// go to mDefined, SetAssociatedMacroDefined is dropped, and the other signals go to mSignals in
// the order of arrival, so a test can compare a whole sequence without the defined states mixed
// in.
class RecordingSelector : public IParamSelectorWidget
{
public:
    void SetSelectorText(const std::string& text) override { mText = text; }
    int GetMappingIndex() const override { return -1; }
    bool ShowsPrefix() const override { return false; }
    bool IsDefined() const override { return true; }
    void SetDefined(bool) override {}
    bool IsClickable() const override { return mClickable; }
    void SetInterceptsClicks(bool intercepts) override { mIntercepts = intercepts; }
    void Emit(Signal signal, int value) override
    {
        if (signal == SetParamDefined)
            mDefined.push_back(value);
        if (signal != SetParamDefined && signal != SetAssociatedMacroDefined)
            mSignals.emplace_back(signal, value);
    }

    std::string mText;
    bool mClickable = true;
    // Holds the last value passed in, so a test that reuses the selector resets it before the step
    // it wants to observe.
    bool mIntercepts = false;
    std::vector<std::pair<Signal, int>> mSignals;
    std::vector<int> mDefined;
};

// A MIDI configuration in which only the parameter mAssigned has a controller.
class AssignedMidiConfig : public JuceVelmoraLib::IMidiConfigManager
{
public:
    bool LoadMIDIConfigs(const std::string&, bool) override { return false; }
    void SetReady(bool) override {}
    void SelectConfigForController(const std::string&) override {}
    std::vector<std::pair<int, int>> GetControllersForParam(uint32_t id) override
    {
        if (id != mAssigned)
            return {};
        return {{1, 0}};
    }
    std::string ExportCurrentConfig() const override { return {}; }
    bool ApplyConfig(const std::string&) override { return false; }
    ParamId mAssigned = kNoParamId;
};

// The host owns the MIDI configuration. mAssigned is a reference to the configuration's own field,
// so a test that sets it on the host changes the answer of GetControllersForParam at once.
class ControllerHost : public FakeHost
{
public:
    AssignedMidiConfig mMidiConfig;
    ParamId& mAssigned = mMidiConfig.mAssigned;
};

// The rig's instrument with a proxy source "Proxy" owning "__Mapped__0" and a text parameter naming each macro.
const Layout& ProxyInstrument(int32_t instrument)
{
    // Each layout is built once per instrument, because building it appends descriptors to the
    // instrument's shared description, and running it again would append them again. Adding to a
    // std::map leaves references to its other entries valid, so the returned reference stays good
    // when another instrument is built.
    static std::map<int32_t, Layout> layouts;
    if (const auto it = layouts.find(instrument); it != layouts.end())
        return it->second;
    // The right side of the assignment runs first, so the map gets its entry only after the layout
    // is complete.
    return layouts[instrument] = [instrument] {
        Layout own = EnsureInstrument(instrument);
        InstrumentParamDesc& desc = InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(instrument);
        // The index of the next descriptor to append. It has to stay equal to the position in
        // mVstParamDescriptors, since tests use the layout's index to look descriptors up there.
        // With 10 descriptors present, "Proxy" gets 10, "__Mapped__0" gets 11 and the macro names
        // start at 12.
        uint32_t next = static_cast<uint32_t>(desc.mVstParamDescriptors.size());
        ParamDescriptor proxy;
        proxy.mName = proxy.mDisplayName = "Proxy";
        proxy.mMappingRoles = MappingRole::Mappable | MappingRole::MapAssignable;
        // The proxy finds its mapping by this name, so it must match the name of the mapping
        // descriptor added next.
        proxy.mMappingParamName = "__Mapped__0";
        proxy.mMappingCount = 1;
        own.mIndex["Proxy"] = next;
        desc.AddDescriptor(desc.mVstParamDescriptors, proxy, next++);
        ParamDescriptor mapping;
        mapping.mName = mapping.mDisplayName = "__Mapped__0";
        mapping.mMappingRoles = MappingRole::MappingParam;
        const int32_t none = -1;
        // The default is the raw bytes of the integer -1, the value that stands for no target, so
        // the proxy starts unmapped.
        mapping.mDefaultValue = ParamValue(&none, sizeof none);
        own.mIndex["__Mapped__0"] = next;
        desc.AddDescriptor(desc.mVstParamDescriptors, mapping, next++);
        for (uint32_t m = 0; m < kMacros; ++m)
        {
            ParamDescriptor name;
            name.mName = name.mDisplayName = MacroNameParam(m);
            name.mMappingRoles = MappingRole::MacroName;
            own.mIndex[name.mName] = next;
            desc.AddDescriptor(desc.mVstParamDescriptors, name, next++);
        }
        return own;
    }();
}

// Runs the manager on an instrument with a chain that can be built in two steps, from "HwKnob" to
// "Proxy" and from "Proxy" to a destination. Derived fixtures keep this SetUp and change only the
// instrument, the mapping text or the attributes of the plain family.
class MappingIndicators : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AddSlotParameters(0);
        mManager = std::make_unique<ParamMappingMgr>(mParams, &mHost.mUndo);
        mHost.Attach(*mManager);
        mManager->SetMidiConfig(&mHost.mMidiConfig);
        mManager->SetMappingFilePath(mDir.Write("mapping.pref.xml", MappingText()).string());
        ASSERT_TRUE(mManager->Init(Instrument()));
        ASSERT_TRUE(mManager->InitializeSlot(0, Instrument(), true));
        mManager->SwapSlotMappings(0);
        // The manager gets a pointer to mSelector, which is declared after mManager and so is
        // destroyed before it. TearDown withdraws the pointer while both are alive.
        mManager->RecordParamSelector("HwKnob", &mSelector);
    }
    // Runs even when an ASSERT in SetUp has failed. The manager is created before the first of
    // them, so the pointer is set here.
    void TearDown() override { mManager->UnrecordParamSelector("HwKnob", &mSelector); }
    virtual int32_t Instrument() const { return kProxyInstrument; }
    void AddSlotParameters(uint32_t slot)
    {
        AddParameters(mParams, Instrument(), kMacros, slot);
        const auto add = [&](const std::string& name, ParamValue value) {
            // Id gives the id in slot 0, and the stride moves it to the wanted slot: slot 0 adds
            // nothing, slot 1 adds kParamSlotStride once.
            const ParamId id = Id(name) + slot * kParamSlotStride;
            mParams.mParams.emplace(id, FakeParam(id, name, std::move(value), 0));
        };
        add("Proxy", ParamValue(0.0f));
        // The stored values start like the descriptors: the proxy has no target, and the macro
        // names below have no text.
        add("__Mapped__0", MakeMappingValue(-1));
        for (uint32_t m = 0; m < kMacros; ++m)
            add(MacroNameParam(m), ParamValue(nullptr, 0));
    }
    // "Switch" is bipolar for the instrument the manager starts with (its default macros' record) and in the
    // record of no instrument (the plain family's).
    virtual std::string MappingText() const
    {
        // The hardware family may go to "Proxy" or "Cutoff", and the plain family to "Switch" or
        // "Reso". The destinations used in the tests come from these lists, so a new destination
        // has to be added here too.
        return std::string("<rootnode><param name=\"__HW_Mapped__\" dest_slot=\"current\"><dest name=\"Proxy\"/>"
                           "<dest name=\"Cutoff\"/></param><param name=\"__Mapped__\" dest_slot=\"current\"") +
               PlainFamilyAttributes() +
               "><dest name=\"Switch\"/><dest name=\"Reso\"/><bipolar name=\"Switch\"/></param>"
               "<defaultmappingmacro name=\"Rig\"><macro name=\"Switches\"><bipolar name=\"Switch\"/></macro>"
               "</defaultmappingmacro></rootnode>";
    }
    // This text goes straight after the last attribute of the plain family's opening element, so a
    // value has to begin with a space.
    virtual std::string PlainFamilyAttributes() const { return {}; }

    // Gives ids of slot 0 only, and builds the instrument's layout on first use. Tests on slot 1
    // add kParamSlotStride themselves.
    ParamId Id(const std::string& name) const { return MakeParamId(0, ProxyInstrument(Instrument())[name], false); }

    testkit::TempDir mDir;
    FakeParams mParams;
    ControllerHost mHost;
    std::unique_ptr<ParamMappingMgr> mManager;
    RecordingSelector mSelector;
};

using Signals = std::vector<std::pair<IParamSelectorWidget::Signal, int>>;
constexpr auto kSteps = IParamSelectorWidget::SetNbDiscretizationSteps;
constexpr auto kBipolar = IParamSelectorWidget::SetBipolar;
constexpr auto kEnable = IParamSelectorWidget::EnableClick;
} // namespace

TEST_F(MappingIndicators, AControlWithMidiControllersShowsItsProxysDestination)
{
    // The knob drives the proxy, and the proxy drives the destination. The loop below changes only
    // the second link, so the knob's indicators have to be found through the proxy.
    mManager->AssignMacroDestination(Id("HwKnob"), Id("Proxy"), 0);
    mManager->AssignMacroDestination(Id("Proxy"), Id("Switch"), 0);
    ParamId target = kNoParamId;
    ASSERT_TRUE(mManager->GetParamMapping(Id("Proxy"), target));
    ASSERT_EQ(target, Id("Switch"));

    struct Case
    {
        const char* name;
        ParamId assigned;
        bool clickable;
        const char* destination;
        Signals expected;
    };
    // The signals are compared in order. The two resets come first in each case; for the bipolar
    // switch they are followed by bipolar 1, then 2 steps, then the click signal, while "Reso"
    // adds only the click signal.
    const std::vector<Case> cases {
        {"no MIDI controller: only the resets", kNoParamId, true, "Switch", {{kSteps, 0}, {kBipolar, 0}}},
        {"a bipolar switch",
         Id("HwKnob"),
         true,
         "Switch",
         {{kSteps, 0}, {kBipolar, 0}, {kBipolar, 1}, {kSteps, 2}, {kEnable, 1}}},
        {"a plain destination", Id("HwKnob"), true, "Reso", {{kSteps, 0}, {kBipolar, 0}, {kEnable, 1}}},
        {"a selector that never took clicks", Id("HwKnob"), false, "Reso", {{kSteps, 0}, {kBipolar, 0}}},
    };
    for (const Case& c : cases)
    {
        mManager->AssignMacroDestination(Id("Proxy"), Id(c.destination), 0);
        mHost.mAssigned = c.assigned;
        mSelector.mClickable = c.clickable;
        // Cleared after the new assignment, so the comparison covers only what the refresh sends.
        mSelector.mSignals.clear();
        // The "Reso" case with a clickable selector leaves this true, and the last case expects
        // false, so without the reset the old value would make it fail.
        mSelector.mIntercepts = false;
        mManager->RefreshMappingIndicators();
        EXPECT_EQ(mSelector.mSignals, c.expected) << c.name;
        // Both conditions are needed: the first case is clickable but has no controller, and the
        // last has a controller but is not clickable. Both expect false.
        EXPECT_EQ(mSelector.mIntercepts, c.clickable && c.assigned != kNoParamId) << c.name;
    }
}

namespace
{
// Keeps the mapping text of the base fixture, where "Switch" is bipolar, and changes only the
// instrument id.
class UncataloguedInstrument : public MappingIndicators
{
protected:
    int32_t Instrument() const override { return kUncataloguedInstrument; }
};
} // namespace

// An instrument past the catalogue has no lists: its controls get the resets alone, whatever the record of no
// instrument holds.
TEST_F(UncataloguedInstrument, AControlWithMidiControllersGetsOnlyTheResets)
{
    mManager->AssignMacroDestination(Id("HwKnob"), Id("Proxy"), 0);
    mManager->AssignMacroDestination(Id("Proxy"), Id("Switch"), 0);
    // The same chain and controller on the catalogued instrument give three more signals after the
    // resets: bipolar 1, 2 steps and the click signal.
    mHost.mAssigned = Id("HwKnob");
    mSelector.mClickable = true;
    mSelector.mSignals.clear();
    mManager->RefreshMappingIndicators();
    EXPECT_EQ(mSelector.mSignals, (Signals {{kSteps, 0}, {kBipolar, 0}}));
    EXPECT_FALSE(mSelector.mIntercepts);
}

namespace
{
// The started instrument's record links "Reso" to "Cutoff", shows "Reso" as "Resonance" and defaults macro 1 to
// "Cutoff" under the name "Bright"; an instrument outside the catalogue keeps that record in the list of no
// instrument.
class InstrumentRecord : public MappingIndicators
{
protected:
    std::string MappingText() const override
    {
        return "<rootnode><param name=\"__HW_Mapped__\" dest_slot=\"current\"><dest name=\"Reso\"/></param>"
               "<defaultmappingmacro name=\"Rig\"><macro name=\"Bright\"><dest name=\"Cutoff\"/>"
               "<link name=\"Reso\" linked_param=\"Cutoff\" linked_value=\"0.25\"/>"
               "<display param=\"Reso\" display_name=\"Resonance\"/></macro>"
               "</defaultmappingmacro></rootnode>";
    }
    // Runs the same steps for both kinds of instrument and switches only the expected values. The
    // edit of "HwKnob" to 0.7 reaches "Reso" either way, which shows that a plain mapping does not
    // depend on the record. The link then sets "Cutoff" to 0.25 if the record applies.
    void ExpectTheRecordApplies(bool applies)
    {
        mManager->AssignMacroDestination(Id("HwKnob"), Id("Reso"), 0);
        // Differs from both the linked value 0.25 and the edit 0.7, so a "Cutoff" that was left
        // alone can be told from one that was written.
        mParams.SetFloat(Id("Cutoff"), 0.9f);
        mManager->ForwardProxyEdit(12, Id("HwKnob"), ParamValue(0.7f));
        EXPECT_FLOAT_EQ(mParams.Float(Id("Reso")), 0.7f);
        EXPECT_FLOAT_EQ(mParams.Float(Id("Cutoff")), applies ? 0.25f : 0.9f);
        EXPECT_EQ(mManager->BuildDisplayName(Id("Reso"), false), applies ? "Resonance" : "Reso");

        testkit::LogCapture log("macro debug\n");
        mManager->LoadCurrentSlot(2, false, true, false, 0);
        // Macro 1 of the record is index 0 here, and its only destination lands on position 0.
        EXPECT_EQ(mManager->GetMappedTarget(Id(Mapping(0, 0)), kAnySlot), applies ? Id("Cutoff") : kNoParamId);
        EXPECT_EQ(DataText(mParams.GetParamInterface(Id(MacroNameParam(0))).GetValue()), applies ? "Bright" : "");
        // The count is exact: the message comes once for the whole load.
        EXPECT_EQ(Count(log.Lines(), "is not in the catalogue: its macros get no defaults"), applies ? 0u : 1u);
    }
};
// Inherits the record's mapping text, so the two tests differ only in whether the catalogue knows
// the instrument.
class UncataloguedRecord : public InstrumentRecord
{
protected:
    int32_t Instrument() const override { return kUncataloguedInstrument; }
};
} // namespace

TEST_F(InstrumentRecord, ACataloguedInstrumentTakesItsLinksDisplayRulesAndDefaultMacros)
{
    ExpectTheRecordApplies(true);
}

// The load goes on: the positions are unmapped and the macro keeps no name.
TEST_F(UncataloguedRecord, AnInstrumentOutsideTheCatalogueTakesNoLinksDisplayRulesOrDefaultMacros)
{
    ExpectTheRecordApplies(false);
}

// A macro is named by its text in the slot being worked on: a part's macro shows its text while its slot is
// worked, and its display name while the main slot is.
TEST_F(MappingIndicators, AMacroIsNamedByItsTextInTheWorkingSlot)
{
    // SetUp adds only the parameters of slot 0, so those of slot 1 are added before the manager
    // initialises that slot.
    AddSlotParameters(1);
    ASSERT_TRUE(mManager->InitializeSlot(1, Instrument(), true));
    mManager->SwapSlotMappings(1);
    const ParamId macro = Id(MacroName(0)) + kParamSlotStride;
    const ParamId name = Id(MacroNameParam(0)) + kParamSlotStride;
    const std::string text = "Wobble";
    mParams.SetRaw(name, ParamValue(text.data(), text.size()));
    // The call carries the id and not the text, so the text has to be in the parameter before it.
    mManager->OnMacroNameChanged(name);
    EXPECT_EQ(mManager->BuildDisplayName(macro, false), "Wobble");

    ASSERT_TRUE(mManager->InitializeSlot(0, Instrument(), true));
    mManager->SwapSlotMappings(0);
    // The id is the same as in the check above and still belongs to slot 1. Only the working slot
    // has changed, and with it the name.
    EXPECT_EQ(mManager->BuildDisplayName(macro, false), MacroName(0));
}

TEST_F(MappingIndicators, AReloadOfAnUnmappedControlMarksItUndefined)
{
    mManager->AssignMacroDestination(Id("HwKnob"), Id("Cutoff"), 0);
    ASSERT_EQ(mSelector.mText, "Cutoff");
    // Written straight into the parameter and not through AssignMacroDestination, so it is the
    // reload that has to carry the change to the selector.
    mParams.SetRaw(Id("__HW_Mapped__0"), MakeMappingValue(-1));
    // Cleared so that the last check sees the reload alone: exactly one defined signal, with the
    // value 0.
    mSelector.mDefined.clear();
    mManager->LoadCurrentSlot(2, false, false, false, 0);
    EXPECT_EQ(mSelector.mText, "");
    EXPECT_EQ(mSelector.mDefined, std::vector<int> {0});
}

TEST_F(MappingIndicators, AnUnassignableControlWithoutTargetTakesTheFirstFreeAssignableSource)
{
    InstrumentParamDesc& desc = InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(Instrument());
    ParamDescriptor& knob = desc.mVstParamDescriptors[ProxyInstrument(Instrument())["HwKnob"]];
    ParamDescriptor& proxy = desc.mVstParamDescriptors[ProxyInstrument(Instrument())["Proxy"]];
    // The descriptors belong to the shared instrument description, which outlives this test. The
    // destructor puts both changed fields back, also when the ASSERT below leaves the test early.
    // The references come first in the struct because the saved values are read through them.
    struct Restore
    {
        ParamDescriptor& mKnob;
        ParamDescriptor& mProxy;
        uint32_t mKnobRoles = mKnob.mMappingRoles.Load();
        int32_t mProxySlot = mProxy.mMappedSlot;
        ~Restore()
        {
            mKnob.mMappingRoles = mKnobRoles;
            mProxy.mMappedSlot = mProxySlot;
        }
    } restore {knob, proxy};
    // Leaves out MapAssignable, the role that "Proxy" has, and this makes the knob unassignable.
    knob.mMappingRoles = MappingRole::Mappable;

    // The free source must belong to the current slot.
    EXPECT_EQ(mManager->SetAssignSource(Id("HwKnob")), kNoParamId);
    // Slot 0 has been the current slot since SetUp, so the proxy now qualifies as a free source.
    proxy.mMappedSlot = 0;
    // The call does more than return an id: it also maps the knob to the source it found, as the
    // lookup below confirms.
    EXPECT_EQ(mManager->SetAssignSource(Id("HwKnob")), Id("Proxy"));
    ParamId target = kNoParamId;
    ASSERT_TRUE(mManager->GetParamMapping(Id("HwKnob"), target));
    EXPECT_EQ(target, Id("Proxy"));
    // Once mapped, the control hands over its target.
    EXPECT_EQ(mManager->SetAssignSource(Id("HwKnob")), Id("Proxy"));
}

namespace
{
// Switches default mapping off for the plain family, the one that holds the proxy's mapping
// parameter.
class PlainFamilyWithoutDefaults : public MappingIndicators
{
protected:
    std::string PlainFamilyAttributes() const override { return " default_mapping=\"false\""; }
};
} // namespace

TEST_F(PlainFamilyWithoutDefaults, ALoadWithDefaultsShowsADashAndKeepsTheStoredMapping)
{
    RecordingSelector proxy;
    mManager->RecordParamSelector("Proxy", &proxy);
    mManager->AssignMacroDestination(Id("Proxy"), Id("Reso"), 0);
    mManager->LoadCurrentSlot(2, true, false, false, 0);
    // The selector is a local object, so it is withdrawn before the test ends, and ahead of the
    // ASSERT, which could return early. Its recorded text stays readable afterwards.
    mManager->UnrecordParamSelector("Proxy", &proxy);
    EXPECT_EQ(proxy.mText, "-");
    // The dash is only what the selector shows: the mapping to "Reso" made before the load is
    // still there.
    ParamId target = kNoParamId;
    ASSERT_TRUE(mManager->GetParamMapping(Id("Proxy"), target));
    EXPECT_EQ(target, Id("Reso"));
}
