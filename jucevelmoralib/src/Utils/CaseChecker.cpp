/*
 * Compares each component of a path with the directory entries on disk and throws at the first one
 * that is missing or differs in case. Paths that pass go into a set guarded by a mutex, so
 * repeated checks of the same text skip the disk.
 */
#include "jucevelmoralib/src/Utils/CaseChecker.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <juce_core/juce_core.h>

#include <filesystem>
#include <optional>
#include <system_error>

namespace JuceVelmoraLib
{
namespace
{
// The entry of the folder spelled exactly as name, else the first one equal to it ignoring case.
std::optional<std::string> FindEntry(const std::filesystem::path& folder, const std::string& name)
{
    std::error_code error;
    // An exact match wins whatever the listing order: with both "Logo.png" and "logo.png" on disk,
    // either spelling finds itself.
    std::optional<std::string> caseBlind;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const std::string entry = it->path().filename().string();
        if (entry == name)
            return entry;
        if (!caseBlind && juce::String(entry).equalsIgnoreCase(juce::String(name)))
            caseBlind = entry;
    }
    return caseBlind;
}
} // namespace

CaseChecker::~CaseChecker() = default;

void CaseChecker::Clear()
{
    const std::lock_guard<std::mutex> lock(mCheckedMutex);
    mCheckedPaths.clear();
}

void CaseChecker::CheckPath(const std::string& path)
{
    if (!mEnabled)
        return;
    // Held for the whole walk, so a second thread waits and then finds the path remembered. An
    // exception releases it too.
    const std::lock_guard<std::mutex> lock(mCheckedMutex);
    if (mCheckedPaths.count(path) != 0)
        return;
    std::error_code error;
    // Normalising removes "." and "..", which a directory listing does not contain.
    const std::filesystem::path absolute = std::filesystem::absolute(path, error).lexically_normal();
    std::filesystem::path built = absolute.root_path();
    for (const std::filesystem::path& component : absolute.relative_path())
    {
        const std::string name = component.string();
        // A trailing separator produces an empty last component.
        if (name.empty())
            continue;
        const std::optional<std::string> entry = FindEntry(built, name);
        // Appended after the search in the parent folder but before the throws, so the messages
        // include the failing component.
        built /= component;
        if (!entry)
            THROW_CEXCEPTION("Internal error: path doesn't exist: " + built.generic_string());
        if (*entry != name)
        {
            const std::string text = "Path " + built.generic_string() + " doesn't have the right case: expected " +
                                     *entry;
            CLOG("gui", LogLevel::Error, text);
            THROW_CEXCEPTION(text);
        }
    }
    // Stored as passed in, not in absolute form. A failing path is not stored and throws again
    // next time.
    mCheckedPaths.insert(path);
}
} // namespace JuceVelmoraLib
