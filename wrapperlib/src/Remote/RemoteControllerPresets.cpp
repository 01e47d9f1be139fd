// "next", "prev", "load*", "list*", "get_preset*", "import", "export", "save*", "deletebank" and
// "smooth_preset_transition": presets and banks through the preset manager and its browser controller.
#include "basictools/CLog.h"
#include "ipc/src/NamedPipeServer.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetBank.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"
#include "jucevelmoralib/src/Utils/ConfinedFiles.h"
#include "wrapperlib/src/Remote/ConsoleNumbers.h"
#include "wrapperlib/src/Remote/ConsoleWriteRule.h"
#include "wrapperlib/src/Remote/IConsoleHost.h"
#include "wrapperlib/src/Remote/RemoteController.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <tuple>

namespace WrapperLib
{
namespace
{
namespace fs = std::filesystem;
using JuceVelmoraLib::InstrumentCatalog;

// An empty reply from load, import, save or saveto means success, so a failure in those commands
// has to come back as one of these texts or another non-empty one.
const char* const kNoPresetManager = "Error: no preset manager";
// Also the reply when a row's file lies outside the preset root: the client is told no more than
// that the preset was not found, while the log names the path.
const char* const kNotFound = "Error: preset not found.";
const char* const kFailedLoad = "Error: failed to load preset";
// Passed by ExportBank as the instrument to select, so the bank's presets are asked for under this
// id.
constexpr int kProductInstrument = 87;
// LoadPreset compares a match with this id to keep such presets out of parts 1 and 2; the main
// slot accepts them.
constexpr int kMultiInstrument = 60;

// Fallback for ListPresets, when the factory bank serves but the browser has no notice of its own
// to quote.
constexpr const char* kLibraryNotServed = "The preset library is not served";

// Throws instead of returning an error text, so a caller can use the reference and its model
// without testing either. The two messages separate a browser not created yet from one whose
// database failed to open.
JuceVelmoraLib::PresetBrowserController& RequireBrowser(IConsoleHost& host)
{
    JuceVelmoraLib::PresetBrowserController* browser = host.GetPresetBrowser();
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    // A browser whose database could not be opened (an unwritable, full or missing data folder) has no model.
    if (!browser->HasModel())
        throw std::runtime_error("The preset library is unavailable: its database could not be opened");
    return *browser;
}

// The browser, for a command that writes the library: while the factory bank serves from memory in its place
// (the database could not be opened, another program holds its lock, or a new library is being filled) the write
// is refused with the reason.
JuceVelmoraLib::PresetBrowserController& RequireWritableLibrary(IConsoleHost& host)
{
    // RequireBrowser comes first, so a missing browser or model has already thrown before the
    // state of the library is asked.
    JuceVelmoraLib::PresetBrowserController& browser = RequireBrowser(host);
    if (browser.IsFactoryBankOnly())
    {
        // The order picks the most precise reason: a lock held elsewhere, then a filling that will
        // end by itself, and last the general case of a database that could not be opened.
        if (browser.GetLibraryNotice() == JuceVelmoraLib::PresetBrowserController::kLockedNotice)
            throw std::runtime_error(JuceVelmoraLib::PresetBrowserController::kLockedNotice);
        if (browser.IsLibraryFilling())
            throw std::runtime_error(
                "The preset library is being filled from the preset folder: try again in a moment");
        throw std::runtime_error("The preset library is unavailable: its database could not be opened");
    }
    return browser;
}

// An instrument named by its code name or, when allowDisplayName, its display name; 0 when none.
int FindInstrumentId(const std::string& text, bool allowDisplayName)
{
    // 0 means both "no text" and "no such instrument". Callers that must tell these apart test the
    // text itself, as LoadPreset does with instrument.empty().
    if (text.empty())
        return 0;
    // The code name wins: the display name is looked up only when the code name gave 0 and the
    // caller allows it. The load commands and their completion allow it, list_presets does not.
    uint32_t id = InstrumentCatalog::FindIdByName(text);
    if (id == 0 && allowDisplayName)
        id = InstrumentCatalog::FindIdByDisplayName(text);
    return static_cast<int>(id);
}

// Puts the break between lines and none at the end, so two names give "a\nb" and an empty list
// gives an empty text.
std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i > 0 ? "\n" : "") + lines[i];
    return text;
}

