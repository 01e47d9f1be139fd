/*
 * Tests the three preamp stages alone, then their combined passes, then the whole GrampianPreamp
 * that is built on them. Signal runs through stage A on the main path or stage B on the aux path
 * and then through stage C, which takes both; the output stage may follow on C's main output. Most
 * stage tests run two sets of objects on the same input and compare them, one by a reference path
 * and one by the path under test. The stages work in place and keep state, so both sets need the
 * same calls in the same order. The switches for fast arithmetic and wide kernels lie outside the
 * objects and must be put back after use.
 */
#include "engine/core/WideKernels.h"
#include "engine/distortion/GermaniumOutputStage.h"
#include "engine/distortion/GrampianPreamp.h"
#include "engine/distortion/GrampianStages.h"

#include "engine/distortion/tests/PreampTestSupport.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace
{
using dsp::GrampianPreamp;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 48;

TEST(GrampianStages, RestAtTheirOperatingPointWithSilentInput)
{
    dsp::GrampianStageA a;
    dsp::GrampianStageB b;
    dsp::GrampianStageC c;
    a.SetSampleRate(kRate, kBlock);
    b.SetSampleRate(kRate, kBlock);
    c.SetSampleRate(kRate, kBlock);
    // Targets go in before the resets, since a reset is what moves a control to its target without
    // a glide.
    a.SetControlTarget(0.5f);
    b.SetControlTarget(0.5f);
    b.Reset();
    a.Reset();
    c.Reset();
    // The reset's control step lands both controls on their targets at once.
    EXPECT_EQ(a.GetControlValue(), 0.5f);
    EXPECT_EQ(b.GetControlValue(), 0.5f);
    double initial[12];
    for (int i = 0; i < 12; ++i)
        initial[i] = a.GetState(i);

    std::vector<float> x(kBlock), y(kBlock), main(kBlock), aux(kBlock);
    double worst = 0.0;
    for (int block = 0; block < 1000; ++block) // one second
    {
        // The stages write over their input, so without refilling, each block would feed on the
        // previous block's output instead of silence.
        std::fill(x.begin(), x.end(), 0.0f);
        std::fill(y.begin(), y.end(), 0.0f);
        std::fill(main.begin(), main.end(), 0.0f);
        std::fill(aux.begin(), aux.end(), 0.0f);
        a.Process(x.data(), kBlock);
        b.Process(y.data(), kBlock);
        c.Process(main.data(), aux.data(), main.data(), aux.data(), kBlock);
        if (block == 0)
        {
            // The first output samples pin the operating point that Reset loads: a wrong state
            // would already show here, before the stages have had time to settle by themselves.
            EXPECT_NEAR(x[0], 0.0364f, 2e-4f);
            EXPECT_NEAR(y[0], 0.0013f, 1e-4f);
            EXPECT_NEAR(main[0], -0.181f, 1e-3f);
            EXPECT_NEAR(aux[0], 0.00085f, 2e-5f);
        }
        // The deviation is relative to each state's own start value, so small and large states
        // count alike. A state that starts at 2.0 and reaches 2.02 gives 0.01, which is still
        // under the limit of 0.012.
        for (int i = 0; i < 11; ++i) // Sl is the output, which starts from 0
            worst = std::max(worst, std::fabs(a.GetState(i) - initial[i]) / std::fabs(initial[i]));
    }
    EXPECT_LT(worst, 0.012);               // the start transient of the output moves the supply-side states most
    EXPECT_LT(std::fabs(x.back()), 1e-3f); // the input stage's output decays towards 0
    EXPECT_NEAR(main.back(), -0.181f, 2e-3f);
    EXPECT_EQ(a.GetControlValue(), 0.5f);
    EXPECT_EQ(b.GetControlValue(), 0.5f);
}

// With fast arithmetic and a settled control, stage A forms its junctions' arguments as sums over its states:
// it follows the step within roundings, before a change of its control, through its glide (taken with the
// step itself) and with the new control's coefficients after it.
TEST(GrampianStages, StageASumsFollowTheStepThroughAControlChange)
{
    dsp::GrampianStageA fast;
    dsp::GrampianStageA reference;
    // Both stages get the same rate, target and reset, so that a later difference can come only
    // from the arithmetic used.
    for (dsp::GrampianStageA* stage : {&fast, &reference})
    {
        stage->SetSampleRate(kRate, kBlock);
        stage->SetControlTarget(0.3f);
        stage->Reset();
    }
    std::vector<float> x(kBlock), y(kBlock);
    double peak = 0.0;
    double worst = 0.0;
    int glidingBlocks = 0;
    for (int block = 0; block < 3000; ++block)
    {
        // The two changes go up from 0.3 to 0.8 and down from 0.8 to 0.1. They come 1000 blocks
        // apart, which is one second at 48 samples a block.
        if (block == 1000 || block == 2000)
        {
            fast.SetControlTarget(block == 1000 ? 0.8f : 0.1f);
            reference.SetControlTarget(block == 1000 ? 0.8f : 0.1f);
        }
        for (uint32_t i = 0; i < kBlock; ++i)
            x[i] = 0.5f * std::sin(0.013f * static_cast<float>(block * kBlock + i));
        // Process overwrites its buffer, so the reference needs its own copy of the input, taken
        // before the fast stage runs.
        y = x;
        // Read before the block runs: the control counts as gliding when it equals none of the
        // three targets. At block 1000 it has only just been given its new target, so counting
        // starts with the block after it.
        const bool gliding = fast.GetControlValue() != 0.3f && fast.GetControlValue() != 0.8f &&
                             fast.GetControlValue() != 0.1f;
        fast.Process(x.data(), kBlock);
        // The switch affects whichever stage runs next, so it is off around the reference's call
        // only. Leaving it off would make both stages take the step from then on, and the
        // difference would become 0.
        dsp::cpu::AllowFastArithmetic(false);
        reference.Process(y.data(), kBlock);
        dsp::cpu::AllowFastArithmetic(true);
        for (uint32_t i = 0; i < kBlock; ++i)
        {
            const double difference = std::fabs(static_cast<double>(x[i]) - static_cast<double>(y[i]));
            peak = std::max(peak, std::fabs(static_cast<double>(y[i])));
            worst = std::max(worst, difference);
        }
        glidingBlocks += gliding && block > 1000 ? 1 : 0;
    }
    // Without at least one block that begins between two targets, the comparison would say nothing
    // about the glide.
    EXPECT_GT(glidingBlocks, 0);
    EXPECT_GT(worst, 0.0) << "the sums were not used";
    EXPECT_LT(worst, 1e-6 * peak) << worst << " of " << peak;
}

// Stage C with fast arithmetic forms its junctions' state terms as sums over its states and its omega
// functions' cubics in two halves: it follows the step within roundings (-100 dB of its peak), at every rate.
TEST(GrampianStages, StageCSumsFollowTheStep)
{
    // Each rate gets new stages, and peak and worst start again from 0, so a large peak at one
    // rate can't widen the limit at another.
    for (const float rate : {44100.0f, 96000.0f, 192000.0f})
    {
        dsp::GrampianStageC fast;
        dsp::GrampianStageC reference;
        for (dsp::GrampianStageC* stage : {&fast, &reference})
        {
            stage->SetSampleRate(rate, kBlock);
            stage->Reset();
        }
        std::vector<float> main(kBlock), aux(kBlock), mainRef(kBlock), auxRef(kBlock);
        double peak = 0.0;
        double worst = 0.0;
        for (int block = 0; block < 2000; ++block)
        {
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                main[i] = 0.3f * std::sin(0.011f * static_cast<float>(block * kBlock + i));
                aux[i] = 0.0f;
            }
            // Copies of both inputs are taken first, because stage C reads and writes the same two
            // buffers.
            mainRef = main;
            auxRef = aux;
            fast.Process(main.data(), aux.data(), main.data(), aux.data(), kBlock);
            dsp::cpu::AllowFastArithmetic(false);
            reference.Process(mainRef.data(), auxRef.data(), mainRef.data(), auxRef.data(), kBlock);
            dsp::cpu::AllowFastArithmetic(true);
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                peak = std::max(peak, std::fabs(static_cast<double>(mainRef[i])));
                worst = std::max(worst, std::fabs(static_cast<double>(main[i]) - static_cast<double>(mainRef[i])));
            }
        }
        EXPECT_GT(worst, 0.0) << rate << ": the sums were not used";
        EXPECT_LT(worst, 1e-5 * peak) << rate << ": " << worst << " of " << peak;
    }
}

