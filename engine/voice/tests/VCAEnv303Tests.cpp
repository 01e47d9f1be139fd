#include "engine/voice/VCAEnv303.h"

#include "testkit/ModuleBlockRig.h"
#include "testkit/SignalAnalysis.h"

#include "engine/core/WideKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using Env = Processor::VCAEnv303;
using testkit::BlockRig;

constexpr float kRate = 88200.0f; // the engine runs the amplifier stage at twice 44.1 kHz
constexpr uint32_t kBlock = 88;

struct EnvFixture
{
    explicit EnvFixture(float accentAmount = 0.0f) : rig(2, 1, kBlock)
    {
        env.SetParameter(Env::kAccentAmt, accentAmount);
        env.Init(kRate, kBlock);
        rig.SetActive(Env::kInAccentAmt, false);
        Run(2);
    }

    // Gate and trigger in one block, as the sequencer sends a new note (a gate that was still on
    // closes and reopens within the block).
    void NoteOn(bool accent)
    {
        env.SetParameter(Env::kAccent, accent ? 1.0f : 0.0f);
        env.SetParameter(Env::kGate, 0.0f);
        env.SetParameter(Env::kGate, 1.0f);
        env.SetParameter(Env::kTrigIn, 1.0f);
        Run(1);
        env.SetParameter(Env::kTrigIn, 0.0f);
    }
    void NoteOff()
    {
        env.SetParameter(Env::kGate, 0.0f);
        Run(1);
    }
    void Run(uint32_t blocks) { rig.RunBlocks(env, blocks, out); }
    void RunSeconds(double seconds) { Run(static_cast<uint32_t>(seconds * kRate / kBlock)); }
    size_t Mark() const { return out.size(); }
    double PeakFrom(size_t from) const { return testkit::Peak(out.data() + from, out.size() - from); }

    Env env;
    BlockRig rig;
    std::vector<float> out;
};

double Ms(size_t samples)
{
    return 1000.0 * static_cast<double>(samples) / kRate;
}
} // namespace

TEST(VCAEnv303, NoteRisesInAboutOneMillisecondAndDecaysOverTenSeconds)
{
    EnvFixture f;
    const size_t start = f.Mark();
    f.NoteOn(false);
    f.RunSeconds(1.5);
    const auto peak = std::max_element(f.out.begin() + static_cast<std::ptrdiff_t>(start), f.out.end());
    EXPECT_NEAR(*peak, 0.2777f, 0.01f);
    // 1.2 ms attack behind the 300 Hz smoothing: 90 % of the peak between 1 and 3 ms.
    const auto rise = std::find_if(f.out.begin() + static_cast<std::ptrdiff_t>(start), f.out.end(),
                                   [&](float y) { return y >= 0.9f * *peak; });
    EXPECT_GT(Ms(static_cast<size_t>(rise - f.out.begin()) - start), 1.0);
    EXPECT_LT(Ms(static_cast<size_t>(rise - f.out.begin()) - start), 3.0);

    // The decay curve 2.0696 / (2^(0.0971 + 14.43 t / 10.434 s) + 1) at t = 1 s.
    const size_t oneSecond = start + static_cast<size_t>(1.0012 * kRate);
    const double expected = 0.2777036 * 2.0696068 / (std::pow(2.0, 0.097080424 + 14.430059 * 1.0 / 10.434) + 1.0);
    EXPECT_NEAR(f.out[oneSecond], expected, expected * 0.01);
    EXPECT_EQ(f.env.GetMainStage(), Env::kMainDecay);
}

TEST(VCAEnv303, GateOffReleasesInFifteenMillisecondsToExactSilence)
{
    EnvFixture f;
    f.NoteOn(false);
    f.RunSeconds(0.1);
    const float held = f.out.back();
    EXPECT_FALSE(f.env.IsFinished());
    f.NoteOff();
    EXPECT_EQ(f.env.GetMainStage(), Env::kMainRelease);
    const size_t from = f.Mark();
    f.RunSeconds(0.014);
    EXPECT_LE(f.PeakFrom(from), held);
    EXPECT_GT(f.out.back(), 0.0f);
    f.RunSeconds(0.03);
    EXPECT_EQ(f.env.GetMainStage(), Env::kMainIdle);
    EXPECT_EQ(f.out.back(), 0.0f);
    EXPECT_TRUE(f.env.IsFinished());
}

TEST(VCAEnv303, GateOffDuringTheAttackReleasesFromTheHeldLevel)
{
    EnvFixture f;
    f.env.SetParameter(Env::kAccent, 0.0f);
    f.env.SetParameter(Env::kGate, 1.0f);
    f.env.SetParameter(Env::kTrigIn, 1.0f);
    // A quarter of a block: stop the gate inside the 1.2 ms attack.
    f.rig.context.mBlockSize = 44;
    f.Run(1);
    EXPECT_EQ(f.env.GetMainStage(), Env::kMainAttack);
    const float level = f.env.GetMainValue();
    ASSERT_LT(level, 0.9f);
    f.env.SetParameter(Env::kTrigIn, 0.0f);
    f.NoteOff();
    EXPECT_EQ(f.env.GetMainStage(), Env::kMainRelease);
    EXPECT_LE(f.env.GetMainValue(), level);
    f.rig.context.mBlockSize = kBlock;
    f.RunSeconds(0.03);
    EXPECT_EQ(f.out.back(), 0.0f);
}

