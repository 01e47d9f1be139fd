/*
 * Builds the factory content of the instrument from tables in the code, writes it to a folder tree
 * and compares such a tree with a fresh build. Small helpers return lists of parameter names and
 * values, which the preset table joins into one list per preset. Names and values are checked
 * against the loaded instrument description when a record or a sequence file is built, so a
 * mistake in a table shows up as an exception there. BuildBankFiles maps relative paths to
 * contents, WriteBank puts the files on disk and removes stale ones, and CheckBank runs WriteBank
 * into a temporary folder and compares bytes.
 */
#include "tools/presets/FactoryBank.h"

#include "basictools/AtomicFile.h"
#include "basictools/CException.h"
#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "wrapperlib/src/Params/ContentLoader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

namespace fs = std::filesystem;
using JuceVelmoraLib::PresetData;
using WrapperLib::InstrumentParamDesc;
using WrapperLib::ParamDescriptor;
namespace ParamFlags = WrapperLib::ParamFlags;

namespace presets
{
namespace
{
// 2026-01-01 00:00:00 UTC: a fixed save time keeps the files reproducible.
constexpr uint64_t kSaveTime = 1767225600;
constexpr const char* kSoundDesigner = ProductInfo::kVendor;
constexpr const char* kFeaturedFileName = "presets.featured.xml";

using Values = std::vector<std::pair<std::string, Value>>;

// The normalised value of item `index` of a stepped engine parameter with `count` items.
// A value with six decimals, as the sequence browser writes its files.
std::string Fixed(double value)
{
    // to_chars ignores the locale, so the decimal sign is a point on each machine: 0.25 gives
    // "0.250000". Besides a sign, the point and six decimals, the buffer has room for 56 integer
    // digits.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return std::string(buffer, result.ptr);
}

// Spreads the items evenly over 0 to 1, the first at 0 and the last at 1: item 3 of 13 is 3 / 12 =
// 0.25. The count must be at least 2, or the division is by zero.
float StepValue(int index, int count)
{
    return static_cast<float>(index) / static_cast<float>(count - 1);
}

// Appends the sequencer settings and five parameters per step, numbered from 1. The list must not
// be empty, because the density at the end divides by its size. BuildSequenceFile writes the same
// step parameters with the same scales, so a change to a scale belongs in both places.
void AddPattern(Values& values, const std::vector<Step>& steps)
{
    values.push_back({"Sequencer_OnOff", std::string("On")});
    // The length goes in as text, such as "16", and ResolveValue later looks for an item with
    // exactly that text.
    values.push_back({"Sequencer_SeqLength", std::to_string(steps.size())});
    // The second of four items, 1 / 3; the rate below is the fifth of six, 4 / 5 = 0.8. Numbers
    // are not compared with the item list later, so these counts have to agree with the instrument
    // description.
    values.push_back({"Sequencer_RateControlType", StepValue(1, 4)}); // tempo-synced
    values.push_back({"Sequencer_RateSynced", StepValue(4, 6)});      // 1/16
    size_t playing = 0;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const std::string n = std::to_string(i + 1);
        const Step& s = steps[i];
        // The sequencer's pitch steps hold 0 to 12 semitones; its octaves are -1, 0, +1 and +2.
        values.push_back({"Sequencer_ArpSeq_Pitch" + n, StepValue(s.pitch, 13)});
        // Adding 1 moves -1 to item 0 and +2 to item 3, so octave 0 becomes 1 / 3. An octave of 3
        // would give 4 / 3, which ResolveValue refuses as outside [0, 1].
        values.push_back({"Sequencer_ArpSeq_Octave" + n, StepValue(s.octave + 1, 4)});
        values.push_back({"Sequencer_ArpSeq_Velocity" + n, s.accent ? 1.0f : 0.0f});
        values.push_back({"Sequencer_ArpSeq_Slide" + n, s.slide ? 1.0f : 0.0f});
        values.push_back({"Sequencer_ArpSeq_State" + n, s.on ? 1.0f : 0.0f});
        playing += s.on ? 1 : 0;
    }
    // The share of steps that play, as the sequencer counts it.
    values.push_back({"Sequencer_ArpSeq_Density", static_cast<float>(playing) / static_cast<float>(steps.size())});
}

// Keeps the order of the parts and leaves repeated names in. BuildPreset applies the list from
// front to back, so the later value of a repeated name wins.
Values Join(std::initializer_list<Values> parts)
{
    Values all;
    for (const Values& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The arguments are normalised positions from 0 to 1, not frequencies or times; ResolveValue
// refuses a number outside that range.
Values AcidVoice(float cutoff, float resonance, float envMod, float decay, float accent)
{
    return {{"FilterEnv303_Cutoff", cutoff},
            {"Filter303_Resonance", resonance},
            {"FilterEnv303_EnvMod", envMod},
            {"FilterEnv303_Decay", decay},
            {"VCAEnv303_AccentAmt", accent}};
}

// The columns are pitch in semitones, octave shift, accent, slide and, where given, whether the
// step plays. The eighth step is the rest; the other rows leave the last column at its default.
Values LineA()
{
    Values v;
    AddPattern(v, {{0, 0, true, false},
                   {0, 1, false, false},
                   {3, 0, false, true},
                   {0, 0, false, false},
                   {7, 0, true, false},
                   {0, 0, false, true},
                   {5, 1, false, false},
                   {0, 0, false, false, false},
                   {0, 0, true, false},
                   {10, 0, false, true},
                   {0, 1, false, false},
                   {3, 0, true, false},
                   {0, -1, false, true},
                   {0, 0, false, false},
                   {7, 1, true, true},
                   {5, 0, false, false}});
    return v;
}

// Uses the same columns as LineA. Two steps rest, the third and the eleventh, so the density comes
// to 14 / 16 = 0.875.
Values LineB()
{
    Values v;
    AddPattern(v, {{0, -1, true, false},
                   {0, 0, false, true},
                   {0, 0, false, false, false},
                   {0, -1, false, false},
                   {3, 0, true, true},
                   {5, 0, false, false},
                   {0, -1, false, false},
                   {10, 0, true, false},
                   {0, -1, false, true},
                   {0, 0, true, false},
                   {0, 0, false, false, false},
                   {3, -1, false, true},
                   {5, 0, true, false},
                   {0, -1, false, false},
                   {7, 0, false, true},
                   {0, 0, true, false}});
    return v;
}

// The sixteen steps of a line written as text: per step a pitch (0-12, "-" for a rest), then "'" for an
// octave up, "," for one down, "!" for an accent and "~" for a slide into the next step.
std::vector<Step> Line(const std::string& text)
{
    std::vector<Step> steps;
    // The words decide the number of steps; nothing here enforces sixteen. A run of spaces counts
    // as one gap.
    size_t i = 0;
    while (i < text.size())
    {
        if (text[i] == ' ')
        {
            ++i;
            continue;
        }
        Step step {0, 0, false, false};
        // The rest is tested before the number is read, because stoi finds no number in a lone "-"
        // and would throw.
        if (text[i] == '-')
        {
            step.on = false;
            ++i;
        }
        else
        {
            size_t used = 0;
            // stoi stops at the first character that is not part of the number, and used tells how
            // many it took: for "10,~" pitch is 10 and used is 2, which leaves ",~" for the marks.
            // A word that starts with a mark makes stoi throw.
            step.pitch = std::stoi(text.substr(i), &used);
            i += used;
        }
        // Marks may come in any order and the octave ones add up: "0''" is two octaves up, and
        // "7'!~" is pitch 7, one octave up, with accent and slide. Other characters are passed
        // over. The loop ends on a space or at the end of the text, where the outer loop carries
        // on.
        for (; i < text.size() && text[i] != ' '; ++i)
        {
            if (text[i] == '\'')
                ++step.octave;
            else if (text[i] == ',')
                --step.octave;
            else if (text[i] == '!')
                step.accent = true;
            else if (text[i] == '~')
                step.slide = true;
        }
        steps.push_back(step);
    }
    return steps;
}

Values Pattern(const std::string& text)
{
    Values v;
    AddPattern(v, Line(text));
    return v;
}

// Pattern does not set the play mode, so a preset without this extra entry keeps the parameter's
// default mode.
Values Arpeggio(const std::string& text)
{
    Values v = Pattern(text);
    v.push_back({"Sequencer_PlayMode", std::string("Arpeggiator")});
    return v;
}

// The effect chain switched on with one effect in a slot at a mix.
Values Effect(int slot, const std::string& type, float mix, Values extra = {})
{
    // Slot 1 gives the prefix "FX1_", so an extra named "TapeEcho_Intensity" sets
    // "FX1_TapeEcho_Intensity". The names in extra are therefore written without the slot.
    const std::string prefix = "FX" + std::to_string(slot) + "_";
    // FX_Enable has no slot number. A preset with two effects lists it twice with the same value,
    // which does no harm in BuildPreset.
    Values v = {{"FX_Enable", 1.0f}, {prefix + "ModuleType", type}, {prefix + "Dry_Wet", mix}};
    for (auto& [name, value] : extra)
        v.push_back({prefix + name, value});
    return v;
}

// The text has to equal an item of the waveform parameter, including case; ResolveValue turns it
// into a number.
Values Square()
{
    return {{"Osc303_Waveform", std::string("Square")}};
}

// The octave is an item text such as "-1", not a number, while the level is a normalised value.
Values Sub(const std::string& octave, float level)
{
    return {{"Osc303_SubOsc_Octave", octave}, {"Osc303_SubOsc_Volume", level}};
}

// The caller passes the full name of the drive parameter because it differs between models:
// "Germanium" and "Tape" have their own, while the other models in the table use
// "Distortion_Disto_Drive". The mix is set to 1, so it need not be given.
Values Drive(const std::string& type, const std::string& driveParameter, float drive)
{
    return {{"Distortion_Disto_ModuleType", type}, {driveParameter, drive}, {"Distortion_DryWet", 1.0f}};
}

// The key under which BuildPreset stores defaults. Its second pass stores under the name from the
// table, so this must stay the plain parameter name for a value to replace its default.
std::string ParamKey(const ParamDescriptor& d)
{
    return d.mName;
}

// Decides for both passes of BuildPreset: which defaults go into the record and which names a
// table may set. A parameter needs the saved flag and neither of the two other flags.
bool InPresetGroup(const ParamDescriptor& d)
{
    return (d.mFlags & ParamFlags::SavedInPreset) != 0 && (d.mFlags & ParamFlags::ResetOnLoad) == 0 &&
           (d.mFlags & ParamFlags::SavedInPresetIfUserChangeMacro) == 0;
}

// Being noreturn, it lets ResolveValue end with a refusal instead of a return value.
[[noreturn]] void Refuse(const PresetSpec& spec, const std::string& name, const std::string& why)
{
    THROW_CEXCEPTION("preset '" + spec.mName + "', parameter " + name + ": " + why);
}

// Turns a table value into the normalised number stored in a file. A float is taken as it is; a
// text is matched against the parameter's items and scaled as in StepValue, so the third of four
// items gives 2 / 3. An unknown text throws, which also happens for a text given to a parameter
// without items.
float ResolveValue(const PresetSpec& spec, const std::string& name, const ParamDescriptor& d, const Value& value)
{
    if (const float* number = std::get_if<float>(&value))
    {
        // Written as a negated range test so that NaN, for which both comparisons are false, is
        // refused as well.
        if (!(*number >= 0.0f && *number <= 1.0f))
            Refuse(spec, name, "value outside [0, 1]");
        return *number;
    }
    const std::string& text = std::get<std::string>(value);
    const std::vector<std::string>& items = d.GetItemList().mTexts;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == text)
            return items.size() > 1 ? static_cast<float>(i) / static_cast<float>(items.size() - 1) : 0.0f;
    Refuse(spec, name, "no item '" + text + "'");
}

// Adds paths relative to root, with forward slashes, so that two trees can be compared by name. A
// root that is missing or not a folder adds nothing. The set sorts the names, which keeps
// CheckBank's report in a steady order.
void CollectFiles(const fs::path& root, std::set<std::string>& out)
{
    std::error_code error;
    if (!fs::is_directory(root, error))
        return;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error))
            out.insert(fs::relative(it->path(), root, error).generic_string());
}

