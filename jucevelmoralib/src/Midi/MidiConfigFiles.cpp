// The manager's files: loading (parsed and validated whole before anything changes), saving (atomic), the
// state text, import and export.
#include "basictools/AtomicFile.h"
#include "basictools/CLog.h"
#include "basictools/XmlPrinter.h"
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"
#include "jucevelmoralib/src/Midi/MidiConfigXml.h"
#include "platform/SafeFile.h"

#include <filesystem>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace JuceVelmoraLib
{
namespace
{
namespace fs = std::filesystem;
// Limit handed to the reads made through ParseFile: 16 * 1024 * 1024 = 16,777,216 bytes.
constexpr size_t kMaxMidiConfigFileSize = 16u * 1024u * 1024u;

// A file parsed with its "rootnode"; null root when it could not be read or parsed.
struct ParsedFile
{
    // Owns the tree that mRoot points into, so a ParsedFile must outlive any use of its nodes.
    // Moving it is fine: the document stays at the same heap address.
    std::unique_ptr<xml_tools::XmlDocument> mDocument;
    const xml_tools::Node* mRoot = nullptr;
};

// Turns a parser exception into a null root, so callers test one condition. Text that parses but
// has no "rootnode" still yields a document, with mRoot null.
ParsedFile ParseText(std::string text)
{
    ParsedFile parsed;
    try
    {
        parsed.mDocument = xml_tools::LoadXmlFromString(std::move(text), false);
    }
    catch (const std::exception& error)
    {
        // Debug level is enough here, since the callers report the failure at Error level, mostly
        // with the path this function does not know.
        CLOG("midi", LogLevel::Debug, "midi config text refused: ", error.what());
        return parsed;
    }
    if (parsed.mDocument)
        parsed.mRoot = parsed.mDocument->mDocument.first_node("rootnode");
    return parsed;
}

// followLinks is true for a file the manager was pointed at and false for an included one, whose
// path has just been checked to hold no symbolic link.
ParsedFile ParseFile(const std::string& path, bool followLinks)
{
    std::string text;
    if (!platform::ReadRegularFile(path, kMaxMidiConfigFileSize, text, followLinks))
        return {};
    return ParseText(std::move(text));
}

// An included file: a relative name without "..", every component below the including folder a plain folder or,
// last, a regular file, none of them a symbolic link.
bool IncludeLiesInside(const fs::path& folder, const std::string& name, std::string& outPath)
{
    // An absolute name would replace the folder when joined with it. A backslash is a separator on
    // Windows but an ordinary character elsewhere, so it is refused on every platform.
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos)
        return false;
    const fs::path relative(name);
    fs::path current = folder;
    // The count tells the loop which component is the last. For "sub/keys.xml" it is 2: "sub"
    // (index 1) must be a folder, "keys.xml" (index 2) a regular file.
    const auto count = static_cast<size_t>(std::distance(relative.begin(), relative.end()));
    size_t index = 0;
    for (const fs::path& part : relative)
    {
        ++index;
        // A trailing slash shows up as an empty last component, so "sub/" ends here even when the
        // folder exists.
        if (part == ".." || part == "." || part.empty())
            return false;
        current /= part;
        std::error_code error;
        // symlink_status describes the link itself; plain status would report its target and the
        // link test below would never hit.
        const fs::file_status status = fs::symlink_status(current, error);
        if (error || fs::is_symlink(status))
            return false;
        // A missing component is neither a folder nor a regular file, so it is refused here if the
        // error code has not already done so.
        if (index < count ? !fs::is_directory(status) : !fs::is_regular_file(status))
            return false;
    }
    // Written on success only; after a refusal the caller's string is as it was.
    outPath = current.string();
    return true;
}

std::string PrintDocument(const xml_tools::Document& document)
{
    std::string text;
    xml_tools::PrintNode(text, document, 0);
    return text;
}
} // namespace

// Staging area for everything one load brings in. ReadConfigFile, which is const, fills it, and
// LoadMIDIConfigs applies it once the whole content has been accepted. mHasDefault tells a file
// without a default element from one whose default has an empty name; mChoices keeps (model,
// configuration) pairs in document order.
struct MidiConfigManager::LoadedFile
{
    std::vector<MidiAssignmentConfig> mConfigs;
    bool mHasDefault = false;
    MidiConfigId mDefault;
    std::vector<std::pair<std::string, std::string>> mChoices;
};

