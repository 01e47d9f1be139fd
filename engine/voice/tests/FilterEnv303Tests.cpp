#include "engine/voice/FilterEnv303.h"

#include "testkit/ModuleBlockRig.h"
#include "testkit/SignalAnalysis.h"

#include "engine/core/WideKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
using Env = Processor::FilterEnv303;
using testkit::BlockRig;

constexpr float kRate = 44100.0f;

struct Parameter
{
    uint32_t index;
    float value; // normalised
};

// The envelope with its rig, modulation inputs inactive.
struct EnvFixture
{
    explicit EnvFixture(std::initializer_list<Parameter> parameters, uint32_t block = 44) : rig(5, 2, block)
    {
        for (const Parameter& p : parameters)
            env.SetParameter(p.index, p.value);
        env.Init(kRate, static_cast<int32_t>(block));
        rig.SetAllInactive();
    }

    void Trigger()
    {
        env.SetParameter(Env::kTrigIn, 1.0f);
        Run(1);
        env.SetParameter(Env::kTrigIn, 0.0f);
    }

    void Run(uint32_t blocks)
    {
        for (uint32_t b = 0; b < blocks; ++b)
        {
            rig.Run(env);
            cutoff.insert(cutoff.end(), rig.Out(0), rig.Out(0) + rig.BlockSize());
            accent.insert(accent.end(), rig.Out(1), rig.Out(1) + rig.BlockSize());
        }
    }

    void RunSeconds(double seconds) { Run(static_cast<uint32_t>(seconds * kRate / rig.BlockSize())); }

    Env env;
    BlockRig rig;
    std::vector<float> cutoff; // output 0
    std::vector<float> accent; // output 1
};
} // namespace

