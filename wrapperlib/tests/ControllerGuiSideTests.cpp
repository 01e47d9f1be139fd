// What the GUI side asks of the controller: slot 0's mono layout and "MIDI Controller" as the controller's own
// edits, the mapping manager's macro queries and macro work, and a copy of the current preset.
#include "wrapperlib/tests/ControllerTestHost.h"
#include "wrapperlib/tests/RecordingMappings.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/Params/IParamListener.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace WrapperLib;

namespace
{
// The last value and source each parameter was told.
class LastChange : public IParamListener
{
public:
    // A value that is not a float is noted as -1. A later change overwrites the earlier one, so
    // only the last source of each parameter can be checked.
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override
    {
        mValues[id] = value.IsFloat() ? value.GetFloat() : -1.0f;
        mSources[id] = source;
    }
    std::map<ParamId, float> mValues;
    std::map<ParamId, int> mSources;
};

class GuiSide : public ctltest::ControllerFixture
{
protected:
    float ValueOf(ParamId id) { return mController->GetParamManager().GetParamInterface(id).GetValue().GetFloat(); }
};
} // namespace

// Mono is set only when input and output are both mono, while MonoInput and MonoOutput each follow
// their own argument: (true, false) gives 0, 1, 0 and (true, true) gives 1, 1, 1.
TEST_F(GuiSide, TheMonoLayoutSetsMonoOnlyForBothAndEachSideFromItsOwnArgument)
{
    Initialize();
    const ParamId mono = mController->IdOf("Mono");
    const ParamId monoIn = mController->IdOf("MonoInput");
    const ParamId monoOut = mController->IdOf("MonoOutput");
    LastChange listener;
    for (ParamId id : {mono, monoIn, monoOut})
        mController->GetParamManager().AddParamListener(id, &listener);
    struct Case
    {
        bool in;
        bool out;
        float mono;
        float monoIn;
        float monoOut;
    };
    // In this order Mono goes 0, 1, 0, 0, MonoInput 1, 1, 0, 0 and MonoOutput 0, 1, 1, 0, so each
    // parameter is seen at both values.
    for (const Case& c : {Case {true, false, 0.0f, 1.0f, 0.0f}, Case {true, true, 1.0f, 1.0f, 1.0f},
                          Case {false, true, 0.0f, 0.0f, 1.0f}, Case {false, false, 0.0f, 0.0f, 0.0f}})
    {
        SCOPED_TRACE(std::to_string(c.in) + std::to_string(c.out));
        EXPECT_TRUE(mController->SetMonoLayout(c.in, c.out));
        EXPECT_EQ(ValueOf(mono), c.mono);
        EXPECT_EQ(ValueOf(monoIn), c.monoIn);
        EXPECT_EQ(ValueOf(monoOut), c.monoOut);
    }
    // Each value arrived as the controller's own edit.
    ASSERT_EQ(listener.mSources.size(), 3u);
    for (const auto& [id, source] : listener.mSources)
        EXPECT_EQ(source, ParamChangeSource::Internal) << id;
    // The listener lives on this function's stack, so the parameter manager must let go of it
    // before the test returns.
    for (ParamId id : {mono, monoIn, monoOut})
        mController->GetParamManager().UnregisterController(id, &listener);
}

TEST_F(GuiSide, TheMidiControllerChoiceGoesBackToItsFirstEntry)
{
    Initialize();
    const auto id = mController->GetParamManager().GetReservedInternalParamId(ReservedInternalIndex::MidiController, 0);
    ASSERT_TRUE(id.has_value());
    // Moves the choice away from its first entry, so that the 0 checked after the reset cannot be
    // a value that was there all along.
    mController->GetParamManager().SetParamValue(ParamChangeSource::Internal, *id, ParamValue(1.0f));
    ASSERT_EQ(ValueOf(*id), 1.0f);
    mController->ResetMidiControllerParam();
    EXPECT_EQ(ValueOf(*id), 0.0f);
}