// Opens in binary mode so the comparison in CheckBank sees the bytes as stored. A file that cannot
// be opened reads as empty.
std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The bank plays at one level: each preset's volume moves it by so many dB from the instrument's own, to near the
// level of "Init" (measured with A2 held for two seconds from a fresh instance), and the sounds made for the
// keyboard a little lower, so that they stay near the pattern presets when the sequencer plays them.
const std::map<std::string, float>& LevelTrims()
{
    // The keys must equal the preset names in FactoryPresets. A preset that is renamed there but
    // not here gets no trim and falls back to the default volume, without an error.
    static const std::map<std::string, float> trims = {
        {"Acid Line", -7.3f},        {"Acid Scream", -11.7f},   {"Broken Speaker", -8.4f}, {"Crushed Steps", -1.7f},
        {"Deep Sine Sub", 3.1f},     {"Dirty Lead", 1.0f},      {"Dub Echo", -6.2f},       {"Filter Sweep", -5.1f},
        {"Folded Grit", -21.7f},     {"Frozen Drone", 4.1f},    {"Germanium Acid", -7.7f}, {"Minor Walk", -4.1f},
        {"Night Drive", -15.8f},     {"Phased Round", 4.4f},    {"Plate Pluck", -9.0f},    {"Pluck Chamber", 1.9f},
        {"Rampart Crunch", -11.6f},  {"Rectified Growl", 0.9f}, {"Rising Arp", -4.8f},     {"Rubber Bass", 2.7f},
        {"Silk Flange", 2.6f},       {"Slide Walker", -6.0f},   {"Square Acid", -1.1f},    {"Stab Pulse", -5.4f},
        {"Sub Floor", 4.2f},         {"Sub Pressure", 0.1f},    {"Sub Shaped", 0.6f},      {"Tape Squelch", -2.0f},
        {"Transistor Bite", -24.3f}, {"Unison Lead", -1.0f},    {"Velvet Bass", 3.5f},     {"Warm Chorus", 4.7f},
    };
    return trims;
}

