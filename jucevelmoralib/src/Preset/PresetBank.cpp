// Preset banks: a zip archive of preset records, their additional files and the pack's image.
#include "jucevelmoralib/src/Preset/UserDataFolders.h"
#include "jucevelmoralib/src/Preset/PresetBank.h"
#include "platform/SafeFile.h"

#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Preset/PresetTextArchive.h"

#include "basictools/AtomicFile.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/ScopeExit.h"
#include "basictools/xml_tools.h"
#include "ziptool/src/EntryPath.h"
#include "ziptool/src/ZipFile.h"

#include <boost/serialization/string.hpp>
#include <boost/serialization/tracking.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include <utf8.h>

#include <algorithm>
#include <istream>
#include <limits>
#include <memory>
#include <iterator>
#include <locale>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

BOOST_CLASS_VERSION(JuceVelmoraLib::FileToImport, 1)
BOOST_CLASS_TRACKING(JuceVelmoraLib::FileToImport, boost::serialization::track_never)

namespace fs = std::filesystem;

namespace JuceVelmoraLib
{
namespace
{
constexpr const char* kCategory = "preset";
// Counted in characters, not bytes, and applied to the pack name when a bank is read.
constexpr size_t kMaxPackNameLength = 24;
// From this id on, the catalog is not asked for a folder name and EntryName uses an empty one.
constexpr int32_t kFirstUnlistedInstrument = 105;

// A macro rather than a function, so that the line and function logged are those of the place that
// reports.
#define BANK_LOG(level, ...) \
    CLOG(kCategory, level, LogShortNameView(__FILE__, "/\\"), ':', __LINE__, " [", __func__, "] ", __VA_ARGS__)

// Backslashes become '/', so a recorded path has one kind of separator whatever style it was given
// in.
std::string ToGenericUtf8(const std::wstring& path)
{
    std::string text = xml_tools::WideToUtf8(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

std::wstring Utf8ToWide(const std::string& text)
{
    std::wstring wide;
    // Stores one code point in each wide character, which relies on a 32-bit wchar_t. Malformed
    // UTF-8 makes the conversion throw, so the list being read is refused.
    utf8::utf8to32(text.begin(), text.end(), std::back_inserter(wide));
    return wide;
}
} // namespace

// Lists of files are read element by element, so a count never allocates more than what is really read.
void load(PresetIArchive& archive, std::vector<FileToImport>& list, const unsigned int /*version*/)
{
    boost::serialization::collection_size_type count;
    archive >> BOOST_SERIALIZATION_NVP(count);
    // Stays 0 when the archive is too old to hold an item version. The value is read only to move
    // past its token.
    boost::serialization::item_version_type itemVersion(0);
    if (archive.get_library_version() > boost::serialization::library_version_type(3))
        archive >> BOOST_SERIALIZATION_NVP(itemVersion);
    list.clear();
    for (size_t i = 0; i < count; ++i)
    {
        FileToImport item;
        archive >> boost::serialization::make_nvp("item", item);
        list.push_back(std::move(item));
    }
}

// The path is wide in memory but UTF-8 with forward slashes in the text, so both branches pass
// through a narrow string. The order, path before content, is the format.
template <class Archive>
void FileToImport::serialize(Archive& archive, unsigned int /*version*/)
{
    std::string path;
    if constexpr (Archive::is_loading::value)
    {
        archive >> path >> mContent;
        mPath = Utf8ToWide(path);
    }
    else
    {
        path = ToGenericUtf8(mPath);
        archive << path << mContent;
    }
}

namespace
{
std::string WriteFileList(const std::vector<FileToImport>& files)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    {
        // The archive is closed before the stream is checked and its text is taken, so the list is
        // complete at that point.
        PresetOArchive archive(stream);
        archive << files;
    }
    if (!stream)
        throw std::runtime_error("could not write the file list");
    return stream.str();
}

// Reads a list of files that must fill the whole text (trailing white space aside).
std::vector<FileToImport> ReadFileList(const std::string& text)
{
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    std::vector<FileToImport> files;
    {
        PresetIArchive archive(stream);
        archive >> files;
    }
    // After the blanks are skipped, only the end of the text may follow. This catches a content
    // that merely begins like a file list.
    stream >> std::ws;
    if (stream.peek() != std::char_traits<char>::eof())
        throw std::runtime_error("unexpected data after the file list");
    return files;
}

// Reads one record from the start of text; end receives the position where the record stopped.
PresetData ReadRecord(const std::string& text, size_t& end)
{
    // A preset entry holds a record and, optionally, a file list right behind it. ReadEntries uses
    // the position returned here to find where the second begins.
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    PresetData record;
    {
        PresetIArchive archive(stream);
        // The class header is taken by hand and its version handed to serialize, which refuses
        // versions too high and picks the fields to read. The tracking value is not used.
        unsigned int tracking = 0;
        unsigned int version = 0;
        archive >> tracking >> version;
        record.serialize(archive, version);
    }
    // tellg gives -1 once reading has run into the end of the text. That means nothing follows the
    // record, so the end is the text's size.
    const std::streampos position = stream.tellg();
    end = position < 0 ? text.size() : static_cast<size_t>(position);
    return record;
}

// Uses the classic locale, so the result does not depend on the user's settings. A text of blanks
// alone becomes empty, which ReadEntries treats as a missing name.
std::string Trim(const std::string& text)
{
    const std::locale& locale = std::locale::classic();
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(text[begin], locale))
        ++begin;
    while (end > begin && std::isspace(text[end - 1], locale))
        --end;
    return text.substr(begin, end - begin);
}

// The first count characters of a UTF-8 text (a continuation byte never starts a character).
std::string CutCharacters(const std::string& text, size_t count)
{
    size_t characters = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // The byte test comes first, so continuation bytes are not counted. For "aéb" and a count
        // of 2, the cut falls at byte 3, where 'b' would be the third character, and "aé" is
        // returned.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters++ == count)
            return text.substr(0, i);
    }
    return text;
}

// A folder in the settings takes precedence; the application's own images folder is used only when
// that is empty.
fs::path PackImagesFolder(const BankSettings& settings)
{
    if (!settings.mPackImagesFolder.empty())
        return settings.mPackImagesFolder;
    return fs::path(Velmora::Resources::GetInstance()->GetPacksImagesFolder());
}

std::string EntryName(const PresetData& preset)
{
    const int32_t id = preset.mId.mInstrumentId;
    const std::string folder = id >= kFirstUnlistedInstrument ? std::string() : PresetCatalog::GetName(id);
    // generic_string gives forward slashes on each platform, as zip entry names use them. Presets
    // that give the same name collide in the archive; Export handles that.
    return preset.mId.GetFilePath(folder, false).generic_string();
}

void MakeUserPreset(PresetDataId& id)
{
    // Leaving early keeps the origin of a preset that is already a user preset. It also makes a
    // second call harmless: the flag is cleared below, so the recorded origin is not overwritten.
    if (!id.mIsFactory)
        return;
    id.mOriginalFactory = true;
    id.mOriginalPackName = id.mPackName;
    id.mOriginalPresetName = id.mName;
    id.mIsFactory = false;
}

// The image is optional: whether it is missing, unreadable or refused by the archive, the export
// goes on without it.
void AddBankImage(zip::ZipFile& archive, const std::string& pack, const BankSettings& settings)
{
    const std::string imageName = SanitizePathComponent(pack) + BankWords::kImageExtension;
    try
    {
        const fs::path imagePath = PackImagesFolder(settings) / imageName;
        if (!fs::exists(imagePath))
            return;
        std::stringstream stream;
        // The image is stored as a file list with one file, not as bare image data, because
        // ReadEntries reads image entries through ReadFileList.
        AddFilesToStream(stream, {FileToExport {imagePath.wstring(), Utf8ToWide(imageName), {}}});
        if (!archive.AddFile(imageName, stream))
            BANK_LOG(LogLevel::Error, "Bank image ", imageName, " could not be exported in the zip");
    }
    catch (const std::exception& e)
    {
        BANK_LOG(LogLevel::Debug, "No bank image found in path : ", imageName, ". error : ", e.what());
    }
}
} // namespace

