/*
 * Checks the distortion curves, their integrals, the block shaping that uses both and the segment
 * interpolation beneath them. Curves are first pinned at known points; the integrals are then
 * tested for jumps at the joints, against a numeric integral of the curves and against reference
 * constants. The anti-aliased shaping depends on that agreement, because it works from differences
 * of the integral between neighbouring samples and carries the last sample and its integral from
 * block to block. Joints and IsOdd describe the curves for the continuity test and have to be kept
 * in step with them.
 */
#include "engine/distortion/CurveSegment.h"
#include "engine/distortion/MultiDistCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using dsp::MultiDistCurve;
using dsp::MultiDistCurveIntegral;

struct CurvePoint
{
    int curve;
    float x;
    float expected;
};

// Points lie on both sides of the joints, so a wrong segment choice shows. Curve 1 at 0.5 is on
// its middle segment: 1 - (2 - 3 * 0.5)^2 / 3 = 0.9166667. Curve 8 is a staircase whose first step
// is near 0.0331, so 0.03 gives 0 and 0.04 gives 0.0625.
TEST(MultiDistCurve, TransferCurvesAtKnownPoints)
{
    const CurvePoint points[] = {
        {1, 0.5f, 0.9166667f}, {1, 0.7f, 1.0f},       {1, -0.2f, -0.4f},         {2, 0.2f, 0.4f},
        {2, 0.3f, 0.6f},       {2, 0.6f, 1.0f},       {2, -0.7f, -1.0f},         {3, 2.0f, 1.0f},
        {3, -2.0f, -1.0f},     {4, -0.25f, -1.0f},    {4, 2.0f, 0.9052924f},     {4, -2.0f, -0.5821325f},
        {4, 0.718663f, 1.0f},  {5, -1.0f, -1.0f},     {5, 1.0f, 1.0f},           {5, 0.375f, 0.5f},
        {6, 0.5625f, 0.9375f}, {6, 1.5f, 1.0f},       {6, -0.05625f, -0.09375f}, {7, 0.25f, 1.0f},
        {7, 0.5f, 0.0f},       {7, -0.25f, -1.0f},    {7, -0.5f, 0.0f},          {8, 0.03f, 0.0f},
        {8, 0.04f, 0.0625f},   {8, 0.98f, 1.0f},      {8, -0.98f, -1.0f},        {9, 0.125f, 0.25f},
        {9, 0.25f, 0.0f},      {9, 1.0f, 1.0f},       {10, 0.5444617f, 1.0f},    {11, 0.15f, 0.25f},
        {11, 0.3f, 0.475f},    {12, 0.1875f, 0.375f}, {12, 0.25f, 0.25f},        {12, 0.375f, 0.75f},
        {13, 0.25f, 1.0f},     {13, 0.5f, 0.0f},      {13, 1.0f, -1.0f},         {13, -0.25f, -1.0f},
        {14, 0.25f, 1.0f},     {14, 1.0f, -1.0f},     {15, 0.2f, 0.8f},          {15, 0.25f, -1.0f},
    };
    for (const CurvePoint& p : points)
        EXPECT_NEAR(MultiDistCurve::Evaluate(p.curve, p.x), p.expected, 2e-6f) << "curve " << p.curve << " x " << p.x;

    // Exact, without a tolerance: silence must stay silence on each curve.
    for (int c = 0; c < MultiDistCurve::kCurveCount; ++c)
        EXPECT_EQ(MultiDistCurve::Evaluate(c, 0.0f), 0.0f) << "curve " << c;
    // Curve 0 levels off instead of clipping at 1, so it is tested far out at both signs.
    EXPECT_NEAR(MultiDistCurve::Evaluate(0, 1e6f), 1.1982f, 1e-3f);
    EXPECT_NEAR(MultiDistCurve::Evaluate(0, -1e6f), -1.1982f, 1e-3f);
}

