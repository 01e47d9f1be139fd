#include "jucevelmoralib/src/Preset/ISamplesManager.h"

#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Preset/PortableBinaryArchive.h"

#include "basictools/CLog.h"
#include "basictools/ModulePaths.h"
#include "basictools/stlutils.h"
#include "platform/KnownFolders.h"
#include "ziptool/src/EntryPath.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace JuceVelmoraLib
{
namespace
{
constexpr const char* kCategory = "parameters";

int32_t ReadInt32(PortableBinaryReader& reader, const char* field)
{
    const int64_t value = reader.ReadInteger(4);
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw std::runtime_error(std::string(field) + " out of range");
    return static_cast<int32_t>(value);
}

// The path field must look exactly as FixedString::Assign leaves it.
// The stored length is trusted only up to the buffer and its first zero: the path is cut to
// min(length, 255, first zero) and the buffer rewritten in its canonical form.
void RepairPathField(FixedString& path)
{
    const uint64_t text = strnlen(path.mText, FixedString::kCapacity);
    const uint64_t length = std::min<uint64_t>({path.mLength, FixedString::kCapacity - 1, text});
    FixedString canonical;
    canonical.Assign(std::string(path.mText, static_cast<std::size_t>(length)));
    path = canonical;
}

ISamplesManager::AudioSample Decode(const std::string& text)
{
    PortableBinaryReader reader(text);
    if (reader.ReadByte() != 0)
        throw std::runtime_error("object tracking is not supported");
    const int64_t classVersion = reader.ReadInteger(4);
    if (classVersion != 0)
        throw boost::archive::archive_exception(boost::archive::archive_exception::unsupported_class_version,
                                                "AudioSample");
    ISamplesManager::AudioSample sample;
    reader.ReadBytes(sample.mPath.mText, FixedString::kCapacity);
    sample.mPath.mLength = reader.ReadUnsigned(8);
    sample.mKind = ReadInt32(reader, "kind");
    sample.mFolderIndex = ReadInt32(reader, "folder index");
    if (reader.Remaining() != 0)
        throw std::runtime_error("unexpected bytes after the record");
    RepairPathField(sample.mPath);
    return sample;
}

bool IsUsableFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return false;
    std::filesystem::directory_iterator it(folder, error);
    return !error && it != std::filesystem::directory_iterator();
}

bool IsFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(folder, error);
}
} // namespace

const char* SampleStatusText(int32_t status)
{
    switch (status)
    {
    case eSample_Success: return "Success";
    case eSample_InternalError: return "Internal error";
    case eSample_IndexerNotFound: return "Indexer not found";
    case eSample_PathNotFoundInIndexer: return "Path not found in indexer";
    case eSample_PathDoesNotExist: return "Path doesn't exist on filesystem";
    case eSample_InvalidFolderPathFormat: return "Invalid folder path format";
    case eSample_FileNotFound: return "File not found on filesystem";
    case eSample_InvalidFilenameFormat: return "Invalid filename format";
    case eSample_InvalidNodeDependency: return "Invalid node dependency";
    case eSample_EmptySample: return "Empty sample";
    case eSample_PathTooLong: return "Path to sample file is too long";
    default: return "";
    }
}

ISamplesManager::AudioSample::AudioSample(const std::string& path, int32_t kind) : mKind(kind)
{
    mPath.Assign(path);
}

ISamplesManager::~ISamplesManager()
{
    for (IListener* listener : mListeners)
        listener->SamplesManagerDeleted(this);
}

void ISamplesManager::AddListener(IListener* listener)
{
    mListeners.insert(listener);
}

void ISamplesManager::RemoveListener(IListener* listener)
{
    mListeners.erase(listener);
}

void ISamplesManager::HandListenersTo(ISamplesManager& successor)
{
    if (&successor == this)
        return;
    const std::set<IListener*> listeners = std::move(mListeners);
    mListeners.clear();
    for (IListener* listener : listeners)
    {
        listener->SamplesManagerDeleted(this);
        listener->SamplesManagerReplaced(&successor);
    }
}

std::string ISamplesManager::SerializeAudioSample(const AudioSample& sample)
{
    PortableBinaryWriter writer;
    writer.WriteByte(0);     // tracking flag
    writer.WriteUnsigned(0); // class version
    writer.WriteBytes(sample.mPath.mText, FixedString::kCapacity);
    writer.WriteUnsigned(sample.mPath.mLength);
    writer.WriteInteger(sample.mKind);
    writer.WriteInteger(sample.mFolderIndex);
    return writer.Bytes();
}

ISamplesManager::AudioSample ISamplesManager::DeserializeAudioSample(const std::string& text)
{
    if (text.empty() || text.front() == '\0')
        return AudioSample();
    try
    {
        return Decode(text);
    }
    catch (const boost::archive::archive_exception& e)
    {
        CLOG(kCategory, LogLevel::Error,
             "[AudioSample]: Unable to deserialize audio sample data, boost exception: ", e.what());
    }
    catch (const std::exception& e)
    {
        CLOG(kCategory, LogLevel::Error,
             "[AudioSample]: Unable to deserialize audio sample data with error : ", e.what());
    }
    catch (...)
    {
        CLOG(kCategory, LogLevel::Error, "[AudioSample]: Unable to deserialize audio sample data");
    }
    // Refused whole, not returned as far as it was read: a half-read record would name a file it never named.
    return AudioSample();
}

std::filesystem::path ISamplesManager::GetSamplesFolder(const std::string& instrumentName)
{
    return GetSamplesFolder(instrumentName, platform::ProgramDataFolder(), Velmora::GetDyLibFullPath());
}

std::filesystem::path ISamplesManager::GetSamplesFolder(const std::string& instrumentName,
                                                        const std::string& programDataFolder,
                                                        const std::string& modulePath)
{
    std::filesystem::path folder = std::filesystem::path(programDataFolder) / ProductInfo::kVendor / "Samples" /
                                   instrumentName;
    const std::string thirdParent = stlutils::GetParentFolder(
        stlutils::GetParentFolder(stlutils::GetParentFolder(modulePath)));
    if (IsFolder(thirdParent) && !IsUsableFolder(folder))
    {
        const std::filesystem::path development = std::filesystem::path(thirdParent) / "data" / "sample" /
                                                  instrumentName;
        if (IsFolder(development))
            folder = development;
    }
    if (IsFolder(folder))
        CLOG("description", LogLevel::Info, "[CONF] Samples located on ", folder.string());
    else
        CLOG("description", LogLevel::Info, "[CONF] No samples folder defined.");
    return folder;
}

std::optional<std::filesystem::path> ResolveSampleRecordPath(const std::filesystem::path& root,
                                                             const ISamplesManager::AudioSample& sample)
{
    const std::string path = sample.mPath.ToString();
    if (path.empty())
        return std::nullopt;
    std::optional<std::filesystem::path> resolved = zip::ResolveEntryPath(root, path);
    if (!resolved)
        CLOG(kCategory, LogLevel::Error, "[AudioSample]: Sample path is not inside ", root.string(),
             ", refused: ", path);
    return resolved;
}
} // namespace JuceVelmoraLib
