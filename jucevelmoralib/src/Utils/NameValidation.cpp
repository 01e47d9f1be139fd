/*
 * Turns a typed name into a numeric code and that code into a sentence, orders and compares names
 * without regard to ASCII case, and picks web links out of JSON. Comparison, sorting and the
 * reserved-name lookup share one folding function, so they agree on which letters are equal.
 */
#include "jucevelmoralib/src/Utils/NameValidation.h"

#include "basictools/CLog.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <unordered_set>

namespace JuceVelmoraLib
{
namespace
{
// The classic locale's folding, whatever locale the host set.
char Fold(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

const std::unordered_set<std::string>& ReservedNames()
{
    static const std::unordered_set<std::string> names {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                                        "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                                        "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    return names;
}

// "http://" or "https://" (any case) followed by a host.
bool IsHttpAddressWithHost(const std::string& text)
{
    std::string lower = text.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    for (const std::string prefix : {"http://", "https://"})
        if (text.size() > prefix.size() && lower.compare(0, prefix.size(), prefix) == 0)
        {
            const char first = text[prefix.size()];
            return first != '/' && first != '?' && first != '#' && first != ':' && first != '@';
        }
    return false;
}
} // namespace

// The first failing test decides the code: " a/b" gives 6, not 2, because the character scan runs
// before the tests of the ends.
int ValidateName(const std::string& name)
{
    if (name.empty())
        return 1;
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative and so as
    // control characters.
    for (const char c : name)
        if (c == '/' || c == '\\' || (static_cast<unsigned char>(c) < 0x20) || c == 0x7F)
            return 6;
    // The set holds upper-case names, so "con" must be folded before the lookup; the whole name
    // has to match.
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), Fold);
    if (ReservedNames().count(upper) != 0)
        return 4;
    if (name.front() == ' ' || name.back() == ' ')
        return 2;
    if (name.front() == '.' || name.back() == '.')
        return 3;
    return 0;
}

std::string GetNameErrorMessage(int code, const std::string& kind)
{
    switch (code)
    {
    case 0: return "";
    case 1: return "This " + kind + " name cannot be empty.";
    case 2: return "This " + kind + " name cannot start or end with a space.";
    case 3: return "This " + kind + " name cannot start or end with a dot.";
    case 4: return "This " + kind + " name cannot be used because it's reserved by the system.";
    case 5: return "This " + kind + " already exists.";
    default: return "This " + kind + " name is not allowed.";
    }
}

std::optional<std::string> GetUrlFromResources(const nlohmann::json& productInformation, const std::string& key)
{
    if (!productInformation.is_object())
        return std::nullopt;
    const auto member = productInformation.find(key);
    // The type test comes before get, which throws for a member that is not a string.
    if (member == productInformation.end() || !member->is_string())
        return std::nullopt;
    const std::string text = member->get<std::string>();
    if (text.empty())
        return std::nullopt;
    if (!IsHttpAddressWithHost(text))
    {
        CLOG("gui", LogLevel::Warning, "Link ", key, " is not an http(s) address; not offered");
        return std::nullopt;
    }
    return text;
}

bool CaseInsensitiveLess(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        // As signed values, bytes from 0x80 up are negative and sort before ASCII. Folding upwards
        // also puts '_' (95) after every letter, as 'z' counts as 'Z' (90).
        const auto x = static_cast<signed char>(Fold(a[i]));
        const auto y = static_cast<signed char>(Fold(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

void SortNamesCaseInsensitive(std::vector<std::string>& names)
{
    // Stable, so names that differ in case alone keep their given order.
    std::stable_sort(names.begin(), names.end(), CaseInsensitiveLess);
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}
} // namespace JuceVelmoraLib
