/*
 * Carries a bundle's preset and preference files into the user's data folders and clears temporary
 * files that interrupted writes left behind. PrepareUserDataFoldersOnce works out the paths and
 * hands them to PrepareUserDataFolders, which walks the bundle's presets, then its tmp files, and
 * cleans up last. Factory files are copied when they differ, user files are moved when the target
 * is missing, and both go through CopyFileReplacing. NoteWrittenFolder keeps a list in tmp of
 * folders outside the data folder that are about to be written; ClearWrittenFolders reads it in a
 * later run. One mutex guards that list within the process.
 */
#include "jucevelmoralib/src/Preset/UserDataFolders.h"
#include "platform/SafeFile.h"

#include "basictools/AtomicFile.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/stlutils.h"
#include "platform/KnownFolders.h"

#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;

namespace
{
constexpr const char* kCategory = "preset";

// Matches by prefix, so companions such as "db.db3-journal" count as database files too.
bool IsDatabaseFile(const std::string& name)
{
    return name.rfind("db.db3", 0) == 0;
}

bool IsHidden(const std::string& name)
{
    return !name.empty() && name.front() == '.';
}

// The areas of a preset folder that hold what the user made, by the path below the folder.
bool IsUserArea(const fs::path& relative)
{
    // For "Synth/User/a.x" the parts are Synth, User and a.x, so the file is the user's. A plain
    // file at "Synth/User" has two parts and is not. "Shared" and "FactoryEdit" count at the top
    // level, whatever lies below them.
    std::vector<std::string> parts;
    for (const auto& part : relative)
        parts.push_back(part.string());
    if (parts.empty())
        return false;
    if (parts[0] == "Shared" || parts[0] == "FactoryEdit")
        return true;
    return parts.size() >= 3 && (parts[1] == "User" || parts[1] == "Playlists");
}

// Copies the bytes of from into a new file that replaces to, with the times of from and the user's modes. The
// copy goes to a hidden file beside to first, so a reader never sees half of it; synced when asked.
bool CopyFileReplacing(const fs::path& from, const fs::path& to, bool sync, std::string& failure)
{
    // Together with the process id this gives two threads or two processes different temporary
    // names for the same target.
    static std::atomic<unsigned> counter {0};
    const int in = platform::OpenRegularFileDescriptor(from.string(), std::numeric_limits<size_t>::max(), false,
                                                       failure);
    if (in < 0)
        return false;
    struct stat source
    {};
    if (::fstat(in, &source) != 0)
    {
        failure = std::strerror(errno);
        ::close(in);
        return false;
    }
    // The temporary must lie in the target's own folder, because rename cannot cross file systems.
    // For "a.x", process 12 and counter 0 the name is ".a.x.copy12-0".
    const fs::path temporary = to.parent_path() / ("." + to.filename().string() + ".copy" + std::to_string(::getpid()) +
                                                   "-" + std::to_string(counter++));
    // O_EXCL and O_NOFOLLOW make the open fail rather than write into a file or link that already
    // has this name. Mode 0666 is narrowed by the umask, so a read-only source does not give a
    // read-only copy.
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (out < 0)
    {
        failure = std::strerror(errno);
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = ::read(in, buffer, sizeof(buffer));
        // A read broken off by a signal is simply repeated. Zero bytes mean the end of the file,
        // and a negative count is a real error that leaves ok false.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ok = n == 0;
            break;
        }
        if (!WriteAllToDescriptor(out, buffer, static_cast<size_t>(n)))
        {
            ok = false;
            break;
        }
    }
    // The times are set after the last write, since a write would renew them. IsSameCopy compares
    // the modification time, so without this step an unchanged factory file would be copied again
    // at the next start.
    const timespec times[2] = {source.st_atim, source.st_mtim};
    if (ok)
        ok = ::futimens(out, times) == 0;
    if (ok && sync)
        ok = ::fdatasync(out) == 0;
    if (!ok)
        failure = std::strerror(errno);
    // Close runs whatever ok says, and it can report a write error that was delayed until now. An
    // earlier failure keeps its own message.
    if (::close(out) != 0 && ok)
    {
        failure = std::strerror(errno);
        ok = false;
    }
    ::close(in);
    // The rename swaps the finished file in as one step. When anything failed before it, the old
    // target is untouched and the temporary is removed below.
    if (ok && ::rename(temporary.c_str(), to.c_str()) != 0)
    {
        failure = std::strerror(errno);
        ok = false;
    }
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

// Whether the copy at to has the size and the time of the file at from.
bool IsSameCopy(const fs::path& from, const fs::path& to)
{
    struct stat a
    {};
    struct stat b
    {};
    // The source is followed through links but the copy is not: a link standing at the target is
    // no copy, and CopyFileReplacing then puts a real file in its place.
    if (::stat(from.c_str(), &a) != 0 || ::lstat(to.c_str(), &b) != 0 || !S_ISREG(b.st_mode))
        return false;
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Looks at the entry itself, so a link that points nowhere still exists here and MoveOldFile
// leaves it alone.
bool Exists(const fs::path& path)
{
    struct stat info
    {};
    return ::lstat(path.c_str(), &info) == 0;
}

// An existing folder is a success. A failure is logged and counted in the result, and the caller
// then skips what needed the folder.
bool MakeFolder(const fs::path& folder, UserDataPreparation& result)
{
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error)
        return true;
    CLOG_AT(kCategory, LogLevel::Error, "could not create ", folder.string(), " : ", error.message());
    ++result.mFailures;
    return false;
}

// Moves a file an older version wrote into the bundle to target, unless target exists; the file stays in the
// bundle when the bundle cannot be changed, and is then not read again.
void MoveOldFile(const fs::path& from, const fs::path& target, UserDataPreparation& result)
{
    // What the user already has at the target wins over the bundle's file. The folder is made
    // after that check, so none appears for a file that stays behind.
    if (Exists(target) || !MakeFolder(target.parent_path(), result))
        return;
    std::string failure;
    if (!CopyFileReplacing(from, target, true, failure))
    {
        CLOG_AT(kCategory, LogLevel::Error, "could not move ", from.string(), " to ", target.string(), " : ", failure);
        ++result.mFailures;
        return;
    }
    ++result.mFilesMoved;
    // The bundle's file is deleted after its synced copy is in place, so an interruption between
    // the two leaves both rather than none. A failed delete is no failure of the move: the next
    // run finds the target and returns early.
    if (::unlink(from.c_str()) != 0)
        CLOG(kCategory, LogLevel::Notice, "copied ", from.string(), " to ", target.string(),
             "; the bundle keeps its copy: ", std::strerror(errno));
    else
        CLOG(kCategory, LogLevel::Notice, "moved ", from.string(), " to ", target.string());
}

// Walks the bundle's preset tree and sends a file down one of two ways: user areas to MoveOldFile,
// the rest to a copy when the one below presetRoot differs. The path relative to the bundle is
// kept below presetRoot.
void BringPresets(const fs::path& bundlePresets, const fs::path& presetRoot, UserDataPreparation& result)
{
    std::error_code error;
    if (!fs::is_directory(bundlePresets, error))
        return;
    const auto options = fs::directory_options::skip_permission_denied;
    for (fs::recursive_directory_iterator it(bundlePresets, options, error), end; !error && it != end;
         it.increment(error))
    {
        const fs::path relative = it->path().lexically_relative(bundlePresets);
        const std::string name = it->path().filename().string();
        std::error_code kind;
        // The status is that of the entry, not of what a link points to. A link is therefore
        // neither a directory nor a regular file here and is passed over.
        const fs::file_status status = it->symlink_status(kind);
        if (kind)
            continue;
        if (fs::is_directory(status))
        {
            // Depth 0 is a direct child of bundlePresets, so the top "tmp" is not entered while a
            // folder of that name deeper down is walked as usual.
            if (it.depth() == 0 && name == "tmp")
                it.disable_recursion_pending();
            continue;
        }
        if (!fs::is_regular_file(status) || IsHidden(name) || (it.depth() == 0 && IsDatabaseFile(name)))
            continue;
        const fs::path target = presetRoot / relative;
        if (IsUserArea(relative))
        {
            MoveOldFile(it->path(), target, result);
            continue;
        }
        // The comparison comes first, so an unchanged file costs two status calls and makes no
        // folder.
        if (IsSameCopy(it->path(), target) || !MakeFolder(target.parent_path(), result))
            continue;
        // A copy lost in a crash is made again from the bundle: it is synced all the same, once per change.
        std::string failure;
        if (CopyFileReplacing(it->path(), target, true, failure))
            ++result.mFactoryFilesCopied;
        else
        {
            CLOG_AT(kCategory, LogLevel::Error, "could not copy ", it->path().string(), " to ", target.string(), " : ",
                    failure);
            ++result.mFailures;
        }
    }
    // Set when the walk could not start or could not take its next step. Files brought before that
    // point stay in place.
    if (error)
        CLOG_AT(kCategory, LogLevel::Error, "could not read ", bundlePresets.string(), " : ", error.message());
}

// Takes the regular files directly in bundleTmp and leaves its subfolders alone. They are moved by
// the same rule as user presets, so a preference file already in tmp is kept.
void BringTmpFiles(const fs::path& bundleTmp, const fs::path& tmp, UserDataPreparation& result)
{
    std::error_code error;
    if (!fs::is_directory(bundleTmp, error))
        return;
    for (fs::directory_iterator it(bundleTmp, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        std::error_code kind;
        if (!fs::is_regular_file(it->symlink_status(kind)) || kind || IsHidden(name) || IsDatabaseFile(name))
            continue;
        MoveOldFile(it->path(), tmp / name, result);
    }
}

// Compares the folders on disk rather than their spelling. A folder that cannot be looked up gives
// false and counts as different.
bool SameFolder(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    return fs::equivalent(a, b, error);
}
} // namespace

std::string GetUserPresetsFolder()
{
    const std::string vendor = platform::VendorDataFolder();
    return vendor.empty() ? std::string() : vendor + "/Presets";
}

std::string GetUserTmpFolder()
{
    const std::string vendor = platform::VendorDataFolder();
    if (vendor.empty())
        return {};
    const std::string tmp = vendor + "/" + Velmora::GetTmpFolderName().string();
    std::error_code error;
    fs::create_directories(tmp, error);
    if (error)
        CLOG_AT(kCategory, LogLevel::Error, "could not create ", tmp, " : ", error.message());
    // The path is returned even when the folder could not be made, so a non-empty answer does not
    // prove that it exists.
    return tmp;
}

UserDataPreparation PrepareUserDataFolders(const fs::path& bundlePresets, const fs::path& bundleTmp,
                                           const fs::path& presetRoot, const fs::path& tmp)
{
    UserDataPreparation result;
    // Without a preset root there is nowhere to bring files to, and the clean-up is skipped as
    // well.
    if (presetRoot.empty() || !MakeFolder(presetRoot, result))
        return result;
    if (!bundlePresets.empty() && !SameFolder(bundlePresets, presetRoot))
        BringPresets(bundlePresets, presetRoot, result);
    // MakeFolder stands last in the chain, so tmp is made here only when there is a different
    // bundle folder to read from.
    if (!bundleTmp.empty() && !tmp.empty() && !SameFolder(bundleTmp, tmp) && MakeFolder(tmp, result))
        BringTmpFiles(bundleTmp, tmp, result);
    result.mStaleTemporariesRemoved = RemoveStaleAtomicTemporaries(presetRoot.string(), true);
    // When tmp and presetRoot are one folder, the pass above has already cleaned it.
    if (!tmp.empty() && !SameFolder(tmp, presetRoot))
        result.mStaleTemporariesRemoved += RemoveStaleAtomicTemporaries(tmp.string(), true);
    if (!tmp.empty())
        result.mStaleTemporariesRemoved += ClearWrittenFolders(tmp);
    if (result.mStaleTemporariesRemoved > 0)
        CLOG(kCategory, LogLevel::Notice, result.mStaleTemporariesRemoved,
             " temporary files left by an interrupted save or export removed (data folders ", presetRoot.string(),
             " and ", tmp.string(), ")");
    if (result.mFactoryFilesCopied > 0 || result.mFilesMoved > 0)
        CLOG(kCategory, LogLevel::Notice, "user data folders prepared from ", bundlePresets.string(), ": ",
             result.mFactoryFilesCopied, " factory files copied, ", result.mFilesMoved, " files moved");
    return result;
}

namespace
{
constexpr const char* kWrittenFoldersFile = "written-folders.txt";
constexpr size_t kMaxWrittenFolders = 64;
// Room for 64 lines of 4096 bytes, 64 * 4096 = 262144, which is the longest usual Linux path with
// its line break for a full list.
constexpr size_t kMaxWrittenFoldersBytes = 256 * 1024;

// Held over the whole read, change and write of the list. Two threads noting folders at once would
// otherwise overwrite each other's entry. It does not reach other processes.
std::mutex& WrittenFoldersMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The absolute folders of the list, one a line, in their order; anything else in it is dropped.
std::vector<std::string> ReadWrittenFolders(const fs::path& list)
{
    std::string text;
    std::vector<std::string> folders;
    // A list that cannot be read counts as empty.
    if (!platform::ReadRegularFile(list.string(), kMaxWrittenFoldersBytes, text, false))
        return folders;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        // The last line may lack its line break. End is then the text's size, and the start set
        // below lies one past it, which ends the loop. From "/a", "b", "/a", "/c" the result is
        // "/a", "/c".
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.front() == '/' && std::find(folders.begin(), folders.end(), line) == folders.end())
            folders.push_back(std::move(line));
        start = end + 1;
    }
    return folders;
}

