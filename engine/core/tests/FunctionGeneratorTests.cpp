/*
 * Checks the curve segment functions and the FunctionGenerator that plays a list of points, from
 * single evaluations up to rendered blocks. FunctionFixture owns one generator and one block
 * runner: a test writes points and settings as parameters, runs blocks so the generator takes them
 * in, then reads the output buffer, calls Evaluate or reads back published parameters.
 * SetParameterPlain takes values in a parameter's own units, while SetParameter takes the
 * normalised form. The last tests cover observers and the parameter table.
 */
#include "engine/core/FunctionGenerator.h"
#include "engine/core/FunctionSegments.h"
#include "engine/core/NoteValueTables.h"

#include "GeneratorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
using dsp::FunctionGenerator;

// A block of 48 samples at 48 kHz lasts one millisecond, so block counts below read as
// milliseconds.
constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 48;

// One row of the shape table, evaluated on the segment from (0, 0) to (1, 1); the name labels a
// failing row.
struct SegmentCase
{
    const char* name;
    bool raisedCosine;
    float x;
    float tension;
    float expected;
};

TEST(FunctionSegmentsTest, ShapesBetweenTwoPoints)
{
    const float pi = 3.14159265f;
    // Tension bends the line: at x 0.5, -5 gives about 0.924 and +5 its mirror 0.076. At -1000 the
    // curve jumps to its end value at once, and at 1000 it keeps the start value. The cosine must
    // still hit its exact end points under strong tension.
    const SegmentCase cases[] = {
        {"line", false, 0.25f, 0.0f, 0.25f},
        {"hold to the end", false, 0.9f, 1000.0f, 0.0f},
        {"jump at the start", false, 0.1f, -1000.0f, 1.0f},
        {"negative tension rises early", false, 0.5f, -5.0f, std::expm1(-2.5f) / std::expm1(-5.0f)},
        {"positive tension mirrors it", false, 0.5f, 5.0f, 1.0f - std::expm1(-2.5f) / std::expm1(-5.0f)},
        {"cosine at tension 0", true, 0.25f, 0.0f, (1.0f - std::cos(pi * 0.25f)) * 0.5f},
        {"cosine midpoint", true, 0.5f, 0.0f, 0.5f},
        {"cosine start", true, 0.0f, 400.0f, 0.0f},
        {"cosine end", true, 1.0f, -400.0f, 1.0f},
    };
    for (const SegmentCase& c : cases)
    {
        const float value = c.raisedCosine ? dsp::RaisedCosineSegment(0.0f, 0.0f, 1.0f, 1.0f, c.x, c.tension)
                                           : dsp::ExponentialSegment(0.0f, 0.0f, 1.0f, 1.0f, c.x, c.tension);
        EXPECT_NEAR(value, c.expected, 2e-5f) << c.name;
    }
    // Both ends share X 0.5, so the position within the segment would be 0 / 0; the expected
    // result is the mean of the two Y values, (0.2 + 0.6) / 2 = 0.4.
    EXPECT_EQ(dsp::ExponentialSegment(0.5f, 0.2f, 0.5f, 0.6f, 0.5f, 3.0f), 0.4f);
    // Every shape stays between its end values, falling segments included.
    for (float t : {-999.0f, -50.0f, -0.5f, 0.5f, 50.0f, 999.0f})
        for (float x = 0.0f; x <= 1.0f; x += 0.05f)
        {
            const float e = dsp::ExponentialSegment(0.0f, 0.8f, 1.0f, 0.2f, x, t);
            const float r = dsp::RaisedCosineSegment(0.0f, 0.8f, 1.0f, 0.2f, x, t);
            EXPECT_TRUE(e >= 0.2f && e <= 0.8f) << t << " " << x;
            // The cosine shape is allowed 1e-6 of rounding beyond its end values, the exponential
            // one none.
            EXPECT_TRUE(r >= 0.2f - 1e-6f && r <= 0.8f + 1e-6f) << t << " " << x;
        }
}

struct FunctionFixture : ::testing::Test
{
    FunctionFixture() { gen.Init(kRate, static_cast<int32_t>(kBlock)); }

    // Points as (x, y) pairs; every segment straight.
    void SetPoints(const std::vector<std::pair<float, float>>& points)
    {
        // The index counts from 0, so three points store 2; the list must hold at least one point.
        gen.SetParameterPlain(FunctionGenerator::kLastActivePointIndex, static_cast<float>(points.size() - 1));
        // N points bound N - 1 segments, so the last point gets no tension. The explicit 0 is
        // needed because tension defaults to -1000, a jump instead of a straight line.
        for (uint32_t k = 0; k < points.size(); ++k)
        {
            gen.SetParameterPlain(FunctionGenerator::kPointX + k, points[k].first);
            gen.SetParameterPlain(FunctionGenerator::kPointY + k, points[k].second);
            if (k + 1 < points.size())
                gen.SetParameterPlain(FunctionGenerator::kTension + k, 0.0f);
        }
    }

