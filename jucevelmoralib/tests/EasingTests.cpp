// The easing curves: their names, the branches of the split curves, the ends of every curve and the overshoot
// of the back and elastic curves.
#include "jucevelmoralib/src/actions/Easing.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace JuceVelmoraLib;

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
    const Case cases[] = {
        {0.5f, InOutQuad, 0.5f},          {0.25f, InOutQuad, 0.125f},     {0.0f, ExponentialEaseIn, 0.0f},
        {1.0f, ExponentialEaseOut, 1.0f}, {0.5f, ExponentialEaseInOut, 0.5f}, {0.7f, 31, 0.7f},
        {0.7f, -1, 0.7f},                 {0.3f, Linear, 0.3f},           {0.5f, OutQuad, 0.75f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ApplyEasing(c.x, c.type), c.expected) << c.type << " at " << c.x;
    EXPECT_FLOAT_EQ(EaseBounceOut(1.0f), 10.8f - 20.52f + 10.72f);
    EXPECT_NEAR(EaseBounceOut(0.5f), 0.71875f, 1e-5f);
}

TEST(Easing, EveryCurveRunsFromZeroToOne)
{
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
        const float x = static_cast<float>(i) / 100.0f;
        EXPECT_NEAR(ApplyEasing(x, BackEaseIn), 1.0f - ApplyEasing(1.0f - x, BackEaseOut), 1e-6f) << x;
    }
}
