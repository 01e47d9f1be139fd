/*
 * Tests a two-channel level meter that takes inputs, has no outputs and publishes its readings as
 * parameters. The fixture feeds constant blocks through dsp::RunModule, and the tests read back
 * either the raw level or the parameter clipped to 1. Levels carry over from block to block, so a
 * test that needs a fresh start resets the meter.
 */
#include "engine/core/DigitalPPMN.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using Meter = dsp::DigitalPPMN<2>;

constexpr float Rate = 44100.0f;
constexpr uint32_t Block = 44;

struct Fixture
{
    Fixture() : meter("OutputMeter")
    {
        meter.Init(Rate, Block);
        context.mInputs = pointers;
        context.mInputCount = 2;
        context.mBlockSize = Block;
    }

    // Runs one block with constant inputs.
    void Run(float left, float right)
    {
        std::fill(l.begin(), l.end(), left);
        std::fill(r.begin(), r.end(), right);
        // A failed ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_TRUE(dsp::RunModule(meter, context));
    }

    Meter meter;
    std::vector<float> l = std::vector<float>(Block);
    std::vector<float> r = std::vector<float>(Block);
    // Must stay declared after l and r, since members are initialised in that order and this takes
    // their data pointers. Run refills the vectors without resizing them, so the pointers stay
    // valid.
    float* pointers[2] = {l.data(), r.data()};
    dsp::ProcessContext context;
};

std::string NameOf(const Meter& meter, uint32_t index)
{
    char buffer[64];
    dsp::BoundedString name(buffer, sizeof(buffer));
    meter.GetParameterName(index, name);
    // Copies the text out before the local buffer goes away.
    return std::string(name.View());
}

TEST(DigitalPPMNTest, HasTwoLevelParametersAndTwoInputs)
{
    Meter meter("Meter");
    EXPECT_EQ(meter.GetParameterCount(), 2u);
    EXPECT_EQ(Meter::kParameterCount, 2u);
    EXPECT_EQ(meter.GetInputCount(), 2);
    EXPECT_EQ(meter.GetOutputCount(), 0);
    EXPECT_EQ(NameOf(meter, 0), "Meter_Level1");
    EXPECT_EQ(NameOf(meter, 1), "Meter_Level2");
    EXPECT_EQ(meter.GetParameter(0), 0.0f);
    EXPECT_EQ(meter.Parameter(1).mKind, dsp::ModuleParameter::kKindIdentity);
}

TEST(DigitalPPMNTest, AttackIsInstantAndReleaseFallsTwentyDecibelsInOnePointSevenSeconds)
{
    Fixture f;
    f.Run(1.0f, -0.5f);
    EXPECT_EQ(f.meter.GetParameter(0), 1.0f);
    EXPECT_EQ(f.meter.GetParameter(1), 0.5f); // magnitude of a negative input
    EXPECT_FALSE(f.meter.IsAnyDirty());

    // 1.7 x 44100 / 44 is about 1703.9, so 1704 silent blocks. A fall of 20 dB is a factor of 10:
    // 1.0 to 0.1 and 0.5 to 0.05.
    const int blocks = static_cast<int>(std::lround(1.7 * Rate / Block));
    for (int b = 0; b < blocks; ++b)
        f.Run(0.0f, 0.0f);
    EXPECT_NEAR(f.meter.GetParameter(0), 0.1f, 0.002f);
    EXPECT_NEAR(f.meter.GetParameter(1), 0.05f, 0.001f);
}

TEST(DigitalPPMNTest, ReleaseFollowsItsRecurrence)
{
    Fixture f;
    f.Run(0.8f, 0.0f);
    f.context.mBlockSize = 4;
    f.Run(0.2f, 0.0f);
    // The decay rate per sample: exp(-1.3544618 x 1.7) is 0.1, the same 20 dB in 1.7 seconds.
    const double k = 1.3544618 / Rate;
    double level = 0.8;
    // While the input is below the level, each sample shrinks the level and adds a k-sized share
    // of the input.
    for (int i = 0; i < 4; ++i)
        level = 0.2 * k + level * std::exp(-k);
    EXPECT_NEAR(f.meter.GetLevel(0), level, 1e-6);
    EXPECT_EQ(f.meter.GetLevel(1), 0.0f);
}

TEST(DigitalPPMNTest, LevelsAboveOneAreClippedInTheParameters)
{
    Fixture f;
    f.Run(-1.5f, 3.0f);
    // The raw level keeps the overshoot; only the parameter is limited.
    EXPECT_EQ(f.meter.GetLevel(0), 1.5f);
    EXPECT_EQ(f.meter.GetLevel(1), 3.0f);
    EXPECT_EQ(f.meter.GetParameter(0), 1.0f);
    EXPECT_EQ(f.meter.GetParameterPlain(1), 1.0f);
}

TEST(DigitalPPMNTest, ResetClearsTheLevels)
{
    Fixture f;
    f.Run(0.7f, 0.7f);
    // Even a partial reset drops the levels; otherwise the silent block would still show a
    // decaying 0.7.
    f.meter.Reset(false);
    EXPECT_EQ(f.meter.GetLevel(0), 0.0f);
    f.Run(0.0f, 0.0f);
    EXPECT_EQ(f.meter.GetParameter(0), 0.0f);
}

TEST(DigitalPPMNTest, UnconnectedInputsMeterAsSilence)
{
    Fixture f;
    // A null channel within the declared count reads as silence; the end of the test does the same
    // with no inputs at all.
    f.pointers[1] = nullptr;
    f.Run(0.5f, 0.9f);
    EXPECT_EQ(f.meter.GetParameter(0), 0.5f);
    EXPECT_EQ(f.meter.GetParameter(1), 0.0f);
    f.context.mInputCount = 0;
    f.context.mInputs = nullptr;
    // Without this the 0.5 from the first block would still be decaying in the last check.
    f.meter.Reset(false);
    ASSERT_TRUE(dsp::RunModule(f.meter, f.context));
    EXPECT_EQ(f.meter.GetParameter(0), 0.0f);
}
} // namespace
