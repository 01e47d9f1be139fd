// Knob curves: scalar formulas, their inverses, and the block forms used on the audio path.
#include "basictools/PotardMapper.h"
#include "basictools/PotardMappingSimd.h"
#include "basictools/PotardMappingTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace MappingTools;

namespace
{
// Relative tolerance for the four-lane exp/log approximations against the C library.
float VectorTolerance(float expected)
{
    // The two terms meet at an expected value of 0.5. Below that the fixed 2e-6 applies, because a
    // purely relative bound would shrink to nothing for results near zero. A frequency of 1760 is
    // allowed 4e-6 * 1760, about 0.007.
    return std::max(2e-6f, 4e-6f * std::fabs(expected));
}

// One row of the curve table. Both a and b go to MakePotardMapping, and b is used a second time as
// the centre handed to KnobPositions, whatever it means to the curve.
struct CurveCase
{
    const char* name;
    unsigned type;
    float a;
    float b;
};

// GoogleTest builds the test's name from this text, so each row needs a unique name made of
// letters, digits or underscores.
std::string CaseName(const testing::TestParamInfo<CurveCase>& info)
{
    return info.param.name;
}

// Every curve kind, with arguments that bend it.
const CurveCase kAllCurves[] = {
    {"Linear", kMappingLinear, 1.0f, 0.5f},
    {"Reverse", kMappingReverse, 0.0f, 0.0f},
    {"Polynomial", kMappingX, 2.5f, 0.5f},
    {"PolynomialFlat", kMappingX, 0.3f, 0.5f},
    {"InvPolynomial", kMappingInvX, 3.0f, 0.5f},
    {"Exponential", kMappingExp, 3.0f, 0.5f},
    {"ExponentialNegative", kMappingExp, -3.0f, 0.5f},
    {"BipolarExp", kMappingBipolarExp, 4.0f, 0.5f},
    {"BipolarPolynomial", kMappingBipolarX, 2.0f, 0.5f},
    {"BipolarVariableCenterInvPow", kMappingBipolarVariableCenterInvPow, 3.0f, 0.25f},
    {"PotA", kMappingPotA, 0.0f, 0.0f},
    {"EnveloppeTime", kMappingEnveloppeTime, 0.0f, 0.0f},
    {"MixerTime", kMappingMixerTime, 0.0f, 0.0f},
    {"VuMeter", kMappingVuMeter, 0.0f, 0.0f},
    {"Harmonic", kMappingHarmonic, 4.0f, 0.0f},
    {"PiecewiseLinear", kMappingPiecewiseLinear, 0.2f, 0.0f},
    {"Inverse", kMappingInverse, 1.0f, 10.0f},
    {"SemiToneToFreq", kMappingStToFreq, 440.0f, 25.0f},
};

class CurveBlockTest : public testing::TestWithParam<CurveCase>
{};

// 21 knob positions covering both ends, the centre and the curve's own centre.
std::vector<float> KnobPositions(float center)
{
    std::vector<float> xs;
    for (int i = 0; i <= 18; ++i)
        xs.push_back(static_cast<float>(i) / 18.0f);
    xs.push_back(0.5f);
    // A value outside the open range 0 to 1 is no knob position and gives way to 0.75:
    // SemiToneToFreq passes 25 and Inverse passes 10. A centre of 0.25 falls between two
    // eighteenths, so the loop above does not reach it.
    xs.push_back(center > 0.0f && center < 1.0f ? center : 0.75f);
    xs.push_back(0.999f); // 22 values: not a multiple of four, so a partial group is converted too
    return xs;
}
} // namespace

TEST_P(CurveBlockTest, BlockFormAgreesWithScalarForm)
{
    const CurveCase& c = GetParam();
    const PotardMappingStorage storage = MakePotardMapping(c.type, c.a, c.b);
    const PotardMapper mapper(0.0f, 1.0f, storage);
    const IPotardMapping& curve = mapper.GetMapping();

    const std::vector<float> xs = KnobPositions(c.b);
    // With 22 values the last group of four holds two real ones, and its two spare lanes fall
    // exactly on these guards. A tail written back as a whole group would overwrite them.
    std::vector<float> block(xs.size() + 2, -123.0f); // two guard values after the converted range
    std::copy(xs.begin(), xs.end(), block.begin());
    curve.NormalizedToMappedBlock(block.data(), static_cast<uint32_t>(xs.size()));

    for (std::size_t i = 0; i < xs.size(); ++i)
    {
        // The scalar form reads from xs because the block was converted in place and no longer
        // holds the knob positions.
        const float expected = curve.NormalizedToMapped(xs[i]);
        if (c.type == kMappingLinear)
            EXPECT_EQ(block[i], xs[i]);
        else
            EXPECT_NEAR(block[i], expected, VectorTolerance(expected)) << c.name << " at x = " << xs[i];
    }
    EXPECT_EQ(block[xs.size()], -123.0f);
    EXPECT_EQ(block[xs.size() + 1], -123.0f);
}

