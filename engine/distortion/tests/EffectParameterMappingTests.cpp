/*
 * Checks how knob values from 0 to 1 become plain parameter values in an effect slot, and how some
 * parameters drive others. Tests look parameters up by name, write them through the normalized or
 * plain setter, and compare what the module then reports. The first tests need no audio. Those on
 * wet controls, routing, and the distortion's filter mode and active model run a block after Init
 * before reading results. Each test builds its own modules, so parameter changes do not carry from
 * one test to another.
 */
#include "engine/distortion/tests/EffectChainTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fxtest;

namespace
{
// One row of a table: a parameter, the knob position, and the plain value expected there.
struct MappingCase
{
    // IndexOf puts the slot's own name and an underscore in front, so rows hold only the rest.
    const char* mName; // in the slot, after its "FX1_"
    // Ignored by the table of fixed values, whose loop reads the parameter without setting it.
    float mNormalized;
    // Kept in double so that values from Exp lose no precision before the comparison; tests for
    // exact equality cast it to float.
    double mPlain;
};

// Expected value of an exponential knob: x = 0 gives lo, x = 1 gives hi, and a sets the bend.
// Positive a keeps values near lo for longer, negative a leaves lo quickly. Exp(30, 15000, 6,
// 0.25) is about 159.5, where a straight line would give 3772.5; Exp(-70, 0, -1.5, 0.5) is about
// -22.5 instead of -35.
double Exp(double lo, double hi, double a, double x)
{
    // The divisor is zero for a = 0, so a linear range cannot be written with this helper.
    return lo + (hi - lo) * (std::exp(a * x) - 1.0) / (std::exp(a) - 1.0);
}
} // namespace

TEST(EffectParameterMappings, KnobRangesAsSetUpBySlot)
{
    auto slot = std::make_unique<FXVariant>("FX1");
    const MappingCase kCases[] = {
        {"Delay_DelayTimeMs", 0.0f, 2.0},
        {"Delay_DelayTimeMs", 1.0f, 2000.0},
        {"Delay_DelayTimeMs", 0.5f, Exp(2.0, 2000.0, 3.0, 0.5)}, // about 366.5 ms
        {"BitCrusher_Bitdepth", 0.0f, 16.0},                     // falls as the knob rises
        {"BitCrusher_Bitdepth", 1.0f, 1.5},
        {"Reverb_Wet", 0.5f, 0.5}, // bipolar curve
        {"Reverb_Wet", 1.0f, 1.0},
        {"Reverb_Predelay", 1.0f, 0.2},
        {"Reverb_Decay", 1.0f, 0.925},
        {"Reverb_E_Size", 0.0f, 0.1},
        {"Reverb_LPBandWith", 0.5f, Exp(100.0, 20000.0, 6.0, 0.5)},
        {"Phaser_Freq", 0.25f, Exp(30.0, 15000.0, 6.0, 0.25)},
        {"Phaser_Stereo", 1.0f, 180.0},
        {"Chorus_Freq", 0.5f, Exp(0.1, 5.0, 1.0, 0.5)},
        {"Flanger_Chorus_Feedback", 0.5f, Exp(0.0, 0.99, -1.0, 0.5)},
        {"Compressor_Ratio", 0.5f, Exp(1.0, 100.0, 9.0, 0.5)},
        {"Compressor_Threshold", 0.0f, -60.0},
        {"Compressor_Threshold", 1.0f, 20.0},
        {"Compressor_OutputGain", 0.5f, 0.0}, // bipolar
        {"Compressor_OutputGain", 1.0f, 36.0},
        {"MultiModeFilter_Q", 1.0f, 15.0},
        {"ParamEq_Cutoff1", 0.0f, 50.0},
        {"ParamEq_Cutoff5", 1.0f, 10000.0},
        {"ParamEq_Q2", 1.0f, 15.0},
        {"StereoPan_LFO_RateUnSynced", 1.0f, 20.0},
        {"SendLevel", 0.0f, -70.0},
        {"SendLevel", 0.5f, Exp(-70.0, 0.0, -1.5, 0.5)},
        {"SendLevel", 1.0f, 0.0},
        {"OctaverDelay_DelayTimeMs", 1.0f, 2000.0},
        {"OctaverDelay_PitchShiftDelay1_DelayTimeMs", 0.0f, 2.0}, // and each pitch-shift delay's
        {"OctaverDelay_PitchShiftDelay2_DelayTimeMs", 1.0f, 2000.0},
    };
    // One slot serves all rows. Each row sets its knob right before reading it, so a repeated name
    // simply overwrites the earlier position.
    for (const MappingCase& c : kCases)
    {
        const uint32_t index = IndexOf(*slot, c.mName);
        slot->SetParameter(index, c.mNormalized);
        // The tolerance has a relative and an absolute part. An expected 2000 allows about 0.02,
        // while an expected 0 still allows 1e-5, where a purely relative bound would demand exact
        // equality.
        EXPECT_NEAR(slot->GetParameterPlain(index), c.mPlain, std::fabs(c.mPlain) * 1e-5 + 1e-5)
            << c.mName << " at " << c.mNormalized;
    }
}