// Breakpoints of each curve (odd curves are checked at both signs).
const std::vector<std::vector<float>>& Joints()
{
    static const std::vector<std::vector<float>> joints = [] {
        std::vector<std::vector<float>> j(16);
        j[1] = {1.0f / 3.0f, 2.0f / 3.0f};
        j[2] = {0.5f};
        j[3] = {1.0f, -1.0f};
        j[4] = {-1.0f, -0.9375f, -0.25f, 0.0f, 0.058495f, 0.718663f, 1.0f};
        j[5] = {-0.5f, -0.125f, 0.0f, 0.375f, 0.625f};
        // Ten joints 0.05625 apart, the last at 0.5625, and then a longer segment up to 1.
        for (int i = 1; i <= 10; ++i)
            j[6].push_back(static_cast<float>(0.05625 * i));
        j[6].push_back(1.0f);
        j[7] = {0.0f, -0.25f, -0.5f, -0.75f, -1.0f, -1.25f, 0.25f, 0.5f, 0.75f};
        // The steps run from about 0.0331 for m = 1 to about 0.9081 for m = 15. The last one is
        // listed separately because the formula would give about 0.970625 for m = 16, not
        // 0.9705882.
        for (int m = 1; m <= 15; ++m)
            j[8].push_back((17.0f * static_cast<float>(m) - 7.9997025f) / 271.99f);
        j[8].push_back(0.9705882f);
        j[9] = {0.125f, 0.25f, 1.0f};
        j[10] = {0.06552262f, 0.079563186f, 0.3978159f, 0.5444617f};
        j[11] = {0.125f, 0.1875f, 0.5625f};
        j[12] = {0.1875f, 0.25f, 0.375f, 1.0f};
        j[13] = {-0.75f, 0.25f, 0.75f};
        j[14] = {-0.75f, -0.25f, 0.25f, 0.75f};
        j[15] = {-0.75f, -0.25f, 0.25f, 0.75f};
        return j;
    }();
    return joints;
}

// False for curves whose joints or values are not mirrored about 0. Curve 4, for example, gives
// 0.905 at 2 but -0.582 at -2. For these the list in Joints has to name the negative joints
// itself.
bool IsOdd(int curve)
{
    return curve != 4 && curve != 5 && curve != 7 && curve != 15;
}

TEST(MultiDistCurve, IntegralsAreContinuousAtEveryJoint)
{
    for (int c = 0; c < MultiDistCurve::kCurveCount; ++c)
    {
        for (float joint : Joints()[c])
        {
            for (float j : {joint, -joint})
            {
                // For a joint at 0 the mirrored value is -0.0, which compares equal, so it is not
                // skipped but tested a second time.
                if (j != joint && !IsOdd(c))
                    continue;
                float lo = j;
                float hi = j;
                // Two floats to either side put lo and hi on different segments whichever of them
                // owns the joint itself. Near 1 the two are less than 5e-7 apart, so the area
                // between them stays below the limit and a larger jump must come from mismatched
                // constants.
                for (int k = 0; k < 2; ++k)
                {
                    lo = std::nextafter(lo, -1e9f);
                    hi = std::nextafter(hi, 1e9f);
                }
                const float jump = MultiDistCurveIntegral::Evaluate(c, hi) - MultiDistCurveIntegral::Evaluate(c, lo);
                EXPECT_LT(std::fabs(jump), 1e-6f) << "curve " << c << " joint " << j;
            }
        }
    }
}

// F(b) - F(a) against a fine midpoint integral of f: checks F' = f and every integration constant.
TEST(MultiDistCurve, IntegralsIntegrateTheCurves)
{
    constexpr int kSteps = 2000;
    for (int c = 0; c < MultiDistCurve::kCurveCount; ++c)
    {
        double worst = 0.0;
        // Inside one segment the constant cancels out of the difference, so it is the intervals
        // across a joint that test the constants against each other.
        for (double a = -1.5; a < 1.5; a += 0.0125)
        {
            const double b = a + 0.0125;
            // h is 6.25e-6. When a curve jumps by 2 inside such a step, the midpoint rule is off
            // by at most half a step times 2, or 6.25e-6, which the limit of 1.5e-5 allows.
            const double h = (b - a) / kSteps;
            double integral = 0.0;
            for (int s = 0; s < kSteps; ++s)
                integral += MultiDistCurve::Evaluate(c, static_cast<float>(a + (s + 0.5) * h)) * h;
            const double difference = static_cast<double>(MultiDistCurveIntegral::Evaluate(c, static_cast<float>(b))) -
                                      MultiDistCurveIntegral::Evaluate(c, static_cast<float>(a));
            worst = std::max(worst, std::fabs(difference - integral));
        }
        EXPECT_LT(worst, 1.5e-5) << "curve " << c;
    }
}

