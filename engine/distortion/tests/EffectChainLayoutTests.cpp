/*
 * Pins the parameter numbers, names, defaults and input positions of one effect slot and of the
 * four-slot chain, which are addressed by plain index. A slot has 532 parameters, 0 to 531, with
 * its own starting at 515 after those of the effects. The chain lays four such blocks end to end,
 * so parameter p of slot s (counted from 0) is s * 532 + p, and adds five of its own from 2128 on.
 * SetParameter takes normalised values, SetParameterPlain the parameter's plain ones.
 */
#include "engine/distortion/tests/EffectChainTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace fxtest;

namespace
{
struct NamedIndex
{
    uint32_t mIndex;
    const char* mName;
};

// Names the engine binds to, by slot index.
const NamedIndex kSlotNames[] = {
    {0, "FX1_BypassUselessParam"},
    {1, "FX1_Reverb_Predelay"},
    {16, "FX1_Reverb_Wet"},
    {18, "FX1_Reverb_MSMix"},
    {19, "FX1_Delay_DelayTimeMs"},
    {31, "FX1_Delay_VibratoMaxAmount"},
    {36, "FX1_TapeEcho_DryWet"},
    {45, "FX1_TapeEcho_ConfInGainCompensated"},
    {47, "FX1_OctaverDelay_PitchShiftDelay1_DelayTimeMs"},
    {63, "FX1_OctaverDelay_PitchShiftDelay2_DelayTimeMs"},
    {80, "FX1_OctaverDelay_DryWet"},
    {92, "FX1_OctaverDelay_Detune"},
    {93, "FX1_Chorus_DryWet"},
    {110, "FX1_Juno6Chorus_LFO_MidiSync"},
    {135, "FX1_Juno6Chorus_WetMix"},
    {146, "FX1_Flanger_Chorus_DryWet"},
    {163, "FX1_Flanger_DepthFlanger"},
    {164, "FX1_Phaser_LFO_Mode"},
    {189, "FX1_Phaser_Gain"},
    {197, "FX1_Compressor_Wet"},
    {209, "FX1_Compressor_OutGainReduction"},
    {298, "FX1_MultibandCompressor_RMS"},
    {303, "FX1_MultibandCompressor_Amount"},
    {309, "FX1_MultibandCompressor_ConfInGainCompensated"},
    {310, "FX1_BitCrusher_Wet"},
    {325, "FX1_BitCrusher_InGainCompensated"},
    {338, "FX1_MultiModeFilter_Wet"},
    {342, "FX1_MultiModeFilter_Slope"},
    {345, "FX1_ParamEq_Scale"},
    {402, "FX1_StereoPan_Amount"},
    {408, "FX1_Distortion_Waveshaper_Drive"},
    {414, "FX1_Distortion_TS808_DryWet"},
    {441, "FX1_Distortion_MultiDist_ConfAntiAl"},
    {448, "FX1_Distortion_InternalDistoType"},
    {449, "FX1_Distortion_Drive"},
    {452, "FX1_Distortion_Filter_Stereo"},
    {454, "FX1_Distortion_Filter_Freq"},
    {464, "FX1_Distortion_DryWet"},
    {465, "FX1_Distortion_Type"},
    {466, "FX1_Distortion_Filter_Routing"},
    {470, "FX1_Distortion_Filter_DarkOn"},
    {471, "FX1_Distortion___InGainCompensated"},
    {497, "FX1_FlangerBelLite_MixWet"},
    {505, "FX1_FlangerBelLite_Stereo Input Mix"},
    {506, "FX1_SuperUnison_MidSideMixer_MidSideMix"},
    {514, "FX1_SuperUnison_ResetLFO"},
    {515, "FX1_ModuleType"},
    {516, "FX1_Bypass"},
    {517, "FX1_CopyOnBypass"},
    {518, "FX1_CrossfadeOnBypass"},
    {519, "FX1_FadeOnModuleChange"},
    {520, "FX1_Dry_Wet"},
    {521, "FX1_StereoPan_LFOSimple_RateType"},
    {522, "FX1_OctaverDelay_RateType"},
    {523, "FX1_Juno6Chorus_RateType"},
    {524, "FX1_Delay_RateType"},
    {525, "FX1_Phaser_RateType"},
    {526, "FX1_FlangerBelLite_RateType"},
    {527, "FX1_Flanger_RateType"},
    {528, "FX1_TranceGate_RateType"},
    {529, "FX1_RoutingMode"},
    {530, "FX1_SendLevel"},
    {531, "FX1_Dry_Wet_Internal"},
};
} // namespace

