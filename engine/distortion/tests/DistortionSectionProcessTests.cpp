// The section's signal path: dry/wet law and its modulation, gains, both equalisers, the drive
// modulation input, absent inputs, and no allocation while it runs.

#include "engine/distortion/DistortionModule.h"
#include "engine/distortion/tests/DistortionSectionTestSupport.h"
#include "testkit/CountingAllocator.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace sectiontest;
using Processor::EQVariant;
using M = MainDistoVariant;

// Drives whole sections with sine tones and judges them mostly by comparing one render with
// another, so few expected values are stored. Each case builds a Section, lets PrepareNeutral or
// PrepareSetting initialise it and run one silent block, then renders. Input 0 carries audio,
// input 1 modulates dry/wet and input 2 the drive; the sample just before a modulation buffer,
// index -1, says whether that input is active. Whatever must hold from the first block, such as
// modulation, input count or a removed input, is therefore put on the rig before the prepare call.
constexpr uint32_t kD = DistortionModule::kDistoOffset;
constexpr uint32_t kPost = DistortionModule::kPostEqOffset;

// Takes a fully wet render as reference and rebuilds each mix from it and the input. At 0.5 both
// weights are sin(45°) = cos(45°) = 0.707. By default input and output share one buffer, so this
// also checks that the dry signal survives the processing.
TEST(DistortionSectionPath, DryWetIsAnEqualPowerMix)
{
    const std::vector<float> input = Tone(220.0, Samples(0.2), 0.5);
    Section wetSection;
    wetSection.PrepareSetting(7, 0.6f, 1.0f);
    const std::vector<float> wet = wetSection.Render(input);
    // A silent wet signal would satisfy the mix law without proving anything about it.
    ASSERT_GT(testkit::Rms(wet), 0.05);

    for (float dryWet : {0.0f, 0.5f, 1.0f})
    {
        SCOPED_TRACE(dryWet);
        Section s;
        s.PrepareSetting(7, 0.6f, dryWet);
        const std::vector<float> out = s.Render(input);
        const double w = std::sin(drivetest::kPi / 2.0 * dryWet);
        const double d = std::cos(drivetest::kPi / 2.0 * dryWet);
        for (size_t i = 0; i < out.size(); ++i)
        {
            // Fully dry has weights 0 and 1, so the input must come back bit for bit; the other
            // mixes are allowed float rounding.
            if (dryWet == 0.0f)
                ASSERT_EQ(out[i], input[i]) << i;
            else
                ASSERT_NEAR(out[i], w * wet[i] + d * input[i], 2e-6) << i;
        }
    }
}

TEST(DistortionSectionPath, DryWetModulationIsAddedAndClamped)
{
    const std::vector<float> input = Tone(220.0, Samples(0.1), 0.5);
    // The modulation buffer and its flag are filled independently, so a case can offer a value
    // that the section has to ignore.
    const auto render = [&](float dryWet, float modulation, bool active, uint32_t inputCount) {
        Section s;
        s.rig.Fill(s.rig.In(1), modulation);
        s.rig.In(1)[-1] = active ? 1.0f : 0.0f;
        s.rig.Context().mInputCount = inputCount;
        s.PrepareSetting(7, 0.6f, dryWet);
        return s.Render(input);
    };
    const std::vector<float> full = render(1.0f, 0.0f, false, 3);
    const std::vector<float> half = render(0.5f, 0.0f, false, 3);
    // 0.5 + 0.8 = 1.3 must clamp to 1 and so match the fully wet render. Unclamped, the weights
    // would be sin(117°) = 0.89 and cos(117°) = -0.45.
    const std::vector<float> modulated = render(0.5f, 0.8f, true, 3);
    const std::vector<float> inactive = render(0.5f, 0.8f, false, 3);
    // The buffer is filled and flagged active, but an input count of 1 puts it out of the
    // section's reach, so the result must equal the unmodulated half mix exactly.
    const std::vector<float> oneInput = render(0.5f, 0.8f, true, 1);
    for (size_t i = 0; i < input.size(); ++i)
    {
        ASSERT_NEAR(modulated[i], full[i], 2e-6) << i;
        ASSERT_EQ(inactive[i], half[i]) << i;
        ASSERT_EQ(oneInput[i], half[i]) << i;
    }
}

