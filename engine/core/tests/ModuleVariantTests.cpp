/*
 * Exercises engine::ModuleVariant, which holds several alternative modules and runs one at a time,
 * and the crossfade gain applied to stereo blocks. A small stub module records its resets, and
 * three of them form a variant whose parameter list starts with the alternatives' parameters and
 * ends with its own. The variant tests follow a requested type until it becomes the active one.
 * The gain tests prepare a state from a smoother and then apply it to several blocks, which share
 * one rendered ramp.
 */
#include "engine/core/ChannelBuffers.h"
#include "engine/core/CrossfadeGain.h"
#include "engine/core/ModuleVariant.h"
#include "engine/core/UnitModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Stub alternative whose processing does nothing. It stores the flag of each ResetImpl call, so a
// test can tell both whether a reset arrived and whether it was a full one.
class Alternative : public dsp::UnitModule
{
public:
    // Has to equal the number of names handed to the base constructor below, since the variant's
    // index arithmetic builds on it.
    static constexpr uint32_t kParameterCount = 2;

    explicit Alternative(std::string name) : dsp::UnitModule(std::move(name), 2, 2, {"Drive", "Tone"}) {}

    void InitImpl(float, int32_t) override {}
    void ResetImpl(bool full) override { mResets.push_back(full); }
    bool UpdateParameters(const dsp::ProcessContext&) override { return true; }
    bool Process(const dsp::ProcessContext&) override { return true; }

    std::vector<bool> mResets;
};

// Three alternatives; the processing is the instance's business, so this one does nothing.
class Variant : public engine::ModuleVariant<2, 2, Alternative, Alternative, Alternative>
{
public:
    // Each tuple carries the constructor arguments of one alternative, in the order of the
    // template arguments.
    Variant()
        : ModuleVariant("Disto", 2, 2, std::make_tuple(std::string("MultiDist")), std::make_tuple(std::string("")),
                        std::make_tuple(std::string("Rectifier")))
    {
    }
    bool UpdateParameters(const dsp::ProcessContext&) override { return true; }
    bool Process(const dsp::ProcessContext&) override { return true; }

    // Own parameters come after those of the alternatives, so their enum value is offset by the
    // children's total.
    static constexpr uint32_t kModuleTypeIndex = kChildParameterCount + kModuleType;
    static constexpr uint32_t kFadeIndex = kChildParameterCount + kFadeOnModuleChange;
};

// Copies the name into a std::string because the view points into a buffer that ends with this
// call.
std::string NameOf(const dsp::Module& module, uint32_t index)
{
    dsp::BoundedStringBuffer<256> name;
    module.GetParameterName(index, name);
    return std::string(name.View());
}

TEST(ModuleVariant, OwnParametersFollowTheAlternatives)
{
    // Three alternatives with two parameters each, plus five own parameters: 3 * 2 + 5 = 11.
    static_assert(Variant::kParameterCount == 11);
    Variant variant;
    EXPECT_EQ(NameOf(variant, 0), "Disto_MultiDist_Drive");
    EXPECT_EQ(NameOf(variant, 2), "Disto_Drive"); // an alternative without a name adds nothing
    const char* const own[] = {"Disto_ModuleType", "Disto_Bypass", "Disto_CopyOnBypass", "Disto_CrossfadeOnBypass",
                               "Disto_FadeOnModuleChange"};
    // Own parameters start at index 6, right after the 3 * 2 parameters of the alternatives.
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(NameOf(variant, 6 + i), own[i]);
    // The type parameter has one step per alternative; the fade parameter is a two-step switch.
    EXPECT_EQ(variant.OwnParameter(0).mStepCount, 3.0f);
    EXPECT_EQ(variant.OwnParameter(4).mStepCount, 2.0f);
}