// Adds a master volume to the presets that have a trim and leaves the others, such as "Init", as
// they are. The bank is taken by value, so the changes are made to the function's own list, which
// is then returned.
std::vector<PresetSpec> WithLevels(std::vector<PresetSpec> bank)
{
    // The trims are relative to this value, so it has to agree with the default in the instrument
    // description; the limits below likewise have to match the range of the volume parameter.
    constexpr float kDefaultVolume = -10.0f; // dB, the volume setting of a new instance
    constexpr float kVolumeMin = -70.0f, kVolumeMax = 0.0f;
    for (PresetSpec& spec : bank)
    {
        const auto trim = LevelTrims().find(spec.mName);
        if (trim == LevelTrims().end())
            continue;
        // The clamp keeps the normalised result within 0 and 1 even for a large trim, so
        // ResolveValue accepts it.
        const float volume = std::clamp(kDefaultVolume + trim->second, kVolumeMin, kVolumeMax);
        // "Acid Line" has a trim of -7.3 dB: -10 - 7.3 = -17.3 dB, and (-17.3 + 70) / 70 is about
        // 0.753. Being last in the list, this value would also win over a volume set in the table.
        spec.mValues.push_back({"MasterVolume", (volume - kVolumeMin) / (kVolumeMax - kVolumeMin)});
    }
    return bank;
}
} // namespace

