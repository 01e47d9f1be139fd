// The engine's program switches in the audio blocks: a switch that found the engine held waits for a later
// block, and a later program of the same channel still has the last word.
#include "ProductEditorRig.h"
#include "zorvek3/tests/gui/ProductHostBlocks.h"

#include "testkit/gui/MessagePump.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class ProductProgramSwitch : public producttest::ProductEditorTest, protected producttest::HostBlocks
{
protected:
    void Render(int blocks) { RenderBlocks(*mController, mHandler.mEdits, blocks); }
    int ShownProgram(Steinberg::Vst::ParamID program)
    {
        return static_cast<int>(std::lround(mController->getParamNormalized(program) * 127.0));
    }
};

TEST_F(ProductProgramSwitch, AProgramThatFoundTheEngineHeldGivesWayToALaterOne)
{
    const auto program = mController->GetParamManager().GetReservedVstParamId(
        WrapperLib::ReservedVstIndex::ProgramChange0, 0);
    ASSERT_TRUE(program.has_value());
    WrapperLib::PlugInsManager& plugIns = *mController->GetPlugInsManager();
    // The factory programs are prepared for the engine while blocks run.
    ASSERT_TRUE(testkit::gui::PumpUntil(
        [&] {
            Render(1);
            return plugIns.HasProgram(6) && plugIns.HasProgram(9);
        },
        30000));

    // Program 6 comes while the control side holds the engine: its switch waits for a later block. Program 9
    // comes in the block after, with the engine free again.
    plugIns.LockSlotForControl(true, 0);
    mChanges.Add(*program, 0, 6 / 127.0);
    Render(1);
    plugIns.LockSlotForControl(false, 0);
    mChanges.Add(*program, 0, 9 / 127.0);
    Render(1);
    EXPECT_TRUE(testkit::gui::PumpUntil(
        [&] {
            Render(1);
            return ShownProgram(*program) != 0 && ShownProgram(*program) != 6;
        },
        10000));
    Render(8);
    EXPECT_EQ(ShownProgram(*program), 9);
}
} // namespace