TEST(VCAEnv303, RetriggerContinuesFromTheCurrentLevel)
{
    EnvFixture f;
    f.NoteOn(false);
    f.RunSeconds(0.5);
    const float before = f.out.back();
    const size_t from = f.Mark();
    f.NoteOn(false);
    EXPECT_EQ(f.env.GetMainStage(), Env::kMainDecay); // a whole block is longer than the attack
    const float lowest = *std::min_element(f.out.begin() + static_cast<std::ptrdiff_t>(from), f.out.end());
    EXPECT_GE(lowest, before * 0.999f);
    f.RunSeconds(0.01);
    EXPECT_NEAR(f.PeakFrom(from), 0.2777, 0.01);
}

TEST(VCAEnv303, LegatoTriggerRestartsOnlyAnAccentThatJustTurnedOn)
{
    EnvFixture f(1.0f);
    f.NoteOn(false);
    f.RunSeconds(0.3);
    const float level = f.out.back();

    // Legato without accent change: the main envelope goes on decaying.
    f.env.SetParameter(Env::kTrigIn, 1.0f);
    f.Run(1);
    f.env.SetParameter(Env::kTrigIn, 0.0f);
    EXPECT_EQ(f.env.GetMainStage(), Env::kMainDecay);
    EXPECT_EQ(f.env.GetAccentStage(), Env::kAccentIdle);
    EXPECT_LT(f.out.back(), level);

    // Legato with the accent just switched on: the accent bump at the level of input 0.
    f.rig.Fill(Env::kInAccentLevel, 0.8f);
    f.env.SetParameter(Env::kAccent, 1.0f);
    f.env.SetParameter(Env::kTrigIn, 1.0f);
    const size_t from = f.Mark();
    f.Run(1);
    f.env.SetParameter(Env::kTrigIn, 0.0f);
    EXPECT_EQ(f.env.GetAccentStage(), Env::kAccentAttackStage);
    EXPECT_EQ(f.env.GetMainStage(), Env::kMainDecay);
    f.RunSeconds(0.05);
    EXPECT_GT(f.PeakFrom(from), level * 2.0);

    // Again with the accent still on: nothing restarts.
    f.RunSeconds(1.0);
    f.env.SetParameter(Env::kTrigIn, 1.0f);
    f.Run(1);
    EXPECT_EQ(f.env.GetAccentStage(), Env::kAccentIdle);
}

TEST(VCAEnv303, AccentAddsABumpWhoseSizeAndDecayFollowTheAmount)
{
    struct Case
    {
        float amount;
        double decaySeconds;
        double peakLow;
        double peakHigh;
    };
    // Peak: 0.2777 (d K + b) with K(0) = 0, K(0.5) = 1.06, K(1) = 2.60, clamped to 1.
    for (const Case c : {Case {0.0f, 0.308, 0.27, 0.28}, Case {0.5f, 0.685, 0.45, 0.6}, Case {1.0f, 0.787, 0.9, 1.0}})
    {
        EnvFixture f(c.amount);
        const size_t from = f.Mark();
        f.NoteOn(true);
        EXPECT_NEAR(f.env.GetAccentDecayTime(), c.decaySeconds, 0.002);
        EXPECT_EQ(f.env.GetAccentStage(), Env::kAccentAttackStage);
        f.RunSeconds(0.05);
        const double peak = f.PeakFrom(from);
        EXPECT_GT(peak, c.peakLow) << c.amount;
        EXPECT_LE(peak, c.peakHigh) << c.amount;
        f.RunSeconds(c.decaySeconds);
        EXPECT_EQ(f.env.GetAccentStage(), Env::kAccentIdle) << c.amount;
    }

    EnvFixture plain(1.0f);
    const size_t from = plain.Mark();
    plain.NoteOn(false);
    plain.RunSeconds(0.05);
    EXPECT_LT(plain.PeakFrom(from), 0.28);
}

// The accent quantities are kept while the amount and the rate hold; every move of the amount (its
// parameter, its modulation input) and a new rate must reach the notes as in the reference, which computes
// them every block.
TEST(VCAEnv303, KeptAccentQuantitiesMatchTheReferenceThroughAmountMoves)
{
    EnvFixture fast(0.3f);
    EnvFixture reference(0.3f);
    for (uint32_t block = 0; block < 1200; ++block)
    {
        for (EnvFixture* f : {&fast, &reference})
        {
            if (block == 300)
                f->env.SetParameter(Env::kAccentAmt, 0.9f);
            if (block == 500)
            {
                f->rig.SetActive(Env::kInAccentAmt, true);
                f->rig.Fill(Env::kInAccentAmt, -0.4f);
            }
            if (block == 700)
                f->rig.Fill(Env::kInAccentAmt, 0.05f);
            if (block == 800)
                f->rig.SetActive(Env::kInAccentAmt, false);
            if (block == 900)
                f->env.Init(2.0f * kRate, kBlock);
            const uint32_t phase = block % 100;
            if (phase == 0 || phase == 1)
            {
                f->env.SetParameter(Env::kAccent, 1.0f);
                f->env.SetParameter(Env::kGate, 1.0f);
                f->env.SetParameter(Env::kTrigIn, phase == 0 ? 1.0f : 0.0f);
            }
            if (phase == 40)
                f->env.SetParameter(Env::kGate, 0.0f);
        }
        fast.Run(1);
        dsp::cpu::AllowFastArithmetic(false);
        reference.Run(1);
        dsp::cpu::AllowFastArithmetic(true);
        ASSERT_EQ(std::memcmp(fast.out.data() + fast.out.size() - kBlock,
                              reference.out.data() + reference.out.size() - kBlock, kBlock * sizeof(float)),
                  0)
            << "block " << block;
        ASSERT_EQ(std::bit_cast<uint32_t>(fast.env.GetAccentDecayTime()),
                  std::bit_cast<uint32_t>(reference.env.GetAccentDecayTime()))
            << "block " << block;
    }
}