// Builds the table on the first call and returns the same list afterwards. A row holds name,
// subtype, comment, values and, where it differs from the default, the type. The name also serves
// as the key for LevelTrims and FeaturedPresets, so a rename has to be made there too. Parameters
// a row does not mention stay at the description's defaults.
const std::vector<PresetSpec>& FactoryPresets()
{
    static const std::vector<PresetSpec> bank = WithLevels({
        {"Init", "Plucked Bass", "Every parameter at its default.", {}},
        // The template the browser's "New Preset" loads: every parameter at its default, as in "Init".
        {"Default", "", "Every parameter at its default: where a new preset starts.", {}, "Template"},
        {"Acid Line", "Bass Line", "A squelchy sawtooth line with accents and slides; hold a key.",
         Join({AcidVoice(0.32f, 0.82f, 0.62f, 0.38f, 0.75f), LineA()})},
        {"Square Acid", "Bass Line", "The square wave through a resonant sweep; hold a key.",
         Join({Square(), AcidVoice(0.28f, 0.7f, 0.55f, 0.45f, 0.6f), LineB()})},
        {"Rubber Bass", "Plucked Bass", "A short round sawtooth bass to play from the keyboard.",
         AcidVoice(0.18f, 0.62f, 0.6f, 0.25f, 0.4f)},
        {"Sub Floor", "Sub Bass", "A dark square with the sub oscillator one octave down.",
         Join({Square(), Sub("-1", 0.6f), AcidVoice(0.08f, 0.1f, 0.15f, 0.6f, 0.3f)})},
        {"Germanium Acid", "Hard Bass", "The acid line pushed through the germanium preamp.",
         Join({AcidVoice(0.3f, 0.78f, 0.6f, 0.4f, 0.8f), LineA(),
               Drive("Germanium", "Distortion_Disto_Germanium_GrampianPreamp_Gain", 0.65f)})},
        {"Tape Squelch", "Hard Bass", "A saturated tape drive on a square line.",
         Join({Square(), AcidVoice(0.35f, 0.75f, 0.5f, 0.35f, 0.7f), LineB(),
               Drive("Tape", "Distortion_Disto_TapeDistortion_Drive", 0.8f)})},
        {"Dub Echo", "Plucked Bass", "The acid line into a tape echo and a plate reverb.",
         Join({AcidVoice(0.3f, 0.72f, 0.55f, 0.42f, 0.65f), LineA(),
               Effect(1, "Tape Echo", 0.3f, {{"TapeEcho_Intensity", 0.45f}, {"TapeEcho_DelayTime", 0.5f}}),
               Effect(2, "Reverb", 0.2f, {{"Reverb_Decay", 0.5f}})})},
        // Bass lines.
        {"Night Drive", "Bass Line", "A driving octave line through the multi-curve shaper and a delay.",
         Join({AcidVoice(0.4f, 0.6f, 0.45f, 0.3f, 0.6f), Pattern("0! 0' 0 0' 0! 0' 3 0' 0! 0' 5 0' 7! 0' 5~ 3"),
               Drive("Multi Curve", "Distortion_Disto_Drive", 0.45f), Effect(1, "Delay", 0.25f)})},
        {"Slide Walker", "Bass Line", "Long slides between the notes of a minor scale.",
         Join({AcidVoice(0.26f, 0.88f, 0.7f, 0.5f, 0.7f), Pattern("0~ 3~ 5 7! 5~ 3 0 - 10,~ 0! 3~ 5 - 7~ 10 12!")})},
        {"Plate Pluck", "Plucked Bass", "A short pluck hardened by the plate shaper.",
         Join({AcidVoice(0.3f, 0.45f, 0.65f, 0.18f, 0.5f), Drive("Plate", "Distortion_Disto_Drive", 0.9f)})},
        {"Pluck Chamber", "Plucked Bass", "A bright pluck in a short room.",
         Join({AcidVoice(0.45f, 0.5f, 0.7f, 0.2f, 0.5f), Effect(1, "Reverb", 0.25f, {{"Reverb_Decay", 0.3f}})})},
        // Hard basses: every drive model.
        {"Rectified Growl", "Hard Bass", "A rectified square that growls an octave up.",
         Join({Square(), AcidVoice(0.38f, 0.6f, 0.5f, 0.45f, 0.6f),
               Drive("Rectifier", "Distortion_Disto_Drive", 0.7f)})},
        {"Folded Grit", "Hard Bass", "The wavefolder on a resonant line.",
         Join({AcidVoice(0.34f, 0.7f, 0.58f, 0.35f, 0.7f), LineB(),
               Drive("Wavefolder", "Distortion_Disto_Drive", 0.6f)})},
        {"Transistor Bite", "Hard Bass", "A transistor stage biting on the accents.",
         Join({AcidVoice(0.33f, 0.76f, 0.6f, 0.4f, 0.85f), LineA(),
               Drive("Transistor", "Distortion_Disto_Drive", 0.7f)})},
        {"Rampart Crunch", "Hard Bass", "A crunchy square through the rampart drive and a compressor.",
         Join({Square(), AcidVoice(0.3f, 0.65f, 0.5f, 0.38f, 0.6f), LineB(),
               Drive("Rampart", "Distortion_Disto_Drive", 0.75f),
               // Harder than the compressor's own defaults.
               Effect(1, "Compressor", 1.0f,
                      {{"Compressor_OutputGain", 0.5f},
                       {"Compressor_Threshold", 0.7f},
                       {"Compressor_Ratio", 0.35f},
                       {"Compressor_Attack", 0.3f},
                       {"Compressor_Release", 0.4f}})})},
        {"Broken Speaker", "Hard Bass", "The distortion effect after the voice, with a bit of bit crushing.",
         Join({AcidVoice(0.36f, 0.7f, 0.55f, 0.4f, 0.7f), LineA(), Effect(1, "Distortion", 0.7f),
               Effect(2, "Bit Crusher", 0.25f)})},
        // Soft basses.
        {"Velvet Bass", "Soft Bass", "A dark, round sawtooth widened by the classic chorus.",
         Join({AcidVoice(0.16f, 0.2f, 0.25f, 0.55f, 0.25f), Effect(1, "Juno-6 Chorus", 0.5f)})},
        {"Warm Chorus", "Soft Bass", "A soft square with a slow chorus.",
         Join({Square(), AcidVoice(0.28f, 0.3f, 0.3f, 0.6f, 0.3f), Effect(1, "Chorus", 0.45f)})},
        {"Phased Round", "Soft Bass", "A mellow bass turning through a phaser.",
         Join({AcidVoice(0.22f, 0.3f, 0.35f, 0.5f, 0.35f), Effect(1, "Phaser", 0.5f)})},
        {"Silk Flange", "Soft Bass", "A bright, gentle square through the light flanger.",
         Join({Square(), AcidVoice(0.4f, 0.3f, 0.25f, 0.45f, 0.3f), Effect(1, "Flanger Lite", 0.7f)})},
        // Sub basses.
        {"Deep Sine Sub", "Sub Bass", "Two octaves of sub oscillator under a closed filter.",
         Join({Sub("-2", 0.7f), AcidVoice(0.08f, 0.1f, 0.15f, 0.7f, 0.2f)})},
        {"Sub Pressure", "Sub Bass", "A sub bass with a growling top held steady by the multiband compressor.",
         Join({Square(), Sub("-1", 0.5f), AcidVoice(0.26f, 0.55f, 0.3f, 0.65f, 0.3f),
               Effect(1, "Multiband Compressor", 1.0f,
                      {{"MultibandCompressor_Input", 0.6f},
                       {"MultibandCompressor_Mode", std::string("Above Only")},
                       {"MultibandCompressor_CompressorLow_BelowEnabled", 0.0f},
                       {"MultibandCompressor_CompressorMid_BelowEnabled", 0.0f},
                       {"MultibandCompressor_CompressorHigh_BelowEnabled", 0.0f}})})},
        {"Sub Shaped", "Sub Bass", "A low bass with its lows lifted by the parametric EQ.",
         Join({Sub("0", 0.45f), AcidVoice(0.1f, 0.25f, 0.2f, 0.6f, 0.3f),
               Effect(2, "Parametric EQ", 1.0f,
                      {{"ParamEq_Gain1", 0.7f},
                       {"ParamEq_Gain2", 0.5f},
                       {"ParamEq_Gain3", 0.5f},
                       {"ParamEq_Gain4", 0.5f},
                       {"ParamEq_Gain5", 0.5f}})})},
        // Sequences.
        {"Rising Arp", "Arpeggio", "The arpeggiator climbing the held chord; hold keys.",
         Join({AcidVoice(0.35f, 0.6f, 0.5f, 0.3f, 0.6f), Arpeggio("0 3 7 12 0' 3' 7' 12 0! 3 7 12 0' 3' 7'! 12"),
               Effect(1, "Delay", 0.2f)}),
         "Sequence"},
        {"Stab Pulse", "Rhythmic Sequence", "Accented stabs with rests between them.",
         Join({AcidVoice(0.42f, 0.68f, 0.6f, 0.2f, 0.8f), Pattern("0! - 0 0! - 0 - 0! 0 - 0! - 0 0! - 0"),
               Effect(1, "Stereo Pan", 0.6f)}),
         "Sequence"},
        {"Crushed Steps", "Noise Sequence", "A square line crushed to a few bits.",
         Join({Square(), AcidVoice(0.5f, 0.55f, 0.5f, 0.3f, 0.6f), LineB(),
               Effect(1, "Bit Crusher", 0.8f, {{"BitCrusher_Bitdepth", 0.6f}})}),
         "Sequence"},
        {"Minor Walk", "Melodic Sequence", "A melodic walk in minor with an octave delay.",
         Join({AcidVoice(0.3f, 0.6f, 0.5f, 0.45f, 0.6f), Pattern("0 2 3 5 7! 5 3 2 0 10, 0 3 7 8 7~ 5"),
               Effect(1, "Octaver Delay", 0.3f)}),
         "Sequence"},
        // Leads.
        {"Acid Scream", "Solo Lead", "A high resonant line screaming through the flanger.",
         Join({AcidVoice(0.5f, 0.9f, 0.7f, 0.4f, 0.8f),
               Pattern("0' 0'' 3' 0'~ 7' 5' 3'~ 0' 0'! 10' 12' 7'~ 5' 3' 0'! 12'"), Effect(1, "Flanger", 0.45f)}),
         "Lead"},
        {"Unison Lead", "Big Lead", "A wide lead of stacked detuned copies.",
         Join({AcidVoice(0.55f, 0.5f, 0.4f, 0.5f, 0.5f), Effect(1, "Super Unison", 0.8f)}), "Lead"},
        {"Dirty Lead", "Dirty Lead", "A square lead through the tape drive and the distortion effect.",
         Join({Square(), AcidVoice(0.5f, 0.6f, 0.5f, 0.5f, 0.6f),
               Drive("Tape", "Distortion_Disto_TapeDistortion_Drive", 0.5f), Effect(1, "Distortion", 0.5f)}),
         "Lead"},
        // Sound effects.
        {"Filter Sweep", "Sweeps", "The filter effect sweeping over a held line.",
         Join({AcidVoice(0.6f, 0.4f, 0.3f, 0.6f, 0.4f), LineA(),
               Effect(1, "Filter", 0.8f,
                      {{"MultiModeFilter_MultiModeFilter_Freq", 0.65f}, {"MultiModeFilter_MultiModeFilter_Q", 0.6f}})}),
         "Sound Effects"},
        {"Frozen Drone", "Drone", "A sustained square in a long reverb and a stereo chorus.",
         Join({Square(), Sub("-1", 0.3f), AcidVoice(0.25f, 0.5f, 0.2f, 1.0f, 0.3f), Effect(1, "Juno-6 Chorus", 0.4f),
               Effect(2, "Reverb", 0.6f, {{"Reverb_Decay", 0.9f}})}),
         "Sound Effects"},
    });
    return bank;
}

