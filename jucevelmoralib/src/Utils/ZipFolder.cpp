/*
 * Adds a folder's contents to a zip archive that is being built, one directory level per call. The
 * tree walk lists and sorts a level, then writes each subfolder's own entry before it recurses
 * with a longer prefix, so a folder precedes its contents in the archive. A regular file is
 * streamed in while its handle is open. A file that cannot be opened ends the whole walk with an
 * exception, and entries already added stay in the archive object.
 */
#include "jucevelmoralib/src/Utils/ZipFolder.h"
#include "platform/SafeFile.h"

#include "basictools/CLog.h"

#include <Poco/Exception.h>
#include <Poco/Path.h>
#include <Poco/Timestamp.h>

#include <algorithm>
#include <chrono>
#include <istream>
#include <limits>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace JuceVelmoraLib
{
Poco::DateTime FileModificationTime(const fs::path& path)
{
    std::error_code error;
    const auto time = fs::last_write_time(path, error);
    if (error)
        return Poco::DateTime();
    // The file clock's epoch depends on the platform, so the time is moved to the system clock,
    // which counts from 1970 as Poco::Timestamp does.
    const auto system = std::chrono::file_clock::to_sys(time);
    // Poco timestamps count microseconds; finer digits are cut off, so 1.0000019 s gives 1000001.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(system.time_since_epoch()).count();
    return Poco::DateTime(Poco::Timestamp(static_cast<Poco::Timestamp::TimeVal>(micros)));
}

void AddFolderTree(Poco::Zip::Compress& zip, const fs::path& folder, const std::string& prefix,
                   const std::string& category, const std::string& tag)
{
    std::vector<fs::directory_entry> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry);
    // Directory iteration has no specified order; sorting by name makes the entry order
    // repeatable.
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& entry : entries)
    {
        const std::string name = prefix + entry.path().filename().string();
        // Reads the type of the entry itself, not of a link's target, so a link to a parent folder
        // cannot make the recursion endless.
        const auto status = entry.symlink_status();
        if (fs::is_symlink(status))
        {
            CLOG(category, LogLevel::Warning, tag, " Skipping the link ", entry.path().string());
            continue;
        }
        if (fs::is_directory(status))
        {
            // The trailing slash makes Poco parse the path as a directory; because the folder has
            // its own entry, an empty one is kept too.
            zip.addDirectory(Poco::Path(name + "/", Poco::Path::PATH_UNIX), FileModificationTime(entry.path()));
            AddFolderTree(zip, entry.path(), name + "/", category, tag);
        }
        else if (fs::is_regular_file(status))
        {
            std::string why;
            const std::unique_ptr<std::streambuf> file = platform::OpenRegularFileForReading(
                entry.path().string(), std::numeric_limits<size_t>::max(), why, false);
            if (file == nullptr)
                throw Poco::IOException("cannot read " + entry.path().string() + ": " + why);
            // The stream only borrows the buffer, so the buffer is declared first and outlives it.
            std::istream input(file.get());
            zip.addFile(input, FileModificationTime(entry.path()), Poco::Path(name, Poco::Path::PATH_UNIX),
                        Poco::Zip::ZipCommon::CM_DEFLATE, Poco::Zip::ZipCommon::CL_MAXIMUM);
        }
        else
            CLOG(category, LogLevel::Warning, tag, " Skipping ", entry.path().string());
    }
}
} // namespace JuceVelmoraLib