// A name the sanitiser keeps as it is: a single safe path component.
bool IsSafeName(const std::string& name)
{
    // Comparing with the sanitiser's own result refuses a name it would alter, instead of saving
    // under a name the user did not type. The empty name is tested apart.
    return !name.empty() && JuceVelmoraLib::SanitizePathComponent(name) == name;
}

// The reply of an import that read `read` presets and saved `saved` of them: success only when all were saved.
std::string ImportedReply(const std::string& path, size_t read, size_t saved)
{
    // Both conditions count: with read 0 and saved 0 the numbers agree, yet nothing was imported,
    // so that case must fall through to the error. With read 5 and saved 3 the text becomes "3 of
    // its 5 presets could be saved".
    if (read > 0 && saved == read)
        return {};
    const std::string what = read == 0 ? "it holds no preset"
                                       : std::to_string(saved) + " of its " + std::to_string(read) +
                                             " presets could be saved (is the disk full?)";
    CLOG(RemoteController::kLogCategory, LogLevel::Error, "import of ", path, ": ", what);
    return "Error: An error occured while importing " + path + ": " + what;
}

// A preset as the library knows it: name, bank, factory flag and instrument id.
using PresetIdentity = std::tuple<std::string, std::string, bool, int>;

// Whether each preset of the library has a file to read: its own, or for a factory preset the data folder lost,
// the bundle's copy. A row without a path counts as readable.
std::map<PresetIdentity, bool> ReadablePresets(JuceVelmoraLib::PresetBrowserController& browser)
{
    // Built with one query over the library, so ListPresets can look presets up in memory instead
    // of querying for each one.
    std::map<PresetIdentity, bool> readable;
    browser.GetModel().GetDatabase().Execute(
        JuceVelmoraLib::SqlText("SELECT pi.name, p.name, p.factory, pi.instrument_key, pi.file_path FROM Preset_Id "
                                "pi INNER JOIN Packs p ON p.key_id = pi.pack"),
        [&](int columns, char** values, char**) {
            // The callback reads columns 0 to 4 in the order of the SELECT; a change to the column
            // list has to be made in both places.
            if (columns < 5)
                return 0;
            // A NULL column arrives as a null pointer, which must not reach the std::string
            // constructor; it is read as an empty text, and as instrument 0 after atoi.
            const auto text = [&](int column) { return std::string(values[column] ? values[column] : ""); };
            const std::string path = text(4);
            // With an error_code, fs::exists reports a failure as false instead of throwing inside
            // the database callback. The bundle's copy is then tried.
            std::error_code error;
            const bool present = path.empty() || fs::exists(path, error) ||
                                 !browser.BundledFactoryCopy(fs::path(path)).empty();
            // Several rows can share one identity. The first access creates the entry as false,
            // and the "or" below keeps it true once one of the rows has a file, whatever the order
            // of the rows.
            bool& entry = readable[{text(0), text(1), text(2) == "1", std::atoi(text(3).c_str())}];
            entry = entry || present;
            return 0;
        });
    return readable;
}

// Whether path names a regular file, looked at without waiting on it (a FIFO opens at once and is refused).
bool IsRegularFile(const std::string& path)
{
    // O_NOCTTY keeps a terminal device from becoming the process's controlling terminal, and
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile. Symbolic links are
    // followed, so a link to a regular file passes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat status
    {};
    // The type is asked of the open descriptor, so it describes the very file that was opened. A
    // failed fstat counts as not regular.
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    return regular;
}
} // namespace

