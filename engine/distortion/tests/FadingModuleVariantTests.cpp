/*
 * Tests a module that runs one of three alternatives and fades between them, then the channel
 * adapters and the plain bypass modules. Probe alternatives multiply their first input by 1, 2 or
 * 3, so with a constant input of 1 the output level tells which one played and how far a ramp has
 * come. They also count resets and process calls and keep the channel pointers they were handed,
 * which shows the routing. The fixture owns one variant and one rig; parameters set between blocks
 * show their effect in the next rendered block.
 */
#include "engine/core/ModuleAdapters.h"
#include "engine/distortion/BypassModules.h"
#include "engine/distortion/FadingModuleVariant.h"

#include "engine/distortion/tests/PreampTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// An alternative that writes factor x input c to output c and records what it saw.
template <uint32_t In, uint32_t Out>
class Probe : public dsp::UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 1;

    Probe(std::string name, float factor) : dsp::UnitModule(std::move(name), In, Out, {"Level"}), mFactor(factor) {}

    void InitImpl(float, int32_t) override {}
    // The tests compare this with a count read just before the step they check, so resets made
    // during setup don't matter.
    void ResetImpl(bool) override { ++mResets; }
    // The declared parameter never changes mFactor, so the output level depends on the input and
    // the alternative alone.
    bool UpdateParameters(const dsp::ProcessContext&) override { return true; }
    bool Process(const dsp::ProcessContext& context) override
    {
        ++mProcessed;
        // Keeps the pointers of the latest call only, not the samples, so a test can compare them
        // with the rig's own channel addresses.
        mSeenInputs.assign(context.mInputs, context.mInputs + context.mInputCount);
        mSeenOutputs.assign(context.mOutputs, context.mOutputs + context.mOutputCount);
        for (uint32_t c = 0; c < context.mOutputCount; ++c)
        {
            // An adapter may pass null for an output the host does not have, so it is skipped
            // rather than written.
            float* out = context.mOutputs[c];
            if (out == nullptr)
                continue;
            // Output c reads only input c. With one output, inputs 1 and up never change the
            // sound; their routing shows in mSeenInputs alone.
            const float* in = c < context.mInputCount ? context.mInputs[c] : nullptr;
            for (uint32_t i = 0; i < context.mBlockSize; ++i)
                out[i] = in != nullptr ? mFactor * in[i] : 0.0f;
        }
        return true;
    }

    float mFactor;
    int mResets = 0;
    int mProcessed = 0;
    std::vector<float*> mSeenInputs;
    std::vector<float*> mSeenOutputs;
};

using Alt0 = Probe<1, 1>;
using Alt1 = Probe<3, 1>;
using Alt2 = Probe<2, 1>;

// One input and one output are shared by the three alternatives. The variant's own parameters come
// after those of its children, hence the kChildParameterCount offset in each index below.
class TestVariant : public engine::FadingModuleVariant<1, 1, Alt0, Alt1, Alt2>
{
public:
    static constexpr uint32_t kParameterCount = kChildParameterCount + 5;
    static constexpr uint32_t kType = kChildParameterCount + kModuleType;
    static constexpr uint32_t kBypassIndex = kChildParameterCount + kBypass;
    static constexpr uint32_t kCopy = kChildParameterCount + kCopyOnBypass;
    static constexpr uint32_t kCrossfade = kChildParameterCount + kCrossfadeOnBypass;
    static constexpr uint32_t kFade = kChildParameterCount + kFadeOnModuleChange;

    TestVariant()
        : FadingModuleVariant("Disto", 0, std::make_tuple(std::string("A"), 1.0f),
                              std::make_tuple(std::string("B"), 2.0f), std::make_tuple(std::string("C"), 3.0f))
    {
    }
};

constexpr float kRate = 6400.0f; // the 25 ms change fade spans 160 samples, the 50 ms bypass fade 320
// The change fade is 2.5 blocks long and so ends inside a block, while the bypass fade is exactly
// 5 blocks long.
constexpr uint32_t kBlock = 64;

class FadingModuleVariantTest : public ::testing::Test
{
protected:
    // Four inputs are the most the variant asks for: the shared one, two more for B and one more
    // for C.
    FadingModuleVariantTest() : rig(kBlock, 4, 1)
    {
        variant.Init(kRate, kBlock);
        rig.Fill(0, 1.0f);
    }

    // Runs one block with a constant input of 1; returns the output block.
    std::vector<float> Block()
    {
        // Only input 0 is filled, as it is the one input the probes turn into sound.
        rig.Fill(0, 1.0f);
        rig.Run(variant);
        return std::vector<float>(rig.Out(0), rig.Out(0) + kBlock);
    }

