#pragma once

// UTF-8 texts held in fixed byte buffers.

#include <cstddef>
#include <string>

namespace JuceVelmoraLib
{
// The longest prefix of the text of at most maxBytes bytes that does not end inside a UTF-8 character.
inline std::string Utf8Prefix(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u)
        --end;
    return text.substr(0, end);
}
} // namespace JuceVelmoraLib
