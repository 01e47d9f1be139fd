#include "basictools/TextHelpers.h"

#include <array>
#include <cctype>
#include <random>

void NormalizeDriveLetter(std::string& path)
{
    // Drive letters do not exist here; "c:/x" is a relative path whose first folder is "c:".
    (void)path;
}

std::vector<std::uint8_t> HexToBytes(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    if (text.size() % 2 != 0)
        return bytes;
    bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2)
    {
        unsigned int value = 0;
        if (std::isxdigit(static_cast<unsigned char>(text[i])))
        {
            std::istringstream stream(text.substr(i, 2));
            if (!(stream >> std::hex >> value))
                value = 0;
        }
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFFu));
    }
    return bytes;
}

namespace
{
std::string RandomizeWith(const std::string& pattern, std::mt19937& generator)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string result = pattern;
    for (char& c : result)
        if (c == '%')
            c = kDigits[generator() & 0xFu];
    return result;
}

const std::array<std::string, 256>& SmallDecimals()
{
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> texts;
        for (size_t i = 0; i < texts.size(); ++i)
            texts[i] = std::to_string(i);
        return texts;
    }();
    return table;
}
} // namespace

std::string RandomizeTemplate(const std::string& pattern)
{
    std::random_device device;
    return RandomizeTemplate(pattern, device());
}

std::string RandomizeTemplate(const std::string& pattern, std::uint32_t seed)
{
    std::mt19937 generator(seed);
    return RandomizeWith(pattern, generator);
}

void AppendDecimal(std::string& text, std::uint64_t number)
{
    if (number < 256)
    {
        text += SmallDecimals()[number];
        return;
    }
    char digits[20];
    size_t count = 0;
    while (number != 0)
    {
        digits[sizeof(digits) - 1 - count] = static_cast<char>('0' + number % 10);
        number /= 10;
        ++count;
    }
    text.append(digits + sizeof(digits) - count, count);
}
