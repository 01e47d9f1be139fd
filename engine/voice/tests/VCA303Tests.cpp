/*
 * Feeds sines and constant levels through the 303 amplifier and compares what comes out with a
 * computed level. Render drives it with a steady envelope for the gain table, the direct current
 * test looks at the start and end of a long run, and the accent test puts a real VCAEnv303 in
 * front so that both are checked as a chain. RunBlocks appends what it renders to the caller's
 * vector, so checks on the latest block index from the vector's end.
 */
#include "engine/voice/VCA303.h"

#include "engine/voice/VCAEnv303.h"
#include "testkit/ModuleBlockRig.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Processor::VCA303;
using testkit::BlockRig;

constexpr float kRate = 88200.0f;
constexpr uint32_t kBlock = 88;

// Normalised position of a dB value on the -70 .. 50 range.
float Db(float value)
{
    // 0 dB lands at 70 / 120 = 0.5833 and -20 dB at 50 / 120 = 0.4167.
    return (value + 70.0f) / 120.0f;
}

// Renders blocks of a sine at 1 kHz through the amplifier with a constant envelope.
std::vector<float> Render(VCA303& vca, float envelope, uint32_t blocks)
{
    BlockRig rig(2, 1, kBlock);
    rig.Fill(VCA303::kInEnvelope, envelope);
    std::vector<float> out;
    // Kept outside the block loop so the sine runs on unbroken; restarting it per block would put
    // a step at the block edges.
    double phase = 0.0;
    for (uint32_t b = 0; b < blocks; ++b)
    {
        for (uint32_t i = 0; i < kBlock; ++i)
        {
            rig.In(0)[i] = 0.5f * static_cast<float>(std::sin(phase));
            phase += 2.0 * M_PI * 1000.0 / kRate;
        }
        rig.RunBlocks(vca, 1, out);
    }
    return out;
}
} // namespace

TEST(VCA303, MultipliesByTheEnvelopeAndBothGains)
{
    struct Case
    {
        float in;      // dB
        float outGain; // dB
        float envelope;
        bool disabled;
        double expectedGain;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, false, 1.0},
        {0.0f, 0.0f, 0.25f, false, 0.25},
        {6.0f, 0.0f, 0.5f, false, std::pow(10.0, 0.3) * 0.5},
        {0.0f, -20.0f, 1.0f, false, 0.1},
        {-10.0f, 4.0f, 0.0f, true, std::pow(10.0, -0.3)}, // envelope ignored
        {0.0f, 0.0f, 0.0f, false, 0.0},
    };
    for (const Case& c : cases)
    {
        VCA303 vca;
        vca.SetParameter(VCA303::kConfAmpIn, Db(c.in));
        vca.SetParameter(VCA303::kConfAmpOut, Db(c.outGain));
        vca.SetParameter(VCA303::kConfEnvDisable, c.disabled ? 1.0f : 0.0f);
        vca.Init(kRate, kBlock);
        const std::vector<float> out = Render(vca, c.envelope, 200);
        // The first half, about 0.1 s or two time constants of the DC blocker, is skipped as
        // settling time. For the 6 dB row the gain is 1.995 * 0.5 = 0.998, so the rms should be
        // about 0.353.
        const double rms = testkit::Rms(out.data() + out.size() / 2, out.size() / 2);
        EXPECT_NEAR(rms, 0.5 / std::sqrt(2.0) * c.expectedGain, 0.002 + 0.002 * c.expectedGain)
            << c.in << " " << c.outGain;
    }
}

TEST(VCA303, BlocksDirectCurrent)
{
    VCA303 vca;
    vca.Init(kRate, kBlock);
    // 20 rad/s: p = 1 + k - sqrt((k + 2) k), k = 1 - cos(20 / fs).
    const double k = 1.0 - std::cos(20.0 / kRate);
    EXPECT_NEAR(vca.GetBlockerCoefficient(), 1.0 + k - std::sqrt((k + 2.0) * k), 1e-6);

    BlockRig rig(2, 1, kBlock);
    rig.Fill(0, 1.0f);
    rig.Fill(1, 1.0f);
    std::vector<float> out;
    // 1002 blocks are about 1 s, or 20 time constants, which leaves e^-20 of the step. The first
    // sample is still near 1 because the blocker lets the step through before it decays.
    rig.RunBlocks(vca, static_cast<uint32_t>(1.0 * kRate / kBlock), out);
    EXPECT_NEAR(out.front(), 1.0f, 1e-3f);
    EXPECT_LT(std::fabs(out.back()), 1e-3f) << "a time constant of 50 ms";
    EXPECT_TRUE(testkit::AllFinite(out));

    vca.Reset(false);
    rig.RunBlocks(vca, 1, out);
    EXPECT_NEAR(out[out.size() - kBlock], 1.0f, 1e-3f) << "reset empties the blocker";
}

TEST(VCA303, AnAccentedNoteComesOutLouder)
{
    const auto peak = [](bool accent) {
        Processor::VCAEnv303 env;
        env.SetParameter(Processor::VCAEnv303::kAccentAmt, 0.7f);
        env.Init(kRate, kBlock);
        VCA303 vca;
        vca.Init(kRate, kBlock);
        BlockRig envRig(2, 1, kBlock);
        envRig.SetActive(Processor::VCAEnv303::kInAccentAmt, false);
        BlockRig vcaRig(2, 1, kBlock);
        env.SetParameter(Processor::VCAEnv303::kAccent, accent ? 1.0f : 0.0f);
        env.SetParameter(Processor::VCAEnv303::kGate, 1.0f);
        env.SetParameter(Processor::VCAEnv303::kTrigIn, 1.0f);
        std::vector<float> out;
        double phase = 0.0;
        for (int b = 0; b < 100; ++b)
        {
            // The envelope has to render first, as its block is copied into input 1 of the
            // amplifier in the same pass. Dropping the trigger afterwards strikes the note once
            // while the gate stays open.
            envRig.Run(env);
            env.SetParameter(Processor::VCAEnv303::kTrigIn, 0.0f);
            for (uint32_t i = 0; i < kBlock; ++i)
            {
                vcaRig.In(0)[i] = static_cast<float>(std::sin(phase));
                vcaRig.In(1)[i] = envRig.Out(0)[i];
                phase += 2.0 * M_PI * 440.0 / kRate;
            }
            vcaRig.RunBlocks(vca, 1, out);
        }
        return testkit::Peak(out);
    };
    const double plain = peak(false);
    // The sine peaks at 1 and both gains start at 0 dB, so the output peak is the peak of the
    // envelope itself.
    EXPECT_NEAR(plain, 0.2777, 0.01);
    EXPECT_GT(peak(true), plain * 2.0);
}

TEST(VCA303, SecondInstanceCarriesItsOwnName)
{
    VCA303 sub("Sub_VCA303");
    char buffer[64];
    dsp::BoundedString name(buffer, sizeof(buffer));
    sub.GetParameterName(VCA303::kConfAmpIn, name);
    EXPECT_EQ(name.View(), "Sub_VCA303_ConfAmpIn");
}
