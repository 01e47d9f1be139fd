// The engine's program switches in the audio blocks: a switch that found the engine held waits for a later
// block, and a later program of the same channel still has the last word; values a host sends back at the
// program's sample do not undo the program.
#include "ProductEditorRig.h"
#include "zorvek3/tests/gui/ProductHostBlocks.h"

#include "testkit/gui/MessagePump.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <map>
#include <vector>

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
    // The controller's values of the host's parameters, without the program parameters.
    std::map<Steinberg::Vst::ParamID, double> HostValues()
    {
        std::map<Steinberg::Vst::ParamID, double> values;
        for (Steinberg::int32 i = 0; i < mController->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            if (mController->getParameterInfo(i, info) == Steinberg::kResultOk &&
                (info.flags & Steinberg::Vst::ParameterInfo::kIsProgramChange) == 0)
                values[info.id] = mController->getParamNormalized(info.id);
        }
        return values;
    }
    // A parameter of no steps.
    bool IsContinuous(Steinberg::Vst::ParamID id)
    {
        Steinberg::Vst::ParameterInfo info {};
        for (Steinberg::int32 i = 0; i < mController->getParameterCount(); ++i)
            if (mController->getParameterInfo(i, info) == Steinberg::kResultOk && info.id == id)
                return info.stepCount == 0;
        return false;
    }
    // Waits until the factory programs are ready for the engine.
    void AwaitPrograms(std::initializer_list<int> programs)
    {
        WrapperLib::PlugInsManager& plugIns = *mController->GetPlugInsManager();
        ASSERT_TRUE(testkit::gui::PumpUntil(
            [&] {
                Render(1);
                for (const int number : programs)
                    if (!plugIns.HasProgram(number))
                        return false;
                return true;
            },
            30000));
    }
    // The program at sample 0 of a block, with the host's own points; true once the controller shows it.
    bool SwitchTo(Steinberg::Vst::ParamID program, int number)
    {
        mChanges.Add(program, 0, number / 127.0);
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

TEST_F(ProductProgramSwitch, ValuesAHostSendsBackAtTheProgramsSampleGiveWayToTheProgram)
{
    const auto program = mController->GetParamManager().GetReservedVstParamId(
        WrapperLib::ReservedVstIndex::ProgramChange0, 0);
    ASSERT_TRUE(program.has_value());
    AwaitPrograms({0, 1});
    ASSERT_TRUE(SwitchTo(*program, 1));
    const auto second = HostValues();
    ASSERT_TRUE(SwitchTo(*program, 0));
    const auto first = HostValues();

    // The parameters the two programs set apart: the host sends all but one back as program 0 has them, in
    // the block and at the sample of program 1, as a host that mirrors the controller into the processor
    // does after a load. The last one it edits to a value of its own there.
    std::vector<Steinberg::Vst::ParamID> apart;
    for (const auto& [id, value] : first)
        if (std::fabs(value - second.at(id)) > 1e-4)
            apart.push_back(id);
    const auto continuous = std::find_if(apart.rbegin(), apart.rend(),
                                         [&](Steinberg::Vst::ParamID id) { return IsContinuous(id); });
    ASSERT_GE(apart.size(), 3u);
    ASSERT_NE(continuous, apart.rend());
    const Steinberg::Vst::ParamID edited = *continuous;
    apart.erase(std::next(continuous).base());
    // As many as the test host's block holds beside the edit and the program.
    apart.resize(std::min<size_t>(apart.size(), hostingtest::ParamChanges::kCapacity - 2));
    const double edit = (first.at(edited) + second.at(edited)) / 2.0;
    for (const Steinberg::Vst::ParamID id : apart)
        mChanges.Add(id, 0, first.at(id));
    mChanges.Add(edited, 0, edit);
    ASSERT_TRUE(SwitchTo(*program, 1));

    // The engine plays program 1 there, and the controller shows what it plays; the edit holds.
    WrapperLib::ProcessDataManager& engine = *mController->GetProcessDataManager();
    for (const Steinberg::Vst::ParamID id : apart)
    {
        EXPECT_NEAR(mController->getParamNormalized(id), second.at(id), 1e-6) << "parameter " << id;
        EXPECT_NEAR(engine.GetMirroredValue(id).value_or(-1.0f), second.at(id), 1e-6) << "parameter " << id;
    }
    EXPECT_NEAR(engine.GetMirroredValue(edited).value_or(-1.0f), edit, 1e-6);
    EXPECT_NEAR(mController->getParamNormalized(edited), edit, 1e-6);
}

// A host that reads the controller's values right after each change, before the controller followed, and sends
// them back with the next change, another channel's program parameter among them, hears each program; its own
// automation at each change's sample holds over every program alike.
TEST_F(ProductProgramSwitch, AHostEchoingTheControllerHearsEachProgramAndItsAutomationHoldsEveryTime)
{
    const auto program = mController->GetParamManager().GetReservedVstParamId(
        WrapperLib::ReservedVstIndex::ProgramChange0, 0);
    ASSERT_TRUE(program.has_value());
    AwaitPrograms({0, 1, 2});
    std::map<int, std::map<Steinberg::Vst::ParamID, double>> own;
    for (const int number : {0, 1, 2})
    {
        ASSERT_TRUE(SwitchTo(*program, number));
        own[number] = HostValues();
    }
    // The parameters the programs set apart, as many as the test host's block holds beside the program
    // parameters and the automated one, a continuous parameter the programs set apart too.
    std::vector<Steinberg::Vst::ParamID> apart;
    for (const auto& [id, value] : own[0])
        if (std::fabs(value - own[1].at(id)) > 1e-4 || std::fabs(value - own[2].at(id)) > 1e-4)
            apart.push_back(id);
    const auto continuous = std::find_if(apart.rbegin(), apart.rend(),
                                         [&](Steinberg::Vst::ParamID id) { return IsContinuous(id); });
    ASSERT_NE(continuous, apart.rend());
    const Steinberg::Vst::ParamID automated = *continuous;
    apart.erase(std::next(continuous).base());
    apart.resize(std::min<size_t>(apart.size(), hostingtest::ParamChanges::kCapacity - 3));
    ASSERT_GE(apart.size(), 2u);
    const Steinberg::Vst::ParamID secondChannel = *program + 1;
    constexpr double kAutomation = 0.05;

    WrapperLib::ProcessDataManager& engine = *mController->GetProcessDataManager();
    for (const bool automates : {false, true})
    {
        std::map<Steinberg::Vst::ParamID, double> echo;
        const auto readBack = [&] {
            for (const Steinberg::Vst::ParamID id : apart)
                echo[id] = mController->getParamNormalized(id);
            echo[secondChannel] = mController->getParamNormalized(secondChannel);
        };
        readBack();
        for (const int next : {0, 1, 2, 0, 1, 2})
        {
            // The change first, then what the host read back and its automation, all at the change's sample.
            mChanges.Add(*program, 0, next / 127.0);
            for (const auto& [id, value] : echo)
                mChanges.Add(id, 0, value);
            if (automates)
                mChanges.Add(automated, 0, kAutomation);
            Render(1);
            for (const Steinberg::Vst::ParamID id : apart)
                EXPECT_NEAR(engine.GetMirroredValue(id).value_or(-1.0f), own[next].at(id), 1e-6)
                    << "program " << next << ", parameter " << id << (automates ? ", automated" : "");
            EXPECT_NEAR(engine.GetMirroredValue(automated).value_or(-1.0f),
                        automates ? kAutomation : own[next].at(automated), 1e-6)
                << "program " << next << (automates ? ", automated" : "");
            readBack();
        }
        ASSERT_TRUE(testkit::gui::PumpUntil(
            [&] {
                Render(1);
                return ShownProgram(*program) == 2;
            },
            10000));
    }
}
} // namespace

