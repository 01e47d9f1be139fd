/*
 * Parses and quotes flag texts.
 */
#include "jucevelmoralib/src/graphics/DrawableFlags.h"

#include <cstdlib>

namespace JuceVelmoraLib
{
std::optional<long> ReadLeadingInteger(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const long value = std::strtol(start, &end, 0);
    // strtol returns 0 for both "abc" and "0"; an end pointer still at start marks the first as
    // unread.
    if (end == start)
        return std::nullopt;
    return value;
}

std::string QuotedValue(const std::string& value)
{
    return "\"" + value + "\".";
}
} // namespace JuceVelmoraLib
