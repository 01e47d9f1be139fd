// The file digest: the bytes as a file on disk, compared with a stream of the same bytes and with one that
// differs in its last byte or its length. Equal bytes match; different bytes never do.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/Utils/FileDigest.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::WriteInput("digest/input.bin", data, size).string();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream same(bytes);
    if (!JuceVelmoraLib::FileMatchesStream(path, same, size))
        fuzz::Fail("a file does not match a stream of its own bytes");
    std::istringstream again(bytes);
    if (JuceVelmoraLib::FileMatchesStream(path, again, size + 1))
        fuzz::Fail("a file matches a stream said to be of another length");
    if (size > 0)
    {
        std::string changed = bytes;
        changed.back() = static_cast<char>(changed.back() ^ 0x5a);
        std::istringstream other(changed);
        if (JuceVelmoraLib::FileMatchesStream(path, other, size))
            fuzz::Fail("a file matches a stream of other bytes");
    }
    std::istringstream empty(bytes);
    const std::string digest = JuceVelmoraLib::ComputeStreamMD5Hex(empty);
    if (digest.size() != 32)
        fuzz::Fail("a digest is not 32 hexadecimal digits");
    return 0;
}
