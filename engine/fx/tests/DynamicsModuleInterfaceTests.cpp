/*
 * Drives the dynamics base class through a small derived module whose gain is a plain constant, so
 * that what the base adds can be read directly from the outputs. The probe appends to a log in its
 * hooks and in one parameter callback, and the tests compare that log with the expected order
 * after Init, each block and Reset. Other tests check the parameter list, the multiplication of
 * the outputs by the inputs, a missing input, and single steps of the two smoothers.
 */
#include "engine/fx/DynamicsModuleInterface.h"

#include "engine/core/BoundedString.h"
#include "engine/fx/tests/DynamicsTestRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using dsp::DynamicsTools;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 16;

// A derived module that writes a constant gain and records the order of the hooks.
class Probe final : public dsp::DynamicsModuleInterface<DynamicsTools::SmootherFixed, DynamicsTools::SmootherAR>
{
public:
    // Counts the base's own parameter at index 0 as well as the two from Parameters(), which is
    // why the enum below starts at 1.
    static constexpr uint32_t kParameterCount = 3;
    enum : uint32_t
    {
        kGain = 1,
        kTime = 2,
    };

    Probe() : DynamicsModuleInterface("Probe", 2, 2, Parameters())
    {
        // The time is in seconds and is set before Init, which derives the coefficient from it.
        GetSmoother<0>().mTime = 0.5f;
        // The callback holds this object's address, so it belongs to this one Probe instance.
        AddParameterCallback(kTime, [this](float plain) { mLog.push_back("callback " + std::to_string(plain)); });
    }

    // Only stores the number; ComputeGain passes it to the base while the next block runs.
    void SetChannels(uint32_t channels) { mChannels = channels; }
    std::vector<std::string> mLog;

protected:
    void InitDynamics(float, uint32_t) override { mLog.push_back("init"); }
    void ResetDynamics(bool) override { mLog.push_back("reset"); }
    bool UpdateDynamics(const dsp::ProcessContext&) override
    {
        mLog.push_back("update");
        return true;
    }
    // Fills both outputs whatever the channel count, so a test can tell the outputs the base
    // multiplied afterwards from those it left alone. Both output pointers must be valid, as they
    // are not checked here.
    void ComputeGain(const dsp::ProcessContext& context) override
    {
        SetChannelCount(mChannels);
        const float gain = OwnParameter(kGain).GetNormalized();
        for (uint32_t c = 0; c < 2; ++c)
            for (uint32_t k = 0; k < context.mBlockSize; ++k)
                context.mOutputs[c][k] = gain;
    }

private:
    // Static because it runs as an argument of the base constructor, before any member of Probe
    // exists.
    static std::vector<dsp::ModuleParameter> Parameters()
    {
        std::vector<dsp::ModuleParameter> p;
        p.emplace_back("Gain");
        // The range of 10 to 20 is linear, so a normalised 0.5 reads as 15 in the callback log.
        p.push_back(dsp::ModuleParameter("Time", MappingTools::kMappingLinear, 10.0f, 20.0f, 1.0f));
        return p;
    }

    uint32_t mChannels = 2;
};

TEST(DynamicsModuleInterface, OwnParameterFirstThenDerivedList)
{
    Probe probe;
    ASSERT_EQ(probe.GetOwnParameterCount(), 3u);
    const dsp::ModuleParameter& flag = probe.OwnParameter(0);
    EXPECT_EQ(flag.GetName(), "ConfOnlyComputeGain");
    EXPECT_EQ(flag.mKind, dsp::ModuleParameter::kKindIdentity);
    EXPECT_EQ(flag.mStepCount, 2.0f);
    EXPECT_EQ(flag.mStep, 1.0f);
    EXPECT_EQ(probe.GetParameter(0), 0.0f);
    dsp::BoundedStringBuffer<128> name;
    probe.GetParameterName(2, name);
    // The name is built from the module name, an underscore and the parameter's own name.
    EXPECT_EQ(std::string(name.View()), "Probe_Time");
    EXPECT_EQ(probe.GetChannelCount(), 2u);
    EXPECT_FALSE(probe.IsOnlyComputeGain());

    // Beyond the list: setters ignore it and report success, the getter reads 0.
    EXPECT_TRUE(probe.SetParameter(3, 0.7f));
    // Index 3 is the first one past the end and 7 lies well beyond it.
    EXPECT_TRUE(probe.SetParameterPlain(7, 0.7f));
    EXPECT_EQ(probe.GetParameter(3), 0.0f);
    dsp::BoundedStringBuffer<128> none;
    probe.GetParameterName(3, none);
    EXPECT_TRUE(none.View().empty());
}