// The selector bypassed with "CopyOnBypass" passes its input, leaving gains and equalisers.
struct PassThroughSection : Section
{
    PassThroughSection()
    {
        PrepareNeutral();
        module.SetParameter(kD + M::kBypassIndex, 1.0f);
        module.SetParameter(kD + M::kCopyOnBypassIndex, 1.0f);
    }

    // Level change in dB of a steady sine, measured after everything settled.
    double GainDb(double frequency)
    {
        // Of 22044 rendered samples only the last 8800 are measured, which leaves about 0.3 s for
        // gains and filters to settle after a change. Input and output use the same stretch, so
        // the tone's own level cancels out.
        const std::vector<float> input = Tone(frequency, Samples(0.5), 0.1);
        const std::vector<float> out = Render(input);
        const size_t tail = Samples(0.2);
        return testkit::ToDb(testkit::Rms(out.data() + out.size() - tail, tail) /
                             testkit::Rms(input.data() + input.size() - tail, tail));
    }

    // offset is where one equaliser's parameters begin, so the same bell can be put before or
    // after the drive. It takes that equaliser out of bypass and gives band 0 a 12 dB boost.
    void BellAt1k(uint32_t offset)
    {
        module.SetParameterPlain(offset + EQVariant::kModuleTypeIndex, 1.0f);
        module.SetParameterPlain(offset + EQVariant::GainIndex(0), 12.0f);
        module.SetParameterPlain(offset + EQVariant::CutoffIndex(0), 1000.0f);
        module.SetParameterPlain(offset + EQVariant::QIndex(0), 1.0f);
        // The other two bands are switched off so that the measured response belongs to band 0
        // alone.
        module.SetParameterPlain(offset + EQVariant::OnIndex(1), 0.0f);
        module.SetParameterPlain(offset + EQVariant::OnIndex(2), 0.0f);
    }
};

TEST(DistortionSectionPath, GainsAndBothEqualisersAreInThePath)
{
    {
        PassThroughSection s;
        EXPECT_NEAR(s.GainDb(1000.0), 0.0, 1e-4);
        // The two gains add in dB: 6 - 12 = -6.
        s.module.SetParameterPlain(DistortionModule::kConfInputGain, 6.0f);
        s.module.SetParameterPlain(DistortionModule::kConfOutputGain, -12.0f);
        EXPECT_NEAR(s.GainDb(1000.0), -6.0, 1e-3);
    }
    for (uint32_t offset : {DistortionModule::kPreEqOffset, kPost})
    {
        SCOPED_TRACE(offset);
        PassThroughSection s;
        s.BellAt1k(offset);
        EXPECT_NEAR(s.GainDb(1000.0), 12.0, 0.1);
        // A decade below the centre the level must barely move, which tells a bell from a plain 12
        // dB gain.
        EXPECT_LT(std::fabs(s.GainDb(100.0)), 1.0);
    }
}

// The pre-equaliser shapes what the drive sees, the post-equaliser what it produced: a boost before
// a clipping drive adds harmonics, the same boost after it only scales.
TEST(DistortionSectionPath, PreEqualiserFeedsTheDrive)
{
    // Returns the energy around 3 kHz relative to that around 1 kHz. Being a ratio, it ignores
    // overall level, so a boost after the drive cannot pass for distortion.
    const auto thirdHarmonicRatio = [](uint32_t eqOffset) {
        Section s;
        s.PrepareSetting(22, 0.3f); // transistor
        s.module.SetParameterPlain(eqOffset + EQVariant::kModuleTypeIndex, 1.0f);
        s.module.SetParameterPlain(eqOffset + EQVariant::GainIndex(0), 18.0f);
        s.module.SetParameterPlain(eqOffset + EQVariant::CutoffIndex(0), 1000.0f);
        s.module.SetParameterPlain(eqOffset + EQVariant::QIndex(0), 0.7f);
        s.module.SetParameterPlain(eqOffset + EQVariant::OnIndex(1), 0.0f);
        s.module.SetParameterPlain(eqOffset + EQVariant::OnIndex(2), 0.0f);
        // The tone is quiet: 18 dB is a factor of about 7.9, so a boost ahead of the drive lifts
        // the peak from 0.05 to about 0.4.
        const std::vector<float> out = s.Render(Tone(1000.0, Samples(0.5), 0.05));
        const size_t tail = 8192;
        const float* x = out.data() + out.size() - tail;
        return testkit::BandEnergy(x, tail, kRate, 2900.0, 3100.0) / testkit::BandEnergy(x, tail, kRate, 900.0, 1100.0);
    };
    // BandEnergy compares energies, so a factor of 1000 is 30 dB.
    EXPECT_GT(thirdHarmonicRatio(DistortionModule::kPreEqOffset), 1000.0 * thirdHarmonicRatio(kPost));
}

