#include "engine/distortion/tests/EffectChainTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fxtest;

namespace
{
struct MappingCase
{
    uint32_t mIndex;
    float mNormalized;
    double mPlain;
};

double Exp(double lo, double hi, double a, double x)
{
    return lo + (hi - lo) * (std::exp(a * x) - 1.0) / (std::exp(a) - 1.0);
}
} // namespace

TEST(EffectParameterMappings, KnobRangesAsSetUpBySlot)
{
    auto slot = std::make_unique<FXVariant>("FX1");
    const MappingCase kCases[] = {
        {19, 0.0f, 2.0},                                // Delay "DelayTimeMs"
        {19, 1.0f, 2000.0},
        {19, 0.5f, Exp(2.0, 2000.0, 3.0, 0.5)},          // about 366.5 ms
        {311, 0.0f, 16.0},                              // BitCrusher "Bitdepth" falls as the knob rises
        {311, 1.0f, 1.5},
        {16, 0.5f, 0.5},                                // Reverb "Wet", bipolar curve
        {16, 1.0f, 1.0},
        {1, 1.0f, 0.2},                                 // Reverb "Predelay"
        {4, 1.0f, 0.925},                               // Reverb "Decay"
        {11, 0.0f, 0.1},                                // Reverb "E_Size"
        {14, 0.5f, Exp(100.0, 20000.0, 6.0, 0.5)},       // Reverb "LPBandWith"
        {190, 0.25f, Exp(30.0, 15000.0, 6.0, 0.25)},     // Phaser "Freq"
        {194, 1.0f, 180.0},                             // Phaser "Stereo"
        {96, 0.5f, Exp(0.1, 5.0, 1.0, 0.5)},             // Chorus "Freq"
        {150, 0.5f, Exp(0.0, 0.99, -1.0, 0.5)},          // Flanger chorus "Feedback"
        {204, 0.5f, Exp(1.0, 100.0, 9.0, 0.5)},          // Compressor "Ratio"
        {203, 0.0f, -60.0},                             // Compressor "Threshold"
        {203, 1.0f, 20.0},
        {200, 0.5f, 0.0},                               // Compressor "OutputGain", bipolar
        {200, 1.0f, 36.0},
        {341, 1.0f, 15.0},                              // effect filter "Q"
        {362, 0.0f, 50.0},                              // ParamEq band 1 "Cutoff"
        {366, 1.0f, 10000.0},                           // band 5 "Cutoff"
        {368, 1.0f, 15.0},                              // band 2 "Q"
        {374, 1.0f, 20.0},                              // StereoPan LFO "RateUnSynced"
        {530, 0.0f, -70.0},                             // "SendLevel"
        {530, 0.5f, Exp(-70.0, 0.0, -1.5, 0.5)},
        {530, 1.0f, 0.0},
        {81, 1.0f, 2000.0},                             // OctaverDelay own "DelayTimeMs"
        {47, 0.0f, 2.0},                                // and each pitch-shift delay's
        {63, 1.0f, 2000.0},
    };
    for (const MappingCase& c : kCases)
    {
        slot->SetParameter(c.mIndex, c.mNormalized);
        EXPECT_NEAR(slot->GetParameterPlain(c.mIndex), c.mPlain, std::fabs(c.mPlain) * 1e-5 + 1e-5)
            << c.mIndex << " at " << c.mNormalized;
    }
}