std::string ReadWholeStream(std::istream& stream)
{
    constexpr size_t kChunk = 8192;
    // The size comes from seeking to the end, so the stream must be seekable. A failed tellg gives
    // -1 and is refused below.
    stream.seekg(0, std::ios::end);
    const std::streamoff size = stream.tellg();
    stream.seekg(0, std::ios::beg);
    if (size < 0 || !stream)
        throw std::runtime_error("Failed to read file.");
    std::string result(static_cast<size_t>(size), '\0');
    size_t done = 0;
    while (done < result.size() && stream)
    {
        // A stream of 20000 bytes is asked for in pieces of 8192, 8192 and 3616. An empty one
        // skips the loop and gives an empty string.
        const size_t ask = std::min(kChunk, result.size() - done);
        stream.read(result.data() + done, static_cast<std::streamsize>(ask));
        // The size was measured beforehand, so a short piece means the file changed or failed
        // while being read. Throwing avoids returning a text padded with zero bytes.
        if (static_cast<size_t>(stream.gcount()) != ask)
            throw std::runtime_error("Failed to read file.");
        done += ask;
    }
    return result;
}

void AddFilesToStream(std::iostream& stream, const std::vector<FileToExport>& files)
{
    // Collected first and written as one list, since the reader expects a single archive behind
    // the record. A file that cannot be read is logged and left out, and the others are still
    // written.
    std::vector<FileToImport> records;
    for (const FileToExport& file : files)
    {
        const fs::path source(file.mSource);
        std::error_code error;
        // Only logs. Whether the file is left out is decided by the attempt to open it below.
        if (!fs::exists(source, error))
            BANK_LOG(LogLevel::Error, "Couldn't find file to export: ", ToGenericUtf8(file.mSource));
        std::string why;
        const std::unique_ptr<std::streambuf> buffer = platform::OpenRegularFileForReading(
            source.string(), std::numeric_limits<size_t>::max(), why);
        if (buffer == nullptr)
        {
            BANK_LOG(LogLevel::Error, "Couldn't read file to export: ", ToGenericUtf8(file.mSource), ": ", why);
            continue;
        }
        std::istream in(buffer.get());
        try
        {
            records.push_back(FileToImport {file.mTarget, ReadWholeStream(in)});
        }
        catch (const std::runtime_error&)
        {
            BANK_LOG(LogLevel::Error, "Failed to read file for export: ", ToGenericUtf8(file.mSource));
        }
    }
    // With no files nothing is appended, not even an empty list, so the entry ends with its record
    // and ReadEntries sees a preset without files.
    if (!records.empty())
        stream << WriteFileList(records);
}