// The patterns a user can load apart from the presets, in the notation of Line. The name becomes
// the file name, so it must be unique and fit for one; BuildBankFiles throws when two share a
// path.
const std::vector<SequenceSpec>& FactorySequences()
{
    static const std::vector<SequenceSpec> sequences = {
        {"Classic Acid", Line("0! 0' 3~ 0 7! 0~ 5' - 0! 10~ 0' 3! 0,~ 0 7'!~ 5")},
        {"Low Rider", Line("0,! 0~ - 0, 3! 5 0, 10! 0,~ 0! - 3,~ 5! 0, 7~ 0!")},
        {"Octave Pump", Line("0 0' 0 0' 0! 0' 0 0' 0 0' 0 0' 0! 0' 0 0'")},
        {"Minor Steps", Line("0 2 3 5 7 5 3 2 0 2 3 5 7! 8 7 5")},
        {"Offbeat", Line("- 0! - 0 - 0! - 0 - 0! - 0 - 0! - 7")},
        {"Slide Chain", Line("0~ 3~ 5~ 7 0~ 3~ 5~ 10 0~ 3~ 5~ 7 12!~ 10~ 7~ 5")},
        {"Accent Run", Line("0! 0 0 0! 0 0 0! 0 3! 3 3 3! 5 5 7! 7")},
        {"Fifths", Line("0 7 0' 7 0 7 0' 7! 5 12 5' 12 3 10 3' 10!")},
        {"Stutter", Line("0! 0 - - 0! 0 - - 3! 3 - - 5! - 7 -")},
        {"Call Answer", Line("0! 3 5 - - - - - 7! 5 3 - 0 - - -")},
        {"Rolling Sixteenths", Line("0 0 0 0 3 3 3 3 5 5 5 5 7 7 5 3")},
        {"Phrygian", Line("0! 1 0 1~ 3 1 0 - 0! 1 3 5~ 3 1~ 0 -")},
        {"Up Down", Line("0 3 5 7 10 12 10 7 5 3 0 3 5 7 10 12!")},
        {"Sparse Dub", Line("0! - - - - - 0 - - - 7, - - - 0~ 0")},
        {"High Chirp", Line("0' 3'~ 0'' - 7'! 5'~ 3' - 0'! 12' 10'~ 7' - 5'! 3' 0'")},
        {"Half Time", Line("0! - 0 - 3 - 0 - 5! - 3 - 0 - 10, -")},
    };
    return sequences;
}

