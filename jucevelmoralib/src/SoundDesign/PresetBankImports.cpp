// Bank files imported as the instrument's default preset or as factory presets, with the samples they name
// checked against, and copied into, the development tree's factory samples.
#include "jucevelmoralib/src/SoundDesign/FactorySamples.h"
#include "jucevelmoralib/src/SoundDesign/SoundDesignerModeController.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/ModulePaths.h"
#include "basictools/Resources.h"
#include "basictools/XMLReader.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/ISamplesManager.h"
#include "jucevelmoralib/src/Preset/PresetBank.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"

#include <filesystem>
#include <set>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;

namespace
{
// The instruments whose presets name sample files.
bool IsSampleInstrument(int32_t id)
{
    // GetSampleHelper consults this only after its search found nothing, so the set decides
    // whether that is logged, not what is returned.
    static const std::set<int32_t> ids {15, 22, 26, 34, 35, 52, 53, 60, 66, 67,  69, 71,
                                        75, 77, 78, 82, 84, 86, 87, 89, 96, 101, 102};
    return ids.count(id) != 0;
}

// An absent attribute and an empty one both give an empty text. The length is passed along, so the
// copy does not rely on a terminator.
std::string AttributeText(const xml_tools::Node* node, const char* name)
{
    const xml_tools::Attribute* attribute = node->first_attribute(name);
    return attribute != nullptr ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

// Zero stands for absent, empty, non-numeric and out-of-range text. std::stoi stops at the first
// character that is no digit, so "2x" gives 2.
int AttributeInt(const xml_tools::Node* node, const char* name)
{
    try
    {
        const std::string text = AttributeText(node, name);
        return text.empty() ? 0 : std::stoi(text);
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

// Decides by the first path component alone: "Factory/Kicks/a.wav" is a factory sample,
// "User/Factory/a.wav" is not. Without a slash the whole text is compared.
bool IsFactorySample(const std::string& samplePath)
{
    const std::string first = samplePath.substr(0, samplePath.find('/'));
    return first == "Factory" || first == "Velmora" || first == "Brindlewave";
}

// The relative path below the folder, resolving inside it through no link; empty when it does not.
fs::path Confined(const fs::path& folder, const std::string& relative)
{
    if (relative.empty() || relative.front() == '/')
        return {};
    std::error_code error;
    const fs::path base = fs::weakly_canonical(folder, error);
    fs::path path = base;
    for (const fs::path& part : fs::u8path(relative))
    {
        // Dot components are refused outright, so the path can only go downwards from the base.
        if (part == ".." || part == ".")
            return {};
        path /= part;
        // Each level is tested as it is appended, which catches a linked folder in the middle of
        // the path. Levels that do not exist yet pass, since callers also ask for files still to
        // be copied.
        if (fs::is_symlink(fs::symlink_status(path, error)))
            return {};
    }
    return path;
}
} // namespace

// The first step removes the file name itself: "/dev/build/out/plug/bin/mod.so" gives
// "/dev/build".
std::string DevelopmentRoot(const std::string& modulePath)
{
    fs::path root = fs::u8path(modulePath);
    for (int i = 0; i < 4; ++i)
        root = root.parent_path();
    return root.string();
}

// Looks up the instrument by its catalog name among the samplesmanager nodes. A matching node
// without samples does not end the search, so a later node of the same name can still fill the
// description.
bool GetSampleHelper(const int32_t& instrumentId, SampleDescription& description, const std::string& developmentRoot)
{
    // Cleared first, so nothing from an earlier instrument remains when the result is false.
    description = SampleDescription();
    const std::string path = developmentRoot + "/jucevelmoralib/data/resources/samples/SamplesParameters.xml";
    std::error_code error;
    if (!fs::exists(fs::u8path(path), error))
    {
        CLOG_AT("sample", LogLevel::Error, "SamplesParameters.xml file not existing.");
        return false;
    }
    const Velmora::XMLReader reader(path);
    if (!reader.mLoaded || reader.mRoot == nullptr || xml_tools::NameOf(*reader.mRoot) != "rootnode")
        THROW_CEXCEPTION("Node (rootnode) required not defined ");
    const std::string codeName = InstrumentCatalog::GetName(static_cast<uint32_t>(instrumentId));
    for (const xml_tools::Node* node = reader.mRoot->first_node("samplesmanager"); node != nullptr;
         node = node->next_sibling("samplesmanager"))
    {
        if (codeName.empty() || AttributeText(node, "value") != codeName)
            continue;
        description.mSamplesFolder = InstrumentCatalog::Get(static_cast<uint32_t>(instrumentId)).samplesFolder;
        description.mExportAll = AttributeInt(node, "export-all") > 0;
        for (const xml_tools::Node* sample = node->first_node("sample"); sample != nullptr;
             sample = sample->next_sibling("sample"))
        {
            // Both lists grow together: entry i of mExportSubfolders belongs to entry i of
            // mParameters.
            description.mParameters.emplace_back(AttributeText(sample, "param"), AttributeInt(sample, "preview"));
            description.mExportSubfolders.push_back(AttributeText(sample, "export-subfolder"));
        }
        if (!description.mParameters.empty())
            return true;
    }
    if (IsSampleInstrument(instrumentId))
        CLOG("sample", LogLevel::Error, "The instrument ", codeName,
             " has samples but no samplesmanager node defined in SamplesParameters.xml");
    return false;
}

namespace SoundDesignManager
{
// A path set in mModulePath takes precedence over the location of the running module.
// CheckFactorySamples derives the development tree from the result.
std::string SoundDesignerModeController::ModulePath() const
{
    return mModulePath.empty() ? Velmora::GetDyLibFullPath() : mModulePath;
}

std::string SoundDesignerModeController::ResourcesFolder() const
{
    return mResourcesFolder.empty() ? Velmora::Resources::GetInstance()->GetResourcesFolder() : mResourcesFolder;
}

// Goes through the string values the instrument's description names and brings each sample path in
// line with the factory folder of the development tree. Values in the preset may be rewritten,
// which changed tells the caller. The returned text lists the problems; it is empty when there are
// none and also when there is nothing to check against.
std::string SoundDesignerModeController::CheckFactorySamples(PresetData& preset, bool& changed)
{
    changed = false;
    const std::string root = DevelopmentRoot(ModulePath());
    SampleDescription description;
    if (!GetSampleHelper(preset.mId.mInstrumentId, description, root))
        return {};
    const InstrumentRecord& record = InstrumentCatalog::Get(static_cast<uint32_t>(preset.mId.mInstrumentId));
    const std::string display = InstrumentCatalog::GetDisplayName(static_cast<uint32_t>(preset.mId.mInstrumentId),
                                                                  true);
    const fs::path component = fs::u8path(root) / fs::u8path(record.componentFolder);
    const fs::path factory = component / "data" / "sample" / fs::u8path(display);
    // The installed samples lie in a "sample" folder beside the resources folder, not in it.
    const fs::path installed = fs::u8path(ResourcesFolder()).parent_path() / "sample" / fs::u8path(display);
    std::error_code error;
    // Without the component's sample folder there is nothing to compare with, so the preset is
    // left as it is and no problem is reported.
    if (record.componentFolder.empty() || !fs::is_directory(component, error) || !fs::is_directory(factory, error))
        return {};

    const std::string& name = preset.mId.mName;
    std::string report;
    for (const auto& [parameter, preview] : description.mParameters)
    {
        const auto value = preset.mStringValues.find(parameter);
        if (value == preset.mStringValues.end())
            continue;
        const std::string samplePath = ISamplesManager::DeserializeAudioSample(value->second).mPath.ToString();
        if (samplePath.empty())
            continue;
        // A preview slot must not carry a sample in a factory preset. It is emptied before the
        // path checks, so its file is neither looked for nor copied.
        if (preview == 1)
        {
            CLOG("sample", LogLevel::Warning, "Preview slot not empty for preset ", name, " : removing ", samplePath,
                 " from slot.");
            value->second = ISamplesManager::SerializeAudioSample(ISamplesManager::AudioSample());
            changed = true;
            continue;
        }
        // Paths from the preset stay inside their folders.
        const fs::path factoryPath = Confined(factory, samplePath);
        const fs::path installedPath = Confined(installed, samplePath);
        if (factoryPath.empty() || installedPath.empty())
        {
            report += "Refused sample path " + samplePath + " for preset " + name + "\n";
            continue;
        }
        // Already in the tree under the same relative path, which is enough for a user path as
        // well.
        if (fs::exists(factoryPath, error))
            continue;
        // A path outside the factory folders is matched by file name only. "User/Mine/k1.wav"
        // found as "Factory/Drums/k1.wav" below the factory folder makes the preset point to the
        // latter.
        if (!IsFactorySample(samplePath))
        {
            const std::string fileName = fs::u8path(samplePath).filename().string();
            fs::path found;
            // The search takes the first file of that name, and the order of directory iteration
            // is unspecified. An iteration error ends the loop.
            for (auto it = fs::recursive_directory_iterator(factory, error); !error && it != fs::end(it);
                 it.increment(error))
                if (it->is_regular_file(error) && it->path().filename() == fileName)
                {
                    found = it->path();
                    break;
                }
            if (found.empty())
            {
                report += "User Sample in preset : " + name + " not found in Factory : " + samplePath + "\n";
                continue;
            }
            // Stored relative to the factory folder and with forward slashes, the form
            // IsFactorySample and Confined split on.
            const std::string newPath = found.lexically_relative(factory).generic_string();
            if (fs::exists(installedPath, error))
            {
                // Equal size stands for equal content. When the sizes differ, the preset keeps its
                // own path and the difference is reported.
                if (fs::file_size(installedPath, error) != fs::file_size(found, error))
                {
                    report += "Sample " + samplePath +
                              " found but file not corresponding to the one in Factory for preset " + name + "\n";
                    continue;
                }
            }
            else
                // Reported, yet the factory copy is the one to use.
                report += "Fail to find non Factory sample : " + installedPath.string() + " for preset " + name + "\n";
            CLOG("sample", LogLevel::Notice, "Found User sample in Factory for preset ", name,
                 ", changing path : ", samplePath, " to ", newPath);
            value->second = ISamplesManager::SerializeAudioSample(ISamplesManager::AudioSample(newPath, 0));
            changed = true;
            continue;
        }
        if (!fs::exists(installedPath, error))
        {
            report += "Missing Factory Sample : " + installedPath.string() + " not existing for preset " + name + "\n";
            continue;
        }
        // copy_file does not create folders, so the target's parents have to exist before it runs.
        fs::create_directories(factoryPath.parent_path(), error);
        std::error_code copyError;
        // A factory sample present in the installation but absent from the tree is copied to the
        // same relative path. A failed copy is logged but does not enter the report.
        fs::copy_file(installedPath, factoryPath, fs::copy_options::skip_existing, copyError);
        if (copyError)
            CLOG("sample", LogLevel::Error, "Error when trying to copy sample : ", installedPath.string(), " in ",
                 factoryPath.string(), " \nError: ", copyError.message());
        CLOG("sample", LogLevel::Notice, "Copy Factory Sample : ", samplePath, " from preset ", name, " in component ",
             record.componentFolder, " samples folder : ", factoryPath.string());
    }
    if (!report.empty())
        CLOG("sample", LogLevel::Error, report);
    return report;
}

// Reads the bank at mImportFilePath and registers its presets in the database. The message manager
// lock is held until the return, and it is taken before the manager is touched. An exception from
// the import becomes a logged false, so callers deal with one kind of failure.
bool SoundDesignerModeController::ImportBank(std::vector<PresetData>& presets)
{
    std::unique_ptr<juce::MessageManager::Lock::ScopedTryLockType> held;
    if (!LockMessageManager(held) || mPresetManager == nullptr)
        return false;
    std::vector<PresetDataId> failed;
    try
    {
        if (!Import(fs::u8path(mImportFilePath), presets, failed, mPresetManager->MakeImportCallback(),
                    mPresetManager->GetPresetRoot()))
            return false;
    }
    catch (const std::exception& error)
    {
        CLOG("preset", LogLevel::Error, "Cannot import ", mImportFilePath, ": ", error.what());
        return false;
    }
    mPresetManager->AddPresetsToDataBase(presets, mPresetManager->GetPresetParamWrapper() == nullptr);
    return true;
}

// Built from the controller's mInstrumentId, not from the instrument of an imported preset.
fs::path SoundDesignerModeController::FactoryFolder() const
{
    const fs::path presets = mPresetManager != nullptr ? mPresetManager->GetPresetRoot()
                                                       : fs::u8path(GetPresetsFolder());
    return presets / fs::u8path(InstrumentCatalog::GetDisplayName(static_cast<uint32_t>(mInstrumentId), true));
}

// Accepts a bank with exactly one preset and overwrites its identity with fixed values, so each
// import for an instrument aims at the same file. Samples are not checked on this path.
void SoundDesignerModeController::ImportAsDefaultBank()
{
    SetStatus(Busy, "Importing as default bank " + mImportName);
    std::vector<PresetData> presets;
    if (!ImportBank(presets))
    {
        SetStatus(Error, "Error when trying to open file");
        return;
    }
    if (presets.size() != 1)
    {
        SetStatus(Error, "Should have only one preset");
        return;
    }
    PresetData& preset = presets.front();
    PresetDataId& id = preset.mId;
    id.mIsFactory = true;
    id.mFavorite = false;
    id.mName = "Default";
    id.mPackName = "Factory";
    id.mType = "Template";
    id.mSubtype.clear();
    id.mMetadata.clear();
    // The write replaces an earlier default atomically.
    if (PresetData::WritePresetFile(id.GetFilePath(FactoryFolder(), true), preset))
        SetStatus(Success, "Successfully imported as Default preset");
    else
        SetStatus(Error, "Cannot write Default preset");
}

// Checks the samples of each preset, marks it as factory content of the pack mImportName and
// writes it. A preset that cannot be written is logged and the rest still follow. An invalid slot
// ends the import, with the presets before it already written.
void SoundDesignerModeController::ImportAsFactoryBank()
{
    SetStatus(Busy, "Importing as factory bank " + mImportName);
    std::vector<PresetData> presets;
    if (!ImportBank(presets))
    {
        SetStatus(Error, "Error when trying to open file");
        return;
    }
    bool samplesMissing = false;
    const fs::path folder = FactoryFolder();
    for (PresetData& preset : presets)
    {
        if (preset.mId.mInstrumentId == 60)
        {
            // Samples are checked on a plug-in single, so each of the two parts is extracted into
            // a copy first. The copy goes back into its slot only if the check changed it;
            // otherwise the preset keeps its slot untouched.
            for (unsigned part = 1; part <= 2; ++part)
            {
                PresetData single = preset;
                if (!single.ConvertTonariumSlotToPluginSingle(part, true))
                {
                    SetStatus(Error, "Invalid Slot " + std::to_string(part) + "  for preset " + preset.mId.mName);
                    return;
                }
                bool changed = false;
                // The check stands on the left of the or on purpose: in the other order, the first
                // missing sample would short-circuit the call and later presets would go
                // unchecked.
                samplesMissing = !CheckFactorySamples(single, changed).empty() || samplesMissing;
                if (changed)
                    preset.ReplaceTonariumSlotWithPluginSingle(single, part);
            }
        }
        else
        {
            bool changed = false;
            samplesMissing = !CheckFactorySamples(preset, changed).empty() || samplesMissing;
        }
        preset.mId.mIsFactory = true;
        preset.mId.mFavorite = false;
        preset.mId.mPackName = mImportName;
        if (!PresetData::WritePresetFile(preset.mId.GetFilePath(folder, true), preset))
            CLOG("preset", LogLevel::Error, "Cannot write factory preset ", preset.mId.mName);
        // Tested after the write, so the preset in hand is complete on disk when the import stops.
        if (mTaskState.load() == CancelRequested)
        {
            mProgress.store(1.0);
            SetStatus(Warning, "Import cancelled");
            return;
        }
        mProgress.store(mProgress.load() + 1.0 / static_cast<double>(presets.size()));
    }
    if (samplesMissing)
        SetStatus(Warning, "Samples not found in imported presets, please check the logs");
    else
        SetStatus(Success, "Successfully imported as Factory");
}
} // namespace SoundDesignManager
} // namespace JuceVelmoraLib
