/*
 * Packs one playlist's folder into a zip archive and puts it at the given path, answering true or
 * false. Refusals on the way are thrown as exceptions inside the try block, so a single handler
 * logs them and returns false. The order matters: the playlist is checked first, the whole archive
 * is then built in memory, and the target path is written last.
 */
#include "jucevelmoralib/src/Preset/UserDataFolders.h"
#include "jucevelmoralib/src/UserPresets/PlaylistController.h"

#include "basictools/AtomicFile.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Json/PlaylistFile.h"
#include "jucevelmoralib/src/Utils/ZipFolder.h"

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
bool PlaylistController::Export(const std::string& playlist, const std::string& archivePath,
                                const std::string& rootName)
{
    try
    {
        // Opening a file makes its row: an unknown playlist is refused before that.
        if (!PlaylistExists(playlist))
            throw Poco::NotFoundException("no playlist " + playlist);
        PlaylistFile file = OpenFile(playlist);
        // The root name becomes the top folder of the archive: with "Set" the entries are stored
        // under "Set/", so it must be a plain name.
        if (!file.IsValid() || !IsSafePathName(rootName))
            throw Poco::InvalidArgumentException("invalid playlist or root name");
        const fs::path folder = fs::path(file.mPath).parent_path();
        // symlink_status does not follow links, so a link in place of the folder is refused.
        if (!fs::is_directory(fs::symlink_status(folder)))
            throw Poco::FileNotFoundException(folder.string());
        // The archive is made in memory and then replaces the target in one rename: a failure leaves an
        // older archive at the path as it was.
        std::ostringstream bytes;
        {
            Poco::Zip::Compress zip(bytes, true);
            zip.addDirectory(Poco::Path(rootName + "/", Poco::Path::PATH_UNIX), FileModificationTime(folder));
            AddFolderTree(zip, folder, rootName + "/", "playlists", "[PlaylistFile::Export]");
            // Closing writes the zip's central directory, so it has to come before bytes.str() is
            // read.
            zip.close();
        }
        NoteWrittenFolder(archivePath);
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