TEST(DynamicsModuleInterface, HooksAndCallbacksRunInProtocolOrder)
{
    dyntest::FlushDenormals ftz;
    Probe probe;
    dyntest::Rig rig(2, 2, kBlock);
    probe.Init(kRate, kBlock);
    EXPECT_EQ(probe.mLog, (std::vector<std::string> {"init", "reset"}));
    // SmootherFixed::Init with the sample rate: 1 - exp(-1 / (0.5 x 48000)).
    EXPECT_FLOAT_EQ(probe.GetSmoother<0>().mCoefficient, 1.0f - std::exp(-1.0f / 24000.0f));

    // After Init every callback runs once, after UpdateDynamics, with the plain value.
    probe.mLog.clear();
    // Only kTime has a callback, so a block in which all three parameters are dirty logs a single
    // callback line.
    rig.Run(probe);
    EXPECT_EQ(probe.mLog, (std::vector<std::string> {"update", "callback " + std::to_string(10.0f)}));

    // Nothing dirty: no callback.
    probe.mLog.clear();
    rig.Run(probe);
    EXPECT_EQ(probe.mLog, (std::vector<std::string> {"update"}));

    probe.mLog.clear();
    probe.SetParameter(Probe::kTime, 0.5f);
    rig.Run(probe);
    EXPECT_EQ(probe.mLog, (std::vector<std::string> {"update", "callback " + std::to_string(15.0f)}));

    // Reset(true) marks every parameter dirty again; Reset(false) does not.
    probe.mLog.clear();
    // Both forms of Reset log the same "reset" line; the callback line in the next block is what
    // tells them apart.
    probe.Reset(false);
    rig.Run(probe);
    EXPECT_EQ(probe.mLog, (std::vector<std::string> {"reset", "update"}));
    probe.mLog.clear();
    probe.Reset(true);
    rig.Run(probe);
    EXPECT_EQ(probe.mLog, (std::vector<std::string> {"reset", "update", "callback " + std::to_string(15.0f)}));
}

TEST(DynamicsModuleInterface, MultipliesOutputsByInputsBelowTheChannelCount)
{
    dyntest::FlushDenormals ftz;
    struct Case
    {
        uint32_t channels;
        float onlyComputeGain;
        float expectLeft;
        float expectRight;
    };
    // Input 0 holds 2, input 1 holds 3, the derived gain is 0.5.
    const Case cases[] = {
        {2, 0.0f, 1.0f, 1.5f},
        {1, 0.0f, 1.0f, 0.5f}, // output 1 keeps what ComputeGain left there
        {2, 1.0f, 0.5f, 0.5f}, // the outputs are exactly what ComputeGain wrote
    };
    for (const Case& c : cases)
    {
        Probe probe;
        dyntest::Rig rig(2, 2, kBlock);
        rig.FillIn(0, 2.0f);
        rig.FillIn(1, 3.0f);
        // Parameters are set before Init and must survive it.
        probe.SetParameter(Probe::kGain, 0.5f);
        probe.SetParameter(0, c.onlyComputeGain);
        probe.SetChannels(c.channels);
        probe.Init(kRate, kBlock);
        rig.Run(probe);
        EXPECT_EQ(probe.IsOnlyComputeGain(), c.onlyComputeGain > 0.5f);
        for (uint32_t k = 0; k < kBlock; ++k)
        {
            ASSERT_EQ(rig.Out(0)[k], c.expectLeft) << c.channels << " " << c.onlyComputeGain;
            ASSERT_EQ(rig.Out(1)[k], c.expectRight) << c.channels << " " << c.onlyComputeGain;
        }
    }
}

TEST(DynamicsModuleInterface, AbsentInputIsSilenceAndAbsentOutputIsSkipped)
{
    dyntest::FlushDenormals ftz;
    Probe probe;
    dyntest::Rig rig(2, 2, kBlock);
    rig.FillIn(0, 2.0f);
    probe.SetParameter(Probe::kGain, 0.5f);
    probe.Init(kRate, kBlock);
    rig.Disconnect(1);
    rig.Run(probe);
    EXPECT_EQ(rig.Out(0)[0], 1.0f);
    // The gain of 0.5 is multiplied by silence, so the output must be 0 and not the 0.5 that
    // ComputeGain wrote.
    EXPECT_EQ(rig.Out(1)[0], 0.0f);
}

TEST(DynamicsModuleInterface, SmootherSteps)
{
    DynamicsTools::SmootherAR ar;
    // This smoother takes milliseconds, unlike SmootherFixed: 1 ms at 48 kHz is 48 samples.
    ar.SetAttackMs(1.0f, kRate);
    ar.SetReleaseMs(0.0f, kRate);
    EXPECT_FLOAT_EQ(ar.mAttack, 1.0f - std::exp(-1.0f / 48.0f));
    EXPECT_EQ(ar.mRelease, 1.0f); // a time of 0 jumps
    const float risen = ar.Step(0, 1.0f);
    // One step from state 0 towards 1 covers exactly the attack fraction of the distance.
    EXPECT_FLOAT_EQ(risen, ar.mAttack);
    // Each channel has its own state, so stepping channel 0 leaves channel 1 at 0.
    EXPECT_EQ(ar.mState[1], 0.0f);
    EXPECT_EQ(ar.Step(0, risen), risen); // equal input: unchanged
    EXPECT_EQ(ar.Step(0, 0.0f), 0.0f);   // falling with release 1

    DynamicsTools::SmootherFixed fixed;
    EXPECT_EQ(fixed.mTime, 10.0f);
    EXPECT_EQ(fixed.mSampleRate, 48000.0f);
    fixed.mTime = 0.0f;
    fixed.Init(44100.0f);
    // A time of 0 gives a coefficient of 1, so the step below reaches its input at once.
    EXPECT_EQ(fixed.mCoefficient, 1.0f);
    EXPECT_EQ(fixed.Step(1, 0.25f), 0.25f);
}
} // namespace