// Two of each stage at the test rate and reset, the input stages' control at the target when one is given.
struct StagePairs
{
    explicit StagePairs(std::optional<float> target = std::nullopt)
    {
        for (int k = 0; k < 2; ++k)
        {
            a[k].SetSampleRate(kRate, kBlock);
            b[k].SetSampleRate(kRate, kBlock);
            c[k].SetSampleRate(kRate, kBlock);
            if (target)
            {
                // Comes before the resets below; in the other order the pair would start with a
                // glide towards the target.
                a[k].SetControlTarget(*target);
                b[k].SetControlTarget(*target);
            }
            a[k].Reset();
            b[k].Reset();
            c[k].Reset();
        }
    }
    dsp::GrampianStageA a[2];
    dsp::GrampianStageB b[2];
    dsp::GrampianStageC c[2];
};

// The one-pass forms equal stage A (or B) then stage C block by block, bit for bit, while the input
// stage's control glides (its coefficients change every fourth sample).
TEST(GrampianStages, OnePassEqualsTheStagesInTurn)
{
    // Type 0 drives stage A through the main buffer, type 1 drives stage B through the aux buffer.
    for (int type = 0; type < 2; ++type)
    {
        SCOPED_TRACE(type);
        StagePairs stages(0.2f);
        auto& a = stages.a;
        auto& b = stages.b;
        auto& c = stages.c;
        std::vector<float> main[2], aux[2];
        uint32_t seed = 7;
        for (int block = 0; block < 60; ++block)
        {
            // The first ten blocks run with settled controls at 0.2, the rest after the change to
            // 0.9. Both members of a pair get the change before the same block; one block apart
            // would already break the equality.
            if (block == 10)
                for (int k = 0; k < 2; ++k)
                {
                    a[k].SetControlTarget(0.9f);
                    b[k].SetControlTarget(0.9f);
                }
            std::vector<float> drive(kBlock);
            for (float& v : drive)
            {
                // A fixed seed makes the noise the same on each run; the unsigned product wraps,
                // which is well defined. seed >> 8 leaves 24 bits, which a float holds exactly,
                // and the division and subtraction map them to -1 up to just under 1. For example
                // 12582912 / 8388608 - 1 = 0.5, which becomes 0.002 for type 0 and 0.75 for type
                // 1.
                seed = seed * 1664525u + 1013904223u;
                v = (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f) * (type == 0 ? 0.004f : 1.5f);
            }
            for (int k = 0; k < 2; ++k)
            {
                // Both buffers are cleared each block because they still hold the last outputs.
                // The drive then goes to the buffer of the active input stage and the other stays
                // silent.
                main[k].assign(kBlock, 0.0f);
                aux[k].assign(kBlock, 0.0f);
                (type == 0 ? main[k] : aux[k]) = drive;
            }
            const auto count = static_cast<int32_t>(kBlock);
            if (type == 0)
            {
                // Index 0 runs the input stage over the whole block here and stage C after it
                // below; index 1 does both in one call. The result can be the same only if the one
                // pass hands stage C the same samples in the same order.
                a[0].Process(main[0].data(), count);
                dsp::ProcessStagesAC(a[1], c[1], main[1].data(), aux[1].data(), count);
            }
            else
            {
                b[0].Process(aux[0].data(), count);
                dsp::ProcessStagesBC(b[1], c[1], main[1].data(), aux[1].data(), count);
            }
            c[0].Process(main[0].data(), aux[0].data(), main[0].data(), aux[0].data(), count);
            // ASSERT leaves the test at the first block that differs: once the states have parted,
            // the later blocks would fail as well and hide where it began.
            ASSERT_EQ(main[1], main[0]) << block;
            ASSERT_EQ(aux[1], aux[0]) << block;
        }
        // Equal outputs could still hide a control that is one step off, so the end positions are
        // compared too.
        EXPECT_EQ(a[1].GetControlValue(), a[0].GetControlValue());
        EXPECT_EQ(b[1].GetControlValue(), b[0].GetControlValue());
    }
}

