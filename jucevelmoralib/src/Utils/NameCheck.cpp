/*
 * Tests a typed name against a byte limit, emptiness and a fixed character set, in that order, and
 * hands back the first failure as text for the user.
 */
#include "jucevelmoralib/src/Utils/NameCheck.h"

#include <string_view>

namespace JuceVelmoraLib
{
// The message is written on failure alone; after true it keeps its former content.
bool IsValidName(const std::string& text, size_t maximumLength, std::string& message)
{
    constexpr std::string_view allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    if (text.size() > maximumLength)
    {
        message = "The name's length cannot exceed " + std::to_string(maximumLength) + " characters";
        return false;
    }
    if (text.empty())
    {
        message = "Please enter a name for this config";
        return false;
    }
    if (text.find_first_not_of(allowed) != std::string::npos)
    {
        message = "Please use alphanumeric characters or any of ' _-.&(){}[]'";
        return false;
    }
    return true;
}
} // namespace JuceVelmoraLib