TEST(EffectParameterMappings, FixedValuesAndSteppedRanges)
{
    auto slot = std::make_unique<FXVariant>("FX1");
    const MappingCase kFixed[] = {
        {8, 0.0f, 0.45},   {31, 0.0f, 15.0},  {107, 0.0f, 1.0},  {108, 0.0f, 0.0},  {105, 0.0f, 10000.0},
        {142, 0.0f, 1.0},  {134, 0.0f, 3.0},  {160, 0.0f, 1.0},  {161, 0.0f, 1.0},  {352, 0.0f, 3.0},
        {353, 0.0f, 4.0},  {356, 0.0f, 5.0},  {344, 0.0f, 1.0},  {347, 0.0f, 1.0},  {349, 0.0f, 1.0},
        {298, 0.0f, 1.0},  {471, 0.0f, -18.0}, {325, 0.0f, -6.0}, {309, 0.0f, -13.5}, {45, 0.0f, -24.3},
        {442, 0.0f, 0.0},  {441, 0.0f, 1.0},
    };
    for (const MappingCase& c : kFixed)
        EXPECT_NEAR(slot->GetParameterPlain(c.mIndex), c.mPlain, 1e-4) << c.mIndex;

    // Stepped: the effect filter's "Slope" takes 12, 24 and 36 only; the chorus "Voices" 1 to 3.
    const MappingCase kStepped[] = {
        {342, 0.0f, 12.0}, {342, 0.5f, 24.0}, {342, 1.0f, 36.0}, {100, 0.0f, 1.0}, {100, 1.0f, 3.0},
        {138, 1.0f, 7.0},  {500, 1.0f, 8.0},
    };
    for (const MappingCase& c : kStepped)
    {
        slot->SetParameter(c.mIndex, c.mNormalized);
        EXPECT_EQ(slot->GetParameterPlain(c.mIndex), static_cast<float>(c.mPlain)) << c.mIndex;
    }
}

TEST(EffectParameterMappings, RateTypesDriveSyncSwitchAndSyncedType)
{
    struct Targets
    {
        uint32_t mRateType, mSwitch, mSyncedType;
    };
    const Targets kTargets[] = {{521, 373, 377}, {522, 89, 90},   {523, 137, 114}, {524, 27, 28},
                                {525, 165, 169}, {526, 501, 477}, {527, 155, 156}};
    const float kSteps[] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f};
    const float kSwitch[] = {0.0f, 1.0f, 1.0f, 1.0f};
    const float kSynced[] = {0.0f, 0.0f, 1.0f, 2.0f};
    auto slot = std::make_unique<FXVariant>("FX1");
    for (const Targets& t : kTargets)
        for (int step = 3; step >= 0; --step)
        {
            slot->SetParameter(t.mRateType, kSteps[step]);
            EXPECT_EQ(slot->GetParameterPlain(t.mSwitch), kSwitch[step]) << t.mRateType << " step " << step;
            EXPECT_EQ(slot->GetParameterPlain(t.mSyncedType), kSynced[step]) << t.mRateType << " step " << step;
            EXPECT_EQ(slot->GetParameter(t.mRateType), kSteps[step]);
        }

    // "TranceGate_RateType" only stores its value.
    auto reference = std::make_unique<FXVariant>("FX1");
    slot = std::make_unique<FXVariant>("FX1");
    slot->SetParameter(528, 1.0f);
    EXPECT_EQ(slot->GetParameter(528), 1.0f);
    for (uint32_t i = 0; i < 528; ++i)
    {
        if (i != 109 + 6) // the ensemble chorus's LFO start phase is random
        {
            EXPECT_EQ(slot->GetParameter(i), reference->GetParameter(i)) << i;
        }
    }
}

TEST(EffectParameterMappings, SyncTablesOfTheLFOEffects)
{
    auto slot = std::make_unique<FXVariant>("FX1");
    // Phaser and ensemble chorus: 8 synced rates, 24 in all; bucket-brigade flanger: 9 and 27.
    const MappingCase kLast[] = {{167, 1.0f, 7.0}, {168, 1.0f, 23.0}, {112, 1.0f, 7.0},
                                 {113, 1.0f, 23.0}, {475, 1.0f, 8.0}, {476, 1.0f, 26.0}};
    for (const MappingCase& c : kLast)
    {
        slot->SetParameter(c.mIndex, c.mNormalized);
        EXPECT_EQ(slot->GetParameterPlain(c.mIndex), static_cast<float>(c.mPlain)) << c.mIndex;
    }
}

