/*
 * Opens a DSP library from an absolute path and turns its exported factory functions into owned
 * factory objects. LoadProcessorLibrary frees what the handle held and then runs Load inside a
 * catch-all. Load checks path, file, library, symbol and factory in that order and leaves with an
 * empty pair at the first failure. The factories' code lives in the library, so a caller has to
 * drop the old factories before calling again.
 */
#include "wrapperlib/src/VelmoraProcessor/ProcessorLibraryLoader.h"

#include "basictools/CLog.h"

#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace WrapperLib
{
namespace
{
constexpr const char* kCategory = "process";

using FactoryFunction = Processor::GetProcessorFactoryFunction;

FactoryFunction ResolveFactoryFunction(const Velmora::DynamicLibrary& library, const char* name)
{
    // The cast cannot check the signature, so the exported function must match FactoryFunction
    // exactly.
    return reinterpret_cast<FactoryFunction>(library.FindSymbol(name));
}

// The factory's texts are fixed fields; a missing terminator must not run past them.
std::string_view FactoryText(const char* text)
{
    // A field filled to its last byte gives a view of exactly kTextSize characters.
    return std::string_view(text, strnlen(text, Processor::IProcessorFactory::kTextSize));
}

// The file opens for reading. Opened without waiting, and only a regular file passes: the system loader would
// wait forever on a FIFO or a device in the library's place.
bool CanOpenLibraryFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info = {};
    // The type is read from the open descriptor, so it describes the very file that was opened,
    // not whatever the path names a moment later.
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular;
}

ProcessorFactories Load(Velmora::DynamicLibrary& library, const std::string& path)
{
    CLOG(kCategory, LogLevel::Notice, "Loading PlugIn ", path, "...");

    // Code is only ever taken from a known absolute location, never relative to the working folder.
    if (path.empty() || path.front() != '/')
    {
        CLOG(kCategory, LogLevel::Error, "Library path is not absolute - Path = ", path);
        return {};
    }

    if (!CanOpenLibraryFile(path))
    {
        CLOG(kCategory, LogLevel::Error, "Library not found - Path = ", path);
        return {};
    }

    if (!library.LoadLib(path.c_str()))
    {
        CLOG(kCategory, LogLevel::Error, "Library not loaded - Path = ", path, " Error : ", library.GetLastError());
        return {};
    }

    CLOG(kCategory, LogLevel::Info, "Loaded.");
    const FactoryFunction createProcessorFactory = ResolveFactoryFunction(library, "GetProcessorFactory");
    const FactoryFunction createPreProcessorFactory = ResolveFactoryFunction(library, "GetPreProcessorFactory");
    if (createProcessorFactory == nullptr)
    {
        CLOG(kCategory, LogLevel::Error, "Factory Create Error : ", library.GetLastError());
        return {};
    }

    CLOG(kCategory, LogLevel::Info, "Factory Create Ptr found.");
    ProcessorFactories factories;
    // The local pair owns this factory at once, so the failure return below destroys it while the
    // library is still loaded.
    if (createPreProcessorFactory != nullptr)
        factories.mPreProcessorFactory.reset(createPreProcessorFactory());
    factories.mProcessorFactory.reset(createProcessorFactory());
    if (!factories.mProcessorFactory)
    {
        CLOG(kCategory, LogLevel::Error, "ERROR : Factory could not be created");
        return {};
    }

    const Processor::IProcessorFactory& factory = *factories.mProcessorFactory;
    CLOG(kCategory, LogLevel::Info, "Factory loaded");
    CLOG(kCategory, LogLevel::Info, " -- Version : ", FactoryText(factory.GetVersionText()));
    CLOG(kCategory, LogLevel::Info, " -- Vendor  : ", FactoryText(factory.GetVendorText()));
    CLOG(kCategory, LogLevel::Info, " -- Name    : ", FactoryText(factory.GetProductNameText()));
    return factories;
}
} // namespace

ProcessorFactories LoadProcessorLibrary(Velmora::DynamicLibrary& library, const std::string& path)
{
    library.Free();
    try
    {
        // An exception leaving Load has already destroyed the factories during unwinding, while
        // their library is still in place.
        return Load(library, path);
    }
    catch (...)
    {
        // Logging can throw as well, for example when memory runs out, so it has a handler of its
        // own that gives up the log line and still lets the empty pair be returned.
        try
        {
            CLOG(kCategory, LogLevel::Error, "ERROR : exception caught");
        }
        catch (...)
        {
        }
        return {};
    }
}
} // namespace WrapperLib