// Serves both "next" and "prev" over the browser's current result list, so the step follows
// whatever that list holds at the moment. The list wraps around at both ends.
std::string RemoteController::RunStep(const Tokens& words)
{
    JuceVelmoraLib::PresetBrowserController& browser = RequireBrowser(*mHost);
    // Only the exact word "next" steps forward; another command name routed here would step
    // backwards.
    const int step = words.Get(0) == "next" ? 1 : -1;
    auto& model = browser.GetModel();
    const auto& rows = model.GetResultList();
    const int count = static_cast<int>(rows.size());
    if (count == 0)
        return kFailedLoad;
    // Without a current entry, "next" starts at the first and "prev" at the last.
    const int current = browser.FindCurrentRow();
    // Adding count before the modulo keeps the sum from going negative, where % would give a
    // negative index. With 5 rows, "prev" from row 0 gives (0 + 5 - 1) % 5 = 4, and "next" from
    // row 4 gives (4 + 5 + 1) % 5 = 0. A current row at or past the end is treated like no current
    // row.
    const int index = current < 0 || current >= count ? (step > 0 ? 0 : count - 1) : (current + count + step) % count;
    // The path comes from a library row, so it is checked against the preset root before the
    // browser is asked to load it.
    if (!JuceVelmoraLib::IsInside(model.GetPresetRoot(), rows[static_cast<size_t>(index)].mFilePath))
    {
        CLOG(kLogCategory, LogLevel::Warning,
             "preset outside the preset root refused: ", rows[static_cast<size_t>(index)].mFilePath);
        return kNotFound;
    }
    if (!browser.LoadPresetOfRow(index))
        return kFailedLoad;
    // Set only after the browser accepted the load; the refusals above leave it as it was.
    mAwaitLoad = true;
    return "Loaded preset: " + model.GetCurrentPreset().mName;
}

std::string RemoteController::RunLoad(const Tokens& words)
{
    // The count includes the command word: 2 to 4 words are one to three arguments.
    if (words.size() < 2 || words.size() > 4)
        return "Error: incorrect number of arguments in command '" + words[0] + "'.\nusage: " + words[0] +
               " preset [bank] [instrument]";
    // The slot is read from the command's own name: "load1" gives 1, "load2" gives 2, and anything
    // else the main slot 0. Words left out are passed on as empty texts.
    const uint32_t slot = words[0] == "load1" ? 1 : words[0] == "load2" ? 2 : 0;
    return LoadPreset(slot, words.Get(1), words.Get(2), words.Get(3));
}

// Checks the instrument and bank names, looks for matching preset files, and loads only when
// exactly one is found. Zero matches and several matches get different replies, so the user knows
// whether to correct the name or to add a bank or instrument.
std::string RemoteController::LoadPreset(uint32_t slot, const std::string& preset, const std::string& bank,
                                         const std::string& instrument)
{
    JuceVelmoraLib::PresetBrowserController& browser = RequireBrowser(*mHost);
    const int instrumentId = FindInstrumentId(instrument, true);
    // An unknown name also yields 0, the value for "no instrument given". Without this test a
    // misspelt instrument would be searched for as if none had been named.
    if (!instrument.empty() && instrumentId == 0)
        return "Error: unknown instrument " + instrument;
    if (!bank.empty() && !browser.PackExists(bank))
        return "Error: unknown bank " + bank;
    // A part command with empty arguments, such as load1 "", skips the search and hands the
    // browser an empty path for that part. The main slot does not take this way: there the same
    // input goes on to the search.
    if (slot != 0 && preset.empty() && bank.empty() && instrument.empty())
    {
        browser.LoadPresetFromPath(0, static_cast<int>(slot), std::string(), 3);
        return {};
    }
    std::vector<std::pair<std::string, int>> matches;
    browser.FindPresetFiles(matches, preset, bank, instrumentId);
    if (matches.empty())
        return kNotFound;
    // Nothing is loaded on an ambiguous name. The paths are listed because the matches may share
    // the preset's name.
    if (matches.size() > 1)
    {
        std::vector<std::string> paths;
        for (const auto& match : matches)
            paths.push_back(match.first);
        return "Error: ambiguous preset. Could be:\n" + JoinLines(paths);
    }
    const auto& [path, matchInstrument] = matches.front();
    // Tested after the search, because the instrument of a preset is known only from its match
    // when the user did not name one.
    if (slot != 0 && matchInstrument == kMultiInstrument)
        return "Error: can't load an Tonarium preset in a part.";
    // The rows name files; only one inside the preset root is loaded.
    if (!JuceVelmoraLib::IsInside(browser.GetModel().GetPresetRoot(), path))
    {
        CLOG(kLogCategory, LogLevel::Warning, "preset outside the preset root refused: ", path);
        return kNotFound;
    }
    if (!browser.LoadPresetFromPath(0, static_cast<int>(slot), path, 3))
        return kFailedLoad;
    mAwaitLoad = true;
    return {};
}