// The passes with the output stage in the loop equal the stages then the output stage's own Process,
// bit for bit, with settled controls and while both controls glide, on either kernels; a count other than the
// stages' runs nothing.
TEST(GrampianStages, OnePassWithTheOutputStageEqualsTheStagesInTurn)
{
    // The destructor turns the wide kernels on again however the test ends. A failed ASSERT
    // returns from the middle of the loop, and without this the tests that run later would stay on
    // the baseline kernels.
    struct WideKernelsBack
    {
        ~WideKernelsBack() { dsp::cpu::AllowWideKernels(true); }
    } back;
    // Both preamp types on the wider kernels, then on the baseline ones.
    for (int run = 0; run < 4; ++run)
    {
        // Runs 0 and 1 are types 0 and 1 on the wide kernels, runs 2 and 3 the same types on the
        // baseline ones.
        const int type = run % 2;
        dsp::cpu::AllowWideKernels(run < 2);
        SCOPED_TRACE(run);
        StagePairs stages(0.2f);
        auto& a = stages.a;
        auto& b = stages.b;
        auto& c = stages.c;
        Processor::GermaniumOutputStage stage[2];
        for (int k = 0; k < 2; ++k)
        {
            // The block length given here is the count that the passes below compare with the
            // length they are called with.
            stage[k].SampleRateSetup(kRate, kBlock);
            stage[k].SetControlTarget(0.99f);
            stage[k].Reset();
        }
        const std::vector<float> zeros(kBlock, 0.0f);
        std::vector<float> main[2], aux[2], out[2];
        uint32_t seed = 11;
        for (int block = 0; block < 60; ++block)
        {
            if (block == 10)
                for (int k = 0; k < 2; ++k)
                {
                    // All three kinds of control change before the same block, so the input stage
                    // and the output stage glide together from here on.
                    a[k].SetControlTarget(0.9f);
                    b[k].SetControlTarget(0.9f);
                    stage[k].SetControlTarget(0.4f);
                }
            std::vector<float> drive(kBlock);
            for (float& v : drive)
            {
                seed = seed * 1664525u + 1013904223u;
                v = (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f) * (type == 0 ? 0.004f : 1.5f);
            }
            for (int k = 0; k < 2; ++k)
            {
                main[k].assign(kBlock, 0.0f);
                aux[k].assign(kBlock, 0.0f);
                out[k].assign(kBlock, 0.0f);
                (type == 0 ? main[k] : aux[k]) = drive;
            }
            const auto count = static_cast<int32_t>(kBlock);
            // Runs the pass on the index 1 objects and returns whether it ran. The length and the
            // output buffer are arguments so that the same call serves the refused count and the
            // in-place case.
            auto fused = [&](int32_t n, float* stageOut) {
                return type == 0 ? dsp::ProcessStagesACOutput(a[1], c[1], stage[1], main[1].data(), aux[1].data(),
                                                              stageOut, n)
                                 : dsp::ProcessStagesBCOutput(b[1], c[1], stage[1], main[1].data(), aux[1].data(),
                                                              stageOut, n);
            };
            // 44 samples against a stored 48 must be refused with nothing written: the output
            // keeps its zeros, and main and aux still hold the drive, as index 0 does at this
            // point. That no state moved either follows from the equal results of the full call
            // after it.
            if (block == 5)
            {
                ASSERT_FALSE(fused(count - 4, out[1].data()));
                ASSERT_EQ(out[1], std::vector<float>(kBlock, 0.0f));
                ASSERT_EQ(main[1], main[0]);
                ASSERT_EQ(aux[1], aux[0]);
            }
            // The reference uses the two-stage pass, which the test before this one compares with
            // the single stages, and then the output stage's own Process with a silent second
            // input.
            if (type == 0)
                dsp::ProcessStagesAC(a[0], c[0], main[0].data(), aux[0].data(), count);
            else
                dsp::ProcessStagesBC(b[0], c[0], main[0].data(), aux[0].data(), count);
            stage[0].Process(main[0].data(), zeros.data(), out[0].data());
            // Every other block in place on the main output, as the owner does without an output.
            const bool inPlace = block % 2 == 1;
            // In place, the output stage writes over the main buffer that it reads from. The pass
            // must therefore have taken each sample of stage C's main output before it stores its
            // own there.
            ASSERT_TRUE(fused(count, inPlace ? main[1].data() : out[1].data()));
            // Settled controls before the change take the stages' parts side by side, gliding ones the steps.
            if (type == 0)
            {
                // Holds for types driven through stage A. Both must use sums up to block 9; from
                // block 10 to block 59, which is 50 ms, at least one of the two must not.
                ASSERT_EQ(stage[1].UsesSums() && a[1].UsesSums(), block < 10) << block;
            }
            if (inPlace)
            {
                // After an in-place block, main[1] holds the output stage's result and stage C's
                // main output is gone, so it can't be compared with main[0]. The other blocks
                // compare both.
                ASSERT_EQ(main[1], out[0]) << block;
            }
            else
            {
                ASSERT_EQ(out[1], out[0]) << block;
                ASSERT_EQ(main[1], main[0]) << block;
            }
            ASSERT_EQ(aux[1], aux[0]) << block;
        }
        EXPECT_EQ(stage[1].GetControlValue(), stage[0].GetControlValue());
        // Shows that the output stage's control did leave its start value, so the blocks above
        // covered more than the settled case.
        EXPECT_NE(stage[1].GetControlValue(), 0.99f);
    }
}