// The reference integration constants of each segment, evaluated at interior points.
TEST(MultiDistCurve, IntegralsMatchTheReferenceConstants)
{
    using dsp::IntegrateCurveSegment;
    struct Case
    {
        int curve;
        float x;
        float expected;
    };
    // Rows give the segment's antiderivative plus its constant. For curve 2 at 0.8, the ramp up to
    // 0.5 has area 0.25 and the flat part adds 0.3, so the sum is 0.55 = 0.8 - 0.25. An odd curve
    // has an even integral, which is why curve 3 expects the same value at 2 and -2. Curve 7 at
    // -0.6 reuses the segment at -0.1, half a unit further on, with the area of the fold between
    // them added.
    const Case cases[] = {
        {1, 0.5f, 0.125f * 0.037037037f + 0.5f - 0.25925925f},
        {2, 0.8f, 0.8f - 0.25f},
        {3, 2.0f, 2.0126477f},
        {3, -2.0f, 2.0126477f},
        {4, -2.0f, 0.11944218f + 0.5821325f * 2.0f},
        {4, -0.95f, IntegrateCurveSegment(-1.0f, -0.5821325f, -0.9375f, -0.6023055f, 2.0f, -0.95f) + 1.2444625f},
        {4, -0.5f, IntegrateCurveSegment(-0.9375f, -0.6023055f, -0.25f, -1.0f, 1.2114142f, -0.5f) + 0.86888134f},
        {4, -0.1f, IntegrateCurveSegment(-0.25f, -1.0f, 0.0f, 0.0f, 0.77146769f, -0.1f) - 0.13773914f},
        {4, 0.4f, IntegrateCurveSegment(0.058495f, 0.3170028f, 0.718663f, 1.0f, -2.2265773f, 0.4f) - 0.2810528f},
        {4, 0.9f, IntegrateCurveSegment(0.718663f, 1.0f, 1.0f, 0.9052924f, -0.34447402f, 0.9f) + 0.30180514f},
        {4, 2.0f, 0.9052924f * 2.0f - 0.116572425f},
        {5, -1.0f, -0.2250565f + 1.0f},
        {5, -0.3f, IntegrateCurveSegment(-0.5f, -1.0f, -0.125f, -0.5f, -2.6771033f, -0.3f) - 0.03180663f},
        {5, 0.5f, IntegrateCurveSegment(0.375f, 0.5f, 0.625f, 1.0f, -3.3231502f, 0.5f) - 0.32728118f},
        {5, 1.0f, 1.0f - 0.3141916f},
        {6, 0.3f, IntegrateCurveSegment(0.28125f, 0.46875f, 0.3375f, 0.5625f, 3.6384306f, 0.3f) + 0.2260458f},
        {6, 0.8f, IntegrateCurveSegment(0.5625f, 0.9375f, 1.0f, 1.0f, -15.788583f, 0.8f) - 0.2990715f},
        {6, -1.5f, 1.5f - 0.2990715f},
        {7, 0.3f, 0.25f - 0.4f * 0.4f / 2.0f},
        {7, -0.1f, IntegrateCurveSegment(0.0f, 0.0f, -0.25f, -1.0f, -4.7152257f, -0.1f) - 0.053498967f},
        {7, -0.3f, IntegrateCurveSegment(-0.25f, -1.0f, -0.5f, 0.0f, 4.7152257f, -0.3f) + 0.70423861f},
        {7, -0.6f, IntegrateCurveSegment(0.0f, 0.0f, -0.25f, -1.0f, -4.7152257f, -0.1f) - 0.053498967f + 0.39847994f},
        {8, 0.5f, 8.0f * 0.0625f * 0.5f - 0.1259243f},
        {8, 0.99f, 0.99f - 0.50185543f},
        {9, 0.2f, IntegrateCurveSegment(0.125f, 0.25f, 0.25f, 0.0f, 4.72403f, 0.2f) + 0.09470842f},
        {9, 0.5f, IntegrateCurveSegment(0.25f, 0.0f, 1.0f, 1.0f, -13.693368f, 0.5f) - 0.24826731f},
        {9, 2.0f, 2.0f - 0.2482661f},
        {10, 0.07f,
         IntegrateCurveSegment(0.06552262f, 0.29668674f, 0.079563186f, 0.49246988f, 4.5245762f, 0.07f) + 0.047775596f},
        {10, 0.2f,
         IntegrateCurveSegment(0.079563186f, 0.49246988f, 0.3978159f, 0.935241f, -1.4062476f, 0.2f) - 0.18948819f},
        {10, 0.5f, IntegrateCurveSegment(0.3978159f, 0.935241f, 0.5444617f, 1.0f, -0.67869568f, 0.5f) - 0.18046702f},
        {10, 1.0f, 1.0f - 0.1297607f},
        {11, 0.15f, 0.25f * 0.15f + 0.0021849277f},
        {11, 0.3f, 0.09f - 0.125f * 0.3f + 0.037341177f},
        {11, 1.0f, 1.0f - 0.27906507f},
        {12, 0.2f, 0.75f * 0.2f - 0.04f - 0.0703125f},
        {12, 0.3f, 2.0f * 0.09f - 0.75f * 0.3f + 0.1171875f},
        {12, 0.5f, IntegrateCurveSegment(0.375f, 0.75f, 1.0f, 1.0f, -10.496884f, 0.5f) - 0.27270088f},
        {12, 1.5f, 1.5f - 0.27269354f},
    };
    for (const Case& k : cases)
        EXPECT_NEAR(MultiDistCurveIntegral::Evaluate(k.curve, k.x), k.expected, 1e-5f)
            << "curve " << k.curve << " x " << k.x;
}