std::string RemoteController::CompleteLoad(const Tokens& words, size_t index)
{
    // The index is the word's position after the command: in "load preset bank instrument" the
    // preset is 1, the bank 2 and the instrument 3. Other positions complete to nothing.
    switch (index)
    {
    case 1: return CompletePresetName(words);
    case 2: return CompleteBankName(words);
    case 3: return CompleteInstrumentName(words);
    default: return {};
    }
}

std::string RemoteController::CompletePresetName(const Tokens& words)
{
    JuceVelmoraLib::PresetBrowserController& browser = RequireBrowser(*mHost);
    // The other words narrow the choice only when they name something that exists. A half-typed
    // bank is dropped, as filtering by it would leave no names to offer.
    const std::string bank = browser.PackExists(words.Get(2)) ? words.Get(2) : std::string();
    std::vector<std::string> names;
    browser.FindPresetNames(names, words.Get(1), bank, FindInstrumentId(words.Get(3), true));
    return JoinLines(names);
}

std::string RemoteController::CompleteBankName(const Tokens& words)
{
    JuceVelmoraLib::PresetBrowserController& browser = RequireBrowser(*mHost);
    // Same rule with the roles exchanged: the preset word filters the banks only if a preset of
    // that name exists.
    const std::string preset = browser.PresetNameExists(words.Get(1)) ? words.Get(1) : std::string();
    std::vector<std::string> names;
    browser.FindBankNames(names, words.Get(2), preset, FindInstrumentId(words.Get(3), true));
    return JoinLines(names);
}

std::string RemoteController::CompleteInstrumentName(const Tokens& words)
{
    JuceVelmoraLib::PresetBrowserController& browser = RequireBrowser(*mHost);
    // Both earlier words are filters here, and each is dropped on its own when it does not exist.
    const std::string preset = browser.PresetNameExists(words.Get(1)) ? words.Get(1) : std::string();
    const std::string bank = browser.PackExists(words.Get(2)) ? words.Get(2) : std::string();
    std::vector<std::string> names;
    browser.FindInstrumentNames(names, words.Get(3), preset, bank);
    return JoinLines(names);
}

std::string RemoteController::RunSmoothTransition(const Tokens& words)
{
    // The words are compared exactly, so "ON", "1" or a missing argument leave the setting alone
    // and return the error.
    if (words.Get(1) == "on")
    {
        mHost->SetSmoothPresetTransition(true);
        return "Successfully enabled smooth preset transition";
    }
    if (words.Get(1) == "off")
    {
        mHost->SetSmoothPresetTransition(false);
        return "Successfully disabled smooth preset transition";
    }
    return "Error: invalid parameter, please use 'on' or 'off'";
}

std::string RemoteController::RunList(const Tokens& words)
{
    // The kinds are 0 for factory, 1 for user and 2 for both. An argument other than
    // "factory_only" is not refused: it lists both.
    return ListPresets(words.Get(1) == "factory_only" ? 0 : 2, std::string(), 0);
}

std::string RemoteController::RunListPresets(const Tokens& words)
{
    // "all", an empty word and any unknown word give kind 2, so an empty first argument can be
    // used to reach the bank and instrument filters.
    const int kind = words.Get(1) == "factory" ? 0 : words.Get(1) == "user" ? 1 : 2;
    int instrumentId = 0;
    if (!words.Get(3).empty())
    {
        // Code names only. An unknown name must stop here, because instrumentId 0 makes
        // ListPresets go through every instrument.
        instrumentId = FindInstrumentId(words.Get(3), false);
        if (instrumentId == 0)
            return "Could not find instrument " + words.Get(3);
    }
    return ListPresets(kind, words.Get(2), instrumentId);
}

