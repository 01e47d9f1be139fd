// Every parameter of the preamp-family models at its ends and beyond never produces NaN or infinity,
// and channels the owner does not provide (feedback returns, right channel) read as silence.

#include "engine/distortion/GrampianPreamp.h"
#include "engine/distortion/PlatePreamp.h"
#include "engine/distortion/Rectifier.h"
#include "engine/distortion/SEPreamp.h"
#include "engine/distortion/TapeDistortion.h"

#include "engine/distortion/tests/PreampTestSupport.h"
#include "testkit/CountingAllocator.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr float kRate = 48000.0f;
// The sample arithmetic in these tests counts in blocks of this size, so 40 blocks are 2560
// samples, about 53 ms at kRate.
constexpr uint32_t kBlock = 64;

struct Model
{
    const char* label;
    // Builds a new module on each call, so no filter or smoothing state passes from one case to
    // the next.
    std::function<std::unique_ptr<dsp::UnitModule>()> make;
    uint32_t inputs;
    uint32_t outputs;
    // Channel indices, not counts. They must stay below inputs, because Rig indexes its buffers
    // with them unchecked.
    std::vector<uint32_t> modulationInputs;
    std::vector<uint32_t> feedbackInputs;
    uint32_t feedbackSwitch;
    int32_t stereoSwitch; // -1: mono only
};

// Rows are filled by position, in the order the fields are declared, so a new field or a
// reordering must be carried through each row. PlatePreamp is the one mono model: its input 1 is a
// modulation input, where the stereo models have their right channel.
std::vector<Model> Models()
{
    return {
        {"PlatePreamp",
         [] { return std::make_unique<dsp::PlatePreamp>(); },
         3,
         2,
         {1},
         {2},
         dsp::PlatePreamp::kConfFeedbackOn,
         -1},
        {"SEPreamp",
         [] { return std::make_unique<dsp::SEPreamp>(); },
         5,
         4,
         {2},
         {3, 4},
         dsp::SEPreamp::kConfFeedbackOn,
         dsp::SEPreamp::kStereo},
        {"GrampianPreamp",
         [] { return std::make_unique<dsp::GrampianPreamp>("GrampianPreamp"); },
         5,
         4,
         {2},
         {3, 4},
         dsp::GrampianPreamp::kConfFeedbackOn,
         dsp::GrampianPreamp::kStereo},
        {"Rectifier",
         [] { return std::make_unique<dsp::Rectifier>("Rectifier"); },
         8,
         4,
         {2, 3, 4, 5},
         {6, 7},
         dsp::Rectifier::kConfFeedbackOn,
         dsp::Rectifier::kStereo},
        {"TapeDistortion",
         [] { return std::make_unique<dsp::TapeDistortion>("TapeDistortion"); },
         5,
         4,
         {2},
         {3, 4},
         dsp::TapeDistortion::kConfFeedbackOn,
         dsp::TapeDistortion::kStereo},
    };
}

// Builds a new module for each pair of parameter and setting, so a failure points to one value of
// one parameter with the rest at their defaults.
TEST(PreampRobustness, EveryParameterAtItsEndsAndBeyondStaysFinite)
{
    preamptest::ScopedFlushDenormals ftz;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Setting
    {
        // Chooses the entry point: true goes through SetParameterPlain, false through the
        // normalised SetParameter.
        bool plain;
        float value;
    };
    // -1 and 2 lie outside the normalised range of 0 to 1, and NaN is sent through both entry
    // points because it passes a clamp written with plain comparisons.
    const Setting settings[] = {{false, 0.0f}, {false, 1.0f}, {false, -1.0f}, {false, 2.0f},
                                {false, nan},  {true, -1e6f}, {true, 1e6f},   {true, nan}};
    for (const Model& model : Models())
    {
        const uint32_t count = model.make()->GetParameterCount();
        for (uint32_t p = 0; p < count; ++p)
        {
            for (const Setting& s : settings)
            {
                auto module = model.make();
                // The parameter is set after Init, so the extreme value reaches a module that is
                // already set up.
                module->Init(kRate, kBlock);
                preamptest::Rig rig(kBlock, model.inputs, model.outputs);
                for (uint32_t m : model.modulationInputs)
                    rig.Modulate(m, 0.25f);
                // Fill leaves the active flag at index -1 alone, unlike Modulate. The returns hold
                // a nonzero signal for the case where p is the feedback switch.
                for (uint32_t f : model.feedbackInputs)
                    rig.Fill(f, 0.5f);
                if (s.plain)
                    module->SetParameterPlain(p, s.value);
                else
                    module->SetParameter(p, s.value);
                for (int b = 0; b < 40; ++b)
                {
                    for (uint32_t i = 0; i < kBlock; ++i)
                    {
                        rig.In(0)[i] = 0.9f * std::sin(0.05f * static_cast<float>(b * kBlock + i));
                        if (model.stereoSwitch >= 0)
                            rig.In(1)[i] = rig.In(0)[i];
                    }
                    rig.Run(*module);
                    // Checking after each block names the first bad one, and ASSERT leaves the
                    // test there. The rig's outputs start at zero, so an output the module doesn't
                    // write also passes.
                    for (uint32_t o = 0; o < model.outputs; ++o)
                        ASSERT_TRUE(testkit::AllFinite(rig.Out(o), kBlock))
                            << model.label << " parameter " << p << (s.plain ? " plain " : " normalised ") << s.value
                            << " output " << o << " block " << b;
                }
            }
        }
    }
}