    // The plain value is the index of the alternative, not a value scaled to 0..1.
    void SetType(uint32_t type) { variant.SetParameterPlain(TestVariant::kType, static_cast<float>(type)); }

    template <std::size_t I>
    auto& Alt()
    {
        return variant.Child<I>();
    }

    preamptest::Rig rig;
    TestVariant variant;
};

TEST_F(FadingModuleVariantTest, DeclaresSharedInputsPlusEachAlternativesSlice)
{
    EXPECT_EQ(variant.GetUsedInputCount(), 4u); // 1 shared + 2 for B + 1 for C
    EXPECT_EQ(variant.GetInputCount(), 4);
    EXPECT_EQ(variant.GetOutputCount(), 1);
    // B's own inputs start after the shared one, at 1. It takes 3 - 1 = 2 of them, so C's start at
    // 3.
    EXPECT_EQ(variant.GetSliceStart(1), 1u);
    EXPECT_EQ(variant.GetSliceStart(2), 3u);

    Block();
    ASSERT_EQ(Alt<0>().mSeenInputs.size(), 1u);
    EXPECT_EQ(Alt<0>().mSeenInputs[0], rig.In(0));

    SetType(1);
    Block();
    ASSERT_EQ(Alt<1>().mSeenInputs.size(), 3u);
    EXPECT_EQ(Alt<1>().mSeenInputs[1], rig.In(1));
    EXPECT_EQ(Alt<1>().mSeenInputs[2], rig.In(2));

    SetType(2);
    Block();
    ASSERT_EQ(Alt<2>().mSeenInputs.size(), 2u);
    EXPECT_EQ(Alt<2>().mSeenInputs[0], rig.In(0));
    // C's second input is rig input 3, not 1: inputs 1 and 2 belong to B even while C plays.
    EXPECT_EQ(Alt<2>().mSeenInputs[1], rig.In(3));
}

TEST_F(FadingModuleVariantTest, RunsAlternativeZeroAfterInit)
{
    for (float v : Block())
        EXPECT_EQ(v, 1.0f);
    EXPECT_EQ(Alt<1>().mProcessed + Alt<2>().mProcessed, 0);
}

TEST_F(FadingModuleVariantTest, TypeChangeWithoutFadeResetsAndRunsTheNewAlternativeAtOnce)
{
    Block();
    const int resets = Alt<2>().mResets;
    SetType(2);
    for (float v : Block())
        EXPECT_EQ(v, 3.0f);
    EXPECT_EQ(Alt<2>().mResets, resets + 1);
}

TEST_F(FadingModuleVariantTest, TypeChangeWithFadeFadesOutTheOldThenFadesInTheNew)
{
    variant.SetParameterPlain(TestVariant::kFade, 1.0f);
    Block();
    SetType(1);
    std::vector<float> out;
    for (int b = 0; b < 8; ++b)
    {
        // Eight blocks are 512 samples: 192 until the fade-out's last block ends, 160 of fade-in,
        // and the rest at full level.
        const auto block = Block();
        out.insert(out.end(), block.begin(), block.end());
    }
    // Fade-out over 160 samples of alternative A (factor 1), then B (factor 2) fades in over 160.
    EXPECT_NEAR(out[0], 1.0f - 1.0f / 160.0f, 1e-6f);
    EXPECT_NEAR(out[79], 0.5f, 1e-5f);
    EXPECT_NEAR(out[159], 0.0f, 1e-6f);
    EXPECT_EQ(out[191], 0.0f); // the rest of the block in which the ramp reached 0
    EXPECT_NEAR(out[192], 2.0f / 160.0f, 1e-6f);
    EXPECT_NEAR(out[192 + 159], 2.0f, 1e-5f);
    EXPECT_EQ(out[511], 2.0f);
}

TEST_F(FadingModuleVariantTest, TwoRequestsDuringOneFadeEndOnTheLastAndResetEach)
{
    variant.SetParameterPlain(TestVariant::kFade, 1.0f);
    Block();
    const int resetsB = Alt<1>().mResets;
    const int resetsC = Alt<2>().mResets;
    SetType(1);
    Block();
    SetType(2);
    // After two blocks the fade-out is at 128 of 160 samples, so A is still playing when the
    // second request arrives.
    Block();
    EXPECT_EQ(Alt<1>().mResets, resetsB + 1);
    EXPECT_EQ(Alt<2>().mResets, resetsC + 1);
    std::vector<float> last;
    for (int b = 0; b < 8; ++b)
        last = Block();
    EXPECT_EQ(last.back(), 3.0f);
    // B was reset by its request but replaced before the fade-out ended, so it never ran.
    EXPECT_EQ(Alt<1>().mProcessed, 0);
}

