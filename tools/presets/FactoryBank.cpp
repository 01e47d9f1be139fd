#include "tools/presets/FactoryBank.h"

#include "basictools/AtomicFile.h"
#include "basictools/CException.h"
#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "wrapperlib/src/Params/ContentLoader.h"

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
constexpr const char* kType = "Bass";
constexpr const char* kFeaturedFileName = "presets.featured.xml";

using Values = std::vector<std::pair<std::string, Value>>;

// A 16-step line: pitch index (0-11), octave (-1, 0, 1), accent, slide, and whether the step plays.
struct Step
{
    int pitch;
    int octave;
    bool accent;
    bool slide;
    bool on = true;
};

// The normalised value of item `index` of a stepped engine parameter with `count` items.
float StepValue(int index, int count)
{
    return static_cast<float>(index) / static_cast<float>(count - 1);
}

void AddPattern(Values& values, const std::vector<Step>& steps)
{
    values.push_back({"Sequencer_OnOff", std::string("On")});
    values.push_back({"Sequencer_SeqLength", std::to_string(steps.size())});
    values.push_back({"Sequencer_RateControlType", StepValue(1, 4)}); // tempo-synced
    values.push_back({"Sequencer_RateSynced", StepValue(4, 6)});      // 1/16
    size_t playing = 0;
    for (size_t i = 0; i < steps.size(); ++i)
    {
        const std::string n = std::to_string(i + 1);
        const Step& s = steps[i];
        // The sequencer's pitch steps hold 0 to 12 semitones; its octaves are -1, 0, +1 and +2.
        values.push_back({"Sequencer_ArpSeq_Pitch" + n, StepValue(s.pitch, 13)});
        values.push_back({"Sequencer_ArpSeq_Octave" + n, StepValue(s.octave + 1, 4)});
        values.push_back({"Sequencer_ArpSeq_Velocity" + n, s.accent ? 1.0f : 0.0f});
        values.push_back({"Sequencer_ArpSeq_Slide" + n, s.slide ? 1.0f : 0.0f});
        values.push_back({"Sequencer_ArpSeq_State" + n, s.on ? 1.0f : 0.0f});
        playing += s.on ? 1 : 0;
    }
    // The share of steps that play, as the sequencer counts it.
    values.push_back({"Sequencer_ArpSeq_Density", static_cast<float>(playing) / static_cast<float>(steps.size())});
}

