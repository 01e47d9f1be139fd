/*
 * Copies sample files and whole folders into a two-part tree, lists what is there, and deletes
 * entries from the user part. Imports check the source name first, write the bytes to a hidden
 * temporary beside the destination, then rename it into place, trying numbered names on a clash.
 * Folder import builds a new bank and runs the single-file import for each listed file. Deletion
 * resolves the containing folder through the file system, inspects the entry without following a
 * link, and then removes it. No state is kept between calls; outcomes travel back through error
 * codes or result values.
 */
#include "jucevelmoralib/src/Samples/SampleTreeFiles.h"

#include "basictools/CLog.h"
#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "platform/FileMove.h"
#include "platform/KnownFolders.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace JuceVelmoraLib::SampleTree
{
namespace
{
constexpr const char* kCategory = "sample";
// More clashing names than this in one bank is taken as a fault rather than searched further.
constexpr int kMaxNameTries = 100000;

// Maps this module's enum values to text. A value that matches no case, 0 included, falls out of
// the switch and reads "unknown error".
class SampleTreeErrorCategory : public std::error_category
{
public:
    const char* name() const noexcept override { return "sample tree"; }
    std::string message(int value) const override
    {
        switch (static_cast<Error>(value))
        {
        case Error::UnsafeName: return "the name cannot be used as a file or folder name";
        case Error::NoName: return "the path names no folder";
        case Error::OutsideFolder: return "the destination is outside the sample folder";
        case Error::NotRegularFile: return "not a regular file";
        }
        return "unknown error";
    }
};

// The size test keeps one character, so "/" stays "/" and "//" becomes "/", while "/a//" becomes
// "/a".
std::string WithoutTrailingSeparators(std::string text)
{
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// The path with every existing part resolved through the file system, the rest normalised as text.
std::string Resolved(const std::string& text)
{
    std::error_code error;
    fs::path path = fs::weakly_canonical(fs::path(text), error);
    // If the file system cannot resolve the path, it is only tidied as text: "/a/./b/../c" becomes
    // "/a/c", with links left as they are.
    if (error)
        path = fs::path(text).lexically_normal();
    // Normalising can leave a final '/', which would make two spellings of one folder compare as
    // different.
    return WithoutTrailingSeparators(path.string());
}

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through and the
// result does not depend on the locale.
std::string Lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void Refuse(const std::string& path)
{
    CLOG(kCategory, LogLevel::Error, "Refused to delete ", path);
}

// Must be called right after the failing system call, since a later call may overwrite errno.
std::error_code LastError()
{
    return std::error_code(errno, std::system_category());
}

// Copies the bytes of source to a new file at target; the target must not exist yet.
std::error_code CopyBytes(const std::string& source, const std::string& target)
{
    // O_NONBLOCK keeps the open from waiting when source is a named pipe with no writer; the type
    // check below then turns the pipe away.
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return LastError();
    struct stat info
    {};
    // The type is read from the open descriptor, so it describes the very file the bytes will come
    // from, even if the path is changed meanwhile. A failing fstat is reported as NotRegularFile
    // too.
    if (::fstat(in, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(in);
        return make_error_code(Error::NotRegularFile);
    }
    // O_EXCL together with O_CREAT makes the open fail when anything already has this name, a link
    // included, so existing data is never truncated. The process's umask may narrow the 0644
    // permissions.
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0)
    {
        // Saved before in is closed, because close may change errno.
        const std::error_code error = LastError();
        ::close(in);
        return error;
    }
    std::error_code error;
    char buffer[65536];
    for (;;)
    {
        const ssize_t got = ::read(in, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
        {
            error = LastError();
            break;
        }
        if (got == 0)
            break;
        // write may take fewer bytes than asked. If got is 1000 and the first call takes 600, done
        // becomes 600 and the next call sends the remaining 400 from buffer + 600.
        for (ssize_t done = 0; done < got && !error;)
        {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                error = LastError();
            else
                done += put;
        }
        if (error)
            break;
    }
    ::close(in);
    // Closing can report a write failure that was delayed until then. An earlier error is kept in
    // preference, as it is the first cause.
    if (::close(out) != 0 && !error)
        error = LastError();
    return error;
}

// Lists the entries directly inside folder that keep passes, as names sorted byte-wise.
template <typename Keep>
std::vector<std::string> ListNames(const std::string& folder, std::error_code& error, Keep keep)
{
    error.clear();
    std::vector<std::string> names;
    fs::directory_iterator it(fs::path(folder), error);
    if (error)
    {
        // A folder that does not exist counts as an empty one; other failures to open it stay in
        // error.
        if (error == std::errc::no_such_file_or_directory)
            error.clear();
        return names;
    }
    // When increment fails it sets error and turns the iterator into the end value, so the loop
    // stops and the names gathered so far are still sorted and returned.
    for (; it != fs::directory_iterator(); it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (!IsTemporaryName(name) && keep(*it, name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Looks at the entry itself, not through a link: a missing, unreadable or wrong kind of entry ends the delete.
std::optional<DeleteResult> CheckDeletedEntry(const std::string& target, const std::string& shown, bool folder)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(fs::path(target), error);
    // Tested before error, because a missing entry can set the error code as well and would
    // otherwise be reported as Failed.
    if (status.type() == fs::file_type::not_found)
        return DeleteResult::Missing;
    if (error)
        return DeleteResult::Failed;
    // A symbolic link passes for both kinds, whatever it points to, since the link itself is what
    // gets removed. shown is the caller's spelling of the path, used for the log, while target is
    // the one inspected.
    if (!(folder ? fs::is_directory(status) : fs::is_regular_file(status)) && !fs::is_symlink(status))
    {
        Refuse(shown);
        return DeleteResult::Refused;
    }
    return std::nullopt;
}
} // namespace

const std::error_category& ErrorCategory()
{
    // Error codes compare their categories by address, so there must be a single instance. The
    // static is built on first use and lives until the program ends.
    static const SampleTreeErrorCategory category;
    return category;
}

std::error_code make_error_code(Error error)
{
    return std::error_code(static_cast<int>(error), ErrorCategory());
}

std::string BankSubfolderSuffix(const std::string& bankSubfolder)
{
    return bankSubfolder.empty() ? std::string() : "/" + bankSubfolder;
}

std::string HalfFolder(const std::string& root, bool factory, const std::string& suffix)
{
    return WithoutTrailingSeparators(root) + (factory ? "/Factory" : "/User") + suffix;
}

bool IsSafeName(const std::string& name)
{
    return !name.empty() && SanitizePathComponent(name) == name;
}

bool IsTemporaryName(const std::string& name)
{
    // The length test demands at least one character between the dot and the ending: ".a.tmp"
    // matches, ".tmp" alone does not.
    return name.size() > 4 && name.front() == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

std::optional<std::string> RelativeInside(const std::string& path, const std::string& folder)
{
    // Relative paths are turned down because their meaning would depend on the current directory.
    if (path.empty() || folder.empty() || path.front() != '/' || folder.front() != '/')
        return std::nullopt;
    const std::string resolvedPath = Resolved(path);
    const std::string resolvedFolder = Resolved(folder);
    // Has to come before the prefix test: the prefix ends in '/', so the folder itself would not
    // match it.
    if (resolvedPath == resolvedFolder)
        return std::string();
    // The root already ends in '/', and adding another would give "//", which no resolved path
    // starts with.
    const std::string prefix = resolvedFolder == "/" ? resolvedFolder : resolvedFolder + "/";
    if (resolvedPath.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    // For "/r/User/a/b.wav" in "/r/User" the prefix "/r/User/" has 8 characters, leaving
    // "a/b.wav".
    return resolvedPath.substr(prefix.size());
}

std::vector<std::string> ExtensionsFromWildcard(const std::string& wildcard)
{
    std::vector<std::string> extensions;
    std::string piece;
    // The added ';' makes the loop store the last piece too; without it "*.wav;*.aif" would yield
    // just ".wav".
    const std::string text = Lowered(wildcard) + ";";
    for (const char c : text)
    {
        if (c == '*')
            continue;
        if (c != ';')
        {
            piece += c;
            continue;
        }
        if (!piece.empty())
            extensions.push_back(piece);
        piece.clear();
    }
    return extensions;
}

bool HasAcceptedExtension(const std::string& fileName, const std::vector<std::string>& extensions)
{
    // The extension starts at the last dot, so "a.b.WAV" gives ".wav". A name such as ".wav" has
    // no extension by this rule and is not accepted.
    const std::string extension = Lowered(fs::path(fileName).extension().string());
    return !extension.empty() && std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
}

std::vector<std::string> ListFolderNames(const std::string& folder, std::error_code& error)
{
    // is_directory follows links. If the query fails it answers false, so that entry is left out
    // without ending the listing.
    return ListNames(folder, error, [](const fs::directory_entry& entry, const std::string&) {
        std::error_code ignored;
        return entry.is_directory(ignored);
    });
}

std::vector<std::string> ListSampleFiles(const std::string& folder, const std::vector<std::string>& extensions,
                                         std::error_code& error)
{
    // The name is tested first, which spares a file-system query for entries with other
    // extensions. Prefixing the sorted names with the same base keeps their order.
    std::vector<std::string> paths = ListNames(
        folder, error, [&](const fs::directory_entry& entry, const std::string& name) {
            std::error_code ignored;
            return HasAcceptedExtension(name, extensions) && entry.is_regular_file(ignored);
        });
    const std::string base = WithoutTrailingSeparators(folder);
    for (std::string& path : paths)
        path = base + "/" + path;
    return paths;
}

std::optional<std::string> BankFolder(const std::string& halfFolder, const std::string& name, std::error_code& error)
{
    error.clear();
    if (!IsSafeName(name))
    {
        error = make_error_code(Error::UnsafeName);
        return std::nullopt;
    }
    const std::string folder = WithoutTrailingSeparators(halfFolder) + "/" + name;
    const std::optional<std::string> inside = RelativeInside(folder, halfFolder);
    // The resolved remainder must equal the name itself. A bank that is a link leading elsewhere,
    // or to a sibling bank, resolves to another path and is turned down; a bank that does not
    // exist yet passes, since its last part is kept as text.
    if (!inside || *inside != name)
    {
        error = make_error_code(Error::OutsideFolder);
        return std::nullopt;
    }
    return folder;
}

std::string ImportFile(const std::string& source, const std::string& folder, std::error_code& error,
                       std::string* attempted)
{
    error.clear();
    const fs::path sourcePath(source);
    const std::string name = sourcePath.filename().string();
    if (attempted != nullptr)
        *attempted = WithoutTrailingSeparators(folder) + "/" + name;
    if (!IsSafeName(name))
    {
        error = make_error_code(Error::UnsafeName);
        return {};
    }
    // Follows links, so a link to a regular file is imported as a copy of that file's contents.
    const fs::file_status status = fs::status(sourcePath, error);
    if (error)
        return {};
    if (!fs::is_regular_file(status))
    {
        error = make_error_code(Error::NotRegularFile);
        return {};
    }
    const std::string stem = sourcePath.stem().string();
    const std::string extension = sourcePath.extension().string();
    const std::string base = WithoutTrailingSeparators(folder);
    for (int n = 0; n < kMaxNameTries; ++n)
    {
        // For "kick.wav" the names tried are "kick.wav", "kick(1).wav", "kick(2).wav" and so on.
        const std::string candidate = n == 0 ? name : stem + "(" + std::to_string(n) + ")" + extension;
        const std::string target = base + "/" + candidate;
        if (attempted != nullptr)
            *attempted = target;
        std::error_code probe;
        // The entry itself is examined, so a link whose target is gone still occupies its name.
        if (fs::exists(fs::symlink_status(fs::path(target), probe)))
            continue;
        // A temporary left by an earlier interrupted copy carries this module's own name: replace it.
        const std::string temporary = base + "/." + candidate + ".tmp";
        fs::remove(fs::path(temporary), probe);
        error = CopyBytes(source, temporary);
        if (error)
        {
            fs::remove(fs::path(temporary), probe);
            return {};
        }
        // The name may be taken between the probe above and this move. The move then answers
        // EEXIST, the temporary is dropped, and the loop copies again under the next number.
        const int moved = platform::MoveNoReplace(temporary, target);
        if (moved == 0)
            return target;
        fs::remove(fs::path(temporary), probe);
        if (moved != EEXIST)
        {
            error = std::error_code(moved, std::system_category());
            return {};
        }
    }
    error = std::make_error_code(std::errc::file_exists);
    return {};
}

FolderImport ImportFolder(const std::string& sourceFolder, const std::string& halfFolder,
                          const std::vector<std::string>& extensions)
{
    FolderImport result;
    const std::string source = WithoutTrailingSeparators(sourceFolder);
    std::error_code error;
    if (!fs::is_directory(fs::path(source), error))
    {
        result.error = std::make_error_code(std::errc::not_a_directory);
        return result;
    }
    // Without a '/' the search gives npos, and adding 1 wraps it to 0, so the whole text is the
    // name. For "/" nothing follows the separator and the name is empty.
    const std::string name = source.substr(source.find_last_of('/') + 1);
    if (name.empty())
    {
        result.error = make_error_code(Error::NoName);
        return result;
    }
    if (!IsSafeName(name))
    {
        result.error = make_error_code(Error::UnsafeName);
        return result;
    }
    // List first, so that a source that cannot be read leaves no empty bank behind.
    const std::vector<std::string> files = ListNames(
        source, error, [&](const fs::directory_entry& entry, const std::string& entryName) {
            std::error_code ignored;
            return HasAcceptedExtension(entryName, extensions) && entry.is_regular_file(ignored);
        });
    if (error)
    {
        result.error = error;
        return result;
    }
    const std::string half = WithoutTrailingSeparators(halfFolder);
    fs::create_directories(fs::path(half), error);
    if (error)
    {
        result.error = error;
        return result;
    }
    for (int n = 0; n < kMaxNameTries && result.bankFolder.empty(); ++n)
    {
        const std::string candidate = n == 0 ? name : name + "(" + std::to_string(n) + ")";
        const std::string folder = half + "/" + candidate;
        if (fs::exists(fs::symlink_status(fs::path(folder), error)))
            continue;
        // create_directory answers false with no error when a folder of that name already exists.
        // Neither branch runs then, and the next number is tried.
        if (fs::create_directory(fs::path(folder), error))
        {
            result.bankName = candidate;
            result.bankFolder = folder;
        }
        else if (error)
        {
            result.error = error;
            return result;
        }
    }
    if (result.bankFolder.empty())
    {
        result.error = std::make_error_code(std::errc::file_exists);
        return result;
    }
    for (const std::string& file : files)
    {
        // ImportFile clears error at its start, so one failed file does not mark the next, and the
        // loop goes on after a failure.
        const std::string made = ImportFile(source + "/" + file, result.bankFolder, error);
        if (error)
            result.failures.push_back({source + "/" + file, result.bankFolder + "/" + file, error});
        else
            result.imported.push_back(made);
    }
    std::sort(result.imported.begin(), result.imported.end());
    return result;
}

DeleteResult DeleteSample(const std::string& userFolder, const std::string& path)
{
    const fs::path given(path);
    const std::string name = given.filename().string();
    // A path ending in '/' has an empty file name and is refused here, as are "." and "..", which
    // would name a folder rather than an entry of the parent.
    if (path.empty() || path.front() != '/' || name.empty() || name == "." || name == "..")
    {
        Refuse(path);
        return DeleteResult::Refused;
    }
    // The parent is resolved through the file system, the entry itself is not: a link is removed as a link.
    const std::string parent = Resolved(given.parent_path().string());
    const std::string target = (parent == "/" ? std::string() : parent) + "/" + name;
    // A parent equal to userFolder gives empty text, which still counts as inside, so a file lying
    // directly in userFolder may be deleted.
    if (!RelativeInside(parent, userFolder))
    {
        Refuse(path);
        return DeleteResult::Refused;
    }
    if (const std::optional<DeleteResult> stop = CheckDeletedEntry(target, path, false))
        return *stop;
    std::error_code error;
    // remove answers false without an error if the entry vanished after the check; that is
    // reported as Failed.
    return fs::remove(fs::path(target), error) && !error ? DeleteResult::Deleted : DeleteResult::Failed;
}

DeleteResult DeleteBank(const std::string& userFolder, const std::string& name, std::string* deletedPath)
{
    const std::string folder = WithoutTrailingSeparators(userFolder) + "/" + name;
    if (!IsSafeName(name) || userFolder.empty() || userFolder.front() != '/')
    {
        Refuse(folder);
        return DeleteResult::Refused;
    }
    // The user folder is resolved but the bank name is appended as it stands, so a bank that is a
    // link is not replaced by its target.
    const std::string target = Resolved(userFolder) + "/" + name;
    if (const std::optional<DeleteResult> stop = CheckDeletedEntry(target, folder, true))
        return *stop;
    // The false argument tells JUCE not to follow symbolic links, so folders outside the bank that
    // are linked from it keep their contents.
    if (!juce::File(juce::String::fromUTF8(target.c_str())).deleteRecursively(false))
        return DeleteResult::Failed;
    // Written only after a successful delete, and in the caller's spelling of the user folder
    // rather than the resolved one.
    if (deletedPath != nullptr)
        *deletedPath = folder;
    return DeleteResult::Deleted;
}
} // namespace JuceVelmoraLib::SampleTree