TEST(ModuleVariant, RequestedTypeSwitchesAtOnceOrWaitsForTheFade)
{
    Variant variant;
    EXPECT_EQ(variant.UpdateActiveType(), 0u);

    // With three steps, 0.5 * 3 = 1.5 floors to 1. The fade is still off here, so the next update
    // switches straight away.
    variant.SetParameter(Variant::kModuleTypeIndex, 0.5f); // alternative 1 of three
    EXPECT_EQ(variant.GetRequestedType(), 1u);
    EXPECT_EQ(variant.UpdateActiveType(), 1u);
    EXPECT_EQ(variant.GetActiveType(), 1u);

    variant.SetParameter(Variant::kFadeIndex, 1.0f);
    // The top of the range is capped at the last alternative, index 2.
    variant.SetParameter(Variant::kModuleTypeIndex, 1.0f);
    EXPECT_EQ(variant.GetRequestedType(), 2u);
    // With the fade on, UpdateActiveType keeps returning the old type however often it is called;
    // the switch has to come through SetActiveType.
    EXPECT_EQ(variant.UpdateActiveType(), 1u); // the fade switches it later
    EXPECT_EQ(variant.UpdateActiveType(), 1u);
    variant.SetActiveType(2);                  // ... as the fade logic does
    EXPECT_EQ(variant.UpdateActiveType(), 2u); // same as requested: nothing changes, fade or not

    variant.SetParameterPlain(Variant::kModuleTypeIndex, 0.0f);
    // Turning the fade off before the update lets the pending request for type 0 take effect at
    // once.
    variant.SetParameter(Variant::kFadeIndex, 0.0f);
    EXPECT_EQ(variant.UpdateActiveType(), 0u);
}

TEST(ModuleVariant, ResetModuleTouchesOnlyTheGivenAlternative)
{
    Variant variant;
    // A partial reset reaches the alternative with false, leaves its parameters undirtied and
    // still asks for an update.
    variant.ResetModule(2, false);
    EXPECT_TRUE(variant.Child<0>().mResets.empty());
    EXPECT_EQ(variant.Child<2>().mResets, (std::vector<bool> {false}));
    EXPECT_FALSE(variant.Child<2>().IsAnyDirty());
    EXPECT_TRUE(variant.Child<2>().NeedsUpdate());

    // A full reset additionally marks both parameters of the alternative dirty.
    variant.ResetModule(0, true);
    EXPECT_TRUE(variant.Child<0>().IsDirty(0) && variant.Child<0>().IsDirty(1));
    EXPECT_TRUE(variant.Child<1>().mResets.empty());

    // An index past the last alternative is ignored: 3 is the first invalid one, and UINT64_MAX
    // would show a truncating conversion. Without the bounds rule one of the counts could rise to
    // 2.
    variant.ResetModule(3, true);
    variant.ResetModule(UINT64_MAX, true);
    for (size_t n :
         {variant.Child<0>().mResets.size(), variant.Child<1>().mResets.size(), variant.Child<2>().mResets.size()})
        EXPECT_LE(n, 1u);
}

// Sixteen samples per channel, with the right one the negative of the left, so that swapped or
// mixed channels show up in the results.
struct StereoBlock
{
    explicit StereoBlock(float value) : mLeft(16, value), mRight(16, -value) {}
    dsp::AlignedFloatVector mLeft, mRight;
};

