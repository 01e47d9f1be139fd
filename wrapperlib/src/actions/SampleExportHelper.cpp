/*
 * Reads the sample settings from an XML actions file and uses them to move the samples of one
 * preset out of or into the samples folder. Reading walks the elements recursively through
 * included files, sharing one context for constants. The functions in SampleFiles then go through
 * the sample parameter names, look up the record stored under prefix plus name, and change the
 * caller's preset and file list in place. A record and its list entry have to change together, as
 * import finds the file of a record by comparing their paths.
 */
#include "wrapperlib/src/actions/SampleExportHelper.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/PathTools.h"
#include "basictools/Resources.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Utils/FileDigest.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/ActionFileConstants.h"

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>

namespace WrapperLib
{
namespace fs = std::filesystem;
using JuceVelmoraLib::ISamplesManager;

namespace
{
// The top-level file has depth 0, so includes may nest 16 deep; a file that includes itself ends
// in an exception instead of endless recursion.
constexpr int kMaxIncludeDepth = 16;

// An included file must stay inside the folder the lookup found it in; an absolute name has no such folder
// and must lie inside the top-level actions file's folder tree.
bool IncludeAllowed(const std::string& file, const std::string& lookupFolder, const std::string& topFolder)
{
    // An empty top folder means the actions file was named without a folder, so the current
    // directory takes its place.
    if (fs::path(file).is_absolute())
        return Velmora::PathLiesInside(file, topFolder.empty() ? "." : topFolder, Velmora::RootItself::Outside);
    const fs::path root = lookupFolder.empty() ? fs::path(".") : fs::path(lookupFolder);
    return Velmora::PathLiesInside(root / file, root, Velmora::RootItself::Outside);
}

void ReadElements(SampleSettings& settings, bool& found, const ActionNode& root, JuceVelmoraLib::BasicShared& context,
                  int instrumentId, const std::string& topFolder, int depth)
{
    ForEachActionElement(root, context, "", [&](const ActionNode& node) {
        const std::string name = NodeName(node);
        // Once settings were found, later includes are not even opened.
        if (name == "xmlfile_actions" && !found)
        {
            if (depth >= kMaxIncludeDepth)
                THROW_CEXCEPTION("xmlfile_actions nested too deeply: " +
                                 xml_tools::GetRequiredAttribute(&node, "filename"));
            const std::string file = xml_tools::GetRequiredAttribute(&node, "filename");
            std::string folder;
            if (!Velmora::Resources::GetInstance()->FindFile(file, folder, false))
            {
                CLOG("description", LogLevel::Error, "[XML] Could not get file: ", file);
                // This leaves only the lambda: a file that is not found or is refused is skipped,
                // and the walk goes on with the next element.
                return;
            }
            if (!IncludeAllowed(file, folder, topFolder))
            {
                CLOG("description", LogLevel::Error, "[XML] Include outside the actions folder refused: ", file);
                return;
            }
            const std::string path = folder.empty() ? file : (fs::path(folder) / file).string();
            xml_tools::Document document;
            std::string buffer;
            const ActionNode* included = xml_tools::LoadRootNode(path, document, buffer);
            if (included == nullptr)
                THROW_CEXCEPTION("Node (rootnode) required not defined ");
            // The constants of the included file go into the shared context before its elements
            // are read, so that those elements can use them.
            ActionFileParsingHelper::ParseActionConstants(*included, context, fs::path(path).parent_path().string());
            // The include is read into settings of its own, so one without a "samplesmanager"
            // leaves the caller's untouched. topFolder is passed on unchanged: absolute names at
            // any depth are measured against the top-level file's folder.
            SampleSettings fresh;
            bool freshFound = false;
            ReadElements(fresh, freshFound, *included, context, instrumentId, topFolder, depth + 1);
            if (freshFound)
            {
                settings = std::move(fresh);
                found = true;
            }
        }
        else if (name == "samplesmanager")
        {
            SampleSettings fresh;
            SamplesManager::GetAllParametersAndExtensions(node, context, fresh);
            // An empty list would make IsExportable accept every extension, so settings read here
            // have at least ".wav".
            if (fresh.mExtensions.empty())
                fresh.mExtensions.push_back(".wav");
            fresh.mSamplesRoot = ToGenericPathString(
                ISamplesManager::GetSamplesFolder(JuceVelmoraLib::PresetCatalog::GetDisplayName(instrumentId, true)));
            settings = std::move(fresh);
            found = true;
        }
    });
}

// Returns false and leaves record as it was when the preset has no value under the key.
bool FindRecord(JuceVelmoraLib::PresetData& preset, const std::string& key, ISamplesManager::AudioSample& record)
{
    const auto it = preset.mStringValues.find(key);
    if (it == preset.mStringValues.end())
        return false;
    record = ISamplesManager::DeserializeAudioSample(it->second);
    return true;
}

// Takes the record by value and replaces only its path and kind; its other fields go back under
// the same key as they were read.
void StoreRecord(JuceVelmoraLib::PresetData& preset, const std::string& key, ISamplesManager::AudioSample record,
                 const fs::path& path)
{
    record.mPath.Assign(ToGenericPathString(path));
    record.mKind = 0;
    preset.mStringValues[key] = ISamplesManager::SerializeAudioSample(record);
}

bool Contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Without a subfolder for index i the empty result adds no level when joined: "User" / "" / "Demo"
// gives "User/Demo".
std::string Subfolder(const SampleSettings& settings, size_t i)
{
    return i < settings.mExportSubfolders.size() ? JuceVelmoraLib::SanitizePathComponent(settings.mExportSubfolders[i])
                                                 : std::string();
}

bool IsAbsolute(const fs::path& path)
{
    return path.is_absolute();
}

// Only accepted regular files are copied out of the system.
bool IsExportable(const fs::path& source, const SampleSettings& settings)
{
    // With the error code a missing or unreadable path gives false instead of an exception.
    std::error_code error;
    if (!fs::is_regular_file(source, error))
        return false;
    std::string extension = source.extension().string();
    // Only the file's extension is lowered, so "KICK.WAV" matches a list entry ".wav" but the
    // entries themselves must be lower case. The unsigned char matters because tolower is
    // undefined for negative values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return settings.mExtensions.empty() || Contains(settings.mExtensions, extension);
}

bool InsideRoot(const fs::path& root, const fs::path& path)
{
    return Velmora::PathLiesInside(path, root, Velmora::RootItself::Outside);
}

// A bank entry path must be relative and plain: no root, no "..", no backslash.
bool IsPlainRelative(const std::string& path)
{
    // The colon test also rules out drive prefixes such as "C:kick.wav".
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos || path.find(':') != std::string::npos)
        return false;
    for (const auto& part : fs::path(path))
        if (part == "..")
            return false;
    return true;
}

bool SameContent(const fs::path& file, const std::string& content)
{
    std::istringstream stream(content);
    return JuceVelmoraLib::FileMatchesStream(file.string(), stream, content.size());
}

std::string ToUtf8(const std::wstring& text)
{
    return fs::path(text).string();
}
} // namespace

