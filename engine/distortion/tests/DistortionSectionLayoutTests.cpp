// Parameter numbering, names and values after construction of the distortion section, its drive
// selector and the two small drive types (germanium, transistor) with the DC blocker.

#include "engine/core/BoundedString.h"
#include "engine/distortion/DCBlockerN.h"
#include "engine/distortion/DistortionModule.h"
#include "engine/distortion/tests/DistortionSectionTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

namespace
{
using namespace sectiontest;
using Processor::EQVariant;

// Copies the name out of the local buffer, so the result stays valid after the return. Besides the
// name test, the failure messages below use it to say which parameter was wrong.
std::string NameOf(dsp::Module& module, uint32_t index)
{
    dsp::BoundedStringBuffer<256> text;
    module.GetParameterName(index, text);
    return std::string(text.View());
}

std::vector<std::string> Prefixed(const std::string& prefix, const std::vector<std::string>& names)
{
    std::vector<std::string> out;
    for (const std::string& name : names)
        out.push_back(prefix + name);
    return out;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& names)
{
    to.insert(to.end(), names.begin(), names.end());
}

// Lists 18 equaliser parameters and then 5 of the wrapper around them. These 23 entries are the
// reason the selector starts at index 23 and the section's own parameters at 96 + 23 = 119.
std::vector<std::string> EqualiserNames(const std::string& slot)
{
    std::vector<std::string> names = Prefixed("Distortion_" + slot + "_ParamEq_",
                                              {"Stereo", "Scale", "SmoothOn", "On1", "On2", "On3", "Mode1", "Mode2",
                                               "Mode3", "Gain1", "Gain2", "Gain3", "Cutoff1", "Cutoff2", "Cutoff3",
                                               "Q1", "Q2", "Q3"});
    Append(names, Prefixed("Distortion_" + slot + "_",
                           {"ModuleType", "Bypass", "CopyOnBypass", "CrossfadeOnBypass", "FadeOnModuleChange"}));
    return names;
}

// The order of the list is the numbering under test: position i must hold the name of parameter i,
// so an entry added or moved here shifts all that follow. The selector's part has 10 + 7 + 12 + 9
// + 6 + 6 + 1 + 12 + 4 + 6 = 73 entries.
std::vector<std::string> ExpectedSectionNames()
{
    std::vector<std::string> names = EqualiserNames("PreEQ");
    const std::string disto = "Distortion_Disto_";
    Append(names,
           Prefixed(disto + "MultiDist_", {"Stereo", "DistType", "Drive", "OutputGain", "AutoComp", "ConfFeedbackOn",
                                           "ConfGainStagingIn", "ConfGainStagingOut", "ConfAntiAl", "ConfUpsamp"}));
    Append(names, Prefixed(disto + "PlatePreamp_", {"Gain", "Asymmetry", "MeterValue", "AutoComp", "ConfFeedbackOn",
                                                    "ConfGainStagingIn", "ConfGainStagingOut"}));
    Append(names, Prefixed(disto + "Wavefolder_",
                           {"Type", "Wet", "Drive", "OutputGain", "Overload", "Stereo", "Upsmp", "AntiAl", "AutoComp",
                            "eConfFeedbackOn", "ConfGainStagingIn", "ConfGainStagingOut"}));
    Append(names, Prefixed(disto + "Rectifier_", {"Gain", "Center", "Slope", "Knee", "Stereo", "AutoComp",
                                                  "ConfFeedbackOn", "ConfGainStagingIn", "ConfGainStagingOut"}));
    Append(names, Prefixed(disto + "Germanium_GrampianPreamp_", {"PreampType", "Gain", "Stereo", "ConfGainSmoother",
                                                                 "ConfFeedbackOn", "ConfGainStagingIn"}));
    Append(names, Prefixed(disto + "SEPreamp_", {"Gain", "Stereo", "ConfAutoComp", "ConfFeedbackOn",
                                                 "ConfGainStagingIn", "ConfGainStagingOut"}));
    // The DC blocker takes one number between the transistor and Rampart groups, selector index
    // 50, although it is not one of the eight drive types.
    names.push_back(disto + "DCBlocker_ConfCutoff");
    // Parameters of nested modules come from the inside out: nine of the core, then the curve
    // switch, then the outer "Drive" and "Type". The prefix gets shorter with each level.
    Append(names, Prefixed(disto + "RampartAsMultiDist_RampartDistoWithCurve_RampartDisto_",
                           {"HarmDistGain", "OverdriveGain", "OutputGain", "HarmDistType", "HarmDistTHDLevel",
                            "OverdriveTHDLevel", "AutoComp", "ConfFeedbackOn", "ConfAutoCompAlt"}));
    names.push_back(disto + "RampartAsMultiDist_RampartDistoWithCurve_CurveOn");
    names.push_back(disto + "RampartAsMultiDist_Drive");
    names.push_back(disto + "RampartAsMultiDist_Type");
    Append(names, Prefixed(disto + "TapeDistortion_", {"Stereo", "Drive", "OutputGain", "ConfFeedbackOn"}));
    // The shared "Drive" knob is the selector's last parameter, index 72, after the five switches
    // of the wrapper.
    Append(names, Prefixed(disto, {"ModuleType", "Bypass", "CopyOnBypass", "CrossfadeOnBypass", "FadeOnModuleChange",
                                   "Drive"}));
    Append(names, EqualiserNames("PostEQ"));
    Append(names, Prefixed("Distortion_", {"DryWet", "ConfInputGain", "ConfOutputGain", "Preset"}));
    return names;
}

TEST(DistortionSectionLayout, NumbersAndNamesEveryParameter)
{
    // The offsets must fit without gaps: 23 + 73 = 96, 96 + 23 = 119, and four parameters of the
    // section itself bring the total to 123.
    static_assert(DistortionModule::kParameterCount == 123);
    static_assert(DistortionModule::kDistoOffset == 23 && DistortionModule::kPostEqOffset == 96);
    static_assert(DistortionModule::kDryWet == 119 && DistortionModule::kPreset == 122);
    static_assert(MainDistoVariant::kParameterCount == 73 && MainDistoVariant::kDriveIndex == 72);

    DistortionModule section;
    const std::vector<std::string> expected = ExpectedSectionNames();
    // Stops the test on a wrong count, since the loop below would otherwise read past the end of
    // the list.
    ASSERT_EQ(expected.size(), DistortionModule::kParameterCount);
    for (uint32_t i = 0; i < DistortionModule::kParameterCount; ++i)
        EXPECT_EQ(NameOf(section, i), expected[i]) << "index " << i;
    EXPECT_EQ(NameOf(section, DistortionModule::kParameterCount), "");
}

TEST(DistortionSectionLayout, ChannelCountsAndSelectorInputMapping)
{
    DistortionModule section;
    EXPECT_EQ(section.GetInputCount(), 3);
    EXPECT_EQ(section.GetOutputCount(), 1);
    MainDistoVariant& disto = section.Disto();
    EXPECT_EQ(disto.GetUsedInputCount(), DistortionModule::kDistoInputCount);
    EXPECT_EQ(disto.GetInputCount(), 29);
    EXPECT_EQ(disto.GetOutputCount(), 1);
    // Each type owns a run of modulation inputs, and the runs start at 1 because input 0 comes
    // before them. The last run starts at 25 and has four inputs, which gives the 29 inputs in
    // all.
    const uint32_t sliceStarts[] = {1, 5, 7, 12, 19, 20, 21, 25};
    // Which input of its own each type uses for drive, counted from 1, hence the - 1 below. Type 0
    // starts at 1 and uses its second input: 1 + 2 - 1 = 2. Type 7 gives 25 + 2 - 1 = 26.
    const uint32_t driveInputOfType[] = {2, 1, 3, 4, 1, 1, 4, 2};
    for (uint32_t t = 0; t < MainDistoVariant::kDriveTypeCount; ++t)
    {
        EXPECT_EQ(disto.GetSliceStart(t), sliceStarts[t]) << "type " << t;
        EXPECT_EQ(MainDistoVariant::kDriveModulationInputs[t], sliceStarts[t] + driveInputOfType[t] - 1);
    }
    EXPECT_EQ(section.PreEQ().GetUsedInputCount(), 1u);
    EXPECT_EQ(section.PreEQ().GetInputCount(), 1);
}

// The value expected of one parameter straight after construction, in its own unit and as a knob
// position. A negative position can serve as "not checked" because real ones lie between 0 and 1.
struct ConstructionValue
{
    uint32_t index;
    float plain;
    float normalised; // < 0: not checked
};

TEST(DistortionSectionLayout, ValuesAfterConstruction)
{
    using Eq = EQVariant;
    const uint32_t d = DistortionModule::kDistoOffset;
    const uint32_t post = DistortionModule::kPostEqOffset;
    // Where both numbers are given, the pair also fixes the range: mode 4 at position 0.8 means
    // modes 0 to 5, and a cutoff of 2 Hz at 1 / 19 means 1 to 20 Hz.
    const ConstructionValue cases[] = {
        {DistortionModule::kDryWet, 0.0f, 0.0f},
        {DistortionModule::kConfInputGain, -50.0f, 0.0f},
        {DistortionModule::kConfOutputGain, -50.0f, 0.0f},
        {DistortionModule::kPreset, 0.0f, 0.0f},
        // Both equalisers: bypassed, mono, full scale, three bells switched on, cutoffs at 20 Hz.
        {Eq::kModuleTypeIndex, 0.0f, 0.0f},
        {post + Eq::kModuleTypeIndex, 0.0f, 0.0f},
        {Eq::kEqualiserOffset + 0, 0.0f, 0.0f},
        {post + Eq::kEqualiserOffset + 1, 1.0f, 1.0f},
        {Eq::OnIndex(0), 1.0f, 1.0f},
        {post + Eq::OnIndex(2), 1.0f, 1.0f},
        {Eq::ModeIndex(1), 4.0f, 0.8f},
        {post + Eq::ModeIndex(2), 4.0f, 0.8f},
        {Eq::CutoffIndex(0), 20.0f, 0.0f},
        {post + Eq::CutoffIndex(2), 20.0f, 0.0f},
        // Selector: multi-curve, no bypass, no fades, knob at 0.
        {d + MainDistoVariant::kModuleTypeIndex, 0.0f, 0.0f},
        {d + MainDistoVariant::kFadeOnModuleChangeIndex, 0.0f, 0.0f},
        {d + MainDistoVariant::kDriveIndex, 0.0f, 0.0f},
        {d + 0, 0.0f, 0.0f},          // multi-curve Stereo
        {d + 8, 1.0f, 1.0f},          // ConfAntiAl
        {d + 9, 0.0f, 0.0f},          // ConfUpsamp
        {d + 10, -30.0f, 0.0f},       // plate Gain, -30..30
        {d + 14, 0.0f, 0.0f},         // plate ConfFeedbackOn
        {d + 19, 0.0f, 0.0f},         // wavefolder Drive, 0..36
        {d + 18, 1.0f, 1.0f},         // wavefolder Wet
        {d + 20, 0.0f, -1.0f},        // wavefolder OutputGain
        {d + 33, 0.0f, 0.0f},         // rectifier Stereo
        {d + 34, 1.0f, 1.0f},         // rectifier AutoComp
        {d + 39, 0.0f, 0.0f},         // Grampian Gain, 0..60
        {d + 40, 0.0f, 0.0f},         // Grampian Stereo
        {d + 41, 1.0f, 1.0f},         // ConfGainSmoother
        {d + 43, -6.0f, -1.0f},       // Grampian ConfGainStagingIn
        {d + 45, 0.0f, 0.0f},         // SEPreamp Stereo
        {d + 48, -6.0f, -1.0f},       // SEPreamp ConfGainStagingIn
        {d + 49, 2.08f, -1.0f},       // SEPreamp ConfGainStagingOut
        {d + 50, 2.0f, 1.0f / 19.0f}, // DC blocker ConfCutoff, 1..20 Hz
        {d + 58, 0.0f, -1.0f},        // Rampart core ConfFeedbackOn
        {d + 63, 0.0f, 0.0f},         // tape Stereo
        {d + 66, 0.0f, 0.0f},         // tape ConfFeedbackOn
    };
    // Neither Init nor an update runs in this test, so the values are those the constructors leave
    // behind.
    DistortionModule section;
    for (const ConstructionValue& c : cases)
    {
        EXPECT_NEAR(section.GetParameterPlain(c.index), c.plain, 1e-5f) << NameOf(section, c.index);
        if (c.normalised >= 0.0f)
        {
            EXPECT_NEAR(section.GetParameter(c.index), c.normalised, 1e-6f) << NameOf(section, c.index);
        }
    }

    // The exponential cutoff knob: 20 + 19980 (e^(6x) - 1) / (e^6 - 1).
    section.SetParameter(Eq::CutoffIndex(1), 0.5f);
    EXPECT_NEAR(section.GetParameterPlain(Eq::CutoffIndex(1)),
                20.0 + 19980.0 * (std::exp(3.0) - 1.0) / (std::exp(6.0) - 1.0), 0.01);
    // The section's gains are linear in dB over -50..50.
    section.SetParameter(DistortionModule::kConfInputGain, 0.75f);
    EXPECT_NEAR(section.GetParameterPlain(DistortionModule::kConfInputGain), 25.0f, 1e-4f);
    // "Preset" steps through 14 values.
    section.SetParameter(DistortionModule::kPreset, 1.0f);
    EXPECT_EQ(section.GetParameterPlain(DistortionModule::kPreset), 13.0f);
}

TEST(DistortionSectionLayout, SharedDriveKnobSetsEveryTypesDrive)
{
    DistortionModule section;
    MainDistoVariant& disto = section.Disto();
    // The two settings choose different ranges for the multi-curve drive, so only that top
    // changes, from 48 to 36 dB; the other seven types must give the same top both times.
    for (const auto& [setting, multiTop] : {std::pair {1, 48.0f}, std::pair {12, 36.0f}})
    {
        disto.ApplyDriveSetting(setting);
        // The knob reaches all the drives directly in the setter: no update runs before the values
        // are read. At position 1 each drive stands at the upper end of its own range.
        disto.SetParameter(MainDistoVariant::kDriveIndex, 1.0f);
        const std::pair<uint32_t, float> tops[] = {
            {MainDistoVariant::kMultiDistDrive, multiTop}, {MainDistoVariant::kPlateGain, 30.0f},
            {MainDistoVariant::kWavefolderDrive, 36.0f},   {MainDistoVariant::kRectifierSlope, 1.0f},
            {MainDistoVariant::kGermaniumGain, 60.0f},     {MainDistoVariant::kTransistorGain, 60.0f},
            {MainDistoVariant::kRampartDrive, 1.0f},       {MainDistoVariant::kTapeDrive, 30.0f},
        };
        for (const auto& [index, top] : tops)
            EXPECT_FLOAT_EQ(disto.GetParameterPlain(index), top) << NameOf(disto, index);
    }
}

// What one drive setting must select: a type and, where the type has one, a sub-setting. Both
// indices and values are relative to the selector, with no section offset.
struct DriveSettingCase
{
    int setting;
    float type;
    uint32_t subIndex; // 0: none
    float subValue;
};

TEST(DriveTypeSelector, DriveSettingsSelectTypeAndSubSetting)
{
    using M = MainDistoVariant;
    // The settings do not run in step with the curve numbers, so the mapping cannot be replaced by
    // a subtraction: setting 12 is curve value 12, 14 is 15, 17 is 14 and 18 is 11. The two
    // germanium settings also run backwards, 20 giving 1 and 21 giving 0.
    const DriveSettingCase cases[] = {
        {0, 1, 0, 0},
        {1, 0, M::kMultiDistType, 0},
        {2, 0, M::kMultiDistType, 1},
        {3, 0, M::kMultiDistType, 2},
        {4, 0, M::kMultiDistType, 3},
        {5, 0, M::kMultiDistType, 4},
        {6, 0, M::kMultiDistType, 5},
        {7, 0, M::kMultiDistType, 6},
        {8, 0, M::kMultiDistType, 7},
        {9, 0, M::kMultiDistType, 8},
        {10, 0, M::kMultiDistType, 9},
        {11, 0, M::kMultiDistType, 10},
        {12, 0, M::kMultiDistType, 12},
        {13, 0, M::kMultiDistType, 13},
        {14, 0, M::kMultiDistType, 15},
        {15, 2, M::kWavefolderType, 0},
        {16, 2, M::kWavefolderType, 1},
        {17, 0, M::kMultiDistType, 14},
        {18, 0, M::kMultiDistType, 11},
        {19, 3, 0, 0},
        {20, 4, M::kGermaniumPreampType, 1},
        {21, 4, M::kGermaniumPreampType, 0},
        {22, 5, 0, 0},
        {23, 6, M::kRampartType, 0},
        {24, 6, M::kRampartType, 1},
        {25, 6, M::kRampartType, 2},
        {26, 6, M::kRampartType, 3},
        {27, 7, 0, 0},
    };
    for (const DriveSettingCase& c : cases)
    {
        MainDistoVariant disto;
        // Start from another type and sub-setting so that each write shows.
        disto.SetParameterPlain(M::kModuleTypeIndex, c.type == 7.0f ? 6.0f : 7.0f);
        // The same for the sub-setting: it starts at 1 when 0 is expected and at 0 otherwise.
        if (c.subIndex != 0)
            disto.SetParameterPlain(c.subIndex, c.subValue == 0.0f ? 1.0f : 0.0f);
        disto.ApplyDriveSetting(c.setting);
        EXPECT_EQ(disto.GetParameterPlain(M::kModuleTypeIndex), c.type) << "setting " << c.setting;
        if (c.subIndex != 0)
        {
            EXPECT_EQ(disto.GetParameterPlain(c.subIndex), c.subValue) << "setting " << c.setting;
        }
    }

    // Anything outside 0..27 changes nothing.
    MainDistoVariant disto;
    // Type 3 is reached by setting 19 alone. Clamping would show as well, since setting 0 selects
    // type 1 and setting 27 type 7.
    disto.SetParameterPlain(M::kModuleTypeIndex, 3.0f);
    // -1 and 28 are the first values on either side of the range. One selector takes all three, so
    // a change made by any of them would still be visible at the end.
    for (int setting : {-1, 28, 1000})
        disto.ApplyDriveSetting(setting);
    EXPECT_EQ(disto.GetParameterPlain(M::kModuleTypeIndex), 3.0f);
}

TEST(DriveTypeSelector, MultiCurveRangesKeepTheKnobPosition)
{
    MainDistoVariant disto;
    disto.SetParameter(MainDistoVariant::kDriveIndex, 0.25f);
    // A reference to the live parameter, so mMin and mMax below are the limits after the latest
    // setting.
    dsp::ModuleParameter& drive = disto.MultiDist().Parameter(dsp::MultiDist::kDrive);

    disto.ApplyDriveSetting(12); // range B
    EXPECT_EQ(drive.mMin, 0.0f);
    EXPECT_EQ(drive.mMax, 36.0f);
    EXPECT_FLOAT_EQ(disto.GetParameter(MainDistoVariant::kMultiDistDrive), 0.25f);
    // The knob keeps its position and the plain value moves with the range: 0 + 0.25 * 36 = 9 dB
    // here, and -12 + 0.25 * 60 = 3 dB for range A below.
    EXPECT_FLOAT_EQ(disto.GetParameterPlain(MainDistoVariant::kMultiDistDrive), 9.0f);
    // The staging gains belong to the range and change with it: -12 dB in and 4.74 dB out for
    // range B, 0 dB for both in range A.
    EXPECT_FLOAT_EQ(disto.GetParameterPlain(MainDistoVariant::kMultiDistGainStagingIn), -12.0f);
    EXPECT_FLOAT_EQ(disto.GetParameterPlain(MainDistoVariant::kMultiDistGainStagingOut), 4.74f);
    // The knob has not moved, yet the drive in dB has, so the parameter must be marked for the
    // next update; otherwise the curve would go on with the drive of the old range.
    EXPECT_TRUE(disto.MultiDist().IsDirty(dsp::MultiDist::kDrive));

    disto.ApplyDriveSetting(1); // range A
    EXPECT_EQ(drive.mMin, -12.0f);
    EXPECT_EQ(drive.mMax, 48.0f);
    EXPECT_FLOAT_EQ(disto.GetParameter(MainDistoVariant::kMultiDistDrive), 0.25f);
    EXPECT_FLOAT_EQ(disto.GetParameterPlain(MainDistoVariant::kMultiDistDrive), 3.0f);
    EXPECT_FLOAT_EQ(disto.GetParameterPlain(MainDistoVariant::kMultiDistGainStagingIn), 0.0f);
    EXPECT_FLOAT_EQ(disto.GetParameterPlain(MainDistoVariant::kMultiDistGainStagingOut), 0.0f);

    // Setting 14 names curve 9, the last of the curve list.
    disto.ApplyDriveSetting(14);
    EXPECT_EQ(disto.GetParameterPlain(MainDistoVariant::kMultiDistType), 15.0f);
}

TEST(DCBlocker, CoefficientsAndCorner)
{
    dsp::DCBlockerN<1> blocker("DCBlocker");
    // Init alone leaves usable coefficients: the gain and A1 are read below before any update has
    // run.
    blocker.Init(48000.0f, 48);
    EXPECT_FLOAT_EQ(blocker.GetCutoff(), 2.0f);
    // k is the sample rate over pi times the cutoff. The gain is k / (k + 1) and A1 is -(k - 1) /
    // (k + 1), which for 2 Hz gives 7638.437 / 7640.437 = 0.999738 with a minus sign.
    const double k = 48000.0 / (drivetest::kPi * 2.0);
    EXPECT_NEAR(k, 7639.437, 1e-3);
    EXPECT_NEAR(blocker.GetGain(), k / (k + 1.0), 1e-6);
    EXPECT_NEAR(blocker.GetGain(), 0.999869, 1e-6);
    EXPECT_NEAR(blocker.GetA1(), -0.999738, 1e-6);

    // Evaluates g * (1 - 1/z) / (1 + a1 / z) on the unit circle at frequency f. The numerator is
    // zero at 0 Hz, which is what removes a constant offset. The coefficients are read at each
    // call, so both checks below describe the 2 Hz setting.
    const auto magnitudeDb = [&](double f) {
        const std::complex<double> zInv = std::polar(1.0, -2.0 * drivetest::kPi * f / 48000.0);
        const std::complex<double> h = static_cast<double>(blocker.GetGain()) * (1.0 - zInv) /
                                       (1.0 + static_cast<double>(blocker.GetA1()) * zInv);
        return 20.0 * std::log10(std::abs(h));
    };
    // -3.01 dB is half the power, the level that defines the corner; at 1000 Hz the signal must
    // pass practically unchanged.
    EXPECT_NEAR(magnitudeDb(2.0), -3.01, 0.02);
    EXPECT_NEAR(magnitudeDb(1000.0), 0.0, 1e-3);

    // A new cutoff takes effect at the next update; an impossible one stays inside the range.
    blocker.SetParameterPlain(dsp::DCBlockerN<1>::kConfCutoff, 10.0f);
    // The setter only stores the number; the coefficients follow in this call.
    blocker.UpdateParameters(dsp::ProcessContext {});
    EXPECT_FLOAT_EQ(blocker.GetCutoff(), 10.0f);
    // A cutoff of 0 would divide by zero in k. Held at the lower limit of 1 Hz, k is 48000 / pi,
    // about 15279, and both coefficients stay finite.
    blocker.SetParameterPlain(dsp::DCBlockerN<1>::kConfCutoff, 0.0f);
    blocker.UpdateParameters(dsp::ProcessContext {});
    EXPECT_FLOAT_EQ(blocker.GetCutoff(), 1.0f);
    EXPECT_TRUE(std::isfinite(blocker.GetGain()) && std::isfinite(blocker.GetA1()));
}
} // namespace