TEST_F(FadingModuleVariantTest, RequestBackToThePlayingAlternativeResetsItAndFadesItBackIn)
{
    variant.SetParameterPlain(TestVariant::kFade, 1.0f);
    Block();
    SetType(1);
    Block();
    const int resetsA = Alt<0>().mResets;
    SetType(0);
    // The gain falls from 1 - 65/160, about 0.59, to 1 - 128/160 = 0.2 in this block: the request
    // back does not turn the ramp around.
    const auto during = Block();
    EXPECT_EQ(Alt<0>().mResets, resetsA + 1);
    EXPECT_LT(during.back(), during.front()); // still fading out
    std::vector<float> out;
    for (int b = 0; b < 6; ++b)
    {
        const auto block = Block();
        out.insert(out.end(), block.begin(), block.end());
    }
    EXPECT_EQ(out.back(), 1.0f);
    EXPECT_EQ(Alt<1>().mProcessed, 0);
    EXPECT_NE(std::find(out.begin(), out.end(), 0.0f), out.end()); // it reached silence on the way
}

TEST_F(FadingModuleVariantTest, FadeSwitchedOffDuringAFadeSwitchesAtOnce)
{
    variant.SetParameterPlain(TestVariant::kFade, 1.0f);
    Block();
    SetType(2);
    Block();
    // The fade-out has reached 1 - 64/160 = 0.6 here. The rest of it is dropped, and the next
    // block is C at full level from its first sample.
    variant.SetParameterPlain(TestVariant::kFade, 0.0f);
    for (float v : Block())
        EXPECT_EQ(v, 3.0f);
}

TEST_F(FadingModuleVariantTest, BypassSilencesOrCopiesTheInput)
{
    Block();
    variant.SetParameterPlain(TestVariant::kBypassIndex, 1.0f);
    for (float v : Block())
        EXPECT_EQ(v, 0.0f);
    variant.SetParameterPlain(TestVariant::kCopy, 1.0f);
    SetType(2);
    for (float v : Block())
        EXPECT_EQ(v, 1.0f); // input 0 unchanged
    // The type change is accepted during the bypass, but the chosen alternative is not processed;
    // had it played, the output would be 3.
    EXPECT_EQ(Alt<2>().mProcessed, 0);
}

TEST_F(FadingModuleVariantTest, CrossfadeSwitchedOnAtGainZeroTakesTheNextBypassAtOnce)
{
    Block();
    variant.SetParameterPlain(TestVariant::kCrossfade, 1.0f);
    Block(); // the bypass gain stays at 0 although nothing is bypassed
    variant.SetParameterPlain(TestVariant::kBypassIndex, 1.0f);
    for (float v : Block())
        EXPECT_EQ(v, 0.0f);
    // Read while bypassed, so the one extra reset counted below belongs to leaving the bypass.
    const int resets = Alt<0>().mResets;
    variant.SetParameterPlain(TestVariant::kBypassIndex, 0.0f);
    std::vector<float> fadeIn;
    for (int b = 0; b < 6; ++b)
    {
        const auto block = Block();
        fadeIn.insert(fadeIn.end(), block.begin(), block.end());
    }
    EXPECT_EQ(Alt<0>().mResets, resets + 1);
    EXPECT_NEAR(fadeIn[0], 1.0f / 320.0f, 1e-6f);
    EXPECT_NEAR(fadeIn[159], 0.5f, 1e-5f);
    // The ramp is full after 320 of the 384 samples rendered.
    EXPECT_EQ(fadeIn[383], 1.0f);
    // The gain is now 1, so this bypass ramps down, unlike the first one, which found it at 0.
    variant.SetParameterPlain(TestVariant::kBypassIndex, 1.0f);
    const auto fadeOut = Block();
    EXPECT_NEAR(fadeOut[0], 1.0f - 1.0f / 320.0f, 1e-6f);
}

TEST_F(FadingModuleVariantTest, AfterInitWithCrossfadeTheFirstBypassFadesOut)
{
    variant.SetParameterPlain(TestVariant::kCrossfade, 1.0f);
    // Init with the crossfade already on starts the bypass gain at 1, so no earlier fade-in is
    // needed.
    variant.Init(kRate, kBlock);
    Block();
    variant.SetParameterPlain(TestVariant::kBypassIndex, 1.0f);
    const auto out = Block();
    EXPECT_NEAR(out[0], 1.0f - 1.0f / 320.0f, 1e-6f);
    // After 64 of 320 samples the gain is 1 - 64/320 = 0.8.
    EXPECT_GT(out.back(), 0.7f);
}