TEST(EffectSlotLayout, NamesAndChannelsAsTheEngineBindsThem)
{
    auto slot = std::make_unique<FXVariant>("FX1");
    // An insertion or removal before an entry shifts its number, so a sparse table is enough: the
    // order broke somewhere between the last match and the first mismatch.
    for (const NamedIndex& entry : kSlotNames)
        EXPECT_EQ(NameOf(*slot, entry.mIndex), entry.mName) << entry.mIndex;

    EXPECT_EQ(slot->GetInputCount(), 108);
    EXPECT_EQ(slot->GetOutputCount(), 2);
    // One less than the declared 108. With the last block starting at 101, that block can reach
    // from input 101 to 106.
    EXPECT_EQ(slot->GetUsedInputCount(), 107u);
    // The first extra input of each effect type: its modulation block.
    const uint32_t kSliceStart[18] = {2, 3, 12, 20, 28, 37, 40, 42, 45, 49, 55, 63, 71, 74, 90, 93, 99, 101};
    // A block must end before the next one starts: type 1 starts at 3 and type 2 at 12, which
    // leaves type 1 at most nine inputs, 3 to 11. Inputs 0 and 1 lie ahead of all the blocks.
    for (uint32_t type = 0; type < 18; ++type)
        EXPECT_EQ(slot->GetSliceStart(type), kSliceStart[type]) << type;

    // Past the last parameter: nothing appended.
    EXPECT_EQ(NameOf(*slot, 532), "");
}

TEST(EffectSlotLayout, OwnParameterDefaults)
{
    auto slot = std::make_unique<FXVariant>("FX1");
    EXPECT_EQ(slot->GetParameterPlain(515), 0.0f);
    EXPECT_EQ(slot->GetParameterPlain(516), 0.0f);
    EXPECT_EQ(slot->GetParameterPlain(517), 1.0f);
    EXPECT_EQ(slot->GetParameterPlain(518), 1.0f);
    EXPECT_EQ(slot->GetParameterPlain(519), 0.0f);
    EXPECT_EQ(slot->GetParameterPlain(529), 0.0f);
    // The send level starts at the bottom of its range, -70 dB, which is still a non-zero gain.
    EXPECT_FLOAT_EQ(slot->GetParameterPlain(530), -70.0f);
    EXPECT_EQ(slot->GetParameter(531), 0.0f);
    // OwnParameterLinks counts from the slot's first own parameter, so 531 becomes 16. It is the
    // one own parameter with links; the loop below checks that 0 to 15 have none.
    EXPECT_EQ(slot->OwnParameterLinks(531 - 515).size(), 17u);
    for (uint32_t own = 0; own < 16; ++own)
        EXPECT_TRUE(slot->OwnParameterLinks(own).empty()) << own;
    // No block has run yet, so both calls must give a defined answer straight after construction.
    EXPECT_FALSE(slot->IsSendActive());
    EXPECT_EQ(slot->GetMainControlValue(), 0.0f);
}

