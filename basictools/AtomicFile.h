#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// Writes every byte to the open descriptor, going on after partial writes and interruptions; false on an error.
bool WriteAllToDescriptor(int fd, const char* data, size_t size);

// Replaces the file at path with bytes so that readers see either the old file or the new one, never a mix:
// the bytes go to a temporary file in the same folder, which is synced and then renamed over the target. An
// existing target keeps its permissions; a symbolic link is kept and the file it points to is replaced. On any
// failure the old file stays as it was, the temporary file is removed and the answer is false.
bool WriteFileAtomically(const std::string& path, const std::string& bytes);

// The same, except that a regular file that already holds exactly bytes is left as it is (and true answered):
// nothing is written or synced.
bool WriteFileAtomicallyIfChanged(const std::string& path, const std::string& bytes);

// The temporary files of the functions above that a killed process left in folder (and its subfolders when
// recursive; links are not followed): names of the exact form ".<name>.tmp<pid>-<count>" whose process is not
// running, or that are older than maxAge. Answers how many were removed.
size_t RemoveStaleAtomicTemporaries(const std::string& folder, bool recursive,
                                    std::chrono::seconds maxAge = std::chrono::hours(1));