TEST(DistortionSectionPath, DriveModulationReachesEveryType)
{
    const std::vector<float> input = Tone(110.0, Samples(0.3), 0.3);
    for (uint32_t type = 0; type < M::kDriveTypeCount; ++type)
    {
        SCOPED_TRACE(type);
        Section plain;
        plain.PrepareSetting(kSettingOfType[type], 0.2f);
        Section modulated;
        modulated.rig.Fill(modulated.rig.In(2), 0.5f);
        modulated.rig.In(2)[-1] = 1.0f;
        modulated.PrepareSetting(kSettingOfType[type], 0.2f);
        const std::vector<float> a = plain.Render(input);
        const std::vector<float> b = modulated.Render(input);
        std::vector<float> difference(a.size());
        for (size_t i = 0; i < a.size(); ++i)
            difference[i] = a[i] - b[i];
        // The limit is relative to the type's own level, so loud and quiet types face the same
        // demand. The strict comparison also fails a type that is silent in both renders.
        EXPECT_GT(testkit::Rms(difference), 0.05 * testkit::Rms(a));
    }
}

// An absent audio input reads as silence, and a context with the audio input only runs the drive
// types with their modulation inputs absent.
TEST(DistortionSectionPath, AbsentInputsReadAsSilence)
{
    const size_t blocks = Samples(0.3) / kBlock;
    for (uint32_t type = 0; type < M::kDriveTypeCount; ++type)
    {
        SCOPED_TRACE(type);
        // Separate buffers are needed here, because with the shared one input 0 would be the
        // output buffer as well.
        Section absent(false);
        absent.rig.RemoveInput(0);
        absent.PrepareSetting(kSettingOfType[type]);
        Section zero(false);
        zero.PrepareSetting(kSettingOfType[type]);
        for (size_t b = 0; b < blocks; ++b)
        {
            zero.rig.Fill(zero.rig.In(0), 0.0f);
            absent.RunBlock();
            zero.RunBlock();
            // The reference is a section fed zeros, not the value 0, so a type may produce output
            // of its own as long as both sections agree.
            for (uint32_t i = 0; i < kBlock; ++i)
                ASSERT_EQ(absent.rig.Out(0)[i], zero.rig.Out(0)[i]) << b << " " << i;
            // Two equal infinities would pass the comparison above.
            ASSERT_TRUE(testkit::AllFinite(absent.rig.Out(0), kBlock));
        }

        const std::vector<float> input = Tone(110.0, Samples(0.2), 0.3);
        Section full;
        full.PrepareSetting(kSettingOfType[type]);
        Section audioOnly;
        audioOnly.rig.Context().mInputCount = 1;
        audioOnly.PrepareSetting(kSettingOfType[type]);
        EXPECT_EQ(full.Render(input), audioOnly.Render(input));
    }
}

TEST(DistortionSectionPath, RunningAllocatesNothing)
{
    Section s;
    s.PrepareNeutral();
    s.module.SetParameter(kSelectorFade, 1.0f);
    const std::vector<float> input = Tone(110.0, kBlock, 0.3);
    // Counting starts once the section and the tone exist, so their own allocations stay out of
    // the result.
    testkit::ScopedAllocationCounter counter;
    for (int preset = 0; preset < DistortionModule::kPresetCount; ++preset)
    {
        s.module.SetParameterPlain(DistortionModule::kPreset, static_cast<float>(preset));
        for (int block = 0; block < 30; ++block)
        {
            // The output overwrites the shared input buffer, so the tone is copied in again for
            // each block.
            std::copy(input.begin(), input.end(), s.rig.In(0));
            s.RunBlock();
        }
    }
    for (int setting = 0; setting < M::kDriveSettingCount; ++setting)
    {
        s.module.Disto().ApplyDriveSetting(setting);
        s.module.SetParameter(kSelectorDrive, 0.7f);
        // Changing the setting and resetting fall inside the counted stretch too, so neither may
        // touch the heap.
        s.module.Reset(false);
        for (int block = 0; block < 30; ++block)
            s.RunBlock();
    }
    EXPECT_EQ(counter.Allocations(), 0u);
    EXPECT_EQ(counter.Deallocations(), 0u);
}
} // namespace