// A call shorter than the stored count runs only its own samples: two half blocks give the whole block's
// output, and nothing past the given length is written.
TEST(GrampianStages, AShortCallRunsOnlyItsOwnSamples)
{
    // Half of the 48 samples set up by StagePairs, which is 24.
    constexpr int32_t kHalf = static_cast<int32_t>(kBlock / 2);
    StagePairs stages;
    auto& a = stages.a;
    auto& b = stages.b;
    auto& c = stages.c;
    std::vector<float> input(kBlock);
    for (uint32_t i = 0; i < kBlock; ++i)
        input[i] = 0.01f * std::sin(0.3f * static_cast<float>(i));
    constexpr float kSentinel = 123.0f;
    // Runs index 0 on the whole block and index 1 on two halves of it. The split buffer is 96
    // long: 48 input samples, then 48 sentinels. After the first call sample 24 must still be the
    // untouched input; after the second, samples 0 to 47 must match the whole run and sample 48
    // must still be the sentinel. The second half matches only if the state carries over between
    // the calls.
    auto halves = [&](auto&& run) {
        std::vector<float> whole(input);
        run(0, whole.data(), static_cast<int32_t>(kBlock));
        std::vector<float> split(2 * kBlock, kSentinel);
        std::copy(input.begin(), input.end(), split.begin());
        run(1, split.data(), kHalf);
        EXPECT_EQ(split[kHalf], input[kHalf]) << "the first call stops at its length";
        run(1, split.data() + kHalf, kHalf);
        EXPECT_EQ(std::vector<float>(split.begin(), split.begin() + kBlock), whole);
        EXPECT_EQ(split[kBlock], kSentinel);
    };
    halves([&](int k, float* buffer, int32_t n) { a[k].Process(buffer, n); });
    halves([&](int k, float* buffer, int32_t n) { b[k].Process(buffer, n); });
    halves([&](int k, float* buffer, int32_t n) {
        // The aux buffer is new and silent for each call, and as long as the split buffer, so
        // stage C has room for either length.
        std::vector<float> aux(2 * kBlock, 0.0f);
        c[k].Process(buffer, aux.data(), buffer, aux.data(), n);
    });
}

