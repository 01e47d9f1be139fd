/*
 * Reads numbers through a "C" locale object of its own, so a decimal comma set by the host does
 * not change the result.
 */
#include "jucevelmoralib/src/Utils/NumberText.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace JuceVelmoraLib
{
namespace
{
// Created once, on first use, and kept for the life of the process.
locale_t CLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", nullptr);
    return locale;
}
} // namespace

double ReadLeadingDouble(const char* text, char** end)
{
    const locale_t locale = CLocale();
    // Without the locale object, the conversion falls back to the process's current locale.
    return locale != nullptr ? ::strtod_l(text, end, locale) : std::strtod(text, end);
}

float ReadLeadingFloat(const char* text, char** end)
{
    const locale_t locale = CLocale();
    return locale != nullptr ? ::strtof_l(text, end, locale) : std::strtof(text, end);
}

std::string WithDecimalPoint(std::string text)
{
    if (std::count(text.begin(), text.end(), ',') == 1 && text.find('.') == std::string::npos)
        std::replace(text.begin(), text.end(), ',', '.');
    return text;
}
} // namespace JuceVelmoraLib