// Goes instrument by instrument, because the third column of the reply is the display name of the
// instrument and is looked up once per key. Each line holds preset, bank and instrument in quotes,
// the order the load commands take their arguments in.
std::string RemoteController::ListPresets(int kind, const std::string& bank, int instrumentId)
{
    JuceVelmoraLib::PresetBrowserController& browser = RequireBrowser(*mHost);
    const std::map<PresetIdentity, bool> readable = ReadablePresets(browser);
    size_t gone = 0;
    std::string reply;
    for (const std::string& key : browser.GetModel().GetInstrumentKeys())
    {
        const std::optional<long long> parsed = ConsoleNumbers::ParseInteger(key);
        // Keys are texts. One that is no number, or lies outside 1 to 999999, becomes 0, so the
        // narrowing cast to int cannot overflow: "42" gives 42, "1000000" gives 0.
        const int id = parsed && *parsed > 0 && *parsed < 1000000 ? static_cast<int>(*parsed) : 0;
        if (instrumentId != 0 && id != instrumentId)
            continue;
        const std::string display = InstrumentCatalog::GetDisplayName(static_cast<uint32_t>(id), true);
        for (const auto& preset :
             browser.GetPresetsByTypesAndPacks(2, bank, kind, std::string(), id, std::string(), {}, false))
        {
            // A row whose file is gone (deleted behind the library's back) names nothing to load.
            const auto found = readable.find({preset.mName, preset.mPackName, preset.mIsFactory, preset.mInstrumentId});
            // Only a preset known to have no file is left out. One that the map does not contain
            // is listed.
            if (found != readable.end() && !found->second)
            {
                ++gone;
                continue;
            }
            reply += "\"" + preset.mName + "\" \"" + preset.mPackName + "\" \"" + display + "\"\n";
        }
    }
    if (gone > 0)
        CLOG(kLogCategory, LogLevel::Notice, gone, " presets of the library are not listed: their files are gone");
    // While the factory bank serves in the library's place the user's presets are not listed: the reply says why.
    if (kind != 0 && browser.IsFactoryBankOnly())
    {
        const std::string notice = browser.IsLibraryFilling()
                                       ? std::string("The preset library is being filled from the preset folder")
                                       : browser.GetLibraryNotice();
        reply += "User presets are not listed: " + (notice.empty() ? std::string(kLibraryNotServed) : notice) + "\n";
    }
    return reply;
}

std::string RemoteController::RunGetPreset(const Tokens& words)
{
    if (words.size() > 1)
        return "Error: You don't need to provide arguments to this command.\n";
    const std::string& word = words[0];
    // As with the load commands, the slot comes from the command's name, and names other than the
    // two part commands mean the main slot.
    return GetPresetInfo(word == "get_preset1" ? 1 : word == "get_preset2" ? 2 : 0);
}

std::string RemoteController::GetPresetInfo(uint32_t slot)
{
    JuceVelmoraLib::IPresetManager* manager = mHost->GetPresetManager();
    if (manager == nullptr)
        return kNoPresetManager;
    const JuceVelmoraLib::PresetData& current = manager->GetCurrentPreset();
    if (slot == 0)
        return current.mId.mName + "\n" + current.mId.mPackName;
    // Slots count from 1 and mChildren from 0, so slot 2 needs at least two children and reads
    // mChildren[1]. A preset without that part gives an empty reply, not an error.
    if (current.mChildren.size() < slot)
        return {};
    const JuceVelmoraLib::PresetDataId& part = current.mChildren[slot - 1];
    return part.mName + "\n" + part.mPackName;
}