// The display shows one control per effect type; where two are named, the switch picks the first when on.
TEST(EffectSlotLayout, MainControlOfEachEffectType)
{
    struct Case
    {
        uint32_t type;
        const char* on;
        const char* off;
        // Null when the type has a single control. The off name is null in the same rows, so it
        // must not be looked up then.
        const char* toggle;
        float toggleOn, toggleOff; // plain values of the switch
    };
    const Case cases[] = {
        {FXVariant::kReverb, "Reverb_Decay", nullptr, nullptr, 0, 0},
        {FXVariant::kDelay, "Delay_DelayTimeSynced", "Delay_DelayTimeMs", "Delay_MidiSync", 1, 0},
        {FXVariant::kTapeEcho, "TapeEcho_DelayTimeSynced", "TapeEcho_DelayTime", "TapeEcho_DelayTimeType", 1, 0},
        {FXVariant::kOctaverDelay, "OctaverDelay_DelayTimeSynced", "OctaverDelay_DelayTimeMs", "OctaverDelay_MidiSync",
         1, 0},
        {FXVariant::kChorus, "Chorus_Feedback", nullptr, nullptr, 0, 0},
        {FXVariant::kJuno6Chorus, "Juno6Chorus_DepthMs", nullptr, nullptr, 0, 0},
        {FXVariant::kFlanger, "Flanger_Chorus_RateSynced", "Flanger_Chorus_Freq", "Flanger_Chorus_MidiSync", 1, 0},
        {FXVariant::kPhaser, "Phaser_LFO_RateSynced", "Phaser_LFO_RateUnSynced", "Phaser_LFO_MidiSync", 1, 0},
        {FXVariant::kCompressor, "Compressor_Ratio", nullptr, nullptr, 0, 0},
        {FXVariant::kMultibandCompressor, "MultibandCompressor_Release", nullptr, nullptr, 0, 0},
        {FXVariant::kBitCrusher, "BitCrusher_Bitdepth", nullptr, nullptr, 0, 0},
        // The filter reads its comb frequency in the comb modes (above 2).
        {FXVariant::kFilter, "MultiModeFilter_CombFreq", "MultiModeFilter_Freq", "MultiModeFilter_Mode", 3, 2},
        {FXVariant::kParamEq, "ParamEq_Cutoff1", nullptr, nullptr, 0, 0},
        {FXVariant::kStereoPan, "StereoPan_LFO_RateSynced", "StereoPan_LFO_RateUnSynced", "StereoPan_LFO_MidiSync", 1,
         0},
        {FXVariant::kDistortion, "Distortion_Drive", nullptr, nullptr, 0, 0},
        {FXVariant::kFlangerBelLite, "FlangerBelLite_ManualRange", nullptr, nullptr, 0, 0},
        {FXVariant::kSuperUnison, "SuperUnison_Rate", nullptr, nullptr, 0, 0},
    };
    // One slot runs through all the cases, so the type changes from row to row with the earlier
    // parameter values still in place.
    SlotBench bench(108, "FX1");
    bench.Init();
    FXVariant& slot = *bench.module;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.on);
        slot.SetParameterPlain(FXVariant::kModuleTypeIndex, static_cast<float>(c.type));
        // Gives the type change a block to take effect before the active type is checked. Silence
        // will do, as the output is not looked at.
        bench.Render(std::vector<float>(kBlock, 0.0f));
        ASSERT_EQ(slot.GetActiveType(), c.type);
        slot.SetParameter(IndexOf(slot, c.on), 0.71f);
        if (c.toggle == nullptr)
        {
            // The main control is reported as a normalised value, so what was set must come back
            // unchanged.
            EXPECT_FLOAT_EQ(slot.GetMainControlValue(), 0.71f);
            continue;
        }
        // Two different values, 0.71 and 0.23, show which control is being read. No block runs
        // between moving the switch and reading the value, so the choice has to follow the
        // parameter directly.
        slot.SetParameter(IndexOf(slot, c.off), 0.23f);
        slot.SetParameterPlain(IndexOf(slot, c.toggle), c.toggleOn);
        EXPECT_FLOAT_EQ(slot.GetMainControlValue(), 0.71f);
        slot.SetParameterPlain(IndexOf(slot, c.toggle), c.toggleOff);
        EXPECT_FLOAT_EQ(slot.GetMainControlValue(), 0.23f);
    }
}

