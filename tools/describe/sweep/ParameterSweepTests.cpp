// Every parameter a host can automate changes the sound. Each one is rendered from a fresh engine in the set-up
// its section needs (the effect type of its slot at full mix, its drive type, a running and routed function
// generator, the playing sequencer), at values away from the set-up's own, and compared with the same set-up's
// render. The tables below name the parameters that act only under another setting (and give that setting)
// and those that change nothing by design, with the reason.
#include "testkit/EnginePlayer.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace WrapperLib;

namespace
{
const bool kSeeded = setenv("ZORVEK_RANDOM_SEED", "7", 1) == 0;
constexpr int32_t kInstrumentId = 91;
constexpr float kRate = 44100.0f;
// Samples rendered per take (the sequencer's take holds two bars at 120 bpm); the later changes of a set-up
// come after a quarter of the take.
constexpr uint32_t kSamples = 22050;
constexpr uint32_t kSequencerSamples = 176400;
// A take acts when a sample of either channel moves by more than this (-120 dB).
constexpr double kActs = 1e-6;

struct Change
{
    std::string mName;
    float mValue;
};
using Changes = std::vector<Change>;

// How a take is played: values before the first block, values changed a quarter into the take, the sequencer
// with the transport running, and the played note's velocity.
struct Scene
{
    std::string mKey;
    Changes mValues;
    Changes mLater;
    bool mSequencer = false;
    uint8_t mVelocity = 127;
    // The tested value goes in with the later changes instead of before the first block.
    bool mTestLater = false;
    // A second note comes with the later changes.
    bool mLaterNote = false;
    // Three keys held instead of one.
    bool mChord = false;
    // The key of the second note.
    uint8_t mLaterKey = 52;
    // The keys let go of with the later changes.
    bool mLaterRelease = false;
    // The host's transport running at 120 bpm (the sequencer plays only when switched on).
    bool mTransport = false;
    // The song position jumps back, as a host's loop does, with the later changes.
    bool mLaterLoop = false;
    uint32_t Samples() const { return mSequencer ? kSequencerSamples : kSamples; }
};

struct Automatable
{
    std::string mName;
    float mDefault;
    size_t mSteps; // values of its item list; 0 for a continuous parameter
};

struct Description
{
    std::unique_ptr<ContentLoader> mLoader;
    std::vector<Automatable> mAutomatable;
    Changes mDefaults; // every parameter the plug-in sends to the engine, at its default
};

const Description& TheDescription()
{
    static const Description description = [] {
        Description d;
        d.mLoader = std::make_unique<ContentLoader>(kInstrumentId, true, std::vector<std::string> {});
        if (d.mLoader->Load(ZORVEK_DESCRIPTION_FILE, "TestHost") != ContentLoader::Loaded)
            return d;
        const InstrumentParamDesc& desc = InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(
            kInstrumentId);
        for (size_t i = 0; i < desc.mFirstReservedVstIndex; ++i)
        {
            const ParamDescriptor& p = desc.mVstParamDescriptors[i];
            const float value = p.mDefaultValue.GetFloat();
            if (p.mTransmission == Transmission::ToProcessor && p.mName.rfind("VST3_", 0) != 0)
                d.mDefaults.push_back({p.mProcessorParamName, value});
            if (p.HostVstFlags() & VstFlags::CanAutomate)
                d.mAutomatable.push_back({p.mProcessorParamName, value, p.GetItemList().Size()});
        }
        return d;
    }();
    return description;
}

// ---- set-ups by section

Changes Voice()
{
    return {{"Sequencer_OnOff", 0.0f}};
}

Changes Join(Changes a, const Changes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The sequencer playing a pattern of differing steps (a uniform pattern sounds the same rotated, shortened or
// played as an arpeggio): notes, rests, octaves, accents and slides spread over its sixteen steps.
Changes Sequence()
{
    Changes values = {{"Sequencer_OnOff", 1.0f}};
    for (int step = 1; step <= 16; ++step)
    {
        const std::string n = std::to_string(step);
        values.push_back({"Sequencer_ArpSeq_Pitch" + n, static_cast<float>((step * 5) % 13) / 12.0f});
        values.push_back({"Sequencer_ArpSeq_State" + n, step % 4 == 3 ? 0.0f : 1.0f});
        values.push_back({"Sequencer_ArpSeq_Octave" + n, step % 3 == 0 ? 0.6666667f : 0.33333334f});
        values.push_back({"Sequencer_ArpSeq_Velocity" + n, step % 5 == 1 ? 1.0f : 0.0f});
        values.push_back({"Sequencer_ArpSeq_Slide" + n, step % 6 == 5 ? 1.0f : 0.0f});
    }
    return values;
}

// Effect types by their module names; the slot's type is the plain value of its "ModuleType" (18 values).
const std::vector<std::string> kEffects = {"",
                                           "Reverb",
                                           "Delay",
                                           "TapeEcho",
                                           "OctaverDelay",
                                           "Chorus",
                                           "Juno6Chorus",
                                           "Flanger",
                                           "Phaser",
                                           "Compressor",
                                           "MultibandCompressor",
                                           "BitCrusher",
                                           "MultiModeFilter",
                                           "ParamEq",
                                           "StereoPan",
                                           "Distortion",
                                           "FlangerBelLite",
                                           "SuperUnison"};

Changes Effect(int slot, size_t type)
{
    const std::string fx = "FX" + std::to_string(slot) + "_";
    return Join(Voice(), {{"FX_Enable", 1.0f},
                          {fx + "ModuleType", static_cast<float>(type) / 17.0f},
                          {fx + "Dry_Wet", 1.0f},
                          {fx + "Bypass", 0.0f}});
}

// Drive types by their parameters' stems; the selector's type is its "ModuleType" (8 values).
const std::vector<std::vector<std::string>> kDrives = {
    {"MultiDist"}, {"PlatePreamp"},           {"Wavefolder"},         {"Rectifier"},
    {"Germanium"}, {"SEPreamp", "DCBlocker"}, {"RampartAsMultiDist"}, {"TapeDistortion"}};

Changes Drive(size_t type)
{
    return Join(Voice(), {{"Distortion_Disto_ModuleType", static_cast<float>(type) / 7.0f},
                          {"Distortion_Disto_Bypass", 0.0f},
                          {"Distortion_Disto_Drive", 0.6f},
                          {"Distortion_DryWet", 1.0f}});
}

// Function generator k (1..3) running freely with a triangle of full scale.
Changes Shape(int k)
{
    const std::string f = "Function" + std::to_string(k) + "_";
    return {{f + "Mode", 0.5f},     {f + "RateUnSynced", 0.6f},
            {f + "Scale", 1.0f},    {f + "LastActivePointIndex", 2.0f / 63.0f},
            {f + "PointX1", 0.0f},  {f + "PointY1", 0.0f},
            {f + "PointX2", 0.5f},  {f + "PointY2", 1.0f},
            {f + "PointX3", 1.0f},  {f + "PointY3", 0.0f},
            {f + "Tension1", 0.5f}, {f + "Tension2", 0.5f}};
}

// The matrix's destinations in its order, and where each one is heard.
const std::vector<std::string> kDestinations = {
    "VCO_Freq",        "VCF_Cutoff",           "VCF_Resonance",  "VCF_EnvMod",     "VCF_Decay",      "VCF_Accent",
    "SubOsc_Volume",   "Disto_DryWet",         "Disto_Drive",    "Vibrato_Speed",  "Vibrato_Amount", "FX1_DryWet",
    "FX1_Param",       "FX2_DryWet",           "FX2_Param",      "FX3_DryWet",     "FX3_Param",      "FX4_DryWet",
    "FX4_Param",       "Sequencer_GateLength", "Sequencer_Rate", "Function1_Rate", "Function2_Rate", "Function3_Rate",
    "Function1_Scale", "Function2_Scale",      "Function3_Scale"};

// Routes source s (0..2) through slot 1 of destination d at the full positive amount.
Changes Route(size_t d, int s)
{
    const std::string slot = "Modulations_" + kDestinations[d];
    return {{slot + "Source1", static_cast<float>(s) / 3.0f},
            {slot + "Amount1", 1.0f},
            {slot + "OffOn1", 1.0f},
            {"Modulations_Function" + std::to_string(s + 1) + "_OffOn", 1.0f}};
}

// What destination d needs to be heard: an effect with a main parameter, the drive, the sequencer, or the
// generator it modulates routed to the cutoff.
Scene DestinationSetUp(size_t d)
{
    Scene setUp;
    setUp.mValues = Voice();
    if (d == 7 || d == 8)
        setUp.mValues = Join(Drive(0), {{"Distortion_DryWet", 0.5f}});
    else if (d == 4 || d == 9 || d == 10 || d == 19 || d == 20)
    {
        setUp.mSequencer = true;
        setUp.mValues = Join(Sequence(), {{"Sequencer_ForceVibrato", 1.0f}, {"Sequencer_Vibrato_Amp", 0.5f}});
    }
    else if (d >= 11 && d <= 18)
    {
        const std::string slot = "FX" + std::to_string((d - 11) / 2 + 1);
        setUp.mValues = Join(Effect(static_cast<int>((d - 11) / 2 + 1), 1), {{slot + "_Dry_Wet", 0.5f}});
    }
    else if (d >= 21)
    {
        const int target = static_cast<int>((d - 21) % 3) + 1;
        setUp.mValues = Join(Shape(target), Route(1, target - 1));
        if (d >= 24)
            setUp.mValues.push_back({"Function" + std::to_string(target) + "_Scale", 0.5f});
    }
    return setUp;
}

// ---- the set-up of each parameter

Scene SectionSetUp(const std::string& name)
{
    Scene setUp;
    std::smatch m;
    if (std::regex_match(name, m, std::regex("FX([1-4])_([A-Za-z0-9]+)_.*")))
    {
        const int slot = std::stoi(m[1]);
        const auto type = std::find(kEffects.begin(), kEffects.end(), m[2].str());
        const size_t index = type != kEffects.end() ? static_cast<size_t>(type - kEffects.begin()) : 1;
        setUp.mKey = "FX" + m[1].str() + " " + kEffects[index];
        setUp.mValues = Effect(slot, index);
        return setUp;
    }
    if (std::regex_match(name, m, std::regex("FX([1-4])_.*")) || name.rfind("FX_", 0) == 0)
    {
        const int slot = m.empty() ? 1 : std::stoi(m[1]);
        setUp.mKey = "FX" + std::to_string(slot) + " Reverb";
        setUp.mValues = Effect(slot, 1);
        return setUp;
    }
    if (std::regex_match(name, m, std::regex("Distortion_Disto_([A-Za-z0-9]+)_.*")))
    {
        for (size_t t = 0; t < kDrives.size(); ++t)
            for (const std::string& stem : kDrives[t])
                if (stem == m[1].str())
                {
                    setUp.mKey = "drive " + kDrives[t][0];
                    setUp.mValues = Drive(t);
                    return setUp;
                }
    }
    if (std::regex_match(name, m, std::regex("Distortion_(Pre|Post)EQ_.*")))
    {
        setUp.mKey = "drive " + m[1].str() + "EQ";
        setUp.mValues = Join(Drive(0), {{"Distortion_" + m[1].str() + "EQ_ModuleType", 1.0f},
                                        {"Distortion_" + m[1].str() + "EQ_Bypass", 0.0f}});
        return setUp;
    }
    if (name.rfind("Distortion_", 0) == 0)
    {
        setUp.mKey = "drive MultiDist";
        setUp.mValues = Drive(0);
        return setUp;
    }
    if (std::regex_match(name, m, std::regex("Modulations_(.+)(Source|Amount|OffOn)([12])")))
    {
        const auto d = std::find(kDestinations.begin(), kDestinations.end(), m[1].str());
        if (d != kDestinations.end())
        {
            const size_t index = static_cast<size_t>(d - kDestinations.begin());
            const std::string slot = "Modulations_" + m[1].str();
            // A generator modulates another one, not itself.
            const int source = m[1].str().rfind("Function1", 0) == 0 ? 2 : 1;
            setUp = DestinationSetUp(index);
            setUp.mKey = "slot " + m[1].str() + m[3].str();
            setUp.mValues = Join(setUp.mValues, Shape(source));
            setUp.mValues = Join(setUp.mValues, {{slot + "Source" + m[3].str(), static_cast<float>(source - 1) / 3.0f},
                                                 {slot + "Amount" + m[3].str(), 1.0f},
                                                 {slot + "OffOn" + m[3].str(), 1.0f},
                                                 {"Modulations_Function" + std::to_string(source) + "_OffOn", 1.0f}});
            return setUp;
        }
    }
    if (std::regex_match(name, m, std::regex("(Modulations_)?Function([1-3])_.*")))
    {
        const int k = std::stoi(m[2]);
        setUp.mKey = "function " + m[2].str();
        setUp.mValues = Join(Join(Voice(), Shape(k)), Route(1, k - 1));
        return setUp;
    }
    if (name.rfind("Sequencer_", 0) == 0)
    {
        setUp.mKey = "sequencer";
        setUp.mSequencer = true;
        setUp.mValues = Sequence();
        return setUp;
    }
    setUp.mKey = "voice";
    setUp.mValues = Voice();
    return setUp;
}

// ---- parameters that act only under another setting, and the setting

// Every condition whose pattern matches a parameter's name adds its setting to the parameter's set-up.
struct Condition
{
    const char* mPattern; // a regular expression over the parameter's name
    const char* mSetting; // the setting, in words
    std::function<void(Scene&, const std::smatch&)> mApply;
};

void Later(Scene& s, Changes later)
{
    s.mLater = Join(s.mLater, later);
}

// A condition that sets values named after the first group of the match followed by the given stems.
Condition Under(const char* pattern, const char* setting, std::vector<std::pair<std::string, float>> stems)
{
    return {pattern, setting, [stems, setting](Scene& s, const std::smatch& m) {
                s.mKey += std::string(", ") + setting;
                for (const auto& [stem, value] : stems)
                    s.mValues.push_back({m[1].str() + stem, value});
            }};
}

const std::vector<Condition>& Conditions()
{
    static const std::vector<Condition> conditions = {
        {"(Distortion_(Pre|Post)EQ_ParamEq_)SmoothOn", "a band's gain changed while a note plays",
         [](Scene& s, const std::smatch& m) {
             s.mKey += ", gain changed later";
             Later(s, {{m[1].str() + "Gain1", 1.0f}});
         }},
        {"Distortion_Preset", "another preset chosen while a note plays",
         [](Scene& s, const std::smatch&) {
             s.mKey += ", preset chosen later";
             s.mTestLater = true;
         }},
        {"Osc303_Phase(Retrig|Init)", "a second note over the running oscillator",
         [](Scene& s, const std::smatch&) {
             s.mKey += ", second note";
             s.mLaterNote = true;
         }},
        Under("(Distortion_(Pre|Post)EQ_ParamEq_)(Mode|Gain|Cutoff|Q)3", "band 3 on", {{"On3", 1.0f}}),
        Under("(FX[1-4]_Distortion_).*", "the distortion's output level up", {{"OutputGain", 0.9f}}),
        Under("(FX[1-4]_Compressor_).*", "ratio and levels up",
              {{"Ratio", 0.6f}, {"InputGain", 0.8f}, {"OutputGain", 0.8f}}),
        Under("(FX[1-4]_(Chorus|Flanger_Chorus)_).*", "depth and feedback up", {{"Depth", 0.5f}, {"Feedback", 0.5f}}),
        Under("(FX[1-4]_TapeEcho_)DelayTimeSynced", "tempo sync on", {{"DelayTimeType", 1.0f}}),
        Under("(FX[1-4]_(Chorus|Flanger_Chorus|Delay|OctaverDelay)_)(RateSynced|RateSyncedType|DelayTimeSynced)",
              "tempo sync on", {{"MidiSync", 1.0f}}),
        Under("(FX[1-4]_FlangerBelLite_).*", "sweep depth up", {{"AutoDepth", 0.6f}}),
        Under("(FX[1-4]_MultiModeFilter_).*", "a low-pass at about 3 kHz",
              {{"Freq", 0.7f}, {"Q", 0.35f}, {"MultiModeFilter_Freq", 0.7f}, {"MultiModeFilter_Q", 0.35f}}),
        Under("(FX[1-4]_Delay_)(Feedback|VibratoMaxAmount|StereoWidthPP)", "a short delay", {{"DelayTimeMs", 0.2f}}),
        Under("(Function[1-3]_)(KbTracking|KbTrackingAmount|KbTrackingFreq)", "key tracking on",
              {{"KbTracking", 1.0f}, {"KbTrackingAmount", 1.0f}}),
        Under("(Function[1-3]_)(EnvMode|LoopOn|SustainPoint|LoopStartPoint)", "one-shot envelope on the note",
              {{"Mode", 0.0f},
               {"TrigSource", 0.0f},
               {"EnvMode", 1.0f},
               {"LastActivePointIndex", 3.0f / 63.0f},
               {"PointX4", 1.0f},
               {"PointY4", 0.5f},
               {"PointX3", 0.75f},
               {"PointY3", 0.2f}}),
        Under("(Function[1-3]_)LoopStartPoint", "the loop on", {{"LoopOn", 1.0f}}),
        Under("(Function[1-3]_)(LoopOn|LoopStartPoint)", "a sustain point", {{"SustainPoint", 10.0f / 63.0f}}),
        Under("(Function[1-3]_)(RateSynced|AllRateSynced)", "tempo sync on", {{"RateType", 0.5f}}),
        Under("(Function[1-3]_)(TrigSource|ConfResetToLastAfterOneIsFinished)", "one-shot mode", {{"Mode", 0.0f}}),
        Under("(FX_)Bus[12]_Volume", "two buses", {{"Routing", 1.0f}}),
        Under("(FX[1-4]_Distortion_)(Wavefolder_.*)", "the wavefolder type", {{"Type", 9.0f / 15.0f}}),
        Under("(FX[1-4]_MultibandCompressor_).*", "its input up", {{"Input", 1.0f}}),
        Under("(FX[1-4]_MultibandCompressor_)(CompressorLow_.*|MultibandSplitter_LowMidCrossover)", "its low band on",
              {{"LowOnOff", 1.0f}}),
        Under("(FX[1-4]_MultibandCompressor_)(CompressorHigh_.*|MultibandSplitter_MidHighCrossover)",
              "its high band on", {{"HighOnOff", 1.0f}}),
        {"Sequencer_ArpSeq_(ArpMode|AllowDuplicatedNotes|OctaveRepeat)", "the arpeggiator over three held keys",
         [](Scene& s, const std::smatch&) {
             s.mKey += ", arpeggiator chord";
             s.mChord = true;
             s.mValues.push_back({"Sequencer_PlayMode", 1.0f});
         }},
        Under("(Sequencer_)Vibrato_(RateUnSynced|Amp)", "vibrato on every step",
              {{"ForceVibrato", 1.0f}, {"Vibrato_Amp", 0.5f}}),
        Under("(Sequencer_)PolyMetrySeqLength.*", "polymetry on", {{"PolyMetryOn", 1.0f}}),
        Under("(Sequencer_)RateUnsynced", "the free rate type", {{"RateControlType", 0.0f}}),
        {"Sequencer_ExtMidiAccentVelocityThreshold", "direct play at velocity 100",
         [](Scene& s, const std::smatch&) {
             s.mKey = "voice at velocity 100";
             s.mSequencer = false;
             s.mVelocity = 100;
             s.mValues = Voice();
         }},
        {"Sequencer_(ArpSeq_(ClearSeq|Generate|Randomize(Pitch|Octave|Slide|Accent|Vibrato)|TransposeUp|"
         "TransposeDown)|DuplicateLoop|RotateForward|RotateBackward)",
         "pressed while the pattern plays",
         [](Scene& s, const std::smatch&) {
             s.mKey += ", pressed later";
             s.mTestLater = true;
         }},
        {"Sequencer_ArpSeq_Randomize(Octave|Slide|Accent|Vibrato)Amount",
         "its randomizer pressed while the pattern plays",
         [](Scene& s, const std::smatch& m) {
             s.mKey += ", randomized later";
             Later(s, {{"Sequencer_ArpSeq_Randomize" + m[1].str(), 1.0f}});
         }},
        Under("(Osc303_)SquarePW", "the square wave", {{"Waveform", 1.0f}}),
        Under("(OutputMixer_)(MixerInputGain|ConfMixerOutputGain)", "the output mixer on", {{"MixerOnOff", 1.0f}}),
        Under("()PitchBendRange", "the pitch bent up", {{"VST3_PitchBend", 1.0f}}),
        Under("(FX[1-4]_Delay_)StereoWidthPP", "ping-pong", {{"StereoMode", 1.0f}}),
        {"(FX[1-4]_(FlangerBelLite|Juno6Chorus)_)(AutoRateSync|RateSync)", "tempo sync on with the transport running",
         [](Scene& s, const std::smatch& m) {
             s.mKey += ", synced";
             s.mTransport = true;
             s.mValues.push_back({m[1].str() + "RateType", 1.0f / 3.0f});
         }},
        // A one-shot LFO stops after its first cycle: a fast rate ends one within the take.
        {"FX[1-4]_MultibandCompressor_(Mode|RMS|Release)", "the note let go of",
         [](Scene& s, const std::smatch&) {
             s.mKey += ", released";
             s.mLaterRelease = true;
         }},
        Under("(FX[1-4]_MultibandCompressor_)CompressorLow_.*", "the low band above the bass",
              {{"MultibandSplitter_LowMidCrossover", 0.6f}}),
        Under("(FX[1-4]_MultibandCompressor_)(Mode|RMS|Release|StereoLinked)", "the mid band's ratios away from 1",
              {{"CompressorMid_RatioAbove", 0.5f}, {"CompressorMid_RatioBelow", 0.5f}}),
        Under("(FX[1-4]_MultibandCompressor_Compressor(?:Low|Mid|High)_)(AttackGR|ReleaseGR|ThresholdAbove|"
              "EnvFollowerAttack|EnvFollowerRelease)",
              "the band's upper ratio up", {{"RatioAbove", 0.5f}}),
        Under("(FX[1-4]_MultibandCompressor_Compressor(?:Low|Mid|High)_)ThresholdBelow", "the band's lower ratio up",
              {{"RatioBelow", 0.5f}}),
        Under("(FX[1-4]_OctaverDelay_)(Feedback|Mode|Stereo)", "a short delay", {{"DelayTimeMs", 0.15f}}),
        Under("(FX[1-4]_TapeEcho_)(Intensity|StereoWidthPP)", "a short echo", {{"DelayTime", 0.3f}}),
        Under("(FX[1-4]_TapeEcho_)StereoWidthPP", "ping-pong", {{"DelayType", 1.0f}}),
        {"Function[1-3]_(EnvMode|LoopOn|LoopStartPoint|SustainPoint)", "the note let go of",
         [](Scene& s, const std::smatch&) {
             s.mKey += ", released";
             s.mLaterRelease = true;
         }},
        {"(Function[1-3]_)SppHardFollow", "a short synced cycle with the transport running, and a new note",
         [](Scene& s, const std::smatch& m) {
             s.mKey += ", synced";
             s.mTransport = true;
             s.mLaterRelease = true;
             s.mLaterNote = true;
             s.mValues.push_back({m[1].str() + "RateType", 0.5f});
             s.mValues.push_back({m[1].str() + "RateSynced", 1.0f});
         }},
        // Forty points in the first tenth of the cycle, so that a point number of the upper half is one of them.
        {"Function[1-3]_(SustainPoint|LoopOn|LoopStartPoint)", "a shape of many points",
         [](Scene& s, const std::smatch& m) {
             const std::string f = m[0].str().substr(0, 10);
             s.mKey += ", many points";
             s.mValues.push_back({f + "LastActivePointIndex", 40.0f / 63.0f});
             for (int k = 1; k <= 41; ++k)
             {
                 const std::string n = std::to_string(k);
                 s.mValues.push_back({f + "PointX" + n, k == 41 ? 1.0f : static_cast<float>(k - 1) / 400.0f});
                 s.mValues.push_back({f + "PointY" + n, static_cast<float>(k % 2)});
                 s.mValues.push_back({f + "Tension" + n, 0.5f});
             }
         }},
        Under("(Osc303_)PhaseInit", "phase retrigger on", {{"PhaseRetrig", 1.0f}}),
        {"VCAEnv303_AccentAttack", "the accent and its filter gain up",
         [](Scene& s, const std::smatch&) {
             s.mKey += ", accent up";
             s.mValues = Join(s.mValues, {{"VCAEnv303_AccentAmt", 1.0f}, {"FilterEnv303_AccentFilterGain", 0.5f}});
         }},
        // (The engine copies the sustain pedal into the latch on its first block, so the latch goes in later.)
        {"Sequencer_ArpSeq_Hold", "latched as the keys are let go of",
         [](Scene& s, const std::smatch&) {
             s.mKey += ", latched at the release";
             s.mTestLater = true;
             s.mLaterRelease = true;
         }},
        {"Sequencer_ArpSeq_AllowDuplicatedNotes", "a held key pressed again",
         [](Scene& s, const std::smatch&) {
             s.mKey += ", key pressed again";
             s.mLaterNote = true;
             s.mLaterKey = 45;
         }},
        {"Sequencer_(ArpSeq_ClockDivider7|ArpSeq_RandomizeVibrato|PolyMetrySeqLengthVibrato)", "vibrato on some steps",
         [](Scene& s, const std::smatch&) {
             s.mKey += ", vibrato steps";
             s.mValues.push_back({"Sequencer_Vibrato_Amp", 0.5f});
             for (int step = 1; step <= 16; ++step)
                 s.mValues.push_back({"Sequencer_ArpSeq_Vibrato" + std::to_string(step), step % 4 == 1 ? 1.0f : 0.0f});
         }},
        Under("(Sequencer_ArpSeq_)Realign", "polyrhythm with a short octave lane",
              {{"PolyRhythm", 1.0f}, {"SeqLength2", 4.0f / 63.0f}}),
        {"Sequencer_ArpSeq_Spread", "random pitches drawn while the pattern plays",
         [](Scene& s, const std::smatch&) {
             s.mKey += ", pitches drawn later";
             Later(s, {{"Sequencer_ArpSeq_RandomizePitch", 1.0f}});
         }},
        Under("(Sequencer_ArpSeq_)UserScale", "the user scale chosen", {{"PitchScale", 1.0f}}),
    };
    return conditions;
}

// Parameters that change no sound by design, with the reason (none now: hosts are not offered those for
// automation).
struct Reason
{
    const char* mPattern;
    const char* mReason;
};

const std::vector<Reason>& Reasons()
{
    static const std::vector<Reason> reasons = {};
    return reasons;
}

// Parameters dead in every set-up the sweep tried, whose cause is not yet found: each changes nothing even
// with the settings its section needs. The sweep fails when one of them acts, so that it leaves this table.
const std::vector<const char*>& Unexplained()
{
    static const std::vector<const char*> names = {};
    return names;
}

std::vector<const Condition*> ConditionsOf(const std::string& name, Scene& setUp)
{
    std::vector<const Condition*> found;
    for (const Condition& c : Conditions())
    {
        std::smatch m;
        if (std::regex_match(name, m, std::regex(c.mPattern)))
        {
            c.mApply(setUp, m);
            found.push_back(&c);
        }
    }
    return found;
}

bool IsUnexplained(const std::string& name)
{
    return std::any_of(Unexplained().begin(), Unexplained().end(),
                       [&](const char* pattern) { return std::regex_match(name, std::regex(pattern)); });
}

const char* ReasonOf(const std::string& name)
{
    for (const Reason& r : Reasons())
        if (std::regex_match(name, std::regex(r.mPattern)))
            return r.mReason;
    return nullptr;
}

// ---- rendering

struct Take
{
    std::vector<float> mSamples; // left then right, block by block
    std::vector<float> mValuesBefore;
    std::vector<float> mValuesAfter;
};

Take Render(const Scene& setUp, const std::optional<Change>& tested, const std::vector<std::string>& watched = {})
{
    Take take;
    std::string error;
    std::unique_ptr<testkit::EnginePlayer> player = testkit::EnginePlayer::Load(ZORVEK_PROCESSOR_LIBRARY, error);
    if (!player || !player->Prepare(kRate))
    {
        ADD_FAILURE() << "the engine does not start: " << error;
        return take;
    }
    player->StartSession();
    auto set = [&](const Change& c) {
        if (!player->Set(c.mName, c.mValue))
            ADD_FAILURE() << "the engine refuses " << c.mName;
    };
    for (const Change& c : TheDescription().mDefaults)
        player->Set(c.mName, c.mValue);
    for (const Change& c : setUp.mValues)
        set(c);
    if (tested && !setUp.mTestLater)
        set(*tested);
    player->EndChanges();
    for (const std::string& name : watched)
        take.mValuesBefore.push_back(player->Get(name));
    if (setUp.mSequencer || setUp.mTransport)
    {
        player->SetTempo(120.0);
        player->SetPlaying(true);
    }
    player->NoteOn(45, setUp.mVelocity);
    if (setUp.mChord)
    {
        player->NoteOn(48, setUp.mVelocity);
        player->NoteOn(52, setUp.mVelocity);
    }
    take.mSamples.reserve(2 * setUp.Samples() + 2 * player->BlockSize());
    bool changed = false;
    for (uint32_t done = 0; done < setUp.Samples(); done += player->BlockSize())
    {
        if (!changed && done >= setUp.Samples() / 4)
        {
            changed = true;
            for (const Change& c : setUp.mLater)
                set(c);
            if (tested && setUp.mTestLater)
                set(*tested);
            player->EndChanges();
            if (setUp.mLaterLoop)
                player->SetSongPosition(0.3);
            if (setUp.mLaterRelease)
                for (uint8_t key : {45, 48, 52})
                    player->NoteOff(key);
            if (setUp.mLaterNote)
                player->NoteOn(setUp.mLaterKey, setUp.mVelocity);
        }
        player->ProcessBlock();
        take.mSamples.insert(take.mSamples.end(), player->Left().begin(), player->Left().end());
        take.mSamples.insert(take.mSamples.end(), player->Right().begin(), player->Right().end());
    }
    for (const std::string& name : watched)
        take.mValuesAfter.push_back(player->Get(name));
    return take;
}

// Everything a take plays: takes with equal signatures render alike.
std::string Signature(const Scene& s)
{
    std::ostringstream out;
    out << s.mSequencer << s.mTestLater << s.mLaterNote << s.mChord << int(s.mVelocity) << int(s.mLaterKey)
        << s.mLaterRelease << s.mTransport << s.mLaterLoop;
    for (const Changes* changes : {&s.mValues, &s.mLater})
    {
        out << '|';
        for (const Change& c : *changes)
            out << c.mName << '=' << c.mValue << ';';
    }
    return out.str();
}

double Difference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return HUGE_VAL;
    double most = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const double d = std::fabs(double(a[i]) - double(b[i]));
        if (!(d <= most))
            most = std::isnan(d) ? HUGE_VAL : d;
    }
    return most;
}

// Values to try instead of the base value, farthest first.
std::vector<float> Candidates(const Automatable& p, float base)
{
    std::vector<float> values;
    if (p.mSteps >= 2)
        for (size_t k = 0; k < p.mSteps; ++k)
            values.push_back(static_cast<float>(k) / static_cast<float>(p.mSteps - 1));
    else
        values = {0.0f, 1.0f, 0.5f, 0.25f, 0.75f};
    std::stable_sort(values.begin(), values.end(),
                     [&](float a, float b) { return std::fabs(a - base) > std::fabs(b - base); });
    std::vector<float> chosen;
    for (float v : values)
        if (std::fabs(v - base) > 1e-4f && chosen.size() < 3)
            chosen.push_back(v);
    // Beside the farthest values, the nearest step: a switch of many values may act on its first ones only.
    if (p.mSteps > 4)
    {
        const float step = 1.0f / static_cast<float>(p.mSteps - 1);
        chosen.push_back(base + step <= 1.0f ? base + step : base - step);
    }
    return chosen;
}

// ---- the sweep, one section a test

struct Counts
{
    size_t mActing = 0;
    size_t mActingUnder = 0;
    size_t mByDesign = 0;
    size_t mUnexplained = 0;
};

class ParameterSweep : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kSeeded);
        ASSERT_FALSE(TheDescription().mAutomatable.empty()) << "the description does not load";
    }
};

