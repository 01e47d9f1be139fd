#pragma once

// Recognises a file whose content equals a stream's, through MD5 digests.

#include <cstdint>
#include <istream>
#include <string>

namespace JuceVelmoraLib
{
// The MD5 digest of the stream's remaining bytes as 32 lower-case hexadecimal digits.
std::string ComputeStreamMD5Hex(std::istream& stream);

// True when the file's size equals expectedSize and its digest equals the stream's (read from its current
// position). A file whose size cannot be read does not match.
bool FileMatchesStream(const std::string& filePath, std::istream& stream, std::uint64_t expectedSize);
} // namespace JuceVelmoraLib