// The factory and user plugin-side files share one file name and differ only by folder.
std::string MidiConfigManager::GetFactoryMIDIConfigFile() const
{
    return mResourcesFolder + "/plugin.prefmidi.xml";
}

std::string MidiConfigManager::GetUserMIDIConfigFile() const
{
    return mUserFolder + "/plugin.prefmidi.xml";
}

std::string MidiConfigManager::GetUserControllersMIDIConfigFile() const
{
    return mUserFolder + "/controllers.prefmidi.xml";
}

// ---------------------------------------------------------------------------------------------------------
// Loading
bool MidiConfigManager::ReadConfigFile(const std::string& path, bool followIncludes, bool isController,
                                       const MidiParamResolver& resolver, LoadedFile& out) const
{
    // Configurations are collected in a fixed order: the file's own, those of its includes in
    // document order, then the shared controllers file. Default and choices are taken from this
    // root alone, not from an include or the shared file.
    const ParsedFile parsed = ParseFile(path, true);
    if (parsed.mRoot == nullptr)
    {
        CLOG_AT("midi", LogLevel::Error, " Error on opening XML file : filename_plug_prefmidi = ", path);
        return false;
    }
    GetMidiConfigsFromXmlDocument(out.mConfigs, parsed.mRoot, resolver);
    if (followIncludes)
    {
        const fs::path folder = fs::path(path).parent_path();
        // One unusable include fails the whole read, so a load never applies part of a set.
        // Includes are taken from the outer root only; this loop does not descend into those of an
        // included file.
        for (const xml_tools::Node* include = parsed.mRoot->first_node("include"); include != nullptr;
             include = include->next_sibling("include"))
        {
            const std::string name = xml_tools::GetRequiredAttribute(include, "controllers");
            std::string included;
            if (!IncludeLiesInside(folder, name, included))
            {
                CLOG_AT("midi", LogLevel::Error, " Error : include ", name, " of ", path,
                        " is not a file of the including file's folder");
                return false;
            }
            const ParsedFile inner = ParseFile(included, false);
            if (inner.mRoot == nullptr)
            {
                CLOG_AT("midi", LogLevel::Error, " Error on opening XML file : filename_plug_prefmidi = ", included);
                return false;
            }
            GetMidiConfigsFromXmlDocument(out.mConfigs, inner.mRoot, resolver);
        }
    }
    // This file is optional: a missing one is skipped, and one that cannot be read or parsed is
    // logged while the load goes on. The exists overload used here can throw, which
    // LoadMIDIConfigs catches.
    if (isController && mSharedControllersFile && fs::exists(*mSharedControllersFile))
    {
        const ParsedFile shared = ParseFile(*mSharedControllersFile, true);
        if (shared.mRoot == nullptr)
            CLOG_AT("midi", LogLevel::Error,
                    " Error on opening XML file : filename_plug_prefmidi = ", *mSharedControllersFile);
        else
            GetMidiConfigsFromXmlDocument(out.mConfigs, shared.mRoot, resolver);
    }
    // Both attributes are optional: without "name" the default's name stays empty, without
    // "factory" it counts as a user configuration.
    if (const xml_tools::Node* def = parsed.mRoot->first_node("defaultmidiconfig"))
    {
        out.mHasDefault = true;
        if (const xml_tools::Attribute* name = def->first_attribute("name"))
            out.mDefault.mName = CutMidiConfigName(xml_tools::ValueOf(*name));
        if (const xml_tools::Attribute* factory = def->first_attribute("factory"))
            out.mDefault.mFactory = xml_tools::AttributeToBool(factory, "defaultmidiconfig");
    }
    for (const xml_tools::Node* choice = parsed.mRoot->first_node("defaultconfigcontrollers"); choice != nullptr;
         choice = choice->next_sibling("defaultconfigcontrollers"))
    {
        const xml_tools::Attribute* model = choice->first_attribute("midicontrollername");
        const xml_tools::Attribute* config = choice->first_attribute("config");
        // A missing attribute becomes an empty string. An empty model later maps to row 0, an
        // empty configuration clears the row's choice.
        out.mChoices.emplace_back(model != nullptr ? std::string(xml_tools::ValueOf(*model)) : std::string(),
                                  config != nullptr ? std::string(xml_tools::ValueOf(*config)) : std::string());
    }
    return true;
}