bool WriteWrittenFolders(const fs::path& list, const std::vector<std::string>& folders)
{
    std::string text;
    for (const std::string& folder : folders)
        text += folder + "\n";
    return WriteFileAtomicallyIfChanged(list.string(), text);
}

// Works on the text of the paths, so both must be canonical already. Against "/d", the path "/d/x"
// gives "x" and is inside, "/e" gives "../e" and is not, and "/d" itself gives "." and counts as
// inside.
bool Inside(const fs::path& path, const fs::path& folder)
{
    const fs::path relative = path.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}
} // namespace

void NoteWrittenFolder(const fs::path& file, const fs::path& tmp)
{
    if (tmp.empty() || file.empty())
        return;
    std::error_code error;
    // Resolves links and dots, so one folder reached by two spellings gets one entry.
    fs::path folder = fs::weakly_canonical(fs::absolute(file, error).parent_path(), error);
    if (error || folder.empty())
        return;
    const std::string text = folder.string();
    // The list holds one folder a line; a name with a line break would be read back as two
    // entries.
    if (text.find('\n') != std::string::npos)
        return;
    std::lock_guard<std::mutex> lock(WrittenFoldersMutex());
    const fs::path list = tmp / kWrittenFoldersFile;
    std::vector<std::string> folders = ReadWrittenFolders(list);
    // Repeated writes into the same folder stop here without rewriting the list.
    if (!folders.empty() && folders.back() == text)
        return;
    // Removing the old entry before appending moves a known folder to the end, which keeps the
    // latest last and the list free of duplicates.
    std::erase(folders, text);
    folders.push_back(text);
    // The oldest entries at the front go first: with 65 folders the first one is dropped.
    if (folders.size() > kMaxWrittenFolders)
        folders.erase(folders.begin(), folders.end() - static_cast<std::ptrdiff_t>(kMaxWrittenFolders));
    // A failure here costs a later clean-up, not the write the caller is about to make, so it is a
    // warning and nothing is returned.
    if (!WriteWrittenFolders(list, folders))
        CLOG(kCategory, LogLevel::Warning, "the folder ", text, " is not noted in ", list.string(),
             ": a write killed there leaves its temporary file");
}

