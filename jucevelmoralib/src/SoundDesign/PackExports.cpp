// The sound designer's text exports of a pack (identity CSV, comments, artists, spelling findings) and the
// import of edited comments back into the preset files.
#include "jucevelmoralib/src/SoundDesign/SoundDesignerModeController.h"
#include "platform/SafeFile.h"

#include "basictools/AtomicFile.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "platform/KnownFolders.h"

#include <charconv>
#include <filesystem>
#include <istream>
#include <limits>
#include <memory>
#include <sstream>

namespace JuceVelmoraLib::SoundDesignManager
{
namespace fs = std::filesystem;

namespace
{
// Goes between the cells of the exports. ImportComments also accepts a comma in its place.
constexpr char kSeparator = ';';

// Keeps free text from opening another column: "Warm; wide" becomes "Warm. wide". The length does
// not change.
std::string WithoutSeparators(std::string text)
{
    for (char& c : text)
        if (c == kSeparator)
            c = '.';
    return text;
}

// True only when the whole text parses: "-12.5" is a number, "-12 dB" is not, because parsing
// stops before the end.
bool IsNumber(const std::string& text)
{
    double value = 0.0;
    // std::from_chars refuses a leading plus, so it is stepped over and "+7" is parsed as "7".
    const char* begin = text.data() + (text.rfind('+', 0) == 0 ? 1 : 0);
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(begin, end, value);
    return error == std::errc() && at == end && begin != end;
}

// A text a spreadsheet would read as a formula is quoted with an apostrophe; numbers stay numbers.
std::string CellText(const std::string& text)
{
    // The number test runs only behind one of these four characters: "-12" passes unchanged,
    // "-Sub" becomes "'-Sub".
    if (!text.empty() && (text.front() == '=' || text.front() == '+' || text.front() == '-' || text.front() == '@') &&
        !IsNumber(text))
        return "'" + text;
    return text;
}

// First cell of a line in the comments export. ImportComments resolves the same text below the
// presets root, so the order of instrument, Factory or User, pack and name has to match the folder
// layout there.
std::string RelativePresetPath(const PresetDataId& id)
{
    return InstrumentCatalog::GetDisplayName(static_cast<uint32_t>(id.mInstrumentId), true) + "/" +
           (id.mIsFactory ? PresetWords::kFactory : PresetWords::kUser) + "/" + id.mPackName + "/" + id.mName;
}

// The comments file's relative path, confined: every component a plain name and the whole a regular file inside
// the presets folder. Empty when it is not.
fs::path ConfinedPresetFile(const fs::path& root, const std::string& relative)
{
    // An absolute part would replace the root in the append below instead of extending it.
    if (relative.empty() || relative.front() == '/')
        return {};
    fs::path path = root;
    for (const fs::path& part : fs::u8path(relative))
    {
        const std::string component = part.string();
        // A component has to come through SanitizePathComponent unchanged. The empty one is what
        // path iteration yields for a trailing slash, as in "Pack/".
        if (component.empty() || SanitizePathComponent(component) != component)
            return {};
        path /= part;
    }
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error);
    const fs::path base = fs::weakly_canonical(root, error);
    // symlink_status does not follow a final link, so a preset name that is itself a link is
    // refused as well as a folder or a missing file.
    if (error || !fs::is_regular_file(fs::symlink_status(path, error)))
        return {};
    // Compared component by component, not as text, so "/p/Presets2" does not count as lying
    // inside "/p/Presets". The path is inside when every component of the base was matched.
    const auto [rootEnd, inside] = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    return rootEnd == base.end() ? path : fs::path();
}
} // namespace

// The folder comes from the preset manager's stored value. The desktop stands in when there is no
// manager, no value or an empty one. The result is also kept in mExportFolder.
std::string SoundDesignerModeController::ExportFolder()
{
    std::string folder;
    if (mPresetManager == nullptr || !mPresetManager->FindSlotValue("SoundDesign_export_folder_path", folder, 0) ||
        folder.empty())
        folder = platform::DesktopFolder();
    mExportFolder = folder;
    return folder;
}

// On failure the Error status is already set here, so callers set their own success text only
// after a true result.
bool SoundDesignerModeController::WriteExport(const std::string& path, const std::string& text)
{
    if (WriteFileAtomically(path, text))
        return true;
    CLOG("preset", LogLevel::Error, "Cannot write ", path);
    SetStatus(Error, "Error when trying to open file");
    return false;
}

