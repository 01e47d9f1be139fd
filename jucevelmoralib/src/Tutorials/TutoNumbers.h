#pragma once

// Leading-number readers for tutorial texts, in the manner of strtol and strtod but independent of the process
// locale: leading white space and one sign are accepted, the longest number is taken, the rest is ignored.

#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

namespace JuceVelmoraLib::TutoNumbers
{
enum class ReadStatus
{
    kOk,
    kNoNumber,
    kOutOfRange,
};

template <class T>
struct ReadResult
{
    T value {};
    ReadStatus status = ReadStatus::kNoNumber;
    bool Ok() const { return status == ReadStatus::kOk; }
};

namespace detail
{
inline bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The text after leading blanks and a '+' (a '-' stays for from_chars); empty when "+-" follows.
inline std::string_view Prepare(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    text.remove_prefix(i);
    if (!text.empty() && text.front() == '+')
    {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-')
            return {};
    }
    return text;
}
} // namespace detail

// A base-10 integer of type T.
template <class T>
ReadResult<T> ReadInteger(std::string_view text)
{
    ReadResult<T> result;
    const std::string_view body = detail::Prepare(text);
    if (body.empty())
        return result;
    T value {};
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value, 10);
    if (error == std::errc::invalid_argument)
        return result;
    result.status = error == std::errc::result_out_of_range ? ReadStatus::kOutOfRange : ReadStatus::kOk;
    result.value = error == std::errc() ? value : T {};
    return result;
}

// A decimal floating-point number of type T (float or double); "inf" and "nan" are numbers too.
template <class T>
ReadResult<T> ReadFloating(std::string_view text)
{
    ReadResult<T> result;
    const std::string_view body = detail::Prepare(text);
    if (body.empty())
        return result;
    T value {};
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (error == std::errc::invalid_argument)
        return result;
    result.status = error == std::errc::result_out_of_range ? ReadStatus::kOutOfRange : ReadStatus::kOk;
    result.value = error == std::errc() ? value : T {};
    return result;
}
} // namespace JuceVelmoraLib::TutoNumbers
