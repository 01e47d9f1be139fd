// The section's fourteen presets, and how they treat values restored from outside.

#include "engine/distortion/DistortionModule.h"
#include "engine/distortion/LeafParameter.h"
#include "engine/distortion/tests/DistortionSectionTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace
{
using namespace sectiontest;
using Processor::EQVariant;
using M = MainDistoVariant;

// Added to an index of the drive selector to get the section's index. The pre-equaliser sits at
// the front of the section, so its indices are used without an offset.
constexpr uint32_t kD = DistortionModule::kDistoOffset;
constexpr uint32_t kPost = DistortionModule::kPostEqOffset;

// Reads a value in the parameter's own unit, such as 18 dB, where GetParameter gives the knob
// position from 0 to 1.
float Plain(DistortionModule& section, uint32_t index)
{
    return section.GetParameterPlain(index);
}

// A section initialised with "Preset" at p before its first update, then run for one block.
struct PresetSection : Section
{
    explicit PresetSection(int preset)
    {
        module.SetParameterPlain(DistortionModule::kPreset, static_cast<float>(preset));
        module.Init(kRate, static_cast<int32_t>(kBlock));
        // A preset takes effect in an update, not in the setter, so a test that sets kPreset has
        // to run a block before it reads the results.
        RunSilence(1);
    }
};

// Reaches through the nested modules to the parameter object itself, the place where the current
// mMin and mMax can be read. The index must name such a parameter, since only the callback sets
// the pointer. The reference points into the section and must not outlive it.
dsp::ModuleParameter& Leaf(DistortionModule& section, uint32_t index)
{
    dsp::ModuleParameter* found = nullptr;
    Processor::WithLeafParameter(section, index, [&](dsp::ModuleParameter& p) { found = &p; });
    return *found;
}

// One row of the preset table in plain units. The two indices count differently: subIndex is
// relative to the selector and gets kD added when it is checked, while rangeIndex already contains
// kD.
struct PresetDriveCase
{
    int preset;
    float type;
    uint32_t subIndex; // selector index of the sub-setting, 0 for none
    float subValue;
    uint32_t rangeIndex; // section index of the re-ranged drive parameter, 0 for none
    float rangeMin;
    float rangeMax;
    float inputDb;
    float outputDb;
    bool preOn;
    bool postOn;
};

TEST(DistortionPresets, EachPresetSetsDriveRangeGainsAndEqualisers)
{
    const uint32_t multiDrive = kD + M::kMultiDistDrive;
    const uint32_t transistor = kD + M::kTransistorGain;
    const uint32_t overdrive = kD + M::kRampartOverdriveGain;
    const PresetDriveCase cases[] = {
        {0, 6, M::kRampartType, 3, overdrive, -25, 30, 6, -6, true, true},
        {1, 0, M::kMultiDistType, 6, multiDrive, -12, 48, 0, -6, false, false},
        {2, 0, M::kMultiDistType, 8, multiDrive, -12, 30, 12, -12, true, true},
        {3, 0, M::kMultiDistType, 4, multiDrive, -12, 30, 8, -8, true, false},
        {4, 5, 0, 0, transistor, 0, 24, 12, -12, true, true},
        {5, 4, M::kGermaniumPreampType, 0, 0, 0, 0, 0, 0, false, false},
        {6, 5, 0, 0, transistor, 0, 30, 12, -12, true, true},
        {7, 6, M::kRampartType, 3, overdrive, -25, 52, 12, -12, true, false},
        {8, 0, M::kMultiDistType, 3, multiDrive, -12, 36, 6, -8, false, false},
        {9, 7, 0, 0, kD + M::kTapeDrive, 0, 30, 4.8f, -4.8f, false, false},
        {10, 1, 0, 0, kD + M::kPlateGain, 18, 60, 2, -4, false, false},
        {11, 0, M::kMultiDistType, 12, multiDrive, 0, 36, 13, -13, false, false},
        {12, 5, 0, 0, transistor, 0, 60, 9, -9, false, false},
        {13, 6, M::kRampartType, 2, 0, 0, 0, -3, 3, false, false},
    };
    for (const PresetDriveCase& c : cases)
    {
        SCOPED_TRACE(c.preset);
        // Every row gets a section of its own; otherwise a drive range left by one preset could
        // hide that the next one failed to set its range.
        PresetSection s(c.preset);
        DistortionModule& section = s.module;
        EXPECT_EQ(section.GetAppliedPreset(), c.preset);
        EXPECT_EQ(Plain(section, kSelectorType), c.type);
        // The stored type parameter and the drive that is really running are separate things, so
        // both are checked.
        EXPECT_EQ(section.Disto().GetActiveType(), static_cast<uint64_t>(c.type));
        if (c.subIndex != 0)
        {
            EXPECT_EQ(Plain(section, kD + c.subIndex), c.subValue);
        }
        if (c.rangeIndex != 0)
        {
            EXPECT_EQ(Leaf(section, c.rangeIndex).mMin, c.rangeMin);
            EXPECT_EQ(Leaf(section, c.rangeIndex).mMax, c.rangeMax);
        }
        EXPECT_FLOAT_EQ(Plain(section, DistortionModule::kConfInputGain), c.inputDb);
        EXPECT_FLOAT_EQ(Plain(section, DistortionModule::kConfOutputGain), c.outputDb);
        // The gains in use are linear factors: preset 0 with 6 dB in and -6 dB out gives about
        // 1.995 and 0.501.
        EXPECT_NEAR(section.GetInputGain(), std::pow(10.0, c.inputDb / 20.0), 1e-5);
        EXPECT_NEAR(section.GetOutputGain(), std::pow(10.0, c.outputDb / 20.0), 1e-5);
        EXPECT_EQ(Plain(section, EQVariant::kModuleTypeIndex), c.preOn ? 1.0f : 0.0f);
        EXPECT_EQ(Plain(section, kPost + EQVariant::kModuleTypeIndex), c.postOn ? 1.0f : 0.0f);
    }
}

TEST(DistortionPresets, EqualiserBandsFollowTheTable)
{
    // Expected settings of one band; offset is 0 for the pre-equaliser and kPost for the
    // post-equaliser.
    struct BandValues
    {
        uint32_t offset;
        uint32_t band;
        float on, mode, gain, cutoff, q;
    };
    // Preset 6 sets all three pre-equaliser bands; preset 0 switches its third bands off.
    PresetSection six(6);
    // Only two post-equaliser rows appear because preset 6 switches its third band off, which is
    // checked after the loop.
    const BandValues sixBands[] = {
        {0, 0, 1, 3, 6, 250, 0.7f},       {0, 1, 1, 4, -15, 1000, 2.3f},    {0, 2, 1, 5, 6, 2000, 0.7f},
        {kPost, 0, 1, 4, -6, 1000, 0.7f}, {kPost, 1, 1, 5, 3, 2000, 0.78f},
    };
    for (const BandValues& b : sixBands)
    {
        // The sum tells the rows apart in a failure message: 0 to 2 for the pre-equaliser, kPost
        // and kPost + 1 for the other.
        SCOPED_TRACE(b.offset + b.band);
        EXPECT_EQ(Plain(six.module, b.offset + EQVariant::OnIndex(b.band)), b.on);
        EXPECT_EQ(Plain(six.module, b.offset + EQVariant::ModeIndex(b.band)), b.mode);
        EXPECT_FLOAT_EQ(Plain(six.module, b.offset + EQVariant::GainIndex(b.band)), b.gain);
        EXPECT_FLOAT_EQ(Plain(six.module, b.offset + EQVariant::CutoffIndex(b.band)), b.cutoff);
        EXPECT_FLOAT_EQ(Plain(six.module, b.offset + EQVariant::QIndex(b.band)), b.q);
    }
    EXPECT_EQ(Plain(six.module, kPost + EQVariant::OnIndex(2)), 0.0f);

    PresetSection zero(0);
    EXPECT_FLOAT_EQ(Plain(zero.module, EQVariant::GainIndex(1)), -20.0f);
    EXPECT_FLOAT_EQ(Plain(zero.module, EQVariant::QIndex(1)), 2.8f);
    EXPECT_EQ(Plain(zero.module, EQVariant::OnIndex(2)), 0.0f);
    EXPECT_EQ(Plain(zero.module, kPost + EQVariant::OnIndex(2)), 0.0f);
    // A band switched off keeps its construction values.
    EXPECT_EQ(Plain(zero.module, EQVariant::ModeIndex(2)), 4.0f);
    // The equaliser that runs is the one the preset configured.
    EXPECT_EQ(zero.module.PreEQ().GetActiveType(), 1u);
    // Asks the equaliser itself, since a correct parameter value alone would not show that the
    // band switches arrived there.
    EXPECT_TRUE(zero.module.PreEQ().Equaliser3().IsBandEnabled(0));
    EXPECT_FALSE(zero.module.PreEQ().Equaliser3().IsBandEnabled(2));
}

TEST(DistortionPresets, NewPresetKeepsTheDriveKnob)
{
    PresetSection s(0);
    s.module.SetParameter(kSelectorDrive, 0.5f);
    // No block runs between the knob move and this line, so the update meets the new knob position
    // and the new preset together.
    s.module.SetParameterPlain(DistortionModule::kPreset, 11.0f);
    s.RunSilence(1);
    EXPECT_FLOAT_EQ(s.module.GetParameter(kD + M::kMultiDistDrive), 0.5f);
    // The knob position is what stays; the drive in dB is worked out again from the new range: 0 +
    // 0.5 * (36 - 0) = 18.
    EXPECT_FLOAT_EQ(Plain(s.module, kD + M::kMultiDistDrive), 18.0f);
    EXPECT_FLOAT_EQ(s.module.GetParameter(kSelectorDrive), 0.5f);
    // Every drive type follows the same knob position.
    for (uint32_t target : M::kDriveTargets)
        EXPECT_FLOAT_EQ(s.module.GetParameter(kD + target), 0.5f) << target;
}

TEST(DistortionPresets, PresetThirteenChangesNoRange)
{
    PresetSection s(1);
    // A copy, not a reference, because a reference would show the limits after the preset change
    // and the comparison could never fail.
    const dsp::ModuleParameter before = Leaf(s.module, kD + M::kRampartOverdriveGain);
    // Some wet mix: at a dry mix the chain rests and its cores take their settings when it wakes.
    s.module.SetParameter(DistortionModule::kDryWet, 1.0f);
    s.module.SetParameterPlain(DistortionModule::kPreset, 13.0f);
    s.RunSilence(1);
    EXPECT_EQ(Plain(s.module, kD + M::kRampartType), 2.0f);
    // The curve type reaches the core although the type change resets the drive.
    EXPECT_EQ(s.module.Disto().Child<M::kRampart>().Drive().GetCurrentType(), 2);
    EXPECT_EQ(Leaf(s.module, kD + M::kRampartOverdriveGain).mMin, before.mMin);
    EXPECT_EQ(Leaf(s.module, kD + M::kRampartOverdriveGain).mMax, before.mMax);
    // 48 is the upper limit that preset 1 gave the multi-curve drive; preset 13 selects another
    // type and leaves it alone.
    EXPECT_EQ(Leaf(s.module, kD + M::kMultiDistDrive).mMax, 48.0f);
    EXPECT_EQ(Plain(s.module, EQVariant::kModuleTypeIndex), 0.0f);
}

TEST(DistortionPresets, PresetIsNotReappliedByInitOrReset)
{
    PresetSection s(0);
    // Preset 0 sets 6 dB here, so a second application would show as a drop from 20 dB back to 6.
    s.module.SetParameterPlain(DistortionModule::kConfInputGain, 20.0f);
    s.module.SetParameterPlain(EQVariant::GainIndex(0), 11.0f);
    s.RunSilence(1);
    // Init and both kinds of reset are each followed by a block, because a preset applied again
    // would show only after an update.
    s.module.Init(kRate, static_cast<int32_t>(kBlock));
    s.RunSilence(1);
    s.module.Reset(true);
    s.RunSilence(1);
    s.module.Reset(false);
    s.RunSilence(1);
    EXPECT_FLOAT_EQ(Plain(s.module, DistortionModule::kConfInputGain), 20.0f);
    // 20 dB is a factor of 10^(20 / 20) = 10.
    EXPECT_NEAR(s.module.GetInputGain(), 10.0, 1e-4);
    EXPECT_FLOAT_EQ(Plain(s.module, EQVariant::GainIndex(0)), 11.0f);
}

// A saved edit arriving in the same batch as "Preset" survives the preset.
TEST(DistortionPresets, ValuesRestoredWithThePresetSurviveIt)
{
    Section s;
    s.module.Init(kRate, static_cast<int32_t>(kBlock));
    // The preset and the two edits below reach the section before any block has run, so the first
    // update sees them as one batch.
    s.module.SetParameterPlain(DistortionModule::kPreset, 3.0f);
    s.module.SetParameter(EQVariant::GainIndex(0), 0.6f); // +4 dB, where preset 3 has -3 dB
    s.module.SetParameter(kSelectorDrive, 0.5f);
    s.RunSilence(1);
    EXPECT_EQ(s.module.GetAppliedPreset(), 3);
    EXPECT_NEAR(Plain(s.module, EQVariant::GainIndex(0)), 4.0f, 1e-5f);
    EXPECT_EQ(Leaf(s.module, kD + M::kMultiDistDrive).mMax, 30.0f);
    // The knob edit survives, but its meaning follows preset 3's range: -12 + 0.5 * (30 + 12) = 9
    // dB.
    EXPECT_FLOAT_EQ(Plain(s.module, kD + M::kMultiDistDrive), 9.0f);
    // The rest of preset 3 did apply.
    EXPECT_EQ(Plain(s.module, EQVariant::ModeIndex(0)), 3.0f);
    EXPECT_FLOAT_EQ(Plain(s.module, EQVariant::CutoffIndex(1)), 3000.0f);

    s.module.Init(kRate, static_cast<int32_t>(kBlock));
    s.RunSilence(1);
    EXPECT_NEAR(Plain(s.module, EQVariant::GainIndex(0)), 4.0f, 1e-5f);

    // Only "Preset" changes: preset 2 applies in full.
    s.module.SetParameterPlain(DistortionModule::kPreset, 2.0f);
    s.RunSilence(1);
    // The +4 dB from before gives way now: an edit wins over a preset only when it arrives in the
    // same batch.
    EXPECT_FLOAT_EQ(Plain(s.module, EQVariant::GainIndex(0)), -9.0f);
    EXPECT_FLOAT_EQ(Plain(s.module, EQVariant::CutoffIndex(0)), 250.0f);
    EXPECT_EQ(Plain(s.module, EQVariant::OnIndex(1)), 0.0f);
    EXPECT_FLOAT_EQ(Plain(s.module, kPost + EQVariant::GainIndex(0)), 9.0f);
}

// Collects the knob positions in index order, so entry i can be written back with SetParameter(i,
// ...).
std::vector<float> Snapshot(DistortionModule& section)
{
    std::vector<float> values(DistortionModule::kParameterCount);
    for (uint32_t i = 0; i < values.size(); ++i)
        values[i] = section.GetParameter(i);
    return values;
}

// Values the modules write themselves: meters, and the Rampart core's two stage gains, which its
// wrapper derives from its own "Drive" and "Type".
bool IsDerived(uint32_t index)
{
    // Each section index is a sum of three parts: where the selector starts in the section, where
    // the type starts in the selector, and the parameter's place in its module. The plate meter is
    // 23 + 10 + 2 = 35.
    return index == kD + M::kTypeOffset[M::kPlate] + dsp::PlatePreamp::kMeterValue ||
           index == kD + M::kTypeOffset[M::kRampart] + dsp::RampartDisto::kHarmDistGain ||
           index == kD + M::kTypeOffset[M::kRampart] + dsp::RampartDisto::kOverdriveGain ||
           index == kD + M::kTypeOffset[M::kRampart] + dsp::RampartDisto::kHarmDistTHDLevel ||
           index == kD + M::kTypeOffset[M::kRampart] + dsp::RampartDisto::kOverdriveTHDLevel;
}

// A state restore sets every value together with "Preset"; nothing the preset would set wins over
// the stored values, in a running section and in a fresh one.
TEST(DistortionPresets, StateRestoreKeepsEveryStoredValue)
{
    PresetSection source(3);
    DistortionModule& edited = source.module;
    edited.SetParameter(kSelectorDrive, 0.3f);
    edited.SetParameterPlain(DistortionModule::kConfOutputGain, -2.0f);
    edited.SetParameterPlain(EQVariant::GainIndex(1), 7.5f);
    edited.SetParameter(kD + M::kMultiDistType, 0.9f);
    edited.SetParameter(DistortionModule::kDryWet, 0.8f);
    // The edits pass through an update before the snapshot, so the saved values are those of a
    // section at work.
    source.RunSilence(1);
    const std::vector<float> saved = Snapshot(edited);

    // Starting at 3 covers the case where the restored preset equals the current one; 0 and 7
    // cover a real change of preset, drive type and ranges.
    for (int startPreset : {0, 3, 7})
    {
        SCOPED_TRACE(startPreset);
        PresetSection target(startPreset);
        // Writes the whole state without running a block in between. Split over several updates,
        // the preset could arrive alone and overwrite values restored earlier.
        for (uint32_t i = 0; i < saved.size(); ++i)
            target.module.SetParameter(i, saved[i]);
        target.RunSilence(1);
        target.module.Init(kRate, static_cast<int32_t>(kBlock));
        target.RunSilence(1);
        const std::vector<float> restored = Snapshot(target.module);
        for (uint32_t i = 0; i < saved.size(); ++i)
        {
            // These values are recomputed while the section runs, so they need not equal the
            // snapshot.
            if (IsDerived(i))
                continue;
            // Exact equality is right here because the knob positions are kept as written and not
            // converted to plain units and back.
            EXPECT_EQ(restored[i], saved[i]) << "index " << i;
        }
        EXPECT_EQ(target.module.GetAppliedPreset(), 3);
        // The ranges of the stored preset hold, so the stored knob means the same drive.
        EXPECT_FLOAT_EQ(Plain(target.module, kD + M::kMultiDistDrive), Plain(edited, kD + M::kMultiDistDrive));
        EXPECT_FLOAT_EQ(Plain(target.module, DistortionModule::kConfOutputGain), -2.0f);
    }
}

TEST(DistortionPresets, OutOfTablePresetValueIsIgnored)
{
    PresetSection s(4);
    s.module.SetParameterPlain(DistortionModule::kPreset, 99.0f);
    // Each bad value gets a block of its own, so an update really meets 99 and then -3.
    s.RunSilence(1);
    s.module.SetParameterPlain(DistortionModule::kPreset, -3.0f);
    s.RunSilence(1);
    EXPECT_EQ(s.module.GetAppliedPreset(), 4);
    // Clamping instead of ignoring would show here: the nearest presets, 13 and 0, both select
    // type 6, while preset 4 selects type 5.
    EXPECT_EQ(Plain(s.module, kSelectorType), 5.0f);
}
} // namespace