void NoteWrittenFolder(const fs::path& file)
{
    const std::string vendor = platform::VendorDataFolder();
    if (vendor.empty())
        return;
    std::error_code error;
    const fs::path data = fs::weakly_canonical(vendor, error);
    // Both sides are made canonical because Inside compares text. When that fails, the folder is
    // noted rather than skipped.
    const fs::path target = fs::weakly_canonical(fs::absolute(file, error), error);
    if (!error && Inside(target, data))
        return;
    const std::string tmp = GetUserTmpFolder();
    if (!tmp.empty())
        NoteWrittenFolder(file, tmp);
}

size_t ClearWrittenFolders(const fs::path& tmp)
{
    if (tmp.empty())
        return 0;
    std::lock_guard<std::mutex> lock(WrittenFoldersMutex());
    const fs::path list = tmp / kWrittenFoldersFile;
    std::vector<std::string> folders = ReadWrittenFolders(list);
    size_t removed = 0;
    std::vector<std::string> kept;
    for (const std::string& folder : folders)
    {
        std::error_code error;
        // A folder that is gone, or whose path is now a link, is neither cleaned nor kept in the
        // list.
        if (!fs::is_directory(fs::symlink_status(folder, error)))
            continue;
        removed += RemoveStaleAtomicTemporaries(folder, false);
        // A folder that was cleaned stays listed, so later starts look into it again.
        kept.push_back(folder);
    }
    if (kept != folders)
        WriteWrittenFolders(list, kept);
    return removed;
}

