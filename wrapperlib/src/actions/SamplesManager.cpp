/*
 * Keeps two parallel lists of parameters in step: a sample parameter holds an encoded record, and
 * its partner at the same position holds the path text for the engine. A changed record is
 * resolved against the indexed folders and the result goes to the partner; a changed engine path
 * goes the other way and may rewrite the record. Both directions share mBusy, which keeps the
 * manager's own writes from starting another round. Create reads the XML element, turns names into
 * ids and constructs the manager, and then hands over extensions and export settings.
 */
#include "wrapperlib/src/actions/SamplesManager.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/ScopeExit.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/actions/ActionHost.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>

namespace WrapperLib
{
namespace fs = std::filesystem;
using JuceVelmoraLib::SampleStatus;

namespace
{
// Marks the write in ProcessorParamChanged that replaces a relative engine path by its absolute
// form; writes through SetParamData carry mChangeSource instead.
constexpr int kEnginePathSource = 3;
// The unreadable folder slot's line names the manager's source position, as it always has.
constexpr const char* kSourcePath = "wrapperlib/src/actions/SamplesManager";
constexpr int kReconstructLine = 246;
// SetSamplePath and SetProcessorPath accept at most 259 characters, so that the zero appended by
// WritePath still fits: 259 + 1 = 260.
constexpr size_t kMaxEnginePath = 260;

// Splits at every ';'; an empty item between two separators is kept, a trailing separator adds nothing.
std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    // ".wav;;.aif;" gives ".wav", "" and ".aif": after the last separator start equals the size
    // and the loop ends. An empty text gives an empty list.
    while (start < text.size())
    {
        const size_t end = text.find(';', start);
        items.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return items;
}

// The dot stays in the result, so "Kick.WAV" gives ".wav" and a name without an extension gives an
// empty text.
std::string LowerExtension(const fs::path& path)
{
    std::string extension = path.extension().string();
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 would become where char is signed.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool IsAbsolute(const std::string& path)
{
    // A leading '/' is the sole test, so an empty text and "kits/a.wav" both count as relative.
    return !path.empty() && path[0] == '/';
}

// True when the normalised path stays inside the folder.
bool StaysInside(const fs::path& folder, const fs::path& candidate)
{
    // Both sides are folded first, so "/lib/../x.wav" becomes "/x.wav" and fails against "/lib".
    // The comparison goes by whole components, which keeps "/library/a.wav" from passing as a
    // child of "/lib". It is purely lexical and doesn't follow links.
    const fs::path base = NormalizePath(folder);
    const fs::path full = NormalizePath(candidate);
    auto b = base.begin();
    auto f = full.begin();
    for (; b != base.end(); ++b, ++f)
    {
        if (b->empty())
            continue;
        if (f == full.end() || *f != *b)
            return false;
    }
    return true;
}

std::string TextUpToZero(const std::vector<uint8_t>& bytes)
{
    // Without a zero the search ends at the end of the vector and all bytes become text.
    const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t {0});
    return std::string(bytes.begin(), zero);
}
} // namespace

fs::path Utf8ToWide(const std::string& text)
{
    return fs::path(text);
}

std::string ToGenericPathString(const fs::path& path)
{
    std::string text = path.generic_string();
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

fs::path NormalizePath(const fs::path& path)
{
    fs::path normal = path.lexically_normal();
    std::string text = normal.generic_string();
    // lexically_normal keeps a trailing slash, so "/lib/kits/" and "/lib/kits" would compare as
    // different folders. The size test leaves the root "/" intact.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text.empty() ? fs::path(".") : fs::path(text);
}

fs::path WeaklyCanonical(const fs::path& path)
{
    std::error_code error;
    fs::path result = fs::weakly_canonical(path, error);
    // When the file system can't answer, the absolute path is folded lexically instead. Links then
    // stay unresolved, but the caller still gets a path it can compare, and the error doesn't
    // surface as an exception.
    if (error)
        result = NormalizePath(fs::absolute(path, error));
    return NormalizePath(result);
}

bool UsesSamples(int instrumentId)
{
    // The SamplesManager constructor throws for an id outside this set, so an instrument that gets
    // a samples manager must be listed here.
    static const std::set<int> kIds {15, 22, 26, 34, 35, 52, 53, 60, 66, 67,  69, 71,
                                     75, 77, 78, 82, 84, 86, 87, 89, 96, 101, 102};
    return kIds.count(instrumentId) != 0;
}

// Gives the slot of a folder that is already listed, or else the first free slot. The capacity
// test comes before the search, so with 16 slots in use the result is -1 and false even for a
// listed folder.
bool FilePathIndexer::Add(const std::string& folder, int& outIndex)
{
    if (folder.size() > 258 || mUsed > kCapacity - 1)
    {
        outIndex = -1;
        return false;
    }
    // The normal form makes "/lib/kits/" and "/lib/./kits" share one slot. NormalizePath returns
    // "." for an empty path, so a stored folder can't look like a free slot, which is marked by
    // empty text.
    const std::string form = ToGenericPathString(NormalizePath(Utf8ToWide(folder)));
    if (form.size() <= kMaxEnginePath)
        for (int i = 0; i < kCapacity; ++i)
            if (!mSlots[static_cast<size_t>(i)].empty() && mSlots[static_cast<size_t>(i)] == form)
            {
                outIndex = i;
                return true;
            }
    // A slot freed by Set is filled again in place and the others don't shift, because callers and
    // sample records hold on to slot numbers.
    for (int i = 0; i < kCapacity; ++i)
        if (mSlots[static_cast<size_t>(i)].empty())
        {
            mSlots[static_cast<size_t>(i)] = form;
            outIndex = i;
            ++mUsed;
            return true;
        }
    return false;
}

// An empty folder frees the slot; other text is stored in the same normal form that Add compares
// with.
bool FilePathIndexer::Set(int index, const std::string& folder)
{
    if (folder.size() > kMaxEnginePath || index < 0 || index >= kCapacity)
        return false;
    std::string& slot = mSlots[static_cast<size_t>(index)];
    if (!folder.empty())
        slot = ToGenericPathString(NormalizePath(Utf8ToWide(folder)));
    else
    {
        // The count drops just for an occupied slot, so freeing the same slot twice counts once.
        if (!slot.empty() && mUsed > 0)
            --mUsed;
        slot.clear();
    }
    return true;
}

int FilePathIndexer::Get(int index, std::string& outFolder) const
{
    if (index < 0 || index >= kCapacity || mSlots[static_cast<size_t>(index)].empty())
        return 3;
    outFolder = mSlots[static_cast<size_t>(index)];
    return 0;
}

void SamplesManager::GetAllParametersAndExtensions(const ActionNode& node, JuceVelmoraLib::BasicShared& context,
                                                   SampleSettings& settings)
{
    for (const auto* attribute = node.first_attribute(); attribute != nullptr; attribute = attribute->next_attribute())
    {
        const std::string name(attribute->name(), attribute->name_size());
        const std::string value(attribute->value(), attribute->value_size());
        // Extensions may contain constants and are resolved item by item, while the two ignore
        // lists are taken as written. The export flag goes through atoi: "1" turns it on, but
        // "true" reads as 0 and leaves it off. Attributes with other names are passed over.
        if (name == "extension")
            for (const std::string& item : SplitList(value))
                settings.mExtensions.push_back(XMLUtils::ResolveConstants(context, item));
        else if (name == "ignore-export-ext")
            for (const std::string& item : SplitList(value))
                settings.mIgnoreExportExtensions.push_back(item);
        else if (name == "ignore-export-folders")
            for (const std::string& item : SplitList(value))
                settings.mIgnoreExportFolders.push_back(item);
        else if (name == "full-inapp-export")
            settings.mFullInAppExport = std::atoi(value.c_str()) > 0;
    }
    ForEachActionElement(node, context, "", [&](const ActionNode& child) {
        const std::string tag = NodeName(child);
        if (tag != "sample")
            THROW_CEXCEPTION("[SAMPLES MANAGER] unknown tag name " + tag);
        const auto* param = child.first_attribute("param");
        const auto* processor = child.first_attribute("processor_param");
        // Both names are required because the rest of the class pairs the parameters by position;
        // half a pair would shift all later ones.
        if (param == nullptr || processor == nullptr)
            THROW_CEXCEPTION("[SAMPLES MANAGER] missing param id for sample and/or processor path " + tag);
        // The three lists grow together, with "" standing in for an absent subfolder, so position
        // i describes the same sample in each of them.
        settings.mSampleParamNames.push_back(XMLUtils::ResolveConstants(context, param->value()));
        settings.mProcessorParamNames.push_back(XMLUtils::ResolveConstants(context, processor->value()));
        settings.mExportSubfolders.push_back(XMLUtils::ResolveConstants(
            context, XMLUtils::GetOptionalAttribute("export-subfolder", &child, nullptr, "")));
    });
}

std::unique_ptr<SamplesManager> SamplesManager::Create(const ActionNode* node, ParamIdResolver resolve,
                                                       IParamManager* manager, ActionPeers* peers,
                                                       JuceVelmoraLib::BasicShared& context, int instrumentId)
{
    if (node == nullptr)
        THROW_CEXCEPTION("No samplesmanager node.");
    const std::string instrument = JuceVelmoraLib::PresetCatalog::GetDisplayName(instrumentId, true);
    const std::string root = ToGenericPathString(ISamplesManager::GetSamplesFolder(instrument));
    SampleSettings settings;
    GetAllParametersAndExtensions(*node, context, settings);
    std::vector<ParamId> samples;
    std::vector<ParamId> processors;
    // The inner loop handles the sample name and then the processor name of one position, which
    // keeps samples[i] and processors[i] a pair.
    for (size_t i = 0; i < settings.mSampleParamNames.size(); ++i)
        for (const auto& [name, list] : {std::pair {&settings.mSampleParamNames[i], &samples},
                                         std::pair {&settings.mProcessorParamNames[i], &processors}})
        {
            const ParamId id = resolve(*name);
            // An unknown name stops here, before a manager exists and before anything is
            // registered with the parameter manager.
            if (id == kNoParamId)
                THROW_CEXCEPTION("[SAMPLES MANAGER] unknown parameter " + *name);
            list->push_back(id);
        }
    auto samplesManager = std::make_unique<SamplesManager>(std::move(samples), std::move(processors), root, manager,
                                                           peers, instrumentId);
    // Until this call the manager works with its default extension ".wav"; the list from the
    // element takes effect from here on.
    samplesManager->SetExtensions(settings.mExtensions);
    samplesManager->SetExportSettings(settings.mIgnoreExportExtensions, settings.mIgnoreExportFolders,
                                      settings.mExportSubfolders, settings.mFullInAppExport);
    return samplesManager;
}

SamplesManager::SamplesManager(std::vector<ParamId> sampleParams, std::vector<ParamId> processorParams,
                               std::string samplesRoot, IParamManager* manager, ActionPeers* peers, int instrumentId)
    : mManager(manager), mPeers(peers), mIndexer(std::make_unique<FilePathIndexer>()),
      mSampleParams(std::move(sampleParams)), mProcessorParams(std::move(processorParams)),
      mSamplesRoot(std::move(samplesRoot)), mInstrumentId(instrumentId)
{
    if (!UsesSamples(instrumentId))
        THROW_CEXCEPTION("[SamplesManager] You need to add the current instrumentId to "
                         "`JuceVelmoraLib::UsesSamples`");
    // The pointer test has to come before the preset manager check, which dereferences mPeers.
    if (mManager == nullptr || mPeers == nullptr)
        THROW_CEXCEPTION("[SamplesManager] Controller not initialized");
    if (GetPresetManager(*mPeers) == nullptr)
        THROW_CEXCEPTION("[SamplesManager] Preset Manager not initialized");
    mChangeSource = mManager->TakeNextChangeSource();
    // Both lists are registered because a change can start on either side: a new record has to
    // update the engine path, and a new engine path has to update the record.
    for (ParamId id : mSampleParams)
        mManager->RegisterController(id, this);
    for (ParamId id : mProcessorParams)
        mManager->RegisterController(id, this);
    // The samples root is added to an empty table and so takes slot 0, ahead of the user folder.
    // ResolveSample searches slots in ascending order, so a relative file present in both folders
    // is taken from the samples root.
    int index = -1;
    if (!mSamplesRoot.empty())
        mIndexer->Add(mSamplesRoot, index);
    const std::optional<std::string> userFolder = mPeers->mUserSamplesFolder;
    // An absent value means that the folder isn't known yet and is an error; an empty text means
    // that there is no user folder, and the step below is skipped.
    if (!userFolder)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    if (!userFolder->empty())
        SetUserSamplesFolder(fs::path(*userFolder) / JuceVelmoraLib::PresetCatalog::GetDisplayName(instrumentId, true));
}

SamplesManager::~SamplesManager() = default;

void SamplesManager::SetExtensions(std::vector<std::string> extensions)
{
    // An empty list would make IsAcceptedFile refuse all files, so ".wav" takes its place.
    mExtensions = extensions.empty() ? std::vector<std::string> {".wav"} : std::move(extensions);
}

void SamplesManager::SetExportSettings(std::vector<std::string> ignoreExtensions,
                                       std::vector<std::string> ignoreFolders, std::vector<std::string> subfolders,
                                       bool fullInAppExport)
{
    mIgnoreExportExtensions = std::move(ignoreExtensions);
    mIgnoreExportFolders = std::move(ignoreFolders);
    mExportSubfolders = std::move(subfolders);
    mFullInAppExport = fullInAppExport;
}

bool SamplesManager::IndexFolder(const std::string& folder, int* outIndex)
{
    // The local index lets callers pass null when they don't need the slot. A refused folder
    // reports -1.
    int index = -1;
    const bool added = mIndexer->Add(folder, index);
    if (outIndex != nullptr)
        *outIndex = index;
    return added;
}

bool SamplesManager::SetIndexedFolder(int index, const std::string& folder)
{
    return mIndexer->Set(index, folder);
}

void SamplesManager::SetUserSamplesFolder(const fs::path& folder)
{
    const std::string text = ToGenericPathString(folder);
    // The first call takes a slot and remembers it; later calls overwrite that slot, so its number
    // goes on meaning the user folder. If no slot was free, the index stays -1 and the next call
    // tries again. Parameters aren't touched here, so RefreshAllSamples is needed to apply a new
    // folder to existing samples.
    if (mUserFolderIndex == -1)
        IndexFolder(text, &mUserFolderIndex);
    else
        SetIndexedFolder(mUserFolderIndex, text);
}

bool SamplesManager::IsAcceptedFile(const fs::path& file) const
{
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return false;
    // The file's extension is lowered but the list isn't, so entries must be lower case and
    // include the dot: "Kick.WAV" matches ".wav" but not ".WAV" or "wav".
    const std::string extension = LowerExtension(file);
    return std::find(mExtensions.begin(), mExtensions.end(), extension) != mExtensions.end();
}

// Searches all indexed folders in slot order for a relative path; the folder index saved in the
// record isn't consulted. On failure outPath holds the last path tried, which SampleParamChanged
// uses for its log line.
SampleStatus SamplesManager::ResolveSample(const AudioSample& sample, std::string& outPath)
{
    outPath = sample.mPath.ToString();
    if (outPath.empty())
        return JuceVelmoraLib::eSample_EmptySample;
    std::error_code error;
    if (IsAbsolute(outPath))
    {
        // A file the user picked outside the folders: only an accepted regular file.
        if (!fs::exists(outPath, error))
            return JuceVelmoraLib::eSample_FileNotFound;
        return IsAcceptedFile(outPath) ? JuceVelmoraLib::eSample_Success
                                       : JuceVelmoraLib::eSample_InvalidFilenameFormat;
    }
    if (mIndexer->GetUsedCount() == 0)
        return JuceVelmoraLib::eSample_IndexerNotFound;
    // This status stands if no folder gets visited; otherwise each failed folder overwrites it, so
    // the caller sees the reason from the last one.
    SampleStatus result = JuceVelmoraLib::eSample_PathNotFoundInIndexer;
    const std::string relative = outPath;
    int visited = 0;
    // Counting occupied slots ends the search early and still copes with gaps: with slots 0 and 2
    // in use, slot 1 is skipped and the loop stops after slot 2.
    for (int i = 0; i < FilePathIndexer::kCapacity && visited < mIndexer->GetUsedCount(); ++i)
    {
        std::string folder;
        if (mIndexer->Get(i, folder) != 0)
            continue;
        ++visited;
        const fs::path candidate = fs::path(folder) / relative;
        outPath = ToGenericPathString(candidate);
        // A record such as "../x.wav" could climb out of the folder, so this is checked before the
        // candidate is looked up on disk. The next folder still gets its turn.
        if (!StaysInside(folder, candidate))
        {
            CLOG_AT("preset", LogLevel::Error, "Sample path leaves its folder: ", relative);
            result = JuceVelmoraLib::eSample_FileNotFound;
            continue;
        }
        // The tests run from the folder to the file to its extension, so the status names the
        // first thing that is wrong.
        if (!fs::exists(folder, error))
            result = JuceVelmoraLib::eSample_PathDoesNotExist;
        else if (fs::is_regular_file(folder, error))
            result = JuceVelmoraLib::eSample_InvalidFolderPathFormat;
        else if (!fs::exists(candidate, error))
            result = JuceVelmoraLib::eSample_FileNotFound;
        else if (!IsAcceptedFile(candidate))
            result = JuceVelmoraLib::eSample_InvalidFilenameFormat;
        else
            return JuceVelmoraLib::eSample_Success;
    }
    return result;
}

void SamplesManager::SetParamData(ParamId id, const void* bytes, size_t length)
{
    // The old flag is restored rather than cleared, because this also runs inside a notification
    // that already holds it. Clearing it would let the handler's later writes come back as new
    // changes.
    const bool wasBusy = mBusy;
    mBusy = true;
    mManager->SetParamValue(mChangeSource, id, ParamValue(bytes, length));
    mBusy = wasBusy;
}

void SamplesManager::WritePath(ParamId id, const std::string& path)
{
    // Always NUL-terminated, so that readers can stop at the first zero.
    std::vector<char> bytes(path.begin(), path.end());
    // An empty path still sends one byte, so clearing a path means writing a lone zero.
    bytes.push_back('\0');
    SetParamData(id, bytes.data(), bytes.size());
}

// Resolves a record and writes the file it leads to into the partner of sampleParam. A sampleParam
// outside the list gives an internal error and writes nothing.
SampleStatus SamplesManager::UpdateProcessorPath(const AudioSample& sample, ParamId sampleParam, bool store,
                                                 std::string& outPath)
{
    outPath.clear();
    const auto it = std::find(mSampleParams.begin(), mSampleParams.end(), sampleParam);
    if (it == mSampleParams.end())
        return JuceVelmoraLib::eSample_InternalError;
    const size_t n = static_cast<size_t>(it - mSampleParams.begin());
    const SampleStatus status = ResolveSample(sample, outPath);
    // The engine path is cleared on failure, or the engine parameter would go on naming the
    // previous file. outPath keeps the path that was tried.
    if (status != JuceVelmoraLib::eSample_Success)
    {
        WritePath(mProcessorParams[n], "");
        return status;
    }
    // The limit here is tighter than kMaxEnginePath: 255 characters pass, 256 are too long.
    if (outPath.size() >= 256)
    {
        WritePath(mProcessorParams[n], "");
        return JuceVelmoraLib::eSample_PathTooLong;
    }
    WritePath(mProcessorParams[n], outPath);
    // The record is stored after the path has been accepted, so a failed update leaves the old
    // record in place. SampleParamChanged passes false because its record was just read from this
    // parameter.
    if (store)
    {
        const std::string encoded = SerializeAudioSample(sample);
        SetParamData(mSampleParams[n], encoded.data(), encoded.size());
    }
    return JuceVelmoraLib::eSample_Success;
}

// The path must already be canonical with forward slashes, as SetSamplePath passes it, since it is
// compared as text with the canonical folder.
int SamplesManager::MakeRelativeToIndexedFolder(const std::string& path, std::string& outRest) const
{
    for (int i = 0; i < mIndexer->GetUsedCount(); ++i)
    {
        std::string folder;
        if (mIndexer->Get(i, folder) != 0)
        {
            CLOG("internal", LogLevel::Error, "Unable to reconstruct path ", i, kSourcePath, kReconstructLine);
            continue;
        }
        const std::string base = ToGenericPathString(WeaklyCanonical(folder));
        // The '/' after the base keeps "/lib/kits2/a.wav" from matching "/lib/kits". For
        // "/lib/kits/kick/a.wav" the base has 9 characters and the rest from position 10 is
        // "kick/a.wav". With nested folders the lower slot wins.
        if (path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == '/')
        {
            outRest = path.substr(base.size() + 1);
            return i;
        }
    }
    outRest = path;
    return -1;
}

// Stores a path as a record and, if asked, as the engine path too. The file isn't checked for
// existence or extension here; that happens when the record is resolved.
SampleStatus SamplesManager::SetSamplePath(const std::string& path, ParamId sampleParam, bool setProcessorPath)
{
    AudioSample record;
    std::string rest;
    const int index = path.empty() ? -1 : MakeRelativeToIndexedFolder(ToGenericPathString(WeaklyCanonical(path)), rest);
    // A path under an indexed folder is stored relative to it, so the record still resolves after
    // that folder moves and its slot is updated. Other paths are kept exactly as given, with index
    // -1.
    record.mPath.Assign(index >= 0 ? rest : path);
    record.mKind = 0;
    record.mFolderIndex = index;
    const auto it = std::find(mSampleParams.begin(), mSampleParams.end(), sampleParam);
    // The record is written before the length check below, so a path that is too long for the
    // engine still ends up in the record.
    if (it != mSampleParams.end())
    {
        const std::string encoded = SerializeAudioSample(record);
        SetParamData(sampleParam, encoded.data(), encoded.size());
    }
    if (!setProcessorPath)
        return JuceVelmoraLib::eSample_Success;
    if (it == mSampleParams.end())
        return JuceVelmoraLib::eSample_InternalError;
    const ParamId processor = mProcessorParams[static_cast<size_t>(it - mSampleParams.begin())];
    // An empty path clears both sides, the record above and the engine path here, and is reported
    // as an empty sample rather than as a success.
    if (path.empty())
    {
        WritePath(processor, "");
        return JuceVelmoraLib::eSample_EmptySample;
    }
    if (path.size() > kMaxEnginePath - 1)
    {
        WritePath(processor, "");
        return JuceVelmoraLib::eSample_PathTooLong;
    }
    WritePath(processor, path);
    return JuceVelmoraLib::eSample_Success;
}

// Writes just the engine path. SetParamData holds mBusy during the write, so a notification that
// arrives meanwhile doesn't rewrite the sample record.
SampleStatus SamplesManager::SetProcessorPath(const std::string& path, ParamId processorPathParam)
{
    if (path.size() < kMaxEnginePath)
    {
        WritePath(processorPathParam, path);
        return JuceVelmoraLib::eSample_Success;
    }
    WritePath(processorPathParam, "");
    return JuceVelmoraLib::eSample_PathTooLong;
}

JuceVelmoraLib::ISamplesManager::AudioSample SamplesManager::GetAudioSample(ParamId sampleParam)
{
    // A parameter that isn't a sample gives a default record, so its bytes aren't decoded as one.
    if (std::find(mSampleParams.begin(), mSampleParams.end(), sampleParam) == mSampleParams.end())
        return AudioSample {};
    const std::vector<uint8_t> data = GetParamData(*mManager, sampleParam);
    return DeserializeAudioSample(std::string(data.begin(), data.end()));
}

void SamplesManager::ParamChangedNotification(ParamId id, const ParamValue&, int)
{
    // Without this test the two directions would keep triggering each other: a record writes its
    // engine path, and that path would write the record again.
    if (mBusy)
        return;
    const Velmora::ScopedFlag<bool> busy(mBusy);
    if (std::find(mSampleParams.begin(), mSampleParams.end(), id) != mSampleParams.end())
    {
        SampleParamChanged(id);
        return;
    }
    const auto it = std::find(mProcessorParams.begin(), mProcessorParams.end(), id);
    if (it != mProcessorParams.end())
        ProcessorParamChanged(static_cast<size_t>(it - mProcessorParams.begin()));
}

void SamplesManager::SampleParamChanged(ParamId id)
{
    const AudioSample record = GetAudioSample(id);
    std::string path;
    // The status goes to the listeners in any case, while the log below leaves out an empty
    // sample, which is a normal state and not a missing file.
    const SampleStatus status = UpdateProcessorPath(record, id, false, path);
    if (status != JuceVelmoraLib::eSample_Success && status != JuceVelmoraLib::eSample_EmptySample && !path.empty())
        CLOG("preset", LogLevel::Error, "Missing sample: ", path, ": ", JuceVelmoraLib::SampleStatusText(status));
    // The loop runs over a copy, because a listener that adds or removes itself while being called
    // would otherwise change the set under the iterator.
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        listener->SampleChanged(id, status, path);
}

// Brings the record into line with an engine path set from outside, and turns a relative engine
// path into an absolute one.
void SamplesManager::ProcessorParamChanged(size_t n)
{
    // The constructor doesn't compare the lengths of its two lists, so a processor parameter may
    // have no partner.
    if (n >= mSampleParams.size())
        return;
    std::vector<uint8_t> data = GetParamData(*mManager, mProcessorParams[n]);
    if (data.size() > kMaxEnginePath)
        data.resize(kMaxEnginePath);
    std::string path = TextUpToZero(data);
    const bool relative = !IsAbsolute(path);
    // With the root "/lib", "kits/a.wav" becomes "/lib/kits/a.wav". An empty path stays empty but
    // still counts as relative, so SetSamplePath below clears both sides.
    if (relative && !path.empty())
        path = mSamplesRoot + "/" + path;
    const ParamId sampleParam = mSampleParams[n];
    std::string resolved;
    const bool found = ResolveSample(GetAudioSample(sampleParam), resolved) == JuceVelmoraLib::eSample_Success;
    // Canonical forms are compared, so two spellings of one file count as equal and the record is
    // left as it is.
    const bool equal = found &&
                       ToGenericPathString(WeaklyCanonical(resolved)) == ToGenericPathString(WeaklyCanonical(path));
    // An absolute path is already in the engine parameter, so just the record is written; a
    // relative one also has to be replaced there, which is why relative is passed as
    // setProcessorPath.
    if (!equal)
        SetSamplePath(path, sampleParam, relative);
    else if (relative)
    {
        // The record already names this file, and the engine parameter alone needs the absolute
        // text. This write bypasses SetParamData and so relies on the flag taken in
        // ParamChangedNotification.
        std::vector<char> bytes(path.begin(), path.end());
        bytes.push_back('\0');
        mManager->SetParamValue(kEnginePathSource, mProcessorParams[n], ParamValue(bytes.data(), bytes.size()));
    }
}

// Resolves all records again with the current folder table and tells the listeners, for instance
// after SetUserSamplesFolder has changed a slot.
void SamplesManager::RefreshAllSamples()
{
    for (ParamId id : mSampleParams)
    {
        // SampleParamChanged is called directly here, without the guard in
        // ParamChangedNotification, so the flag is held by hand and put back after each sample.
        const bool wasBusy = mBusy;
        mBusy = true;
        SampleParamChanged(id);
        mBusy = wasBusy;
    }
}

SampleSettings SamplesManager::GetSettings()
{
    SampleSettings settings;
    for (ParamId id : mSampleParams)
    {
        // A parameter without a descriptor adds an empty name instead of being skipped, which
        // keeps the names aligned with the processor names and the export subfolders.
        const ParamDescriptor* descriptor = FindDescriptor(*mManager, id);
        settings.mSampleParamNames.push_back(descriptor == nullptr ? std::string() : descriptor->mName);
    }
    for (ParamId id : mProcessorParams)
    {
        const ParamDescriptor* descriptor = FindDescriptor(*mManager, id);
        settings.mProcessorParamNames.push_back(descriptor == nullptr ? std::string() : descriptor->mName);
    }
    settings.mIgnoreExportExtensions = mIgnoreExportExtensions;
    settings.mIgnoreExportFolders = mIgnoreExportFolders;
    settings.mExportSubfolders = mExportSubfolders;
    settings.mSamplesRoot = mSamplesRoot;
    settings.mFullInAppExport = mFullInAppExport;
    settings.mExtensions = mExtensions;
    return settings;
}
} // namespace WrapperLib