// Writes a sequence as XML with a fixed set of entries: five for each of sixteen steps, then the
// length. Each entry carries a readable value beside the normalised one, and both come from the
// same parameter descriptor.
std::string BuildSequenceFile(const InstrumentParamDesc& description, const SequenceSpec& spec)
{
    // The file has sixteen step slots, and the length entry needs at least one step, so other
    // sizes are refused before text is built.
    if (spec.mSteps.empty() || spec.mSteps.size() > 16)
        THROW_CEXCEPTION("sequence '" + spec.mName + "': 1 to 16 steps");
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n";
    text += std::string("\t<instrument_version value=\"") + ProductInfo::kVersion + "\"/>\n";
    // Refuse and ResolveValue expect a preset, so the sequence's name is wrapped in an empty one.
    // Their messages therefore say "preset" for a sequence too.
    const PresetSpec named {spec.mName, "", "", {}};
    // Takes two names: key is the short one written to the file, name the full one looked up in
    // the description.
    const auto add = [&](const std::string& key, const std::string& name, const Value& value) {
        const std::optional<uint32_t> index = description.FindParamIndexByName(name);
        if (!index)
            Refuse(named, name, "not in the instrument description");
        const ParamDescriptor& d = description.GetDescriptor(*index);
        const float normalised = ResolveValue(named, name, d, value);
        const std::vector<std::string>& items = d.GetItemList().mTexts;
        std::string shown;
        if (!items.empty())
            shown = items[static_cast<size_t>(std::lround(normalised * static_cast<float>(items.size() - 1)))];
        else
            shown = Fixed(d.mMapping.NormalizedToMapped(normalised));
        text += "\t<param key=\"" + key + "\" value=\"" + shown + "\" normalized=\"" + Fixed(normalised) + "\"/>\n";
    };
    for (size_t i = 0; i < 16; ++i)
    {
        const std::string n = std::to_string(i + 1);
        // Slots past the end of a short sequence are written as silent steps at pitch 0 and octave
        // 0, so the file sets all sixteen slots whatever the length.
        const Step s = i < spec.mSteps.size() ? spec.mSteps[i] : Step {0, 0, false, false, false};
        add("Pitch" + n, "Sequencer_ArpSeq_Pitch" + n, StepValue(s.pitch, 13));
        add("Octave" + n, "Sequencer_ArpSeq_Octave" + n, StepValue(s.octave + 1, 4));
        add("Velocity" + n, "Sequencer_ArpSeq_Velocity" + n, s.accent ? 1.0f : 0.0f);
        add("Slide" + n, "Sequencer_ArpSeq_Slide" + n, s.slide ? 1.0f : 0.0f);
        add("State" + n, "Sequencer_ArpSeq_State" + n, s.on ? 1.0f : 0.0f);
    }
    // Gives the real number of steps, not the sixteen slots written above.
    add("Length", "Sequencer_SeqLength", std::to_string(spec.mSteps.size()));
    text += "</rootnode>\n";
    return text;
}

// Names from FactoryPresets, in the order in which they are listed in the featured file. A name
// that is not in the bank makes BuildBankFiles throw.
const std::vector<std::string>& FeaturedPresets()
{
    static const std::vector<std::string> featured = {"Init", "Acid Line", "Germanium Acid", "Dub Echo"};
    return featured;
}