std::string RemoteController::RunImport(const Tokens& words)
{
    // The usage text is taken from the command table, so the error and the help cannot drift
    // apart.
    if (words.size() != 2)
        return "Error: incorrect number of arguments in command 'import'.\nusage:\n" + GetCommand("import").usage;
    return ImportFile(words[1]);
}

// Checks the path, the extension, the manager, the library and the file, in that order, then picks
// the importer by extension: playlist, SysEx, and otherwise a preset or bank file. Since the
// library check comes before the choice, a playlist is refused too while the library cannot be
// written.
std::string RemoteController::ImportFile(const std::string& path)
{
    // This also guarantees a '/' in the path, so the search for the start of the file name below
    // cannot fail.
    if (path.empty() || path.front() != '/')
        return "Error: path must be absolute: " + path;
    // The extension is the file name's: a dot in a folder's name does not count.
    const size_t nameStart = path.rfind('/') + 1;
    const size_t dot = path.rfind('.');
    // For "/a.b/file" the last dot is at 2 and the name starts at 5, so the path is refused. For
    // "/x/Set.bank" the dot lies inside the name and the extension is ".bank".
    if (dot == std::string::npos || dot < nameStart)
        return "Error: the file name has no extension (a preset bank, a playlist or a SysEx file is expected): " + path;
    const std::string extension = path.substr(dot);
    JuceVelmoraLib::IPresetManager* manager = mHost->GetPresetManager();
    if (manager == nullptr)
        return kNoPresetManager;
    RequireWritableLibrary(*mHost);
    if (!IsRegularFile(path))
        return "Error: not a regular file: " + path;
    // Null when the manager does not implement this link; the import then runs the same way
    // without recording the event.
    auto* usage = dynamic_cast<IPresetManagerLink*>(manager);

    JuceVelmoraLib::PlaylistController* playlists = mHost->GetPlaylistController();
    // Compared with the case as typed, unlike ".syx" below, which is matched in lower case so that
    // ".SYX" works too.
    if (playlists != nullptr && extension == playlists->GetPlaylistFileExtension())
        return playlists->Import(path) ? std::string() : "Error: Couldn't import playlist";

    std::string lower = extension;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 have where char is signed.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == ".syx")
    {
        std::vector<JuceVelmoraLib::PresetData> converted;
        if (usage != nullptr)
            usage->RecordUsageEvent("Preset", "Import Sysex", 1);
        if (manager->HasSysexReader())
            manager->ImportSysexBank(path, converted, "User");
        // One test covers two cases: a manager without a SysEx reader, where no conversion was
        // tried, and a file that gave no presets.
        if (converted.empty())
            return "Error: The Sysex file could not be converted.";
        return ImportedReply(
            path, converted.size(),
            manager->AddPresetsToDataBase(std::move(converted), manager->GetPresetParamWrapper() == nullptr).size());
    }

    if (usage != nullptr)
        usage->RecordUsageEvent("Preset", "Import Files", 1);
    // An exception from reading or saving the file becomes a log line and an error reply, so it
    // does not leave this method.
    try
    {
        std::vector<JuceVelmoraLib::PresetData> presets;
        std::vector<JuceVelmoraLib::PresetDataId> failed;
        std::string reason;
        if (!JuceVelmoraLib::Import(path, presets, failed, manager->MakeImportCallback(), manager->GetPresetRoot(), {},
                                    &reason))
            return "Error: An error occured while importing " + path + (reason.empty() ? "" : ": " + reason);
        // Taken before the presets are moved into the call below; afterwards the vector no longer
        // tells how many were read.
        const size_t read = presets.size();
        return ImportedReply(
            path, read,
            manager->AddPresetsToDataBase(std::move(presets), manager->GetPresetParamWrapper() == nullptr).size());
    }
    catch (const std::exception& error)
    {
        CLOG(kLogCategory, LogLevel::Error, "import of ", path, " failed: ", error.what());
        return "Error: An error occured while importing " + path + ": " + error.what();
    }
}

std::string RemoteController::RunExport(const Tokens& words)
{
    if (words.size() != 3)
        return "Error: incorrect number of arguments in command 'export'.\nusage:\n" + GetCommand("export").usage;
    return ExportBank(words[1], words[2]);
}

