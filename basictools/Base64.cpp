/*
 * Converts between bytes and text by regrouping bits: three bytes form a 24-bit group that is cut
 * into four 6-bit digits, and decoding feeds the digits through a bit buffer that gives up a byte
 * whenever eight bits are there.
 */
#include "basictools/Base64.h"

#include <algorithm>

namespace Velmora
{
namespace
{
constexpr const char* kBase64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}
} // namespace

std::string EncodeBase64(const uint8_t* bytes, size_t length)
{
    std::string text;
    // Rounded up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((length + 2) / 3 * 4);
    for (size_t i = 0; i < length; i += 3)
    {
        const size_t count = std::min<size_t>(3, length - i);
        // A lone 0x4D becomes 0x4D0000, whose digits 19 and 16 give "TQ", and two '=' fill the
        // group.
        uint32_t group = uint32_t(bytes[i]) << 16;
        if (count > 1)
            group |= uint32_t(bytes[i + 1]) << 8;
        if (count > 2)
            group |= bytes[i + 2];
        text += kBase64Alphabet[(group >> 18) & 63];
        text += kBase64Alphabet[(group >> 12) & 63];
        text += count > 1 ? kBase64Alphabet[(group >> 6) & 63] : '=';
        text += count > 2 ? kBase64Alphabet[group & 63] : '=';
    }
    return text;
}

bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out)
{
    out.clear();
    if (text.size() % 4 != 0)
    {
        // Decode what is there, but report the bad length.
        std::vector<uint8_t> partial;
        // The shortened length is a multiple of four, so this call does not recurse again.
        DecodeBase64(text.substr(0, text.size() - text.size() % 4), partial);
        out = std::move(partial);
        return false;
    }
    uint32_t bits = 0;
    int bitCount = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '=')
        {
            // Padding: at most two characters, only at the very end, completing the last group.
            const size_t padding = text.size() - i;
            // A group needs two digits to make one byte, so "TQ==" passes while "T===" fails.
            return padding <= 2 && text.find_first_not_of('=', i) == std::string::npos && (i + padding) % 4 == 0 &&
                   i % 4 >= 2;
        }
        const int digit = Base64Digit(text[i]);
        if (digit < 0)
            return false;
        // Old bits run off the top without harm, as at most 12 are ever pending.
        bits = (bits << 6) | uint32_t(digit);
        bitCount += 6;
        if (bitCount >= 8)
        {
            bitCount -= 8;
            out.push_back(uint8_t((bits >> bitCount) & 0xFF));
        }
    }
    return true;
}
} // namespace Velmora