TEST(GrampianPreampPoly, CompensationPolynomial)
{
    // At 0 all terms but the constant vanish.
    EXPECT_FLOAT_EQ(GrampianPreamp::Poly(0.0f), -0.008333f);
    const double g = 30.0;
    // The same polynomial in double, nested from the highest power down. For g = 30 the brackets
    // give about 0.001053, -0.002886 and -0.87737, and the result is about -26.3294. The limit of
    // 1e-4 leaves room for float rounding at that size.
    const double expected = ((((9.583e-8 * g - 2.187e-5) * g + 0.001623) * g - 0.03448) * g - 0.7908) * g - 0.008333;
    EXPECT_NEAR(GrampianPreamp::Poly(30.0f), expected, 1e-4);
}

// The denormal guard is a member, so it is in force for the whole of each test. It is declared
// before the rig and is therefore built first and destroyed last.
class GrampianPreampTest : public ::testing::Test
{
protected:
    GrampianPreampTest() : rig(kBlock, 5, 4) {}

    preamptest::ScopedFlushDenormals mFtz;
    preamptest::Rig rig;
};

TEST_F(GrampianPreampTest, EachTypeRunsOnlyItsInputStageIntoTheSharedSecondStage)
{
    for (const int type : {0, 1})
    {
        GrampianPreamp preamp("GrampianPreamp");
        // Type and stereo are set before Init, so the first block already runs with them.
        preamp.SetParameterPlain(GrampianPreamp::kPreampType, static_cast<float>(type));
        preamp.SetParameter(GrampianPreamp::kStereo, 0.0f);
        preamp.Init(kRate, kBlock);
        // The same stages run by hand as the reference. They get no control target, so equal
        // output also means that the preamp, with its other parameters at their defaults, leaves
        // its input stage's control where a plain reset puts it.
        dsp::GrampianStageA a;
        dsp::GrampianStageB b;
        dsp::GrampianStageC c;
        a.SetSampleRate(kRate, kBlock);
        b.SetSampleRate(kRate, kBlock);
        c.SetSampleRate(kRate, kBlock);
        b.Reset();
        a.Reset();
        c.Reset();
        preamptest::Rig local(kBlock, 5, 4);
        const auto signal = preamptest::Sine(440.0, kRate, 0.3);
        std::vector<float> main(kBlock), aux(kBlock);
        for (int block = 0; block < 20; ++block)
        {
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                const float x = signal(block * kBlock + i);
                local.In(0)[i] = x;
                // The preamp scales its input before the stage: an input of 0.3 reaches stage A as
                // about 0.000736 for type 0 and stage B as about 0.307 for type 1. The comparison
                // is exact, so these factors have to match to the last bit.
                main[i] = type == 0 ? x * 0.00245470903f : 0.0f; // gain 0 dB is exactly 1
                aux[i] = type == 0 ? 0.0f : x * 1.02329302f;
            }
            local.Run(preamp);
            if (type == 0)
                a.Process(main.data(), kBlock);
            else
                b.Process(aux.data(), kBlock);
            c.Process(main.data(), aux.data(), main.data(), aux.data(), kBlock);
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                // Output 0 carries stage C's main signal and output 2 its aux signal.
                ASSERT_EQ(local.Out(0)[i], main[i]) << type << " " << block << " " << i;
                ASSERT_EQ(local.Out(2)[i], aux[i]) << type << " " << block << " " << i;
            }
        }
    }
}

