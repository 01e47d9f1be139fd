/*
 * Checks the fast decibel-to-gain conversion against known values and against pow over -120 to 24
 * dB.
 */
#include "engine/core/GainMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
TEST(FastDbToGain, PrintedValues)
{
    EXPECT_EQ(dsp::FastDbToGain(0.0f), 1.0f);
    EXPECT_NEAR(dsp::FastDbToGain(-6.0206f), 0.5f, 1e-4f);
    // Below about -758.6 dB the result stays at 2^-126, the smallest normal float.
    EXPECT_NEAR(dsp::FastDbToGain(-800.0f), 1.1755e-38f, 1e-41f);
    EXPECT_EQ(dsp::FastDbToGain(-800.0f), dsp::FastDbToGain(-126.0f / 0.1660964f - 10.0f));
}

TEST(FastDbToGain, WithinATenThousandthOfTheExactGain)
{
    double worst = 0.0;
    for (float d = -120.0f; d <= 24.0f; d += 0.01f)
    {
        const double exact = std::pow(10.0, d / 20.0);
        worst = std::max(worst, std::fabs(dsp::FastDbToGain(d) - exact) / exact);
    }
    EXPECT_LT(worst, 1e-4);
}
} // namespace