Values Join(std::initializer_list<Values> parts)
{
    Values all;
    for (const Values& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Values AcidVoice(float cutoff, float resonance, float envMod, float decay, float accent)
{
    return {{"FilterEnv303_Cutoff", cutoff},
            {"Filter303_Resonance", resonance},
            {"FilterEnv303_EnvMod", envMod},
            {"FilterEnv303_Decay", decay},
            {"VCAEnv303_AccentAmt", accent}};
}

Values LineA()
{
    Values v;
    AddPattern(v, {{0, 0, true, false},  {0, 1, false, false}, {3, 0, false, true},  {0, 0, false, false},
                   {7, 0, true, false},  {0, 0, false, true},  {5, 1, false, false}, {0, 0, false, false, false},
                   {0, 0, true, false},  {10, 0, false, true}, {0, 1, false, false}, {3, 0, true, false},
                   {0, -1, false, true}, {0, 0, false, false}, {7, 1, true, true},   {5, 0, false, false}});
    return v;
}

Values LineB()
{
    Values v;
    AddPattern(v, {{0, -1, true, false}, {0, 0, false, true},  {0, 0, false, false, false}, {0, -1, false, false},
                   {3, 0, true, true},   {5, 0, false, false}, {0, -1, false, false},       {10, 0, true, false},
                   {0, -1, false, true}, {0, 0, true, false},  {0, 0, false, false, false}, {3, -1, false, true},
                   {5, 0, true, false},  {0, -1, false, false}, {7, 0, false, true},        {0, 0, true, false}});
    return v;
}

Values Drive(const std::string& type, const std::string& driveParameter, float drive)
{
    return {{"Distortion_Disto_ModuleType", type}, {driveParameter, drive}, {"Distortion_DryWet", 1.0f}};
}

std::string ParamKey(const ParamDescriptor& d)
{
    return d.mName;
}

bool InPresetGroup(const ParamDescriptor& d)
{
    return (d.mFlags & ParamFlags::SavedInPreset) != 0 && (d.mFlags & ParamFlags::ResetOnLoad) == 0 &&
           (d.mFlags & ParamFlags::SavedInPresetIfUserChangeMacro) == 0;
}

[[noreturn]] void Refuse(const PresetSpec& spec, const std::string& name, const std::string& why)
{
    THROW_CEXCEPTION("preset '" + spec.mName + "', parameter " + name + ": " + why);
}

float ResolveValue(const PresetSpec& spec, const std::string& name, const ParamDescriptor& d, const Value& value)
{
    if (const float* number = std::get_if<float>(&value))
    {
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

void CollectFiles(const fs::path& root, std::set<std::string>& out)
{
    std::error_code error;
    if (!fs::is_directory(root, error))
        return;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error))
            out.insert(fs::relative(it->path(), root, error).generic_string());
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
} // namespace

const std::vector<PresetSpec>& FactoryPresets()
{
    static const std::vector<PresetSpec> bank = {
        {"Init", "Plucked Bass", "Every parameter at its default.", {}},
        {"Acid Line", "Plucked Bass", "A squelchy sawtooth line with accents and slides; hold a key.",
         Join({AcidVoice(0.32f, 0.82f, 0.62f, 0.38f, 0.75f), LineA()})},
        {"Square Acid", "Plucked Bass", "The square wave through a resonant sweep; hold a key.",
         Join({{{"Osc303_Waveform", std::string("Square")}}, AcidVoice(0.28f, 0.7f, 0.55f, 0.45f, 0.6f), LineB()})},
        {"Rubber Bass", "Plucked Bass", "A short round sawtooth bass to play from the keyboard.",
         AcidVoice(0.22f, 0.35f, 0.42f, 0.25f, 0.4f)},
        {"Sub Floor", "Sub Bass", "A dark square with the sub oscillator one octave down.",
         Join({{{"Osc303_Waveform", std::string("Square")},
                {"Osc303_SubOsc_Octave", std::string("-1")},
                {"Osc303_SubOsc_Volume", 0.6f}},
               AcidVoice(0.12f, 0.15f, 0.2f, 0.6f, 0.3f)})},
        {"Germanium Acid", "Hard Bass", "The acid line pushed through the germanium preamp.",
         Join({AcidVoice(0.3f, 0.78f, 0.6f, 0.4f, 0.8f), LineA(),
               Drive("Germanium", "Distortion_Disto_Germanium_GrampianPreamp_Gain", 0.65f)})},
        {"Tape Squelch", "Hard Bass", "A saturated tape drive on a square line.",
         Join({{{"Osc303_Waveform", std::string("Square")}}, AcidVoice(0.35f, 0.75f, 0.5f, 0.35f, 0.7f), LineB(),
               Drive("Tape", "Distortion_Disto_TapeDistortion_Drive", 0.8f)})},
        {"Dub Echo", "Plucked Bass", "The acid line into a tape echo and a plate reverb.",
         Join({AcidVoice(0.3f, 0.72f, 0.55f, 0.42f, 0.65f), LineA(),
               {{"FX_Enable", 1.0f},
                {"FX1_ModuleType", std::string("Tape Echo")},
                {"FX1_Dry_Wet", 0.3f},
                {"FX1_TapeEcho_Intensity", 0.45f},
                {"FX1_TapeEcho_DelayTime", 0.5f},
                {"FX2_ModuleType", std::string("Reverb")},
                {"FX2_Reverb_Decay", 0.5f},
                {"FX2_Dry_Wet", 0.2f}}})},
    };
    return bank;
}

const std::vector<std::string>& FeaturedPresets()
{
    static const std::vector<std::string> featured = {"Init", "Acid Line", "Germanium Acid", "Dub Echo"};
    return featured;
}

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
                if ((d.mFlags & ParamFlags::OptimizeSave) == 0)
                    record.mParamValues[ParamKey(d)] = d.mDefaultValue.GetFloat();
            }
            else if ((d.mFlags & ParamFlags::OptimizeSave) == 0)
            {
                const uint8_t* bytes = nullptr;
                uint64_t length = 0;
                d.mDefaultValue.GetData(bytes, length);
                record.mStringValues[ParamKey(d)] =
                    std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
            }
        }
    }
    for (const auto& [name, value] : spec.mValues)
    {
        const std::optional<uint32_t> index = description.FindParamIndexByName(name);
        if (!index)
            Refuse(spec, name, "not in the instrument description");
        const ParamDescriptor& d = description.GetDescriptor(*index);
        if (!InPresetGroup(d))
            Refuse(spec, name, "not stored in presets");
        if (!d.mDefaultValue.IsFloat())
            Refuse(spec, name, "holds data, not a value");
        const float resolved = ResolveValue(spec, name, d, value);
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
    id.mType = kType;
    id.mSubtype = spec.mSubtype;
    return record;
}

