// The modulation effects' polynomial sine and cosine and the reverb's give the same bits over the
// arguments the effects use; only the effects' NaN handling is their own.

#include "engine/core/FastSinCos.h"
#include "engine/fx/ModulationFxMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace
{
TEST(PolynomialSine, EffectsAndReverbAgreeToTheBit)
{
    for (int i = -20000; i <= 20000; ++i)
    {
        const float x = static_cast<float>(i) * 0.00173f; // about -35 to 35 radians
        float s;
        float c;
        dsp::SinCosPoly(x, s, c);
        EXPECT_EQ(std::bit_cast<uint32_t>(dsp::modfx::PolySin(x)), std::bit_cast<uint32_t>(s)) << x;
        EXPECT_EQ(std::bit_cast<uint32_t>(dsp::modfx::PolyCos(x)), std::bit_cast<uint32_t>(c)) << x;
    }
}

TEST(PolynomialSine, EffectsMapNaNToRest)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(dsp::modfx::PolySin(nan), 0.0f);
    EXPECT_EQ(dsp::modfx::PolyCos(nan), 1.0f);
}
} // namespace