TEST_F(GrampianPreampTest, StereoNeedsASecondInput)
{
    GrampianPreamp preamp("GrampianPreamp");
    preamp.Init(kRate, kBlock);
    // The marker 7.0 shows whether the second channel was written at all. It has to survive when
    // input 1 is removed, and again below when the input is back but the context counts only one.
    rig.FillOutput(1, 7.0f);
    rig.RemoveInput(1);
    rig.Render(preamp, preamptest::Sine(300.0, kRate, 0.5), 3);
    EXPECT_EQ(rig.Out(1)[0], 7.0f);
    rig.RestoreInput(1);
    rig.Render(preamp, preamptest::Sine(300.0, kRate, 0.5), 3, 0, true);
    EXPECT_NE(rig.Out(1)[0], 7.0f);
    rig.Context().mInputCount = 1;
    rig.FillOutput(1, 7.0f);
    rig.Render(preamp, preamptest::Sine(300.0, kRate, 0.5), 3, 0, true);
    EXPECT_EQ(rig.Out(1)[0], 7.0f);
}

TEST_F(GrampianPreampTest, TypeChangeRaisesTheFlagForOneBlock)
{
    GrampianPreamp preamp("GrampianPreamp");
    preamp.Init(kRate, kBlock);
    rig.Run(preamp);
    EXPECT_TRUE(preamp.HasTypeChanged()); // every parameter is dirty after Init; not offline
    rig.Run(preamp);
    EXPECT_FALSE(preamp.HasTypeChanged());
    preamp.SetParameterPlain(GrampianPreamp::kPreampType, 1.0f);
    rig.Run(preamp);
    EXPECT_TRUE(preamp.HasTypeChanged());
    rig.Run(preamp);
    EXPECT_FALSE(preamp.HasTypeChanged());

    // Offline has to be set before the first block after the reset, as that is the block whose
    // flag is held back. The real change from type 1 to type 0 after it raises the flag offline
    // too.
    rig.Context().mOffline = 1;
    preamp.Reset(true);
    rig.Run(preamp);
    EXPECT_FALSE(preamp.HasTypeChanged()); // first block after a reset in offline rendering
    preamp.SetParameterPlain(GrampianPreamp::kPreampType, 0.0f);
    rig.Run(preamp);
    EXPECT_TRUE(preamp.HasTypeChanged());
}

