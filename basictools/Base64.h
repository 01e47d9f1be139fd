#pragma once

// Standard Base64 (A-Z a-z 0-9 + /, "=" padding).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Velmora
{
std::string EncodeBase64(const uint8_t* bytes, size_t length);
// Decodes into out; false on a character outside the alphabet or a bad length, out then holds the bytes
// decoded before the fault.
bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out);
} // namespace Velmora