void SampleExportHelper::ReadSettings(SampleSettings& settings, bool& found, const std::string& actionsFile,
                                      const ActionNode& root, JuceVelmoraLib::BasicShared& context, int instrumentId)
{
    const std::string folder = fs::path(actionsFile).parent_path().string();
    // Constants come first because the elements read next may refer to them.
    ActionFileParsingHelper::ParseActionConstants(root, context, folder);
    ReadElements(settings, found, root, context, instrumentId, folder, 0);
}

bool SampleExportHelper::ReadSettingsFromFile(SampleSettings& settings, const std::string& actionsFile,
                                              int instrumentId)
{
    xml_tools::Document document;
    std::string buffer;
    const ActionNode* root = xml_tools::LoadRootNode(actionsFile, document, buffer);
    if (root == nullptr)
        THROW_CEXCEPTION("Node (rootnode) required not defined ");
    ActionsContext context;
    // The syntax settings must be in the context before ReadSettings parses anything with it; the
    // dollar syntax applies from version 2 upwards.
    context.mSyntaxVersion = XMLUtils::GetOptionalAttributeWithMax<int>("syntax_version", root, nullptr, 1, INT_MAX);
    context.mDollarSyntax = context.mSyntaxVersion > 1;
    SampleSettings read;
    bool found = false;
    ReadSettings(read, found, actionsFile, *root, context, instrumentId);
    if (found)
        settings = std::move(read);
    return found;
}