TEST_F(GrampianPreampTest, GainSmoothers)
{
    // Slew limiter: at most 60 dB per second.
    GrampianPreamp slew("GrampianPreamp");
    slew.Init(kRate, kBlock);
    // The first update jumps straight to the gain, so one block has to run before the change for a
    // ramp to be seen.
    rig.Run(slew);
    slew.SetParameterPlain(GrampianPreamp::kGain, 60.0f);
    int blocks = 0;
    // The last ramp value of a block tells when the target is reached. 60 dB at 60 dB per second
    // take one second, which is 1000 blocks, and the tolerance of 0.002 s is two blocks. The limit
    // of 5000 ends the loop if the gain never arrives.
    while (slew.GetGainRampDb()[kBlock - 1] < 60.0f && blocks < 5000)
    {
        rig.Run(slew);
        ++blocks;
    }
    EXPECT_NEAR(blocks * kBlock / kRate, 1.0, 0.002);

    // Interpolating low-pass: settled within about 0.03 s plus one block.
    GrampianPreamp lowPass("GrampianPreamp");
    lowPass.SetParameterPlain(GrampianPreamp::kConfGainSmoother, 1.0f);
    lowPass.Init(kRate, kBlock);
    rig.Run(lowPass);
    lowPass.SetParameterPlain(GrampianPreamp::kGain, 60.0f);
    // (1440 + 48) / 48 = 31 blocks.
    const uint32_t settle = static_cast<uint32_t>(std::ceil((0.03f * kRate + kBlock) / kBlock));
    for (uint32_t b = 0; b < settle; ++b)
        rig.Run(lowPass);
    EXPECT_NEAR(lowPass.GetGainRampDb()[kBlock - 1], 60.0f, 0.5f);
}

