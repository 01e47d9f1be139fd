// Switches the C library's number conversions to a locale with a decimal comma while it lives, as a host does
// that calls setlocale(LC_ALL, "") for a German user; the earlier locale comes back after. Active() is false
// when the system has no such locale.
#pragma once

#include <clocale>
#include <string>

namespace testkit
{
class ScopedDecimalComma
{
public:
    ScopedDecimalComma() : mPrevious(std::setlocale(LC_ALL, nullptr))
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
            if (std::setlocale(LC_ALL, name) != nullptr && std::localeconv()->decimal_point[0] == ',')
            {
                mActive = true;
                return;
            }
        std::setlocale(LC_ALL, mPrevious.c_str());
    }
    ~ScopedDecimalComma() { std::setlocale(LC_ALL, mPrevious.c_str()); }
    ScopedDecimalComma(const ScopedDecimalComma&) = delete;
    ScopedDecimalComma& operator=(const ScopedDecimalComma&) = delete;

    bool Active() const { return mActive; }

private:
    std::string mPrevious;
    bool mActive = false;
};
} // namespace testkit
