#include "basictools/Versions.h"

#include "basictools/CLog.h"
#include "basictools/stlutils.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{
// atoi of a piece that is not terminated: optional blanks and sign, then the leading digits. Saturates
// instead of overflowing.
std::int32_t LeadingInteger(std::string_view piece)
{
    size_t i = 0;
    while (i < piece.size() && std::isspace(static_cast<unsigned char>(piece[i])))
        ++i;
    bool negative = false;
    if (i < piece.size() && (piece[i] == '+' || piece[i] == '-'))
        negative = piece[i++] == '-';
    std::int64_t value = 0;
    for (; i < piece.size() && std::isdigit(static_cast<unsigned char>(piece[i])); ++i)
    {
        value = value * 10 + (piece[i] - '0');
        if (value > std::numeric_limits<std::int32_t>::max())
            return negative ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::int64_t ReadDigitRun(std::string_view text, size_t position)
{
    size_t end = position;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
        ++end;
    const std::string digits(text.substr(position, end - position));
    errno = 0;
    const long long value = std::strtoll(digits.c_str(), nullptr, 10);
    if (errno == ERANGE)
    {
        CLOG("common", LogLevel::Error, "Conversion from string to Long Long Int reached out of range.");
        return std::numeric_limits<std::int64_t>::max();
    }
    return value;
}

int Lower(char c)
{
    return std::tolower(static_cast<unsigned char>(c));
}
} // namespace

VersionNumbers ParseVersion(std::string_view text)
{
    VersionNumbers version {0, 0, 0};
    if (text.empty())
    {
        CLOG("common", LogLevel::Notice, "Empty version");
        return version;
    }
    std::vector<std::string_view> pieces;
    stlutils::Tokenize(text, pieces, ".");
    if (pieces.size() > 3)
        CLOG("common", LogLevel::Notice,
             "Version provided with more than 3 numbers. Be careful, comparison is only performed on the 3 first "
             "numbers");
    for (size_t i = 0; i < pieces.size() && i < version.size(); ++i)
        version[i] = LeadingInteger(pieces[i]);
    return version;
}

bool CompareVersions(const VersionNumbers& a, const VersionNumbers& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return a[i] < b[i];
    return true;
}

bool CompareVersionWithText(const VersionNumbers& a, std::string_view text)
{
    return CompareVersions(a, ParseVersion(text));
}

bool NaturalLessNoCase(std::string_view a, std::string_view b)
{
    if (a.empty() || b.empty())
        return a.size() < b.size();
    const size_t common = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < common && Lower(a[i]) == Lower(b[i]))
        ++i;
    if (i == common)
        return a.size() < b.size();

    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[i])))
    {
        const std::int64_t numberA = ReadDigitRun(a, i);
        const std::int64_t numberB = ReadDigitRun(b, i);
        if (numberA != numberB)
            return numberA < numberB;
        return static_cast<signed char>(a[i]) < static_cast<signed char>(b[i]);
    }
    return Lower(a[i]) < Lower(b[i]);
}