// Ends a cancelled export in one place: progress is filled and the warning set, and the caller
// only has to return. It acts on nothing but CancelRequested.
bool SoundDesignerModeController::ExportCancelled()
{
    if (mTaskState.load() != CancelRequested)
        return false;
    mProgress.store(1.0);
    SetStatus(Warning, "Export cancelled");
    return true;
}

// Writes one row per preset whose file can be found and read. The cells come from the listed id;
// reading the file only decides whether the row appears.
void SoundDesignerModeController::ExportPackToCsv()
{
    SetStatus(Success, "Exporting " + mPackName + " to CSV");
    // Cancelled while waiting for the browser: nothing to write yet.
    const std::vector<PresetDataId> presets = SourcePresets();
    if (ExportCancelled())
        return;
    const std::string path = ExportFolder() + "/" + SanitizePathComponent(mPackName) + ".csv";
    std::ostringstream out;
    out << "Preset";
    // The order has to match the cells streamed for each row in the loop below.
    for (const char* name : {"Designer", "Bank", "Instrument", "Type", "Subtype", "Artist", "Comment", ""})
        out << kSeparator << name;
    out << '\n';
    for (const PresetDataId& id : presets)
    {
        PresetData preset;
        std::string file;
        bool locked = false;
        {
            // The lock covers the path lookup only and is released before the file is read from
            // disk.
            std::unique_ptr<juce::MessageManager::Lock::ScopedTryLockType> held;
            locked = LockMessageManager(held);
            if (locked)
                file = Browser().GetPresetFilePath(id, true);
        }
        // A wait for the browser that gave up was cancelled.
        if (locked &&
            (file.empty() || !PresetData::ReadPresetFile(fs::u8path(file), preset, PresetData::eRead_Convert)))
            continue;
        // Tested before the row is added: a cancel noticed at the fourth preset leaves at most
        // three rows in the file. ExportCancelled runs only after a successful write, so its
        // warning does not cover a write error.
        if (mTaskState.load() == CancelRequested)
        {
            // What was written so far is kept.
            if (WriteExport(path, out.str()))
                ExportCancelled();
            return;
        }
        // A negative id turns into a very large unsigned value, fails this bound too, and leaves
        // the cell empty.
        const std::string instrument = static_cast<uint32_t>(id.mInstrumentId) < InstrumentCatalog::Size
                                           ? InstrumentCatalog::GetName(static_cast<uint32_t>(id.mInstrumentId))
                                           : std::string();
        out << CellText(id.mName) << kSeparator << CellText(id.mSoundDesigner) << kSeparator << CellText(id.mPackName)
            << kSeparator << instrument << kSeparator << id.mType << kSeparator << id.mSubtype << kSeparator
            << CellText(id.mArtist) << kSeparator << CellText(WithoutSeparators(id.mComment)) << '\n';
        // With four presets each row adds 0.25. The division is reached only inside the loop, so
        // the size is not zero.
        mProgress.store(mProgress.load() + 1.0 / static_cast<double>(presets.size()));
    }
    if (WriteExport(path, out.str()))
        SetStatus(Success, "Successfully exported to CSV");
}

// Works from the ids alone and opens no preset file. Each line is a relative path, a separator and
// the comment, the form ImportComments reads back.
void SoundDesignerModeController::ExportComments()
{
    SetStatus(Success, "Exporting comments to text");
    const std::vector<PresetDataId> presets = SourcePresets();
    if (ExportCancelled())
        return;
    std::ostringstream out;
    for (const PresetDataId& id : presets)
    {
        out << RelativePresetPath(id) << kSeparator << WithoutSeparators(id.mComment) << '\n';
        mProgress.store(mProgress.load() + 1.0 / static_cast<double>(presets.size()));
    }
    const bool written = WriteExport(ExportFolder() + "/" + SanitizePathComponent(mPackName) + "_COMMENTS.csv",
                                     out.str());
    // Progress is completed even when the write failed; the error status from WriteExport then
    // stays in place.
    mProgress.store(1.0);
    if (written)
        SetStatus(Success, "Successfully exported comments to text");
}