ExportResult Export(const fs::path& path, std::vector<PresetData>& presets, const ExportCallback& callback,
                    const BankSettings& settings)
{
    // The old file is replaced only once the new bank is complete.
    std::error_code error;
    if (fs::exists(fs::symlink_status(path, error)))
        BANK_LOG(LogLevel::Error, "This file is already existing, delete it before exporting: ", path.string());

    if (presets.empty())
    {
        BANK_LOG(LogLevel::Error, "Cannot export an empty preset list", path.string());
        return {false, "Cannot export an empty preset list"};
    }

    zip::ZipFile archive;
    if (settings.mLocalTime)
        archive.SetLocalTimeSource(settings.mLocalTime);
    std::vector<FileToExport> files;
    // Works on the caller's presets directly: the conversion and the user marking remain in them
    // after the export, even when it fails later.
    for (PresetData& preset : presets)
    {
        if (preset.mId.mInstrumentId == PresetCatalog::kTonariumId && preset.mId.mMode == PresetDataId::eMode_Single)
            preset.ConvertTonariumSlotToPluginSingle(1, false);
        // Has to come before the entry name is formed and the record is saved, so both describe
        // the user preset.
        MakeUserPreset(preset.mId);

        const std::string name = EntryName(preset);
        // The list is shared by all rounds of the loop. Without clearing it, a preset would also
        // carry the files of those before it.
        files.clear();
        // The callback may still change the record, which is saved afterwards, but the entry name
        // is already fixed.
        if (callback)
            callback(preset, files);

        std::stringstream stream;
        // The record must go into the stream before its files, because the importer reads the
        // record from the start and takes the rest as the file list.
        preset.SaveToStream(stream);
        AddFilesToStream(stream, files);

        // Asked before adding, so that a refusal can be told apart: a name already taken skips
        // this preset, while another failure gives up the whole export.
        const bool taken = archive.GetData().count(name) != 0;
        if (archive.AddFile(name, stream))
            continue;
        if (taken)
            continue; // the archive has logged the duplicate; the later preset is left out
        BANK_LOG(LogLevel::Error, "Preset ", name, " could not be exported in the zip");
        return {false, "Cannot export preset " + preset.mId.mName};
    }

    // A bank has one image, chosen by the pack of its first preset. The early return for an empty
    // list is what makes front() valid here.
    AddBankImage(archive, presets.front().mId.mPackName, settings);

    NoteWrittenFolder(path);
    // The target is written only at this point, so each failure above leaves an existing file at
    // that path as it was.
    if (!archive.SaveAtomically(path.string()))
    {
        BANK_LOG(LogLevel::Error, "Cannot write the file ", path.string());
        return {false, "Cannot write the file " + path.string()};
    }
    return {true, {}};
}

