/*
 * Pins the parameter name lists of the audio modules, where a name's position in its list stands
 * for the parameter's index. A table-driven test checks the size, selected positions and
 * uniqueness of each list, using module-wide indices from which the number of base parameters is
 * subtracted. A second test compares four lists in full, so there a swap of two names is caught at
 * whatever position it happens.
 */
#include "engine/core/ParameterNameList.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
using dsp::ParameterNameList;

// One expected name at a module-wide index, which is not the position in the list when the base
// creates parameters of its own.
struct Spot
{
    size_t index; // parameter index inside the module
    const char* name;
};

// One row of the table. The list is held by reference, so it has to outlive the row.
struct ListCase
{
    const char* module;
    const ParameterNameList& list;
    size_t firstIndex; // parameters the base creates before the list
    size_t size;
    // Samples of the list, in practice its first and last entries and some between; names not
    // mentioned here are checked only for being non-empty and unique.
    std::vector<Spot> spots;
};

TEST(ParameterNameListTest, ListsHaveTheirSizesAndNames)
{
    // A row with firstIndex 0 uses list positions directly. For LFO the list starts at 14 and has
    // 11 names, so spot 24 is position 24 - 14 = 10, the last one. Names are compared character
    // for character, odd spellings and spaces included.
    const ListCase cases[] = {
        {"BandpassTriBank",
         dsp::BandpassTriBankParameterNames,
         0,
         8,
         {{0, "Attack"}, {1, "Release"}, {2, "EnvFolOutL1"}, {5, "EnvFolOutR1"}, {7, "EnvFolOutR3"}}},
        {"EnvFollower",
         dsp::EnvFollowerParameterNames,
         0,
         12,
         {{0, "Attack"}, {2, "RMSWindowDurationMs"}, {8, "Source"}, {11, "ConfCntrlRateOutput"}}},
        {"MultibandSplitter",
         dsp::MultibandSplitterParameterNames,
         0,
         5,
         {{0, "LowMidCrossover"}, {1, "MidHighCrossover"}, {4, "Stereo"}}},
        {"SEPreamp",
         dsp::SEPreampParameterNames,
         0,
         6,
         {{0, "Gain"},
          {1, "Stereo"},
          {2, "ConfAutoComp"},
          {3, "ConfFeedbackOn"},
          {4, "ConfGainStagingIn"},
          {5, "ConfGainStagingOut"}}},
        {"Wavefolder",
         dsp::WavefolderParameterNames,
         0,
         12,
         {{0, "Type"},
          {3, "OutputGain"},
          {6, "Upsmp"},
          {7, "AntiAl"},
          {9, "eConfFeedbackOn"},
          {11, "ConfGainStagingOut"}}},
        {"Waveshaper", dsp::WaveshaperParameterNames, 0, 6, {{0, "Drive"}, {1, "OutGain"}, {5, "AutoComp"}}},
        {"TubeScreamer808",
         dsp::TubeScreamer808ParameterNames,
         0,
         7,
         {{0, "DryWet"}, {5, "InGainCompensated"}, {6, "ClippingLED"}}},
        {"BitCrusher",
         dsp::BitCrusherParameterNames,
         0,
         16,
         {{0, "Wet"}, {4, "StereoBC"}, {11, "ConfDownSample"}, {14, "ConfFeedbackOn"}, {15, "InGainCompensated"}}},
        {"PitchShiftDelay",
         dsp::PitchShiftDelayParameterNames,
         0,
         16,
         {{0, "Stereo"}, {2, "DelayTimeSynced"}, {10, "RateSyncedType"}, {15, "ModPitchShiftConnected"}}},
        {"SpaceEchoLite",
         dsp::SpaceEchoLiteParameterNames,
         0,
         14,
         {{0, "InputVolume"}, {6, "DelayTimeSynced"}, {9, "StereoWidthPP"}, {13, "ConfInGainCompensated"}}},
        {"LFO",
         dsp::LFOParameterNames,
         14,
         11,
         {{14, "Waveform"}, {17, "SmoothRateLinked"}, {21, "SnHStereoMode"}, {24, "CurrentValueLFeedback"}}},
        {"OctaverDelay",
         dsp::OctaverDelayParameterNames,
         32,
         15,
         {{32, "Mode"}, {36, "DelayTimeSynced"}, {44, "RateSyncedType"}, {46, "Detune"}}},
        {"MultibandCompressor",
         dsp::MultibandCompressorParameterNames,
         77,
         14,
         {{77, "LowOnOff"}, {79, "RMS"}, {84, "Amount"}, {89, "Mode"}, {90, "ConfInGainCompensated"}}},
        {"FlangerBelLite",
         dsp::FlangerBelLiteParameterNames,
         25,
         9,
         {{25, "MixWet"}, {28, "AutoRateSync"}, {32, "ReverseMod"}, {33, "Stereo Input Mix"}}},
        {"Juno6Chorus",
         dsp::Juno6ChorusParameterNames,
         25,
         12,
         {{25, "ModeSelector"}, {29, "RateSync"}, {32, "NoiseGaindB"}, {36, "OutputGainLin"}}},
    };
    for (const ListCase& c : cases)
    {
        SCOPED_TRACE(c.module);
        // Stops the test on a wrong size, before positions are looked up that might not exist.
        ASSERT_EQ(c.list.size(), c.size);
        // The subtraction is unsigned: a spot below firstIndex would wrap to a huge position, so
        // the indices in a row must start at its firstIndex.
        for (const Spot& spot : c.spots)
            EXPECT_EQ(c.list.at(spot.index - c.firstIndex), spot.name) << spot.index;
        // A set keeps one copy of equal names, so a duplicate makes it smaller than the list: 12
        // names with one repeated leave 11.
        const std::set<std::string> unique(c.list.begin(), c.list.end());
        EXPECT_EQ(unique.size(), c.list.size()) << "a name occurs twice";
        for (const std::string& name : c.list)
            EXPECT_FALSE(name.empty());
    }
}

TEST(ParameterNameListTest, FullListsOfTheSmallModules)
{
    // Here the order counts as well as the content. Inserting a name in the middle shifts the
    // index of those behind it and fails the comparison.
    EXPECT_EQ(dsp::WaveshaperParameterNames,
              (ParameterNameList {"Drive", "OutGain", "Wet", "Overload", "Stereo", "AutoComp"}));
    EXPECT_EQ(dsp::TubeScreamer808ParameterNames,
              (ParameterNameList {"DryWet", "Drive", "Tone", "Level", "Stereo", "InGainCompensated", "ClippingLED"}));
    EXPECT_EQ(dsp::FlangerBelLiteParameterNames,
              (ParameterNameList {"MixWet", "Regen", "AutoRateUnSync", "AutoRateSync", "AutoSync", "AutoDepth",
                                  "ManualRange", "ReverseMod", "Stereo Input Mix"}));
    // Positions are counted from the list's own start: Detune is the fifteenth name, position 14,
    // and thus index 46 in the table above, where the list begins at 32.
    EXPECT_EQ(dsp::OctaverDelayParameterNames,
              (ParameterNameList {"Mode", "Stereo", "DryWet", "DelayTimeMs", "DelayTimeSynced", "Feedback",
                                  "PitchShift", "Window", "Spray", "HPFreq", "LPFreq", "MidiSync", "RateSyncedType",
                                  "DelayOffset", "Detune"}));
}
} // namespace
