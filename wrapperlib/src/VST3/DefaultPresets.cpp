/*
 * Finds, reads and applies the preset a controller starts with. A path is chosen for a bank, then
 * the file is parsed, migrated and kept as a const record, which its holders share through one
 * mutex-guarded list. A second preset root can stand in when the first yields no record. The mono
 * and stereo message turns its value into an ordered list of banks, has the host read them until
 * one succeeds, and only then sets the variation and applies the record. Failures to find or read
 * come back as an empty path, null or false.
 */
#include "wrapperlib/src/VST3/DefaultPresets.h"
#include "platform/SafeFile.h"

#include "basictools/CLog.h"
#include "basictools/PathTools.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Preset/PresetArchive.h"

#include <algorithm>
#include <filesystem>
#include <istream>
#include <limits>
#include <iterator>
#include <memory>
#include <mutex>
#include <sstream>

namespace fs = std::filesystem;
using JuceVelmoraLib::PresetData;

namespace WrapperLib
{
namespace
{
// The limit is 64 * 2^20 = 67,108,864 bytes; a file of exactly that size is still read.
constexpr std::uintmax_t kMaxPresetFileSize = std::uintmax_t(64) << 20;

// Empty pieces are dropped, so "a//b/" gives {"a", "b"} and a leading slash leaves no trace in the
// parts.
std::vector<std::string> SplitPath(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(path);
    while (std::getline(stream, part, '/'))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

// A featured path must be relative and may not climb out of the preset root.
bool IsSafeRelativePath(const std::string& path, const std::vector<std::string>& parts)
{
    // The leading slash has to be looked for in the path itself, because SplitPath has already
    // dropped it from the parts.
    if (path.empty() || path.front() == '/')
        return false;
    return std::none_of(parts.begin(), parts.end(), [](const std::string& p) { return p == ".." || p == "."; });
}

// Nodes of other kinds, such as comments, may stand before the root element, so the first node is
// not simply taken.
const xml_tools::Node* FirstElement(const xml_tools::Document& document)
{
    for (const xml_tools::Node* node = document.first_node(); node != nullptr; node = node->next_sibling())
        if (node->type() == rapidxml::node_element)
            return node;
    return nullptr;
}

// Answers the first listed path that fits, in the order of the file. The instrument must be the
// first part and the bank, if given, the third: for instrument "A" and bank "Stereo",
// "A/Factory/Stereo/x" fits and "A/Factory/Mono/x" does not. With an empty bank, two parts are
// enough.
std::string FindFeaturedPath(const std::string& instrument, const std::string& featuredFile, const std::string& bank)
{
    std::error_code error;
    if (!fs::exists(featuredFile, error))
        return {};
    std::unique_ptr<xml_tools::XmlDocument> document;
    try
    {
        if (!xml_tools::LoadXmlFromFile(featuredFile, document))
            return {};
    }
    catch (const std::exception& e)
    {
        CLOG_AT("preset", LogLevel::Warning, "Featured presets file not readable: ", e.what());
        return {};
    }
    const xml_tools::Node* root = FirstElement(document->mDocument);
    if (root == nullptr)
        return {};
    for (const xml_tools::Node* item = root->first_node("item"); item != nullptr; item = item->next_sibling("item"))
    {
        std::string path;
        // The try block sits inside the loop so that an item without a path costs only that item;
        // the ones after it are still looked at.
        try
        {
            path = xml_tools::GetRequiredAttribute(item, "path");
        }
        catch (const std::exception& e)
        {
            CLOG_AT("preset", LogLevel::Warning, "Featured preset item skipped in ", featuredFile, ": ", e.what());
            continue;
        }
        const std::vector<std::string> parts = SplitPath(path);
        if (parts.size() < 2 || parts[0] != instrument)
            continue;
        if (!bank.empty() && (parts.size() < 3 || parts[2] != bank))
            continue;
        // Tested after the instrument and bank, so a refusal is logged only for an entry that
        // would otherwise have been the answer.
        if (!IsSafeRelativePath(path, parts))
        {
            CLOG_AT("preset", LogLevel::Warning, "Featured preset path refused (outside the preset folder): ", path);
            continue;
        }
        return path;
    }
    return {};
}

std::string FirstFactoryFile(const std::string& instrument, const std::string& root, const std::string& bank)
{
    // An empty bank means the bank folder "Factory", which gives instrument/Factory/Factory.
    const std::string folderBank = bank.empty() ? std::string("Factory") : bank;
    const fs::path folder = fs::path(root) / instrument / "Factory" / folderBank;
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return {};
    std::vector<std::string> names;
    // The error_code forms keep an unreadable folder from throwing; an error ends the loop and the
    // names gathered so far are used. The type check has its own error_code, so one odd entry does
    // not stop the walk.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (!name.empty() && name.front() != '.' && it->is_regular_file(typeError))
            names.push_back(name);
    }
    if (names.empty())
        return {};
    // Directory iteration has no defined order, so sorting is what makes the choice repeatable.
    // The comparison is by character code: "B" comes before "a".
    std::sort(names.begin(), names.end());
    return instrument + "/Factory/" + folderBank + "/" + names.front();
}

void LogNotFound(const std::string& path, const std::string& tried, const std::string& root)
{
    CLOG("init", LogLevel::Error, "Load preset failed [File not found] \n[LOG] ## initPresetPath = ", path,
         "\n[LOG] ## path = ", tried, "\n[LOG] ## presetDBFolder = ", root);
}
} // namespace

// The user's file wins by merely existing: its content is not looked at here, and if it later
// fails to load, the featured list and factory folder of this root are not tried in its place.
std::string FindDefaultPresetPath(const std::string& instrument, const std::string& root,
                                  const std::string& featuredName, const std::string& bank,
                                  const std::string& defaultPresetFile)
{
    if (instrument.empty())
        return {};
    std::error_code error;
    if (!defaultPresetFile.empty() && fs::exists(fs::symlink_status(defaultPresetFile, error)))
        return defaultPresetFile;
    const std::string featuredFile = root + "/" + instrument + "/" + featuredName;
    std::string path = FindFeaturedPath(instrument, featuredFile, bank);
    if (path.empty())
        path = FirstFactoryFile(instrument, root, bank);
    return path;
}

std::string FindDefaultPresetPath(const std::string& instrument, const std::string& root,
                                  const std::string& featuredName, const std::string& bank)
{
    return FindDefaultPresetPath(instrument, root, featuredName, bank, JuceVelmoraLib::GetDefaultPresetPath(bank));
}

namespace
{
// A preset file as it was read: its path, size and last write time.
struct ReadFileKey
{
    std::string mPath;
    std::uintmax_t mSize = 0;
    fs::file_time_type mWritten;

