#pragma once
// Locale-free number texts of the console: C-style parsing (leading blanks and a sign, trailing text ignored)
// and "%f"-style printing with six decimals, whatever the process's locale.
#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace WrapperLib::ConsoleNumbers
{
inline std::string_view SkipBlanks(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    return text.substr(i);
}

enum class IntegerError
{
    None,
    Invalid,
    OutOfRange
};

// Like std::stoi: blanks, a sign, then digits; the rest is ignored.
inline std::optional<long long> ParseInteger(std::string_view text, IntegerError* error = nullptr,
                                             long long low = INT32_MIN, long long high = INT32_MAX)
{
    text = SkipBlanks(text);
    if (!text.empty() && text.front() == '+' && !(text.size() > 1 && (text[1] == '-' || text[1] == '+')))
        text.remove_prefix(1);
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::invalid_argument)
    {
        if (error)
            *error = IntegerError::Invalid;
        return std::nullopt;
    }
    if (ec == std::errc::result_out_of_range || value < low || value > high)
    {
        if (error)
            *error = IntegerError::OutOfRange;
        return std::nullopt;
    }
    if (error)
        *error = IntegerError::None;
    return value;
}

// Like strtod: blanks, a sign, decimals or an exponent, "inf" or "nan"; the rest is ignored.
inline std::optional<double> ParseReal(std::string_view text)
{
    text = SkipBlanks(text);
    if (!text.empty() && text.front() == '+' && !(text.size() > 1 && (text[1] == '-' || text[1] == '+')))
        text.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::invalid_argument || end == text.data())
        return std::nullopt;
    if (ec == std::errc::result_out_of_range)
    {
        // As strtod: an overflow gives an infinity (which callers refuse), an underflow zero or a tiny value.
        static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", nullptr);
        if (cLocale == nullptr)
            return std::nullopt;
        const std::string matched(text.data(), end);
        return ::strtod_l(matched.c_str(), nullptr, cLocale);
    }
    return value;
}

inline std::string Fixed6(double value)
{
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}
} // namespace WrapperLib::ConsoleNumbers