TEST(EffectParameterMappings, FixedValuesAndSteppedRanges)
{
    auto slot = std::make_unique<FXVariant>("FX1");
    // The zeros in the middle column are placeholders. Nothing is written to these parameters, so
    // the rows pin the values a newly built slot reports.
    const MappingCase kFixed[] = {
        {"Reverb_E_Excursion", 0.0f, 0.45},
        {"Delay_VibratoMaxAmount", 0.0f, 15.0},
        {"Chorus_LPFOn", 0.0f, 1.0},
        {"Chorus_HPFOn", 0.0f, 0.0},
        {"Chorus_LPFfc", 0.0f, 10000.0},
        {"Juno6Chorus_WetMixKnobOn", 0.0f, 1.0},
        {"Juno6Chorus_ModeSelector", 0.0f, 3.0},
        {"Flanger_Chorus_LPFOn", 0.0f, 1.0},
        {"Flanger_Chorus_HPFOn", 0.0f, 1.0},
        {"ParamEq_Mode1", 0.0f, 3.0},
        {"ParamEq_Mode2", 0.0f, 4.0},
        {"ParamEq_Mode5", 0.0f, 5.0},
        {"ParamEq_Stereo", 0.0f, 1.0},
        {"ParamEq_On1", 0.0f, 1.0},
        {"ParamEq_On3", 0.0f, 1.0},
        {"MultibandCompressor_RMS", 0.0f, 1.0},
        {"Distortion___InGainCompensated", 0.0f, -18.0},
        {"BitCrusher_InGainCompensated", 0.0f, -6.0},
        {"MultibandCompressor_ConfInGainCompensated", 0.0f, -13.5},
        {"TapeEcho_ConfInGainCompensated", 0.0f, -24.3},
        {"Distortion_MultiDist_ConfUpsamp", 0.0f, 0.0},
        {"Distortion_MultiDist_ConfAntiAl", 0.0f, 1.0},
    };
    // Must run before anything is set on this slot, since it reads construction values.
    for (const MappingCase& c : kFixed)
        EXPECT_NEAR(slot->GetParameterPlain(IndexOf(*slot, c.mName)), c.mPlain, 1e-4) << c.mName;

    // Stepped: the effect filter's "Slope" takes 12, 24 and 36 only; the chorus "Voices" 1 to 3.
    const MappingCase kStepped[] = {
        {"MultiModeFilter_Slope", 0.0f, 12.0},
        {"MultiModeFilter_Slope", 0.5f, 24.0},
        {"MultiModeFilter_Slope", 1.0f, 36.0},
        {"Chorus_Voices", 0.0f, 1.0},
        {"Chorus_Voices", 1.0f, 3.0},
        {"Juno6Chorus_RateSync", 1.0f, 7.0},
        {"FlangerBelLite_AutoRateSync", 1.0f, 8.0},
    };
    for (const MappingCase& c : kStepped)
    {
        // The index is kept because the same parameter is written and then read back.
        const uint32_t index = IndexOf(*slot, c.mName);
        slot->SetParameter(index, c.mNormalized);
        // Exact comparison, unlike the continuous ranges: a stepped parameter has to land on the
        // step itself, so 0.5 on the three-value slope must give precisely 24.
        EXPECT_EQ(slot->GetParameterPlain(index), static_cast<float>(c.mPlain)) << c.mName;
    }
}