// A new row in kAllCurves is enough to put another curve through the block test.
INSTANTIATE_TEST_SUITE_P(AllCurves, CurveBlockTest, testing::ValuesIn(kAllCurves), CaseName);

TEST(CurveBlock, ExactFormsMatchTheScalarFormToTheBit)
{
    // Reverse and Harmonic use the same operations as their scalar forms; the per-value forms call them.
    for (unsigned type : {kMappingReverse, kMappingHarmonic, kMappingBipolarX, kMappingEnveloppeTime, kMappingMixerTime,
                          kMappingPiecewiseLinear, kMappingInverse, kMappingStToFreq})
    {
        // Inverse gets 2 as its first argument where the other types get 4; the second argument is
        // 12 for all of them.
        const PotardMapper mapper(0.0f, 1.0f, MakePotardMapping(type, type == kMappingInverse ? 2.0f : 4.0f, 12.0f));
        // Eight values fill two groups of four, so no partial group is involved here. 0.4999 and
        // 0.5 sit right at the centre, where the two halves of a bipolar curve meet.
        alignas(16) float block[8] = {0.0f, 0.1f, 0.25f, 0.4999f, 0.5f, 0.6f, 0.875f, 1.0f};
        float expected[8];
        // These have to be computed first, since the block call overwrites its input.
        for (int i = 0; i < 8; ++i)
            expected[i] = mapper.GetMapping().NormalizedToMapped(block[i]);
        mapper.GetMapping().NormalizedToMappedBlock(block, 8);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(block[i], expected[i]) << "type " << type << " lane " << i;
    }
}

TEST(CurveBlock, LinearLeavesTheBufferUntouchedAndReverseFlipsIt)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 2 and -1 lie outside the knob range, so a linear form that clamped would be caught. The NaN
    // needs isnan below because it compares unequal even to itself.
    alignas(16) float values[4] = {0.1f, 2.0f, -1.0f, nan};
    LinearPotardMapping().NormalizedToMappedBlock(values, 4);
    EXPECT_EQ(values[0], 0.1f);
    EXPECT_EQ(values[1], 2.0f);
    EXPECT_EQ(values[2], -1.0f);
    EXPECT_TRUE(std::isnan(values[3]));

    alignas(16) float reversed[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    ReversePotardMapping().NormalizedToMappedBlock(reversed, 4);
    EXPECT_EQ(reversed[0], 1.0f);
    EXPECT_EQ(reversed[1], 0.75f);
    EXPECT_EQ(reversed[2], 0.5f);
    EXPECT_EQ(reversed[3], 0.0f);
}

TEST(CurveBlock, PowerCurvesGiveExactZeroAtZero)
{
    // Simd::Log answers NaN for 0, so a power computed as exp(p * log(x)) needs its zero handled
    // apart. The other lanes follow x squared: 0.5 gives 0.25.
    alignas(16) float poly[4] = {0.0f, 0.0f, 0.5f, 1.0f};
    PolynomialPotardMapping(2.0f).NormalizedToMappedBlock(poly, 4);
    EXPECT_EQ(poly[0], 0.0f);
    EXPECT_NEAR(poly[2], 0.25f, 1e-6f);
    EXPECT_NEAR(poly[3], 1.0f, 1e-6f);

    // The mirrored power reaches its zero base at x = 1, where the result must be exactly 1. At
    // 0.5 it gives 1 - 0.5 * 0.5 = 0.75.
    alignas(16) float inv[4] = {1.0f, 0.0f, 0.5f, 1.0f};
    InvPolynomialPotardMapping(2.0f).NormalizedToMappedBlock(inv, 4);
    EXPECT_EQ(inv[0], 1.0f);
    EXPECT_NEAR(inv[1], 0.0f, 1e-6f);
    EXPECT_NEAR(inv[2], 0.75f, 1e-6f);

    // Below the centre the curve is 0.25 * (x / 0.25)^3, so 0.125 gives 0.25 * 0.125 = 0.03125.
    // The two ends must be exact, while the centre may round.
    alignas(16) float centred[4] = {0.0f, 0.25f, 1.0f, 0.125f};
    BipolarVariableCenterInvPowPotardMapping(3.0f, 0.25f).NormalizedToMappedBlock(centred, 4);
    EXPECT_EQ(centred[0], 0.0f);
    EXPECT_NEAR(centred[1], 0.25f, 1e-6f);
    EXPECT_EQ(centred[2], 1.0f);
    EXPECT_NEAR(centred[3], 0.03125f, 1e-6f);
}