// Builds the record in two passes: the defaults of the parameters that presets store, then the
// values of the table on top. The order matters, since the second pass replaces what the first one
// put in.
PresetData BuildPreset(const InstrumentParamDesc& description, const PresetSpec& spec,
                       const std::string& instrumentVersion)
{
    PresetData record;
    // Internal parameters first, then the VST ones, as the preset wrapper stores them.
    for (const std::vector<ParamDescriptor>* list :
         {&description.mInternalParamDescriptors, &description.mVstParamDescriptors})
    {
        for (const ParamDescriptor& d : *list)
        {
            if (!InPresetGroup(d) || d.mName.empty())
                continue;
            if (d.mDefaultValue.IsFloat())
            {
                // A parameter with OptimizeSave is left out while it stands at its default; the
                // second pass keeps to the same rule.
                if ((d.mFlags & ParamFlags::OptimizeSave) == 0)
                    record.mParamValues[ParamKey(d)] = d.mDefaultValue.GetFloat();
            }
            else if ((d.mFlags & ParamFlags::OptimizeSave) == 0)
            {
                // A default that is not a float is a block of bytes. The string is built from
                // pointer and length, so zero bytes inside it are kept.
                const uint8_t* bytes = nullptr;
                uint64_t length = 0;
                d.mDefaultValue.GetData(bytes, length);
                record.mStringValues[ParamKey(d)] = std::string(reinterpret_cast<const char*>(bytes),
                                                                static_cast<size_t>(length));
            }
        }
    }
    // Repeated names are allowed and the last one counts, which is how two effects can both switch
    // on the chain and how the volume added by WithLevels takes effect.
    for (const auto& [name, value] : spec.mValues)
    {
        const std::optional<uint32_t> index = description.FindParamIndexByName(name);
        if (!index)
            Refuse(spec, name, "not in the instrument description");
        const ParamDescriptor& d = description.GetDescriptor(*index);
        // Without this refusal a value could enter the record for a parameter that the first pass
        // leaves out.
        if (!InPresetGroup(d))
            Refuse(spec, name, "not stored in presets");
        // Must stand before the comparison below, which reads the default as a float.
        if (!d.mDefaultValue.IsFloat())
            Refuse(spec, name, "holds data, not a value");
        const float resolved = ResolveValue(spec, name, d, value);
        // Usually there is nothing to erase, as the first pass skipped the parameter. It matters
        // when a table sets it twice, first to another value and then back to the default: the
        // earlier entry has to go.
        if ((d.mFlags & ParamFlags::OptimizeSave) != 0 && resolved == d.mDefaultValue.GetFloat())
            record.mParamValues.erase(name);
        else
            record.mParamValues[name] = resolved;
    }

    JuceVelmoraLib::PresetDataId& id = record.mId;
    id.mName = spec.mName;
    id.mPackName = kBankName;
    id.mInstrumentId = kInstrumentId;
    id.mSoundDesigner = kSoundDesigner;
    id.mIsFactory = true;
    id.mComment = spec.mComment;
    id.mSaveTime = kSaveTime;
    id.mInstrumentVersion = instrumentVersion;
    id.mType = spec.mType;
    id.mSubtype = spec.mSubtype;
    return record;
}

// Gives the path relative to the root with a forward slash. The same text is the key in the file
// map and, joined to the root, the place on disk, so the two cannot drift apart.
static std::string SequencePath(const SequenceSpec& sequence)
{
    return std::string(kSequencesFolder) + "/" + sequence.mName + ".xml";
}

// Returns the contents of the bank by path relative to the root, without touching the disk. The
// presets come first because the featured list needs their paths. A refused value, a path used
// twice or an unknown featured name throws, so a returned map is complete.
std::map<std::string, std::string> BuildBankFiles(const InstrumentParamDesc& description)
{
    std::map<std::string, std::string> files;
    std::string featured = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<featured>\n";
    std::map<std::string, std::string> paths;
    for (const PresetSpec& spec : FactoryPresets())
    {
        PresetData record = BuildPreset(description, spec, description.mInstrumentVersionGenerated);
        const std::string path = record.mId.GetFilePath(fs::path(kInstrumentFolder), true).generic_string();
        // emplace does not replace an existing entry, so a second preset with the same path is
        // reported here instead of being lost.
        if (!files.emplace(path, JuceVelmoraLib::PresetArchive::Write(record)).second)
            THROW_CEXCEPTION("two presets share the file " + path);
        paths[spec.mName] = path;
    }
    // Goes through the names rather than the bank, so the items keep the order of FeaturedPresets.
    for (const std::string& name : FeaturedPresets())
    {
        const auto found = paths.find(name);
        if (found == paths.end())
            THROW_CEXCEPTION("featured preset '" + name + "' is not in the bank");
        featured += "\t<item path=\"" + found->second + "\"/>\n";
    }
    featured += "</featured>\n";
    files[std::string(kInstrumentFolder) + "/" + kFeaturedFileName] = featured;
    for (const SequenceSpec& sequence : FactorySequences())
        if (!files.emplace(SequencePath(sequence), BuildSequenceFile(description, sequence)).second)
            THROW_CEXCEPTION("two sequences share the file " + SequencePath(sequence));
    return files;
}