TEST(EffectParameterMappings, RateTypesDriveSyncSwitchAndSyncedType)
{
    // A rate type and the two parameters that must follow when it is written.
    struct Targets
    {
        const char *mRateType, *mSwitch, *mSyncedType;
    };
    const Targets kTargets[] = {
        {"StereoPan_LFOSimple_RateType", "StereoPan_LFO_MidiSync", "StereoPan_LFO_RateSyncedType"},
        {"OctaverDelay_RateType", "OctaverDelay_MidiSync", "OctaverDelay_RateSyncedType"},
        {"Juno6Chorus_RateType", "Juno6Chorus_MidiSync", "Juno6Chorus_LFO_RateSyncedType"},
        {"Delay_RateType", "Delay_MidiSync", "Delay_RateSyncedType"},
        {"Phaser_RateType", "Phaser_LFO_MidiSync", "Phaser_LFO_RateSyncedType"},
        {"FlangerBelLite_RateType", "FlangerBelLite_AutoSync", "FlangerBelLite_LFO_RateSyncedType"},
        {"Flanger_RateType", "Flanger_Chorus_MidiSync", "Flanger_Chorus_RateSyncedType"}};
    // The four positions of a rate type. The next two arrays are indexed by the same step and give
    // the expected switch and synced type.
    const float kSteps[] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
    const float kSwitch[] = {0.0f, 1.0f, 1.0f, 1.0f};
    // Steps 0 and 1 both expect synced type 0, so only the switch tells them apart. Step 2, for
    // instance, expects switch 1 and type 1.
    const float kSynced[] = {0.0f, 0.0f, 1.0f, 2.0f};
    auto slot = std::make_unique<FXVariant>("FX1");
    // Steps run downwards so that the zeros have to be produced. Step 3 leaves switch 1 and type
    // 2; step 1 must bring the type back to 0, and step 0 must clear the switch. No block is run,
    // so the setter alone has to update both targets.
    for (const Targets& t : kTargets)
        for (int step = 3; step >= 0; --step)
        {
            const uint32_t rateType = IndexOf(*slot, t.mRateType);
            slot->SetParameter(rateType, kSteps[step]);
            EXPECT_EQ(slot->GetParameterPlain(IndexOf(*slot, t.mSwitch)), kSwitch[step])
                << t.mRateType << " step " << step;
            EXPECT_EQ(slot->GetParameterPlain(IndexOf(*slot, t.mSyncedType)), kSynced[step])
                << t.mRateType << " step " << step;
            // Driving the other two parameters must leave the rate type's own value exactly as
            // written.
            EXPECT_EQ(slot->GetParameter(rateType), kSteps[step]);
        }

    // "TranceGate_RateType" only stores its value.
    auto reference = std::make_unique<FXVariant>("FX1");
    // A new slot is needed because the loop above changed many parameters, which would then differ
    // from the untouched reference.
    slot = std::make_unique<FXVariant>("FX1");
    const uint32_t tranceGateRateType = IndexOf(*slot, "TranceGate_RateType");
    const uint32_t chorusStartPhase = IndexOf(*slot, "Juno6Chorus_LFO_PhaseInit");
    slot->SetParameter(tranceGateRateType, 1.0f);
    EXPECT_EQ(slot->GetParameter(tranceGateRateType), 1.0f);
    // Compares the parameters placed before the rate type with the reference; those at higher
    // indices are not covered.
    for (uint32_t i = 0; i < tranceGateRateType; ++i)
    {
        if (i != chorusStartPhase) // the ensemble chorus's LFO start phase is random
        {
            EXPECT_EQ(slot->GetParameter(i), reference->GetParameter(i)) << i;
        }
    }
}