std::string SectionOf(const std::string& name)
{
    std::smatch m;
    if (std::regex_match(name, m, std::regex("(FX[1-4])_([A-Za-z0-9]+)_.*")))
    {
        // The slots' effects in two halves, so that each test stays short.
        const auto type = std::find(kEffects.begin(), kEffects.end(), m[2].str());
        const bool first = type != kEffects.end() && type - kEffects.begin() <= 9;
        return m[1].str() + (first ? "a" : "b");
    }
    if (std::regex_match(name, m, std::regex("(FX[1-4])_.*")))
        return m[1].str() + "a";
    if (name.rfind("Modulations_", 0) == 0 || name.rfind("Function", 0) == 0)
        return "Modulation";
    if (name.rfind("Distortion_", 0) == 0)
        return "Drive";
    if (name.rfind("Sequencer_", 0) == 0)
        return "Sequencer";
    return "Voice";
}

TEST_P(ParameterSweep, EveryAutomatableParameterChangesTheSound)
{
    std::vector<const Automatable*> mine;
    for (const Automatable& p : TheDescription().mAutomatable)
        if (SectionOf(p.mName) == GetParam())
            mine.push_back(&p);
    ASSERT_FALSE(mine.empty());

    std::map<std::string, Take> baselines;
    Counts counts;
    std::vector<std::string> dead;
    for (const Automatable* p : mine)
    {
        Scene setUp = SectionSetUp(p->mName);
        const bool condition = !ConditionsOf(p->mName, setUp).empty();
        // The tested parameter starts where the set-up puts it, else at its default.
        float base = p->mDefault;
        for (const Change& c : setUp.mValues)
            if (c.mName == p->mName)
                base = c.mValue;

        const std::string signature = Signature(setUp);
        auto found = baselines.find(signature);
        if (found == baselines.end())
        {
            std::vector<std::string> watched;
            for (const Automatable* q : mine)
                watched.push_back(q->mName);
            found = baselines.emplace(signature, Render(setUp, std::nullopt, watched)).first;
            // What the engine writes itself (meters, values another control sets) is not a host's control.
            for (size_t i = 0; i < watched.size(); ++i)
                if (std::none_of(setUp.mLater.begin(), setUp.mLater.end(),
                                 [&](const Change& c) { return c.mName == watched[i]; }))
                {
                    EXPECT_NEAR(found->second.mValuesAfter[i], found->second.mValuesBefore[i], 1e-6)
                        << watched[i] << " is written by the engine in the set-up \"" << setUp.mKey
                        << "\" yet hosts may automate it";
                }
        }
        bool acts = false;
        bool overwritten = false;
        for (float value : Candidates(*p, base))
        {
            const Take take = Render(setUp, Change {p->mName, value}, {p->mName});
            if (Difference(take.mSamples, found->second.mSamples) > kActs)
            {
                acts = true;
                break;
            }
            // The engine put its own value over the host's: another control sets this one.
            overwritten = overwritten || std::fabs(take.mValuesAfter[0] - take.mValuesBefore[0]) > 1e-6f;
        }
        // (A button the engine lets go of after acting is not overwritten.)
        const bool unexplained = IsUnexplained(p->mName);
        if (!acts && overwritten && !setUp.mTestLater && !unexplained)
        {
            ADD_FAILURE() << p->mName << " is set by the engine over a host's value in \"" << setUp.mKey
                          << "\", yet hosts may automate it";
            continue;
        }
        const char* reason = ReasonOf(p->mName);
        if (acts)
        {
            ++(condition ? counts.mActingUnder : counts.mActing);
            EXPECT_EQ(reason, nullptr) << p->mName << " acts in \"" << setUp.mKey
                                       << "\", yet the sweep's table says it changes nothing: " << reason;
            EXPECT_FALSE(unexplained) << p->mName << " acts in \"" << setUp.mKey
                                      << "\": take it out of the table of unexplained parameters";
        }
        else if (reason)
            ++counts.mByDesign;
        else if (unexplained)
            ++counts.mUnexplained;
        else
            dead.push_back(p->mName + " (" + setUp.mKey + ")");
    }
    std::ostringstream list;
    for (const std::string& name : dead)
        list << "\n  " << name;
    EXPECT_TRUE(dead.empty()) << dead.size() << " automatable parameters change nothing:" << list.str();
    std::printf("%s: %zu automatable, %zu acting, %zu acting under a named setting, %zu silent by design, %zu "
                "unexplained, %zu dead\n",
                GetParam().c_str(), mine.size(), counts.mActing, counts.mActingUnder, counts.mByDesign,
                counts.mUnexplained, dead.size());
}

INSTANTIATE_TEST_SUITE_P(Sections, ParameterSweep,
                         ::testing::Values("Voice", "Sequencer", "Modulation", "Drive", "FX1a", "FX1b", "FX2a", "FX2b",
                                           "FX3a", "FX3b", "FX4a", "FX4b"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Every row of the tables names parameters that hosts may automate.
TEST(ParameterSweepTables, EveryConditionAndReasonNamesAnAutomatableParameter)
{
    const auto& all = TheDescription().mAutomatable;
    ASSERT_FALSE(all.empty());
    auto matchesAny = [&](const char* pattern) {
        return std::any_of(all.begin(), all.end(),
                           [&](const Automatable& p) { return std::regex_match(p.mName, std::regex(pattern)); });
    };
    for (const Condition& c : Conditions())
        EXPECT_TRUE(matchesAny(c.mPattern)) << c.mPattern << " (" << c.mSetting << ") matches nothing";
    for (const Reason& r : Reasons())
        EXPECT_TRUE(matchesAny(r.mPattern)) << r.mPattern << " (" << r.mReason << ") matches nothing";
    for (const char* pattern : Unexplained())
        EXPECT_TRUE(matchesAny(pattern)) << pattern << " (unexplained) matches nothing";
}
} // namespace