// Writes name and artist pairs without a header row. A standard exception on the way is logged and
// shown as an error, and progress still reaches its end.
void SoundDesignerModeController::ExportArtists()
{
    SetStatus(Success, "Exporting artists to csv");
    mProgress.store(0.0);
    try
    {
        const std::vector<PresetDataId> presets = SourcePresets();
        if (ExportCancelled())
            return;
        std::ostringstream out;
        for (const PresetDataId& id : presets)
        {
            out << CellText(id.mName) << kSeparator << CellText(id.mArtist) << '\n';
            mProgress.store(mProgress.load() + 1.0 / static_cast<double>(presets.size()));
        }
        WriteExport(ExportFolder() + "/" + SanitizePathComponent(mPackName) + "_ARTISTS.csv", out.str());
    }
    catch (const std::exception& error)
    {
        CLOG("preset", LogLevel::Error, "Could not generate artist file for pack ", error.what());
        SetStatus(Error, "Error when trying to open file");
    }
    mProgress.store(1.0);
}

void SoundDesignerModeController::ExportSpellIssues()
{
    SetStatus(Success, "Exporting spell issues to text");
    std::ostringstream out;
    // Only issues filed under this code are listed, one message per line. With none found, an
    // empty file is still written.
    if (const auto found = mWarnings.Issues().find(44); found != mWarnings.Issues().end())
        for (const PresetValidationIssue& issue : found->second)
            out << issue.mMessage << '\n';
    const bool written = WriteExport(ExportFolder() + "/preset_spell_issues.txt", out.str());
    mProgress.store(1.0);
    if (written)
        SetStatus(Success, "Successfully exported spell issues to text");
}

// Handles one line at a time and stops at the first that cannot be split, loaded or written.
// Comments stored by earlier lines stay in their presets.
void SoundDesignerModeController::ImportComments()
{
    SetStatus(Busy, "Importing comments into presets");
    std::string why;
    const std::unique_ptr<std::streambuf> file = platform::OpenRegularFileForReading(
        mImportFilePath, std::numeric_limits<size_t>::max(), why);
    if (file == nullptr)
    {
        CLOG("common", LogLevel::Error, "Comments not imported from ", mImportFilePath, ": ", why);
        SetStatus(Error, "Error when trying to open file");
        return;
    }
    std::istream in(file.get());
    const fs::path root = mPresetManager != nullptr ? mPresetManager->GetPresetRoot() : fs::u8path(GetPresetsFolder());
    std::string line;
    while (true)
    {
        if (mTaskState.load() == CancelRequested)
            return;
        if (!std::getline(in, line))
            break;
        // Files with CRLF line ends leave the carriage return behind. It would end up in the
        // comment and hide a closing quote from the test below.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t comma = line.find(',');
        const size_t semicolon = line.find(kSeparator);
        // A blank line has no separator either, so it also ends the import.
        if (comma == std::string::npos && semicolon == std::string::npos)
        {
            SetStatus(Error, "Bad formatted: " + line);
            return;
        }
        // The earlier separator, unless only the later one leaves a preset file on its left (a name with ",").
        size_t cut = std::min(comma, semicolon);
        const size_t later = std::max(comma, semicolon);
        // For "Synth/User/Pack/Pad, soft;Warm" the comma comes first but "Pad" is no file, while
        // "Pad, soft" is, so the cut moves to the semicolon. With a single separator the later
        // position is npos, the largest value, and the cut stays.
        if (later != std::string::npos && ConfinedPresetFile(root, line.substr(0, cut)).empty() &&
            !ConfinedPresetFile(root, line.substr(0, later)).empty())
            cut = later;
        const fs::path file = ConfinedPresetFile(root, line.substr(0, cut));
        // A line ending in its separator gives an empty comment, which clears the one in the
        // preset.
        std::string comment = line.substr(cut + 1);
        // Removes one enclosing pair of quotes. The size test keeps a comment that is a single
        // quote character from being treated as a pair.
        if (comment.size() > 1 && comment.front() == '"' && comment.back() == '"')
            comment = comment.substr(1, comment.size() - 2);
        PresetData preset;
        if (file.empty() || !PresetData::ReadPresetFile(file, preset, PresetData::eRead_Convert))
        {
            SetStatus(Error, "Cannot load preset " + line);
            return;
        }
        preset.mId.mComment = comment;
        if (!PresetData::WritePresetFile(file, preset))
        {
            SetStatus(Error, "Cannot write comment for " + line);
            return;
        }
    }
    SetStatus(Success, "Successfully import comments into presets");
}
} // namespace JuceVelmoraLib::SoundDesignManager
