#include "jucevelmoralib/src/UserPresets/PlaylistController.h"

#include "basictools/AtomicFile.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Json/PlaylistFile.h"

#include <Poco/DateTime.h>
#include <Poco/Exception.h>
#include <Poco/Path.h>
#include <Poco/Timestamp.h>
#include <Poco/Zip/Compress.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace JuceVelmoraLib
{
namespace
{
Poco::DateTime ModificationTime(const fs::path& path)
{
    std::error_code error;
    const auto time = fs::last_write_time(path, error);
    if (error)
        return Poco::DateTime();
    const auto system = std::chrono::file_clock::to_sys(time);
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(system.time_since_epoch()).count();
    return Poco::DateTime(Poco::Timestamp(static_cast<Poco::Timestamp::TimeVal>(micros)));
}

// Adds the folders and regular files below folder under prefix; links and anything else are left out.
void AddTree(Poco::Zip::Compress& zip, const fs::path& folder, const std::string& prefix)
{
    std::vector<fs::directory_entry> entries;
    for (const auto& entry : fs::directory_iterator(folder))
        entries.push_back(entry);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    for (const auto& entry : entries)
    {
        const std::string name = prefix + entry.path().filename().string();
        const auto status = entry.symlink_status();
        if (fs::is_symlink(status))
        {
            CLOG_AT("playlists", LogLevel::Warning, "[PlaylistFile::Export] Skipping the link ", entry.path().string());
            continue;
        }
        if (fs::is_directory(status))
        {
            zip.addDirectory(Poco::Path(name + "/", Poco::Path::PATH_UNIX), ModificationTime(entry.path()));
            AddTree(zip, entry.path(), name + "/");
        }
        else if (fs::is_regular_file(status))
        {
            std::ifstream input(entry.path(), std::ios::binary);
            if (!input)
                throw Poco::IOException("cannot read " + entry.path().string());
            zip.addFile(input, ModificationTime(entry.path()), Poco::Path(name, Poco::Path::PATH_UNIX),
                        Poco::Zip::ZipCommon::CM_DEFLATE, Poco::Zip::ZipCommon::CL_MAXIMUM);
        }
        else
            CLOG_AT("playlists", LogLevel::Warning, "[PlaylistFile::Export] Skipping ", entry.path().string());
    }
}
} // namespace

bool PlaylistController::Export(const std::string& playlist, const std::string& archivePath,
                                const std::string& rootName)
{
    try
    {
        // Opening a file makes its row: an unknown playlist is refused before that.
        if (!PlaylistExists(playlist))
            throw Poco::NotFoundException("no playlist " + playlist);
        PlaylistFile file = OpenFile(playlist);
        if (!file.IsValid() || !IsSafePathName(rootName))
            throw Poco::InvalidArgumentException("invalid playlist or root name");
        const fs::path folder = fs::path(file.mPath).parent_path();
        if (!fs::is_directory(fs::symlink_status(folder)))
            throw Poco::FileNotFoundException(folder.string());
        // The archive is made in memory and then replaces the target in one rename: a failure leaves an
        // older archive at the path as it was.
        std::ostringstream bytes;
        {
            Poco::Zip::Compress zip(bytes, true);
            zip.addDirectory(Poco::Path(rootName + "/", Poco::Path::PATH_UNIX), ModificationTime(folder));
            AddTree(zip, folder, rootName + "/");
            zip.close();
        }
        if (!WriteFileAtomically(archivePath, bytes.str()))
            throw Poco::WriteFileException(archivePath);
    }
    catch (const std::exception& e)
    {
        CLOG_AT("playlists", LogLevel::Error, "[PlaylistFile::Export] Couldn't zip : ", archivePath, " : ", e.what());
        return false;
    }
    std::error_code error;
    if (fs::exists(archivePath, error))
        return true;
    CLOG_AT("playlists", LogLevel::Error, "[PlaylistFile::Export] Couldn't zip : ", archivePath);
    return false;
}
} // namespace JuceVelmoraLib