    bool operator==(const ReadFileKey& other) const
    {
        return mSize == other.mSize && mWritten == other.mWritten && mPath == other.mPath;
    }
};

// The records read from default-preset files, while any holder keeps them, and the latest one read for the next
// instance's start (an instance lets go of its start-up record once applied); static, so nothing stays at exit.
class SharedPresetRecords
{
public:
    // Null means either that no entry has this key or that the last holder has let go of its
    // record. The caller reads the file in both cases.
    std::shared_ptr<const PresetData> Find(const ReadFileKey& key)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const Entry& entry : mEntries)
            if (entry.mKey == key)
                return entry.mRecord.lock();
        return nullptr;
    }

    void Add(const ReadFileKey& key, const std::shared_ptr<const PresetData>& record)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The list holds weak pointers, so this strong one is what keeps the latest record alive
        // between one instance dropping it and the next one asking.
        mLatest = record;
        // Expired entries are cleared here, so the list does not grow with each changed file.
        // Dropping an entry of the same key keeps keys unique when two threads missed in Find and
        // both read the file; each of them keeps a valid record.
        std::erase_if(mEntries, [&](const Entry& entry) { return entry.mRecord.expired() || entry.mKey == key; });
        mEntries.push_back(Entry {key, record});
    }

private:
    struct Entry
    {
        ReadFileKey mKey;
        std::weak_ptr<const PresetData> mRecord;
    };
    std::mutex mMutex;
    std::vector<Entry> mEntries;
    std::shared_ptr<const PresetData> mLatest;
};

SharedPresetRecords& SharedRecords()
{
    static SharedPresetRecords records;
    return records;
}
} // namespace

