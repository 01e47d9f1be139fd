// Preset files on disk: reading, checked atomic writing, repair and the factory-modified side files.
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "platform/SafeFile.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Preset/UserDataFolders.h"

#include "basictools/AtomicFile.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/stlutils.h"
#include "platform/KnownFolders.h"

#include <charconv>
#include <istream>
#include <limits>
#include <memory>
#include <iterator>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace JuceVelmoraLib
{
namespace
{
// A flag file holds a few fields.
constexpr size_t kMaxFlagFileBytes = 1024u * 1024u;

// Returns the full contents, an empty string for an empty file. Failure to open or read is thrown
// as CException, which the readers below turn into a log line and false.
std::string ReadWholeFile(const fs::path& path)
{
    std::string why;
    const std::unique_ptr<std::streambuf> file = platform::OpenRegularFileForReading(
        path.string(), std::numeric_limits<size_t>::max(), why);
    if (file == nullptr)
        throw Velmora::CException("File not found: " + path.string() + ": " + why, __FILE__, __LINE__);
    // The stream only borrows the buffer; "file" is declared first and so is destroyed after it.
    std::istream in(file.get());
    // A regular file in one read of its size, then whatever it grew by meanwhile.
    std::string text;
    std::error_code error;
    // The size comes from the path, not from the open file, so it is only a hint. If it cannot be
    // had, it counts as 0 and the tail read below fetches everything.
    const std::uintmax_t size = fs::is_regular_file(path, error) ? fs::file_size(path, error) : 0;
    if (!error && size > 0)
    {
        text.resize(static_cast<size_t>(size));
        in.read(text.data(), static_cast<std::streamsize>(size));
        // Cuts the text to what really arrived. If 100 bytes were announced and the file shrank to
        // 60, this leaves 60 and the short read ends good(). If it grew to 120, the stream is
        // still good and the append adds the other 20.
        text.resize(static_cast<size_t>(in.gcount()));
    }
    if (in.good())
        text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Only bad() is an error; the end-of-file and fail bits are normal after a short read.
    if (in.bad())
        throw Velmora::CException("Could not read " + path.string(), __FILE__, __LINE__);
    return text;
}

// error may be null, for the catch (...) callers that have no text; the suffix is then left out.
void LogReadFailure(const char* operation, const fs::path& path, const char* error)
{
    CLOG("preset", LogLevel::Error, LogShortNameView(__FILE__, "/\\"), ':', __LINE__, " [", operation, "] ",
         "Invalid preset : could not read data \"", path.string(), "\"", error ? " with error : " : "",
         error ? error : "");
}

// Strips every trailing separator of either kind, so the tail has to bring its own: "data//" and
// "/tmp" give "data/tmp".
std::string JoinFolder(std::string folder, const std::string& tail)
{
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder + tail;
}
} // namespace

// Maps root/instrument/branch/pack/file to root/kFactoryEdit/instrument/branch/pack/file.info, so
// the favourite flag can change while the preset file stays as it is. It relies on the path having
// these four folder levels. The pack folder "Vintage Factory" is filed under kFactory.
fs::path PresetData::GetFactoryModifiedPath(const fs::path& path)
{
    const fs::path packFolder = path.parent_path();
    const fs::path branchFolder = packFolder.parent_path();
    const fs::path instrumentFolder = branchFolder.parent_path();
    const fs::path root = instrumentFolder.parent_path();
    const std::string pack = packFolder.filename().string() == "Vintage Factory" ? std::string(PresetWords::kFactory)
                                                                                 : packFolder.filename().string();
    return root / PresetWords::kFactoryEdit / instrumentFolder.filename() / branchFolder.filename() / pack /
           (path.filename().string() + ".info");
}

// Takes over just the favourite flag, and only after the text has parsed. A side file that cannot
// be read, is over the limit or does not parse gives false and leaves id as it was.
bool PresetData::ReadFactoryModified(const fs::path& path, PresetDataId& id)
{
    try
    {
        std::string text;
        if (!platform::ReadRegularFile(GetFactoryModifiedPath(path).string(), kMaxFlagFileBytes, text, true))
            return false;
        PresetDataFactoryModified flag;
        PresetArchive::ReadOrThrow(text, flag);
        id.mFavorite = flag.mFavorite;
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// Stores only the favourite flag of id. Exceptions from creating the folders or from writing end
// here as false.
bool PresetData::WriteFactoryModified(const fs::path& path, const PresetDataId& id)
{
    try
    {
        const fs::path sidePath = GetFactoryModifiedPath(path);
        if (!fs::exists(sidePath.parent_path()))
            fs::create_directories(sidePath.parent_path());
        PresetDataFactoryModified flag;
        flag.mFavorite = id.mFavorite;
        return WriteFileAtomically(sidePath.string(), PresetArchive::Write(flag));
    }
    catch (const std::exception&)
    {
        return false;
    }
}

// Makes the stored name and pack agree with where the file lies, rewriting the file if they
// differ. A file MyPack/Lead that says "Bass" inside is saved again as "Lead" in "MyPack". Failure
// is thrown, so the read that asked for the check fails too.
void PresetData::CheckPresetDataAgainstFileSystem(const fs::path& path, PresetDataId& id)
{
    const std::string fileName = path.filename().string();
    const std::string packFolder = path.parent_path().filename().string();
    // A playlist preset may lie in a folder that is not its pack, so only its name is compared.
    if (id.mName == fileName && (id.mPlaylistPreset != 0 || id.mPackName == packFolder))
        return;
    // The record is parsed again from disk, because the caller's id alone could not refill the
    // file.
    PresetData record;
    PresetArchive::ReadOrThrow(ReadWholeFile(path), record);
    record.mId.mName = fileName;
    if (id.mPlaylistPreset == 0)
        record.mId.mPackName = packFolder;
    CLOG("preset", LogLevel::Notice, "save preset to file : ", path.string());
    if (!WriteFileAtomically(path.string(), PresetArchive::Write(record)))
    {
        CLOG_AT("preset", LogLevel::Error,
                "could not reopen preset for save for error checking permissions: ", path.string());
        throw Velmora::CException("Could not repair preset file " + path.string(), __FILE__, __LINE__);
    }
    // Reached only after the write succeeded, so the id does not claim a repair that never reached
    // the disk.
    id.mName = record.mId.mName;
    id.mPackName = record.mId.mPackName;
}

// Reads the whole file but parses it into the head record instead of a full PresetData. id seeds
// that record and is replaced only when every step has passed; on false it still holds the
// caller's value.
bool PresetData::ReadPresetId(const fs::path& path, PresetDataId& id, unsigned flags)
{
    try
    {
        PresetDataParseHelper head;
        head.mId = id;
        PresetArchive::ReadOrThrow(ReadWholeFile(path), head);
        PresetDataId read = head.mId;
        if (flags & eRead_CheckFileSystem)
            CheckPresetDataAgainstFileSystem(path, read);
        // The result is ignored on purpose: without a side file the favourite flag from the preset
        // stands.
        if (read.mIsFactory)
            ReadFactoryModified(path, read);
        if (flags & eRead_Convert)
            read.ConvertLegacyTaxonomy();
        id = std::move(read);
        return true;
    }
    catch (const std::exception& e)
    {
        LogReadFailure(__func__, path, e.what());
    }
    catch (...)
    {
        LogReadFailure(__func__, path, nullptr);
    }
    return false;
}

// Loads a full preset, starting from a copy of record. Every later step works on that copy, so a
// failure at any point leaves record untouched.
bool PresetData::ReadPresetFile(const fs::path& path, PresetData& record, unsigned flags)
{
    std::string why;
    std::unique_ptr<std::streambuf> file = platform::OpenRegularFileForReading(path.string(),
                                                                               std::numeric_limits<size_t>::max(), why);
    if (file == nullptr)
    {
        // The cause follows the path: a folder, a link or a pipe at the path is no preset file either, and the
        // line would otherwise call it missing.
        CLOG_AT("preset", LogLevel::Error, "Could not read preset. File not found: ", path.string(), ": ", why);
        return false;
    }
    std::istream in(file.get());
    try
    {
        PresetData read = record;
        read.LoadFromStream(in);
        // The file is closed before the check, which may replace that very file; on Windows an
        // open handle can prevent this. The stream lets go of the buffer first, so it keeps no
        // pointer to freed memory.
        in.rdbuf(nullptr);
        file.reset();
        if (flags & eRead_CheckFileSystem)
            CheckPresetDataAgainstFileSystem(path, read.mId);
        if (read.mId.mIsFactory)
            ReadFactoryModified(path, read.mId);
        // -1 marks an index that has not been worked out yet.
        if (read.mId.mVariationIndex == -1)
            read.UpdateVariationIndex();
        const int32_t own = read.mId.mInstrumentId;
        // A part counts only with both a non-zero id and a version text; an id alone is treated as
        // not filled in.
        const bool part1 = read.mId.mInstrumentPart1 != 0 && !read.mId.mInstrumentVersionPart1.empty();
        const bool part2 = read.mId.mInstrumentPart2 != 0 && !read.mId.mInstrumentVersionPart2.empty();
        // For these three ids, parts are filled in only if neither is present; one valid part is
        // enough to leave both alone.
        if ((own == 1 || own == 50 || own == 60) && !part1 && !part2)
            read.SyncPartInstruments();
        // Runs after the file check, so the conversion stays in memory and the repaired file keeps
        // its unconverted content.
        if (flags & eRead_Convert)
            read.Migrate();
        CLOG("preset", LogLevel::Info, "+ preset ", read.mId.mName, " in bank ", read.mId.mPackName, " from file ",
             path.string());
        record = std::move(read);
        return true;
    }
    catch (const std::exception& e)
    {
        LogReadFailure(__func__, path, e.what());
    }
    catch (...)
    {
        LogReadFailure(__func__, path, nullptr);
    }
    return false;
}

bool PresetData::WritePresetFile(const fs::path& path, PresetData& record)
{
    return WritePresetFile(path, record, WriteSeams {});
}

// Works in three steps: turn the record into text, parse that text back and compare, then replace
// the file atomically. Any false before the last step means the file at path has not been touched.
bool PresetData::WritePresetFile(const fs::path& path, PresetData& record, const WriteSeams& seams)
{
    if (path.empty())
    {
        CLOG_AT("preset", LogLevel::Error, "Couldn't write preset file, empty path");
        return false;
    }
    std::error_code error;
    // An existing file is only logged, not refused; it will be replaced.
    if (fs::exists(path, error))
        CLOG_AT("preset", LogLevel::Info, "Writing preset to a file that already exists.", path.string());
    if (path.has_parent_path() && !fs::exists(path.parent_path()))
        fs::create_directories(path.parent_path());

    std::string text;
    try
    {
        // An empty seam stands for the normal archive; the same holds for readBack below.
        text = seams.write ? seams.write(record) : PresetArchive::Write(record);
    }
    catch (const std::exception& e)
    {
        CLOG_AT("preset", LogLevel::Error, "Failed to write data to ", path.string(), " with error : ", e.what());
        return false;
    }
    catch (...)
    {
        CLOG_AT("preset", LogLevel::Error, "Failed to write data to ", path.string());
        return false;
    }

    // The text is checked before it replaces anything, so a bad write never costs the old file.
    try
    {
        PresetData readBack;
        if (seams.readBack)
            seams.readBack(text, readBack);
        else
        {
            std::istringstream stream(text);
            readBack.LoadFromStream(stream);
        }
        // Catches a record that does not survive the round trip, for example a field lost in the
        // text, even though the text itself parses.
        if (readBack.IsDifferent(record))
        {
            CLOG_AT("preset", LogLevel::Error, "error while writing preset ", record.mId.ToString());
            return false;
        }
    }
    catch (const std::exception& e)
    {
        CLOG_AT("preset", LogLevel::Error, "Failed to check for errors in file ", path.string(),
                " with error : ", e.what());
        return false;
    }
    catch (...)
    {
        CLOG_AT("preset", LogLevel::Error, "Failed to check for errors in file ", path.string());
        return false;
    }

    CLOG("preset", LogLevel::Notice, "save preset to file : ", path.string());
    // Writes the very text that was checked; serialising again here would put unchecked output on
    // disk.
    if (!WriteFileAtomically(path.string(), text))
    {
        CLOG_AT("preset", LogLevel::Error,
                "could not reopen preset for save for error checking permissions: ", path.string());
        return false;
    }
    return true;
}

bool PresetData::SaveToFileFromFullPath(const std::string& path)
{
    // Name and pack are both required, the same rule LoadPreparedPreset applies when loading.
    if (mId.mName.empty() || mId.mPackName.empty())
    {
        CLOG_AT("preset", LogLevel::Error, "can not save a preset that has no pack nor preset name : ", mId.ToString());
        return false;
    }
    if (path.empty())
    {
        CLOG_AT("preset", LogLevel::Error, "can not save a preset with an empty path");
        return false;
    }
    return WritePresetFile(fs::path(path), *this);
}

bool PresetData::SaveToFile(const std::string& root)
{
    if (mId.mName.empty() || mId.mPackName.empty())
    {
        CLOG_AT("preset", LogLevel::Error, "can not save a preset that has no pack nor preset name : ", mId.ToString());
        return false;
    }
    // The path is derived from the id and its factory flag, so both must be final before the call.
    return WritePresetFile(mId.GetFilePath(fs::path(root), mId.mIsFactory), *this);
}

// Prefers the user's folder and prepares it on the way; the fallback beside the resources skips
// that preparation.
std::string GetPresetsFolder()
{
    // The preset root lies in the user's data folder; the bundle's preset folder only lends it the factory bank.
    std::string root = GetUserPresetsFolder();
    if (!root.empty())
    {
        PrepareUserDataFoldersOnce();
        CLOG("description", LogLevel::Info, "[CONF] Presets located on ", root);
        return root;
    }
    Velmora::Resources* resources = Velmora::Resources::GetInstance();
    // With resources in app/resources this gives app/preset.
    root = JoinFolder(stlutils::GetParentFolder(resources->GetResourcesFolder()), "/preset");
    CLOG_AT("preset", LogLevel::Warning, "no user data folder, presets located on ", root);
    CLOG("description", LogLevel::Info, "[CONF] Presets located on ", root);
    return root;
}

// The suffix counts only for category 9. There "_b" gives defaultpreset_b.pref, while other
// products get defaultpreset.pref whatever suffix is passed.
std::string GetDefaultPresetPath(const std::string& suffix)
{
    std::string tmp = GetUserTmpFolder();
    if (tmp.empty())
        tmp = JoinFolder(Velmora::Resources::GetInstance()->GetResourcesFolder(), "/tmp");
    const std::string folder = tmp + "/defaultpreset";
    const bool withSuffix = PresetCatalog::GetCategory(PresetCatalog::kProductId) == 9;
    return folder + (withSuffix ? suffix : std::string()) + ".pref";
}

namespace
{
// Reads leading digits and ignores what follows, so "10.2" gives 10. Empty, non-numeric or
// overflowing text gives 0 instead of an exception.
int32_t ParseVersionPart(std::string_view text)
{
    int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0;
}

std::pair<int32_t, int32_t> ParseMajorMinor(const std::string& text)
{
    const size_t dot = text.find('.');
    // Without a dot there is no major and minor to split, and the result is 0.0 with no warning.
    if (text.empty() || dot == std::string::npos)
        return {0, 0};
    const std::string_view view(text);
    const int32_t major = ParseVersionPart(view.substr(0, dot));
    const int32_t minor = ParseVersionPart(view.substr(dot + 1));
    if (major == 0 && minor == 0)
        CLOG_AT("preset", LogLevel::Warning, "Invalid version string : ", text);
    return {major, minor};
}
} // namespace

// Compares as numbers, not as text: "1.10" is greater than "1.9". Anything after the minor number
// is ignored, so "1.2.7" is not greater than "1.2.3", and a text without a dot counts as 0.0.
bool VersionAStrictlyGreaterThanVersionB(const std::string& a, const std::string& b)
{
    const auto va = ParseMajorMinor(a);
    const auto vb = ParseMajorMinor(b);
    return va.first > vb.first || (va.first == vb.first && va.second > vb.second);
}
} // namespace JuceVelmoraLib