TEST(EffectParameterMappings, DryWetReachesEveryWetControlInInsertAndOneInSend)
{
    SlotBench bench(108, "FX1");
    bench.Init();
    bench.module->SetParameter(520, 0.25f);
    dsp::RunModule(*bench.module, bench.rig.Context());
    for (uint32_t target : FXVariant::kDryWetTargets)
        EXPECT_EQ(bench.module->GetParameter(target), 0.25f) << target;

    // A reverb in send mode: the wet controls receive 1 whatever "Dry_Wet" holds.
    bench.module->SetParameterPlain(515, 1.0f);
    bench.module->SetParameterPlain(529, 1.0f);
    dsp::RunModule(*bench.module, bench.rig.Context());
    EXPECT_TRUE(bench.module->IsSendActive());
    for (uint32_t target : FXVariant::kDryWetTargets)
        EXPECT_EQ(bench.module->GetParameter(target), 1.0f) << target;

    // Back in insert mode "Dry_Wet" applies again.
    bench.module->SetParameterPlain(529, 0.0f);
    dsp::RunModule(*bench.module, bench.rig.Context());
    EXPECT_FALSE(bench.module->IsSendActive());
    EXPECT_EQ(bench.module->GetParameter(16), 0.25f);

    // A chorus in send routing runs in line.
    bench.module->SetParameterPlain(515, 5.0f);
    bench.module->SetParameterPlain(529, 1.0f);
    dsp::RunModule(*bench.module, bench.rig.Context());
    EXPECT_FALSE(bench.module->IsSendActive());
    EXPECT_EQ(bench.module->GetParameter(93), 0.25f);
}

TEST(DistortionEffect, LayoutAndFilterModes)
{
    using Disto = Processor::DistoContainer<Processor::DistoDefaultFilterModes>;
    static_assert(Disto::kParameterCount == 64);
    static_assert(Processor::DistoVariant::kParameterCount == 44);
    auto disto = std::make_unique<Disto>("Distortion", "", "Filter");
    EXPECT_EQ(NameOf(*disto, 0), "Distortion_Waveshaper_Drive");
    EXPECT_EQ(NameOf(*disto, 41), "Distortion_Drive");
    EXPECT_EQ(NameOf(*disto, 46), "Distortion_Filter_Freq");
    EXPECT_EQ(NameOf(*disto, 58), "Distortion_Filter_Routing");
    EXPECT_EQ(NameOf(*disto, 63), "Distortion___InGainCompensated");
    EXPECT_EQ(disto->GetParameterPlain(43), -24.0f);
    EXPECT_EQ(disto->GetParameterPlain(44), 1.0f);

    // Drive knob reaches all four models through their own ranges (0..48 dB).
    disto->SetParameter(41, 0.5f);
    for (uint32_t target : {15u, 0u, 27u})
        EXPECT_FLOAT_EQ(disto->GetParameterPlain(target), 24.0f) << target;
    EXPECT_EQ(disto->GetParameter(7), 0.5f);
    disto->SetParameter(43, 1.0f);
    for (uint32_t target : {1u, 16u, 28u})
        EXPECT_FLOAT_EQ(disto->GetParameterPlain(target), 3.0f) << target;
    EXPECT_EQ(disto->GetParameter(9), 1.0f);

    drivetest::Rig rig(8, 2, kBlock);
    rig.In(0)[-1] = rig.In(1)[-1] = 1.0f;
    disto->Init(kRate, kBlock);
    // High-pass 36 dB/oct: mode ID 7, the filter's "Mode" 5.
    disto->SetParameterPlain(Disto::kFilterType, 1.0f);
    disto->SetParameterPlain(Disto::kFilterSlope, 2.0f);
    // Type 5: multi-curve drive with curve 3.
    disto->SetParameterPlain(Disto::kType, 5.0f);
    dsp::RunModule(*disto, rig.Context());
    EXPECT_EQ(disto->GetParameterPlain(45), 5.0f);
    EXPECT_EQ(disto->Selector().GetActiveType(), Processor::DistoVariant::kMultiDistModel);
    EXPECT_EQ(disto->GetParameterPlain(26), 3.0f);
    disto->SetParameterPlain(Disto::kType, 3.0f);
    dsp::RunModule(*disto, rig.Context());
    EXPECT_EQ(disto->Selector().GetActiveType(), Processor::DistoVariant::kWaveshaperModel);
    disto->SetParameterPlain(Disto::kType, 9.0f);
    dsp::RunModule(*disto, rig.Context());
    EXPECT_EQ(disto->Selector().GetActiveType(), Processor::DistoVariant::kWavefolderModel);
}