TEST(CrossfadeGain, SettledGainsScaleSilenceOrLeaveTheBlock)
{
    dsp::SmootherSRL smoother;
    dsp::AlignedFloatVector rampStorage(16);
    float* ramp = rampStorage.data();
    engine::CrossfadeGainState<dsp::SmootherSRL> state;
    // The state is filled by hand instead of through Prepare, which allows a settled gain of
    // exactly 0, 0.5 or 1 without running the smoother.
    state.mSmoother = &smoother;
    state.mRampBuffer = &ramp;
    state.mSettled = true;

    StereoBlock half(0.8f);
    state.mValue = 0.5f;
    engine::ApplyCrossfadeGain(16, half.mLeft.data(), half.mRight.data(), state);
    // The last left and the first right sample cover both ends of the block.
    EXPECT_EQ(half.mLeft[15], 0.4f);
    EXPECT_EQ(half.mRight[0], -0.4f);

    StereoBlock unity(0.8f);
    // At unity gain the block must stay as it is, bit for bit. The NaN is why memcmp is used: NaN
    // never compares equal to itself.
    unity.mLeft[3] = std::nanf("");
    const StereoBlock original = unity;
    state.mValue = 1.0f;
    engine::ApplyCrossfadeGain(16, unity.mLeft.data(), unity.mRight.data(), state);
    EXPECT_EQ(std::memcmp(unity.mLeft.data(), original.mLeft.data(), 16 * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(unity.mRight.data(), original.mRight.data(), 16 * sizeof(float)), 0);

    StereoBlock silent(0.8f);
    // NaN times 0 is still NaN, so this passes only if gain 0 writes zeros instead of multiplying.
    silent.mLeft[5] = std::nanf("");
    state.mValue = 0.0f;
    engine::ApplyCrossfadeGain(16, silent.mLeft.data(), silent.mRight.data(), state);
    for (int n = 0; n < 16; ++n)
        EXPECT_TRUE(silent.mLeft[n] == 0.0f && silent.mRight[n] == 0.0f) << n;
}

TEST(CrossfadeGain, AMovingGainRendersOneRampPerBlockForEveryCall)
{
    // 0.0625 s at 256 Hz are 16 samples, so the ramp from 0 to 1 spans exactly one block in steps
    // of 1/16.
    dsp::SmootherSRL srl(0.0625f);
    srl.SetSampleRate(256.0f); // exactly one sixteenth per sample
    srl.UpdateCoefficients();
    // Jump places the current value and SetTarget then sets it moving, so the order matters: a
    // state prepared from a resting smoother would be settled.
    srl.Jump(0.0f);
    srl.SetTarget(1.0f);
    dsp::SmootherLPF lpf(0.001);
    lpf.SetSampleRate(16000.0);
    lpf.UpdateCoefficients();
    lpf.Jump(0.0f);
    lpf.SetTarget(1.0f);

    dsp::AlignedFloatVector rampStorage(16);
    float* ramp = rampStorage.data();
    engine::CrossfadeGainState<dsp::SmootherSRL> srlState;
    srlState.Prepare(srl, &ramp);
    EXPECT_FALSE(srlState.mSettled);

    StereoBlock a(1.0f), b(2.0f);
    // The first call renders the ramp into the shared buffer and clears mRenderPending; the second
    // reuses that ramp for another block, so both get the same gain curve.
    engine::ApplyCrossfadeGain(16, a.mLeft.data(), a.mRight.data(), srlState);
    engine::ApplyCrossfadeGain(16, b.mLeft.data(), b.mRight.data(), srlState);
    EXPECT_FALSE(srlState.mRenderPending);
    for (int n = 0; n < 16; ++n)
    {
        // The gain moves before the first sample is scaled: sample 0 has 1/16 and sample 15
        // reaches 1.
        EXPECT_FLOAT_EQ(a.mLeft[n], static_cast<float>(n + 1) / 16.0f);
        EXPECT_EQ(b.mLeft[n], 2.0f * a.mLeft[n]);
        EXPECT_EQ(b.mRight[n], -2.0f * a.mLeft[n]);
    }
    EXPECT_EQ(srl.GetCurrent(), 1.0f); // advanced by one block only

    engine::CrossfadeGainState<dsp::SmootherLPF> lpfState;
    lpfState.Prepare(lpf, &ramp);
    StereoBlock c(1.0f), d(1.0f);
    engine::ApplyCrossfadeGain(16, c.mLeft.data(), c.mRight.data(), lpfState);
    // The low-pass approaches its target without arriving in one block, so a second advance would
    // change this value. The linear ramp, already at 1, could not show that.
    const double afterOneBlock = lpf.GetCurrent();
    engine::ApplyCrossfadeGain(16, d.mLeft.data(), d.mRight.data(), lpfState);
    EXPECT_EQ(lpf.GetCurrent(), afterOneBlock);
    EXPECT_EQ(std::memcmp(c.mLeft.data(), d.mLeft.data(), 16 * sizeof(float)), 0);
    // 0.001 s at 16 kHz are 16 samples, and over that time the remaining distance falls to
    // exp(-5), about 0.0067.
    EXPECT_NEAR(c.mLeft[15], 1.0 - std::exp(-5.0), 1e-6);
}
} // namespace
