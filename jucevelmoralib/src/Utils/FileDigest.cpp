/*
 * Hashes streams block by block and uses the digests to compare a file with a stream. The sizes
 * are compared first, so a different size costs no reading and leaves the stream untouched.
 */
#include "jucevelmoralib/src/Utils/FileDigest.h"
#include "platform/SafeFile.h"

#include <Poco/DigestEngine.h>
#include <Poco/MD5Engine.h>

#include <filesystem>
#include <istream>
#include <memory>
#include <system_error>

namespace JuceVelmoraLib
{
std::string ComputeStreamMD5Hex(std::istream& stream)
{
    Poco::MD5Engine engine;
    char block[8192];
    for (;;)
    {
        stream.read(block, sizeof(block));
        // The last short read sets the fail state yet delivers bytes, so the count is used before
        // the state is tested: 10000 bytes arrive as 8192 and 1808.
        const std::streamsize count = stream.gcount();
        if (count <= 0)
            break;
        engine.update(block, static_cast<unsigned>(count));
        if (!stream)
            break;
    }
    return Poco::DigestEngine::digestToHex(engine.digest());
}

bool FileMatchesStream(const std::string& filePath, std::istream& stream, std::uint64_t expectedSize)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(filePath, error);
    if (error || size != expectedSize)
        return false;
    // This reads the stream to its end; a caller that needs the content again must rewind it.
    const std::string streamDigest = ComputeStreamMD5Hex(stream);
    std::string why;
    const std::unique_ptr<std::streambuf> buffer = platform::OpenRegularFileForReading(filePath, size, why);
    if (buffer == nullptr)
        return false;
    std::istream file(buffer.get());
    return ComputeStreamMD5Hex(file) == streamDigest;
}
} // namespace JuceVelmoraLib
