/*
 * Converts class ids between their 16 raw bytes and 32 hexadecimal digits, and derives the id that
 * stands for a VST2 plug-in. That derivation composes the digits as text and sends them through
 * the parser, so both share one byte order.
 */
#include "wrapperlib/src/VST3/ClassIdText.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace WrapperLib
{
namespace
{
// TUID holds plain char, which may be signed: without the cast a byte of 0xFF would widen to -1
// and spoil the shifts and the printed digits.
uint8_t Byte(const Steinberg::TUID id, int index)
{
    return static_cast<uint8_t>(id[index]);
}

// Eight digits at most fit the value; more would push the first ones out. On failure the value is
// left half built.
bool ReadHex(std::string_view text, uint32_t& value)
{
    value = 0;
    for (char c : text)
    {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return true;
}
} // namespace

std::string FormatClassId(const Steinberg::TUID id)
{
    // Bytes 78 56 34 12 print as 12345678. The top byte is widened to unsigned first, as shifting
    // 0x80 or more by 24 would not fit an int.
    const uint32_t first = Byte(id, 0) | (Byte(id, 1) << 8) | (Byte(id, 2) << 16) | (uint32_t(Byte(id, 3)) << 24);
    const unsigned second = Byte(id, 4) | (Byte(id, 5) << 8);
    const unsigned third = Byte(id, 6) | (Byte(id, 7) << 8);
    char text[33];
    std::snprintf(text, sizeof(text), "%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X", first, second, third, Byte(id, 8),
                  Byte(id, 9), Byte(id, 10), Byte(id, 11), Byte(id, 12), Byte(id, 13), Byte(id, 14), Byte(id, 15));
    return std::string(text, 32);
}

bool ParseClassId(std::string_view text, Steinberg::TUID id)
{
    if (text.size() != 32)
        return false;
    // Bytes gather here and reach id only after every digit has passed.
    uint8_t bytes[16];
    uint32_t value;
    if (!ReadHex(text.substr(0, 8), value))
        return false;
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    for (int part = 0; part < 2; ++part)
    {
        if (!ReadHex(text.substr(8 + 4 * part, 4), value))
            return false;
        bytes[4 + 2 * part] = static_cast<uint8_t>(value);
        bytes[5 + 2 * part] = static_cast<uint8_t>(value >> 8);
    }
    for (int i = 0; i < 8; ++i)
    {
        if (!ReadHex(text.substr(16 + 2 * i, 2), value))
            return false;
        bytes[8 + i] = static_cast<uint8_t>(value);
    }
    std::memcpy(id, bytes, sizeof(bytes));
    return true;
}

void MakeVst2CompatibleClassId(std::string_view pluginName, uint32_t vst2UniqueId, Steinberg::TUID id)
{
    std::memset(id, 0, sizeof(Steinberg::TUID));
    std::string text;
    char piece[16];
    std::snprintf(piece, sizeof(piece), "%06X", ('V' << 16) | ('S' << 8) | 'T');
    text += piece;
    std::snprintf(piece, sizeof(piece), "%08X", vst2UniqueId);
    text += piece;
    // Nine name bytes give 18 digits, which with the 6 and 8 before them make 32.
    for (size_t i = 0; i < 9; ++i)
    {
        const unsigned char c = i < pluginName.size() ? static_cast<unsigned char>(pluginName[i]) : 0;
        std::snprintf(piece, sizeof(piece), "%02X", static_cast<unsigned>(std::tolower(c)) & 0xFFu);
        text += piece;
    }
    // Parsing reverses the leading groups: with unique id 0x41424344 the text starts 56535441,
    // stored as bytes 41 54 53 56.
    ParseClassId(text, id);
}
} // namespace WrapperLib