TEST_F(GrampianPreampTest, FirstJumpIsToGainAloneThenToTheSum)
{
    GrampianPreamp preamp("GrampianPreamp");
    preamp.SetParameterPlain(GrampianPreamp::kConfGainSmoother, 1.0f);
    preamp.SetParameterPlain(GrampianPreamp::kGain, 20.0f);
    preamp.SetParameterPlain(GrampianPreamp::kConfGainStagingIn, -6.0f);
    preamp.Init(kRate, kBlock);
    rig.Run(preamp);
    // Gain 20 and staging -6 add up to 14, but the first value after construction is 20, and the
    // compensation starts from that same value.
    EXPECT_NEAR(preamp.GetGainRampDb()[0], 20.0f, 0.01f);
    EXPECT_NEAR(preamp.GetCompensationState(), GrampianPreamp::Poly(20.0f), 1e-6f);
    // 100 blocks are 0.1 s, about three times the low-pass's settling time, so the ramp has
    // reached 14.
    for (int b = 0; b < 100; ++b)
        rig.Run(preamp);
    EXPECT_NEAR(preamp.GetGainRampDb()[kBlock - 1], 14.0f, 1e-3f);
    // No parameter is set between the two Inits, yet this time the first value is 14. The landing
    // point therefore depends on what the object went through before, not on the parameters alone.
    preamp.Init(kRate, kBlock);
    rig.Run(preamp);
    EXPECT_NEAR(preamp.GetGainRampDb()[0], 14.0f, 1e-3f);
    EXPECT_NEAR(preamp.GetCompensationState(), GrampianPreamp::Poly(14.0f), 1e-6f);
}

TEST_F(GrampianPreampTest, ResetReloadsTheOperatingPoint)
{
    GrampianPreamp used("GrampianPreamp");
    used.Init(kRate, kBlock);
    // Each run has a rig of its own, so buffers or context left by the loud run can't reach the
    // comparison.
    preamptest::Rig other(kBlock, 5, 4);
    other.Render(used, preamptest::Sine(200.0, kRate, 0.9), 50);
    // The object that has run for 50 blocks must give the same bits after Reset as one that has
    // only been through Init.
    used.Reset(true);
    GrampianPreamp fresh("GrampianPreamp");
    fresh.Init(kRate, kBlock);
    // Same gain history: both jump to the same gain on their first update.
    preamptest::Rig rigA(kBlock, 5, 4);
    preamptest::Rig rigB(kBlock, 5, 4);
    const auto a = rigA.Render(used, preamptest::Sine(300.0, kRate, 0.4), 10);
    const auto b = rigB.Render(fresh, preamptest::Sine(300.0, kRate, 0.4), 10);
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ(a[i], b[i]) << i;
}

TEST_F(GrampianPreampTest, DrivenOutputStaysBoundedAndHasNoDcDrift)
{
    GrampianPreamp preamp("GrampianPreamp");
    preamp.SetParameterPlain(GrampianPreamp::kGain, 40.0f);
    preamp.Init(kRate, kBlock);
    const auto out = rig.Render(preamp, preamptest::Sine(110.0, kRate, 0.5), 2000);
    EXPECT_TRUE(testkit::AllFinite(out));
    EXPECT_LT(testkit::Peak(out), 5.0);
    // Half a second of 110 Hz holds 55 whole periods, so the tone nearly cancels in the mean and
    // the offset remains. The early window skips the first 24000 samples to leave the start out.
    const double early = testkit::Mean(out.data() + 24000, 24000);
    const double late = testkit::Mean(out.data() + out.size() - 24000, 24000);
    EXPECT_NEAR(early, late, 0.02); // the operating point holds under drive
    // A silent output would meet the limits above, so a minimum level is required as well.
    EXPECT_GT(testkit::Rms(out.data() + 48000, 24000), 1e-3);
}
} // namespace