namespace
{
class MacroAnswers : public wrappertest::MappingsStub
{
public:
    MacroAnswers(bool assigned, bool negative) : mAssigned(assigned), mNegative(negative) {}
    bool HasAssignedMacro() const override { return mAssigned; }
    bool HasMacroMappedToInternalParam() const override { return mNegative; }
    bool mAssigned;
    bool mNegative;
};
} // namespace

TEST_F(GuiSide, MacroQueriesAndMacroWorkGoToTheMappingManagerAndFailWithoutOne)
{
    Initialize();
    // Kept so that it can be put back at the end: the managers set below live on the stack and
    // must not stay with the controller when the test returns.
    IParamMappingMgr* own = mController->GetParamMappingMgr();
    // The pair (true, false) tells the two queries apart: a mix-up between them would fail there.
    for (const auto& [assigned, negative] : {std::pair {false, false}, std::pair {true, false}, std::pair {true, true}})
    {
        MacroAnswers answers(assigned, negative);
        mController->SetParamMappingMgr(&answers);
        EXPECT_EQ(mController->HasAssignedMacro(), assigned);
        // The controller answers this one from the manager's HasMacroMappedToInternalParam.
        EXPECT_EQ(mController->HasMacroWithNegativeTarget(), negative);
    }
    wrappertest::Calls calls;
    wrappertest::RecordingMappings recorder(calls);
    mController->SetParamMappingMgr(&recorder);
    EXPECT_TRUE(mController->GenerateMacro(2, 1));
    EXPECT_TRUE(mController->GenerateMacro(0));
    mController->ReloadSlotMappings(1, true, false, true, 3);
    // A macro without a second argument is recorded as none, and the reload's flags true, false,
    // true appear as 101.
    EXPECT_EQ(calls, (wrappertest::Calls {"GenerateMacro 2 1", "GenerateMacro 0 none", "LoadCurrentSlot 2 101 1 3"}));

    // Without a manager the queries and GenerateMacro give false, and the reload has nothing to
    // pass its work to. The count below stays at 3, which shows that the recorder is no longer
    // reached.
    mController->SetParamMappingMgr(nullptr);
    EXPECT_FALSE(mController->HasAssignedMacro());
    EXPECT_FALSE(mController->HasMacroWithNegativeTarget());
    EXPECT_FALSE(mController->GenerateMacro(1));
    mController->ReloadSlotMappings(1, false, false, false);
    EXPECT_EQ(calls.size(), 3u);
    mController->SetParamMappingMgr(own);
}

TEST_F(GuiSide, TheCurrentPresetIsACopyAndEmptyWithoutAPresetManager)
{
    // Asked before Initialize, the controller has no preset manager to copy from and returns a
    // preset with an empty name.
    EXPECT_TRUE(mController->GetCurrentPresetData().mId.mName.empty());
    Initialize();
    auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mController->GetPluginPresetManager());
    ASSERT_NE(manager, nullptr);
    JuceVelmoraLib::PresetData copy = mController->GetCurrentPresetData();
    EXPECT_EQ(copy.mId.mName, manager->GetCurrentPreset().mId.mName);
    EXPECT_EQ(copy.mParamValues.size(), manager->GetCurrentPreset().mParamValues.size());
    // Appending makes the names differ even if the preset's name is empty, so the next check fails
    // if the copy shared its data with the manager.
    copy.mId.mName += " edited";
    EXPECT_NE(manager->GetCurrentPreset().mId.mName, copy.mId.mName);
}

TEST_F(GuiSide, TheDefaultBuilderHasThePresetManager)
{
    Initialize();
    auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mController->GetPluginPresetManager());
    ASSERT_NE(manager, nullptr);
    JuceVelmoraLib::DeclarativeUI::SmartComponent root("Root");
    const auto builder = mController->MakeUIBuilder(0, root);
    ASSERT_NE(builder, nullptr);
    // Comparing the pointers shows that the builder and the controller work on the same preset
    // manager, not just that the builder has one.
    EXPECT_EQ(builder->GetPresetManager(), manager);
}