namespace
{
struct ReadPreset
{
    PresetData record;
    std::vector<FileToImport> files;
    // The name of the zip entry, kept so that Import can still say which entry failed after the
    // callback has changed the record.
    std::string entry;
};

struct ReadBank
{
    std::vector<ReadPreset> presets;
    // Empty when the bank has no readable image, which Import takes as nothing to write rather
    // than as an error.
    std::optional<std::string> image;
};

// A CException's text without the "(file:line)" that ends it.
std::string WithoutLocation(const std::string& text)
{
    const size_t open = text.rfind('(');
    const size_t colon = text.rfind(':');
    // Cuts only when the text really ends in '(', something, ':', digits and ')'.
    // "Broken(Zip.cpp:42)" becomes "Broken", while "x(a:)" stays whole because there is no digit
    // after the colon.
    if (open == std::string::npos || colon == std::string::npos || colon < open || text.back() != ')' ||
        colon + 2 >= text.size() || text.find_first_not_of("0123456789", colon + 1) != text.size() - 1)
        return text;
    return text.substr(0, open);
}

// Reads every entry on its own: a bad entry is logged and skipped, the others are still read. False when an
// entry or a preset's file list could not be read (a bad bank image changes nothing).
bool ReadEntries(const zip::ZipFile& archive, ReadBank& bank, std::string& firstError)
{
    bool allRead = true;
    for (const auto& [name, content] : archive.GetData())
    {
        try
        {
            const std::string extension = BankWords::kImageExtension;
            // The extension alone decides how an entry is read: as an image when the name ends
            // with it, otherwise as a preset.
            if (name.size() >= extension.size() &&
                name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            {
                try
                {
                    const std::vector<FileToImport> files = ReadFileList(content);
                    // The last file of the list is taken, and a later image entry replaces an
                    // earlier one. The path recorded with it is not used.
                    if (!files.empty())
                        bank.image = files.back().mContent;
                }
                catch (const std::exception& e)
                {
                    BANK_LOG(LogLevel::Error, "Failed to read bank image in imported archive. With error : ", e.what());
                }
                continue;
            }

            size_t end = 0;
            // ReadRecord sets end while the preset is being built, so end is valid for the file
            // list below.
            ReadPreset preset {ReadRecord(content, end), {}, name};
            PresetDataId& id = preset.record.mId;
            // Trimmed before cutting, so leading blanks do not use up the 24 characters.
            id.mPackName = CutCharacters(Trim(id.mPackName), kMaxPackNameLength);
            id.mName = Trim(id.mName);
            // A record without a pack or a name is passed over quietly: it is not logged and does
            // not make the result false.
            if (id.mPackName.empty() || id.mName.empty())
                continue;
            // Done after the check for emptiness. Both names are used to build paths, so
            // characters unfit for a path component are dealt with before the preset leaves this
            // function.
            id.mPackName = SanitizePathComponent(id.mPackName);
            id.mName = SanitizePathComponent(id.mName);
            // A single leftover character is taken as the end of the record's line, not as a file
            // list. Checking end against the size first keeps the unsigned subtraction from
            // wrapping.
            if (end < content.size() && content.size() - end >= 2)
            {
                try
                {
                    preset.files = ReadFileList(content.substr(end));
                }
                catch (const std::exception& e)
                {
                    // The preset still comes in, without the files.
                    BANK_LOG(LogLevel::Error, "Failed to read bank image in imported archive. With error : ", e.what());
                    // Only the first failure is named. allRead is still true at that moment, so
                    // the test has to come before it is cleared.
                    if (allRead)
                        firstError = "the files of " + name + " cannot be read";
                    allRead = false;
                }
            }
            bank.presets.push_back(std::move(preset));
        }
        catch (const std::exception& e)
        {
            BANK_LOG(LogLevel::Error, "Couldn't import file: ", name, " With error : ", e.what());
            if (allRead)
                firstError = "the entry " + name + " is not a preset";
            allRead = false;
        }
        catch (...)
        {
            // Anything thrown that is not a std::exception lands here and costs just this entry.
            BANK_LOG(LogLevel::Error, "Couldn't import file: ", name);
            if (allRead)
                firstError = "the entry " + name + " is not a preset";
            allRead = false;
        }
    }
    return allRead;
}

// The place below root of a recorded path: relative paths are taken from root, absolute ones must lie in it.
std::optional<fs::path> PlaceBelow(const fs::path& root, const std::string& recorded)
{
    std::string name = recorded;
    const fs::path given(recorded);
    if (given.is_absolute())
    {
        // With root /a/b, the path /a/b/c.wav becomes "c.wav". For /a/x.wav the relative form
        // starts with "..", so the recorded path is passed on unchanged and ResolveEntryPath
        // decides.
        const fs::path relative = given.lexically_normal().lexically_relative(root.lexically_normal());
        if (!relative.empty() && *relative.begin() != "..")
            name = relative.generic_string();
    }
    return zip::ResolveEntryPath(root, name);
}

// Where a file goes. An absolute path that the import callback put in place of the bank's own is taken as it
// stands (the callback places samples in their instrument's folder, outside root); any other is placed below root.
std::optional<fs::path> TargetOf(const FileToImport& file, const fs::path& root, const std::set<std::wstring>& fromBank)
{
    const fs::path given(file.mPath);
    // The set holds the paths exactly as the bank recorded them. An absolute path found in it was
    // not changed by the callback and therefore still has to lie below root.
    if (given.is_absolute() && fromBank.count(file.mPath) == 0)
    {
        // Looked for before normalizing, because lexically_normal would fold ".." parts away and
        // hide them.
        for (const fs::path& part : given)
            if (part == "..")
                return std::nullopt;
        return given.lexically_normal();
    }
    return PlaceBelow(root, ToGenericUtf8(file.mPath));
}

// Writes the files of one preset; false when any of them could not be written.
bool WriteAdditionalFiles(const std::vector<FileToImport>& files, const fs::path& root,
                          const std::set<std::wstring>& fromBank)
{
    // A failure does not end the loop: the remaining files are still tried, and those already
    // written stay on disk.
    bool allWritten = true;
    for (const FileToImport& file : files)
    {
        const std::string recorded = ToGenericUtf8(file.mPath);
        const std::optional<fs::path> target = TargetOf(file, root, fromBank);
        if (!target)
        {
            BANK_LOG(LogLevel::Error, "Couldn't import additional file: ", recorded);
            allWritten = false;
            continue;
        }
        const fs::path parent = target->parent_path();
        if (parent.empty())
        {
            BANK_LOG(LogLevel::Error, "Additional file: ", recorded, " has an empty parent directory");
            continue;
        }
        std::error_code error;
        if (!fs::exists(parent, error) && !fs::create_directories(parent, error))
        {
            BANK_LOG(LogLevel::Error, "Additional file: could not creat folder for : ", recorded);
            continue;
        }
        // Written atomically, so an interrupted import does not leave a half-written file under
        // the final name.
        if (!WriteFileAtomically(target->string(), file.mContent))
        {
            BANK_LOG(LogLevel::Error, "Couldn't import additional file: ", recorded);
            allWritten = false;
        }
    }
    return allWritten;
}

bool WriteBankImage(const std::string& content, const BankSettings& settings)
{
    try
    {
        const fs::path folder = PackImagesFolder(settings);
        std::error_code error;
        // An error here is not examined, because a folder that could not be made shows up as a
        // failed write just below.
        fs::create_directories(folder, error);
        // The name is fixed and does not depend on the pack, so the image of the next imported
        // bank goes to the same place.
        const fs::path target = folder / BankWords::kBankImage;
        if (WriteFileAtomically(target.generic_string(), content))
            return true;
        BANK_LOG(LogLevel::Error, "Couldn't write bank image: ", target.generic_string());
    }
    catch (const std::exception& e)
    {
        BANK_LOG(LogLevel::Error, "Couldn't write bank image. With error : ", e.what());
    }
    return false;
}
} // namespace

bool Import(const fs::path& path, std::vector<PresetData>& presets, std::vector<PresetDataId>& failed,
            const ImportCallback& callback, const fs::path& filesRoot, const BankSettings& settings,
            std::string* reason)
{
    std::string why;
    // Hands over the reason on every way out, so the returns below only have to set why. It stays
    // empty when no problem was recorded. why is declared first because the guard refers to it
    // when it runs.
    Velmora::ScopeExit giveReason([&] {
        if (reason != nullptr)
            *reason = why;
    });
    std::error_code error;
    // The overload with an error code answers false for a missing path instead of throwing, so
    // that case is refused here as well.
    if (!fs::is_regular_file(path, error))
    {
        BANK_LOG(LogLevel::Error, "can only import regular files : ", path.string());
        why = "it is not a regular file";
        return false;
    }

    zip::ZipFile archive;
    try
    {
        std::string cause;
        const std::unique_ptr<std::streambuf> buffer = platform::OpenRegularFileForReading(
            path.string(), std::numeric_limits<size_t>::max(), cause);
        if (buffer == nullptr)
            throw std::runtime_error("cannot open the file: " + cause);
        std::istream in(buffer.get());
        archive.ReadFrom(in);
    }
    catch (const Velmora::CException& e)
    {
        BANK_LOG(LogLevel::Error, "Preset bank refused, nothing imported: ", path.string(), " With error : ", e.what());
        // The log line above keeps the source location; the reason given to the caller has it
        // removed.
        why = WithoutLocation(e.what());
        return false;
    }
    catch (const std::exception& e)
    {
        BANK_LOG(LogLevel::Error, "Preset bank refused, nothing imported: ", path.string(), " With error : ", e.what());
        why = e.what();
        return false;
    }
    if (archive.GetDirectoryEntries().empty())
    {
        BANK_LOG(LogLevel::Error, "Not a preset bank: ", path.string());
        why = "it is not a preset bank";
        return false;
    }

    ReadBank bank;
    bool result = ReadEntries(archive, bank, why);
    if (bank.image && !WriteBankImage(*bank.image, settings))
    {
        // ReadEntries may already have given a reason, and the first one is kept. A failed image
        // does not stop the presets from coming in.
        if (result)
            why = "its bank picture cannot be written";
        result = false;
    }

    // Collected apart and appended at the end, so the caller's list is not touched while callbacks
    // can still throw.
    std::vector<PresetData> imported;
    for (ReadPreset& preset : bank.presets)
    {
        // The hook and the conversion may throw: that entry is left out, the others still come in.
        auto refuse = [&](const std::string& text) {
            if (result)
                why = "the entry " + preset.entry + " cannot be imported";
            result = false;
            if (text.empty())
                BANK_LOG(LogLevel::Error, "Couldn't import file: ", preset.entry);
            else
                BANK_LOG(LogLevel::Error, "Couldn't import file: ", preset.entry, " With error : ", text);
        };
        try
        {
            // Filled before the callback runs, because the callback may replace paths. TargetOf
            // needs the original ones to recognize which absolute paths it put in.
            std::set<std::wstring> fromBank;
            for (const FileToImport& file : preset.files)
                fromBank.insert(file.mPath);
            if (callback)
                callback(preset.record, preset.files);
            if (!WriteAdditionalFiles(preset.files, filesRoot, fromBank))
            {
                // A preset whose files could not be written is reported through this list, with
                // the identity as the callback left it. It changes neither the result nor the
                // reason.
                failed.push_back(preset.record.mId);
                continue;
            }
            preset.record.mId.ConvertLegacyTaxonomy();
            // The record is moved from, so this has to be the last use of it in the round.
            imported.push_back(std::move(preset.record));
        }
        catch (const std::exception& e)
        {
            refuse(e.what());
        }
        catch (...)
        {
            refuse({});
        }
    }
    // Runs even when result is false: the entries that could be read are added behind what the
    // caller's list already held.
    presets.insert(presets.end(), std::make_move_iterator(imported.begin()), std::make_move_iterator(imported.end()));
    return result;
}
} // namespace JuceVelmoraLib