TEST(EffectParameterMappings, SyncTablesOfTheLFOEffects)
{
    auto slot = std::make_unique<FXVariant>("FX1");
    // Phaser and ensemble chorus: 8 synced rates, 24 in all; bucket-brigade flanger: 9 and 27.
    const MappingCase kLast[] = {
        {"Phaser_LFO_RateSynced", 1.0f, 7.0},         {"Phaser_LFO_AllRateSynced", 1.0f, 23.0},
        {"Juno6Chorus_LFO_RateSynced", 1.0f, 7.0},    {"Juno6Chorus_LFO_AllRateSynced", 1.0f, 23.0},
        {"FlangerBelLite_LFO_RateSynced", 1.0f, 8.0}, {"FlangerBelLite_LFO_AllRateSynced", 1.0f, 26.0}};
    // Plain values count from zero, so the last of 8 rates reads 7 and the last of 27 reads 26.
    for (const MappingCase& c : kLast)
    {
        const uint32_t index = IndexOf(*slot, c.mName);
        slot->SetParameter(index, c.mNormalized);
        EXPECT_EQ(slot->GetParameterPlain(index), static_cast<float>(c.mPlain)) << c.mName;
    }
}

TEST(EffectParameterMappings, DryWetReachesEveryWetControlInInsertAndOneInSend)
{
    SlotBench bench(108, "FX1");
    bench.Init();
    bench.module->SetParameter(IndexOf(*bench.module, "Dry_Wet"), 0.25f);
    // The targets are read only after a block, here and after each routing change below, so the
    // test does not depend on whether the setter or the processing forwards the value.
    dsp::RunModule(*bench.module, bench.rig.Context());
    for (uint32_t target : FXVariant::kDryWetTargets)
        EXPECT_EQ(bench.module->GetParameter(target), 0.25f) << target;

    // A reverb in send mode: the wet controls receive 1 whatever "Dry_Wet" holds.
    bench.module->SetParameterPlain(IndexOf(*bench.module, "ModuleType"), 1.0f);
    // Plain 1 selects send and 0 selects insert.
    bench.module->SetParameterPlain(IndexOf(*bench.module, "RoutingMode"), 1.0f);
    dsp::RunModule(*bench.module, bench.rig.Context());
    EXPECT_TRUE(bench.module->IsSendActive());
    for (uint32_t target : FXVariant::kDryWetTargets)
        EXPECT_EQ(bench.module->GetParameter(target), 1.0f) << target;

    // Back in insert mode "Dry_Wet" applies again.
    bench.module->SetParameterPlain(IndexOf(*bench.module, "RoutingMode"), 0.0f);
    // "Dry_Wet" is not written again after the first 0.25. Getting 0.25 back shows that the 1
    // given to the wet controls in send mode did not replace the stored setting.
    dsp::RunModule(*bench.module, bench.rig.Context());
    EXPECT_FALSE(bench.module->IsSendActive());
    EXPECT_EQ(bench.module->GetParameter(IndexOf(*bench.module, "Reverb_Wet")), 0.25f);

    // A chorus in send routing runs in line.
    bench.module->SetParameterPlain(IndexOf(*bench.module, "ModuleType"), 5.0f);
    bench.module->SetParameterPlain(IndexOf(*bench.module, "RoutingMode"), 1.0f);
    dsp::RunModule(*bench.module, bench.rig.Context());
    // The same routing value made the reverb a send, so send mode depends on the module type as
    // well as on "RoutingMode".
    EXPECT_FALSE(bench.module->IsSendActive());
    EXPECT_EQ(bench.module->GetParameter(IndexOf(*bench.module, "Chorus_DryWet")), 0.25f);
}