TEST(EffectChainLayout, NumberingNamesAndUniqueness)
{
    auto chain = std::make_unique<FX9Container>(true);
    EXPECT_EQ(chain->GetInputCount(), 10);
    EXPECT_EQ(chain->GetOutputCount(), 2);
    const NamedIndex kNames[] = {
        {0, "FX1_BypassUselessParam"},
        {16, "FX1_Reverb_Wet"},
        {532 + 520, "FX2_Dry_Wet"},
        {1064 + 515, "FX3_ModuleType"},
        {1596 + 454, "FX4_Distortion_Filter_Freq"},
        {2127, "FX4_Dry_Wet_Internal"},
        {2128, "FX_Routing"},
        {2129, "FX_Enable"},
        {2130, "__FX_InGainCompensated"},
        {2131, "FX_Bus1_Volume"},
        {2132, "FX_Bus2_Volume"},
    };
    // By the numbering, 532 + 520 = 1052 is Dry_Wet of the second slot, and 3 * 532 + 531 = 2127
    // is the last parameter of the fourth, just before the chain's own.
    for (const NamedIndex& entry : kNames)
        EXPECT_EQ(NameOf(*chain, entry.mIndex), entry.mName) << entry.mIndex;
    EXPECT_EQ(NameOf(*chain, 2133), "");

    std::set<std::string> names;
    // Covers all the numbers, where the table above holds samples. For a name already in the set,
    // insert returns false in second; a duplicate would make a lookup by name ambiguous.
    for (uint32_t i = 0; i < FX9Container::kParameterCount; ++i)
    {
        const std::string name = NameOf(*chain, i);
        EXPECT_FALSE(name.empty()) << i;
        EXPECT_LT(name.size(), 256u) << i;
        EXPECT_TRUE(names.insert(name).second) << "duplicate " << name;
    }
    // The order holds slot numbers from 0, so by default FX1 runs first and FX4 last.
    EXPECT_EQ(chain->GetProcessingOrder(), (FX9Container::Order {0, 1, 2, 3}));
}

TEST(EffectChainLayout, OwnParameterDefaultsAndMappings)
{
    auto chain = std::make_unique<FX9Container>(true);
    // All five defaults are 0 as plain values. For the bus volumes that means 0 dB, well above the
    // bottom of their range at -80.
    EXPECT_EQ(chain->GetParameterPlain(2128), 0.0f);
    EXPECT_EQ(chain->GetParameterPlain(2129), 0.0f);
    EXPECT_EQ(chain->GetParameterPlain(2130), 0.0f);
    EXPECT_EQ(chain->GetParameterPlain(2131), 0.0f);
    EXPECT_EQ(chain->GetParameterPlain(2132), 0.0f);
    // -80 + 104 (e^(-3x) - 1) / (e^(-3) - 1).
    chain->SetParameter(2131, 0.5f);
    // The curve rises fastest at the low end. At x = 0.5 the fraction is 0.7769 / 0.9502 = 0.8176,
    // which gives -80 + 85.03, about 5.03 dB; a straight line would give -28 dB.
    const double expected = -80.0 + 104.0 * (std::exp(-1.5) - 1.0) / (std::exp(-3.0) - 1.0);
    EXPECT_NEAR(chain->GetParameterPlain(2131), expected, 1e-3);
    chain->SetParameter(2131, 1.0f);
    // At x = 1 the fraction is 1, so the top is -80 + 104 = 24 dB.
    EXPECT_NEAR(chain->GetParameterPlain(2131), 24.0, 1e-3);
    chain->SetParameter(2130, 1.0f);
    EXPECT_NEAR(chain->GetParameterPlain(2130), 40.0, 1e-4);
}