// The file is looked up and opened on every call, and only the reading and parsing are saved by a
// shared record. A file that can no longer be opened therefore gives null even while its record is
// still held.
std::shared_ptr<const PresetData> LoadSharedDefaultPresetFile(const std::string& path, const std::string& root)
{
    if (path.empty())
    {
        CLOG("init", LogLevel::Error, "Load default preset failed - init preset path empty");
        return nullptr;
    }
    // Only the program's own default-preset path is absolute; a relative one is never opened from the
    // working folder.
    std::string tried = path;
    if (path.front() != '/')
    {
        // With an empty root the joined path would start with "/" and so turn a relative path into
        // an absolute one.
        if (root.empty())
        {
            LogNotFound(path, path, root);
            return nullptr;
        }
        tried = root + "/" + path;
        if (!Velmora::PathLiesInside(tried, root, Velmora::RootItself::Inside))
        {
            CLOG("init", LogLevel::Error, "Load preset refused, outside the preset folder: ", tried);
            return nullptr;
        }
    }
    std::error_code error;
    // Size and time are taken before the content is read. If the file changes afterwards, the
    // record stays filed under the old values, and the next load sees a different key and reads
    // again.
    ReadFileKey key {tried, fs::file_size(tried, error), {}};
    std::unique_ptr<std::streambuf> file;
    if (!error)
    {
        key.mWritten = fs::last_write_time(tried, error);
        std::string why;
        if (!error)
            file = platform::OpenRegularFileForReading(tried, std::numeric_limits<size_t>::max(), why);
    }
    if (file == nullptr)
    {
        LogNotFound(path, tried, root);
        return nullptr;
    }
    std::istream in(file.get());
    if (auto shared = SharedRecords().Find(key))
        return shared;
    try
    {
        // Thrown rather than returned so that a file over the limit is logged by the same handler
        // as one that fails to parse.
        if (key.mSize > kMaxPresetFileSize)
            throw std::length_error("file of " + std::to_string(key.mSize) + " bytes");
        // One read of the size the file had, then whatever it grew by meanwhile.
        std::string text(static_cast<size_t>(key.mSize), '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<size_t>(in.gcount()));
        // A short read sets the end-of-file and fail bits, so the stream is good only when all the
        // expected bytes came. With a size of 100, a file cut to 80 ends as 80 bytes, and one
        // grown to 120 has the last 20 appended.
        if (in.good())
            text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        auto read = std::make_shared<PresetData>();
        JuceVelmoraLib::PresetArchive::ReadOrThrow(text, *read);
        // Migration must come before Add: from then on other holders may see the record, and it is
        // const.
        read->Migrate();
        std::shared_ptr<const PresetData> record = std::move(read);
        SharedRecords().Add(key, record);
        return record;
    }
    catch (const std::exception& e)
    {
        CLOG("init", LogLevel::Error, "Read preset failed : ", e.what(), " \n[LOG] ## initPresetPath = ", path,
             "\n[LOG] ## path = ", tried);
    }
    return nullptr;
}

bool LoadDefaultPresetFile(const std::string& path, const std::string& root, PresetData& record)
{
    const std::shared_ptr<const PresetData> read = LoadSharedDefaultPresetFile(path, root);
    if (read == nullptr)
        return false;
    // A copy, so the caller may change its record without touching the one others share.
    record = *read;
    return true;
}

bool ReadDefaultPreset(const std::string& bank, const std::string& root, const std::string& defaultPresetFile,
                       PresetData& record)
{
    const std::string path = FindDefaultPresetPath(kDefaultPresetInstrumentName, root, kFeaturedPresetsFileName, bank,
                                                   defaultPresetFile);
    CLOG("state", LogLevel::Info, "[InitDefaultPreset] Bank:", bank, " Preset:", path);
    return LoadDefaultPresetFile(path, root, record);
}

bool ReadDefaultPreset(const std::string& bank, const std::string& root, const std::string& defaultPresetFile,
                       std::shared_ptr<const PresetData>& record)
{
    const std::string path = FindDefaultPresetPath(kDefaultPresetInstrumentName, root, kFeaturedPresetsFileName, bank,
                                                   defaultPresetFile);
    CLOG("state", LogLevel::Info, "[InitDefaultPreset] Bank:", bank, " Preset:", path);
    std::shared_ptr<const PresetData> read = LoadSharedDefaultPresetFile(path, root);
    if (read == nullptr)
        return false;
    record = std::move(read);
    return true;
}

bool ReadDefaultPreset(const std::string& bank, const std::string& root, const std::string& bundleRoot,
                       const std::string& defaultPresetFile, std::shared_ptr<const PresetData>& record)
{
    if (ReadDefaultPreset(bank, root, defaultPresetFile, record))
        return true;
    // A second attempt on the same root would only repeat the first, so it is made only for a
    // different, non-empty one.
    if (bundleRoot.empty() || bundleRoot == root)
        return false;
    CLOG("state", LogLevel::Warning, "[InitDefaultPreset] No default preset in ", root, ": the bundle's from ",
         bundleRoot);
    // The user's default-preset file is not handed on, so this attempt goes by the bundle's
    // featured list and factory folder.
    return ReadDefaultPreset(bank, bundleRoot, std::string(), record);
}

// The order of the banks is the order of preference. The values are compared exactly, so 0.7 gives
// nothing, and neither does 0.0 in a host other than Reaper.
std::optional<std::vector<std::string>> DefaultPresetBanksFor(const ParamValue& value, HostFamily hostFamily)
{
    if (!value.IsFloat())
        return std::nullopt;
    const float v = value.GetFloat();
    if (v == 1.0f)
        return std::vector<std::string> {"Mono", "Factory"};
    if (v == 0.5f)
        return std::vector<std::string> {"MonoToStereo", "Stereo", "Factory"};
    if (v == 0.0f && hostFamily == HostFamily::Reaper)
        return std::vector<std::string> {"Stereo", "Factory"};
    return std::nullopt;
}

bool HandleLoadMonoStereoDefaultPreset(IDefaultPresetHost& host, const ParamValue& value, HostFamily hostFamily,
                                       bool stateReceived)
{
    // The value is judged before stateReceived, so an unknown one is logged even after the host
    // has restored a state.
    const std::optional<std::vector<std::string>> banks = DefaultPresetBanksFor(value, hostFamily);
    if (!banks)
    {
        CLOG("preset", LogLevel::Warning,
             "Unknown value sent to message eLoadMonoStereoDefaultPreset in BaseController, will not load a default "
             "preset.");
        return false;
    }
    if (stateReceived)
        return false;
    bool loaded = false;
    // For 0.5, if "MonoToStereo" cannot be read and "Stereo" can, the loop stops there and
    // "Factory" is not read.
    for (const std::string& bank : *banks)
        if (host.InitDefaultPreset(bank))
        {
            loaded = true;
            break;
        }
    const PresetData& preset = host.GetDefaultPresetData();
    CLOG("state", LogLevel::Info, "[loadMonoStereoDefault] Bank:", preset.mId.mPackName, " Preset:", preset.mId.mName);
    if (!loaded)
    {
        CLOG("state", LogLevel::Warning, "[loadMonoStereoDefault] no default preset could be read, nothing applied");
        return false;
    }
    // Set only once a record has been read, so a failed message leaves the variation as it was,
    // and set before the preset is applied.
    host.SetVariationValue(value.GetFloat());
    return host.ApplyDefaultPreset();
}

DefaultPresetAccess::DefaultPresetAccess(Record record, Read read, SetVariation setVariation, Apply apply)
    : mRecord(std::move(record)), mRead(std::move(read)), mSetVariation(std::move(setVariation)),
      mApply(std::move(apply))
{
}

// The reference stays valid because mHeld shares ownership of the record, even if the controller
// replaces its own meanwhile. The next call may put another record in mHeld, so a reference should
// not be kept across calls. Without a record the answer is an empty static preset.
const PresetData& DefaultPresetAccess::GetDefaultPresetData() const
{
    static const PresetData kNone;
    mHeld = mRecord();
    return mHeld != nullptr ? *mHeld : kNone;
}

bool DefaultPresetAccess::ApplyDefaultPreset()
{
    // A copy of the shared record, which the current preset takes over.
    PresetData record = GetDefaultPresetData();
    // mApply takes a non-const reference and may alter or empty what it gets, which must not reach
    // the shared record.
    return mApply(record);
}
} // namespace WrapperLib
