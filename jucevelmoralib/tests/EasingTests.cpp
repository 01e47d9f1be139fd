// The easing curves: their names, the branches of the split curves, the ends of every curve and the overshoot
// of the back and elastic curves.
#include "jucevelmoralib/src/Utils/Easing.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace JuceVelmoraLib;

// Lookup is by exact, case-sensitive name. An unknown name gives Linear without an error, so a
// caller cannot tell a misspelt name from a real "Linear".
TEST(Easing, NamesMatchExactly)
{
    EXPECT_EQ(EasingTypeFromString("BounceEaseInOut"), BounceEaseInOut);
    EXPECT_EQ(EasingTypeFromString("OutCubic"), OutCubic);
    for (const char* other : {"bounceeaseinout", "Linear ", "", "OutCubic2"})
        EXPECT_EQ(EasingTypeFromString(other), Linear) << other;
}

TEST(Easing, SplitCurvesAndSpecialPoints)
{
    struct Case
    {
        float x;
        int type;
        float expected;
    };
    // The split curves are tested at the join and inside the first half: InOutQuad at 0.25 is 2 *
    // 0.25 * 0.25 = 0.125. The exponential curves need their ends handled apart, as 2^(10 * (x -
    // 1)) would give about 0.00098 at 0. Type numbers 31 and -1 give x back unchanged.
    const Case cases[] = {
        {0.5f, InOutQuad, 0.5f},
        {0.25f, InOutQuad, 0.125f},
        {0.0f, ExponentialEaseIn, 0.0f},
        {1.0f, ExponentialEaseOut, 1.0f},
        {0.5f, ExponentialEaseInOut, 0.5f},
        {0.7f, 31, 0.7f},
        {0.7f, -1, 0.7f},
        {0.3f, Linear, 0.3f},
        {0.5f, OutQuad, 0.75f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ApplyEasing(c.x, c.type), c.expected) << c.type << " at " << c.x;
    // The end value is written as a sum of three terms, which comes to 1.0, so that it is rounded
    // in float arithmetic.
    EXPECT_FLOAT_EQ(EaseBounceOut(1.0f), 10.8f - 20.52f + 10.72f);
    EXPECT_NEAR(EaseBounceOut(0.5f), 0.71875f, 1e-5f);
}

TEST(Easing, EveryCurveRunsFromZeroToOne)
{
    // The loop follows kEasingTypeCount, so a curve added to the count is checked here too. The
    // tolerance of 1e-3 is wide enough to hide a missing special case in the exponential curves;
    // the exact checks of their ends are in the test above.
    for (int type = 0; type < kEasingTypeCount; ++type)
    {
        EXPECT_NEAR(ApplyEasing(0.0f, type), 0.0f, 1e-3f) << type;
        EXPECT_NEAR(ApplyEasing(1.0f, type), 1.0f, 1e-3f) << type;
    }
}

TEST(Easing, BackAndElasticCurvesLeaveTheRange)
{
    for (const int type : {ElasticEaseIn, ElasticEaseOut, ElasticEaseInOut, BackEaseIn, BackEaseOut, BackEaseInOut})
    {
        // The limits start at the ends of the normal range, so they move only if a sample falls
        // outside it. The loop skips x = 0 and x = 1, and one overshoot on either side is enough.
        float low = 0.0f;
        float high = 1.0f;
        for (int i = 1; i < 100; ++i)
        {
            const float v = ApplyEasing(static_cast<float>(i) / 100.0f, type);
            low = std::min(low, v);
            high = std::max(high, v);
        }
        EXPECT_TRUE(low < 0.0f || high > 1.0f) << type;
    }
    // The back-in curve mirrors the back-out one.
    for (int i = 0; i <= 100; ++i)
    {
        // At x = 0.25, for instance, BackEaseIn is compared with one minus BackEaseOut at 0.75.
        const float x = static_cast<float>(i) / 100.0f;
        EXPECT_NEAR(ApplyEasing(x, BackEaseIn), 1.0f - ApplyEasing(1.0f - x, BackEaseOut), 1e-6f) << x;
    }
}

// Values of every curve at three points, worked out in double precision from the curves' definitions.
TEST(Easing, EveryCurveMatchesItsValuesAtSamplePoints)
{
    // Types are given as plain numbers, so the table also fixes the numbering of the curves:
    // reordering them fails here even if each formula is right.
    struct Row
    {
        int type;
        float at03;
        float at065;
        float at09;
    };
    // The points 0.3 and 0.65 lie on either side of the middle, so both halves of a split curve
    // are reached. Row 3 shows it: 2 * 0.3 * 0.3 = 0.18, then 1 - 2 * 0.35 * 0.35 = 0.755. The
    // table is not tied to kEasingTypeCount, so a new curve needs its own row.
    const Row rows[] = {
        {0, 0.3f, 0.65f, 0.9f},
        {1, 0.09f, 0.4225f, 0.81f},
        {2, 0.51f, 0.8775f, 0.99f},
        {3, 0.18f, 0.755f, 0.98f},
        {4, 0.027f, 0.274625f, 0.729f},
        {5, 0.657f, 0.957125f, 0.999f},
        {6, 0.108f, 0.8285f, 0.996f},
        {7, 0.0081f, 0.1785063f, 0.6561f},
        {8, 0.7599f, 0.9849938f, 0.9999f},
        {9, 0.0648f, 0.87995f, 0.9992f},
        {10, 0.00243f, 0.1160291f, 0.59049f},
        {11, 0.83193f, 0.9947478f, 0.99999f},
        {12, 0.03888f, 0.915965f, 0.99984f},
        {13, 0.1089935f, 0.4775014f, 0.8435655f},
        {14, 0.4539905f, 0.8526402f, 0.9876883f},
        {15, 0.2061074f, 0.7269952f, 0.9755283f},
        {16, 0.0460608f, 0.2400658f, 0.5641101f},
        {17, 0.7141428f, 0.9367497f, 0.9949874f},
        {18, 0.1f, 0.8570714f, 0.9898979f},
        {19, 0.0078125f, 0.08838835f, 0.5f},
        {20, 0.875f, 0.9889515f, 0.9980469f},
        {21, 0.03125f, 0.9375f, 0.9980469f},
        {22, -0.001222144f, 0.05740364f, -0.2269952f},
        {23, 0.876539f, 0.9915986f, 0.9982598f},
        {24, -0.009656781f, 0.9382695f, 1.00158f},
        {25, -0.01345085f, 0.1780993f, 0.6826475f},
        {26, 0.7513853f, 1.0091f, 1.00415f},
        {27, -0.177317f, 1.111656f, 1.054779f},
        {28, 0.08325f, 0.07359375f, 0.924375f},
        {29, 0.680625f, 0.7991875f, 1.0f},
        {30, 0.054f, 0.8403125f, 0.9561215f},
    };
    for (const Row& r : rows)
    {
        EXPECT_NEAR(ApplyEasing(0.3f, r.type), r.at03, 5e-5f) << r.type;
        EXPECT_NEAR(ApplyEasing(0.65f, r.type), r.at065, 5e-5f) << r.type;
        EXPECT_NEAR(ApplyEasing(0.9f, r.type), r.at09, 5e-5f) << r.type;
    }
}