namespace
{
// A further instance of the process plays the programs the first one gathered, held once: the same values, not
// a copy, and they switch its engine to what the first's plays after the same program.
TEST_F(ProductProgramSwitch, AFurtherInstanceTakesTheProgramsTheFirstGathered)
{
    using namespace Steinberg;
    const auto program = mController->GetParamManager().GetReservedVstParamId(
        WrapperLib::ReservedVstIndex::ProgramChange0, 0);
    ASSERT_TRUE(program.has_value());
    AwaitPrograms({0, 3, 5});

    ctltest::RecordingHandler handler;
    auto* further = new producttest::ProductController(Product());
    struct Release
    {
        producttest::ProductController* controller;
        bool active = false;
        ~Release()
        {
            if (active)
            {
                controller->setActive(false);
                controller->terminate();
            }
            controller->release();
            ctltest::PumpMessages();
        }
    } release {further};
    ASSERT_EQ(further->initialize(&mHost), kResultOk);
    further->setComponentHandler(&handler);
    Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, 512, 44100.0};
    ASSERT_EQ(further->setupProcessing(setup), kResultOk);
    ASSERT_EQ(further->setActive(true), kResultOk);
    release.active = true;
    producttest::HostBlocks blocks;
    WrapperLib::PlugInsManager& first = *mController->GetPlugInsManager();
    WrapperLib::PlugInsManager& second = *further->GetPlugInsManager();
    ASSERT_TRUE(testkit::gui::PumpUntil(
        [&] {
            blocks.RenderBlocks(*further, handler.mEdits, 1);
            return second.HasProgram(3) && second.HasProgram(5);
        },
        30000));
    for (int number = 0; number < 128; ++number)
        EXPECT_EQ(first.FindProgramMirror(number), second.FindProgramMirror(number)) << "program " << number;
    // Its preset loader's set was never used to read them again.
    EXPECT_TRUE(further->GetSlotRecord(0, true).mInternalParameters.empty());

