#pragma once

// Checks that resource paths are written with the letter case they have on disk, so that a GUI that works on
// a case-insensitive file system does not break on a case-sensitive one. Base of the font and image managers.

#include <atomic>
#include <mutex>
#include <string>
#include <unordered_set>

namespace JuceVelmoraLib
{
class CaseChecker
{
public:
    CaseChecker() = default;
    virtual ~CaseChecker();

    // Forgets every checked path.
    virtual void Clear();

    void SetCaseCheckEnabled(bool enabled) { mEnabled = enabled; }
    bool IsCaseCheckEnabled() const { return mEnabled; }

    // When enabled and the path was not checked yet: walks the path (made absolute against the working
    // folder) one component at a time. A component with no entry of that name, ignoring case, throws
    // CException "Internal error: path doesn't exist: <path so far>"; one spelled differently logs and throws
    // "Path <path so far> doesn't have the right case: expected <name on disk>". A path that passes is
    // remembered. The validation's worker and the GUI thread may check at the same time.
    void CheckPath(const std::string& path);

protected:
    std::atomic<bool> mEnabled {false};
    std::mutex mCheckedMutex;
    std::unordered_set<std::string> mCheckedPaths;
};
} // namespace JuceVelmoraLib