TEST(MultiDistCurve, SineFoldPadeFollowsTheSine)
{
    for (float x = -0.25f; x <= 0.25f; x += 0.001f)
    {
        // On this range, up to the folds at a quarter on each side, the curve is sin(2 pi x), and
        // -cos(2 pi x) / (2 pi) is its antiderivative. The integral is therefore about -0.159 at
        // 0, not 0: an integral in this set need not start from zero. Both sides use the same x,
        // so the rounding that builds up in the loop does no harm.
        const double z = 2.0 * 3.14159265358979323846 * static_cast<double>(x);
        EXPECT_NEAR(MultiDistCurve::Evaluate(14, x), std::sin(z), 1e-6);
        EXPECT_NEAR(MultiDistCurveIntegral::Evaluate(14, x), -std::cos(z) / (2.0 * 3.14159265358979323846), 1e-6);
    }
}

TEST(MultiDistCurve, MidpointOfCurve8UsesItsStepRule)
{
    // The values include both sides of the first step near 0.0331 and of the last near 0.9706,
    // where rounding to the wrong step would show.
    for (float m : {0.0f, 0.03f, 0.04f, 0.3f, -0.55f, 0.9f, 0.98f})
        EXPECT_EQ(MultiDistCurve::EvaluateMidpoint(8, m), MultiDistCurve::Evaluate(8, m)) << m;
}