std::map<std::string, std::string> BuildBankFiles(const InstrumentParamDesc& description)
{
    std::map<std::string, std::string> files;
    std::string featured = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<featured>\n";
    std::map<std::string, std::string> paths;
    for (const PresetSpec& spec : FactoryPresets())
    {
        PresetData record = BuildPreset(description, spec, description.mInstrumentVersionGenerated);
        const std::string path = record.mId.GetFilePath(fs::path(kInstrumentFolder), true).generic_string();
        if (!files.emplace(path, JuceVelmoraLib::PresetArchive::Write(record)).second)
            THROW_CEXCEPTION("two presets share the file " + path);
        paths[spec.mName] = path;
    }
    for (const std::string& name : FeaturedPresets())
    {
        const auto found = paths.find(name);
        if (found == paths.end())
            THROW_CEXCEPTION("featured preset '" + name + "' is not in the bank");
        featured += "\t<item path=\"" + found->second + "\"/>\n";
    }
    featured += "</featured>\n";
    files[std::string(kInstrumentFolder) + "/" + kFeaturedFileName] = featured;
    return files;
}

bool WriteBank(const InstrumentParamDesc& description, const std::string& root)
{
    const std::map<std::string, std::string> files = BuildBankFiles(description);
    for (const PresetSpec& spec : FactoryPresets())
    {
        PresetData record = BuildPreset(description, spec, description.mInstrumentVersionGenerated);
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
    // Presets dropped from the table leave the bank's folder.
    const fs::path bankFolder = fs::path(root) / kInstrumentFolder / JuceVelmoraLib::PresetWords::kFactory / kBankName;
    std::set<std::string> present;
    CollectFiles(bankFolder, present);
    for (const std::string& relative : present)
    {
        const std::string key =
            (fs::path(kInstrumentFolder) / JuceVelmoraLib::PresetWords::kFactory / kBankName / relative).generic_string();
        if (!files.count(key))
        {
            std::error_code error;
            fs::remove(bankFolder / relative, error);
        }
    }
    return true;
}

bool CheckBank(const InstrumentParamDesc& description, const std::string& root, std::string& report)
{
    std::string pattern = (fs::temp_directory_path() / "zorvek3_presets-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
    {
        report = "cannot create a temporary folder\n";
        return false;
    }
    const fs::path generated(pattern);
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
        for (const std::string& file : committed)
            if (!made.count(file))
            {
                report += "extra: " + file + "\n";
                same = false;
            }
    }
    std::error_code error;
    fs::remove_all(generated, error);
    return same;
}

const InstrumentParamDesc& LoadDescription(const std::string& path)
{
    static std::unique_ptr<WrapperLib::ContentLoader> loader;
    if (!loader)
    {
        loader = std::make_unique<WrapperLib::ContentLoader>(kInstrumentId, true, std::vector<std::string> {});
        if (loader->Load(path, "zorvek3_presets") != WrapperLib::ContentLoader::Loaded)
        {
            loader.reset();
            THROW_CEXCEPTION("cannot read the instrument description " + path);
        }
    }
    return WrapperLib::InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(kInstrumentId);
}
} // namespace presets