TEST(CurveBlock, SemiToneToFreqConvertsEveryValue)
{
    // The expected values fit 25 steps with both ends counted, that is 24 semitones of travel. A
    // quarter turn is 6 semitones, 440 * 2^0.5 = 622.25, and the full turn is two octaves.
    const PotardMapper mapper(0.0f, 1.0f, MakePotardMapping(kMappingStToFreq, 440.0f, 25.0f));
    alignas(16) float values[4] = {0.0f, 0.25f, 0.5f, 1.0f};
    mapper.GetMapping().NormalizedToMappedBlock(values, 4);
    EXPECT_FLOAT_EQ(values[0], 440.0f);
    EXPECT_NEAR(values[1], 622.25f, 0.01f);
    EXPECT_FLOAT_EQ(values[2], 880.0f);
    EXPECT_FLOAT_EQ(values[3], 1760.0f);
}

TEST(CurveVectorMath, ExpAndLogFollowTheLibraryToAFewUlps)
{
    // The range stays where a float neither overflows nor turns subnormal: exp(-87) is about
    // 1.6e-38 and exp(88) about 1.7e38.
    for (float x = -87.0f; x <= 88.0f; x += 0.37f)
    {
        alignas(16) float out[4];
        _mm_store_ps(out, Simd::Exp(_mm_set1_ps(x)));
        const float expected = std::exp(x);
        EXPECT_NEAR(out[0], expected, 3e-7f * expected) << "exp " << x;
    }
    // Multiplying by 3.7 spreads the samples evenly over the exponents. The tolerance has a floor
    // of 2e-7 because the logarithm passes through zero near v = 1, where a relative bound would
    // vanish.
    for (float v = 1e-30f; v < 1e30f; v *= 3.7f)
    {
        alignas(16) float out[4];
        _mm_store_ps(out, Simd::Log(_mm_set1_ps(v)));
        EXPECT_NEAR(out[0], std::log(v), 2e-7f * std::max(1.0f, std::fabs(std::log(v)))) << "log " << v;
    }
    // Zero yields NaN here, unlike std::log, which returns minus infinity. Code that relies on
    // Simd::Log must therefore treat zero itself.
    alignas(16) float invalid[4];
    _mm_store_ps(invalid, Simd::Log(_mm_setr_ps(0.0f, -1.0f, 1.0f, 0.5f)));
    EXPECT_TRUE(std::isnan(invalid[0]));
    EXPECT_TRUE(std::isnan(invalid[1]));
    EXPECT_EQ(invalid[2], 0.0f);
    EXPECT_NEAR(invalid[3], std::log(0.5f), 1e-7f);
}

TEST(CurveShape, BipolarCurvesArePointSymmetricAboutTheCentre)
{
    // The second argument is the scale 1 / (e^a - 1) and has to be computed from the same a as the
    // first, here 4.
    const BipolarExpPotardMapping exp(4.0f, 1.0f / (std::exp(4.0f) - 1.0f));
    const BipolarPolynomialPotardMapping poly(2.5f);
    for (const IPotardMapping* curve :
         {static_cast<const IPotardMapping*>(&exp), static_cast<const IPotardMapping*>(&poly)})
    {
        EXPECT_FLOAT_EQ(curve->NormalizedToMapped(0.5f), 0.5f);
        // Each x below the centre is paired with its mirror 1 - x; symmetry about (0.5, 0.5) makes
        // the two results add up to 1.
        for (float x : {0.0f, 0.1f, 0.3f, 0.45f})
            EXPECT_NEAR(curve->NormalizedToMapped(x) + curve->NormalizedToMapped(1.0f - x), 1.0f, 1e-6f) << x;
    }
}

TEST(CurveShape, VariableCentrePassesThroughItsCentreForAnyPower)
{
    // The powers cover both bends and the straight line: below 1, exactly 1, and above 1.
    for (float p : {0.3f, 1.0f, 2.0f, 5.0f})
    {
        const BipolarVariableCenterInvPowPotardMapping curve(p, 0.3f);
        EXPECT_FLOAT_EQ(curve.NormalizedToMapped(0.3f), 0.3f) << p;
        EXPECT_EQ(curve.NormalizedToMapped(0.0f), 0.0f) << p;
        EXPECT_FLOAT_EQ(curve.NormalizedToMapped(1.0f), 1.0f) << p;
        EXPECT_EQ(curve.GetFirstParameter(), p);
        EXPECT_EQ(curve.GetSecondParameter(), 0.3f);
    }
}