TEST_F(FadingModuleVariantTest, MissingInputsLeaveTheOutputsAlone)
{
    // 7 is a level no probe gives for an input of 1, so finding it afterwards shows that nothing
    // was written.
    rig.FillOutput(0, 7.0f);
    // One input fewer than the four declared is refused, although A, the alternative playing,
    // needs only the first.
    rig.Context().mInputCount = 3;
    EXPECT_FALSE(variant.Process(rig.Context()));
    EXPECT_EQ(rig.Out(0)[0], 7.0f);
}

// The channel adapters.
class WideProbe : public Probe<12, 2>
{
public:
    WideProbe() : Probe<12, 2>("ParamEq", 1.0f) {}
};

TEST(IOSubset, HandsTheWrappedModuleItsNativeCountsWithNullPadding)
{
    // Outside, the adapter shows 1 input and 1 output; the wrapped module still gets arrays of 12
    // and 2, with null for each channel the host lacks.
    engine::IOSubset<WideProbe, 1, 1> adapted;
    EXPECT_EQ(adapted.GetInputCount(), 1);
    EXPECT_EQ(adapted.GetOutputCount(), 1);
    preamptest::Rig rig(8, 1, 1);
    adapted.Init(48000.0f, 8);
    ASSERT_TRUE(rig.Run(adapted));
    ASSERT_EQ(adapted.mSeenInputs.size(), 12u);
    EXPECT_EQ(adapted.mSeenInputs[0], rig.In(0));
    for (uint32_t i = 1; i < 12; ++i)
        EXPECT_EQ(adapted.mSeenInputs[i], nullptr);
    ASSERT_EQ(adapted.mSeenOutputs.size(), 2u);
    EXPECT_EQ(adapted.mSeenOutputs[0], rig.Out(0));
    EXPECT_EQ(adapted.mSeenOutputs[1], nullptr);
}

class FiveInFourOut : public Probe<5, 4>
{
public:
    FiveInFourOut() : Probe<5, 4>("MultiDist", 1.0f) {}
};

TEST(IgnoreInputs, DropsOneInputAndShiftsTheRest)
{
    // The inner adapter adds an input at index 2 that the module never sees, making 5 into 6. The
    // outer one then exposes all 6 inputs but only 2 of the 4 outputs.
    engine::IOSubset<engine::IgnoreInputs<FiveInFourOut, 2>, 6, 2> adapted;
    EXPECT_EQ(adapted.GetInputCount(), 6);
    EXPECT_EQ(adapted.GetNativeInputCount(), 6u);
    preamptest::Rig rig(8, 6, 2);
    adapted.Init(48000.0f, 8);
    ASSERT_TRUE(rig.Run(adapted));
    ASSERT_EQ(adapted.mSeenInputs.size(), 5u);
    // Inputs before the dropped index keep their place, and later ones move down by one: the
    // module's input 2 is the rig's input 3.
    const uint32_t expected[5] = {0, 1, 3, 4, 5};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(adapted.mSeenInputs[i], rig.In(expected[i]));
    ASSERT_EQ(adapted.mSeenOutputs.size(), 4u);
    EXPECT_EQ(adapted.mSeenOutputs[1], rig.Out(1));
    EXPECT_EQ(adapted.mSeenOutputs[2], nullptr);
    EXPECT_EQ(adapted.mSeenOutputs[3], nullptr);
}

TEST(BypassModules, CopyTheirChannels)
{
    Processor::BypassModule bypass;
    EXPECT_EQ(bypass.GetName(), "");
    EXPECT_EQ(bypass.GetInputCount(), 1);
    preamptest::Rig mono(8, 1, 1);
    mono.Fill(0, 0.25f);
    bypass.Init(48000.0f, 8);
    ASSERT_TRUE(mono.Run(bypass));
    EXPECT_EQ(mono.Out(0)[7], 0.25f);

    Processor::BypassedModule bypassed;
    EXPECT_EQ(bypassed.GetInputCount(), 3);
    EXPECT_EQ(bypassed.GetOutputCount(), 2);
    dsp::BoundedStringBuffer<64> name;
    bypassed.GetParameterName(0, name);
    EXPECT_EQ(std::string(name.View()), "BypassUselessParam");
    preamptest::Rig stereo(8, 3, 2);
    stereo.Fill(0, 0.5f);
    // Opposite signs on the two channels would reveal a swap or a mix of them.
    stereo.Fill(1, -0.5f);
    bypassed.Init(48000.0f, 8);
    ASSERT_TRUE(stereo.Run(bypassed));
    EXPECT_EQ(stereo.Out(0)[3], 0.5f);
    EXPECT_EQ(stereo.Out(1)[3], -0.5f);
}
} // namespace