TEST(PreampRobustness, BlocksAllocateNothing)
{
    for (const Model& model : Models())
    {
        auto module = model.make();
        module->SetParameter(model.feedbackSwitch, 1.0f);
        module->Init(kRate, kBlock);
        preamptest::Rig rig(kBlock, model.inputs, model.outputs);
        rig.Modulate(model.modulationInputs.front(), 0.1f);
        rig.Fill(0, 0.5f);
        // Counting starts here because building the module, Init and the rig's vectors may
        // allocate. The loop calls Run and not Render, whose result vector would be counted too.
        testkit::ScopedAllocationCounter counter;
        for (int b = 0; b < 10; ++b)
        {
            module->SetParameter(0, 0.1f * static_cast<float>(b));
            rig.Run(*module);
        }
        // Reset is inside the counted span, so it has to work without the heap as well.
        module->Reset(false);
        rig.Run(*module);
        EXPECT_EQ(counter.Allocations(), 0u) << model.label;
        EXPECT_EQ(counter.Deallocations(), 0u) << model.label;
    }
}

// Output 0 of `blocks` blocks of a sine, with the switch set or not and absent channels removed.
std::vector<float> RenderWith(const Model& model, int32_t switchIndex, bool on, bool removeChannels)
{
    auto module = model.make();
    // A negative index means the model has no such switch; cast to unsigned it would become a huge
    // parameter index.
    if (switchIndex >= 0)
        module->SetParameter(static_cast<uint32_t>(switchIndex), on ? 1.0f : 0.0f);
    module->Init(kRate, kBlock);
    preamptest::Rig rig(kBlock, model.inputs, model.outputs);
    if (removeChannels)
    {
        for (uint32_t f : model.feedbackInputs)
            rig.RemoveInput(f);
        // The input count keeps PlatePreamp out: its input 1 carries modulation, not a right
        // channel.
        if (model.inputs > 3 && model.stereoSwitch >= 0)
            rig.RemoveInput(1);
        // Starts at 1 because Render collects output 0.
        for (uint32_t o = 1; o < model.outputs; ++o)
            rig.RemoveOutput(o);
    }
    return rig.Render(*module, preamptest::Sine(220.0, kRate, 0.7), 20);
}

TEST(PreampRobustness, AbsentFeedbackReturnsAndRightChannelReadAsSilence)
{
    preamptest::ScopedFlushDenormals ftz;
    for (const Model& model : Models())
    {
        SCOPED_TRACE(model.label);
        const auto reference = RenderWith(model, static_cast<int32_t>(model.feedbackSwitch), false, false);
        const auto feedback = RenderWith(model, static_cast<int32_t>(model.feedbackSwitch), true, true);
        ASSERT_EQ(reference.size(), feedback.size());
        // The comparison is exact but begins at sample 64, so the first block may differ.
        for (std::size_t i = kBlock; i < reference.size(); ++i)
            ASSERT_EQ(reference[i], feedback[i]) << "feedback on, sample " << i;
        if (model.stereoSwitch >= 0)
        {
            // Here input 1 exists but stays zero, since Render feeds input 0 alone by default. The
            // stereo run gets a null pointer instead and must give the same left output.
            const auto mono = RenderWith(model, model.stereoSwitch, false, false);
            const auto stereo = RenderWith(model, model.stereoSwitch, true, true);
            for (std::size_t i = kBlock; i < mono.size(); ++i)
                ASSERT_EQ(mono[i], stereo[i]) << "stereo on, sample " << i;
        }
    }
}
} // namespace