    void Run(uint32_t blocks = 1)
    {
        for (uint32_t b = 0; b < blocks; ++b)
            runner.Run(gen);
    }

    FunctionGenerator gen {"Function1", dsp::FunctionSyncRateNoteValues};
    generatortest::BlockRunner runner {kBlock, 1, 2};
};

// At x 0.25 the first segment is half done, hence value 0.5, next point 1 and position 0.5.
// Evaluate itself writes the feedback parameters, so they are read right after the call they
// belong to. In the last check the start value 0.4 falls towards 0 and is at 0.2 halfway.
TEST_F(FunctionFixture, TriangleEvaluatesAndPublishesItsPosition)
{
    SetPoints({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
    Run();
    EXPECT_FLOAT_EQ(gen.Evaluate(0.25f, FunctionGenerator::kNoStartValue), 0.5f);
    EXPECT_EQ(gen.GetParameterPlain(FunctionGenerator::kFeedbackNextPoint), 1.0f);
    EXPECT_FLOAT_EQ(gen.GetParameterPlain(FunctionGenerator::kFeedbackPositionInSegment), 0.5f);
    EXPECT_FLOAT_EQ(gen.Evaluate(0.75f, FunctionGenerator::kNoStartValue), 0.5f);
    EXPECT_EQ(gen.GetParameterPlain(FunctionGenerator::kFeedbackNextPoint), 2.0f);
    // x 1.0 counts as the end of the last segment, position 1, and does not wrap to the first
    // point.
    EXPECT_FLOAT_EQ(gen.Evaluate(1.0f, FunctionGenerator::kNoStartValue), 0.0f);
    EXPECT_EQ(gen.GetParameterPlain(FunctionGenerator::kFeedbackPositionInSegment), 1.0f);
    // A start value replaces the segment's first Y.
    EXPECT_FLOAT_EQ(gen.Evaluate(0.75f, 0.4f), 0.2f);
}

TEST_F(FunctionFixture, ScaleAndBipolarMapTheCurve)
{
    SetPoints({{0.0f, 0.0f}, {1.0f, 1.0f}});
    // Unipolar, scale -1 turns the curve over: 1 - 0.2 = 0.8. Bipolar first maps 0.2 to 2 * 0.2 -
    // 1 = -0.6 and then scales it, so -0.5 gives 0.3.
    struct Case
    {
        float scale;
        float bipolar;
        float expected; // at curve value 0.2
    };
    for (const Case c : {Case {1.0f, 0.0f, 0.2f}, Case {-1.0f, 0.0f, 0.8f}, Case {0.5f, 0.0f, 0.1f},
                         Case {1.0f, 1.0f, -0.6f}, Case {-0.5f, 1.0f, 0.3f}})
    {
        gen.SetParameterPlain(FunctionGenerator::kScale, c.scale);
        gen.SetParameterPlain(FunctionGenerator::kBipolar, c.bipolar);
        Run();
        EXPECT_NEAR(gen.Evaluate(0.2f, FunctionGenerator::kNoStartValue), c.expected, 1e-6f)
            << c.scale << " " << c.bipolar;
    }
}

TEST_F(FunctionFixture, PointsOutOfOrderAreMovedUpAndStepVertically)
{
    // Point 3's X (0.4) lies below point 2's (0.6): it moves up, and the two form a vertical step.
    SetPoints({{0.0f, 0.0f}, {0.6f, 0.2f}, {0.4f, 0.8f}, {1.0f, 1.0f}});
    Run();
    EXPECT_EQ(gen.GetX(2), 0.6f);
    EXPECT_NEAR(gen.Evaluate(0.3f, FunctionGenerator::kNoStartValue), 0.1f, 1e-6f);
    // Where two points share an X the later one wins: exactly at 0.6 the value is 0.8, not 0.2.
    EXPECT_EQ(gen.Evaluate(0.6f, FunctionGenerator::kNoStartValue), 0.8f);
}

TEST_F(FunctionFixture, DefaultTensionJumpsToEachSegmentsEnd)
{
    SetPoints({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.3f}});
    // SetPoints writes tension 0, so these two lines must follow it. The first segment jumps to 1
    // straight away; the second holds its start value 1, which is why 0.99 still reads 1 and not
    // something near 0.3.
    gen.SetParameterPlain(FunctionGenerator::kTension, -1000.0f);
    gen.SetParameterPlain(FunctionGenerator::kTension + 1, 1000.0f);
    Run();
    EXPECT_EQ(gen.Evaluate(0.01f, FunctionGenerator::kNoStartValue), 1.0f);
    EXPECT_EQ(gen.Evaluate(0.99f, FunctionGenerator::kNoStartValue), 1.0f);
}

// Smoothing limits the slope: a change of 1 takes 0.3 s, 14400 samples at 48 kHz, so each sample
// moves by 1 / 14400 and 14399 of them stay below 1.
TEST_F(FunctionFixture, SmoothOneTakesThreeTenthsOfASecondForAFullJump)
{
    SetPoints({{0.0f, 0.0f}, {1.0f, 0.0f}});
    gen.SetParameterPlain(FunctionGenerator::kMode, 1.0f);
    gen.SetParameterPlain(FunctionGenerator::kRateUnSynced, 0.0f); // the phase stays at 0
    gen.SetParameterPlain(FunctionGenerator::kSmooth, 1.0f);
    // Settles the output on 0 first. With the phase at 0 the target is the first point's Y, so
    // raising that to 1 asks for a full jump.
    Run(10);
    EXPECT_EQ(runner.Output(0)[kBlock - 1], 0.0f);
    gen.SetParameterPlain(FunctionGenerator::kPointY, 1.0f);
    // 400 blocks are 19200 samples, enough for the ramp to finish.
    const std::vector<float> out = runner.Render(gen, 400);
    long belowOne = 0;
    for (float v : out)
        belowOne += v < 1.0f ? 1 : 0;
    EXPECT_NEAR(static_cast<double>(belowOne), 14399.0, 2.0);
    // Stops short of sample 14400, where the ramp ends and the step size changes.
    for (std::size_t i = 1; i < 14000; ++i)
        ASSERT_NEAR(out[i] - out[i - 1], 1.0f / 14400.0f, 1e-6f) << i;
}

TEST_F(FunctionFixture, LoopingGeneratorFollowsItsCurveAndGate)
{
    SetPoints({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
    gen.SetParameterPlain(FunctionGenerator::kMode, 1.0f);
    gen.SetParameterPlain(FunctionGenerator::kRateUnSynced, 1.0f);
    std::vector<float> gates;
    std::vector<float> out;
    // 1500 blocks are 72000 samples, one and a half cycles at 1 Hz. Sample 12000 is phase 0.25 and
    // 60000 the same phase one cycle later, so both read 0.5. The gate has one value per block and
    // is collected after each.
    for (int b = 0; b < 1500; ++b)
    {
        runner.Run(gen);
        out.insert(out.end(), runner.Output(0), runner.Output(0) + kBlock);
        gates.push_back(gen.GetParameterPlain(FunctionGenerator::kGateOut));
    }
    EXPECT_NEAR(out[12000], 0.5f, 1e-4f);
    EXPECT_NEAR(out[24000], 1.0f, 1e-4f);
    EXPECT_NEAR(out[60000], 0.5f, 1e-4f);
    // Gate 0 in the blocks where a cycle starts (the first, and the one holding sample 48000).
    EXPECT_EQ(gates[0], 0.0f);
    EXPECT_EQ(gates[1], 1.0f);
    // Rounding in the phase can put the second cycle's start in block 999 or block 1000, so
    // exactly one of the two gates must be 0.
    EXPECT_EQ(gates[48000 / kBlock - 1] + gates[48000 / kBlock], 1.0f);
    // The published output value is the last sample of the block.
    EXPECT_NEAR(gen.GetParameterPlain(FunctionGenerator::kOutputValue), out.back(), 1e-6f);
}

TEST_F(FunctionFixture, ScaleModulationActsOncePerBlock)
{
    // A flat curve makes the output depend on the scale and not on the phase.
    SetPoints({{0.0f, 0.6f}, {1.0f, 0.6f}});
    gen.SetParameterPlain(FunctionGenerator::kMode, 1.0f);
    runner.SetInput(1, -0.25f); // normalised 1 - 0.25: plain scale 0.5
    Run(2);
    EXPECT_NEAR(runner.Output(0)[0], 0.3f, 1e-6f);
    // Taking the modulation away brings 0.6 back: the input shifts the scale in use, not the
    // stored parameter.
    runner.SetInput(1, 0.0f, false);
    Run(1);
    EXPECT_NEAR(runner.Output(0)[kBlock - 1], 0.6f, 1e-6f);
}

TEST_F(FunctionFixture, FinishedOneShotSettlesOnTheLastPointBeforeAVerticalDrop)
{
    // The last two points share X = 1: the finished one-shot keeps the value before the drop.
    SetPoints({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.7f}, {1.0f, 0.2f}});
    gen.SetParameterPlain(FunctionGenerator::kMode, 0.0f);
    // At 10 Hz the cycle lasts 100 blocks: the first block starts it, after 11 it is still
    // running, and after 111 it is finished and held. The gate output reads 0, 1 and 0 at those
    // moments.
    gen.SetParameterPlain(FunctionGenerator::kRateUnSynced, 10.0f);
    gen.SetParameter(FunctionGenerator::kGateIn, 1.0f);
    Run(1);
    EXPECT_EQ(gen.GetParameterPlain(FunctionGenerator::kGateOut), 0.0f); // a cycle started
    Run(10);
    EXPECT_EQ(gen.GetParameterPlain(FunctionGenerator::kGateOut), 1.0f);
    Run(100);
    EXPECT_TRUE(gen.IsHeld());
    EXPECT_EQ(runner.Output(0)[kBlock - 1], 0.7f);
    EXPECT_EQ(gen.GetParameterPlain(FunctionGenerator::kGateOut), 0.0f);

    // Without the vertical drop it settles on the last point.
    gen.SetParameterPlain(FunctionGenerator::kPointX + 3, 1.0f);
    // Moving the third point to 0.8 removes the shared X. The held generator still evaluates its
    // points, so the new end value shows after a single block.
    gen.SetParameterPlain(FunctionGenerator::kPointX + 2, 0.8f);
    Run(1);
    EXPECT_EQ(runner.Output(0)[kBlock - 1], 0.2f);
}

// Keeps the notifications in the order they arrive, as pairs of parameter index and value.
struct RecordingObserver : dsp::Observable<dsp::IGenerator>::Observer
{
    void ParameterChanged(uint32_t index, float value) override { calls.emplace_back(index, value); }
    std::vector<std::pair<uint32_t, float>> calls;
};

TEST_F(FunctionFixture, ObserversHearSetsAndPublishedValues)
{
    RecordingObserver observer;
    gen.AddObserver(observer);
    gen.SetParameter(FunctionGenerator::kPointY + 1, 0.5f);
    gen.SetParameter(FunctionGenerator::kPointY + 1, 0.5f); // unchanged: told again
    ASSERT_EQ(observer.calls.size(), 2u);
    // Index 86 is the second point's Y, as the Y values start at 85.
    EXPECT_EQ(observer.calls[0], std::make_pair(86u, 0.5f));
    Run();
    bool sawOutput = false;
    for (const auto& call : observer.calls)
        sawOutput = sawOutput || call.first == FunctionGenerator::kOutputValue;
    EXPECT_TRUE(sawOutput);
    {
        // The inner scope destroys an observer that is still registered. Its destructor has to
        // remove it from the generator, or the SetParameter below would call into a dead object.
        RecordingObserver temporary;
        gen.AddObserver(temporary);
    } // detaches itself
    gen.SetParameter(0, 0.0f);
}

TEST(FunctionGeneratorNamesTest, ParameterTableAndNames)
{
    // An empty rate table makes the generator fall back to the default one, which the last check
    // confirms.
    FunctionGenerator gen("Function2", {});
    EXPECT_EQ(gen.GetParameterCount(), FunctionGenerator::kParameterCount);
    struct Case
    {
        uint32_t index;
        const char* name;
    };
    // Names count points from 1, so index 21 is PointX1. The 64 X values fill 21 to 84, the 64 Y
    // values 85 to 148 and the 63 tensions 149 to 211; a parameter inserted before them shifts
    // these numbers.
    for (const Case c :
         {Case {0, "Function2_Mode"}, Case {13, "Function2_Swing"}, Case {14, "Function2_LastActivePointIndex"},
          Case {21, "Function2_PointX1"}, Case {84, "Function2_PointX64"}, Case {85, "Function2_PointY1"},
          Case {211, "Function2_Tension63"}, Case {339, "Function2_RandomY64"}, Case {340, "Function2_CntrlSrc"},
          Case {346, "Function2_ConfResetToLastAfterOneIsFinished"}})
    {
        dsp::BoundedStringBuffer<256> name;
        gen.GetParameterName(c.index, name);
        EXPECT_EQ(name.View(), c.name);
    }
    EXPECT_EQ(gen.GetParameterPlain(FunctionGenerator::kScale), 1.0f);
    // Index 2 means three points are active by default.
    EXPECT_EQ(gen.GetParameterPlain(FunctionGenerator::kLastActivePointIndex), 2.0f);
    EXPECT_EQ(gen.GetParameterPlain(FunctionGenerator::kTension), -1000.0f);
    EXPECT_EQ(gen.GetParameter(FunctionGenerator::kConfResetToLastAfterOneIsFinished), 1.0f);
    EXPECT_EQ(gen.GetParameterPlain(FunctionGenerator::kAmount), -1.0f);
    EXPECT_EQ(gen.GetSyncRates(), dsp::DefaultSyncRateNoteValues);
}
} // namespace