TEST(DistortionEffect, LayoutAndFilterModes)
{
    using Disto = Processor::DistoContainer<Processor::DistoDefaultFilterModes>;
    // The bare indices used below rest on this layout. A changed parameter count stops the build
    // here, before those indices can point at other parameters.
    static_assert(Disto::kParameterCount == 64);
    static_assert(Processor::DistoVariant::kParameterCount == 44);
    auto disto = std::make_unique<Disto>("Distortion", "", "Filter");
    // Index 0 and index 63, the last of 64, pin both ends of the layout; the names between catch a
    // shift inside it.
    EXPECT_EQ(NameOf(*disto, 0), "Distortion_Waveshaper_Drive");
    EXPECT_EQ(NameOf(*disto, 41), "Distortion_Drive");
    EXPECT_EQ(NameOf(*disto, 46), "Distortion_Filter_Freq");
    EXPECT_EQ(NameOf(*disto, 58), "Distortion_Filter_Routing");
    EXPECT_EQ(NameOf(*disto, 63), "Distortion___InGainCompensated");
    // Read before any write, so these are construction values.
    EXPECT_EQ(disto->GetParameterPlain(IndexOf(*disto, "OutputGain")), -24.0f);
    EXPECT_EQ(disto->GetParameterPlain(IndexOf(*disto, "Filter_Stereo")), 1.0f);

    // Drive knob reaches all four models through their own ranges (0..48 dB).
    disto->SetParameter(IndexOf(*disto, "Drive"), 0.5f);
    // Half of 0..48 dB is 24 dB, read in plain units at three targets. The fourth, index 7, is
    // checked by its normalized value instead.
    for (uint32_t target : {15u, 0u, 27u})
        EXPECT_FLOAT_EQ(disto->GetParameterPlain(target), 24.0f) << target;
    EXPECT_EQ(disto->GetParameter(7), 0.5f);
    disto->SetParameter(IndexOf(*disto, "OutputGain"), 1.0f);
    // Same pattern for the output gain: three targets must reach plain 3 at full knob, and index 9
    // is compared normalized.
    for (uint32_t target : {1u, 16u, 28u})
        EXPECT_FLOAT_EQ(disto->GetParameterPlain(target), 3.0f) << target;
    EXPECT_EQ(disto->GetParameter(9), 1.0f);

    drivetest::Rig rig(8, 2, kBlock);
    // Flags both audio inputs active, as Bench does in its constructor; this test uses a rig of
    // its own.
    rig.In(0)[-1] = rig.In(1)[-1] = 1.0f;
    disto->Init(kRate, kBlock);
    // High-pass 36 dB/oct: mode ID 7, the filter's "Mode" 5.
    disto->SetParameterPlain(Disto::kFilterType, 1.0f);
    // Slope is a zero-based step here, so 2 is the third one, 36 dB/oct. Type and slope together
    // decide the filter's "Mode", which is checked after the block.
    disto->SetParameterPlain(Disto::kFilterSlope, 2.0f);
    // Type 5: multi-curve drive with curve 3.
    disto->SetParameterPlain(Disto::kType, 5.0f);
    // One block covers the filter and the type settings above, so both groups of checks follow it.
    dsp::RunModule(*disto, rig.Context());
    EXPECT_EQ(disto->GetParameterPlain(IndexOf(*disto, "Filter_Mode")), 5.0f);
    EXPECT_EQ(disto->Selector().GetActiveType(), Processor::DistoVariant::kMultiDistModel);
    EXPECT_EQ(disto->GetParameterPlain(IndexOf(*disto, "MultiDist_DistType")), 3.0f);
    // The type number is not the model's index: 5 picks a model and also a curve inside it, 3 the
    // waveshaper and 9 the wavefolder. Each change is followed by a block before the selector is
    // asked.
    disto->SetParameterPlain(Disto::kType, 3.0f);
    dsp::RunModule(*disto, rig.Context());
    EXPECT_EQ(disto->Selector().GetActiveType(), Processor::DistoVariant::kWaveshaperModel);
    disto->SetParameterPlain(Disto::kType, 9.0f);
    dsp::RunModule(*disto, rig.Context());
    EXPECT_EQ(disto->Selector().GetActiveType(), Processor::DistoVariant::kWavefolderModel);
}
