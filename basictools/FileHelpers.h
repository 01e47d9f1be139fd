#pragma once

#include <filesystem>
#include <string>

#include <sys/types.h>

// Creates a new file beside target for writing, named ".<name>.tmp<pid>-<count>": unique to the process and the
// call, and of the form RemoveStaleAtomicTemporaries clears. Answers its descriptor and fills name, or answers -1
// with errno set.
int CreateAtomicTemporary(const std::filesystem::path& target, std::string& name);

// Syncs the folder that holds path, so that a rename into it lasts.
void SyncParentFolder(const std::filesystem::path& path);

// What a file of this mode is, for a message: "a folder", "a FIFO", "a character device"...
const char* FileKindName(mode_t mode);