// The target is checked before any preset is read, so a refused path costs no work. RequireBrowser
// is enough here, as exporting only reads the library.
std::string RemoteController::ExportBank(const std::string& bank, const std::string& path)
{
    JuceVelmoraLib::IPresetManager* manager = mHost->GetPresetManager();
    if (manager == nullptr)
        return kNoPresetManager;
    JuceVelmoraLib::PresetBrowserController& browser = RequireBrowser(*mHost);
    std::string target;
    if (const std::string refusal = ResolveWritePath(path, false, target); !refusal.empty())
        return refusal;
    std::vector<JuceVelmoraLib::PresetData> kept;
    for (const auto& id :
         browser.GetPresetsByTypesAndPacks(2, bank, 2, std::string(), kProductInstrument, std::string(), {}, false))
    {
        // The flag is kept modifiable because the fallback below can still turn a failed read into
        // a success.
        auto [record, read] = manager->ReadPresetData(id);
        if (!read)
        {
            // A factory preset the data folder lost is exported from the bundle's copy.
            const fs::path path = browser.GetModel().GetPresetFilePath(id, true);
            const fs::path copy = path.empty() ? path : browser.LoadableFile(path);
            // When LoadableFile answers with the same path there is no other copy to try, and an
            // empty path is passed through unchanged, so both cases end without a second read.
            read = copy != path &&
                   JuceVelmoraLib::PresetData::ReadPresetFile(copy, record,
                                                              JuceVelmoraLib::PresetData::eRead_CheckFileSystem |
                                                                  JuceVelmoraLib::PresetData::eRead_Convert);
        }
        // A preset that neither way could read is not added, so the count logged below can be
        // lower than the number of presets the bank lists.
        if (read)
            kept.push_back(std::move(record));
    }
    CLOG("preset", LogLevel::Info, "Exporting bank ", bank, " with ", kept.size(), " presets to -> ", target);
    const JuceVelmoraLib::ExportResult result = manager->ExportPresets(target, std::move(kept));
    if (result.mSuccess)
        return "Export ok !";
    return "Error : Something went wrong during the export of bank " + bank + " : " + result.mMessage;
}

std::string RemoteController::RunSave(const Tokens&)
{
    JuceVelmoraLib::PresetBrowserController& browser = RequireWritableLibrary(*mHost);
    if (mHost->GetPresetManager() == nullptr)
        return kNoPresetManager;
    // As the toolbar saves in place, with or without an editor: the parameters' values of the moment.
    JuceVelmoraLib::SaveRequest request;
    JuceVelmoraLib::PresetDataId target;
    // Fills both the identity to save under and the request. The flag saveAs means the preset has
    // no place of its own to be written to, so it has to be tested before target is used.
    browser.PrepareSave(target, request);
    if (request.saveAs)
        return "Error: the current preset cannot be saved in place (a factory preset, or one without a name or "
               "bank); use saveas bank name";
    // Seconds since the epoch, set just before saving so that the record carries the time of this
    // save.
    target.mSaveTime = static_cast<uint64_t>(std::time(nullptr));
    if (!browser.SavePreset(target, request.partIndex))
        return "Error: could not save preset " + target.mName;
    return {};
}

