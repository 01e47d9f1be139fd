// A host's value of a parameter the programs set, against a MIDI program change in the same block, as the
// engine plays it: a value from before the change's sample gives way to the program, one at or after it holds,
// whatever the block's size and the engine block the value falls in.
#include "ProductEditorRig.h"
#include "zorvek3/tests/gui/ProductHostBlocks.h"

#include "testkit/gui/MessagePump.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

#include <cmath>
#include <map>

namespace
{
// Drives MIDI program changes and host parameter points through the same audio block and reads
// back what the engine plays. The test first records what programs 0 and 1 each set, picks a
// parameter that tells them apart, then alternates between the two at several block sizes and
// sample offsets. Points and events gather in the change and event lists the process data carries,
// so they are added before the render call that is to deliver them. Engine values are read under
// the slot's lock, while the shown program comes from the controller, which may follow some blocks
// later.
class ProductProgramAutomation : public producttest::ProductEditorTest, protected producttest::HostBlocks
{
protected:
    void Render(int blocks) { RenderBlocks(*mController, mHandler.mEdits, blocks); }
    // Blocks with the host's points and events only, and no message handling in between.
    void RenderBare(int blocks)
    {
        // Both lists are cleared after each call, so a point or event is delivered in the first
        // block only and the later ones just let the engine run on.
        for (int b = 0; b < blocks; ++b)
        {
            EXPECT_EQ(mController->process(mData), Steinberg::kResultOk);
            mChanges.Clear();
            mEvents.Clear();
        }
    }
    void AddProgramChange(Steinberg::int32 offset, int program)
    {
        Steinberg::Vst::Event event {};
        event.type = Steinberg::Vst::Event::kLegacyMIDICCOutEvent;
        event.sampleOffset = offset;
        event.midiCCOut.channel = 0;
        event.midiCCOut.controlNumber = Steinberg::Vst::kCtrlProgramChange;
        event.midiCCOut.value = static_cast<Steinberg::int8>(program);
        mEvents.addEvent(event);
    }
    float EngineValue(Steinberg::Vst::ParamID id)
    {
        WrapperLib::PlugInsManager* manager = mController->GetPlugInsManager();
        // Stays -1, outside the normalized range, if the call below writes nothing, so a failed
        // read cannot pass for a value near 0.
        float value = -1.0f;
        manager->LockSlotForControl(true, 0);
        manager->GetSlotHandler(0)->GetParameterValue(
            mController->GetParamManager().GetParamDescriptor(id).mEngineParamIndex, &value);
        manager->LockSlotForControl(false, 0);
        return value;
    }
    int ShownProgram(Steinberg::Vst::ParamID program)
    {
        // Rounded because a program is held as a fraction of 127: program 1 is about 0.00787, and
        // a product landing just under 1 would otherwise be cut to 0.
        return static_cast<int>(std::lround(mController->getParamNormalized(program) * 127.0));
    }
    // Program number by MIDI at sample 0; true once the controller shows it.
    bool SwitchTo(Steinberg::Vst::ParamID program, int number)
    {
        AddProgramChange(0, number);
        Render(1);
        const bool shown = testkit::gui::PumpUntil(
            [&] {
                Render(1);
                return ShownProgram(program) == number;
            },
            10000);
        Render(4);
        return shown;
    }
    // A continuous parameter the two programs set apart.
    std::optional<Steinberg::Vst::ParamID> ContinuousApart(const std::map<Steinberg::Vst::ParamID, double>& a,
                                                           const std::map<Steinberg::Vst::ParamID, double>& b)
    {
        // Takes the first parameter whose outcomes can be told apart: the programs differ by at
        // least 0.05, and neither lies within 0.01 of 0.05, the value the test automates. Values
        // 0.2 and 0.8 qualify; 0.055 and 0.8 do not. The ids of a must also be in b, since at()
        // throws otherwise.
        for (Steinberg::int32 i = 0; i < mController->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            if (mController->getParameterInfo(i, info) != Steinberg::kResultOk || info.stepCount != 0 ||
                (info.flags & Steinberg::Vst::ParameterInfo::kIsProgramChange) != 0 || !a.contains(info.id) ||
                std::fabs(a.at(info.id) - b.at(info.id)) < 0.05 || std::fabs(a.at(info.id) - 0.05) < 0.01 ||
                std::fabs(b.at(info.id) - 0.05) < 0.01)
                continue;
            return info.id;
        }
        return std::nullopt;
    }
    std::map<Steinberg::Vst::ParamID, double> HostValues()
    {
        std::map<Steinberg::Vst::ParamID, double> values;
        for (Steinberg::int32 i = 0; i < mController->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            if (mController->getParameterInfo(i, info) == Steinberg::kResultOk)
                values[info.id] = mController->getParamNormalized(info.id);
        }
        return values;
    }
};

TEST_F(ProductProgramAutomation, AHostValueBeforeTheChangesSampleGivesWayAndOneAtOrAfterItHolds)
{
    const auto program = mController->GetParamManager().GetReservedVstParamId(
        WrapperLib::ReservedVstIndex::ProgramChange0, 0);
    ASSERT_TRUE(program.has_value());
    WrapperLib::PlugInsManager& plugIns = *mController->GetPlugInsManager();
    ASSERT_TRUE(testkit::gui::PumpUntil(
        [&] {
            Render(1);
            return plugIns.HasProgram(0) && plugIns.HasProgram(1);
        },
        30000));
    std::map<int, std::map<Steinberg::Vst::ParamID, double>> own;
    std::map<int, float> engineOwn;
    ASSERT_TRUE(SwitchTo(*program, 1));
    own[1] = HostValues();
    ASSERT_TRUE(SwitchTo(*program, 0));
    own[0] = HostValues();
    const std::optional<Steinberg::Vst::ParamID> automated = ContinuousApart(own[0], own[1]);
    ASSERT_TRUE(automated.has_value());
    // Program 0 is still playing from the switch above, so its engine value is read before going
    // back to 1.
    engineOwn[0] = EngineValue(*automated);
    ASSERT_TRUE(SwitchTo(*program, 1));
    engineOwn[1] = EngineValue(*automated);
    ASSERT_GT(std::fabs(engineOwn[0] - engineOwn[1]), 0.04f);
    constexpr double kAutomation = 0.05;

    struct Case
    {
        Steinberg::int32 host;
        Steinberg::int32 change;
    };
    // Matches the last switch above. Taking 1 - playing makes each case a real change of program.
    int playing = 1;
    for (const Steinberg::int32 size : {32, 64, 128, 512})
    {
        mData.numSamples = size;
        // At size 32 the pairs are 0/31, 0/16, 15/16, 16/16, 16/8 and 31/0: the host's value comes
        // first in three, and at or after the change in the other three.
        const Case cases[] = {
            {0, size - 1},        {0, size / 2},        {size / 2 - 1, size / 2},
            {size / 2, size / 2}, {size / 2, size / 4}, {size - 1, 0},
        };
        for (const Case& c : cases)
        {
            const int next = 1 - playing;
            mChanges.Add(*automated, c.host, kAutomation);
            AddProgramChange(c.change, next);
            // The change's block, then enough samples for the engine to have run past both points.
            RenderBare(1 + 64 / size + 1);
            // Equal offsets count as holding, so 16/16 expects the automated value and 15/16 the
            // program's own.
            const bool holds = c.host >= c.change;
            EXPECT_NEAR(EngineValue(*automated), holds ? static_cast<float>(kAutomation) : engineOwn[next], 1e-5f)
                << "block " << size << ", host value at " << c.host << ", change at " << c.change << " to " << next;
            playing = next;
            // The controller follows before the next case.
            ASSERT_TRUE(testkit::gui::PumpUntil(
                [&] {
                    Render(1);
                    return ShownProgram(*program) == next;
                },
                10000));
            Render(2);
        }
    }
    mData.numSamples = 512;
}
} // namespace