TEST(MultiDistCurve, AntiAliasedShapingUsesTheMidpointForEqualSamples)
{
    // The mean of a curve between two samples is the integral's difference over the samples'
    // difference, which is 0 / 0 for equal samples. The first two outputs must thus be the curve
    // at 0.3, which is 0.6. The third pair is only 0.00005 apart and must match the curve at its
    // midpoint 0.300025.
    float block[4] = {0.3f, 0.3f, 0.30005f, 0.9f};
    float previous = 0.3f;
    float integral = MultiDistCurveIntegral::Evaluate(1, previous);
    MultiDistCurve::ShapeBlockAntiAliased(1, block, 4, previous, integral);
    EXPECT_FLOAT_EQ(block[0], MultiDistCurve::Evaluate(1, 0.3f));
    EXPECT_FLOAT_EQ(block[1], MultiDistCurve::Evaluate(1, 0.3f));
    EXPECT_NEAR(block[2], MultiDistCurve::Evaluate(1, 0.300025f), 1e-6f);
    EXPECT_TRUE(std::isfinite(block[3]));
    // The call leaves its last input and the integral there in the two references. They belong
    // together: the next block starts from them, and a changed curve number would need a new
    // integral for the same sample.
    EXPECT_EQ(previous, 0.9f);
    EXPECT_EQ(integral, MultiDistCurveIntegral::Evaluate(1, 0.9f));
}

TEST(MultiDistCurve, Curve7InputIsLimitedWithAntiAliasing)
{
    // 1000 is limited to 124.75, which equals the previous sample, so the first output is the
    // curve at that limit. The third sample goes from one limit to the other and only has to be
    // finite.
    float block[4] = {1000.0f, 1000.0f, -1000.0f, -1000.0f};
    float previous = 124.75f;
    float integral = MultiDistCurveIntegral::Evaluate(7, 124.75f);
    MultiDistCurve::ShapeBlockAntiAliased(7, block, 4, previous, integral);
    // What is carried on is the limited sample, not the raw -1000.
    EXPECT_EQ(previous, -124.75f);
    EXPECT_FLOAT_EQ(block[0], MultiDistCurve::Evaluate(7, 124.75f));
    EXPECT_FLOAT_EQ(block[3], MultiDistCurve::Evaluate(7, -124.75f));
    for (float y : block)
        EXPECT_TRUE(std::isfinite(y));
}

TEST(InterpolateCurve, EndsStepsAndStraightLine)
{
    using WrapperLib::InterpolateCurve;
    // Both ends share the same x here, so a plain slope would divide by zero; a finite 3 is
    // expected even with x at 7.
    EXPECT_EQ(InterpolateCurve(1.0f, 2.0f, 1.0f, 4.0f, 7.0f, 3.0f), 3.0f);
    EXPECT_EQ(InterpolateCurve(0.0f, 0.0f, 1.0f, 2.0f, 0.25f, 0.0f), 0.5f);
    // Very strong curvature turns the segment into a step: at the middle, 1000 still gives the
    // start value 1 and -1000 already the end value 3.
    EXPECT_EQ(InterpolateCurve(0.0f, 1.0f, 1.0f, 3.0f, 0.5f, 1000.0f), 1.0f);
    EXPECT_EQ(InterpolateCurve(0.0f, 1.0f, 1.0f, 3.0f, 0.5f, -1000.0f), 3.0f);
    for (float k : {-5.0f, 5.0f})
    {
        EXPECT_NEAR(InterpolateCurve(0.0f, 1.0f, 1.0f, 3.0f, 0.0f, k), 1.0f, 1e-6f);
        EXPECT_NEAR(InterpolateCurve(0.0f, 1.0f, 1.0f, 3.0f, 1.0f, k), 3.0f, 1e-6f);
        // x = 2 lies past the segment's end; the result must stay between the end values and not
        // be extrapolated.
        const float outside = InterpolateCurve(0.0f, 1.0f, 1.0f, 3.0f, 2.0f, k);
        EXPECT_GE(outside, 1.0f);
        EXPECT_LE(outside, 3.0f);
    }
    // Negative curvature leaves y0 early, positive hugs it.
    EXPECT_GT(InterpolateCurve(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, -5.0f), 0.5f);
    EXPECT_LT(InterpolateCurve(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 5.0f), 0.5f);
}
} // namespace
