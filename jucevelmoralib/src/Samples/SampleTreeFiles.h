#pragma once

#include <optional>
#include <string>
#include <system_error>
#include <vector>

// File work on the sample tree shared by both sample browsers: root/"Factory"[suffix]/<bank>/<files> and
// root/"User"[suffix]/<bank>/<files>. Paths are UTF-8 with '/' separators. Nothing here throws: file-system
// failures come back as std::error_code values, and the user half is the only part anything is deleted from.
namespace JuceVelmoraLib::SampleTree
{
// Errors of this module's own checks (their category's messages name the refusal).
enum class Error
{
    UnsafeName = 1, // a bank, file or folder name the path-component sanitiser would change
    NoName,         // a folder path without a non-empty last component, such as "/"
    OutsideFolder,  // a destination that does not resolve inside its half of the tree
    NotRegularFile, // a source that is not a regular file (after following links)
};
const std::error_category& ErrorCategory();
std::error_code make_error_code(Error error);

// The bank-subfolder suffix: "" for an empty attribute, else "/" + attribute.
std::string BankSubfolderSuffix(const std::string& bankSubfolder);
// root + "/Factory" + suffix or root + "/User" + suffix.
std::string HalfFolder(const std::string& root, bool factory, const std::string& suffix);

// Whether the name can be joined as one path component as it stands (the sanitiser leaves it unchanged).
bool IsSafeName(const std::string& name);
// Whether a name is an import's temporary file ("." + name + ".tmp"); listings skip such names.
bool IsTemporaryName(const std::string& name);

// The part of path below folder ("a/b.wav"), when path resolves inside folder (both resolved through the
// file system where they exist, so "/Root2/x" is not inside "/Root" and ".." cannot climb out); empty text
// when path is folder itself; nothing when it is outside.
std::optional<std::string> RelativeInside(const std::string& path, const std::string& folder);

// Extensions from a wildcard text: every '*' removed, lower-cased, split at ';' with empty pieces dropped
// ("*.WAV;*.aif" gives ".wav" and ".aif").
std::vector<std::string> ExtensionsFromWildcard(const std::string& wildcard);
// Whether the file name's extension, dot included and lower-cased, is one of extensions exactly.
bool HasAcceptedExtension(const std::string& fileName, const std::vector<std::string>& extensions);

// Names of the folders directly inside folder (links to folders included), sorted byte-wise. A missing
// folder gives nothing and no error; a failing walk sets error and keeps the names found before it.
std::vector<std::string> ListFolderNames(const std::string& folder, std::error_code& error);
// Full paths (folder + "/" + name) of the regular files directly inside folder whose extension is accepted,
// sorted byte-wise; import temporaries are skipped. Errors as ListFolderNames.
std::vector<std::string> ListSampleFiles(const std::string& folder, const std::vector<std::string>& extensions,
                                         std::error_code& error);

// The folder of bank name in a half (HalfFolder), when name is safe and the folder resolves as a direct child
// of the half; else nothing, with error set.
std::optional<std::string> BankFolder(const std::string& halfFolder, const std::string& name, std::error_code& error);

// Copies a regular file into folder (which must exist) under its own name, or stem + "(n)" + extension for the
// first n from 1 whose name is free. The bytes go to "." + name + ".tmp" first and are renamed into place
// without replacing anything, so a failed copy leaves no listed file. Answers the new file's path, or empty
// text with error set (the source's name is refused when it is not safe). attempted, when given, receives the
// target path last tried (folder + "/" + the source's name before any was tried).
std::string ImportFile(const std::string& source, const std::string& folder, std::error_code& error,
                       std::string* attempted = nullptr);

struct CopyFailure
{
    std::string source;
    std::string target; // the file the copy was meant to make (in the new bank)
    std::error_code error;
};

struct FolderImport
{
    std::error_code error; // set when nothing was imported: bad source, refused name, bank not created
    std::string bankName;  // the new bank's name: the folder's name, or it followed by "(n)" on a clash
    std::string bankFolder;
    std::vector<std::string> imported; // paths of the files made, sorted
    std::vector<CopyFailure> failures; // files that could not be copied; the others still were
};

// Imports the regular files directly inside sourceFolder whose extension is accepted as a new bank of
// halfFolder (created with missing parents). The bank is named by the source's last non-empty path
// component, which must be safe; a clash takes name + "(1)", "(2)" and so on.
FolderImport ImportFolder(const std::string& sourceFolder, const std::string& halfFolder,
                          const std::vector<std::string>& extensions);

enum class DeleteResult
{
    Deleted,
    Refused, // logged as "Refused to delete " + path (category "sample", error)
    Missing, // nothing there: nothing done, nothing logged
    Failed,  // the file system refused: nothing logged
};

// Deletes one sample when path resolves inside userFolder (root + "/User" + suffix; the path's parent is
// resolved, then its own name appended) and names a regular file or a symbolic link, which is removed as a
// link. Anything else is refused.
DeleteResult DeleteSample(const std::string& userFolder, const std::string& path);
// Deletes the bank name of userFolder with all it holds (links inside are removed, never followed) when the
// name is safe and names a direct child folder, or a link, which is removed as a link. The deleted folder's
// path goes to deletedPath when given.
DeleteResult DeleteBank(const std::string& userFolder, const std::string& name, std::string* deletedPath = nullptr);
} // namespace JuceVelmoraLib::SampleTree

namespace std
{
template <>
struct is_error_code_enum<JuceVelmoraLib::SampleTree::Error> : true_type
{
};
} // namespace std
