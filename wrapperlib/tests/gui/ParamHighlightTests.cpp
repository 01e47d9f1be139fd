// The mapping highlight a parameter binding keeps on its widget's learn record: the assign mode makes a
// mappable parameter available as a target, unless it is already mapped to a macro of several mappings, and
// the parameter selected for assignment highlights what is mapped from it.
#include "wrapperlib/src/GUI/JucedGuiParamController.h"

#include "jucevelmoralib/src/DeclarativeUI/MidiAssignable.h"
#include "testkit/MappingRig.h"
#include "testkit/ParamManagerStub.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/tests/RecordingMappings.h"

#include <gtest/gtest.h>

using namespace WrapperLib;

namespace
{
constexpr ParamId kKnob = 10;
constexpr ParamId kMacro = 20;
constexpr ParamId kAssignMode = 30;

class AssignModeParams : public paramtest::ParamManagerStub
{
public:
    OptionalParamId GetReservedParamId(int index, int slot) const override
    {
        if (slot == 0 && index == JucedGuiParamController::kMapAssignModeOn)
            return kAssignMode;
        return {};
    }
};

// One mapping of the knob to the macro, which counts one or several mappings.
class OneMapping : public wrappertest::MappingsStub
{
public:
    bool GetParamMapping(ParamId id, ParamId& outId) const override
    {
        if (!mMapped || id != kKnob)
            return false;
        outId = kMacro;
        return true;
    }
    bool HasMultipleMappings(ParamId id) const override { return mMapped && id == kKnob && mSeveral; }
    bool IsMappedWithoutMappableSource(ParamId id) const override { return id == kKnob && mOrphan; }
    ParamId GetCurrentTarget() const override { return mTarget; }

    bool mMapped = false;
    bool mSeveral = false;
    bool mOrphan = false;
    ParamId mTarget = kNoParamId;
};

constexpr ParamId kSelection = 40;

// The assign mode as a parameter value, and the parameter selected for assignment.
class SelectionParams : public AssignModeParams
{
public:
    explicit SelectionParams(float mode) : mMode(kAssignMode, "MapAssignModeOn", ParamValue(mode), 0) {}
    ParamInterface* GetReservedParamInterface(int index, int slot) override
    {
        return slot == 0 && index == JucedGuiParamController::kMapAssignModeOn ? &mMode : nullptr;
    }
    const ParamInterface* GetReservedParamInterface(int index, int slot) const override
    {
        return const_cast<SelectionParams*>(this)->GetReservedParamInterface(index, slot);
    }
    OptionalParamId GetReservedInternalParamId(int index, int slot) const override
    {
        if (slot == 0 && index == JucedGuiParamController::kCurrentParamIdSelectedForMidiCCAssignment)
            return kSelection;
        return {};
    }

    testkit::mapping::FakeParam mMode;
};
} // namespace

TEST(ParamHighlight, AssignModeOffersTargetsNotAlreadyInAMacroOfSeveralMappings)
{
    ParamDescriptor descriptor;
    descriptor.mName = "Knob";
    descriptor.mMappingRoles.Set(MappingRole::Mappable, true);
    struct Case
    {
        bool mapped;
        bool several;
        float mode;
        bool available;
    };
    for (const Case& c : {Case {false, false, 1.0f, true}, Case {true, false, 1.0f, true},
                          Case {true, true, 1.0f, false}, Case {false, false, 0.0f, false}})
    {
        AssignModeParams params;
        OneMapping mappings;
        mappings.mMapped = c.mapped;
        mappings.mSeveral = c.several;
        JucedGuiParamController controller(&params, kKnob, nullptr, &descriptor, &mappings);
        JuceVelmoraLib::MidiAssignable record;
        record.mCanMapA = true;
        record.mCanMapB = true;
        controller.SetMidiAssignable(&record);
        controller.ParamChangedNotification(kAssignMode, ParamValue(c.mode), 0);
        EXPECT_EQ(record.mModeAOn, c.available) << c.mapped << c.several << c.mode;
        EXPECT_EQ(record.mModeBOn, c.mode > 0.0f);
    }
}

TEST(ParamHighlight, TheSelectionHighlightsAMappedParameterThroughWhatItIsMappedFrom)
{
    ParamDescriptor descriptor;
    descriptor.mName = "Knob";
    descriptor.mMappingRoles.Set(MappingRole::Mappable, true);
    struct Case
    {
        float mode;
        ParamId selected;
        bool orphan;
        ParamId target;
        bool highlighted;
    };
    const Case cases[] = {
        {1.0f, kMacro, false, kNoParamId, true},
        {1.0f, kKnob, false, kNoParamId, false},
        // Mapped without a mappable source: only while it is the target being assigned.
        {1.0f, kMacro, true, kNoParamId, false},
        {1.0f, kMacro, true, kMacro, false},
        {1.0f, kMacro, true, kKnob, true},
        // Outside the assign mode the selection names the parameter itself.
        {0.0f, kKnob, true, kNoParamId, true},
        {0.0f, kMacro, false, kNoParamId, false},
    };
    for (const Case& c : cases)
    {
        SelectionParams params(c.mode);
        OneMapping mappings;
        mappings.mMapped = true;
        mappings.mOrphan = c.orphan;
        mappings.mTarget = c.target;
        JucedGuiParamController controller(&params, kKnob, nullptr, &descriptor, &mappings);
        JuceVelmoraLib::MidiAssignable record;
        record.mCanMapA = true;
        record.mSelected = !c.highlighted;
        controller.SetMidiAssignable(&record);
        controller.ParamChangedNotification(kSelection, ParamValue(static_cast<float>(c.selected)), 0);
        EXPECT_EQ(record.mSelected, c.highlighted) << c.mode << " " << c.selected << " " << c.orphan << " " << c.target;
    }
}