void PrepareUserDataFoldersOnce()
{
    const std::string root = GetUserPresetsFolder();
    if (root.empty())
        return;
    const std::string resources = Velmora::Resources::GetInstance()->GetResourcesFolder();
    std::string bundlePresets;
    std::string bundleTmp;
    // Without a resources folder both bundle paths stay empty; PrepareUserDataFolders then brings
    // nothing and just makes the root and cleans up.
    if (!resources.empty())
    {
        bundlePresets = stlutils::GetParentFolder(resources) + "/preset";
        bundleTmp = (fs::path(resources) / Velmora::GetTmpFolderName()).lexically_normal().string();
    }
    static std::mutex mutex;
    static std::set<std::string> done;
    // Held until the preparation is finished, so a second thread asking at the same time returns
    // to folders that are ready.
    std::lock_guard<std::mutex> lock(mutex);
    // The line break keeps the two paths apart in the key: "a" with "bc" differs from "ab" with
    // "c". The key is stored before the work, so a preparation with failures is not repeated in
    // this process.
    if (!done.insert(bundlePresets + '\n' + root).second)
        return;
    PrepareUserDataFolders(bundlePresets, bundleTmp, root, GetUserTmpFolder());
    // The files written beside the data folders (the accessibility state) are the folder's own.
    RemoveStaleAtomicTemporaries(platform::VendorDataFolder(), false);
}
} // namespace JuceVelmoraLib