// The two flags give four cases. Neither set: the plugin factory file. Only isUpdate: the plugin
// user file. Only isController: controller configurations, added. Both: controller configurations,
// updated in place of being added. False means the manager's configurations are unchanged; at most
// the path has been noted as refused.
bool MidiConfigManager::LoadMIDIConfigs(const std::string& path, bool isController, const MidiParamResolver& resolver,
                                        bool isUpdate)
{
    const bool factoryFile = !isController && !isUpdate;
    const bool userFile = isUpdate;
    LoadedFile loaded;
    try
    {
        if (!ReadConfigFile(path, true, isController, resolver, loaded))
        {
            // Remembered so that the next save to this path moves the file aside through
            // KeepRefusedUserFile instead of overwriting what could not be read. The catch below
            // does the same for exceptions.
            if (userFile)
                mRefusedFiles.insert(path);
            return false;
        }
    }
    catch (const std::exception& error)
    {
        CLOG("description", LogLevel::Error, "[XML] Error on parse midi config file ", path, " : ", error.what());
        if (userFile)
            mRefusedFiles.insert(path);
        return false;
    }

    // Checked whole before anything changes.
    for (MidiAssignmentConfig& config : loaded.mConfigs)
    {
        // One unknown layout refuses the entire factory file. Names must equal a layout exactly,
        // unlike GetMidiControllerLayout, which accepts a layout text inside a longer name.
        if (factoryFile)
        {
            config.mFactory = true;
            // Must come before the layout check, which then sees "Generic" and not "Default".
            if (config.GetName() == "Default")
                config.SetName("Generic", true);
            bool known = false;
            for (const char* layout : kMidiConfigLayouts)
                known = known || config.GetName() == layout;
            if (!known)
            {
                CLOG_AT("midi", LogLevel::Error, "The factory midi config ", config.GetName(),
                        " is not recognized as one of the expected layout");
                return false;
            }
        }
        else if (isController)
        {
            config.mFactory = true;
        }
    }

    // The content has been accepted, so an earlier refusal no longer applies and a later save may
    // replace the file without keeping a ".bad" copy.
    mRefusedFiles.erase(path);
    for (MidiAssignmentConfig& config : loaded.mConfigs)
    {
        const MidiConfigId id {config.GetName(), config.mFactory};
        // In the plugin user file the name "Empty" is skipped, whatever its factory flag; the
        // factory load below provides that configuration itself.
        if (!isController && userFile && id.mName == "Empty")
            continue;
        if (isController && isUpdate)
            UpdateMidiConfig(id, config, true);
        else
            AddMidiConfig(id, config, isController);
    }
    // Guarantees an empty factory configuration after a factory load. The existence test keeps a
    // second load from adding it again.
    if (factoryFile && !MidiConfigExists({"Empty", true}))
    {
        MidiAssignmentConfig empty;
        empty.SetName("Empty", true);
        AddMidiConfig({"Empty", true}, empty, false);
    }
    // A controller update leaves the default and the choices of its file unused; it only selects
    // the current fallback name again, now that the stored configurations have changed.
    if (!(isController && isUpdate))
    {
        if (loaded.mHasDefault)
        {
            // The controller side uses just the name of the default. The plugin side takes the
            // full id, and only from the user file: a default in the factory file has no effect.
            if (isController)
            {
                SetCurrentFallbackMidiConfigName(loaded.mDefault.mName);
            }
            else if (userFile)
            {
                mDefaultConfigId = loaded.mDefault;
                SetCurrentMidiConfigName(mDefaultConfigId);
            }
        }
        // Choices are applied for factory and user files alike. The last one for a model wins, so
        // a user file loaded after the factory file overrides it row by row.
        for (const auto& [model, config] : loaded.mChoices)
            mControllerConfigChoices[static_cast<size_t>(GetMidiControllerModelIndex(model))] = CutMidiConfigName(
                config);
    }
    else
    {
        SetCurrentFallbackMidiConfigName(GetCurrentFallbackMidiConfigName());
    }
    Changed();
    return true;
}

