/*
 * Defines the ordered name lists through which modules number their parameters. Entries count
 * across each row and then down, whatever the column alignment suggests, so inserting, removing or
 * swapping one renumbers those after it. A dropped comma does the same without a compile error,
 * because adjacent string literals join into one name. The header's extern declarations give these
 * constants external linkage, so it must stay included here.
 */
#include "engine/core/ParameterNameList.h"

namespace dsp
{
// The left outputs sit at positions 2 to 4 and the right ones at 5 to 7, so a right output is
// three places after its left partner.
const ParameterNameList BandpassTriBankParameterNames = {"Attack",      "Release",     "EnvFolOutL1", "EnvFolOutL2",
                                                         "EnvFolOutL3", "EnvFolOutR1", "EnvFolOutR2", "EnvFolOutR3"};

const ParameterNameList EnvFollowerParameterNames = {
    "Attack", "Release",        "RMSWindowDurationMs", "FixedLinearGain",
    "Gain",   "StereoInput",    "Threshold",           "ThresholdActive",
    "Source", "ConfClipOutput", "EnableFeedbacks",     "ConfCntrlRateOutput"};

const ParameterNameList MultibandSplitterParameterNames = {"LowMidCrossover", "MidHighCrossover", "LowOnOff",
                                                           "HighOnOff", "Stereo"};

const ParameterNameList SEPreampParameterNames = {
    "Gain", "Stereo", "ConfAutoComp", "ConfFeedbackOn", "ConfGainStagingIn", "ConfGainStagingOut"};

// The leading e of "eConfFeedbackOn" is part of the name to be matched, although SEPreamp and
// BitCrusher spell theirs "ConfFeedbackOn".
const ParameterNameList WavefolderParameterNames = {
    "Type",  "Wet",    "Drive",    "OutputGain",      "Overload",          "Stereo",
    "Upsmp", "AntiAl", "AutoComp", "eConfFeedbackOn", "ConfGainStagingIn", "ConfGainStagingOut"};

const ParameterNameList WaveshaperParameterNames = {"Drive", "OutGain", "Wet", "Overload", "Stereo", "AutoComp"};

const ParameterNameList TubeScreamer808ParameterNames = {
    "DryWet", "Drive", "Tone", "Level", "Stereo", "InGainCompensated", "ClippingLED"};

// "Downsample" at 2 and "ConfDownSample" at 11 differ in the case of the s; both spellings count
// in an exact match.
const ParameterNameList BitCrusherParameterNames = {"Wet",          "Bitdepth",  "Downsample",     "Frequency",
                                                    "StereoBC",     "Aliasing",  "Jitter",         "JitterRate",
                                                    "JitterMode",   "Mode",      "Scale",          "ConfDownSample",
                                                    "ConfAliasing", "ConfScale", "ConfFeedbackOn", "InGainCompensated"};

const ParameterNameList PitchShiftDelayParameterNames = {"Stereo",
                                                         "DelayTimeMs",
                                                         "DelayTimeSynced",
                                                         "Feedback",
                                                         "PitchShift",
                                                         "Window",
                                                         "Spray",
                                                         "HPFreq",
                                                         "LPFreq",
                                                         "MidiSync",
                                                         "RateSyncedType",
                                                         "DelayOffset",
                                                         "Detune",
                                                         "ModDelayConnected",
                                                         "ModOffsetConnected",
                                                         "ModPitchShiftConnected"};

// "LPFreq" comes before "HPFreq" here, at 10 and 11, the reverse of the two delay lists with a
// pitch shift, so positions can't be carried over from them.
const ParameterNameList SpaceEchoLiteParameterNames = {
    "InputVolume", "DelayTime",   "DelayTimeFine", "Intensity", "DryWet", "DelayTimeType", "DelayTimeSynced",
    "DelayType",   "StereoWidth", "StereoWidthPP", "LPFreq",    "HPFreq", "PeakMeter",     "ConfInGainCompensated"};

// With the first entry at parameter 14, "Stereo" at position 5 is parameter 19 and the last entry,
// at position 10, is parameter 24.
const ParameterNameList LFOParameterNames = {"Waveform",
                                             "Amp",
                                             "Smooth",
                                             "SmoothRateLinked",
                                             "Fade",
                                             "Stereo",
                                             "StereoSpread",
                                             "SnHStereoMode",
                                             "Unipolar",
                                             "CurrentPhaseFeedback",
                                             "CurrentValueLFeedback"};

// Shares its run from "DelayTimeMs" to "Detune" with PitchShiftDelayParameterNames, but two places
// later: "Feedback" is at 3 there and at 5 here, which makes it parameter 32 + 5 = 37.
const ParameterNameList OctaverDelayParameterNames = {
    "Mode",  "Stereo", "DryWet", "DelayTimeMs", "DelayTimeSynced", "Feedback",    "PitchShift", "Window",
    "Spray", "HPFreq", "LPFreq", "MidiSync",    "RateSyncedType",  "DelayOffset", "Detune"};

// Fourteen names from parameter 77 on, so the last is parameter 90. "Output" and "Input" aren't
// neighbours: they are parameters 82 and 88.
const ParameterNameList MultibandCompressorParameterNames = {
    "LowOnOff", "HighOnOff", "RMS",    "KneeWidth", "StereoLinked", "Output", "Time",
    "Amount",   "Stereo",    "Attack", "Release",   "Input",        "Mode",   "ConfInGainCompensated"};

// The spaces in "Stereo Input Mix" belong to the name; as position 8 it is parameter 33.
const ParameterNameList FlangerBelLiteParameterNames = {"MixWet",       "Regen",      "AutoRateUnSync",
                                                        "AutoRateSync", "AutoSync",   "AutoDepth",
                                                        "ManualRange",  "ReverseMod", "Stereo Input Mix"};

// Twelve names, covering parameters 25 to 36.
const ParameterNameList Juno6ChorusParameterNames = {"ModeSelector", "WetMix",  "RateHz",      "MidiSync",
                                                     "RateSync",     "DepthMs", "ManLFOPhase", "NoiseGaindB",
                                                     "WetMixKnobOn", "DistA",   "DistB",       "OutputGainLin"};
} // namespace dsp
