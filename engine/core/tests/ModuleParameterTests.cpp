/*
 * Checks how dsp::ModuleParameter converts between a normalized value in 0..1 and the plain value
 * a module works with, for stepped and for mapped parameters. Storing one form marks the other as
 * stale, and the getter for the stale form does the conversion. The block conversion is held
 * against the scalar one, and the modulated getters add an input signal to the normalized value
 * before converting it. The tests read the parameter's public state directly, so they also pin
 * when a conversion happens and not just its result.
 */
#include "basictools/CException.h"
#include "engine/core/ChannelBuffers.h"
#include "engine/core/ModuleParameter.h"
#include "engine/core/ProcessContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using dsp::ModuleParameter;

TEST(ModuleParameter, SteppedValuesFloorAndCapAtTheLastValue)
{
    // Five steps from 0 in steps of 1 end at 0 + 4 * 1 = 4, so the maximum is one less than the
    // count.
    ModuleParameter stepped("Steps", 5u, 0.0f, 1.0f);
    EXPECT_EQ(stepped.mKind, ModuleParameter::kKindStepped);
    EXPECT_EQ(stepped.mMax, 4.0f);
    // The value is floor(normalized * 5): 0.19 gives 0.95 and so 0, 0.5 gives 2.5 and so 2. At 1.0
    // the product is 5, one past the last step, and the cap brings it back to 4.
    const struct
    {
        float normalized;
        float plain;
    } cases[] = {{0.0f, 0.0f}, {0.19f, 0.0f}, {0.2f, 1.0f}, {0.5f, 2.0f}, {0.99f, 4.0f}, {1.0f, 4.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(stepped.NormalizedToPlain(c.normalized), c.plain) << c.normalized;
    // The way back divides by the step count minus one, 2 / 4 = 0.5, and 0.5 floors to step 2
    // again.
    EXPECT_EQ(stepped.PlainToNormalized(2.0f), 0.5f);

    // A negative step counts down from the start value, which is the upper end.
    ModuleParameter down("Down", 5u, 4.0f, -1.0f);
    EXPECT_EQ(down.mMin, 0.0f);
    EXPECT_EQ(down.mMax, 4.0f);
    EXPECT_EQ(down.GetPlain(), 4.0f);
    EXPECT_EQ(down.NormalizedToPlain(0.0f), 4.0f);
    EXPECT_EQ(down.NormalizedToPlain(0.5f), 2.0f);
    EXPECT_EQ(down.NormalizedToPlain(1.0f), 0.0f);
    // Plain 1 is three steps down from 4, hence 3 / 4.
    EXPECT_EQ(down.PlainToNormalized(1.0f), 0.75f);
}

TEST(ModuleParameter, MappedValuesGoThroughTheKnobMapping)
{
    ModuleParameter cutoff("Cutoff", MappingTools::kMappingLinear, 20.0f, 20000.0f, 1.0f);
    EXPECT_EQ(cutoff.GetPlain(), 20.0f);
    // 20 + 0.5 * 19980 = 10010.
    EXPECT_EQ(cutoff.NormalizedToPlain(0.5f), 10010.0f);
    // NaN lands on the lower end rather than spreading into the plain value.
    EXPECT_EQ(cutoff.NormalizedToPlain(std::nanf("")), 20.0f);

    ModuleParameter reversed("Reversed");
    reversed.SetMapping(MappingTools::kMappingLinear, 0.0f, 10.0f, 1.0f, 0.5f, true);
    EXPECT_EQ(reversed.mKind, 1);
    // Reversal flips the normalized value first: (1 - 0.25) * 10 = 7.5.
    EXPECT_EQ(reversed.NormalizedToPlain(0.25f), 7.5f);
    EXPECT_EQ(reversed.PlainToNormalized(7.5f), 0.25f);

    ModuleParameter identity("Identity");
    EXPECT_EQ(identity.NormalizedToPlain(0.3f), 0.3f);

    // The constructor itself rejects a mapping type outside the enum, so no half-built parameter
    // exists.
    EXPECT_THROW(ModuleParameter("Bad", static_cast<MappingTools::PotardMappingType>(17), 0.0f, 1.0f, 1.0f),
                 Velmora::CException);
}

TEST(ModuleParameter, ValuesConvertLazilyAndOnce)
{
    ModuleParameter stepped("Steps", 5u, 0.0f, 1.0f);
    stepped.StorePlain(3.0f);
    EXPECT_EQ(stepped.mState, ModuleParameter::kStateNormalizedStale);
    EXPECT_EQ(stepped.GetNormalized(), 0.75f);
    EXPECT_EQ(stepped.mState, ModuleParameter::kStateCurrent);

    // The old plain value 3 stays in mPlain until GetPlain converts: 0.25 * 5 = 1.25 floors to 1.
    stepped.StoreNormalized(0.25f);
    EXPECT_EQ(stepped.mState, ModuleParameter::kStatePlainStale);
    EXPECT_EQ(stepped.mPlain, 3.0f); // not converted yet
    EXPECT_EQ(stepped.GetPlain(), 1.0f);
    EXPECT_EQ(stepped.mState, ModuleParameter::kStateCurrent);
}

TEST(ModuleParameter, BlockConversionMatchesTheScalarOne)
{
    ModuleParameter exponential("Exp", MappingTools::kMappingExp, 10.0f, 1000.0f, 3.0f);
    ModuleParameter stepped("Steps", 8u, 1.0f, 2.0f);
    dsp::AlignedFloatVector in(16), out(16);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(i) / 15.0f * 1.2f - 0.1f; // a little outside 0..1 at both ends
    for (ModuleParameter* parameter : {&exponential, &stepped})
    {
        parameter->NormalizedToPlainBlock(out.data(), in.data(), 16);
        for (size_t i = 0; i < in.size(); ++i)
        {
            // The exponential curve is compared at the clamped input with a relative tolerance,
            // while the stepped one must match the scalar call exactly, even for -0.1 and 1.1.
            const float expected = parameter->NormalizedToPlain(in[i] < 0.0f ? 0.0f : (in[i] > 1.0f ? 1.0f : in[i]));
            if (parameter == &stepped)
                EXPECT_EQ(out[i], parameter->NormalizedToPlain(in[i])) << i;
            else
                EXPECT_NEAR(out[i], expected, std::fabs(expected) * 1e-5f) << i;
        }
    }
}

TEST(ModuleParameter, ModulationCountsOnlyWhenTheInputIsActive)
{
    ModuleParameter level("Level", MappingTools::kMappingLinear, 0.0f, 10.0f, 1.0f);
    level.StoreNormalized(0.9f);

    // Starting at index 4 leaves room for the flag at index 3, and the four samples end well
    // inside the twelve floats.
    dsp::AlignedFloatVector storage(12, 0.3f);
    float* modulation = storage.data() + 4; // the active flag sits just before the first sample
    float* inputs[2] = {nullptr, modulation};
    dsp::ProcessContext context;
    context.mInputs = inputs;
    context.mInputCount = 2;
    context.mBlockSize = 4;

    modulation[-1] = 0.0f;
    EXPECT_EQ(level.GetModulatedPlain(context, 1), 9.0f); // inactive: the plain value
    EXPECT_EQ(level.GetModulatedPlain(context, 0), 9.0f); // unconnected
    EXPECT_EQ(level.GetModulatedPlain(context, 5), 9.0f); // beyond the context's inputs

    modulation[-1] = 1.0f;
    EXPECT_EQ(level.GetModulatedPlain(context, 1), 10.0f); // 0.9 + 0.3 clamped to 1
    modulation[0] = -0.4f;
    modulation[1] = std::nanf("");
    dsp::AlignedFloatVector out(4);
    level.GetModulatedPlainBlock(context, 1, out.data());
    // 0.9 - 0.4 = 0.5 gives 5, and the untouched 0.3 in sample 2 clamps to 1 and gives 10.
    EXPECT_FLOAT_EQ(out[0], 5.0f);
    EXPECT_EQ(out[1], 0.0f); // NaN becomes 0
    EXPECT_EQ(out[2], 10.0f);
    EXPECT_EQ(level.GetPlain(), 9.0f); // nothing cached
}
} // namespace