TEST(FilterEnv303, TableLookupIsBilinearOnTheQuarterGrid)
{
    struct Case
    {
        const Env::Table* table;
        float row;
        float column;
        float expected;
    };
    const Case cases[] = {
        {&Env::kEnvelopeScale, 0.0f, 0.0f, 0.387755f},
        {&Env::kEnvelopeScale, 1.0f, 1.0f, 2.23f},
        {&Env::kEnvelopeScale, 0.5f, 0.5f, 0.85f},
        {&Env::kEnvelopeScale, 0.125f, 0.0f, (0.387755f + 0.40198f) / 2.0f},
        {&Env::kEnvelopeScale, 0.0f, 0.875f, (0.74636f + 1.0f) / 2.0f},
        {&Env::kSweepTarget, 1.0f, 1.0f, 0.592128f},
        {&Env::kSweepTarget, 0.875f, 0.875f, (0.038052f + 0.0508635f + 0.268758f + 0.592128f) / 4.0f},
        {&Env::kAccentGain, 0.75f, 0.25f, 0.593f},
        {&Env::kAccentResonance, 1.0f, 0.5f, 2.32f},
        // arguments are clamped to the grid
        {&Env::kAccentGain, 7.0f, -3.0f, 1.21f},
        {&Env::kAccentResonance, -1.0f, 2.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Env::Lookup(*c.table, c.row, c.column), c.expected, 1e-6f) << c.row << ", " << c.column;
    EXPECT_TRUE(std::isfinite(Env::Lookup(Env::kEnvelopeScale, NAN, NAN)));
}

TEST(FilterEnv303, AttackLastsOnePointThreeFiveMillisecondsAndPeaksAtTheFullAccentLevel)
{
    EnvFixture f({{Env::kCutoff, 0.5f}, {Env::kEnvMod, 0.5f}}, 4);
    f.Run(2);
    EXPECT_EQ(f.env.GetStage(), Env::kIdle);
    f.Trigger();
    EXPECT_EQ(f.env.GetStage(), Env::kAttack);
    // 1.35 ms at 44.1 kHz: the attack ends on its 60th sample (15 blocks of 4).
    f.Run(13);
    EXPECT_EQ(f.env.GetStage(), Env::kAttack);
    f.Run(1);
    EXPECT_EQ(f.env.GetStage(), Env::kDecayStage);

    // Output 1 (0.099295 x the attack level 10.071) reaches 1 and then falls.
    f.RunSeconds(0.5);
    const auto peak = std::max_element(f.accent.begin(), f.accent.end());
    EXPECT_NEAR(*peak, 1.0f, 0.01f);
    EXPECT_LE(peak - f.accent.begin(), 70);
    EXPECT_LT(f.accent.back(), 0.5f * *peak);
    EXPECT_TRUE(testkit::AllFinite(f.cutoff));
}

TEST(FilterEnv303, DecayFollowsTheDecayKnobAndEndsAfterTenSeconds)
{
    double previous = 0.0;
    for (const float decay : {0.0f, 0.5f, 1.0f})
    {
        EnvFixture f({{Env::kDecay, decay}, {Env::kCutoff, 0.5f}, {Env::kEnvMod, 0.5f}});
        f.Trigger();
        f.RunSeconds(0.3);
        const double level = f.accent.back();
        EXPECT_GT(level, previous * 1.5) << "decay " << decay;
        previous = level;

        f.RunSeconds(9.6);
        EXPECT_EQ(f.env.GetStage(), Env::kDecayStage) << "decay " << decay;
        f.RunSeconds(0.2);
        EXPECT_EQ(f.env.GetStage(), Env::kIdle) << "decay " << decay;
        EXPECT_EQ(f.accent.back(), 0.0f);
    }
}

TEST(FilterEnv303, TriggersOnlyWhenTrigInRisesAboveOneHalf)
{
    EnvFixture f({{Env::kCutoff, 0.5f}});
    f.env.SetParameter(Env::kTrigIn, 1.0f);
    f.Run(1);
    EXPECT_EQ(f.env.GetStage(), Env::kAttack);
    f.RunSeconds(0.1);
    EXPECT_EQ(f.env.GetStage(), Env::kDecayStage);
    f.env.SetParameter(Env::kTrigIn, 1.0f); // unchanged: no trigger
    f.Run(1);
    EXPECT_EQ(f.env.GetStage(), Env::kDecayStage);
    f.env.SetParameter(Env::kTrigIn, 0.4f);
    f.Run(1);
    f.env.SetParameter(Env::kTrigIn, 0.45f); // changed, but not above one half
    f.Run(1);
    EXPECT_EQ(f.env.GetStage(), Env::kDecayStage);
}

TEST(FilterEnv303, RetriggerStartsTheAttackFromTheCurrentLevel)
{
    EnvFixture f({{Env::kDecay, 0.5f}, {Env::kCutoff, 0.5f}, {Env::kEnvMod, 0.5f}}, 4);
    f.Trigger();
    f.RunSeconds(0.2);
    const float before = f.accent.back();
    const float voltage = f.env.GetDecayVoltage();
    ASSERT_GT(voltage, 1.0f);
    f.Trigger();
    // The attack ramps from the decay network's voltage towards the attack level: no dip.
    const float first = f.accent[f.accent.size() - 4];
    EXPECT_GE(first, before * 0.95f);
    EXPECT_LE(first, 1.0f);
}

TEST(FilterEnv303, AccentIgnoresDecayAndAddsTheSweep)
{
    const auto render = [](float decay, float accentOn, float gain, float resonance) {
        EnvFixture f({{Env::kDecay, decay},
                      {Env::kCutoff, 0.5f},
                      {Env::kEnvMod, 0.5f},
                      {Env::kAccent, 1.0f},
                      {Env::kAccentFilterGain, gain},
                      {Env::kResonance, resonance},
                      {Env::kAccentAttack, 0.5f}});
        f.env.SetParameter(Env::kAccentOn, accentOn);
        f.RunSeconds(0.2); // the decay smoothers settle on the accent's shortest decay
        f.cutoff.clear();
        f.Trigger();
        f.RunSeconds(0.5);
        return f.cutoff;
    };
    // With the accent switch on the decay runs at its shortest whatever "Decay" says.
    EXPECT_EQ(render(0.0f, 1.0f, 0.5f, 0.5f), render(1.0f, 1.0f, 0.5f, 0.5f));
    EXPECT_NE(render(0.0f, 0.0f, 0.5f, 0.5f), render(1.0f, 0.0f, 0.5f, 0.5f));

    const std::vector<float> plain = render(0.0f, 0.0f, 0.5f, 0.5f);
    const std::vector<float> accented = render(0.0f, 1.0f, 0.5f, 0.5f);
    EXPECT_GT(testkit::Peak(accented), testkit::Peak(plain) * 1.5);

    // The accent network's sweep is proportional to "AccentFilterGain" and shaped by the resonance.
    const std::vector<float> base = render(0.0f, 1.0f, 0.0f, 0.5f);
    const std::vector<float> doubled = render(0.0f, 1.0f, 1.0f, 0.5f);
    double largest = 0.0;
    for (size_t i = 0; i < base.size(); ++i)
    {
        const double sweep = accented[i] - base[i];
        EXPECT_NEAR(doubled[i] - base[i], 2.0 * sweep, 1e-5 + 1e-4 * std::fabs(sweep)) << i;
        largest = std::max(largest, std::fabs(sweep));
    }
    EXPECT_GT(largest, 0.05);
    EXPECT_NE(render(0.0f, 1.0f, 0.5f, 1.0f), accented);
}

TEST(FilterEnv303, AccentScaleFollowsTheTables)
{
    // At the grid corner: gain 8, rq(1) = 1, TR(1, 1) + 0.6 = 3.91, 1.25 x TA(1, 1) = 4.45.
    EnvFixture f({{Env::kAccentFilterGain, 1.0f},
                  {Env::kResonance, 1.0f},
                  {Env::kAccentAttack, 1.0f},
                  {Env::kAccent, 1.0f},
                  {Env::kCutoff, 1.0f}});
    f.Run(1);
    const float rq = (0.95604396f - 1.576923f) + 1.6208792f;
    EXPECT_NEAR(f.env.GetAccentScale(), 8.0f * rq * 3.91f * 4.45f * 0.00568173f, 1e-4f);

    EnvFixture none({{Env::kAccentFilterGain, 0.0f}, {Env::kResonance, 1.0f}, {Env::kAccent, 1.0f}});
    none.Run(1);
    EXPECT_EQ(none.env.GetAccentScale(), 0.0f);
}

TEST(FilterEnv303, CutoffExtendAndEnvModShapeTheControl)
{
    const auto idleLevel = [](float cutoff, float extend) {
        EnvFixture f({{Env::kCutoff, cutoff}, {Env::kCutoffExtend, extend}});
        f.Run(2);
        return f.cutoff.back();
    };
    EXPECT_LT(idleLevel(0.0f, 0.0f), idleLevel(0.5f, 0.0f));
    EXPECT_LT(idleLevel(0.5f, 0.0f), idleLevel(1.0f, 0.0f));
    EXPECT_NEAR(idleLevel(1.0f, 0.0f), 0.113f - 3.82306e-5f - 8.77052e-5f, 1e-5f);
    EXPECT_NEAR(idleLevel(1.0f, 1.0f), 0.5f - 3.82306e-5f - 8.77052e-5f, 1e-5f);

    const auto sweepPeak = [](float envMod) {
        EnvFixture f({{Env::kCutoff, 0.5f}, {Env::kEnvMod, envMod}});
        f.Trigger();
        f.RunSeconds(0.2);
        return testkit::Peak(f.cutoff) - f.cutoff.front();
    };
    EXPECT_GT(sweepPeak(1.0f), sweepPeak(0.5f) * 1.5);
    EXPECT_GT(sweepPeak(0.5f), sweepPeak(0.0f));
}

TEST(FilterEnv303, InactiveInputsAndTheAccentCutoffChangeNothing)
{
    const auto render = [](float accentCutoff, float fill, bool active) {
        EnvFixture f({{Env::kCutoff, 0.3f}, {Env::kEnvMod, 0.6f}, {Env::kAccentFilterCutoff, accentCutoff}});
        for (uint32_t input = 0; input < 5; ++input)
        {
            f.rig.Fill(input, fill);
            f.rig.SetActive(input, active);
        }
        f.Trigger();
        f.RunSeconds(0.1);
        return f.cutoff;
    };
    const std::vector<float> reference = render(0.0f, 0.0f, false);
    EXPECT_EQ(render(1.0f, 0.0f, false), reference);
    EXPECT_EQ(render(0.0f, 0.4f, false), reference);
    EXPECT_NE(render(0.0f, 0.4f, true), reference);
}

// A block whose set-up inputs did not change keeps the last block's quantities; every setting that feeds
// them, a trigger in every stage, and a new rate must reach the output as in the reference, which computes
// every block.
TEST(FilterEnv303, UnchangedBlocksMatchTheReferenceThroughEverySetting)
{
    const std::initializer_list<Parameter> start = {
        {Env::kDecay, 0.3f},  {Env::kCutoff, 0.4f},           {Env::kEnvMod, 0.6f},
        {Env::kAccent, 0.7f}, {Env::kAccentFilterGain, 0.5f}, {Env::kAccentAttack, 0.5f}};
    EnvFixture fast(start);
    EnvFixture reference(start);
    struct Move
    {
        uint32_t block;
        uint32_t index; // the parameter, or kParameterCount for a new rate
        float value;
    };
    // Each move after the envelope and its smoothers have settled, then a trigger to show it.
    const Move moves[] = {
        {10, Env::kTrigIn, 1.0f},         {11, Env::kTrigIn, 0.0f},         {200, Env::kCutoff, 0.8f},
        {400, Env::kEnvMod, 0.1f},        {600, Env::kResonance, 0.9f},     {800, Env::kAccent, 0.2f},
        {1000, Env::kDecay, 0.9f},        {1200, Env::kCutoffExtend, 1.0f}, {1400, Env::kAccentFilterGain, 1.0f},
        {1600, Env::kAccentAttack, 0.1f}, {1800, Env::kAccentOn, 1.0f},     {1801, Env::kTrigIn, 1.0f},
        {1802, Env::kTrigIn, 0.0f},       {2000, Env::kAccentOn, 0.0f},     {2200, Env::kParameterCount, 0.0f},
        {2400, Env::kCutoff, 0.4f},
    };
    size_t next = 0;
    for (uint32_t block = 0; block < 2600; ++block)
    {
        while (next < std::size(moves) && moves[next].block == block)
        {
            const Move& move = moves[next++];
            for (EnvFixture* f : {&fast, &reference})
            {
                if (move.index == Env::kParameterCount)
                    f->env.Init(2.0f * kRate, 44);
                else
                    f->env.SetParameter(move.index, move.value);
            }
        }
        // A trigger a while after each move shows the quantities it changed.
        if (block % 200 == 100 || block % 200 == 101)
            for (EnvFixture* f : {&fast, &reference})
                f->env.SetParameter(Env::kTrigIn, block % 200 == 100 ? 1.0f : 0.0f);
        fast.Run(1);
        dsp::cpu::AllowFastArithmetic(false);
        reference.Run(1);
        dsp::cpu::AllowFastArithmetic(true);
        ASSERT_EQ(std::memcmp(fast.rig.Out(0), reference.rig.Out(0), 44 * sizeof(float)), 0) << "block " << block;
        ASSERT_EQ(std::memcmp(fast.rig.Out(1), reference.rig.Out(1), 44 * sizeof(float)), 0) << "block " << block;
        ASSERT_EQ(std::bit_cast<uint32_t>(fast.env.GetAccentScale()),
                  std::bit_cast<uint32_t>(reference.env.GetAccentScale()))
            << "block " << block;
    }
    EXPECT_EQ(next, std::size(moves));
}

// A block whose later samples are stepped a part at a time (beside the filter's solve) and finished after
// gives both outputs and the state of the block rendered at once, bit for bit: through attacks, decays and
// their end, accents on and off, the accent network held at rest, blocks of 1 to 64 samples and any number of
// parts stepped before the finish (none, a few, a sample's worth and more than the block needs).
TEST(FilterEnv303, LaterSamplesSteppedApartAreTheBlockRenderedAtOnce)
{
    constexpr uint32_t kCapacity = 64;
    const auto setUp = [](Env& env) {
        env.SetParameter(Env::kDecay, 0.3f);
        env.SetParameter(Env::kEnvMod, 0.7f);
        env.SetParameter(Env::kResonance, 0.8f);
        env.SetParameter(Env::kAccent, 0.9f);
        env.SetParameter(Env::kAccentFilterGain, 0.5f);
        env.Init(kRate, static_cast<int32_t>(kCapacity));
    };
    Env whole;
    Env apart;
    setUp(whole);
    setUp(apart);
    BlockRig wholeRig(5, 2, kCapacity);
    BlockRig apartRig(5, 2, kCapacity);
    wholeRig.SetAllInactive();
    apartRig.SetAllInactive();
    const uint32_t lengths[] = {64, 1, 17, 4, 63, 2, 40, 64, 3};
    const uint32_t parts[] = {0, 1, 3, 4, 5, 7, 1000};
    for (uint32_t b = 0; b < 24000; ++b)
    {
        SCOPED_TRACE(b);
        const uint32_t length = lengths[b % std::size(lengths)];
        wholeRig.context.mBlockSize = length;
        apartRig.context.mBlockSize = length;
        // A note every 25 blocks, every third accented; the rests let the accent network settle, the last one
        // (over ten seconds) the decay end.
        const bool trigger = b % 25 == 0 && b % 400 < 300 && b < 4000;
        for (Env* env : {&whole, &apart})
        {
            env->SetParameter(Env::kTrigIn, trigger ? 1.0f : 0.0f);
            env->SetParameter(Env::kAccentOn, (b / 25) % 3 == 1 ? 1.0f : 0.0f);
            env->SetParameter(Env::kCutoff, 0.2f + 0.01f * static_cast<float>(b % 50));
        }
        wholeRig.Run(whole);
        apart.DeferLaterSamples();
        apartRig.Run(apart);
        // What the first sample gives is there at once.
        ASSERT_EQ(apartRig.Out(0)[0], wholeRig.Out(0)[0]);
        ASSERT_EQ(apartRig.Out(1)[0], wholeRig.Out(1)[0]);
        for (uint32_t p = 0; p < parts[b % std::size(parts)]; ++p)
            apart.StepBeside();
        apart.FinishLaterSamples();
        for (uint32_t output = 0; output < 2; ++output)
            ASSERT_EQ(std::vector<float>(apartRig.Out(output), apartRig.Out(output) + length),
                      std::vector<float>(wholeRig.Out(output), wholeRig.Out(output) + length))
                << output;
        ASSERT_EQ(apart.GetStage(), whole.GetStage());
        ASSERT_EQ(apart.GetDecayVoltage(), whole.GetDecayVoltage());
    }
    // The request lasts one block: the next renders whole.
    apart.DeferLaterSamples();
    apartRig.Run(apart);
    apart.FinishLaterSamples();
    wholeRig.Run(whole);
    apartRig.Run(apart);
    wholeRig.Run(whole);
    const uint32_t length = wholeRig.context.mBlockSize;
    EXPECT_EQ(std::vector<float>(apartRig.Out(0), apartRig.Out(0) + length),
              std::vector<float>(wholeRig.Out(0), wholeRig.Out(0) + length));
    EXPECT_EQ(whole.GetStage(), Env::kIdle);
}