TEST(CurveShape, TimeCurvesHitTheirTableEntriesAndSaturate)
{
    const EnveloppeTimeMapping envelope;
    EXPECT_EQ(envelope.NormalizedToMapped(0.5f), 0.037835404f);
    EXPECT_EQ(envelope.NormalizedToMapped(0.05f), 0.00027507564f);
    // Entries are 0.05 apart, so 0.525 lies halfway between entries 10 and 11 and must give their
    // mean.
    EXPECT_FLOAT_EQ(envelope.NormalizedToMapped(0.525f), (0.037835404f + 0.049538624f) * 0.5f);
    for (std::size_t i = 0; i < kEnveloppeTimeTable.size(); ++i)
        EXPECT_NEAR(envelope.MappedToNormalized(kEnveloppeTimeTable[i]), static_cast<float>(i) * 0.05f, 1e-6f) << i;

    // The mixer's positions are ninths: 1/3 is the third and 7 * 0.11111111 the seventh.
    const MixerTimeMapping mixer;
    EXPECT_EQ(mixer.NormalizedToMapped(1.0f / 3.0f), 0.008587291f);
    EXPECT_EQ(mixer.MappedToNormalized(0.28584823f), 7.0f * 0.11111111f);

    // A NaN fails every ordered comparison and can slip through a clamp towards a table index, so
    // both directions must turn it into 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const IPotardMapping* curve :
         {static_cast<const IPotardMapping*>(&envelope), static_cast<const IPotardMapping*>(&mixer)})
    {
        EXPECT_EQ(curve->NormalizedToMapped(1.0f), 1.0f);
        EXPECT_EQ(curve->NormalizedToMapped(3.0f), 1.0f);
        EXPECT_EQ(curve->NormalizedToMapped(0.0f), 0.0f);
        EXPECT_EQ(curve->NormalizedToMapped(-2.0f), 0.0f);
        EXPECT_EQ(curve->NormalizedToMapped(nan), 0.0f);
        EXPECT_EQ(curve->MappedToNormalized(1.0f), 1.0f);
        EXPECT_EQ(curve->MappedToNormalized(5.0f), 1.0f);
        EXPECT_EQ(curve->MappedToNormalized(0.0f), 0.0f);
        EXPECT_EQ(curve->MappedToNormalized(-1.0f), 0.0f);
        EXPECT_EQ(curve->MappedToNormalized(nan), 0.0f);
    }
}

TEST(CurveShape, VuMeterFollowsItsBrokenLine)
{
    const VuMeterMapping meter;
    struct Point
    {
        float v;
        float position;
    };
    // The line starts with a slope of 1.5, taking 0.2 to 0.3 and 1/3 to 0.5, then flattens. A
    // level of 1.0 sits at 0.95, and the top is reached at 7/6, beyond which the position stays at
    // 1.
    const Point points[] = {
        {0.0f, 0.0f},     {0.2f, 0.3f},   {1.0f / 3.0f, 0.5f}, {0.4f, 0.58f}, {0.5f, 0.7f},        {0.6f, 0.79f},
        {0.75f, 0.8875f}, {0.9f, 0.935f}, {1.0f, 0.95f},       {1.1f, 0.98f}, {7.0f / 6.0f, 1.0f}, {2.0f, 1.0f},
    };
    for (const Point& p : points)
        EXPECT_NEAR(meter.MappedToNormalized(p.v), p.position, 2e-5f) << p.v;
    // The forward direction does not undo the inverse: 0.999 already gives 0, while the very top
    // gives 1.
    EXPECT_EQ(meter.NormalizedToMapped(1.0f), 1.0f);
    EXPECT_EQ(meter.NormalizedToMapped(0.999f), 0.0f);
    EXPECT_EQ(meter.NormalizedToMapped(0.0f), 0.0f);
}

TEST(CurveShape, PiecewiseLinearInverseClampsItsResult)
{
    const PiecewiseLinearPotardMapping curve(0.2f);
    EXPECT_FLOAT_EQ(curve.NormalizedToMapped(0.75f), 0.2f);
    EXPECT_EQ(curve.MappedToNormalized(-0.5f), 0.0f);
    EXPECT_EQ(curve.MappedToNormalized(3.0f), 1.0f);
    // The upper segment runs from 0.2 at position 0.75 to 1 at position 1. The value 0.6 is
    // halfway up it, hence 0.75 + 0.125.
    EXPECT_FLOAT_EQ(curve.MappedToNormalized(0.6f), 0.875f);
}

TEST(CurveShape, StepToNormalizedSpreadsStepsOverTheTravel)
{
    EXPECT_EQ(StepToNormalized(2, 5), 0.5f);
    EXPECT_EQ(StepToNormalized(3, 4), 1.0f);
    // The result is step / (count - 1), so a single step would divide by zero and has to give 0
    // instead.
    EXPECT_EQ(StepToNormalized(0, 1), 0.0f);
    EXPECT_EQ(StepToNormalized(1, 3), 1.0f / 2.0f);
}