// Plugin-side shorthand: isFactoryFile is the inverse of isUpdate, and an empty resolver is
// passed.
bool MidiConfigManager::LoadMIDIConfigs(const std::string& path, bool isFactoryFile)
{
    const bool loaded = LoadMIDIConfigs(path, false, MidiParamResolver(), !isFactoryFile);
    if (isFactoryFile && !loaded)
        CLOG_AT("midi", LogLevel::Error, "Failed to load factory MIDI Config on file ", path);
    return loaded;
}

bool MidiConfigManager::LoadFallbackMIDIConfigs(const std::string& path, const MidiParamResolver& resolver,
                                                bool isUpdate)
{
    const bool loaded = LoadMIDIConfigs(path, true, resolver, isUpdate);
    if (!loaded)
        CLOG_AT("midi", LogLevel::Error, "Failed to load controller MIDI Config on file ", path);
    return loaded;
}

// Factory before user, so that the user file's default can name a factory configuration that is
// already loaded. A missing file is no failure. The controller files are not part of this.
bool MidiConfigManager::LoadAllMIDIConfigs(bool loadFactory)
{
    bool ok = true;
    std::error_code error;
    if (loadFactory && fs::exists(GetFactoryMIDIConfigFile(), error))
        ok = LoadMIDIConfigs(GetFactoryMIDIConfigFile(), true) && ok;
    // The load stands left of && on purpose: with ok first, a failed factory load would skip the
    // user file.
    if (fs::exists(GetUserMIDIConfigFile(), error))
        ok = LoadMIDIConfigs(GetUserMIDIConfigFile(), false) && ok;
    return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Saving
void MidiConfigManager::KeepRefusedUserFile(const std::string& path)
{
    // Does nothing for a path whose last load succeeded or that was never refused.
    if (mRefusedFiles.count(path) == 0)
        return;
    std::error_code error;
    // Looks at the path itself, so even a link whose target is gone counts as present and is moved
    // aside.
    if (fs::exists(fs::symlink_status(path, error)))
    {
        fs::rename(path, path + ".bad", error);
        if (error)
        {
            CLOG_AT("midi", LogLevel::Error, " Failed to keep the refused file ", path, " as ", path,
                    ".bad : ", error.message());
            // Thrown so that SaveMIDIConfigs leaves through its catch before writing; the refused
            // file then stays in place and remains marked as refused.
            throw std::runtime_error("the refused file could not be kept");
        }
        CLOG_AT("midi", LogLevel::Warning, " The refused file ", path, " is kept as ", path, ".bad");
    }
    mRefusedFiles.erase(path);
}

bool MidiConfigManager::WriteDocumentFile(const std::string& path, const std::string& text) const
{
    std::error_code error;
    // A bare file name has an empty parent path, for which there is no folder to create. An error
    // from create_directories is not reported separately, as the write that follows fails and
    // logs.
    const fs::path folder = fs::path(path).parent_path();
    if (!folder.empty())
        fs::create_directories(folder, error);
    if (!WriteFileAtomically(path, text))
    {
        CLOG_AT("midi", LogLevel::Error, " Failed to save midi config pref on file ", path);
        return false;
    }
    return true;
}

// The document is built and printed in memory first, and the disk is touched only afterwards, so
// an exception while building leaves the existing file as it was.
bool MidiConfigManager::SaveMIDIConfigs(const std::string& path, bool isController)
{
    try
    {
        // Brings the controller side's working copy into the stored list before that list is
        // written. On the plugin side the caller does this, as SaveMIDIConfigOnFile shows.
        if (isController)
            StoreCurrentMidiConfig(true);
        xml_tools::Document document;
        xml_tools::Node* root = xml_tools::CreateRootNode(&document);
        if (root == nullptr)
        {
            CLOG_AT("midi", LogLevel::Error, " Error on opening XML document.");
            return false;
        }
        xml_tools::AppendAttribute(document, root, "version", "2");
        if (!isController)
        {
            xml_tools::Node* def = xml_tools::AppendNode(document, "defaultmidiconfig", root);
            xml_tools::AppendAttribute(document, def, "deprecated", "1");
            xml_tools::AppendAttribute(document, def, "name", mDefaultConfigId.mName);
            xml_tools::AppendAttribute(document, def, "factory", mDefaultConfigId.mFactory ? "1" : "0");
            for (size_t row = 0; row < mControllerConfigChoices.size(); ++row)
            {
                // Rows without a choice are left out. The row index is stored as the model's name,
                // which GetMidiControllerModelIndex turns back into the row on loading.
                if (mControllerConfigChoices[row].empty())
                    continue;
                xml_tools::Node* choice = xml_tools::AppendNode(document, "defaultconfigcontrollers", root);
                xml_tools::AppendAttribute(document, choice, "midicontrollername", kMidiControllerModels[row]);
                xml_tools::AppendAttribute(document, choice, "config", mControllerConfigChoices[row]);
            }
        }
        const std::vector<MidiAssignmentConfig> configs = isController ? mFallbackConfigs : mConfigs;
        // Plugin factory configurations are skipped because they come from the factory file.
        // Controller configurations are marked factory on loading, so the same filter would drop
        // them; they are all written.
        for (const MidiAssignmentConfig& config : configs)
            if (isController || !config.mFactory)
                WriteMidiConfigToXml(document, root, config, isController);
        const std::string text = PrintDocument(document);
        // Has to run between printing and writing: earlier, a failed build would already have
        // moved the file; later, its content would be gone.
        KeepRefusedUserFile(path);
        return WriteDocumentFile(path, text);
    }
    catch (const std::exception& error)
    {
        CLOG("description", LogLevel::Error, "[XML] Error on write midi config file ", path, " : ", error.what());
        return false;
    }
}

bool MidiConfigManager::SaveAllMIDIConfigs()
{
    // Two separate results, so a failed plugin save does not keep the controller file from being
    // saved.
    const bool plugin = SaveMIDIConfigs(GetUserMIDIConfigFile(), false);
    const bool controllers = SaveMIDIConfigs(GetUserControllersMIDIConfigFile(), true);
    return plugin && controllers;
}

bool MidiConfigManager::SaveMIDIConfig(const MidiAssignmentConfig& config, bool isController)
{
    if (isController)
    {
        // The factory file holds only factory layouts: user configurations never go there.
        CLOG_AT("midi", LogLevel::Error, " Refused to save midi config ", config.GetName(), " into the factory file ",
                GetFactoryMIDIConfigFile());
        return false;
    }
    return SaveMIDIConfigOnFile(config, GetUserMIDIConfigFile(), false);
}

// The result tells whether a configuration with this id was already there, in memory or in the
// file; a failed write is logged by SaveMIDIConfigs.
bool MidiConfigManager::SaveMIDIConfigOnFile(const MidiAssignmentConfig& configToSave, const std::string& file,
                                             bool isController)
{
    // Reading the file back selects its default configuration: the caller's may be the working copy.
    const MidiAssignmentConfig config = configToSave;
    std::error_code error;
    // Saving rewrites the whole file from the stored list, so its present entries are loaded
    // first; otherwise those not yet in memory would be lost.
    if (fs::exists(file, error))
        LoadMIDIConfigs(file, config.mFactory);
    const MidiConfigId id {config.GetName(), config.mFactory};
    // Asked after the file was read, to count its entries too, and before the add, after which the
    // answer would say nothing.
    const bool existed = MidiConfigExists(id);
    // Added after the read, so the version being saved is applied on top of the one the file
    // holds. It is then selected and stored before the list is written.
    AddMidiConfig(id, config, isController);
    SetCurrentMidiConfigName(id);
    StoreCurrentMidiConfig(false);
    SaveMIDIConfigs(file, false);
    return existed;
}

// ---------------------------------------------------------------------------------------------------------
// The state text, export and import
std::string MidiConfigManager::GetCurrentMIDIConfigAsXml() const
{
    // Writes one configuration, the working copy, in the form SetCurrentMIDIConfigFromXml reads.
    // Failure gives an empty string.
    try
    {
        xml_tools::Document document;
        xml_tools::Node* root = xml_tools::CreateRootNode(&document);
        const MidiAssignmentConfig copy = mCurrentConfig;
        WriteMidiConfigToXml(document, root, copy, false);
        return PrintDocument(document);
    }
    catch (const std::exception& error)
    {
        CLOG_AT("midi", LogLevel::Error, " Error on writing the current midi config : ", error.what());
        return {};
    }
}

// Either selects a stored configuration or installs the text's own as a modified working copy,
// without adding it to the stored list. Only the first configuration of the text counts, and
// refused text changes nothing.
bool MidiConfigManager::SetCurrentMIDIConfigFromXml(const std::string& text)
{
    std::vector<MidiAssignmentConfig> configs;
    try
    {
        const ParsedFile parsed = ParseText(text);
        // Text the parser refused has no document; the list then stays empty and the check below
        // reports it.
        if (parsed.mDocument)
            GetMidiConfigsFromXmlDocument(configs, parsed.mDocument->mRoot, MidiParamResolver());
    }
    catch (const std::exception& error)
    {
        CLOG_AT("midi", LogLevel::Error, " Error : the midi config of the state is refused : ", error.what());
        return false;
    }
    if (configs.empty())
    {
        CLOG_AT("midi", LogLevel::Error, " Error : the midi config of the state holds no configuration");
        return false;
    }
    MidiAssignmentConfig& c = configs.front();
    const MidiConfigId id {c.GetName(), c.mFactory};
    const int index = FindMidiConfigIndex(id, mConfigs);
    // A stored configuration with the same id and equal CC slots is simply selected, so restoring
    // an unchanged state does not mark it as modified.
    if (index >= 0 && mConfigs[static_cast<size_t>(index)].SameCCSlots(c))
    {
        SetCurrentMidiConfigName(id);
    }
    else
    {
        // Compared before mCurrentConfigName is overwritten: take-over states are reset when the
        // name changes and kept when the same configuration comes back with other content.
        if (c.GetName() != mCurrentConfigName)
            ResetAllTakeOverStates();
        // The name is copied before c is moved from below. The factory flag is cleared because the
        // content no longer matches the stored configuration.
        mCurrentConfigName = c.GetName();
        c.mFactory = false;
        c.mModified = true;
        mCurrentConfig = std::move(c);
        Changed();
    }
    NotifyMidiConfigChanged();
    return true;
}

bool MidiConfigManager::ExportCurrentMIDIConfigOnFile(const std::string& file, const std::string& name)
{
    try
    {
        xml_tools::Document document;
        xml_tools::Node* root = xml_tools::CreateRootNode(&document);
        if (root == nullptr)
        {
            CLOG_AT("midi", LogLevel::Error, " Error on opening XML document.");
            return false;
        }
        // Renaming and clearing the factory flag happen on a copy, so the working configuration
        // keeps its name and origin.
        MidiAssignmentConfig copy = mCurrentConfig;
        copy.SetName(name, false);
        WriteMidiConfigToXml(document, root, copy, false);
        return WriteDocumentFile(file, PrintDocument(document));
    }
    catch (const std::exception& error)
    {
        CLOG("description", LogLevel::Error, "[XML] Error on write midi config file ", file, " : ", error.what());
        return false;
    }
}

// The file is parsed completely before the first configuration is added. A file without
// configurations still returns true and leaves outName untouched.
bool MidiConfigManager::ImportMIDIConfigFromFile(const std::string& file, std::string& outName)
{
    std::vector<MidiAssignmentConfig> configs;
    try
    {
        const ParsedFile parsed = ParseFile(file, true);
        if (parsed.mRoot == nullptr)
        {
            CLOG_AT("midi", LogLevel::Error, " Error on opening XML file : filename_plug_prefmidi = ", file);
            return false;
        }
        GetMidiConfigsFromXmlDocument(configs, parsed.mRoot, MidiParamResolver());
    }
    catch (const std::exception& error)
    {
        CLOG("description", LogLevel::Error, "[XML] Error on parse midi config file ", file, " : ", error.what());
        return false;
    }
    for (MidiAssignmentConfig& config : configs)
    {
        std::string name = config.GetName();
        // Appends "_1" until the name is free among the user configurations: "Live" becomes
        // "Live_1", then "Live_1_1". The length test ends the loop: a name of 99 bytes can still
        // grow to 101, within the 127 bytes kept, and one of 100 or more gets no suffix.
        while (MidiConfigExists({name, false}) && name.size() < 100)
            name += "_1";
        config.SetName(name, false);
        // Read back, so the id used for the list matches the name the configuration actually holds
        // after SetName.
        name = config.GetName();
        // Each configuration is added before the next name is tested, so two called "A" in one
        // file become "A" and "A_1".
        AddMidiConfigToList({name, false}, config, mConfigs);
        outName = name;
    }
    // A single name is reported only for a single import; with several, an empty outName tells the
    // caller there is no one result to select.
    if (configs.size() > 1)
        outName.clear();
    Changed();
    return true;
}
} // namespace JuceVelmoraLib