// Writes presets, featured list and sequences, then deletes files that the tables no longer
// produce. It stops at the first failed write and returns false, and since the deletions come
// last, old files stay in place in that case. Failed deletions are not reported.
bool WriteBank(const InstrumentParamDesc& description, const std::string& root)
{
    // Built before the first write, so an error in the tables throws while the tree on disk is
    // still unchanged. The map also tells the deletions below which files belong.
    const std::map<std::string, std::string> files = BuildBankFiles(description);
    for (const PresetSpec& spec : FactoryPresets())
    {
        PresetData record = BuildPreset(description, spec, description.mInstrumentVersionGenerated);
        // The same call as in BuildBankFiles, but with the real root in front, so the path on disk
        // is the root followed by the map's key.
        const fs::path path = record.mId.GetFilePath(fs::path(root) / kInstrumentFolder, true);
        if (!PresetData::WritePresetFile(path, record))
        {
            std::fprintf(stderr, "zorvek3_presets: cannot write %s\n", path.c_str());
            return false;
        }
    }
    const std::string featuredPath = (fs::path(root) / kInstrumentFolder / kFeaturedFileName).string();
    if (!WriteFileAtomically(featuredPath, files.at(std::string(kInstrumentFolder) + "/" + kFeaturedFileName)))
    {
        std::fprintf(stderr, "zorvek3_presets: cannot write %s\n", featuredPath.c_str());
        return false;
    }
    for (const SequenceSpec& sequence : FactorySequences())
    {
        const fs::path path = fs::path(root) / SequencePath(sequence);
        std::error_code error;
        // The error is not looked at here: if the folder could not be made, the write that follows
        // fails and is reported.
        fs::create_directories(path.parent_path(), error);
        if (!WriteFileAtomically(path.string(), files.at(SequencePath(sequence))))
        {
            std::fprintf(stderr, "zorvek3_presets: cannot write %s\n", path.c_str());
            return false;
        }
    }
    // Sequences dropped from the table leave the factory's folder; the user's folder is not touched.
    std::error_code listed;
    // Looks at the sequence folder itself and not at folders below it. A regular file there that
    // is not in the map is removed, including one placed there by hand. A missing folder ends the
    // loop at once.
    for (fs::directory_iterator it(fs::path(root) / kSequencesFolder, listed), end; !listed && it != end;
         it.increment(listed))
        if (it->is_regular_file() && !files.count(std::string(kSequencesFolder) + "/" + it->path().filename().string()))
        {
            std::error_code error;
            fs::remove(it->path(), error);
        }
    // Presets dropped from the table leave the bank's folder.
    const fs::path bankFolder = fs::path(root) / kInstrumentFolder / JuceVelmoraLib::PresetWords::kFactory / kBankName;
    // The names are gathered before the first removal, so the recursive walk does not run over a
    // tree that is changing.
    std::set<std::string> present;
    CollectFiles(bankFolder, present);
    for (const std::string& relative : present)
    {
        // Puts the bank's folder back in front of the relative name to get a key like those of
        // BuildBankFiles. The folder parts must match what GetFilePath produces; otherwise the
        // files just written would not be found in the map and would be deleted.
        const std::string key = (fs::path(kInstrumentFolder) / JuceVelmoraLib::PresetWords::kFactory / kBankName /
                                 relative)
                                    .generic_string();
        if (!files.count(key))
        {
            std::error_code error;
            fs::remove(bankFolder / relative, error);
        }
    }
    return true;
}

// Returns true when the tree under root holds exactly the files a fresh build makes, byte for
// byte. Root is only read. Differences are added to the report one per line, as missing, different
// or extra. This works because the build gives the same bytes from run to run, for which the fixed
// save time is needed.
bool CheckBank(const InstrumentParamDesc& description, const std::string& root, std::string& report)
{
    // mkdtemp replaces the six X characters in the buffer with a unique ending, so the name has to
    // be a string that can be written to, and it is used as a path only after the call.
    std::string pattern = (fs::temp_directory_path() / "zorvek3_presets-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
    {
        report = "cannot create a temporary folder\n";
        return false;
    }
    const fs::path generated(pattern);
    // If the build cannot be written, the comparison is skipped and the result is false. The
    // report stays as it was, since WriteBank prints its message to stderr.
    bool same = WriteBank(description, generated.string());
    if (same)
    {
        std::set<std::string> made;
        std::set<std::string> committed;
        CollectFiles(generated, made);
        CollectFiles(fs::path(root), committed);
        for (const std::string& file : made)
        {
            if (!committed.count(file))
            {
                report += "missing: " + file + "\n";
                same = false;
            }
            else if (ReadBytes(generated / file) != ReadBytes(fs::path(root) / file))
            {
                report += "different: " + file + "\n";
                same = false;
            }
        }
        // The whole tree under root is compared, not just the folders WriteBank cleans, so an
        // unrelated file anywhere below root is reported as extra.
        for (const std::string& file : committed)
            if (!made.count(file))
            {
                report += "extra: " + file + "\n";
                same = false;
            }
    }
    // Removes the temporary tree whether or not the comparison succeeded. A failure to remove it
    // does not change the answer.
    std::error_code error;
    fs::remove_all(generated, error);
    return same;
}

// Loads the instrument description on the first call and returns the shared entry for this
// instrument. Once a load has succeeded, later calls return the same description and do not look
// at path, so one process works with one description.
const InstrumentParamDesc& LoadDescription(const std::string& path)
{
    static std::unique_ptr<WrapperLib::ContentLoader> loader;
    if (!loader)
    {
        loader = std::make_unique<WrapperLib::ContentLoader>(kInstrumentId, true, std::vector<std::string> {});
        if (loader->Load(path, "zorvek3_presets") != WrapperLib::ContentLoader::Loaded)
        {
            // Dropped before the throw, so a later call tries again instead of taking the failed
            // loader for a loaded one.
            loader.reset();
            THROW_CEXCEPTION("cannot read the instrument description " + path);
        }
    }
    return WrapperLib::InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(kInstrumentId);
}
} // namespace presets
