// Zip archives: the system's own zip reader, with an accepted archive written back and read again to the same
// entries, and the checked unpacking of an archive from outside into a folder of its own.
#include "tools/fuzz/FuzzScratch.h"

#include "ziptool/src/CheckedUnzip.h"
#include "ziptool/src/ZipFile.h"

#include <exception>
#include <sstream>
#include <string>
#include <system_error>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    zip::ZipFile archive;
    std::string written;
    try
    {
        std::istringstream in(bytes);
        archive.ReadFrom(in);
        written = archive.ToBytes();
    }
    catch (const std::exception&)
    {
        written.clear(); // refused, or an entry the writer cannot hold
    }
    if (!written.empty())
    {
        zip::ZipFile again;
        try
        {
            std::istringstream in(written);
            again.ReadFrom(in);
        }
        catch (const std::exception&)
        {
            fuzz::Fail("an archive written from an accepted one does not read");
        }
        if (again.GetData() != archive.GetData())
            fuzz::Fail("an archive written from an accepted one reads to other entries");
    }

    const std::filesystem::path path = fuzz::WriteInput("input.zip", data, size);
    const std::filesystem::path folder = fuzz::Scratch().Path() / "unzipped";
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder);
    std::string why;
    zip::UnzipLimits limits;
    limits.maxEntryBytes = 1 << 20;
    limits.maxTotalBytes = 4 << 20;
    zip::UnzipChecked(path.string(), folder, why, nullptr, limits);
    return 0;
}
