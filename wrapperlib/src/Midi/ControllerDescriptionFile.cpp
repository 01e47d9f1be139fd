/*
 * Loads controller description XML from disk and works out where such files may live. A path goes
 * through ReadDescriptionFile, then DescriptionRoot picks the element to walk, and each include
 * found there can be turned into a path by ResolveDescriptionInclude before it is read in turn.
 * Failures come back as null or an empty optional. The functions share no state.
 */
#include "wrapperlib/src/Midi/ControllerDescriptionFile.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace WrapperLib
{
namespace fs = std::filesystem;

std::unique_ptr<xml_tools::XmlDocument> ReadDescriptionFile(const std::string& path)
{
    // Non-blocking, so that opening a FIFO never waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // A file that cannot be opened gives null without a log line.
    if (fd < 0)
        return nullptr;
    struct stat info
    {};
    std::string text;
    // The checks use the open descriptor, not the path, so they describe the very file that is
    // read below. A size of 1048576 bytes passes and 1048577 does not.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<uint64_t>(info.st_size) <= kMaxDescriptionFileSize;
    if (ok)
    {
        text.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        // One read may return fewer bytes than asked, so the loop continues at done. End of file
        // before the measured size leaves done short, and the file is refused instead of parsed in
        // part.
        while (done < text.size())
        {
            const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ok = done == text.size();
    }
    ::close(fd);
    if (!ok)
    {
        CLOG("midi", LogLevel::Error, path, ": not a regular file of at most 1 MiB");
        return nullptr;
    }
    if (text.empty())
        return nullptr;
    return std::make_unique<xml_tools::XmlDocument>(std::move(text), false, path);
}

const xml_tools::Node* DescriptionRoot(const xml_tools::XmlDocument* document)
{
    // Accepts the null of ReadDescriptionFile, so the two calls can be chained without a check
    // between them.
    if (document == nullptr)
        return nullptr;
    return document->mDocument.first_node("rootnode");
}

std::optional<std::string> ResolveDescriptionInclude(const std::string& mainFile, const std::string& includingFile,
                                                     const std::string& text)
{
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::absolute(fs::path(mainFile)).parent_path(), error);
    const fs::path from = fs::weakly_canonical(fs::absolute(fs::path(includingFile)).parent_path(), error);
    bool inside = !text.empty() && !fs::path(text).is_absolute() && !error;
    fs::path candidate;
    if (inside)
    {
        // With main file /c/main.xml and including file /c/sub/a.xml, "../b.xml" becomes /c/b.xml,
        // relative "b.xml", and is accepted; "../../b.xml" becomes /b.xml, relative "../b.xml",
        // and is refused.
        candidate = (from / text).lexically_normal();
        const fs::path relative = candidate.lexically_relative(folder);
        // A symbolic link on the way makes the canonical path differ from the plain one.
        inside = !relative.empty() && *relative.begin() != ".." &&
                 fs::weakly_canonical(candidate, error) == candidate && !error;
    }
    if (!inside)
    {
        CLOG("midi", LogLevel::Error, includingFile, ": include outside the controllers folder: ", text);
        return std::nullopt;
    }
    return candidate.string();
}

std::optional<std::string> SharedControllersFile()
{
    const std::string name = JuceVelmoraLib::InstrumentCatalog::GetDisplayName(
        JuceVelmoraLib::InstrumentCatalog::ProductId, true);
    // A name that sanitising would alter is refused, not replaced by its altered form.
    if (name.empty() || JuceVelmoraLib::SanitizePathComponent(name) != name)
    {
        CLOG("midi", LogLevel::Error, "The instrument name '", name, "' cannot name a shared controllers file");
        return std::nullopt;
    }
    std::string folder;
    try
    {
        folder = Velmora::Resources::GetInstance()->GetSharedFolder();
    }
    catch (const std::exception& e)
    {
        CLOG("midi", LogLevel::Info, "No shared controllers file: ", e.what());
        return std::nullopt;
    }
    std::string path = (fs::path(folder) / "controllers" / (name + ".xml")).string();
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}
} // namespace WrapperLib