namespace SampleFiles
{
// Only the last extension is split off: "a.b.wav" and 3 give "a.b_3.wav". The parent folder is
// kept, so a relative path stays relative.
fs::path MakeNumberedPath(const fs::path& path, int n)
{
    const std::string suffix = "_" + std::to_string(n);
    if (!path.has_extension())
        return fs::path(path.string() + suffix);
    return path.parent_path() / (path.stem().string() + suffix + path.extension().string());
}

// Adds one list entry for each sample that passes the filters and points its record to the place
// in the bank. Samples that are filtered out are skipped before StoreRecord, so their records keep
// the old path.
void CollectPresetSamplesForExport(JuceVelmoraLib::PresetData& preset, ExportFileList& files,
                                   const SampleSettings& settings, const std::string& keyPrefix, bool override)
{
    const std::string pack = JuceVelmoraLib::SanitizePathComponent(preset.mId.mPackName);
    for (size_t i = 0; i < settings.mSampleParamNames.size(); ++i)
    {
        const std::string key = keyPrefix + settings.mSampleParamNames[i];
        ISamplesManager::AudioSample record;
        if (!FindRecord(preset, key, record))
            continue;
        const fs::path p = record.mPath.ToString();
        bool ignored = Contains(settings.mIgnoreExportExtensions, p.extension().string());
        const bool factory = p.string().find("Factory/" + preset.mId.mPackName) != std::string::npos;
        // override alone is not enough: it needs the full export setting or a path containing
        // "Factory/" and the pack name. It then lifts the ignored extensions and folders, but not
        // the checks on the samples folder and on accepted files.
        const bool forced = override && (settings.mFullInAppExport || factory);
        if (forced)
            ignored = false;
        if (p.empty() || ignored)
            continue;
        fs::path source;
        // Stays empty for an absolute sample path, and the list entry then carries an empty base
        // folder.
        fs::path base;
        if (IsAbsolute(p))
            source = p;
        else
        {
            const bool inIgnoredFolder = std::any_of(
                settings.mIgnoreExportFolders.begin(), settings.mIgnoreExportFolders.end(),
                [&](const std::string& folder) {
                    // Folders match as a substring anywhere in the path. An empty entry has to be
                    // skipped, since find would report it in every path.
                    return !folder.empty() && p.string().find(folder) != std::string::npos;
                });
            if (inIgnoredFolder && !forced)
                continue;
            base = settings.mSamplesRoot;
            source = base / p;
            // A relative record can still climb out with "..", so the joined path is tested before
            // anything is read from it.
            if (!InsideRoot(base, source))
            {
                CLOG("preset", LogLevel::Error, "Sample outside the samples folder not exported: ", p.string());
                continue;
            }
        }
        if (!IsExportable(source, settings))
        {
            CLOG("preset", LogLevel::Warning, "Sample not exported (not an accepted file): ", source.string());
            continue;
        }
        // A path starting with "Factory" keeps its layout; others are flattened to the file name.
        // With subfolder "Kicks" and pack "Demo", "Old/Set/kick.wav" becomes
        // "User/Kicks/Demo/kick.wav".
        const fs::path destination = (!p.empty() && *p.begin() == "Factory")
                                         ? p
                                         : fs::path("User") / Subfolder(settings, i) / pack / p.filename();
        const fs::path generic = ToGenericPathString(destination.lexically_normal());
        StoreRecord(preset, key, record, generic);
        files.push_back({source.wstring(), generic.wstring(), base.wstring()});
    }
}

// Matches each sample record with its entry in files and decides where the content goes. An entry
// whose content is already on disk, or whose path is refused, is erased; one to be written gets
// its full target path in mPath. The record is rewritten only when the file ends up under another
// relative path than the one it came with.
void RelocateImportedPresetSamples(JuceVelmoraLib::PresetData& preset, std::vector<JuceVelmoraLib::FileToImport>& files,
                                   const SampleSettings& settings, const std::string& keyPrefix)
{
    const fs::path root = settings.mSamplesRoot;
    const std::string pack = JuceVelmoraLib::SanitizePathComponent(preset.mId.mPackName);
    for (size_t i = 0; i < settings.mSampleParamNames.size(); ++i)
    {
        const std::string key = keyPrefix + settings.mSampleParamNames[i];
        ISamplesManager::AudioSample record;
        if (!FindRecord(preset, key, record))
            continue;
        // Both sides of the comparison below get the same normalisation, so differing spellings of
        // one path can match.
        const std::string c = ToGenericPathString(NormalizePath(record.mPath.ToString()));
        if (record.mPath.ToString().empty())
            continue;
        const auto entry = std::find_if(files.begin(), files.end(), [&](const JuceVelmoraLib::FileToImport& file) {
            return ToGenericPathString(NormalizePath(fs::path(file.mPath))) == c;
        });
        if (entry == files.end())
            continue;
        std::string e = ToGenericPathString(NormalizePath(fs::path(entry->mPath)));
        // With an empty root the file would land relative to the current directory, so it is
        // refused like a path that is not plain.
        if (!IsPlainRelative(e) || root.empty())
        {
            CLOG("preset", LogLevel::Error, "Imported sample path refused: ", ToUtf8(entry->mPath));
            // erase invalidates entry, so the loop has to move on without touching it again.
            files.erase(entry);
            continue;
        }
        fs::path d = root / e;
        std::error_code error;
        if (!InsideRoot(root, d))
        {
            CLOG("preset", LogLevel::Error, "Imported sample outside the samples folder refused: ", e);
            files.erase(entry);
            continue;
        }
        // Nothing is at the given path yet. Factory files are written just there, while others
        // move to the folder of their subfolder and pack: "Old/kick.wav" of a user preset becomes
        // "User/Kicks/Demo/kick.wav" with subfolder "Kicks" and pack "Demo".
        if (!fs::exists(d, error))
        {
            if (*fs::path(e).begin() == "Factory")
            {
                entry->mPath = d.wstring();
                continue;
            }
            const fs::path r = fs::path(preset.mId.mIsFactory ? "Factory" : "User") / Subfolder(settings, i) / pack /
                               fs::path(e).filename();
            const std::string relocated = ToGenericPathString(r.lexically_normal());
            // The file already has its proper place, so the record stays and only the entry gets
            // the full path.
            if (relocated == e)
            {
                entry->mPath = d.wstring();
                continue;
            }
            StoreRecord(preset, key, record, relocated);
            d = root / relocated;
            if (!fs::exists(d, error))
            {
                entry->mPath = d.wstring();
                continue;
            }
            // The relocated path is taken too, so e follows d; the code below relies on d being
            // root / e.
            e = relocated;
        }
        std::string extension = d.extension().string();
        const bool sampleExtension = extension == ".wav" || extension == ".vela" || extension == ".velx" ||
                                     extension == ".sfz";
        // An existing file with one of the four sample extensions is kept without comparing
        // content; for other types the content must match. In both cases nothing is left to write.
        if (fs::is_regular_file(d, error) && (sampleExtension || SameContent(d, entry->mContent)))
        {
            files.erase(entry);
            continue;
        }
        // The name is taken by something else, so the first number that is free or already holds
        // the same content is used. If kit_1.txt differs and kit_2.txt is free, the entry is
        // written as kit_2.txt; if kit_1.txt has the same content, the record points to it and the
        // entry is dropped.
        for (int n = 1; n < 100000; ++n)
        {
            const fs::path candidate = MakeNumberedPath(d, n);
            const bool exists = fs::exists(candidate, error);
            const bool reuse = exists && fs::is_regular_file(candidate, error) &&
                               SameContent(candidate, entry->mContent);
            if (exists && !reuse)
                continue;
            // The same number is applied to the relative path, so the record names the file chosen
            // on disk.
            const fs::path numbered = MakeNumberedPath(fs::path(e), n);
            StoreRecord(preset, key, record, numbered);
            if (reuse)
                files.erase(entry);
            else
                entry->mPath = (root / numbered).wstring();
            break;
        }
    }
}

// Collects the samples for the hardware. Relative samples keep their path and record, while
// absolute ones are moved below "User" and the pack, without a subfolder. Ignored extensions are
// skipped, but the ignored folders are not consulted here.
void CollectPresetSamplesForHardware(JuceVelmoraLib::PresetData& preset, ExportFileList& files,
                                     const SampleSettings& settings, const std::string& keyPrefix)
{
    // canonical throws a filesystem_error when the samples folder does not exist, even if the
    // preset has no samples.
    const fs::path base = fs::canonical(fs::path(settings.mSamplesRoot));
    const std::string pack = JuceVelmoraLib::SanitizePathComponent(preset.mId.mPackName);
    for (size_t i = 0; i < settings.mSampleParamNames.size(); ++i)
    {
        const std::string key = keyPrefix + settings.mSampleParamNames[i];
        ISamplesManager::AudioSample record;
        if (!FindRecord(preset, key, record))
            continue;
        const fs::path p = record.mPath.ToString();
        if (p.empty() || Contains(settings.mIgnoreExportExtensions, p.extension().string()))
            continue;
        JuceVelmoraLib::FileToExport file;
        if (IsAbsolute(p))
        {
            if (!IsExportable(p, settings))
                continue;
            const fs::path destination = fs::path("User") / pack / p.filename();
            StoreRecord(preset, key, record, destination);
            file = {p.wstring(), fs::path(ToGenericPathString(destination)).wstring(), base.wstring()};
        }
        else
        {
            const fs::path source = base / p;
            if (!InsideRoot(base, source) || !IsExportable(source, settings))
                continue;
            file = {source.wstring(), p.wstring(), base.wstring()};
        }
        // Several parameters, or several presets collected into one list, may name the same
        // sample; it is listed once. Entries count as equal only when source, target and base
        // folder all agree.
        const bool known = std::any_of(files.begin(), files.end(), [&](const JuceVelmoraLib::FileToExport& other) {
            return other.mSource == file.mSource && other.mTarget == file.mTarget && other.mOther == file.mOther;
        });
        if (!known)
            files.push_back(file);
    }
}
} // namespace SampleFiles
} // namespace WrapperLib
