// The mapping highlight a parameter binding keeps on its widget's learn record: the assign mode makes a
// mappable parameter available as a target, unless it is already mapped to a macro of several mappings.
#include "wrapperlib/src/GUI/JucedGuiParamController.h"

#include "jucevelmoralib/src/DeclarativeUI/MidiAssignable.h"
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

    bool mMapped = false;
    bool mSeveral = false;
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