    // Program 3, then 5, in both: each engine plays the values the first one's controller shows for it.
    for (const int number : {3, 5})
    {
        ASSERT_TRUE(SwitchTo(*program, number));
        blocks.mChanges.Add(*program, 0, number / 127.0);
        blocks.RenderBlocks(*further, handler.mEdits, 4);
        const auto shown = HostValues();
        WrapperLib::ProcessDataManager& engine = *further->GetProcessDataManager();
        const WrapperLib::ProgramMirror* mirror = second.FindProgramMirror(number);
        ASSERT_NE(mirror, nullptr);
        int compared = 0;
        for (const auto& [id, value] : shown)
            if (mirror->Find(false, WrapperLib::GetParamIndex(id)) && !WrapperLib::IsInternalParam(id) &&
                WrapperLib::GetParamSlot(id) == 0)
            {
                EXPECT_NEAR(engine.GetMirroredValue(id).value_or(-1.0f), value, 1e-6)
                    << "program " << number << ", parameter " << id;
                ++compared;
            }
        EXPECT_GT(compared, 100) << "program " << number;
    }
}
} // namespace

namespace
{
// The presets are read for the engine in a set of the preset loader's that is given back afterwards, and only once
// an instance is active: one the host has not activated reads none and takes none another instance gathered.
TEST_F(ProductProgramSwitch, ProgramsWaitForTheActivationAndLeaveNoSecondParameterSet)
{
    using namespace Steinberg;
    AwaitPrograms({0, 3});
    EXPECT_TRUE(mController->GetSlotRecord(0, true).mInternalParameters.empty());

    ctltest::RecordingHandler handler;
    auto* idle = new producttest::ProductController(Product());
    struct Release
    {
        producttest::ProductController* controller;
        bool initialized = false;
        bool active = false;
        ~Release()
        {
            if (active)
                controller->setActive(false);
            if (initialized)
                controller->terminate();
            controller->release();
            ctltest::PumpMessages();
        }
    } release {idle};
    ASSERT_EQ(idle->initialize(&mHost), kResultOk);
    release.initialized = true;
    idle->setComponentHandler(&handler);
    WrapperLib::PlugInsManager& plugIns = *idle->GetPlugInsManager();
    // A second of the message thread's drains.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    testkit::gui::PumpUntil([&] { return std::chrono::steady_clock::now() >= until; }, 5000);
    EXPECT_FALSE(plugIns.HasProgram(0));
    EXPECT_TRUE(idle->GetSlotRecord(0, true).mInternalParameters.empty());

    Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, 512, 44100.0};
    ASSERT_EQ(idle->setupProcessing(setup), kResultOk);
    ASSERT_EQ(idle->setActive(true), kResultOk);
    release.active = true;
    producttest::HostBlocks blocks;
    EXPECT_TRUE(testkit::gui::PumpUntil(
        [&] {
            blocks.RenderBlocks(*idle, handler.mEdits, 1);
            return plugIns.HasProgram(0) && plugIns.HasProgram(3);
        },
        30000));
}
} // namespace