std::string RemoteController::RunSaveAs(const Tokens& words)
{
    // Needs at least a bank and a name; words after the third are ignored.
    if (words.size() < 3)
        return "Error: incorrect number of arguments in command 'saveas'.\nusage: saveas bank name";
    JuceVelmoraLib::IPresetManager* manager = mHost->GetPresetManager();
    if (manager == nullptr)
        return kNoPresetManager;
    // Both words must pass as a single path component, so neither can carry a separator into the
    // place where the preset is stored.
    if (!IsSafeName(words[1]) || !IsSafeName(words[2]))
        return "Error: invalid bank or preset name.";
    // Without a browser the save still goes ahead through the manager; with one, the library has
    // to be writable or this throws.
    if (mHost->GetPresetBrowser() != nullptr)
        RequireWritableLibrary(*mHost);
    // A copy, so the new bank and name are not written into the current preset here, and a failed
    // save does not leave it renamed by these lines.
    JuceVelmoraLib::PresetData copy = manager->GetCurrentPreset();
    copy.mId.mPackName = words[1];
    copy.mId.mName = words[2];
    bool saved = false;
    if (manager->GetPresetParamWrapper() != nullptr)
    {
        // As the editor saves: the record is built from the parameters' current values.
        saved = manager->SavePreset(copy, 0, false);
    }
    else
        saved = manager->SavePresetFileAndUpdatePresetList(copy, 0, true, false).mSuccess;
    return saved ? "saved" : "Error: could not save preset " + words[2];
}

std::string RemoteController::RunSaveTo(const Tokens& words)
{
    if (words.Get(1).empty())
        return "Error: missing argument for command 'saveto'.\nusage: saveto filepath";
    JuceVelmoraLib::IPresetManager* manager = mHost->GetPresetManager();
    if (manager == nullptr)
        return kNoPresetManager;
    std::string target;
    // Bare names are allowed here, so "saveto take1" writes into the temporary folder, while a
    // name with a '/' goes through the check of banned folders.
    if (const std::string refusal = ResolveWritePath(words[1], true, target); !refusal.empty())
        return refusal;
    // The parameters' values of the moment, under the current preset's identity.
    JuceVelmoraLib::PresetData record = manager->GetPresetParamWrapper() != nullptr
                                            ? manager->BuildCurrentPresetRecord(0)
                                            : manager->GetCurrentPreset();
    // The error repeats the word the user typed, not the resolved target.
    if (!JuceVelmoraLib::PresetData::WritePresetFile(fs::path(target), record))
        return "Error: could not write preset file " + words[1];
    return {};
}

std::string RemoteController::RunDeleteBank(const Tokens& words)
{
    if (words.size() != 2)
        return "Error: incorrect number of arguments in command 'deletebank'.\n";
    // Throws before the deletion when the library cannot be written; a false result is left for a
    // bank that could not be deleted.
    if (!RequireWritableLibrary(*mHost).DeleteUserBank(words[1]))
        return "Error: could not delete bank " + words[1];
    return "Deleted bank " + words[1];
}

// Returns an empty text when writing is allowed and the refusal otherwise. The path is filled in
// before the checks, so a caller may use it only after seeing an empty reply.
std::string RemoteController::ResolveWritePath(const std::string& name, bool bareNameAllowed, std::string& path)
{
    path = name;
    if (bareNameAllowed && name.find('/') == std::string::npos)
    {
        const std::string folder = mHost->GetTemporaryFolder();
        // Without a '/' the only names that would lead out of the folder are "." and "..", so
        // these are refused. An empty folder is refused as well, since "" + "/" + name would land
        // in the root directory.
        if (name.empty() || name == "." || name == ".." || folder.empty())
            return "Error: path not allowed: " + name;
        path = folder + "/" + name;
        return {};
    }
    std::vector<std::string> banned = mHost->GetProtectedFolders();
    // The folder is banned, not just the socket: "/run/app/console" bans "/run/app".
    if (const std::string socket = mServer.GetServer().GetSocketPath(); !socket.empty())
        banned.push_back(socket.substr(0, socket.rfind('/')));
    // Both preset roots are collected, the browser's and the manager's, because either object can
    // be absent. HasModel must be asked first, as a browser can exist without a model.
    if (JuceVelmoraLib::PresetBrowserController* browser = mHost->GetPresetBrowser(); browser && browser->HasModel())
        banned.push_back(browser->GetModel().GetPresetRoot().string());
    if (JuceVelmoraLib::IPresetManager* manager = mHost->GetPresetManager(); manager != nullptr)
        if (const fs::path root = manager->GetPresetRoot(); !root.empty())
            banned.push_back(root.string());
    return CheckConsoleWritePath(name, banned);
}
} // namespace WrapperLib
